// A host's one call that commits what a document read into an object.
#include <gtest/gtest.h>

#include <string>

#include "support/ArchiveTestSupport.h"
#include "support/LibraryObjects.h"
#include "support/ParameterFixtures.h"
#include "zu/common/api/CommitReadValues.h"

namespace zu::common::test {
namespace {

using abi::IParameter;
using abi::IVariant;

// Both sources and the factory use the same specs, so the parameters of a copy match those that
// were written. The second parameter holds a nested value source and is null by default.
std::vector<ParameterSpec> NestingSpecs() {
    return {{"level", TYPE_INT32, Int32Value(0)},
            {"inner", TYPE_VOID, InterfaceValue(nullptr), ITestValueSource::IID}};
}

// Attach takes over what the query returned. If the query fails, the failure is recorded and
// STATUS_ERROR comes back instead of a null access.
Status CommitOf(IParameter* parameter) {
    void* raw = nullptr;
    EXPECT_EQ(parameter->QueryInterface(&abi::IParameterExt::IID, &raw), STATUS_OK);
    InterfacePtr<abi::IParameterExt> extension;
    extension.Attach(static_cast<abi::IParameterExt*>(raw));
    return extension ? extension->Commit() : STATUS_ERROR;
}

// The holder lets go on return, so the result is a borrowed pointer: it is valid just as long as
// the parameter's value holds the object. Null means the parameter holds no such source.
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
    // The levels 2 and 1 differ from each other and from the default 0, so a value that is mixed
    // up or not committed shows.
    ASSERT_EQ(inner->Parameter("level")->SetValue(Int32Value(2).Get()), STATUS_OK);
    ASSERT_EQ(outer->Parameter("level")->SetValue(Int32Value(1).Get()), STATUS_OK);
    ASSERT_EQ(outer->Parameter("inner")->SetValue(InterfaceValue(inner->GetIInterface()).Get()),
              STATUS_OK);
    auto output = MakeOutputArchive();
    output.AddVariant("outer", InterfaceValue(outer->GetIInterface()).Get());
    auto input = ArchiveFromText(ClosedText(output.Get()));
    // The archive needs a factory to make the value sources it meets while reading; it is added
    // before the variant is read.
    InterfacePtr<TestValueSourceFactory> factory;
    factory.Attach(new TestValueSourceFactory(NestingSpecs()));
    ASSERT_EQ(input->AddObjectFactory(factory.Get()), STATUS_OK);
    InterfacePtr<IVariant> read = NewVariant();
    // The 5 is the length of the name "outer".
    ASSERT_EQ(input->GetVariant("outer", 5, read.Get()), STATUS_OK);
    // The copy is a plain pointer kept alive by the variant it was read into.
    auto* copy = static_cast<TestValueSource*>(ObjectOf(read.Get()).Query<ITestValueSource>());
    ASSERT_NE(copy, nullptr);
    TestValueSource* innerCopy = SourceOf(copy->Parameter("inner"));
    ASSERT_NE(innerCopy, nullptr);

    // What reading leaves: current values read, nothing committed, nothing
    // modified, so a plain Commit commits nothing.
    IParameter* level = copy->Parameter("level");
    IParameter* innerLevel = innerCopy->Parameter("level");
    ASSERT_EQ(CommitOf(level), STATUS_OK);
    EXPECT_EQ(Int32Of(ValueOf(level, IParameter::CURRENT_VALUE).Get()), 1);
    // The committed value is still the default 0, although the document gave 1 as the current
    // value.
    EXPECT_EQ(Int32Of(ValueOf(level, IParameter::COMMITTED_VALUE).Get()), 0);
    EXPECT_EQ(Int32Of(ValueOf(innerLevel, IParameter::COMMITTED_VALUE).Get()), 0);

    ASSERT_EQ(CommitReadValues(copy->AsCollection()), STATUS_OK);
    EXPECT_EQ(Int32Of(ValueOf(level, IParameter::COMMITTED_VALUE).Get()), 1);
    EXPECT_EQ(Int32Of(ValueOf(innerLevel, IParameter::COMMITTED_VALUE).Get()), 2);
    // Committing keeps the nested object: the current and committed values refer to the same
    // source, not to a second copy.
    EXPECT_EQ(SourceOf(copy->Parameter("inner")), innerCopy);
    EXPECT_EQ(ObjectOf(ValueOf(copy->Parameter("inner"), IParameter::COMMITTED_VALUE).Get()),
              ObjectOf(ValueOf(copy->Parameter("inner"), IParameter::CURRENT_VALUE).Get()));
    for (IParameter* parameter : {level, innerLevel, copy->Parameter("inner")})
        EXPECT_FALSE(IsModified(parameter));
    // Starts at true so that the check sees the answer being written; the deep query takes in the
    // nested source too.
    bool modified = true;
    ASSERT_EQ(copy->HasModifiedParametersDeep(&modified), STATUS_OK);
    EXPECT_FALSE(modified);

    EXPECT_EQ(CommitReadValues(nullptr), STATUS_INVALID_ARGUMENT);
}

}  // namespace
}  // namespace zu::common::test
