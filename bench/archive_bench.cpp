// JSON archives: our output and input archives, used through their
// interfaces with values in Variants, against the same document built or
// read directly with nlohmann::json (the floor: our archives are built on it),
// against nlohmann's own event parser with a handler that does nothing (the
// floor under any reader built on that parser), against cereal's JSON
// archives, and against the fastest JSON libraries in Debian: RapidJSON
// (its PrettyWriter and its Document) and simdjson (its DOM).

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <simdjson.h>
#include <cereal/archives/json.hpp>
#include <cereal/types/array.hpp>
#include <cereal/types/string.hpp>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <array>
#include <map>
#include <memory>
#include <sstream>

#include "ArchiveDocument.h"
#include "BenchSupport.h"

namespace zu::bench {
namespace {

using nlohmann::json;

// The library's type code of each kind, indexed by the variant alternative and so bound to the
// order in MemberValue. ReadOurs uses it to check what type a Variant holds after a read.
constexpr std::array<common::DataType, kMemberKinds> kKindCodes = {
    common::TYPE_BOOL,  common::TYPE_INT32,  common::TYPE_UINT64,     common::TYPE_DOUBLE,
    common::TYPE_FLOAT, common::TYPE_STRING, common::TYPE_VEC3_FLOAT, common::TYPE_MATRIX4_DOUBLE};

// Picks the setter from the static type of the active alternative. std::visit needs the same
// return type from every alternative, so each setter's status is passed straight on. Strings go
// over as pointer and length, the two record types by address.
common::Status SetVariant(abi::IVariant& variant, const MemberValue& value) {
    return std::visit(
        [&variant](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                return variant.SetBool(v);
            else if constexpr (std::is_same_v<T, std::int32_t>)
                return variant.SetInt32(v);
            else if constexpr (std::is_same_v<T, std::uint64_t>)
                return variant.SetUInt64(v);
            else if constexpr (std::is_same_v<T, double>)
                return variant.SetDouble(v);
            else if constexpr (std::is_same_v<T, float>)
                return variant.SetFloat(v);
            else if constexpr (std::is_same_v<T, std::string>)
                return variant.SetString(v.data(), v.size());
            else if constexpr (std::is_same_v<T, Vec3Float>)
                return variant.SetVec3Float(&v);
            else
                return variant.SetMatrix4Double(&v);
        },
        value);
}

// The data of one document size, made on first use and kept to the end, so
// that the runs of the sizes may come in any order (as they do when the
// repetitions are interleaved).
struct Fixture {
    std::size_t memberCount = 0;
    Document document;
    std::string text;  // the document as nlohmann::json writes it
    std::string cerealText;
    std::vector<InterfacePtr<abi::IVariant>> variants;
    bool variantsMade = false;
    // The Variant our write saves its text into, one for every run of the
    // size, so that a repetition of one iteration (as a slow size gets)
    // saves into a string of the same age as one of many iterations does.
    InterfacePtr<abi::IVariant> savedText;

