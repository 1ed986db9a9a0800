// UTF-8 and UTF-16 conversion of 1 MiB texts: ours, through the shared
// library's exported functions, against glibc's iconv and ICU, each making a
// new string of the result as ours does.

#include <iconv.h>
#include <unicode/ustring.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "BenchSupport.h"

namespace zu::bench {
namespace {

// Builds four sample texts once in both encodings, then times each converter in each direction on
// them. A static initializer registers a benchmark for every pairing of sample and converter, and
// the library later calls it with a pointer to its sample. Each wrapper gets the cached text
// through TextOf before timing starts and passes RunConversion a lambda that does one conversion.
// RunConversion owns the timed loop, the comparison with the text in the other encoding and the
// byte count, so all the converters are judged alike.
constexpr std::size_t kTextBytes = 1 << 20;

// One range of code points to cycle through. The ranges give one, two, three and four UTF-8 bytes
// per character, so each sample drives a different branch of AppendUtf8, and only the emoji need
// two UTF-16 units.
struct TextSample {
    const char* name;
    char32_t first;  // the text cycles through the code points [first, last]
    char32_t last;
};
constexpr TextSample kSamples[] = {
    {"ascii", U' ', U'~'},
    {"latin1", U'\u00A0', U'\u00FF'},
    {"cjk", U'\u4E00', U'\u9FFF'},
    {"emoji", U'\U0001F600', U'\U0001F64F'},
};

// Encodes one code point by its size, six payload bits to each trailing byte. U+00A0 gives C2 A0,
// U+4E00 gives E4 B8 80 and U+1F600 gives F0 9F 98 80. Surrogate values are not rejected here, so
// a sample range must not include D800 to DFFF.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // A code point above U+FFFF is split into a surrogate pair: the upper ten bits of its
        // offset from 0x10000, then the lower ten. For U+1F600 the offset is 0xF600, which gives
        // D83D and DE00.
        out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
}

// A text of whole characters, at most 1 MiB of UTF-8, in both encodings.
struct Text {
    std::string utf8;
    std::u16string utf16;
};

// Returns the cached text of a sample and builds it on the first request. The reference stays
// valid for the rest of the run because the texts are static.
const Text& TextOf(const TextSample& sample) {
    static Text texts[std::size(kSamples)];
    // The index comes from pointer subtraction, so the argument must be an element of kSamples
    // itself; a copy of one would give a meaningless index.
    Text& text = texts[&sample - kSamples];
    if (text.utf8.empty()) {
        std::string character;
        for (char32_t c = sample.first;; c = (c == sample.last ? sample.first : c + 1)) {
            character.clear();
            AppendUtf8(character, c);
            // The size is tested before either string grows, so no character is cut and both
            // encodings hold the same characters. The three-byte sample stops at 349525
            // characters, or 1048575 bytes, one short of the limit.
            if (text.utf8.size() + character.size() > kTextBytes) break;
            text.utf8 += character;
            AppendUtf16(text.utf16, c);
        }
    }
    return text;
}

// Throughput is counted in UTF-8 bytes for both directions, so the rates of the two directions
// share one measure.
void CountBytes(benchmark::State& state, const Text& text) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.utf8.size()));
}

// Runs one conversion per iteration into a new result; a conversion answers
// whether it succeeded. The result must equal the text in the other encoding.
template <class Out, class Convert>
void RunConversion(benchmark::State& state, const Text& text, const Out& expected,
                   Convert convert) {
    Out result;
    for (auto _ : state) {
        if (!convert(result)) {
            state.SkipWithError("the conversion failed");
            // The benchmark library needs the loop to be left explicitly after SkipWithError.
            break;
        }
        benchmark::DoNotOptimize(result.data());
    }
    // Compared after the loop, so the cost stays out of the timing; what is checked is the result
    // of the last conversion.
    if (result != expected) state.SkipWithError("the conversion's result differs");
    CountBytes(state, text);
}

// --- ours -----------------------------------------------------------------

void Utf8ToUtf16Ours(benchmark::State& state, const TextSample* sample) {
    const Text& text = TextOf(*sample);
    RunConversion(state, text, text.utf16, [&](std::u16string& output) {
        output = common::Utf8ToUtf16(text.utf8);
        // An empty result counts as failure, which works because no sample text is empty.
        return !output.empty();
    });
}

void Utf16ToUtf8Ours(benchmark::State& state, const TextSample* sample) {
    const Text& text = TextOf(*sample);
    RunConversion(state, text, text.utf8, [&](std::string& output) {
        output = common::Utf16ToUtf8(text.utf16);
        return !output.empty();
    });
}

// --- iconv ----------------------------------------------------------------

