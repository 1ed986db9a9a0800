#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "archive/TextBuffer.h"
#include "zu/common/api/AbiVersion.h"

namespace zu::common::abi::ZU_IMPL_NAMESPACE {

// The JSON library's own text, reached through its public interface where it
// has one and through its internals (serialiser, number formatting) only in
// JsonText.cpp, which is checked against the library version it was
// written for. Everything appends to a caller's string and copies nothing
// else it can avoid.

// The most bytes WriteJsonDouble writes.
inline constexpr std::size_t kMaxJsonDoubleLength = 32;

// Writes a double as the JSON library writes one at out, which has room for
// kMaxJsonDoubleLength bytes: its shortest round-trip form, "null" when the
// number is not finite. Answers the end of what it wrote.
char* WriteJsonDouble(char* out, double number) noexcept;

// Appends a double as WriteJsonDouble writes it.
template <class Out>
void AppendJsonDouble(Out& out, double number) {
    char buffer[kMaxJsonDoubleLength];
    const char* end = WriteJsonDouble(buffer, number);
    out.append(buffer, static_cast<std::size_t>(end - buffer));
}

// Whether the JSON library writes these bytes unchanged between quotes.
bool IsPlainJsonText(std::string_view text) noexcept;

// Whether the JSON library writes this byte unchanged between quotes: none
// below 0x20 or above 0x7f, no quote, no backslash.
inline bool IsPlainJsonByte(unsigned char byte) noexcept {
    return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\';
}

// Whether every byte of word is plain, as IsPlainJsonByte says.
template <class Word>
inline bool IsPlainJsonWord(Word word) noexcept {
    constexpr Word kOnes = static_cast<Word>(~Word{0}) / 0xff;
    constexpr Word kHigh = 0x80 * kOnes;
    const auto anyZero = [](Word w) { return static_cast<Word>((w - kOnes) & ~w & kHigh); };
    return static_cast<Word>((word | ((word - 0x20 * kOnes) & ~word)) & kHigh) == 0 &&
           anyZero(word ^ static_cast<Word>('"' * kOnes)) == 0 &&
           anyZero(word ^ static_cast<Word>('\\' * kOnes)) == 0;
}

// Writes text quoted at out, which has room for its size and two bytes more,
// when the JSON library writes it unchanged between quotes; answers the end of
// what it wrote, or null when the library would escape or check some byte.
inline char* WritePlainJsonString(char* out, std::string_view text) noexcept {
    *out++ = '"';
    const char* in = text.data();
    const std::size_t size = text.size();
    // A word at a time; the last word, or for shorter text the last half
    // word, overlaps what was checked already.
    const auto copyWord = [&](auto word, std::size_t at) {
        std::memcpy(&word, in + at, sizeof word);
        if (!IsPlainJsonWord(word)) return false;
        std::memcpy(out + at, &word, sizeof word);
        return true;
    };
    if (size >= 8) {
        for (std::size_t at = 0; at + 8 <= size; at += 8)
            if (!copyWord(std::uint64_t{}, at)) return nullptr;
        if (size % 8 != 0 && !copyWord(std::uint64_t{}, size - 8)) return nullptr;
    } else if (size >= 4) {
        if (!copyWord(std::uint32_t{}, 0) || !copyWord(std::uint32_t{}, size - 4)) return nullptr;
    } else {
        for (std::size_t at = 0; at != size; ++at) {
            if (!IsPlainJsonByte(static_cast<unsigned char>(in[at]))) return nullptr;
            out[at] = in[at];
        }
    }
    out[size] = '"';
    return out + size + 1;
}

// Writes strings as the JSON library's serialiser does: quoted, escaped, and
// refused when not valid UTF-8. Keeps the serialiser it makes on first need
// for a string that is not plain ASCII, so one writer serves a whole document.
class JsonStringWriter {
public:
    JsonStringWriter() noexcept;
    ~JsonStringWriter();
    JsonStringWriter(const JsonStringWriter&) = delete;
    JsonStringWriter& operator=(const JsonStringWriter&) = delete;

    // Appends text as a JSON string to out; false, with out as it was, when
    // text is not valid UTF-8. Raises std::bad_alloc when memory runs out,
    // out then as it was.
    bool Append(std::string& out, std::string_view text) { return AppendTo(out, text); }
    bool Append(TextBuffer& out, std::string_view text) {
        char* end = WritePlainJsonString(out.Room(text.size() + 2), text);
        if (end == nullptr) return AppendTo(out, text);
        out.SetEnd(end);
        return true;
    }

private:
    template <class Out>
    bool AppendTo(Out& out, std::string_view text) {
        const std::size_t size = out.size();
        if (IsPlainJsonText(text)) {
            out.reserve(size + text.size() + 2);
            out.push_back('"');
            out.append(text.data(), text.size());
            out.push_back('"');
            return true;
        }
        const std::string* escaped = Escape(text);
        if (escaped == nullptr) return false;
        out.append(escaped->data(), escaped->size());
        return true;
    }
    // The quoted, escaped text; null when it is not UTF-8.
    const std::string* Escape(std::string_view text);

    struct Escaper;
    std::unique_ptr<Escaper> m_escaper;
};

// The reader's words for a parse error, without its error code and position
// (which the archive reports apart): "syntax error while parsing value ...".
std::string PlainParseMessage(const nlohmann::json::exception& error);

}  // namespace zu::common::abi::ZU_IMPL_NAMESPACE