    // One Variant per member holding its value; false when the library has no Variant.
    bool MakeVariants() {
        // A failed attempt leaves the vector empty, which is how later calls tell it from a
        // successful one.
        if (variantsMade) return !variants.empty();
        variantsMade = true;
        for (const MemberValue& value : document.values) {
            auto variant = CreateLibraryObject<abi::IVariant>();
            if (!variant || SetVariant(*variant.Get(), value) != common::STATUS_OK) {
                // Drops the Variants made so far: callers index this vector by member, so it must
                // be complete or empty.
                variants.clear();
                return false;
            }
            variants.push_back(std::move(variant));
        }
        return true;
    }
};

// Keyed by member count. The entries own Variants of the library, so the map is emptied by a
// cleanup before main returns and not left to static destruction.
std::map<std::size_t, std::unique_ptr<Fixture>>& Fixtures() {
    static std::map<std::size_t, std::unique_ptr<Fixture>> fixtures;
    return fixtures;
}

// Declared here because FixtureOf needs it before the cereal section defines it.
std::string WriteWithCereal(const Document& document);

// Builds the document and both texts on the first request for a size. Benchmarks call it before
// their timed loop, so this work is in no figure. The reference stays valid until the cleanups
// run.
Fixture& FixtureOf(std::size_t memberCount) {
    auto& fixture = Fixtures()[memberCount];
    if (!fixture) {
        // The comma expression registers the cleanup and yields true. As the initializer of a
        // static it runs once, with the first fixture of any size, so the map is not registered
        // again for each size.
        static const bool registered = (AtBenchmarksEnd([] { Fixtures().clear(); }), true);
        (void)registered;
        fixture = std::make_unique<Fixture>();
        fixture->memberCount = memberCount;
        fixture->document = MakeDocument(memberCount);
        fixture->text = WriteWithNlohmann(fixture->document);
        fixture->cerealText = WriteWithCereal(fixture->document);
    }
    return *fixture;
}

// --- cereal -----------------------------------------------------------------

const std::string& KindNameString(std::size_t kind) {
    // The names are converted to std::string once, and callers get a reference that outlives any
    // archive call, so writing a member builds no new string for its type.
    static const auto names = [] {
        std::array<std::string, kMemberKinds> result;
        for (std::size_t k = 0; k < kMemberKinds; ++k) result[k] = std::string(KindName(k));
        return result;
    }();
    return names[kind];
}

// Adapts one value to cereal, which calls save and puts the named pairs into an object of the
// member's own. It only refers to the value, so it must not outlive it; WriteWithCereal makes it
// as a temporary for a single archive call.
struct CerealWriter {
    const MemberValue& value;
    template <class Archive>
    void save(Archive& archive) const {
        archive(cereal::make_nvp("Type", KindNameString(value.index())));
        std::visit(
            [&archive](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                // The records are handed over as their element arrays, which cereal's array
                // support writes as a JSON array under "Data".
                if constexpr (std::is_same_v<T, Vec3Float> || std::is_same_v<T, Matrix4Double>)
                    archive(cereal::make_nvp("Data", v.elements));
                else
                    archive(cereal::make_nvp("Data", v));
            },
            value);
    }
};

// The counterpart of CerealWriter: cereal calls load, which writes the result through the
// reference into a slot the caller provides. "Type" has to be read first, because it decides which
// C++ type "Data" is loaded into.
struct CerealReader {
    MemberValue& value;
    template <class Archive>
    void load(Archive& archive) {
        std::string type;
        archive(cereal::make_nvp("Type", type));
        // The case numbers are the alternative indices of MemberValue. An unknown name comes back
        // as kMemberKinds, which is 8, and so reaches the default and throws.
        switch (KindFromName(type)) {
            case 0: Read<bool>(archive); break;
            case 1: Read<std::int32_t>(archive); break;
            case 2: Read<std::uint64_t>(archive); break;
            case 3: Read<double>(archive); break;
            case 4: Read<float>(archive); break;
            case 5: Read<std::string>(archive); break;
            case 6: ReadRecord<Vec3Float>(archive); break;
            case 7: ReadRecord<Matrix4Double>(archive); break;
            default: throw std::runtime_error("unknown type " + type);
        }
    }
    // T is exactly one of the alternatives, so the assignment also switches the variant to that
    // kind, whatever the slot held before.
    template <class T, class Archive>
    void Read(Archive& archive) {
        T data{};
        archive(cereal::make_nvp("Data", data));
        value = std::move(data);
    }
    // Loads through the element array as CerealWriter wrote it, then stores the whole record.
    template <class Record, class Archive>
    void ReadRecord(Archive& archive) {
        Record record;
        archive(cereal::make_nvp("Data", record.elements));
        value = record;
    }
};

std::string WriteWithCereal(const Document& document) {
    std::ostringstream stream;
    {
        // cereal closes the root object in the archive's destructor. The inner block forces that
        // before the line break is added and the text is taken; otherwise the text would lack its
        // closing brace.
        cereal::JSONOutputArchive archive(stream);
        archive(cereal::make_nvp("Format", std::string(kFormatName)),
                cereal::make_nvp("Version", kVersion),
                cereal::make_nvp("Version String", std::string(kVersionString)));
        // cereal gets the key as a plain pointer, so the document's strings must stay unchanged
        // during the call. Members follow the header here, as nothing sorts them.
        for (std::size_t i = 0; i < document.keys.size(); ++i)
            archive(cereal::make_nvp(document.keys[i].c_str(), CerealWriter{document.values[i]}));
    }
    stream << '\n';
    // From C++20 on, str() on an rvalue hands over the stream's buffer without copying it.
    return std::move(stream).str();
}

// The vector must already hold one slot per key, since the readers assign into existing elements.
// The header is loaded as well but not passed on, so that its cost is part of the read.
void ReadWithCereal(const Document& document, const std::string& text,
                    std::vector<MemberValue>& values) {
    std::istringstream stream(text);
    // The constructor parses the whole text; the calls that follow pick values out of the parsed
    // tree.
    cereal::JSONInputArchive archive(stream);
    std::string format, versionString;
    std::uint32_t version = 0;
    archive(cereal::make_nvp("Format", format), cereal::make_nvp("Version", version),
            cereal::make_nvp("Version String", versionString));
    // Asks for the members in the order they were written, so that the next name in the archive is
    // the wanted one and cereal need not search for it.
    for (std::size_t i = 0; i < document.keys.size(); ++i)
        archive(cereal::make_nvp(document.keys[i].c_str(), CerealReader{values[i]}));
}

// --- RapidJSON and simdjson -----------------------------------------------

// The document with RapidJSON's PrettyWriter, indented by four blanks as
// ours is, members in key order as ours are ("Format" < "Member..." <
// "Version" < "Version String"). The text stays in RapidJSON's own buffer.
template <class Writer>
void WriteRapidJsonValue(Writer& writer, const MemberValue& value) {
    // Exact type tests keep bool apart from the integers. Floats are widened as in DataToJson, so
    // both sides format the same double. The last branch serves both record types, which share
    // size() and indexing.
    std::visit(
        [&writer](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                writer.Bool(v);
            else if constexpr (std::is_same_v<T, std::int32_t>)
                writer.Int(v);
            else if constexpr (std::is_same_v<T, std::uint64_t>)
                writer.Uint64(v);
            else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>)
                writer.Double(static_cast<double>(v));
            else if constexpr (std::is_same_v<T, std::string>)
                writer.String(v.data(), static_cast<rapidjson::SizeType>(v.size()));
            else {
                writer.StartArray();
                for (std::size_t e = 0; e < v.size(); ++e) writer.Double(static_cast<double>(v[e]));
                writer.EndArray();
            }
        },
        value);
}

// Writes the text as a stream of events without building a tree. Nothing is sorted, so the order
// of the calls is the order in the text, and each StartObject needs its EndObject for the writer
// to indent and separate correctly. Returns the length in bytes, final line break included.
std::size_t WriteWithRapidJson(const Document& document, rapidjson::StringBuffer& buffer) {
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 4);
    // Passes the length along, so the name needs no terminator and is not scanned for one.
    const auto key = [&writer](std::string_view name) {
        writer.Key(name.data(), static_cast<rapidjson::SizeType>(name.size()));
    };
    writer.StartObject();
    key("Format");
    writer.String(kFormatName.data(), static_cast<rapidjson::SizeType>(kFormatName.size()));
    for (std::size_t i = 0; i < document.keys.size(); ++i) {
        key(document.keys[i]);
        writer.StartObject();
        key("Type");
        const std::string_view type = KindName(document.values[i].index());
        writer.String(type.data(), static_cast<rapidjson::SizeType>(type.size()));
        key("Data");
        WriteRapidJsonValue(writer, document.values[i]);
        writer.EndObject();
    }
    key("Version");
    writer.Uint(kVersion);
    key("Version String");
    writer.String(kVersionString.data(), static_cast<rapidjson::SizeType>(kVersionString.size()));
    writer.EndObject();
    // Goes straight to the buffer after the root is closed, to match the line break
    // WriteWithNlohmann appends.
    buffer.Put('\n');
    return buffer.GetSize();
}

