/*
 * Checks how a variant writes itself as an object with the members "Type" and "Data" and restores
 * itself from one. Save and Load enter the member "Value" of a document, let the variant's
 * ISerializable work inside that scope and leave it again, so the status they hand back is the
 * variant's own. Some tests run real JSON archives end to end; others give the variant a mock
 * archive or a hand-written member reader, to pin down the order of calls and the outcome of a
 * step that fails. Many reads start from a variant holding the string "kept", which shows whether
 * a failed read changed anything and whether a good one replaced the value.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "support/ArchiveTestSupport.h"
#include "support/LibraryObjects.h"
#include "support/MockArchives.h"
#include "support/ObjectFactoryDouble.h"
#include "support/TestInterfaces.h"
#include "support/ValueCases.h"
#include "variant/Variant.h"

namespace zu::common::test {
namespace {

using abi::IInputArchive;
using abi::IInterface;
using abi::IOutputArchive;
using abi::ISerializable;
using abi::IVariant;
using nlohmann::json;
using ::testing::_;
using ::testing::Return;

// The callers use the result at once and do not release it, so the variant they pass has to stay
// alive over the call made through it.
ISerializable* SerializableOf(const InterfacePtr<IVariant>& variant) {
    return variant.Query<ISerializable>();
}

// What a variant writes as the member "Value" of a new document.
struct Saved {
    // Starts as an error, so a result that Serialize did not fill cannot pass for a success.
    Status status = STATUS_ERROR;
    // The whole document, in the form Load takes; value is just its member "Value", parsed.
    std::string text;
    json value;
};

// Opens the object scope itself, because Serialize adds members to whatever scope is current. The
// scope must be ended before ClosedText takes the text. The status of Serialize is stored and not
// checked here, since one caller compares the statuses of two variants, failures included.
Saved Save(const InterfacePtr<IVariant>& variant, Keeping keeping = Keeping::KEEP) {
    const InterfacePtr<IOutputArchive> archive = MakeOutputArchive();
    Saved saved;
    // Keys travel with their length and without counting a terminator: 5 for "Value".
    EXPECT_EQ(archive->BeginObjectScope("Value", 5), STATUS_OK);
    saved.status = SerializableOf(variant)->Serialize(archive.Get());
    EXPECT_EQ(archive->EndScope(), STATUS_OK);
    saved.text = ClosedText(archive.Get(), keeping);
    // json::parse throws on an empty text, so the failure is recorded here and the caller gets the
    // status with a null value.
    if (saved.text.empty()) {
        ADD_FAILURE() << "the document could not be saved";
        return saved;
    }
    saved.value = json::parse(saved.text).at("Value");
    return saved;
}

// A document whose member "Value" is value.
std::string Document(const json& value) {
    // Starts from the text of an archive to which nothing was added, so that the document has
    // whatever the archive itself puts around its members, and then adds "Value" as the one thing
    // under test.
    json document = json::parse(ClosedText(MakeOutputArchive().Get()));
    document["Value"] = value;
    return document.dump();
}

// Reads the variant from the member "Value" of the text, returning the
// variant's own status.
Status Load(const std::string& text, const InterfacePtr<IVariant>& variant,
            abi::IObjectFactory* factory = nullptr) {
    // Reads in the order that the archive needs: parse the text, register the factory, enter
    // "Value", deserialize, leave. The steps of the archive are checked here, so a failing test
    // can tell them from the variant's status.
    const InterfacePtr<IInputArchive> archive = ArchiveFromText(text);
    // Registered before Deserialize, which may have to make an object for an interface value.
    if (factory != nullptr) {
        EXPECT_EQ(archive->AddObjectFactory(factory), STATUS_OK);
    }
    EXPECT_EQ(archive->Begin("Value", 5), STATUS_OK);
    const Status status = SerializableOf(variant)->Deserialize(archive.Get());
    bool isRoot = false;
    // Runs after a failed Deserialize too. A single End must lead back to the root: if the variant
    // had entered "Data" and returned without leaving it, this End would stop at "Value" and
    // isRoot would be false.
    EXPECT_EQ(archive->End(&isRoot), STATUS_OK);
    EXPECT_TRUE(isRoot);
    return status;
}

// The start value -1 lies outside the codes, which count from 0 up to kDataTypeCount - 1, so a
// GetType that wrote nothing could not be taken for a real code.
std::int64_t TypeOf(const InterfacePtr<IVariant>& variant) {
    std::int64_t type = -1;
    EXPECT_EQ(variant->GetType(&type), STATUS_OK);
    return type;
}

// Whether the variant still holds the string "kept", which the failing
// reads below must not disturb.
bool StillKept(const InterfacePtr<IVariant>& variant) {
    const char* data = nullptr;
    std::uint64_t count = 0;
    // The status comes first, so data is read only when the variant does hold a string. The string
    // is built from count, so a changed length fails the comparison as well.
    return variant->GetStringData(&data, &count) == STATUS_OK && std::string(data, count) == "kept";
}

// Belongs together with StillKept: whoever changes the text must change the length 4 here and the
// comparison there.
InterfacePtr<IVariant> KeptVariant() {
    InterfacePtr<IVariant> variant = NewVariant();
    EXPECT_EQ(variant->SetString("kept", 4), STATUS_OK);
    return variant;
}

// Recurses into class values through size and operator[], so a vector or matrix is refused for one
// bad element: {1, infinity, 3} is not finite. NaN is refused like an infinity. Integers, flags,
// pointers and the characters of a string end in the last branch and count as finite.
template <class Value>
bool IsFinite(const Value& value) {
    if constexpr (std::is_floating_point_v<Value>) {
        return std::isfinite(value);
    } else if constexpr (std::is_class_v<Value>) {
        for (std::size_t i = 0; i < value.size(); ++i)
            if (!IsFinite(value[i])) return false;
        // Reached without a single round for an empty string or array, which has nothing to
        // refuse.
        return true;
    } else {
        return true;
    }
}

// The values of a case that a JSON document can hold: numbers are finite,
// strings are UTF-8 text.
template <class Case>
std::vector<typename Case::Value> DocumentValues() {
    // The count 12 carries the zero byte along: "nul " is 4 characters, the zero is 1 and "
    // inside" is 7. Built from the bare literal, the string would end after 4. The last text has
    // characters of two, three and four UTF-8 bytes.
    if constexpr (Case::kCode == TYPE_STRING)
        return {"", "plain", std::string("nul \0 inside", 12),
                "\xc3\xbc \xe2\x82\xac \xf0\x9d\x84\x9e"};
    else
        return EdgeValues<Case>();
}

// Takes each value through Save and Load and compares what comes back, which covers writing and
// reading together; the tests with mocks and with written-out JSON look at each side alone.
TEST(VariantSerialization, EveryCodeRoundTripsThroughTheJsonArchives) {
    // The argument matters only for its type, from which the case's code, value type and kind are
    // taken at compile time.
    ForEachValueCase([](auto c) {
        using Case = decltype(c);
        // An interface value needs a class id and something that can make the object, so it has
        // tests of its own further down.
        if constexpr (!std::is_same_v<typename Case::KindTag, InterfaceKind>) {
            SCOPED_TRACE(DataTypeToString(Case::kCode));
            for (const typename Case::Value& value : DocumentValues<Case>()) {
                // A JSON number cannot carry an infinity.
                if (!IsFinite(value)) continue;
                const InterfacePtr<IVariant> written = NewVariant();
                ASSERT_EQ(SetTyped<Case>(written.Get(), value), STATUS_OK);
                const Saved saved = Save(written);
                ASSERT_EQ(saved.status, STATUS_OK);
                // The name is written without its prefix: TYPE_INT32 goes out as "INT32".
                EXPECT_EQ(saved.value.at("Type"), RemoveTypePrefix(DataTypeToString(Case::kCode)));
                ASSERT_TRUE(saved.value.contains("Data"));

                // Reading over an existing string makes the round trip check replacement too, not
                // just the filling of an empty variant.
                const InterfacePtr<IVariant> read = KeptVariant();
                ASSERT_EQ(Load(saved.text, read), STATUS_OK) << saved.text;
                EXPECT_EQ(TypeOf(read), Case::kCode);
                typename Case::Value actual{};
                ASSERT_EQ(GetTyped<Case>(read.Get(), &actual), STATUS_OK);
                // A pointer is written as a number, yet reading it back succeeds and keeps the
                // code; only the address is dropped in favour of null. The other kinds must return
                // the value that was written.
                if constexpr (std::is_same_v<typename Case::KindTag, PointerKind>)
                    EXPECT_EQ(actual, nullptr);  // an address is not read back
                else
                    EXPECT_TRUE(SameBits(actual, value)) << saved.text;
            }
        }
    });
}

// Uses AddVariant and GetVariant, where the archive handles the member's scope itself, in place of
// the explicit scope calls in Save and Load.
TEST(VariantSerialization, TheArchivesVariantOperationsReachTheVariant) {
    const InterfacePtr<IVariant> written = NewVariant();
    ASSERT_EQ(written->SetInt64(-42), STATUS_OK);
    const InterfacePtr<IOutputArchive> output = MakeOutputArchive();
    ASSERT_EQ(output->AddVariant("Value", 5, written.Get()), STATUS_OK);
    const std::string text = ClosedText(output.Get());
    // Compared as parsed JSON, so neither spacing nor the order of the two members counts.
    EXPECT_EQ(json::parse(text).at("Value"), json::parse(R"({"Type": "INT64", "Data": -42})"));

    const InterfacePtr<IInputArchive> input = ArchiveFromText(text);
    const InterfacePtr<IVariant> read = NewVariant();
    ASSERT_EQ(input->GetVariant("Value", 5, read.Get()), STATUS_OK);
    std::int64_t value = 0;
    EXPECT_EQ(read->GetInt64(&value), STATUS_OK);
    EXPECT_EQ(value, -42);
}

// The members of a value as a document may hold them: every code's name with
// "Data" of every shape (and without it), and the other ways a member goes
// wrong.
std::vector<json> ValueMembersOfEveryShape() {
    // The one entry of data from which an INTERFACE value can make an object: it names the
    // library's Variant and carries that variant's own "Type" and "Data". For the other codes it
    // is just an object in the wrong place.
    const json held = json::parse(R"({"$Class": "zu::common::Variant",
        "$UUID": "0a3929f3-009e-5689-945c-24e70fecc5c2", "Type": "INT32", "Data": 5})");
    // Sixteen numbers, 0 to 22.5 in steps of 1.5, fill a 4 by 4 matrix exactly. The copy with -1
    // at its end has one more than such a matrix takes.
    json sixteen = json::array();
    for (int i = 0; i < 16; ++i) sixteen.push_back(i * 1.5);
    json seventeen = sixteen;
    seventeen.push_back(-1);
    // Many of the integers stand on either side of a limit: 127 and 128 for signed 8 bits, 255 and
    // 256 for unsigned 8 bits, 4294967295 and 4294967296 for unsigned 32 bits. The lowest 64-bit
    // value is parsed from text because C++ has no literal for it: the digits without the minus
    // sign do not fit a signed 64-bit type. 3.4e38 still fits a float, 1e300 does not.
    const std::vector<json> data = {nullptr,
                                    true,
                                    false,
                                    0,
                                    1,
                                    -1,
                                    127,
                                    128,
                                    255,
                                    256,
                                    -128,
                                    -129,
                                    65535,
                                    -32769,
                                    4294967295U,
                                    4294967296U,
                                    -2147483649LL,
                                    18446744073709551615ULL,
                                    json::parse("-9223372036854775808"),
                                    1.5,
                                    -0.0,
                                    3.4e38,
                                    1e300,
                                    "text",
                                    "",
                                    "a longer text",
                                    json::array(),
                                    json::parse("[1, 2]"),
                                    json::parse("[1, 2, 3]"),
                                    json::parse("[1, 2, 3, 4]"),
                                    json::parse("[-1, 300, 1.5, 1e300]"),
                                    json::parse(R"([1, "x", 3])"),
                                    json::parse("[[1], [2]]"),
                                    json::parse("[true, false, 1]"),
                                    sixteen,
                                    seventeen,
                                    json::object(),
                                    json::parse(R"({"x": 1})"),
                                    held};
    std::vector<json> members;
    // Makes 40 members for each code, one for each of the 39 entries of data and one without
    // "Data". Codes that have no values, such as ENUM, are included, since both ways of reading
    // must agree on refusing them as well.
    for (std::int32_t code = 0; code < kDataTypeCount; ++code) {
        const std::string name(RemoveTypePrefix(DataTypeToString(code)));
        for (const json& value : data) members.push_back({{"Type", name}, {"Data", value}});
        // The JSON library turns a list of pairs that begin with a string into an object, so this
        // gives {"Type": "INT32"} for that code and not a nested array.
        members.push_back({{"Type", name}});
    }
    // What the loop above cannot make: a "Type" that is missing, of another kind or spelled
    // otherwise, a surplus member, a variant in a variant in a variant, and members that are no
    // objects at all.
    for (const char* text :
         {R"({"Data": 5})", R"({"Type": 5, "Data": 5})", R"({"Type": null, "Data": 5})",
          R"({"Type": "int32", "Data": 5})", R"({"Type": "TYPE_INT32", "Data": 5})",
          R"({"Type": "", "Data": 5})", R"({"Type": "INT32", "Data": 5, "Extra": [1]})",
          R"({"Type": "INTERFACE", "Data": {"$Class": "zu::common::Variant",
              "$UUID": "0a3929f3-009e-5689-945c-24e70fecc5c2",
              "Type": "INTERFACE", "Data": {"$Class": "zu::common::Variant",
              "$UUID": "0a3929f3-009e-5689-945c-24e70fecc5c2", "Type": "STRING", "Data": "x"}}})",
          "{}", "5", R"("INT32")", "[]", "null"})
        members.push_back(json::parse(text));
    return members;
}

// A value read by the archive's GetVariant or GetVariantAt, which lets the
// library's Variant read its members straight from the document, gives the
// same status and value as the Variant reading itself through the archive's
// interface, from a variant that held a value before.
TEST(VariantSerialization, ReadingThroughTheArchiveGivesWhatReadingThroughItsInterfaceGives) {
    const std::vector<json> members = ValueMembersOfEveryShape();
    json document = json::parse(ClosedText(MakeOutputArchive().Get()));
    json list = json::array();
    // Each member goes in twice, under a key "m0", "m1" and so on and as an element of "list", so
    // that reading by key and by index meet the same values.
    for (std::size_t i = 0; i < members.size(); ++i) {
        document["m" + std::to_string(i)] = members[i];
        list.push_back(members[i]);
    }
    document["list"] = list;
    // Duplicate keys, which the document reads as the last of each.
    std::string text = document.dump();
    // Done on the text because a json object holds one entry for each key. size() - 1 is the place
    // of the closing brace that dump ends with. Reading the last of each key gives UINT8 with 300,
    // while a reader taking the first of each would find INT8 with 1 and differ.
    text.insert(text.size() - 1, R"(, "twice": {"Type": "INT8", "Data": 1, "Type": "UINT8",
        "Data": 200, "Data": 300})");
    const InterfacePtr<IInputArchive> archive = ArchiveFromText(text);
    ASSERT_TRUE(IsValid(archive.Get()));
    std::size_t succeeded = 0;
    bool isRoot = false;

    // The caller has already done the direct read and tried to enter the same member. This does
    // the second read within that scope, leaves it, and compares status, code and written text.
    // Both reads share one archive, so End must run exactly when the scope was entered; otherwise
    // the next lookup would start from the wrong place.
    const auto expectSame = [&](const std::string& where, Status direct,
                                const InterfacePtr<IVariant>& directly,
                                const InterfacePtr<IVariant>& throughInterface, bool entered) {
        SCOPED_TRACE(where);
        Status expected = STATUS_ERROR;  // what a member that is no object gives
        // When the member could not be entered, throughInterface is not touched and still holds
        // "kept", so the comparisons below demand the same of the variant that was read directly.
        if (entered) {
            expected = SerializableOf(throughInterface)->Deserialize(archive.Get());
            EXPECT_EQ(archive->End(&isRoot), STATUS_OK);
        }
        EXPECT_EQ(direct, expected);
        EXPECT_EQ(TypeOf(directly), TypeOf(throughInterface));
        // Lenient reads make values no document holds (a FLOAT from 1e300
        // is infinite), so these texts are compared, not kept.
        const Saved a = Save(directly, Keeping::DO_NOT_KEEP);
        const Saved b = Save(throughInterface, Keeping::DO_NOT_KEEP);
        // Even the statuses are compared and not expected to be good, because a value such as an
        // infinite FLOAT need not be writable.
        EXPECT_EQ(a.status, b.status);
        // The text stands in for the value, which saves choosing a typed getter for each code.
        EXPECT_EQ(a.text, b.text);
        if (direct == STATUS_OK) ++succeeded;
    };

    // Runs one round past the end of members; that last round reads "twice", which was added to
    // the text alone.
    for (std::size_t i = 0; i <= members.size(); ++i) {
        const std::string key = i < members.size() ? "m" + std::to_string(i) : "twice";
        const InterfacePtr<IVariant> directly = KeptVariant();
        const InterfacePtr<IVariant> throughInterface = KeptVariant();
        // The direct read comes first, while the archive still stands at the root. Begin then
        // moves into the member for the other read.
        const Status direct = archive->GetVariant(key.data(), key.size(), directly.Get());
        const bool entered = archive->Begin(key.data(), key.size()) == STATUS_OK;
        expectSame(key + ": " + (i < members.size() ? members[i].dump() : "twice"), direct,
                   directly, throughInterface, entered);
    }
    // Stays entered for the whole loop: GetVariantAt and BeginAt count the elements of the current
    // array, and the End in expectSame returns to it after each round.
    ASSERT_EQ(archive->Begin("list", 4), STATUS_OK);
    for (std::size_t i = 0; i < members.size(); ++i) {
        const InterfacePtr<IVariant> directly = KeptVariant();
        const InterfacePtr<IVariant> throughInterface = KeptVariant();
        const Status direct = archive->GetVariantAt(i, directly.Get());
        const bool entered = archive->BeginAt(i) == STATUS_OK;
        expectSame("list[" + std::to_string(i) + "]: " + members[i].dump(), direct, directly,
                   throughInterface, entered);
    }
    // Reaches the root only if the rounds above entered and left their elements in equal number.
    EXPECT_EQ(archive->End(&isRoot), STATUS_OK);
    EXPECT_TRUE(isRoot);
    // Both ways read values of many codes, not only failures.
    EXPECT_GT(succeeded, 2 * static_cast<std::size_t>(kDataTypeCount));
}

// The library's Variant reads itself from any member reader: it reads "Type",
// then "Data" as the code's policy does, and leaves a value of an interface
// code to the archive's interface without touching anything.
TEST(VariantSerialization, AVariantReadsItsMembersFromAReader) {
    // Plays the archive's side: it notes the requests in asked and gives set answers, so a case
    // can compare the exact sequence. GetAggregate refuses without a note, as no case here names a
    // record type.
    struct Reader final : abi::ZU_IMPL_NAMESPACE::ValueMemberReader {
        std::string type;
        std::vector<std::string> asked;
        // The view points into type, so the reader has to outlive whatever the variant does with
        // the name.
        Status GetStringView(std::string_view key, std::string_view& text) noexcept override {
            asked.emplace_back(key);
            text = type;
            return key == "Type" ? STATUS_OK : STATUS_ERROR;
        }
        Status GetNull(std::string_view key) noexcept override {
            asked.push_back("null " + std::string(key));
            return STATUS_OK;
        }
        // Answers for TYPE_INT64 alone. That makes "INT32" the case of a scalar that was asked for
        // and could not be read, after which the variant must still hold its string.
        Status GetScalar(std::string_view key, DataType dataType, void* value) noexcept override {
            asked.push_back("scalar " + std::string(key));
            if (dataType != TYPE_INT64) return STATUS_ERROR;
            *static_cast<std::int64_t*>(value) = -7;
            return STATUS_OK;
        }
        Status GetAggregate(std::string_view, DataType, void*) noexcept override {
            return STATUS_ERROR;
        }
        // Serves the two calls of an array read: a null buffer asks for the size alone, and the
        // second call fills the buffer the variant has made from it. Both report 2, the length of
        // "ab", and the notes tell "size" from "array".
        Status GetArray(std::string_view key, DataType, void* buffer,
                        std::uint64_t* size) noexcept override {
            asked.push_back((buffer == nullptr ? "size " : "array ") + std::string(key));
            if (buffer != nullptr) std::memcpy(buffer, "ab", 2);
            *size = 2;
            return STATUS_OK;
        }
    };
    struct Case {
        const char* type;
        Status status;
        // True when the variant has settled the read itself, and that includes a final failure
        // such as the unknown name INT128. False hands the value over to the archive's interface.
        bool done;
        std::vector<std::string> asked;
        std::int64_t code;  // what the variant holds afterwards
    };
    // The asked lists fix how far each read goes. INTERFACE and INT128 both stop after "Type", the
    // first because it is left to the interface, the second because the name has no code. VOID
    // still asks for "Data", to see that it is null.
    const std::vector<Case> cases = {
        {"INT64", STATUS_OK, true, {"Type", "scalar Data"}, TYPE_INT64},
        {"INT32", STATUS_ERROR, true, {"Type", "scalar Data"}, TYPE_STRING},
        {"STRING", STATUS_OK, true, {"Type", "size Data", "array Data"}, TYPE_STRING},
        {"VOID", STATUS_OK, true, {"Type", "null Data"}, TYPE_VOID},
        {"INTERFACE", STATUS_ERROR, false, {"Type"}, TYPE_STRING},
        {"INT128", STATUS_ERROR, true, {"Type"}, TYPE_STRING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const InterfacePtr<IVariant> variant = KeptVariant();
        const auto own = variant.TryAs<abi::ZU_IMPL_NAMESPACE::IReadsValueMembers>();
        ASSERT_TRUE(own);
        Reader reader;
        reader.type = c.type;
        // Starts as the opposite of what is expected, so a call that does not write done fails the
        // check below.
        bool done = !c.done;
        EXPECT_EQ(own->ReadValueMembers(abi::ZU_IMPL_NAMESPACE::ThisLibraryMark(), reader, &done),
                  c.status);
        EXPECT_EQ(done, c.done);
        EXPECT_EQ(reader.asked, c.asked);
        EXPECT_EQ(TypeOf(variant), c.code);
        // A good STRING read also ends with TYPE_STRING, but holding "ab", so the old text is
        // looked for only after failures.
        if (c.code == TYPE_STRING && c.status != STATUS_OK) {
            EXPECT_TRUE(StillKept(variant));
        }
    }
    const InterfacePtr<IVariant> variant = KeptVariant();
    const auto own = variant.TryAs<abi::ZU_IMPL_NAMESPACE::IReadsValueMembers>();
    Reader reader;
    // A type this reader can serve, so the null done is the one reason for the refusal. The empty
    // list then shows that the argument is checked before the first request.
    reader.type = "INT64";
    EXPECT_EQ(own->ReadValueMembers(abi::ZU_IMPL_NAMESPACE::ThisLibraryMark(), reader, nullptr),
              STATUS_INVALID_ARGUMENT);
    EXPECT_TRUE(reader.asked.empty());
    // The reader of another copy of the library, whose types may be laid out
    // otherwise, is left alone: the value is read through the interface.
    static const char otherLibrary = 0;
    // Starts true, so the false below must have been written. STATUS_OK with done false means that
    // nothing went wrong and nothing was read, and the caller has to go on by itself.
    bool done = true;
    EXPECT_EQ(own->ReadValueMembers(&otherLibrary, reader, &done), STATUS_OK);
    EXPECT_FALSE(done);
    EXPECT_TRUE(reader.asked.empty());
    EXPECT_TRUE(StillKept(variant));
}

// One variant is used throughout, so each setter also replaces the value of the group before it.
// The first check sees a new variant, which is VOID and writes null.
TEST(VariantSerialization, WhatEachGroupOfCodesWrites) {
    const InterfacePtr<IVariant> variant = NewVariant();
    EXPECT_EQ(Save(variant).value, json::parse(R"({"Type": "VOID", "Data": null})"));

    ASSERT_EQ(variant->SetFloat(0.1f), STATUS_OK);
    const json floatData = Save(variant).value.at("Data");
    // The float is widened to double as it is and not shortened to 0.1: the expected number is the
    // exact value of 0.1f.
    EXPECT_EQ(floatData.get<double>(), 0.100000001490116119384765625);

    const Vector<bool, 3> flags{true, false, true};
    ASSERT_EQ(variant->SetVec3Bool(&flags), STATUS_OK);
    EXPECT_EQ(Save(variant).value.at("Data"), json::parse("[true, false, true]"));

    Matrix<float, 3, 3> matrix3;
    // Gives each element its own number, 0.5 to 8.5, so a changed order of elements would show.
    // The matrix is written as one flat array in the order of operator[], not as nested rows.
    for (std::size_t i = 0; i < matrix3.size(); ++i) matrix3[i] = static_cast<float>(i) + 0.5f;
    ASSERT_EQ(variant->SetMatrix3Float(&matrix3), STATUS_OK);
    EXPECT_EQ(Save(variant).value.at("Data"),
              json::parse("[0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5]"));
    // A null source is accepted and still makes a whole matrix, so sixteen numbers are written.
    // Their values are not looked at here.
    ASSERT_EQ(variant->SetMatrix4Double(nullptr), STATUS_OK);
    EXPECT_EQ(Save(variant).value.at("Data").size(), 16u);

    int local = 0;
    ASSERT_EQ(variant->SetPointer(&local), STATUS_OK);
    EXPECT_EQ(Save(variant).value.at("Data").get<std::uint64_t>(),
              reinterpret_cast<std::uintptr_t>(&local));

    // Null with the count 0 makes an empty value of the setter's own code. It does not turn the
    // variant into VOID, nor does the null interface further down.
    ASSERT_EQ(variant->SetString(nullptr, 0), STATUS_OK);
    EXPECT_EQ(Save(variant).value, json::parse(R"({"Type": "STRING", "Data": ""})"));
    ASSERT_EQ(variant->SetArrayDouble(nullptr, 0), STATUS_OK);
    EXPECT_EQ(Save(variant).value, json::parse(R"({"Type": "ARRAY_DOUBLE", "Data": []})"));
    ASSERT_EQ(variant->SetInterface(nullptr), STATUS_OK);
    EXPECT_EQ(Save(variant).value, json::parse(R"({"Type": "INTERFACE", "Data": null})"));
}

// A null archive gives STATUS_INVALID_ARGUMENT, which keeps it apart from the STATUS_ERROR of a
// document that cannot be read, and the refused read leaves the old value in place.
TEST(VariantSerialization, ANullArchiveIsRefused) {
    const InterfacePtr<IVariant> variant = KeptVariant();
    EXPECT_EQ(SerializableOf(variant)->Serialize(nullptr), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(SerializableOf(variant)->Deserialize(nullptr), STATUS_INVALID_ARGUMENT);
    EXPECT_TRUE(StillKept(variant));
}

TEST(VariantSerialization, UnreadableMembersLeaveTheVariantAsItWas) {
    struct Case {
        const char* name;
        json value;
    };
    // "Data" may be left out for no code but INTERFACE: even VOID needs it, present and null. The
    // interface cases go wrong at different depths: no object to enter, half of the identity
    // missing, a good identity without the nested variant's own "Type", and a well-formed id that
    // belongs to no class known here.
    const std::vector<Case> cases = {
        {"no Type", json::parse(R"({"Data": 5})")},
        {"Type not a string", json::parse(R"({"Type": 3, "Data": 5})")},
        {"full name", json::parse(R"({"Type": "TYPE_INT32", "Data": 5})")},
        {"lower case", json::parse(R"({"Type": "int32", "Data": 5})")},
        {"unknown name", json::parse(R"({"Type": "INT128", "Data": 5})")},
        {"ENUM has no values", json::parse(R"({"Type": "ENUM", "Data": 5})")},
        {"ARRAY_STRING has no values", json::parse(R"({"Type": "ARRAY_STRING", "Data": ["a"]})")},
        {"no Data", json::parse(R"({"Type": "INT32"})")},
        {"Data of another kind", json::parse(R"({"Type": "INT32", "Data": "5"})")},
        {"VOID with a value", json::parse(R"({"Type": "VOID", "Data": 5})")},
        {"VOID without Data", json::parse(R"({"Type": "VOID"})")},
        {"record too short", json::parse(R"({"Type": "VEC3_FLOAT", "Data": [1, 2]})")},
        {"record not an array", json::parse(R"({"Type": "VEC2_DOUBLE", "Data": {"x": 1}})")},
        {"array of strings", json::parse(R"({"Type": "ARRAY_INT32", "Data": ["1"]})")},
        {"string from a number", json::parse(R"({"Type": "STRING", "Data": 7})")},
        {"interface not an object", json::parse(R"({"Type": "INTERFACE", "Data": 5})")},
        {"interface without $UUID",
         json::parse(R"({"Type": "INTERFACE", "Data": {"$Class": "zu::common::Variant"}})")},
        {"interface without $Class",
         json::parse(
             R"({"Type": "INTERFACE", "Data": {"$UUID": "0a3929f3-009e-5689-945c-24e70fecc5c2",
                                                        "Type": "VOID", "Data": null}})")},
        {"interface whose own members are missing",
         json::parse(R"({"Type": "INTERFACE", "Data": {"$Class": "zu::common::Variant",
                         "$UUID": "0a3929f3-009e-5689-945c-24e70fecc5c2"}})")},
        {"interface of a class nothing makes",
         json::parse(
             R"({"Type": "INTERFACE", "Data": {"$Class": "x", "$UUID": "11111111-2222-5333-8444-555555555555",
                         "Type": "VOID", "Data": null}})")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InterfacePtr<IVariant> variant = KeptVariant();
        // No factory is passed, so only the library's own means of making objects are at work. The
        // string must survive even the late failures, so the new value may replace the old one
        // only when it is complete.
        EXPECT_EQ(Load(Document(c.value), variant), STATUS_ERROR);
        EXPECT_TRUE(StillKept(variant));
    }
}

// Follows a variant inside a variant through a document and back, and then covers the two ways a
// document can spell a null interface.
TEST(VariantSerialization, AHeldVariantIsWrittenWithItsClassAndReadBackAsANewObject) {
    const InterfacePtr<IVariant> inner = NewVariant();
    ASSERT_EQ(inner->SetInt32(5), STATUS_OK);
    const InterfacePtr<IVariant> outer = NewVariant();
    ASSERT_EQ(outer->SetInterface(inner.Get()), STATUS_OK);

    const Saved saved = Save(outer);
    ASSERT_EQ(saved.status, STATUS_OK);
    // The identity members stand in the same object as the held variant's own "Type" and "Data";
    // there is no further level between them.
    EXPECT_EQ(saved.value, json::parse(R"({"Type": "INTERFACE", "Data": {
        "$Class": "zu::common::Variant", "$UUID": "0a3929f3-009e-5689-945c-24e70fecc5c2",
        "Type": "INT32", "Data": 5}})"));

    const InterfacePtr<IVariant> read = KeptVariant();
    ASSERT_EQ(Load(saved.text, read), STATUS_OK);
    InterfacePtr<IInterface> object;
    ASSERT_EQ(read->GetInterface(object.Put()), STATUS_OK);
    ASSERT_TRUE(object);
    // The object read back must be a new one. inner is still alive, so equal addresses would mean
    // that the original had been handed back.
    EXPECT_NE(object.Get(), static_cast<IInterface*>(inner.Get()));
    // A third reference would mean that the read had kept one behind after giving the object to
    // the variant.
    EXPECT_EQ(object->GetRefCount(), 2u);  // the variant's and ours
    IVariant* readInner = object.Query<IVariant>();
    ASSERT_NE(readInner, nullptr);
    std::int32_t value = 0;
    EXPECT_EQ(readInner->GetInt32(&value), STATUS_OK);
    EXPECT_EQ(value, 5);

    // Absent or null Data reads as an interface value holding null.
    for (const char* member :
         {R"({"Type": "INTERFACE"})", R"({"Type": "INTERFACE", "Data": null})"}) {
        SCOPED_TRACE(member);
        const InterfacePtr<IVariant> empty = KeptVariant();
        ASSERT_EQ(Load(Document(json::parse(member)), empty), STATUS_OK);
        EXPECT_EQ(TypeOf(empty), TYPE_INTERFACE);
        // Starts as a non-null pointer, so the null checked below must have been written by
        // GetInterface. It is a plain copy of the address and owns nothing.
        IInterface* none = inner.Get();
        EXPECT_EQ(empty->GetInterface(&none), STATUS_OK);
        EXPECT_EQ(none, nullptr);
    }
}

TEST(VariantSerialization, ClassIdsAreReadInEitherCaseAndInBracesAndNothingElse) {
    struct Case {
        const char* id;
        bool accepted;
    };
    // Two of the refused ids are one character away from a good one: the first lacks its last
    // digit, the next ends in "g", which is no hex digit.
    for (const Case& c : {Case{"0a3929f3-009e-5689-945c-24e70fecc5c2", true},
                          Case{"0A3929F3-009E-5689-945C-24E70FECC5C2", true},
                          Case{"{0a3929f3-009e-5689-945c-24e70fecc5c2}", true},
                          Case{"0a3929f3-009e-5689-945c-24e70fecc5c", false},
                          Case{"0a3929f3-009e-5689-945c-24e70fecc5cg", false},
                          Case{"00000000-0000-0000-0000-000000000000", false}, Case{"{}", false}}) {
        SCOPED_TRACE(c.id);
        // The nested value is readable and the same in each case, so acceptance or refusal depends
        // on "$UUID" alone.
        json value = json::parse(R"({"Type": "INTERFACE", "Data": {"$Class": "zu::common::Variant",
                                     "Type": "BOOL", "Data": true}})");
        value["Data"]["$UUID"] = c.id;
        const InterfacePtr<IVariant> read = KeptVariant();
        EXPECT_EQ(Load(Document(value), read), c.accepted ? STATUS_OK : STATUS_ERROR);
        if (c.accepted)
            EXPECT_EQ(TypeOf(read), TYPE_INTERFACE);
        else
            EXPECT_TRUE(StillKept(read));
    }
}

// Writing such an object succeeds, but the text cannot bring it back: "$Addr" stands where the
// object's own members would be. The test then reads it without a factory and with one that makes
// an object unable to read itself.
TEST(VariantSerialization, AnObjectThatCannotWriteItselfIsWrittenByAddress) {
    int destructions = 0;
    InterfacePtr<IInterface> object;
    object.Attach((new MultiInterfaceObject(&destructions))->GetIInterface());
    const InterfacePtr<IVariant> variant = NewVariant();
    ASSERT_EQ(variant->SetInterface(object.Get()), STATUS_OK);
    const Saved saved = Save(variant);
    ASSERT_EQ(saved.status, STATUS_OK);
    const json& data = saved.value.at("Data");
    EXPECT_EQ(data.at("$Class"), "zu::common::test::MultiInterfaceObject");
    EXPECT_EQ(data.at("$UUID"), "22222222-2222-5222-8222-222222222222");
    EXPECT_EQ(data.at("$Addr").get<std::uint64_t>(),
              reinterpret_cast<std::uintptr_t>(object.Get()));
    // Exactly the class name, the id and the address, so nothing claims to be the object's
    // content.
    EXPECT_EQ(data.size(), 3u);

    // The creation function makes nothing of that class id.
    const InterfacePtr<IVariant> read = KeptVariant();
    EXPECT_EQ(Load(saved.text, read), STATUS_ERROR);
    EXPECT_TRUE(StillKept(read));

    // A factory that makes an object without ISerializable does not help.
    InterfacePtr<ObjectFactoryDouble> factory;
    factory.Attach(new ObjectFactoryDouble());
    // The made object counts its end in the same variable as the one above, which is still held by
    // object and the variant. A count of 1 can therefore come only from the made one.
    factory->create = [&destructions](IInterface** result) {
        *result = (new MultiInterfaceObject(&destructions))->GetIInterface();
        return STATUS_OK;
    };
    EXPECT_EQ(Load(saved.text, read, factory.Get()), STATUS_ERROR);
    EXPECT_TRUE(StillKept(read));
    // One call: the first Load had no factory, and the second asks once and does not try again
    // after the object proves unusable.
    EXPECT_EQ(factory->calls, 1);
    EXPECT_EQ(factory->lastName, "zu::common::test::MultiInterfaceObject");
    EXPECT_EQ(factory->lastId, IAlphaPlus::IID);
    EXPECT_EQ(destructions, 1);  // the made object was released
}

// A serializable object whose class id is of the GUID variant (byte 8
// 0xc5), writing one member of its own.
class IGuidVariantThing : public DeclareInterface<0x11223344, 0x5566, 0x7788, 0xc5, 0x01, 0x0a0b,
                                                  0x0c0d0e0f, abi::IInterface> {
protected:
    // Protected, so outside code cannot delete an object through a pointer to this interface and
    // has to release its reference.
    ~IGuidVariantThing() = default;
};

// Its class id is the IID of IGuidVariantThing, which is what the factory is asked for when the
// object is read back. It adds its one member to the scope that the variant has opened and already
// given the identity members.
class GuidVariantThing
    : public ImplementInterface<GuidVariantThing, IGuidVariantThing, ISerializable> {
public:
    // Written as "$Class".
    static constexpr std::string_view ClassName = "zu::common::test::GuidVariantThing";
    Status Serialize(IOutputArchive* archive) noexcept override {
        return archive->AddIntegral("Own", 3, TYPE_INT32, m_own);
    }
    Status Deserialize(IInputArchive* archive) noexcept override {
        return archive->GetScalar("Own", 3, TYPE_INT32, &m_own);
    }
    Status IsTransient(bool* out) noexcept override {
        *out = false;
        return STATUS_OK;
    }
    // Zero in a new object, so the 77 that the test finds after reading can only have come from
    // the document.
    std::int32_t m_own = 0;
};

TEST(VariantSerialization, AGuidVariantClassIdTravelsByteReversedAndComesBackWhole) {
    InterfacePtr<IInterface> object;
    auto* thing = new GuidVariantThing();
    thing->m_own = 77;
    object.Attach(thing->GetIInterface());
    const InterfacePtr<IVariant> variant = NewVariant();
    ASSERT_EQ(variant->SetInterface(object.Get()), STATUS_OK);
    const Saved saved = Save(variant);
    ASSERT_EQ(saved.status, STATUS_OK);
    // The IID has the groups 11223344, 5566 and 7788, followed by c5, 01 and six more bytes. In
    // the text each of the first three groups has its bytes reversed, so 11223344 becomes 44332211
    // and 5566 becomes 6655, while the last eight bytes keep their order.
    EXPECT_EQ(saved.value.at("Data"),
              json::parse(R"({"$Class": "zu::common::test::GuidVariantThing",
        "$UUID": "44332211-6655-8877-c501-0a0b0c0d0e0f", "Own": 77})"));

    InterfacePtr<ObjectFactoryDouble> factory;
    factory.Attach(new ObjectFactoryDouble());
    factory->create = [](IInterface** result) {
        *result = (new GuidVariantThing())->GetIInterface();
        return STATUS_OK;
    };
    const InterfacePtr<IVariant> read = NewVariant();
    ASSERT_EQ(Load(saved.text, read, factory.Get()), STATUS_OK);
    // The reading side undoes the reversal, so the factory sees the id as it was declared and can
    // compare it with an IID directly.
    EXPECT_EQ(factory->lastId, IGuidVariantThing::IID);
    InterfacePtr<IInterface> readObject;
    ASSERT_EQ(read->GetInterface(readObject.Put()), STATUS_OK);
    // The cast down to the class is valid because the factory above makes nothing but
    // GuidVariantThing objects.
    EXPECT_EQ(static_cast<GuidVariantThing*>(readObject.Query<IGuidVariantThing>())->m_own, 77);
}

// Every code writes "Type" and then "Data" with the operation of its group
// and its own code.
TEST(VariantSerialization, EveryCodeWritesDataWithItsOwnCode) {
    // Puts a mock in the archive's place, so the operation and the code passed to it are checked,
    // which the finished JSON text would not show: an INT8 and an INT32 of 5 look alike there.
    ForEachValueCase([](auto c) {
        using Case = decltype(c);
        using Kind = typename Case::KindTag;
        if constexpr (!std::is_same_v<Kind, InterfaceKind>) {
            SCOPED_TRACE(DataTypeToString(Case::kCode));
            const typename Case::Value value = EdgeValues<Case>().front();
            const InterfacePtr<IVariant> variant = NewVariant();
            ASSERT_EQ(SetTyped<Case>(variant.Get(), value), STATUS_OK);

            InterfacePtr<IOutputArchive> archive;
            // Strict, so a call beyond the two expected ones fails the test: the variant must not
            // open a scope of its own around "Type" and "Data". The archive pointer owns the mock,
            // whose expectations are verified when it is destroyed.
            auto* mock = new ::testing::StrictMock<MockOutputArchive>();
            archive.Attach(mock);
            const std::string shortName(RemoveTypePrefix(DataTypeToString(Case::kCode)));
            auto key = [](const char* data, std::uint64_t length) {
                return std::string(data, length);
            };
            ::testing::InSequence inOrder;
            // The sequence object above ties this expectation to the one for "Data", so "Type"
            // must be written first. The key is matched by its length and compared in the action,
            // because it comes as a pointer with a length and need not be terminated.
            EXPECT_CALL(*mock, AddString(_, 4, _, shortName.size()))
                .WillOnce([&](const char* k, std::uint64_t kl, const char* s, std::uint64_t sl) {
                    EXPECT_EQ(key(k, kl), "Type");
                    EXPECT_EQ(std::string(s, sl), shortName);
                    return STATUS_OK;
                });
            auto isData = [&](const char* k, std::uint64_t kl) { EXPECT_EQ(key(k, kl), "Data"); };
            // Has to stand before the integral branch, which takes the scalars left over: without
            // it a bool would be expected through AddIntegral.
            if constexpr (std::is_same_v<Kind, ScalarKind> &&
                          std::is_same_v<typename Case::Value, bool>) {
                EXPECT_CALL(*mock, AddBool(_, 4, value))
                    .WillOnce([&](const char* k, std::uint64_t kl, bool) {
                        isData(k, kl);
                        return STATUS_OK;
                    });
            } else if constexpr (std::is_same_v<Kind, ScalarKind> &&
                                 std::is_floating_point_v<typename Case::Value>) {
                EXPECT_CALL(*mock,
                            AddFloatingPointNumber(_, 4, Case::kCode, static_cast<double>(value)))
                    .WillOnce([&](const char* k, std::uint64_t kl, DataType, double) {
                        isData(k, kl);
                        return STATUS_OK;
                    });
            } else if constexpr (std::is_same_v<Kind, ScalarKind>) {
                // An unsigned 64-bit value is expected as the signed one of the same bits, so
                // 18446744073709551615 would arrive as -1. The code passed along tells the two
                // readings apart.
                EXPECT_CALL(*mock, AddIntegral(_, 4, Case::kCode, static_cast<std::int64_t>(value)))
                    .WillOnce([&](const char* k, std::uint64_t kl, DataType, std::int64_t) {
                        isData(k, kl);
                        return STATUS_OK;
                    });
            } else if constexpr (std::is_same_v<Kind, PointerKind>) {
                EXPECT_CALL(*mock, AddPointer(_, 4, value))
                    .WillOnce([&](const char* k, std::uint64_t kl, const void*) {
                        isData(k, kl);
                        return STATUS_OK;
                    });
            } else if constexpr (Case::kCode == TYPE_STRING) {
                // For a string the same operation is expected twice, for the name and for the
                // value. The sequence decides which call belongs to which expectation.
                EXPECT_CALL(*mock, AddString(_, 4, _, value.size()))
                    .WillOnce(
                        [&](const char* k, std::uint64_t kl, const char* s, std::uint64_t sl) {
                            isData(k, kl);
                            EXPECT_EQ(std::string(s, sl), value);
                            return STATUS_OK;
                        });
            } else {
                // Records and arrays share this operation and differ only in the code. The count
                // is in elements, so the comparison multiplies it by the element size to get
                // bytes.
                EXPECT_CALL(*mock, AddArray(_, 4, Case::kCode, _, value.size()))
                    .WillOnce([&](const char* k, std::uint64_t kl, DataType, const void* elements,
                                  std::uint64_t count) {
                        isData(k, kl);
                        EXPECT_EQ(std::memcmp(elements, value.data(),
                                              count * sizeof(typename Case::Element)),
                                  0);
                        return STATUS_OK;
                    });
            }
            EXPECT_EQ(SerializableOf(variant)->Serialize(archive.Get()), STATUS_OK);
        }
    });
}

// The default set first lets a mock call without an action of its own succeed, so each block names
// just the step that fails. It holds for the whole test program, not for this test, and is
// therefore cleared at the end.
TEST(VariantSerialization, WriteFailuresGiveErrorAndNestedStatusesPassThrough) {
    ::testing::DefaultValue<Status>::Set(STATUS_OK);
    auto makeArchive = [] {
        InterfacePtr<IOutputArchive> archive;
        archive.Attach(new ::testing::NiceMock<MockOutputArchive>());
        return archive;
    };
    // The cast is valid for archives from makeArchive, which all hold this mock type.
    auto mockOf = [](const InterfacePtr<IOutputArchive>& archive) {
        return static_cast<::testing::NiceMock<MockOutputArchive>*>(archive.Get());
    };
    const InterfacePtr<IVariant> variant = NewVariant();
    ASSERT_EQ(variant->SetDouble(1.0), STATUS_OK);

    // "Type" or "Data" refused: an error, whatever the archive said.
    for (const bool failType : {true, false}) {
        // A new archive for each round, so the refusal set up for "Type" is not still in force
        // when "Data" is tested.
        const InterfacePtr<IOutputArchive> archive = makeArchive();
        if (failType)
            ON_CALL(*mockOf(archive), AddString).WillByDefault(Return(STATUS_INVALID_OPERATION));
        else
            ON_CALL(*mockOf(archive), AddFloatingPointNumber)
                .WillByDefault(Return(STATUS_INVALID_OPERATION));
        EXPECT_EQ(SerializableOf(variant)->Serialize(archive.Get()), STATUS_ERROR);
    }
    // The void value's own status comes back unchanged.
    {
        const InterfacePtr<IVariant> empty = NewVariant();
        const InterfacePtr<IOutputArchive> archive = makeArchive();
        ON_CALL(*mockOf(archive), AddNull).WillByDefault(Return(STATUS_INVALID_OPERATION));
        EXPECT_EQ(SerializableOf(empty)->Serialize(archive.Get()), STATUS_INVALID_OPERATION);
    }

    // A held object's own Serialize status passes through, inside a scope
    // that is ended once; a scope that cannot be ended is an error.
    InterfacePtr<IInterface> object;
    // The plain pointer serves to set expectations; the reference belongs to object, which keeps
    // the mock alive through all the blocks below.
    auto* serializable = new ::testing::NiceMock<MockSerializable>();
    object.Attach(serializable);
    ASSERT_EQ(variant->SetInterface(object.Get()), STATUS_OK);
    {
        const InterfacePtr<IOutputArchive> archive = makeArchive();
        EXPECT_CALL(*serializable, Serialize(archive.Get()))
            .WillOnce(Return(STATUS_NOT_IMPLEMENTED));
        // The length 4 is that of "Data", the scope in which the object writes itself. It is
        // opened and ended once although Serialize fails in between.
        EXPECT_CALL(*mockOf(archive), BeginObjectScope(_, 4)).Times(1);
        EXPECT_CALL(*mockOf(archive), EndScope()).Times(1);
        EXPECT_EQ(SerializableOf(variant)->Serialize(archive.Get()), STATUS_NOT_IMPLEMENTED);
    }
    {
        const InterfacePtr<IOutputArchive> archive = makeArchive();
        EXPECT_CALL(*serializable, Serialize(archive.Get())).WillOnce(Return(STATUS_OK));
        // The object has written itself well here, so the error comes from the scope alone: a
        // document with an unfinished object is not reported as good.
        EXPECT_CALL(*mockOf(archive), EndScope()).WillOnce(Return(STATUS_INVALID_OPERATION));
        EXPECT_EQ(SerializableOf(variant)->Serialize(archive.Get()), STATUS_ERROR);
    }
    {
        // Raised inside the scope: it is still ended, and the result is an error.
        const InterfacePtr<IOutputArchive> archive = makeArchive();
        // Length 6 picks out "$Class"; "Type" has 4 characters and "$UUID" 5, so the other strings
        // still go through. With the identity refused, the object must not be asked to write
        // itself at all.
        ON_CALL(*mockOf(archive), AddString(_, 6, _, _))
            .WillByDefault(Return(STATUS_INVALID_OPERATION));
        EXPECT_CALL(*mockOf(archive), EndScope()).Times(1);
        EXPECT_CALL(*serializable, Serialize(_)).Times(0);
        EXPECT_EQ(SerializableOf(variant)->Serialize(archive.Get()), STATUS_ERROR);
    }
    ::testing::DefaultValue<Status>::Clear();
}

// An object whose identity operations fail.
class NamelessObject : public ImplementInterface<NamelessObject, IAlpha> {
public:
    static constexpr std::string_view ClassName = "zu::common::test::NamelessObject";
    // Neither this nor GetClassUuid writes its outputs, not even when the status is STATUS_OK, so
    // one of the two statuses has to be a failure whenever the object is written.
    Status GetClassName(const char**, std::uint64_t*) noexcept override { return m_nameStatus; }
    Status GetClassUuid(UUID*) noexcept override { return m_idStatus; }
    std::int32_t AlphaValue() noexcept override { return 0; }
    Status m_nameStatus = STATUS_OK;
    Status m_idStatus = STATUS_OK;
};

TEST(VariantSerialization, FailingIdentityOperationsPassThroughAfterTheScopeEnds) {
    ::testing::DefaultValue<Status>::Set(STATUS_OK);
    // Kept as a plain pointer to change the statuses between the rounds; object holds the
    // reference.
    auto* nameless = new NamelessObject();
    InterfacePtr<IInterface> object;
    object.Attach(nameless->GetIInterface());
    const InterfacePtr<IVariant> variant = NewVariant();
    ASSERT_EQ(variant->SetInterface(object.Get()), STATUS_OK);
    for (const bool nameFails : {true, false}) {
        nameless->m_nameStatus = nameFails ? STATUS_NOT_FOUND : STATUS_OK;
        nameless->m_idStatus = nameFails ? STATUS_OK : STATUS_NOT_IMPLEMENTED;
        InterfacePtr<IOutputArchive> archive;
        auto* mock = new ::testing::NiceMock<MockOutputArchive>();
        archive.Attach(mock);
        EXPECT_CALL(*mock, EndScope()).Times(1);
        // Needed despite the NiceMock: once a method has an expectation, a call that matches none
        // of them is a failure. This lets "Type" through, and a "$UUID", with its length of 5,
        // would be reported.
        EXPECT_CALL(*mock, AddString(_, 4, _, _)).Times(::testing::AnyNumber());
        // In the second round the name is available and the id fails, yet "$Class" must not
        // appear. So the variant has to ask for both before it writes either.
        EXPECT_CALL(*mock, AddString(_, 6, _, _)).Times(0);  // no "$Class"
        EXPECT_EQ(SerializableOf(variant)->Serialize(archive.Get()),
                  nameFails ? STATUS_NOT_FOUND : STATUS_NOT_IMPLEMENTED);
    }
    ::testing::DefaultValue<Status>::Clear();
}

// Unlike the other refused reads, which end in STATUS_ERROR, the status of the made object's own
// Deserialize reaches the caller unchanged.
TEST(VariantSerialization, ANestedReadFailureIsPassedThroughAndTheObjectReleased) {
    InterfacePtr<ObjectFactoryDouble> factory;
    factory.Attach(new ObjectFactoryDouble());
    int made = 0;
    ::testing::NiceMock<MockSerializable>* last = nullptr;
    // Hands out the new object together with its first reference. The failed read must release it:
    // gmock reports a mock with set behaviour that is still alive when the program ends.
    factory->create = [&](IInterface** result) {
        last = new ::testing::NiceMock<MockSerializable>();
        ON_CALL(*last, Deserialize).WillByDefault(Return(STATUS_NOT_IMPLEMENTED));
        ++made;
        *result = last;
        return STATUS_OK;
    };
    const std::string text = Document(json::parse(R"({"Type": "INTERFACE", "Data": {
        "$Class": "zu::common::test::MockSerializable", "$UUID": "007a253d-6d52-55ad-a777-20f33d54e7d4"}})"));
    const InterfacePtr<IVariant> read = KeptVariant();
    EXPECT_EQ(Load(text, read, factory.Get()), STATUS_NOT_IMPLEMENTED);
    // Shows that the read did get as far as making an object, so the status below can only be the
    // object's.
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(StillKept(read));
}

// An input archive that serves one interface value, made by a mock, and
// fails the step a case names.
TEST(VariantSerialization, AnInterfaceReadFailingAtAnyStepChangesNothing) {
    // Nothing is the control round, in which the read succeeds. The others follow the order in
    // which a read takes its steps, so a later one has more to undo: at End the object has been
    // made and has read itself.
    enum class Failing { Nothing, HasValue, Begin, IsCurrentObject, ClassId, CreateObject, End };
    for (const Failing failing :
         {Failing::Nothing, Failing::HasValue, Failing::Begin, Failing::IsCurrentObject,
          Failing::ClassId, Failing::CreateObject, Failing::End}) {
        SCOPED_TRACE(static_cast<int>(failing));
        // Holds the test's one reference to the object that the mock hands out, so the count at
        // the end shows whether the variant kept or lost one. It is declared before the archive,
        // whose actions use it by reference.
        InterfacePtr<IInterface> created;
        created.Attach(new ::testing::NiceMock<MockSerializable>());
        ON_CALL(*static_cast<::testing::NiceMock<MockSerializable>*>(created.Get()), Deserialize)
            .WillByDefault(Return(STATUS_OK));
        // Turns the round's name into a status: STATUS_ERROR for the step being tested and
        // STATUS_OK for the rest.
        auto fails = [failing](Failing step) { return failing == step ? STATUS_ERROR : STATUS_OK; };

        InterfacePtr<IInputArchive> archive;
        auto* mock = new ::testing::NiceMock<MockInputArchive>();
        archive.Attach(mock);
        // Serves the three strings of the one document this mock stands for: "Type" gives
        // INTERFACE, "$UUID" the id, and any other key the class name.
        ON_CALL(*mock, GetStringView)
            .WillByDefault([&](const char* key, std::uint64_t length, const char** data,
                               std::uint64_t* size) {
                const std::string name(key, length);
                // Static, because the caller gets a pointer into these strings and uses it after
                // this action has returned.
                static const std::string type = "INTERFACE",
                                         id = "007a253d-6d52-55ad-a777-20f33d54e7d4",
                                         className = "zu::common::test::MockSerializable";
                const std::string& text = name == "Type" ? type : name == "$UUID" ? id : className;
                *data = text.data();
                *size = text.size();
                // The text has been handed over even when this fails, so the variant must go by
                // the status and not by the filled outputs.
                return name == "$UUID" ? fails(Failing::ClassId) : STATUS_OK;
            });
        // Says that there is a value even in the failing round; a variant that looked at the flag
        // alone would carry on.
        ON_CALL(*mock, HasValue).WillByDefault([&](const char*, std::uint64_t, bool* out) {
            *out = true;
            return fails(Failing::HasValue);
        });
        ON_CALL(*mock, Begin).WillByDefault(Return(fails(Failing::Begin)));
        // Fails by its answer and not by its status: "Data" could be entered but is no object, as
        // with an array.
        ON_CALL(*mock, IsCurrentObject).WillByDefault([&](bool* out) {
            *out = failing != Failing::IsCurrentObject;
            return STATUS_OK;
        });
        // The variant must ask for ISerializable, since the object has to read itself next. The
        // refusal is STATUS_NO_INTERFACE, and the check at the end shows that it comes out as
        // STATUS_ERROR.
        ON_CALL(*mock, CreateObject)
            .WillByDefault([&](const char*, std::uint64_t, const UUID* id, IInterface** out) {
                EXPECT_EQ(*id, ISerializable::IID);
                if (failing == Failing::CreateObject) return STATUS_NO_INTERFACE;
                *out = created.Get();
                // The caller receives a reference of its own, as with a real creation, and must
                // either keep it in the variant or release it.
                created->AddRef();
                return STATUS_OK;
            });
        // Leaving follows every entry, also after a failure inside.
        const int entries = failing == Failing::HasValue || failing == Failing::Begin ? 0 : 1;
        // When this is the failing step, the object is complete and still has to be given up,
        // because the archive could not return to where it was.
        ON_CALL(*mock, End).WillByDefault(Return(fails(Failing::End)));
        EXPECT_CALL(*mock, End).Times(entries);

        const InterfacePtr<IVariant> variant = KeptVariant();
        const Status status = SerializableOf(variant)->Deserialize(archive.Get());
        if (failing == Failing::Nothing) {
            EXPECT_EQ(status, STATUS_OK);
            InterfacePtr<IInterface> held;
            ASSERT_EQ(variant->GetInterface(held.Put()), STATUS_OK);
            // The variant must hold the very object that the archive made, not a second one.
            EXPECT_EQ(held, created);
        } else {
            EXPECT_EQ(status, STATUS_ERROR);
            EXPECT_TRUE(StillKept(variant));
            EXPECT_EQ(created->GetRefCount(), 1u);  // nothing kept the made object
        }
    }
}

}  // namespace
}  // namespace zu::common::test
