/*
 * Checks how parameters, sources that own several parameters, and image buffers write themselves
 * into a JSON document and read themselves back. The writing half runs a lambda against a new
 * output archive through Written and parses the closed text. The reading half feeds an input
 * archive, either with text written that way or with a document spelled out in the test, which
 * starts with Format, Version and Version String so that only the members after them matter. Read
 * tests look at the values left behind as well as the status, because a parameter whose read fails
 * has to keep the current value it had.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <functional>
#include <string>

#include "archive/DocumentLimits.h"
#include "support/AllocationHooks.h"
#include "support/ArchiveTestSupport.h"
#include "support/LibraryObjects.h"
#include "support/ParameterFixtures.h"

namespace zu::common::test {
namespace {

using abi::IImageBuffer;
using abi::IInputArchive;
using abi::IInterface;
using abi::IOutputArchive;
using abi::IParameter;
using abi::ISerializable;
using abi::IVariant;
using nlohmann::json;

// Gives back a borrowed pointer: the reference taken by QueryInterface is released at once, so the
// result is good only while the caller keeps the object alive through a pointer of its own. An
// object without the interface is recorded as a test failure here, at the query.
ISerializable* SerializableOf(IInterface* object) {
    void* raw = nullptr;
    EXPECT_EQ(object->QueryInterface(&ISerializable::IID, &raw), STATUS_OK);
    auto* serializable = static_cast<ISerializable*>(raw);
    if (serializable != nullptr) serializable->Release();
    return serializable;
}

// The document that write leaves in a new archive.
std::string Written(const std::function<void(IOutputArchive*)>& write) {
    // ClosedText runs after write has returned, so a lambda may leave scopes open, as the nesting
    // test does. An ASSERT that fails inside a lambda leaves only that lambda, so the text is
    // still closed and returned to the test.
    InterfacePtr<IOutputArchive> archive = MakeOutputArchive();
    write(archive.Get());
    return ClosedText(archive.Get());
}

// Builds a parameter without an owner and with 0 as its user data. The name matters here because
// it is the key under which the parameter is written and looked up.
OwnedParameter MakeNamed(std::string_view name, DataType type, IVariant* defaultValue,
                         std::optional<UUID> sourceInterfaceId = std::nullopt,
                         abi::IParameterChangeHandler* handler = nullptr) {
    return OwnedParameter(
        MakeParameter(name, type, sourceInterfaceId, nullptr, 0, defaultValue, handler));
}

// --- One parameter ------------------------------------------------------------

TEST(ParameterSerialization, WritesItsCurrentValueUnderItsName) {
    // The default 0 and the new value 7 differ, so writing the default by mistake would show as
    // Data 0. Without a handler SetValue also commits, so the current and the committed value are
    // both 7 and this test does not tell them apart.
    InterfacePtr<IVariant> zero = Int32Value(0);
    OwnedParameter parameter = MakeNamed("count", TYPE_INT32, zero.Get());
    InterfacePtr<IVariant> seven = Int32Value(7);
    ASSERT_EQ(parameter->SetValue(seven.Get()), STATUS_OK);
    const json document = json::parse(Written([&](IOutputArchive* archive) {
        ASSERT_EQ(parameter.Serializable()->Serialize(archive), STATUS_OK);
    }));
    EXPECT_EQ(document["count"], json({{"Type", "INT32"}, {"Data", 7}}));
}

TEST(ParameterSerialization, ReadingChangesOnlyTheCurrentValue) {
    const std::string text = R"({"Format": "Test Format", "Version": 7, "Version String": "1.2.3",
                                 "count": {"Type": "INT32", "Data": 7}})";
    // Default and document differ, 0 against 7, so each of the three values shows whether the read
    // touched it.
    InterfacePtr<IVariant> zero = Int32Value(0);
    InterfacePtr<RecordingHandler> handler;
    handler.Attach(new RecordingHandler());
    OwnedParameter parameter =
        MakeNamed("count", TYPE_INT32, zero.Get(), std::nullopt, handler.Get());
    InterfacePtr<IInputArchive> archive = ArchiveFromText(text);
    ASSERT_EQ(parameter.Serializable()->Deserialize(archive.Get()), STATUS_OK);
    EXPECT_EQ(Int32Of(ValueOf(parameter.Get(), IParameter::CURRENT_VALUE).Get()), 7);
    // Current is now 7 and committed still 0, yet the parameter does not count as modified and the
    // handler heard nothing. A read therefore stores the value without the steps SetValue takes,
    // which would have told the handler and then either committed or left the change pending.
    EXPECT_EQ(Int32Of(ValueOf(parameter.Get(), IParameter::COMMITTED_VALUE).Get()), 0);
    EXPECT_FALSE(IsModified(parameter.Get()));
    EXPECT_TRUE(handler->m_changed.empty());

    // The same member does not fit a parameter of another type.
    InterfacePtr<IVariant> half = FloatValue(0.5f);
    OwnedParameter other = MakeNamed("count", TYPE_FLOAT, half.Get());
    // The same archive serves a second read, so the first one must have left it at the root, where
    // "count" can be found again. The stored INT32 is not converted to a float: the read fails and
    // 0.5 stays.
    EXPECT_EQ(other.Serializable()->Deserialize(archive.Get()), STATUS_ERROR);
    EXPECT_EQ(FloatOf(ValueOf(other.Get(), IParameter::CURRENT_VALUE).Get()), 0.5f);
}

TEST(ParameterSerialization, ReadingWithoutMemoryKeepsTheCurrentValue) {
    InterfacePtr<IInputArchive> archive = ArchiveFromText(
        R"({"Format": "F", "Version": 1, "Version String": "1",
            "label": {"Type": "STRING", "Data": "a text too long to be stored inline"}})");
    // The default has length 0 and the text in the document has 35 characters, so the element
    // count alone tells whether the read took effect.
    InterfacePtr<IVariant> empty = StringValue("");
    OwnedParameter parameter = MakeNamed("label", TYPE_STRING, empty.Get());
    // Each pass lets one more allocation succeed than the pass before, so the failure moves
    // through the read step by step until the read completes. The limit of 100 turns a read that
    // never succeeds into a test failure instead of an endless loop.
    for (std::uint64_t allowed = 0;; ++allowed) {
        ASSERT_LT(allowed, 100u);
        Status status = STATUS_ERROR;
        {
            // The inner block ends the simulated shortage right after the read. The checks below
            // need memory themselves, for example for the variant that receives the current value.
            const AllocationFailure failure(allowed);
            status = parameter.Serializable()->Deserialize(archive.Get());
        }
        InterfacePtr<IVariant> current = ValueOf(parameter.Get(), IParameter::CURRENT_VALUE);
        // 99 is neither of the two expected lengths, 0 and 35, so a count that was never filled in
        // cannot pass for a result.
        std::uint64_t length = 99;
        EXPECT_EQ(current->GetElementCount(&length), STATUS_OK);
        if (status != STATUS_OK) {
            EXPECT_EQ(status, STATUS_ERROR);
            EXPECT_EQ(length, 0u);
            continue;
        }
        EXPECT_EQ(length, 35u);
        break;
    }
}

TEST(ParameterSerialization, FailuresByArchiveState) {
    InterfacePtr<IVariant> zero = Int32Value(0);
    OwnedParameter parameter = MakeNamed("count", TYPE_INT32, zero.Get());
    ISerializable* serializable = parameter.Serializable();
    EXPECT_EQ(serializable->Serialize(nullptr), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(serializable->Deserialize(nullptr), STATUS_INVALID_ARGUMENT);

    // Written into an array scope: refused, and nothing is appended.
    const json document = json::parse(Written([&](IOutputArchive* archive) {
        // A parameter writes itself as a named member, and elements of an array have no names. The
        // refusal must come before anything is written, which the empty list afterwards proves.
        ASSERT_EQ(archive->BeginArrayScope("list", 4), STATUS_OK);
        EXPECT_EQ(serializable->Serialize(archive), STATUS_INVALID_OPERATION);
        ASSERT_EQ(archive->EndScope(), STATUS_OK);
    }));
    EXPECT_EQ(document["list"], json::array());

    // Here enter names the array to step into before the read, or is null to read at the root. The
    // last case differs in status as well: standing in an array is an invalid operation, while a
    // missing or malformed member is a plain error.
    struct ReadCase {
        const char* what;
        const char* members;
        const char* enter;
        Status status;
    } cases[] = {
        {"member missing", R"("other": {"Type": "INT32", "Data": 7})", nullptr, STATUS_ERROR},
        {"member not an object", R"("count": 7)", nullptr, STATUS_ERROR},
        {"unknown type name", R"("count": {"Type": "INT33", "Data": 7})", nullptr, STATUS_ERROR},
        {"inside an array", R"("list": [{"Type": "INT32", "Data": 7}])", "list",
         STATUS_INVALID_OPERATION},
    };
    // The cases share one parameter. As every one of these reads has to fail, its value must still
    // be 0 after each of them.
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        InterfacePtr<IInputArchive> archive = ArchiveFromText(
            std::string(R"({"Format": "F", "Version": 1, "Version String": "1", )") + c.members +
            "}");
        // Makes sure the document itself was accepted, so that the failure checked below comes
        // from the member and not from the header.
        ASSERT_TRUE(IsValid(archive.Get()));
        if (c.enter != nullptr) {
            ASSERT_EQ(archive->Begin(c.enter, std::strlen(c.enter)), STATUS_OK);
        }
        EXPECT_EQ(serializable->Deserialize(archive.Get()), c.status);
        EXPECT_EQ(Int32Of(ValueOf(parameter.Get(), IParameter::CURRENT_VALUE).Get()), 0);
    }
}

// --- A value source with parameters -----------------------------------------

std::vector<ParameterSpec> SourceSpecs() {
    // The order of the entries is the index order in which a source reads its parameters, and the
    // read tests rely on gain coming before label. The variants are made anew on each call, so
    // sources built from separate calls start from the same defaults without sharing values.
    return {{"gain", TYPE_FLOAT, FloatValue(1.f)},
            {"label", TYPE_STRING, StringValue("none")},
            {"scratch", TYPE_INT32, Int32Value(0), std::nullopt, abi::TRANSIENT}};
}

TEST(ValueSourceSerialization, WritesTheNonTransientParameters) {
    InterfacePtr<TestValueSource> source = NewTestValueSource(SourceSpecs());
    InterfacePtr<IVariant> gain = FloatValue(1.5f);
    InterfacePtr<IVariant> label = StringValue("lamp");
    ASSERT_EQ(source->Parameter("gain")->SetValue(gain.Get()), STATUS_OK);
    ASSERT_EQ(source->Parameter("label")->SetValue(label.Get()), STATUS_OK);

    const json document = json::parse(Written([&](IOutputArchive* archive) {
        ASSERT_EQ(SerializableOf(source->GetIInterface())->Serialize(archive), STATUS_OK);
    }));
    // The comparison covers the whole object, so it also proves that the transient "scratch" is
    // left out.
    EXPECT_EQ(document["Parameters"], json({{"gain", {{"Type", "FLOAT"}, {"Data", 1.5}}},
                                            {"label", {{"Type", "STRING"}, {"Data", "lamp"}}}}));

    ISerializable* serializable = SerializableOf(source->GetIInterface());
    // Starts as the opposite of the expected answer, so the call has to write it. One transient
    // parameter does not make the source itself transient.
    bool transient = true;
    EXPECT_EQ(serializable->IsTransient(&transient), STATUS_OK);
    EXPECT_FALSE(transient);
    EXPECT_EQ(serializable->IsTransient(nullptr), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(serializable->Serialize(nullptr), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(serializable->Deserialize(nullptr), STATUS_INVALID_ARGUMENT);
}

TEST(ValueSourceSerialization, AParameterThatCannotBeWrittenFailsTheWriteButNotTheOthers) {
    InterfacePtr<IVariant> position = VoidValue();
    const Vector<float, 3> elements{1.f, 2.f, 3.f};
    ASSERT_EQ(position->SetVec3Float(&elements), STATUS_OK);
    InterfacePtr<TestValueSource> source = NewTestValueSource(
        {{"gain", TYPE_FLOAT, FloatValue(2.5f)}, {"position", TYPE_VEC3_FLOAT, position}});

    // Nested just deep enough that a scalar parameter still fits and a
    // record's element array does not.
    Status status = STATUS_OK;
    const json document = json::parse(Written([&](IOutputArchive* archive) {
        // Leaves three levels below the limit, which Parameters, the parameter's own object and
        // the vector's element array would use up. With a limit of 10, say, the loop opens 7
        // scopes, since 6 + 3 is below 10 and 7 + 3 is not. Adding on the left avoids a
        // subtraction that could wrap around for a small limit.
        for (std::size_t depth = 0; depth + 3 < abi::ZU_IMPL_NAMESPACE::kMaxDocumentDepth; ++depth)
            ASSERT_EQ(archive->BeginObjectScope("n", 1), STATUS_OK);
        // The status is kept in a variable outside the lambda because Written returns only the
        // text. The scopes opened above are left for ClosedText to close.
        status = SerializableOf(source->GetIInterface())->Serialize(archive);
    }));
    EXPECT_EQ(status, STATUS_ERROR);
    // Follows the nested "n" members down to the innermost object, the one in which the source
    // wrote its parameters.
    const json* parameters = &document;
    while (parameters->contains("n")) parameters = &(*parameters)["n"];
    ASSERT_TRUE(parameters->contains("Parameters"));
    EXPECT_EQ((*parameters)["Parameters"]["gain"], json({{"Type", "FLOAT"}, {"Data", 2.5}}));
}

TEST(ValueSourceSerialization, ReadsTheParametersInIndexOrderUntilOneFails) {
    // A failed read is not rolled back. With only gain in the document, gain becomes 2.5 and the
    // missing label ends the read, so label stays "none". With gain of type DOUBLE the read ends
    // at index 0, so label stays "none" although the document holds a valid "on" for it.
    struct Case {
        const char* what;
        const char* parameters;  // the document's "Parameters" member, or null for none
        Status status;
        // The three values expected after the read. Where the read did not reach a parameter, this
        // is its default from SourceSpecs: 1, "none" and 0.
        float gain;
        const char* label;
        std::int32_t scratch;
    } cases[] = {
        {"all present, transient and unknown members ignored",
         R"({"gain": {"Type": "FLOAT", "Data": 2.5}, "label": {"Type": "STRING", "Data": "on"},
             "scratch": {"Type": "INT32", "Data": 9}, "extra": 1})",
         STATUS_OK, 2.5f, "on", 0},
        {"transient member may be absent",
         R"({"gain": {"Type": "FLOAT", "Data": 2.5}, "label": {"Type": "STRING", "Data": "on"}})",
         STATUS_OK, 2.5f, "on", 0},
        {"a missing member stops the read after the earlier ones",
         R"({"gain": {"Type": "FLOAT", "Data": 2.5}})", STATUS_ERROR, 2.5f, "none", 0},
        {"a wrong type stops the read at that parameter",
         R"({"gain": {"Type": "DOUBLE", "Data": 2.5}, "label": {"Type": "STRING", "Data": "on"}})",
         STATUS_ERROR, 1.f, "none", 0},
        {"empty", "{}", STATUS_ERROR, 1.f, "none", 0},
        {"not an object", "[]", STATUS_ERROR, 1.f, "none", 0},
        {"missing", nullptr, STATUS_ERROR, 1.f, "none", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new source for each case, so that values read in one case cannot hide a failure in the
        // next.
        InterfacePtr<TestValueSource> source = NewTestValueSource(SourceSpecs());
        // The root object stays open here so that the Parameters member can be appended. The
        // closing brace is added when the archive is made.
        std::string text = R"({"Format": "F", "Version": 1, "Version String": "1")";
        if (c.parameters != nullptr) text += std::string(R"(, "Parameters": )") + c.parameters;
        InterfacePtr<IInputArchive> archive = ArchiveFromText(text + "}");
        ASSERT_TRUE(IsValid(archive.Get()));
        EXPECT_EQ(SerializableOf(source->GetIInterface())->Deserialize(archive.Get()), c.status);
        EXPECT_EQ(FloatOf(ValueOf(source->Parameter("gain"), IParameter::CURRENT_VALUE).Get()),
                  c.gain);
        InterfacePtr<IVariant> label =
            ValueOf(source->Parameter("label"), IParameter::CURRENT_VALUE);
        const char* data = nullptr;
        std::uint64_t length = 0;
        ASSERT_EQ(label->GetStringData(&data, &length), STATUS_OK);
        EXPECT_EQ(std::string_view(data, length), c.label);
        // Stays 0 even in the first case, whose document gives 9 for it: a transient parameter is
        // skipped in reading too.
        EXPECT_EQ(Int32Of(ValueOf(source->Parameter("scratch"), IParameter::CURRENT_VALUE).Get()),
                  c.scratch);
        // The reader is back where it started.
        bool isObject = false;
        EXPECT_EQ(archive->IsCurrentObject(&isObject), STATUS_OK);
        std::uint64_t size = 0;
        EXPECT_EQ(archive->GetSize(&size), STATUS_OK);
        // The root has the three header members, plus Parameters where the case gives it. A reader
        // left inside Parameters would count that object's members instead, for example 2 in the
        // second case.
        EXPECT_EQ(size, c.parameters != nullptr ? 4u : 3u);
    }
}

TEST(ValueSourceSerialization, ReadingWhereNoObjectIsFails) {
    InterfacePtr<TestValueSource> source = NewTestValueSource(SourceSpecs());
    InterfacePtr<IInputArchive> archive = ArchiveFromText(
        R"({"Format": "F", "Version": 1, "Version String": "1", "list": [{"Parameters": {}}]})");
    // The archive now stands in the array itself, not in its first element. The source must not
    // step into that element on its own, even though a Parameters member is there. It answers
    // STATUS_ERROR, where a single parameter read inside an array answers
    // STATUS_INVALID_OPERATION.
    ASSERT_EQ(archive->Begin("list", 4), STATUS_OK);
    EXPECT_EQ(SerializableOf(source->GetIInterface())->Deserialize(archive.Get()), STATUS_ERROR);
}

TEST(ValueSourceSerialization, RoundTripThroughAnInterfaceValue) {
    InterfacePtr<TestValueSource> source = NewTestValueSource(SourceSpecs());
    InterfacePtr<IVariant> gain = FloatValue(3.5f);
    // Differs from the default 0 so that the end of the test can show that this transient value is
    // lost on the way.
    InterfacePtr<IVariant> scratch = Int32Value(4);
    ASSERT_EQ(source->Parameter("gain")->SetValue(gain.Get()), STATUS_OK);
    ASSERT_EQ(source->Parameter("scratch")->SetValue(scratch.Get()), STATUS_OK);
    InterfacePtr<IVariant> written = InterfaceValue(source->GetIInterface());
    const std::string text = Written([&](IOutputArchive* archive) {
        ASSERT_EQ(archive->AddVariant("source", 6, written.Get()), STATUS_OK);
    });
    EXPECT_EQ(json::parse(text)["source"]["Data"]["$Class"], "zu::common::test::TestValueSource");

    InterfacePtr<IInputArchive> archive = ArchiveFromText(text);
    InterfacePtr<TestValueSourceFactory> factory;
    // The document only names the class, so the archive needs a factory to create the object, and
    // the factory has to be added before GetVariant. The new source gets its parameters from these
    // specs, and the document then fills in the ones that are not transient.
    factory.Attach(new TestValueSourceFactory(SourceSpecs()));
    ASSERT_EQ(archive->AddObjectFactory(factory.Get()), STATUS_OK);
    InterfacePtr<IVariant> read = NewVariant();
    ASSERT_EQ(archive->GetVariant("source", 6, read.Get()), STATUS_OK);
    InterfacePtr<IInterface> object = ObjectOf(read.Get());
    ASSERT_TRUE(object);
    EXPECT_NE(object.Get(), source->GetIInterface());
    // The downcast to the concrete class holds because the object was made by the factory
    // registered above.
    auto* copy = static_cast<TestValueSource*>(object.Query<ITestValueSource>());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(FloatOf(ValueOf(copy->Parameter("gain"), IParameter::CURRENT_VALUE).Get()), 3.5f);
    // The copy has the default 0 from the factory's specs, not the 4 that was set in the original.
    EXPECT_EQ(Int32Of(ValueOf(copy->Parameter("scratch"), IParameter::CURRENT_VALUE).Get()), 0);
}

// --- Image buffers ------------------------------------------------------------

TEST(ImageBufferSerialization, RoundTripGivesANewBufferWithoutPixels) {
    InterfacePtr<IImageBuffer> buffer = NewImageBuffer();
    // The buffer is allocated before it is written, so that the missing size and pixels in the
    // document below mean something. Only the class, its UUID and an empty Parameters object are
    // written.
    ASSERT_EQ(buffer->Allocate(4, 4, 3, TYPE_BYTE), STATUS_OK);
    InterfacePtr<IVariant> written = InterfaceValue(buffer.Get());
    const std::string text = Written([&](IOutputArchive* archive) {
        ASSERT_EQ(archive->AddVariant("image", 5, written.Get()), STATUS_OK);
    });
    EXPECT_EQ(json::parse(text)["image"], json({{"Type", "INTERFACE"},
                                                {"Data",
                                                 {{"$Class", "zu::common::ImageBuffer"},
                                                  {"$UUID", "040eb7c7-6b88-5256-b06c-f5ab3003bf8b"},
                                                  {"Parameters", json::object()}}}}));

    InterfacePtr<IInputArchive> archive = ArchiveFromText(text);
    InterfacePtr<IVariant> read = NewVariant();
    // No factory is added here, unlike for the test value source: the archive can create image
    // buffers by itself.
    ASSERT_EQ(archive->GetVariant("image", 5, read.Get()), STATUS_OK);
    InterfacePtr<IInterface> object = ObjectOf(read.Get());
    auto* copy = object.Query<IImageBuffer>();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, buffer.Get());
    bool allocated = true;
    EXPECT_EQ(copy->IsAllocated(&allocated), STATUS_OK);
    EXPECT_FALSE(allocated);
    std::uint64_t count = 1;
    EXPECT_EQ(copy->GetParameterCount(&count), STATUS_OK);
    EXPECT_EQ(count, 0u);
}

TEST(ImageBufferSerialization, ReadingNeedsTheParametersMember) {
    // An image buffer has no parameters, yet the member must be there and must be an object. An
    // empty object is enough, while a missing member or a number fails the read.
    struct Case {
        const char* members;
        Status status;
    } cases[] = {{R"("Parameters": {})", STATUS_OK},
                 {R"("Pixels": {})", STATUS_ERROR},
                 {R"("Parameters": 3)", STATUS_ERROR}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members);
        InterfacePtr<IInputArchive> archive = ArchiveFromText(
            std::string(R"({"Format": "F", "Version": 1, "Version String": "1", )") + c.members +
            "}");
        InterfacePtr<IImageBuffer> buffer = NewImageBuffer();
        EXPECT_EQ(SerializableOf(buffer.Get())->Deserialize(archive.Get()), c.status);
    }
}

TEST(ImageBufferSerialization, AReadWithoutMemoryLeavesTheHeldBufferConnected) {
    InterfacePtr<IInputArchive> archive = ArchiveFromText(
        R"({"Format": "F", "Version": 1, "Version String": "1",
            "label": {"Type": "STRING", "Data": "a text too long to be stored inline"}})");
    InterfacePtr<IImageBuffer> buffer = NewImageBuffer();
    InterfacePtr<IVariant> held = InterfaceValue(buffer.Get());
    int keptTheBuffer = 0;
    for (std::uint64_t allowed = 0;; ++allowed) {
        ASSERT_LT(allowed, 100u);
        // Made anew in each pass, so the read always starts with the buffer as current value. The
        // parameter of the pass before is gone by then, and creation runs with normal memory, so
        // it has to succeed.
        OwnedParameter parameter = MakeNamed("label", TYPE_STRING, held.Get(), IImageBuffer::IID);
        ASSERT_TRUE(parameter);
        Status status = STATUS_OK;
        {
            const AllocationFailure failure(allowed);
            status = parameter.Serializable()->Deserialize(archive.Get());
        }
        if (status == STATUS_OK) break;
        SCOPED_TRACE(allowed);
        // The failed read kept the buffer as the current value, and with it
        // the connection, so the parameter still takes a new value.
        EXPECT_EQ(ObjectOf(ValueOf(parameter.Get(), IParameter::CURRENT_VALUE).Get()).Get(),
                  static_cast<IInterface*>(buffer.Get()));
        ++keptTheBuffer;
        // There is no handler, so this value is committed at once and replaces the buffer in both
        // the current and the committed value. Only the default still holds it, and that is enough
        // to keep the buffer connected.
        InterfacePtr<IVariant> text = StringValue("lamp");
        EXPECT_EQ(parameter->SetValue(text.Get()), STATUS_OK);
        abi::IParameter* connected = nullptr;
        EXPECT_EQ(buffer->GetConnectedParameter(&connected), STATUS_OK);
        EXPECT_EQ(connected, parameter.Get());  // by the default value alone now
    }
    // Proves that at least one read failed. If the first pass had succeeded, the checks in the
    // loop would never have run.
    EXPECT_GT(keptTheBuffer, 0);
}

TEST(ImageBufferSerialization, AParameterHoldingABufferWritesAndReadsItBack) {
    InterfacePtr<IVariant> noImage = InterfaceValue(nullptr);
    InterfacePtr<RecordingHandler> handler;
    handler.Attach(new RecordingHandler());
    // Keeps the reader's SetValue below pending, so the previous buffer sits in the current value
    // only while the committed value still holds the null object. Once the read replaces it, no
    // value of the reader holds that buffer any more.
    handler->m_commit = false;
    OwnedParameter writer = MakeNamed("image", TYPE_VOID, noImage.Get(), IImageBuffer::IID);
    OwnedParameter reader =
        MakeNamed("image", TYPE_VOID, noImage.Get(), IImageBuffer::IID, handler.Get());

    InterfacePtr<IImageBuffer> written = NewImageBuffer();
    ASSERT_EQ(written->Allocate(2, 2, 1, TYPE_FLOAT), STATUS_OK);
    InterfacePtr<IVariant> writtenValue = InterfaceValue(written.Get());
    ASSERT_EQ(writer->SetValue(writtenValue.Get()), STATUS_OK);
    // The reader's current value holds a buffer of its own, not yet committed.
    InterfacePtr<IImageBuffer> previous = NewImageBuffer();
    InterfacePtr<IVariant> previousValue = InterfaceValue(previous.Get());
    ASSERT_EQ(reader->SetValue(previousValue.Get()), STATUS_OK);

    const std::string text = Written([&](IOutputArchive* archive) {
        ASSERT_EQ(writer.Serializable()->Serialize(archive), STATUS_OK);
    });
    EXPECT_EQ(json::parse(text)["image"]["Data"]["$Class"], "zu::common::ImageBuffer");

    InterfacePtr<IInputArchive> archive = ArchiveFromText(text);
    ASSERT_EQ(reader.Serializable()->Deserialize(archive.Get()), STATUS_OK);
    InterfacePtr<IInterface> object =
        ObjectOf(ValueOf(reader.Get(), IParameter::CURRENT_VALUE).Get());
    auto* read = object.Query<IImageBuffer>();
    ASSERT_NE(read, nullptr);
    EXPECT_NE(read, written.Get());
    EXPECT_NE(read, previous.Get());
    // The new buffer feeds the reader; the one it replaced feeds no one.
    abi::IParameter* connected = nullptr;
    EXPECT_EQ(read->GetConnectedParameter(&connected), STATUS_OK);
    EXPECT_EQ(connected, reader.Get());
    // The pointer still holds the reader from the query before, so the null expected next has to
    // come from this call.
    EXPECT_EQ(previous->GetConnectedParameter(&connected), STATUS_OK);
    EXPECT_EQ(connected, nullptr);
    // The flag comes from the deferred SetValue above. Reading neither sets it, as the first read
    // test shows, nor clears it.
    EXPECT_TRUE(IsModified(reader.Get()));
}

}  // namespace
}  // namespace zu::common::test