// Converts into a result sized for the worst case, as a caller of iconv must.
template <class Out, class In>
void ConvertWithIconv(benchmark::State& state, const Text& text, const In& input,
                      const Out& expected, const char* to, const char* from,
                      std::size_t worstCaseUnits) {
    // Opened once, outside the timed loop, and reused by each iteration. Both directions name
    // UTF-16LE rather than UTF-16, so no byte order mark is written that would make the result
    // differ from the expected text.
    iconv_t converter = iconv_open(to, from);
    RunConversion(state, text, expected, [&](Out& output) {
        // The string must really have this size, not just the capacity, since iconv writes
        // straight into its storage.
        output.assign(worstCaseUnits, typename Out::value_type{});
        // iconv advances both pointers and lowers both counts as it works, so all four are set
        // afresh for each conversion. It counts in bytes, hence the multiplications by the unit
        // size.
        char* in = const_cast<char*>(reinterpret_cast<const char*>(input.data()));
        std::size_t inLeft = input.size() * sizeof(typename In::value_type);
        char* out = reinterpret_cast<char*>(output.data());
        std::size_t outLeft = output.size() * sizeof(typename Out::value_type);
        if (iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1))
            return false;
        // Cuts off the units that were not written. For the three-byte sample to UTF-16, 1048575
        // units are provided and 1398100 bytes remain, so 699050 units go and 349525 stay.
        output.resize(output.size() - outLeft / sizeof(typename Out::value_type));
        return true;
    });
    iconv_close(converter);
}

void Utf8ToUtf16Iconv(benchmark::State& state, const TextSample* sample) {
    const Text& text = TextOf(*sample);
    // One UTF-8 byte never yields more than one UTF-16 unit, so the byte count is enough room.
    ConvertWithIconv(state, text, text.utf8, text.utf16, "UTF-16LE", "UTF-8", text.utf8.size());
}

void Utf16ToUtf8Iconv(benchmark::State& state, const TextSample* sample) {
    const Text& text = TextOf(*sample);
    // One UTF-16 unit needs at most three UTF-8 bytes; a surrogate pair needs four for its two
    // units, which also fits.
    ConvertWithIconv(state, text, text.utf16, text.utf8, "UTF-8", "UTF-16LE",
                     text.utf16.size() * 3);
}

// --- ICU ------------------------------------------------------------------

// ICU's own idiom: measure, then convert into a result of the exact size.
template <class Out, class In, class IcuFunction>
void ConvertWithIcu(benchmark::State& state, const Text& text, const In& input, const Out& expected,
                    IcuFunction function) {
    const auto length = static_cast<int32_t>(input.size());
    RunConversion(state, text, expected, [&](Out& output) {
        UErrorCode error = U_ZERO_ERROR;
        int32_t needed = 0;
        function(nullptr, 0, &needed, input.data(), length, &error);
        // Measuring with no buffer is expected to report an overflow, which ICU classes as a
        // failure, so that one code is let through.
        if (error != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(error)) return false;
        // ICU functions do nothing when they are entered with a failure code, so the overflow has
        // to be cleared before the real conversion.
        error = U_ZERO_ERROR;
        Out converted(static_cast<std::size_t>(needed), typename Out::value_type{});
        function(converted.data(), needed, nullptr, input.data(), length, &error);
        output = std::move(converted);
        // The buffer has no room for a terminating null. ICU reports that as a warning, which
        // U_SUCCESS accepts.
        return U_SUCCESS(error) != 0;
    });
}

void Utf8ToUtf16Icu(benchmark::State& state, const TextSample* sample) {
    const Text& text = TextOf(*sample);
    ConvertWithIcu(state, text, text.utf8, text.utf16, u_strFromUTF8);
}

void Utf16ToUtf8Icu(benchmark::State& state, const TextSample* sample) {
    const Text& text = TextOf(*sample);
    ConvertWithIcu(state, text, text.utf16, text.utf8, u_strToUTF8);
}

// The initializer runs before main, so the 24 benchmarks, four samples by six converters, are
// registered by the time the library looks for them. The bool only gives the lambda a reason to
// run.
const bool kRegistered = [] {
    using Function = void (*)(benchmark::State&, const TextSample*);
    struct Side {
        const char* name;
        Function function;
    };
    const Side sides[] = {
        {"TextUtf8ToUtf16/%s/ours", Utf8ToUtf16Ours},
        {"TextUtf8ToUtf16/%s/iconv", Utf8ToUtf16Iconv},
        {"TextUtf8ToUtf16/%s/icu", Utf8ToUtf16Icu},
        {"TextUtf16ToUtf8/%s/ours", Utf16ToUtf8Ours},
        {"TextUtf16ToUtf8/%s/iconv", Utf16ToUtf8Iconv},
        {"TextUtf16ToUtf8/%s/icu", Utf16ToUtf8Icu},
    };
    for (const TextSample& sample : kSamples)
        for (const Side& side : sides) {
            std::string name = side.name;
            // Every pattern must contain %s, since replace throws when find comes back with npos.
            // With the first sample the first pattern becomes TextUtf8ToUtf16/ascii/ours.
            name.replace(name.find("%s"), 2, sample.name);
            // The address passed on is that of an element of kSamples, which outlives the
            // registration and is what TextOf needs for its index.
            benchmark::RegisterBenchmark(name.c_str(), side.function, &sample)
                ->Unit(benchmark::kMicrosecond);
        }
    return true;
}();

}  // namespace
}  // namespace zu::bench