// Fills a record from an array of either library, in document order. Surplus elements are dropped
// by the size test; a shorter array leaves the remaining elements as the default constructor set
// them.
template <class Record, class Array>
Record RecordFromArray(const Array& array) {
    Record record;
    std::size_t e = 0;
    for (const auto& element : array) {
        if (e == record.size()) break;
        // The two libraries convert differently: RapidJSON by a getter, simdjson by a cast.
        // Narrowing to float restores the original value exactly, because the text holds a float
        // that was widened to double.
        if constexpr (std::is_same_v<std::decay_t<decltype(element)>, rapidjson::Value>)
            record[e++] = static_cast<typename Record::value_type>(element.GetDouble());
        else
            record[e++] = static_cast<typename Record::value_type>(double(element));
    }
    return record;
}

// The getters expect the JSON type to fit the kind and check this only by RapidJSON's assertion
// macro, so the kind must come from the "Type" of the same member. The string is copied because
// the parsed document ends with the reader.
MemberValue DataFromRapidJson(std::size_t kind, const rapidjson::Value& data) {
    switch (kind) {
        case 0: return data.GetBool();
        case 1: return static_cast<std::int32_t>(data.GetInt());
        case 2: return static_cast<std::uint64_t>(data.GetUint64());
        case 3: return data.GetDouble();
        case 4: return static_cast<float>(data.GetDouble());
        case 5: return std::string(data.GetString(), data.GetStringLength());
        case 6: return RecordFromArray<Vec3Float>(data.GetArray());
        default: return RecordFromArray<Matrix4Double>(data.GetArray());
    }
}

// Like DataFromRapidJson, but a cast to the wrong type throws simdjson's error. simdjson has no
// 32-bit integer, so kind 1 is read as 64 bits and narrowed, which loses nothing for values
// written from an int32. The string is copied out of memory the parser owns.
MemberValue DataFromSimdjson(std::size_t kind, simdjson::dom::element data) {
    switch (kind) {
        case 0: return bool(data);
        case 1: return static_cast<std::int32_t>(std::int64_t(data));
        case 2: return std::uint64_t(data);
        case 3: return double(data);
        case 4: return static_cast<float>(double(data));
        case 5: return std::string(std::string_view(data));
        case 6: return RecordFromArray<Vec3Float>(simdjson::dom::array(data));
        default: return RecordFromArray<Matrix4Double>(simdjson::dom::array(data));
    }
}

