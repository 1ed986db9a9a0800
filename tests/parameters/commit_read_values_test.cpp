// A host's one call that commits what a document read into an object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ArchiveTestSupport.h"
#include "support/LibraryObjects.h"
#include "support/ParameterFixtures.h"
#include "zu/common/api/CommitReadValues.h"

namespace zu::common::test {
namespace {

using abi::IParameter;
using abi::IVariant;

// A source of these specs can hold another one in "inner", which is how the tests build nesting.
// The defaults, 0 and no object, are also what stays committed until something is committed.
std::vector<ParameterSpec> NestingSpecs() {
    return {{"level", TYPE_INT32, Int32Value(0)},
            {"inner", TYPE_VOID, InterfaceValue(nullptr), ITestValueSource::IID}};
}

// Commits one parameter through its extension interface. Attach takes the pointer over without
// adding a reference. EXPECT_EQ records a failed query but does not return, so the null check is
// what turns it into STATUS_ERROR.
Status CommitOf(IParameter* parameter) {
    void* raw = nullptr;
    EXPECT_EQ(parameter->QueryInterface(&abi::IParameterExt::IID, &raw), STATUS_OK);
    InterfacePtr<abi::IParameterExt> extension;
    extension.Attach(static_cast<abi::IParameterExt*>(raw));
    return extension ? extension->Commit() : STATUS_ERROR;
}

// Gives the source that the parameter currently holds, or null if it holds no object. The local
// holder ends with this call, so the result is good only while something else, such as the
// parameter's value, keeps the source alive.
TestValueSource* SourceOf(IParameter* parameter) {
    const InterfacePtr<abi::IInterface> object =
        ObjectOf(ValueOf(parameter, IParameter::CURRENT_VALUE).Get());
    return object ? static_cast<TestValueSource*>(object.Query<ITestValueSource>()) : nullptr;
}

// Read from a document, an object holds the read values as current values
// only; CommitReadValues commits them, those of the value sources it holds
// included, without asking any handler.
TEST(CommitReadValues, CommitsWhatADocumentReadDownThroughValueSources) {
    InterfacePtr<TestValueSource> outer = NewTestValueSource(NestingSpecs());
    InterfacePtr<TestValueSource> inner = NewTestValueSource(NestingSpecs());
    // The levels differ, 1 outside and 2 inside, so the checks below can tell which source a value
    // came from.
    ASSERT_EQ(inner->Parameter("level")->SetValue(Int32Value(2).Get()), STATUS_OK);
    ASSERT_EQ(outer->Parameter("level")->SetValue(Int32Value(1).Get()), STATUS_OK);
    ASSERT_EQ(outer->Parameter("inner")->SetValue(InterfaceValue(inner->GetIInterface()).Get()),
              STATUS_OK);
    auto output = MakeOutputArchive();
    output.AddVariant("outer", InterfaceValue(outer->GetIInterface()).Get());
    auto input = ArchiveFromText(ClosedText(output.Get()));
    // Reading makes new objects, and the archive gets them from this factory, so it must be added
    // before GetVariant.
    InterfacePtr<TestValueSourceFactory> factory;
    factory.Attach(new TestValueSourceFactory(NestingSpecs()));
    ASSERT_EQ(input->AddObjectFactory(factory.Get()), STATUS_OK);
    InterfacePtr<IVariant> read = NewVariant();
    // The name goes with its length: 5 for "outer".
    ASSERT_EQ(input->GetVariant("outer", 5, read.Get()), STATUS_OK);
    // A plain pointer: the variant in read keeps the copy alive for the rest of the test.
    auto* copy = static_cast<TestValueSource*>(ObjectOf(read.Get()).Query<ITestValueSource>());
    ASSERT_NE(copy, nullptr);
    TestValueSource* innerCopy = SourceOf(copy->Parameter("inner"));
    ASSERT_NE(innerCopy, nullptr);

    // What reading leaves: current values read, nothing committed, nothing
    // modified, so a plain Commit commits nothing.
    IParameter* level = copy->Parameter("level");
    IParameter* innerLevel = innerCopy->Parameter("level");
    // Commit succeeds yet has no effect here, since the parameter does not count as modified:
    // level stays 1 as current value and 0 as committed value.
    ASSERT_EQ(CommitOf(level), STATUS_OK);
    EXPECT_EQ(Int32Of(ValueOf(level, IParameter::CURRENT_VALUE).Get()), 1);
    EXPECT_EQ(Int32Of(ValueOf(level, IParameter::COMMITTED_VALUE).Get()), 0);
    EXPECT_EQ(Int32Of(ValueOf(innerLevel, IParameter::COMMITTED_VALUE).Get()), 0);

    ASSERT_EQ(CommitReadValues(copy->AsCollection()), STATUS_OK);
    EXPECT_EQ(Int32Of(ValueOf(level, IParameter::COMMITTED_VALUE).Get()), 1);
    EXPECT_EQ(Int32Of(ValueOf(innerLevel, IParameter::COMMITTED_VALUE).Get()), 2);
    // Committing keeps the inner object itself. Its committed and current values are then one and
    // the same object, not a copy, so innerCopy and innerLevel stay usable.
    EXPECT_EQ(SourceOf(copy->Parameter("inner")), innerCopy);
    EXPECT_EQ(ObjectOf(ValueOf(copy->Parameter("inner"), IParameter::COMMITTED_VALUE).Get()),
              ObjectOf(ValueOf(copy->Parameter("inner"), IParameter::CURRENT_VALUE).Get()));
    for (IParameter* parameter : {level, innerLevel, copy->Parameter("inner")})
        EXPECT_FALSE(IsModified(parameter));
    // Starts as true so that the check proves the call wrote false.
    bool modified = true;
    ASSERT_EQ(copy->HasModifiedParametersDeep(&modified), STATUS_OK);
    EXPECT_FALSE(modified);

    EXPECT_EQ(CommitReadValues(nullptr), STATUS_INVALID_ARGUMENT);
}

// Value sources nested deeper than any document holds (as a cycle would) are
// refused before anything is committed; as deep as allowed, all commit.
TEST(CommitReadValues, CommitsNothingOfValueSourcesNestedTooDeep) {
    InterfacePtr<TestValueSource> original = NewTestValueSource(NestingSpecs());
    ASSERT_EQ(original->Parameter("level")->SetValue(Int32Value(7).Get()), STATUS_OK);
    auto output = MakeOutputArchive();
    output.AddVariant("source", InterfaceValue(original->GetIInterface()).Get());
    const std::string text = ClosedText(output.Get());
    InterfacePtr<TestValueSourceFactory> factory;
    factory.Attach(new TestValueSourceFactory(NestingSpecs()));
    // A source read from the document: "level" is 7, committed 0.
    const auto ReadSource = [&]() -> InterfacePtr<abi::IInterface> {
        auto input = ArchiveFromText(text);
        EXPECT_EQ(input->AddObjectFactory(factory.Get()), STATUS_OK);
        InterfacePtr<IVariant> read = NewVariant();
        EXPECT_EQ(input->GetVariant("source", 6, read.Get()), STATUS_OK);
        return ObjectOf(read.Get());
    };
    // Reads "level" of a source known only by its base interface, as current or committed value.
    const auto Level = [](const InterfacePtr<abi::IInterface>& source, IParameter::ValueKind kind) {
        return Int32Of(
            ValueOf(
                static_cast<TestValueSource*>(source.Query<ITestValueSource>())->Parameter("level"),
                kind)
                .Get());
    };
    struct Case {
        int sources;
        Status status;
    };
    // The two cases sit on either side of the limit: 64 sources, the top one included, still
    // commit, and one more is refused.
    for (const Case c : {Case{64, STATUS_OK}, Case{65, STATUS_ERROR}}) {
        SCOPED_TRACE(c.sources);
        std::vector<InterfacePtr<abi::IInterface>> chain;
        for (int i = 0; i < c.sources; ++i) {
            chain.push_back(ReadSource());
            ASSERT_TRUE(chain.back());
            if (i > 0) {
                // Puts source i into "inner" of source i - 1, so chain[0] ends up on top and 64
                // sources make 63 links. SetValue runs on "inner" only, which leaves each "level"
                // as it was read: 7 current, 0 committed.
                auto* outer = static_cast<TestValueSource*>(chain[i - 1].Query<ITestValueSource>());
                ASSERT_EQ(
                    outer->Parameter("inner")->SetValue(InterfaceValue(chain.back().Get()).Get()),
                    STATUS_OK);
            }
        }
        auto* top = static_cast<TestValueSource*>(chain.front().Query<ITestValueSource>());
        EXPECT_EQ(CommitReadValues(top->AsCollection()), c.status);
        // Both ends are checked. With 65 sources, a walk that committed on its way down would
        // already have set the top level to 7 before finding the chain too deep; the 0 expected
        // there shows that the depth is settled first.
        for (const auto& source : {chain.front(), chain.back()}) {
            EXPECT_EQ(Level(source, IParameter::CURRENT_VALUE), 7);
            EXPECT_EQ(Level(source, IParameter::COMMITTED_VALUE), c.status == STATUS_OK ? 7 : 0);
        }
    }
}

}  // namespace
}  // namespace zu::common::test