// Both peers find a member by name with a search from the object's first
// member, which over a root of n members is n^2/2 comparisons: their readers
// walk the root in document order instead and check each member's name
// against the one asked for, then find "Type" and "Data" by name.
bool ReadWithRapidJson(const Document& document, const std::string& text,
                       std::vector<MemberValue>& values) {
    rapidjson::Document root;
    // Full precision: the default parse may round a double one unit off.
    root.Parse<rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
    if (root.HasParseError() || !root.IsObject()) return false;
    // Checks the header as the other readers do. "Version" stands behind the members, so this one
    // lookup passes over the whole root.
    const auto version = root.FindMember("Version");
    if (version == root.MemberEnd() || !version->value.IsUint()) return false;
    // Index of the next key expected. It moves on only when a member matches, so "Format" is
    // skipped, Member0000000 raises it to 1, and after the last member the loop ends before
    // "Version". This works because the text holds the members in the order of document.keys.
    std::size_t i = 0;
    for (const auto& member : root.GetObject()) {
        if (i == document.keys.size()) break;
        const std::string& key = document.keys[i];
        if (std::string_view(member.name.GetString(), member.name.GetStringLength()) != key)
            continue;
        // Looked up by name since the order differs by writer: nlohmann::json sorts its keys and
        // puts "Data" first, while the RapidJSON and cereal writers put "Type" first.
        const auto type = member.value.FindMember("Type");
        const auto data = member.value.FindMember("Data");
        if (type == member.value.MemberEnd() || data == member.value.MemberEnd()) return false;
        values[i++] = DataFromRapidJson(
            KindFromName(std::string_view(type->value.GetString(), type->value.GetStringLength())),
            data->value);
    }
    // A key that is absent or out of order holds i back for good, so reaching the end proves that
    // each member was found.
    return i == document.keys.size();
}

bool ReadWithSimdjson(const Document& document, const std::string& text,
                      std::vector<MemberValue>& values) {
    // Owns everything that root, the fields and their string views point to, so it must live until
    // the values are copied. Made anew per call, so its buffers are allocated in each iteration.
    simdjson::dom::parser parser;
    simdjson::dom::object root;
    if (parser.parse(text).get(root) != simdjson::SUCCESS) return false;
    std::uint64_t version = 0;
    // Fails both when the entry is absent and when it is no unsigned number.
    if (root["Version"].get(version) != simdjson::SUCCESS) return false;
    // Advances by the same rule as in ReadWithRapidJson and needs the same member order.
    std::size_t i = 0;
    for (const auto field : root) {
        if (i == document.keys.size()) break;
        if (field.key != document.keys[i]) continue;
        std::string_view type;
        simdjson::dom::element data;
        if (field.value["Type"].get(type) != simdjson::SUCCESS ||
            field.value["Data"].get(data) != simdjson::SUCCESS)
            return false;
        values[i++] = DataFromSimdjson(KindFromName(type), data);
    }
    return i == document.keys.size();
}

// nlohmann's event parser with a handler that does nothing but accept: the
// least that any reader built on nlohmann's parser can cost.
struct AcceptEverything final : json::json_sax_t {
    // True tells the parser to go on. It has already decoded the numbers and strings by the time
    // it calls these, so that work stays in the measured floor.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    // Stops the parse, which makes sax_parse return false; ReadSaxFloor reports the error from
    // that.
    bool parse_error(std::size_t, const std::string&, const json::exception&) override {
        return false;
    }
};

// Runs one whole write or read per iteration; a step answers whether it
// succeeded (it reports its own error). Before each iteration, outside the
// timing, the allocator's free lists are consolidated, so that every side
// starts from the same kind of heap: with glibc's per-thread caches the mere
// order in which a side freed its previous document and text (which the
// sides cannot choose alike: ours keeps the archive beyond the text it
// saved) moves the figures by up to 1.8x at 100000 members.
template <class Step>
void RunDocumentLoop(benchmark::State& state, std::size_t memberCount, Step step) {
    {
        // The meter writes "allocs" in its destructor, so this block limits the count to the loop,
        // and an early return still reports it.
        AllocationMeter meter(state);
        for (auto _ : state) {
            state.PauseTiming();
            malloc_trim(0);
            state.ResumeTiming();
            // After SkipWithError a range-based benchmark loop must be left explicitly. The return
            // also leaves out the item rate, which would mean nothing for an aborted run.
            if (!step()) return;
        }
    }
    // An item is a member, so the rates of different document sizes can be compared.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * memberCount));
}

// --- write ------------------------------------------------------------------

void WriteOurs(benchmark::State& state, std::size_t memberCount) {
    Fixture& fixture = FixtureOf(memberCount);
    if (!fixture.MakeVariants()) {
        state.SkipWithError("the library makes no Variant");
        return;
    }
    auto factory = CreateLibraryObject<abi::IOutputArchiveFactory>();
    if (Missing(state, factory, "OutputArchiveFactory")) return;
    if (!fixture.savedText) fixture.savedText = CreateLibraryObject<abi::IVariant>();
    abi::IVariant* text = fixture.savedText.Get();
    if (Missing(state, fixture.savedText, "Variant")) return;
    bool ok = true;
    RunDocumentLoop(state, memberCount, [&] {
        InterfacePtr<abi::IOutputArchive> archive;
        ok = !Failed(state,
                     factory->CreateArchive(kVersion, kVersionString.data(), kVersionString.size(),
                                            kFormatName.data(), kFormatName.size(), archive.Put()),
                     "CreateArchive");
        for (std::size_t i = 0; ok && i < memberCount; ++i) {
            const std::string& key = fixture.document.keys[i];
            ok = !Failed(state,
                         archive->AddVariant(key.data(), key.size(), fixture.variants[i].Get()),
                         "AddVariant");
        }
        ok = ok && !Failed(state, archive->Close(), "Close") &&
             !Failed(state, archive->SaveToVariant(0, 0, text), "SaveToVariant");
        return ok;
    });
    if (!ok) return;
    // Both sides must have produced the same document for the figures to compare.
    const char* data = nullptr;
    std::uint64_t length = 0;
    if (Failed(state, text->GetStringData(&data, &length), "GetStringData")) return;
    if (std::string_view(data, length) != fixture.text)
        state.SkipWithError("the archive's text differs from nlohmann::json's");
}

// A peer's whole write of the document into its text.
template <std::string (*Write)(const Document&)>
void WritePeer(benchmark::State& state, std::size_t memberCount) {
    // Taking the writer as a template argument gives each peer a function of the plain signature
    // that the registration table needs. The text is made and freed within the step, so both are
    // timed.
    Fixture& fixture = FixtureOf(memberCount);
    RunDocumentLoop(state, memberCount, [&] {
        std::string text = Write(fixture.document);
        benchmark::DoNotOptimize(text.data());
        return true;
    });
}

// Not a WritePeer because the text stays in RapidJSON's buffer instead of a std::string. A new
// buffer per iteration means that its growth is measured each time.
void WriteRapidJson(benchmark::State& state, std::size_t memberCount) {
    Fixture& fixture = FixtureOf(memberCount);
    RunDocumentLoop(state, memberCount, [&] {
        rapidjson::StringBuffer buffer;
        benchmark::DoNotOptimize(WriteWithRapidJson(fixture.document, buffer));
        benchmark::DoNotOptimize(buffer.GetString());
        return true;
    });
}

// The same writer into one buffer kept from write to write (cleared, its
// memory kept), as a program that writes documents one after another may
// keep it: the archive keeps the block of its last long text in the same way,
// so this is the peer's figure with its memory already in place.
void WriteRapidJsonKeptBuffer(benchmark::State& state, std::size_t memberCount) {
    Fixture& fixture = FixtureOf(memberCount);
    rapidjson::StringBuffer buffer;
    RunDocumentLoop(state, memberCount, [&] {
        buffer.Clear();
        benchmark::DoNotOptimize(WriteWithRapidJson(fixture.document, buffer));
        benchmark::DoNotOptimize(buffer.GetString());
        return true;
    });
}

// --- read -------------------------------------------------------------------

void ReadOurs(benchmark::State& state, std::size_t memberCount) {
    Fixture& fixture = FixtureOf(memberCount);
    // GetVariant fills Variants that already exist, so they are made here and no iteration pays
    // for creating them.
    if (!fixture.MakeVariants()) {
        state.SkipWithError("the library makes no Variant");
        return;
    }
    auto factory = CreateLibraryObject<abi::IInputArchiveFactory>();
    if (Missing(state, factory, "InputArchiveFactory")) return;
    bool ok = true;
    RunDocumentLoop(state, memberCount, [&] {
        InterfacePtr<abi::IInputArchive> archive;
        ok = !Failed(
            state,
            factory->CreateFromText(fixture.text.data(), fixture.text.size(), 0, archive.Put()),
            "CreateFromText");
        bool valid = false;
        // A successful creation is not taken as proof that the text was accepted; the archive is
        // asked for that separately, before any member is read.
        if (ok && (archive->IsValid(&valid) != common::STATUS_OK || !valid)) {
            state.SkipWithError("the archive did not accept the document");
            ok = false;
        }
        for (std::size_t i = 0; ok && i < memberCount; ++i) {
            const std::string& key = fixture.document.keys[i];
            ok = !Failed(state,
                         archive->GetVariant(key.data(), key.size(), fixture.variants[i].Get()),
                         "GetVariant");
        }
        return ok;
    });
    // Samples the types after the loop. The step of 997 leaves remainder 5 when divided by 8, so
    // successive samples pass through all eight kinds: 0, 5, 2, 7, 4, 1, 6, 3. With 1000 members
    // only indices 0 and 997 are looked at.
    for (std::size_t i = 0; ok && i < memberCount; i += 997) {
        std::int64_t code = -1;
        fixture.variants[i]->GetType(&code);
        if (code != kKindCodes[fixture.document.values[i].index()]) {
            state.SkipWithError("a member was read back with another type");
            return;
        }
    }
}

void ReadNlohmann(benchmark::State& state, std::size_t memberCount) {
    Fixture& fixture = FixtureOf(memberCount);
    // Allocated before the loop and overwritten in each iteration, so the vector itself is not
    // counted.
    std::vector<MemberValue> values(memberCount);
    bool ok = true;
    RunDocumentLoop(state, memberCount, [&] {
        // Built and destroyed within the step, so freeing the tree is part of the time.
        const json document = json::parse(fixture.text);
        if (!document.is_object() || !document.at("Version").is_number_unsigned()) {
            state.SkipWithError("no header");
            // Assigns and returns in one go: the loop ends, and the comparison below does not
            // replace this error with its own.
            return ok = false;
        }
        for (std::size_t i = 0; i < memberCount; ++i) {
            // A search by name in a sorted map, at logarithmic cost, so this reader does not
            // depend on the order of the members.
            const json& member = document.at(fixture.document.keys[i]);
            // Borrows the string from the tree rather than copying it for the lookup.
            const std::size_t kind = KindFromName(member.at("Type").get_ref<const std::string&>());
            values[i] = DataFromJson(kind, member.at("Data"));
        }
        benchmark::DoNotOptimize(values.data());
        return true;
    });
    // Compares kinds as well as values, and floating-point numbers exactly, so the text must
    // round-trip to the last bit.
    if (ok && values != fixture.document.values) state.SkipWithError("values read back differ");
}

// A peer's whole read of the text into the values of its members.
template <bool (*Read)(const Document&, const std::string&, std::vector<MemberValue>&)>
void ReadPeer(benchmark::State& state, std::size_t memberCount) {
    Fixture& fixture = FixtureOf(memberCount);
    std::vector<MemberValue> values(memberCount);
    bool ok = true;
    RunDocumentLoop(state, memberCount, [&] {
        // The peer's reader only answers yes or no, so the error is set here. The exact comparison
        // after the loop is also why the RapidJSON reader asks for full precision.
        ok = Read(fixture.document, fixture.text, values);
        if (!ok) state.SkipWithError("the peer did not read the document");
        benchmark::DoNotOptimize(values.data());
        return ok;
    });
    if (ok && values != fixture.document.values) state.SkipWithError("values read back differ");
}

// No value is stored, so there is nothing to compare afterwards; the parser's verdict on the text
// is the only check.
void ReadSaxFloor(benchmark::State& state, std::size_t memberCount) {
    Fixture& fixture = FixtureOf(memberCount);
    RunDocumentLoop(state, memberCount, [&] {
        AcceptEverything handler;
        if (!json::sax_parse(fixture.text, &handler)) {
            state.SkipWithError("the event parser refused the document");
            return false;
        }
        return true;
    });
}

// Separate from ReadPeer because it takes cereal's own text and ReadWithCereal returns no verdict:
// cereal reports malformed input by throwing.
void ReadCereal(benchmark::State& state, std::size_t memberCount) {
    Fixture& fixture = FixtureOf(memberCount);
    std::vector<MemberValue> values(memberCount);
    RunDocumentLoop(state, memberCount, [&] {
        ReadWithCereal(fixture.document, fixture.cerealText, values);
        benchmark::DoNotOptimize(values.data());
        return true;
    });
}

// --- memory and teardown ----------------------------------------------------

// A line "Name:   123 kB" of /proc/self/status, in bytes; 0 when absent.
std::uint64_t StatusBytes(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    // The colon is part of the prefix so that a longer name beginning alike does not match.
    const std::string prefix = std::string(name) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::stoull(line.substr(prefix.size())) * 1024;
    // stoull skips the blanks after the colon and stops before the unit, so "VmRSS:   123 kB"
    // gives 123 * 1024 = 125952.
    return 0;
}

// The resident memory that loading the document adds at its peak, measured
// in a child process so that neither side inherits the other's heap: the
// child returns its free memory, resets its peak, loads and reports the peak
// over what it had before.
template <class Load>
void MeasureLoadedMemory(benchmark::State& state, Load load) {
    // Only the last iteration's result is kept; the registration asks for exactly one.
    std::uint64_t peak = 0;
    for (auto _ : state) {
        int channel[2];
        if (pipe(channel) != 0) {
            state.SkipWithError("pipe failed");
            return;
        }
        // The child starts with a copy of the parent's memory, so the fixture's text and any
        // object made before are at hand and belong to the baseline, not to the added memory.
        const pid_t child = fork();
        if (child == 0) {
            close(channel[0]);
            // The order matters. The trim lowers the resident size, writing 5 to clear_refs sets
            // the recorded peak down to that level, and only then is the baseline read. Without
            // the reset the peak would still be the level from before the trim.
            malloc_trim(0);
            { std::ofstream("/proc/self/clear_refs") << "5"; }
            const std::uint64_t before = StatusBytes("VmRSS");
            std::uint64_t added = 0;
            if (load()) {
                // load has freed its document by now, but VmHWM is the highest level reached and
                // not the present one, so the figure still covers it.
                const std::uint64_t high = StatusBytes("VmHWM");
                // The subtraction is unsigned, hence the test. Zero also stands for a failed load,
                // and the parent treats it as one.
                added = high > before ? high - before : 0;
            }
            const bool sent = write(channel[1], &added, sizeof added) == sizeof added;
            // Leaves without running exit handlers or static destructors and without flushing
            // stdio, since all of that was inherited and belongs to the parent, whose buffered
            // output would otherwise appear twice.
            _exit(sent ? 0 : 1);
        }
        // Must come before the read: while the parent holds a write end itself, a child that dies
        // without an answer would leave the read waiting forever instead of at end of file.
        close(channel[1]);
        std::uint64_t added = 0;
        const bool received = read(channel[0], &added, sizeof added) == sizeof added;
        close(channel[0]);
        int status = 0;
        // Collects the child so that no zombie remains. Its status is not needed, because the pipe
        // already tells whether a result came.
        waitpid(child, &status, 0);
        if (!received || added == 0) {
            state.SkipWithError("the child did not load the document");
            return;
        }
        peak = added;
    }
    state.counters["resident_bytes"] = static_cast<double>(peak);
}

// The factory is made before the fork, so the memory for loading the library and creating the
// factory is in the baseline. IsValid is called only when an archive was made.
void MemoryOurs(benchmark::State& state, std::size_t memberCount) {
    Fixture& fixture = FixtureOf(memberCount);
    auto factory = CreateLibraryObject<abi::IInputArchiveFactory>();
    if (Missing(state, factory, "InputArchiveFactory")) return;
    MeasureLoadedMemory(state, [&] {
        InterfacePtr<abi::IInputArchive> archive;
        bool valid = false;
        return factory->CreateFromText(fixture.text.data(), fixture.text.size(), 0,
                                       archive.Put()) == common::STATUS_OK &&
               archive->IsValid(&valid) == common::STATUS_OK && valid;
    });
}

// The tree lives until the lambda returns, so the peak includes it in full along with the parser's
// working memory.
void MemoryNlohmann(benchmark::State& state, std::size_t memberCount) {
    Fixture& fixture = FixtureOf(memberCount);
    MeasureLoadedMemory(state, [&] {
        const json document = json::parse(fixture.text);
        return document.is_object();
    });
}

// The parser is created inside the measured part because it owns the parsed document; its buffers
// are the memory in question.
void MemorySimdjson(benchmark::State& state, std::size_t memberCount) {
    Fixture& fixture = FixtureOf(memberCount);
    MeasureLoadedMemory(state, [&] {
        simdjson::dom::parser parser;
        simdjson::dom::object root;
        return parser.parse(fixture.text).get(root) == simdjson::SUCCESS;
    });
}

// Parses with the same flag as ReadWithRapidJson, so that the memory figure belongs to the same
// kind of parse as the time.
void MemoryRapidJson(benchmark::State& state, std::size_t memberCount) {
    Fixture& fixture = FixtureOf(memberCount);
    MeasureLoadedMemory(state, [&] {
        rapidjson::Document root;
        root.Parse<rapidjson::kParseFullPrecisionFlag>(fixture.text.data(), fixture.text.size());
        return !root.HasParseError() && root.IsObject();
    });
}

// The time to free a loaded document, and the allocations that freeing
// makes (counted around the release alone, as "allocs" per release).
template <class Load, class Free>
void FreeLoop(benchmark::State& state, std::size_t memberCount, Load load, Free free) {
    // Summed by hand instead of with an AllocationMeter, which would include the allocations of
    // the untimed load in each iteration.
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        if (!load()) {
            state.SkipWithError("the document was not loaded");
            return;
        }
        // Taken after the load and read again right after the release, so only the release lies
        // between the two readings.
        const std::uint64_t start = AllocationsOnThisThread();
        state.ResumeTiming();
        free();
        allocations += AllocationsOnThisThread() - start;
    }
    // The same counter name and averaging as AllocationMeter uses, so the comparison reads both
    // alike.
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * memberCount));
}

void FreeOurs(benchmark::State& state, std::size_t memberCount) {
    Fixture& fixture = FixtureOf(memberCount);
    auto factory = CreateLibraryObject<abi::IInputArchiveFactory>();
    if (Missing(state, factory, "InputArchiveFactory")) return;
    // Shared by the two steps: the load fills it and the release empties it, so each load starts
    // with an empty pointer and the timed part is just the Reset.
    InterfacePtr<abi::IInputArchive> archive;
    FreeLoop(
        state, memberCount,
        [&] {
            bool valid = false;
            return factory->CreateFromText(fixture.text.data(), fixture.text.size(), 0,
                                           archive.Put()) == common::STATUS_OK &&
                   archive->IsValid(&valid) == common::STATUS_OK && valid;
        },
        [&] { archive.Reset(); });
}

void FreeNlohmann(benchmark::State& state, std::size_t memberCount) {
    Fixture& fixture = FixtureOf(memberCount);
    // Held by pointer so that reset() can destroy the tree at a chosen moment, while the timer
    // runs.
    std::unique_ptr<json> document;
    FreeLoop(
        state, memberCount,
        [&] {
            document = std::make_unique<json>(json::parse(fixture.text));
            return document->is_object();
        },
        [&] { document.reset(); });
}

// Registered size by size so that, without interleaving, the sides of a
// comparison run one after the other on the same data. cereal is measured at
// the main size only.
constexpr std::size_t kMainSize = 100000;
// The loaded memory against simdjson and RapidJSON is measured on a text of
// about 136 MB (1000000 members); ZU_BENCH_MEMORY_MEMBERS chooses another
// size (bench/compare's brief run takes the main size).
std::size_t PeerMemorySize() {
    const char* chosen = std::getenv("ZU_BENCH_MEMORY_MEMBERS");
    const std::size_t size = chosen != nullptr ? std::strtoull(chosen, nullptr, 10) : 0;
    return size != 0 ? size : 1000000;
}
const bool kRegistered = [] {
    using Function = void (*)(benchmark::State&, std::size_t);
    struct Side {
        const char* name;
        Function function;
        bool onlyMainSize;
    };
    const Side sides[] = {
        {"ArchiveWrite/ours", WriteOurs, false},
        {"ArchiveWrite/nlohmann", WritePeer<WriteWithNlohmann>, false},
        {"ArchiveWrite/cereal", WritePeer<WriteWithCereal>, true},
        {"ArchiveWrite/rapidjson", WriteRapidJson, false},
        {"ArchiveWrite/rapidjson_kept_buffer", WriteRapidJsonKeptBuffer, false},
        {"ArchiveRead/ours", ReadOurs, false},
        {"ArchiveRead/nlohmann", ReadNlohmann, false},
        {"ArchiveRead/nlohmann_sax_floor", ReadSaxFloor, false},
        {"ArchiveRead/rapidjson", ReadPeer<ReadWithRapidJson>, false},
        {"ArchiveRead/simdjson", ReadPeer<ReadWithSimdjson>, false},
        {"ArchiveRead/cereal", ReadCereal, true},
        {"ArchiveFree/ours", FreeOurs, false},
        {"ArchiveFree/nlohmann", FreeNlohmann, false},
    };
    for (std::size_t size :
         {std::size_t{1000}, std::size_t{10000}, kMainSize, std::size_t{1000000}})
        for (const Side& side : sides) {
            if (side.onlyMainSize && size != kMainSize) continue;
            const std::string name = std::string(side.name) + "/" + std::to_string(size);
            auto* benchmark = benchmark::RegisterBenchmark(name.c_str(), side.function, size)
                                  ->Unit(benchmark::kMillisecond);
            // A release is short against the load before it, which the
            // timing leaves out: a fixed number of them.
            if (side.function == FreeOurs || side.function == FreeNlohmann)
                benchmark->Iterations(static_cast<benchmark::IterationCount>(
                    std::max<std::size_t>(3, 1000000 / size)));
        }
    const auto registerMemory = [](const Side& side, std::size_t size) {
        const std::string name = std::string(side.name) + "/" + std::to_string(size);
        benchmark::RegisterBenchmark(name.c_str(), side.function, size)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    };
    for (const Side& side : {Side{"ArchiveMemory/ours", MemoryOurs, true},
                             Side{"ArchiveMemory/nlohmann", MemoryNlohmann, true}})
        registerMemory(side, kMainSize);
    const std::size_t peerSize = PeerMemorySize();
    for (const Side& side : {Side{"ArchiveMemory/ours", MemoryOurs, false},
                             Side{"ArchiveMemory/simdjson", MemorySimdjson, false},
                             Side{"ArchiveMemory/rapidjson", MemoryRapidJson, false}})
        if (peerSize != kMainSize || side.function != MemoryOurs) registerMemory(side, peerSize);
    return true;
}();

}  // namespace
}  // namespace zu::bench
