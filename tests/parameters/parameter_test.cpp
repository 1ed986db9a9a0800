/*
 * Checks a single Parameter apart from any document: how it is created and destroyed, what its
 * queries answer, which values it takes and how a change is committed. A parameter holds a
 * current, a committed and a default value. Creation fills all three from the given default,
 * SetValue replaces the current one, and a commit carries it over to the committed one, either at
 * once or later when the change handler defers it. Failures are provoked with a variant that
 * refuses every operation, an object that cannot be cloned and a limit on allocations. Reference
 * counts then show whether anything was left behind.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "parameters/Parameter.h"
#include "support/AllocationHooks.h"
#include "support/ParameterFixtures.h"
#include "support/TestInterfaces.h"
#include "support/VariantDouble.h"
#include "support/VirtualSlot.h"

namespace zu::common::test {
namespace {

using abi::IInterface;
using abi::IParameter;
using abi::IParameterExt;
using abi::ISerializable;
using abi::IVariant;
using abi::ZU_IMPL_NAMESPACE::Parameter;

// The valid kinds, for tests that expect the same answer for each. The query test uses 3, 7 and -1
// as kinds outside this set.
constexpr IParameter::ValueKind kAllKinds[] = {
    IParameter::CURRENT_VALUE, IParameter::COMMITTED_VALUE, IParameter::DEFAULT_VALUE};

// Every parameter made here is called "gain" and carries 42 as user data, and the accessor test
// reads both back.
OwnedParameter Make(DataType type, IVariant* defaultValue,
                    abi::IParameterChangeHandler* handler = nullptr,
                    std::optional<UUID> sourceInterfaceId = std::nullopt,
                    abi::IParameterCollection* owner = nullptr) {
    return OwnedParameter(
        MakeParameter("gain", type, sourceInterfaceId, owner, 42, defaultValue, handler));
}

TEST(ParameterLayout, DestroyAndDestructorFollowTheLastOperation) {
    using Lifetime = RefCountingDisabled<Parameter, IParameter, IParameterExt, ISerializable,
                                         abi::IParameterDeclaration, abi::IParameterDescription>;
    // The slot of Destroy depends on how many virtual methods the listed interfaces declare ahead
    // of it. Adding or removing one of them, or changing the list of interfaces, moves the slot,
    // and callers that rely on the binary layout would then reach the wrong method.
    EXPECT_EQ(VirtualSlot(&Lifetime::Destroy), 28);
    // Ties the alias to the real class. If the base list of Parameter changed, the alias would
    // name an unrelated type, and without this line the slot check would go on testing that type.
    static_assert(std::is_base_of_v<Lifetime, Parameter>);
}

TEST(ParameterCreation, NeedsANameAndADefault) {
    InterfacePtr<IVariant> value = FloatValue(1.5f);
    // A name is a document's key: empty or not UTF-8, it is refused.
    for (std::string_view name :
         {std::string_view(""), std::string_view("gain\xff"), std::string_view("\xc0\xaf"),
          std::string_view("\xed\xa0\x80"), std::string_view("caf\xc3")}) {
        // After the empty name, each one breaks UTF-8 in a different way: a byte that never occurs
        // in it, an overlong form, an encoded surrogate, and a lead byte at the end without its
        // continuation.
        SCOPED_TRACE(testing::PrintToString(std::string(name)));
        EXPECT_EQ(MakeParameter(name, TYPE_FLOAT, std::nullopt, nullptr, 0, value.Get(), nullptr),
                  nullptr);
        // A transient parameter is not written into its source's document, but its name has to
        // meet the same rule.
        EXPECT_EQ(MakeParameter(name, TYPE_FLOAT, std::nullopt, nullptr, 0, value.Get(), nullptr,
                                abi::TRANSIENT),
                  nullptr);
    }
    // Well-formed sequences of more than one byte are fine; this name has one of two bytes and one
    // of four.
    OwnedParameter accented(MakeParameter("Verst\xc3\xa4rkung \xf0\x9f\x94\x8a", TYPE_FLOAT,
                                          std::nullopt, nullptr, 0, value.Get(), nullptr));
    EXPECT_TRUE(accented);
    EXPECT_EQ(MakeParameter("gain", TYPE_FLOAT, std::nullopt, nullptr, 0, nullptr, nullptr),
              nullptr);
    // The default is not checked against the type: any code is taken.
    for (InterfacePtr<IVariant> defaultValue : {VoidValue(), Int32Value(3), StringValue("x")}) {
        OwnedParameter parameter = Make(TYPE_FLOAT, defaultValue.Get());
        ASSERT_TRUE(parameter);
        // All three kinds report the type of the default and not the declared TYPE_FLOAT, so a new
        // parameter may hold a value that SetValue would refuse.
        for (IParameter::ValueKind kind : kAllKinds)
            EXPECT_EQ(TypeOf(ValueOf(parameter.Get(), kind).Get()), TypeOf(defaultValue.Get()));
        EXPECT_FALSE(IsModified(parameter.Get()));
    }
    // Deleting null has to be accepted, so callers may pass on the result of a failed creation.
    DeleteParameter(nullptr);
}

TEST(ParameterCreation, TheDefaultIsCopiedNotKept) {
    InterfacePtr<IVariant> value = FloatValue(1.5f);
    OwnedParameter parameter = Make(TYPE_FLOAT, value.Get());
    // Changes the caller's variant after creation. The parameter must still answer 1.5 for every
    // kind, and the count of 1 shows that it holds no reference to that variant.
    ASSERT_EQ(value->SetFloat(9.f), STATUS_OK);
    EXPECT_EQ(value->GetRefCount(), 1u);
    for (IParameter::ValueKind kind : kAllKinds)
        EXPECT_EQ(FloatOf(ValueOf(parameter.Get(), kind).Get()), 1.5f);
}

// A cloneable object whose cloning fails, so deep copies of a value holding
// it fail.
class FailingClone final : public ImplementInterface<FailingClone, abi::ICloneable> {
public:
    static constexpr std::string_view ClassName = "zu::common::test::FailingClone";
    // The status is one the other cases below do not use, so the test can see that it is passed on
    // unchanged.
    Status Clone(IInterface**) noexcept override { return STATUS_NOT_FOUND; }
};

TEST(ParameterCreation, FailingChecksRaiseTheirCallTextAndStatus) {
    InterfacePtr<FailingClone> uncloneable;
    uncloneable.Attach(new FailingClone());
    InterfacePtr<IInterface> unrelated;
    unrelated.Attach((new MultiInterfaceObject())->GetIInterface());
    // Refuses every operation with STATUS_NOT_IMPLEMENTED.
    InterfacePtr<VariantDouble> failing;
    failing.Attach(new VariantDouble());

    struct Case {
        // The exception's text is the source text of the call that failed, so it names the step at
        // which construction stopped: copying the default in, cloning it into the current value,
        // or connecting the value source. Renaming a member or rewriting one of these calls in the
        // constructor means changing the strings here as well.
        const char* message;
        // A raw pointer that owns a reference where it comes from Detach, and is only borrowed in
        // the case that uses the failing variant. The end of the loop releases accordingly.
        IVariant* defaultValue;
        std::optional<UUID> sourceInterfaceId;
        Status status;
    } cases[] = {
        {"defaultValue->MakeCopy(m_defaultValue.Put())", failing.Get(), std::nullopt,
         STATUS_NOT_IMPLEMENTED},
        {"m_defaultValue->Clone(m_currentValue.PutInterface())",
         InterfaceValue(uncloneable.Get()).Detach(), abi::ICloneable::IID, STATUS_NOT_FOUND},
        {"ConnectValueSource(IParameter::CURRENT_VALUE)", InterfaceValue(unrelated.Get()).Detach(),
         ITestValueSource::IID, STATUS_INVALID_ARGUMENT},
        {"ConnectValueSource(IParameter::CURRENT_VALUE)", InterfaceValue(unrelated.Get()).Detach(),
         std::nullopt, STATUS_INVALID_ARGUMENT},
        {"ConnectValueSource(IParameter::CURRENT_VALUE)", InterfaceValue(unrelated.Get()).Detach(),
         IBeta::IID, STATUS_ERROR},
    };
    // The last three cases hold the same object and fail at the same call, but the status depends
    // on the source interface. Asking for ITestValueSource, or for none at all, gives
    // STATUS_INVALID_ARGUMENT, and asking for IBeta gives STATUS_ERROR.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            // Calls the constructor directly, because MakeParameter turns the exception into null
            // and the text and status would be lost. That second path is checked after the catch.
            Parameter parameter("gain", TYPE_FLOAT, c.sourceInterfaceId, nullptr, 0, c.defaultValue,
                                nullptr, abi::NOT_TRANSIENT);
            ADD_FAILURE() << "construction succeeded";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_EQ(e.GetStatus(), c.status);
            EXPECT_TRUE(std::string_view(e.GetFile()).ends_with("Parameter.cpp")) << e.GetFile();
        }
        EXPECT_EQ(MakeParameter("gain", TYPE_FLOAT, c.sourceInterfaceId, nullptr, 0, c.defaultValue,
                                nullptr),
                  nullptr);
        // The failing variant is left out because its InterfacePtr releases it. The others were
        // detached from theirs, so this loop has to give their reference back.
        if (c.defaultValue != failing.Get()) c.defaultValue->Release();
    }
    // Nothing kept a reference to what failed.
    EXPECT_EQ(uncloneable->GetRefCount(), 1u);
    EXPECT_EQ(unrelated->GetRefCount(), 1u);
}

TEST(ParameterCreation, WithoutMemoryCreationGivesNullAndKeepsNothing) {
    // The source is referenced by the test and by the value, which makes 2. That is the count to
    // return to after each failed creation.
    InterfacePtr<TestValueSource> source = NewTestValueSource();
    InterfacePtr<IVariant> value = InterfaceValue(source->GetIInterface());
    // Each allocation in turn fails, until creation needs no more.
    for (std::uint64_t allowed = 0;; ++allowed) {
        ASSERT_LT(allowed, 100u);
        IParameter* parameter = nullptr;
        {
            const AllocationFailure failure(allowed);
            // The long name needs an allocation of its own, which adds one more point at which
            // creation can fail.
            parameter = MakeParameter("a name too long to be stored inline", TYPE_FLOAT,
                                      ITestValueSource::IID, nullptr, 0, value.Get(), nullptr);
        }
        if (parameter == nullptr) {
            // Nothing stays connected to, or holds, the value source.
            EXPECT_EQ(source->GetRefCount(), 2u);
            IParameter* connected = nullptr;
            // A count of 2 alone would not show a connection left behind, since the source might
            // know its parameter without either side holding a reference. So the connection is
            // asked for separately.
            EXPECT_EQ(source->GetConnectedParameter(&connected), STATUS_OK);
            EXPECT_EQ(connected, nullptr);
            continue;
        }
        // Success with no allocation allowed would mean that no failure had been tested at all.
        EXPECT_GT(allowed, 0u);
        // The test and the value hold one reference each, and the parameter's three values one
        // each. The object is shared between those values, not duplicated.
        EXPECT_EQ(source->GetRefCount(), 5u);
        DeleteParameter(parameter);
        break;
    }
}

TEST(ParameterIdentity, ClassQueriesAndUncountedReferences) {
    InterfacePtr<IVariant> value = FloatValue(1.5f);
    OwnedParameter parameter = Make(TYPE_FLOAT, value.Get());
    // MakeParameter hands out an IParameter pointer. The concrete type is needed to work out the
    // address of each base for the comparisons below.
    auto* object = static_cast<Parameter*>(parameter.Get());

    const char* name = nullptr;
    std::uint64_t length = 0;
    EXPECT_EQ(parameter->GetClassName(nullptr, &length), STATUS_OK);
    // The length of "zu::common::Parameter" without the terminating zero. Either output may be
    // null if the caller wants only the other.
    EXPECT_EQ(length, 21u);
    EXPECT_EQ(parameter->GetClassName(&name, nullptr), STATUS_OK);
    EXPECT_STREQ(name, "zu::common::Parameter");
    UUID classId{};
    EXPECT_EQ(parameter->GetClassUuid(&classId), STATUS_OK);
    EXPECT_EQ(classId, IParameter::IID);

    // The bases may lie at different addresses, so each expected pointer is cast to the exact base
    // before it becomes a void pointer. IInterface is reached through several bases, and the
    // object has to answer with the one under IParameter so that its identity is always the same
    // address.
    struct QueryCase {
        const UUID* iid;
        void* expected;
    } cases[] = {
        {&IInterface::IID, static_cast<IParameter*>(object)},
        {&IParameter::IID, static_cast<IParameter*>(object)},
        {&IParameterExt::IID, static_cast<IParameterExt*>(object)},
        {&ISerializable::IID, static_cast<ISerializable*>(object)},
        {&abi::IParameterDeclaration::IID, static_cast<abi::IParameterDeclaration*>(object)},
        {&abi::IParameterDescription::IID, static_cast<abi::IParameterDescription*>(object)},
        {&abi::IParameterValueCheck::IID, nullptr},
        {&IVariant::IID, nullptr},
        {&abi::IValueSource::IID, nullptr},
    };
    for (const QueryCase& c : cases) {
        // The pointers handed out are not released, which is harmless because a parameter does not
        // count references, as the loop at the end shows.
        void* out = nullptr;
        EXPECT_EQ(parameter->QueryInterface(c.iid, &out),
                  c.expected ? STATUS_OK : STATUS_NO_INTERFACE);
        EXPECT_EQ(out, c.expected);
        bool supported = c.expected == nullptr;
        EXPECT_EQ(parameter->SupportsInterface(c.iid, &supported), STATUS_OK);
        EXPECT_EQ(supported, c.expected != nullptr);
    }
    // Repeated to show that the numbers are fixed answers and not a count. A parameter lives until
    // it is deleted or destroyed, whatever its holders do with AddRef and Release.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(parameter->AddRef(), 2u);
        EXPECT_EQ(parameter->Release(), 1u);
        EXPECT_EQ(parameter->GetRefCount(), 2u);
    }
}

TEST(ParameterIdentity, DestroyDeletesTheParameter) {
    InterfacePtr<IVariant> value = InterfaceValue(nullptr);
    InterfacePtr<TestValueSource> source = NewTestValueSource();
    ASSERT_EQ(value->SetInterface(source->GetIInterface()), STATUS_OK);
    IParameter* parameter =
        MakeParameter("image", TYPE_VOID, ITestValueSource::IID, nullptr, 0, value.Get(), nullptr);
    ASSERT_NE(parameter, nullptr);
    // Drops the reference held by the value, so that only the three copies in the parameter and
    // the test's own pointer remain.
    value.Reset();
    EXPECT_EQ(source->GetRefCount(), 4u);  // three values and the test
    // Unlike Release, this really ends the object, and with it the references its values held. The
    // pointer must not be used afterwards.
    static_cast<Parameter*>(parameter)->Destroy();
    EXPECT_EQ(source->GetRefCount(), 1u);
}

TEST(ParameterAccessors, ReportWhatCreationGave) {
    InterfacePtr<IVariant> value = FloatValue(1.5f);
    InterfacePtr<TestValueSource> owner = NewTestValueSource();
    OwnedParameter plain = Make(TYPE_FLOAT, value.Get(), nullptr, std::nullopt, owner.Get());
    OwnedParameter withSource = Make(TYPE_FLOAT, value.Get(), nullptr, ITestValueSource::IID);

    const char* name = nullptr;
    std::uint64_t length = 0;
    EXPECT_EQ(plain->GetName(&name, &length), STATUS_OK);
    EXPECT_EQ(std::string_view(name, length), "gain");
    // The name is terminated although its length is reported separately, so it can also be used as
    // a C string. The length may be left out, the name may not.
    EXPECT_EQ(name[length], '\0');
    EXPECT_EQ(plain->GetName(&name, nullptr), STATUS_OK);
    EXPECT_EQ(plain->GetName(nullptr, &length), STATUS_INVALID_ARGUMENT);

    // Both start with types other than the expected ones, so a call that wrote nothing would be
    // noticed.
    DataType type = TYPE_VOID, sourceType = TYPE_BOOL;
    EXPECT_EQ(plain->GetDataType(&type, &sourceType), STATUS_OK);
    EXPECT_EQ(type, TYPE_FLOAT);
    // The source type follows from the source interface alone: TYPE_VOID without one,
    // TYPE_INTERFACE with one. The declared type plays no part in it.
    EXPECT_EQ(sourceType, TYPE_VOID);
    EXPECT_EQ(withSource->GetDataType(nullptr, &sourceType), STATUS_OK);
    EXPECT_EQ(sourceType, TYPE_INTERFACE);
    EXPECT_EQ(plain->GetDataType(nullptr, nullptr), STATUS_OK);
    EXPECT_EQ(withSource->GetSourceType(&sourceType), STATUS_OK);
    EXPECT_EQ(sourceType, TYPE_INTERFACE);
    EXPECT_EQ(plain->GetSourceType(nullptr), STATUS_INVALID_ARGUMENT);

    abi::IParameterCollection* collection = nullptr;
    EXPECT_EQ(plain->GetOwner(&collection), STATUS_OK);
    EXPECT_EQ(collection, owner->AsCollection());
    // Neither creation nor GetOwner took a reference to the owner, so the pointer is good only as
    // long as someone else keeps the owner alive.
    EXPECT_EQ(owner->GetRefCount(), 1u);
    EXPECT_EQ(withSource->GetOwner(&collection), STATUS_OK);
    EXPECT_EQ(collection, nullptr);
    EXPECT_EQ(plain->GetOwner(nullptr), STATUS_INVALID_ARGUMENT);

    std::uint64_t userData = 0;
    EXPECT_EQ(plain->GetUserData(&userData), STATUS_OK);
    EXPECT_EQ(userData, 42u);
    bool flag = false;
    EXPECT_EQ(plain->HasDefaultValue(&flag), STATUS_OK);
    EXPECT_TRUE(flag);
    EXPECT_EQ(plain->GetExtraFlag(&flag), STATUS_OK);
    EXPECT_FALSE(flag);
    // Starts as a valid address, and the count below as 7, so that null and 0 have to be written
    // by the call.
    void* extra = &flag;
    std::uint64_t count = 7;
    EXPECT_EQ(plain->GetExtraData(&extra, &count), STATUS_OK);
    EXPECT_EQ(extra, nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(plain->GetExtraData(&extra, nullptr), STATUS_OK);

    // A null output is refused by each of these, in contrast to GetDataType, GetClassName and the
    // count of GetExtraData, where a null output only means that the caller does not want the
    // answer.
    for (Status status : {plain->GetUserData(nullptr), plain->HasDefaultValue(nullptr),
                          plain->GetExtraFlag(nullptr), plain->GetExtraData(nullptr, &count),
                          plain->IsModified(nullptr), plain->IsModifiedDeep(nullptr),
                          plain->GetValue(nullptr), plain->GetCommittedValue(nullptr),
                          plain->GetDefaultValue(nullptr), plain->SetValue(nullptr)})
        EXPECT_EQ(status, STATUS_INVALID_ARGUMENT);
    for (Status status : {plain->ParameterReserved1(), plain->ParameterReserved2(),
                          plain->ParameterReserved3(), plain->Reserved()})
        EXPECT_EQ(status, STATUS_NOT_IMPLEMENTED);
}

TEST(ParameterAccessors, TransientFlagIsExactlyOne) {
    InterfacePtr<IVariant> value = FloatValue(1.5f);
    // The flag is compared with TRANSIENT and not merely tested for being nonzero, so the
    // out-of-range value 2 counts as not transient.
    for (auto [transient, expected] :
         {std::pair{abi::NOT_TRANSIENT, false}, std::pair{abi::TRANSIENT, true},
          std::pair{static_cast<abi::Transient>(2), false}}) {
        OwnedParameter parameter(MakeParameter("gain", TYPE_FLOAT, std::nullopt, nullptr, 0,
                                               value.Get(), nullptr, transient));
        bool answer = !expected;
        auto* serializable = static_cast<Parameter*>(parameter.Get());
        EXPECT_EQ(static_cast<ISerializable*>(serializable)->IsTransient(&answer), STATUS_OK);
        EXPECT_EQ(answer, expected);
        EXPECT_EQ(static_cast<ISerializable*>(serializable)->IsTransient(nullptr),
                  STATUS_INVALID_ARGUMENT);
    }
}

// Which values SetValue takes, by the parameter's type and source interface.
struct AcceptanceCase {
    const char* what;
    DataType type;
    // True gives the parameter ITestValueSource as its source interface, false gives it none.
    bool withSourceInterface;
    enum Value { Void, Float, Double, NullObject, ValueSource, OtherObject } value;
    Status expected;

    // GoogleTest finds this through argument-dependent lookup and prints the description instead
    // of the raw bytes of the case.
    friend void PrintTo(const AcceptanceCase& c, std::ostream* os) { *os << c.what; }
};

class ParameterAcceptance : public ::testing::TestWithParam<AcceptanceCase> {};

TEST_P(ParameterAcceptance, SetValueTakesExactlyItsTypeOrAcceptedSources) {
    const AcceptanceCase& c = GetParam();
    InterfacePtr<TestValueSource> source = NewTestValueSource();
    // A variant is an object too, but not a value source, so it serves as the object of another
    // interface.
    InterfacePtr<IVariant> other = Int32Value(1);
    InterfacePtr<IVariant> value;
    switch (c.value) {
        case AcceptanceCase::Void: value = VoidValue(); break;
        case AcceptanceCase::Float: value = FloatValue(2.5f); break;
        case AcceptanceCase::Double: value = DoubleValue(2.5); break;
        case AcceptanceCase::NullObject: value = InterfaceValue(nullptr); break;
        case AcceptanceCase::ValueSource: value = InterfaceValue(source->GetIInterface()); break;
        case AcceptanceCase::OtherObject: value = InterfaceValue(other.Get()); break;
    }
    // An Int32 that no case offers as a value, so reading 7 afterwards means the refused value
    // left the parameter alone. Creation takes it whatever the declared type is.
    InterfacePtr<IVariant> defaultValue = Int32Value(7);
    OwnedParameter parameter =
        Make(c.type, defaultValue.Get(), nullptr,
             c.withSourceInterface ? std::optional<UUID>(ITestValueSource::IID) : std::nullopt);
    ASSERT_TRUE(parameter);

    EXPECT_EQ(parameter->SetValue(value.Get()), c.expected);
    InterfacePtr<IVariant> current = ValueOf(parameter.Get(), IParameter::CURRENT_VALUE);
    if (c.expected == STATUS_OK) {
        EXPECT_EQ(TypeOf(current.Get()), TypeOf(value.Get()));
    } else {
        EXPECT_EQ(Int32Of(current.Get()), 7);
        EXPECT_FALSE(IsModified(parameter.Get()));
    }
}

// Without a source interface a value must have exactly the declared type, so even 2.5 as a double
// is refused by a float parameter, and a void or interface parameter takes nothing, not even a
// value of its own type. With a source interface, null objects and objects that support it are
// taken in addition, whatever the declared type is.
INSTANTIATE_TEST_SUITE_P(
    ByTypeAndValue, ParameterAcceptance,
    ::testing::Values(
        AcceptanceCase{"float takes float", TYPE_FLOAT, false, AcceptanceCase::Float, STATUS_OK},
        AcceptanceCase{"float refuses double", TYPE_FLOAT, false, AcceptanceCase::Double,
                       STATUS_INVALID_ARGUMENT},
        AcceptanceCase{"float refuses void", TYPE_FLOAT, false, AcceptanceCase::Void,
                       STATUS_INVALID_ARGUMENT},
        AcceptanceCase{"float without id refuses a null object", TYPE_FLOAT, false,
                       AcceptanceCase::NullObject, STATUS_INVALID_ARGUMENT},
        AcceptanceCase{"float without id refuses a value source", TYPE_FLOAT, false,
                       AcceptanceCase::ValueSource, STATUS_INVALID_ARGUMENT},
        AcceptanceCase{"void refuses void", TYPE_VOID, false, AcceptanceCase::Void,
                       STATUS_INVALID_ARGUMENT},
        AcceptanceCase{"void refuses float", TYPE_VOID, false, AcceptanceCase::Float,
                       STATUS_INVALID_ARGUMENT},
        AcceptanceCase{"interface without id refuses a null object", TYPE_INTERFACE, false,
                       AcceptanceCase::NullObject, STATUS_INVALID_ARGUMENT},
        AcceptanceCase{"interface without id refuses an object", TYPE_INTERFACE, false,
                       AcceptanceCase::OtherObject, STATUS_INVALID_ARGUMENT},
        AcceptanceCase{"with id, float still takes float", TYPE_FLOAT, true, AcceptanceCase::Float,
                       STATUS_OK},
        AcceptanceCase{"with id, a null object is taken", TYPE_FLOAT, true,
                       AcceptanceCase::NullObject, STATUS_OK},
        AcceptanceCase{"with id, the value source is taken", TYPE_FLOAT, true,
                       AcceptanceCase::ValueSource, STATUS_OK},
        AcceptanceCase{"with id, an object of another interface is refused", TYPE_FLOAT, true,
                       AcceptanceCase::OtherObject, STATUS_INVALID_ARGUMENT},
        AcceptanceCase{"with id, void type still takes the value source", TYPE_VOID, true,
                       AcceptanceCase::ValueSource, STATUS_OK}));

TEST(ParameterAcceptance, ValuesThatCannotTellTheirTypeAreRefused) {
    InterfacePtr<IVariant> defaultValue = FloatValue(1.f);
    OwnedParameter parameter = Make(TYPE_FLOAT, defaultValue.Get(), nullptr, ITestValueSource::IID);
    InterfacePtr<VariantDouble> failing;
    failing.Attach(new VariantDouble());
    // The variant answers STATUS_NOT_IMPLEMENTED when asked for its type. SetValue does not pass
    // that on but treats the value as one it cannot accept.
    EXPECT_EQ(parameter->SetValue(failing.Get()), STATUS_INVALID_ARGUMENT);
    // Asks the check behind the acceptance rules directly. It has to answer false for null as
    // well, without using the pointer.
    EXPECT_FALSE(static_cast<Parameter*>(parameter.Get())->IsAcceptableValue(failing.Get()));
    EXPECT_FALSE(static_cast<Parameter*>(parameter.Get())->IsAcceptableValue(nullptr));
}

TEST(ParameterSetValue, WithoutAHandlerTheChangeCommitsAtOnce) {
    InterfacePtr<IVariant> defaultValue = FloatValue(1.f);
    OwnedParameter parameter = Make(TYPE_FLOAT, defaultValue.Get());
    InterfacePtr<IVariant> value = FloatValue(2.f);
    EXPECT_EQ(parameter->SetValue(value.Get()), STATUS_OK);
    EXPECT_FALSE(IsModified(parameter.Get()));
    EXPECT_EQ(FloatOf(ValueOf(parameter.Get(), IParameter::CURRENT_VALUE).Get()), 2.f);
    EXPECT_EQ(FloatOf(ValueOf(parameter.Get(), IParameter::COMMITTED_VALUE).Get()), 2.f);
    EXPECT_EQ(FloatOf(ValueOf(parameter.Get(), IParameter::DEFAULT_VALUE).Get()), 1.f);

    // A reset runs through the same steps as SetValue, so without a handler it reaches the
    // committed value at once too.
    EXPECT_EQ(parameter->ResetToDefault(), STATUS_OK);
    EXPECT_EQ(FloatOf(ValueOf(parameter.Get(), IParameter::CURRENT_VALUE).Get()), 1.f);
    EXPECT_EQ(FloatOf(ValueOf(parameter.Get(), IParameter::COMMITTED_VALUE).Get()), 1.f);
}

TEST(ParameterSetValue, TheHandlerDecidesAndIsToldWhoChanged) {
    InterfacePtr<IVariant> defaultValue = FloatValue(1.f);
    InterfacePtr<RecordingHandler> handler;
    handler.Attach(new RecordingHandler());
    InterfacePtr<TestValueSource> owner = NewTestValueSource();
    OwnedParameter parameter =
        Make(TYPE_FLOAT, defaultValue.Get(), handler.Get(), std::nullopt, owner.Get());

    // Accepted at once: changed, then committed, both with owner and parameter.
    InterfacePtr<IVariant> two = FloatValue(2.f);
    // The handler leaves commit as it found it, so SetValue goes on to commit and then reports the
    // commit as a second call.
    EXPECT_EQ(parameter->SetValue(two.Get()), STATUS_OK);
    ASSERT_EQ(handler->m_changed.size(), 1u);
    EXPECT_TRUE(handler->m_commitArrived);
    EXPECT_EQ(handler->m_changed[0].owner, owner->AsCollection());
    EXPECT_EQ(handler->m_changed[0].parameter, parameter.Get());
    ASSERT_EQ(handler->m_committed.size(), 1u);
    EXPECT_EQ(handler->m_committed[0].parameter, parameter.Get());
    EXPECT_FALSE(IsModified(parameter.Get()));

    // Deferred: the change stays pending until Commit, which tells no one.
    handler->m_commit = false;
    InterfacePtr<IVariant> three = FloatValue(3.f);
    // The handler clears commit this time, so SetValue returns STATUS_OK with 3 as the current
    // value and 2, from the call before, still committed.
    EXPECT_EQ(parameter->SetValue(three.Get()), STATUS_OK);
    EXPECT_TRUE(IsModified(parameter.Get()));
    EXPECT_TRUE(IsModifiedDeep(parameter.Get()));
    EXPECT_EQ(FloatOf(ValueOf(parameter.Get(), IParameter::CURRENT_VALUE).Get()), 3.f);
    EXPECT_EQ(FloatOf(ValueOf(parameter.Get(), IParameter::COMMITTED_VALUE).Get()), 2.f);
    EXPECT_EQ(handler->m_committed.size(), 1u);

    EXPECT_EQ(parameter.Ext()->Commit(), STATUS_OK);
    EXPECT_FALSE(IsModified(parameter.Get()));
    EXPECT_EQ(FloatOf(ValueOf(parameter.Get(), IParameter::COMMITTED_VALUE).Get()), 3.f);
    // Two changes were announced, one for each SetValue, but only the first was followed by a
    // committed call. An explicit Commit moves the value without calling the handler, so whoever
    // calls it has to act on the new value itself.
    EXPECT_EQ(handler->m_changed.size(), 2u);
    EXPECT_EQ(handler->m_committed.size(), 1u);
    // Nothing pending: Commit does nothing.
    EXPECT_EQ(parameter.Ext()->Commit(), STATUS_OK);
    EXPECT_EQ(handler->m_committed.size(), 1u);
}

TEST(ParameterSetValue, HandlerFailuresDoNotStopTheCommitButAreReported) {
    InterfacePtr<IVariant> defaultValue = FloatValue(1.f);
    InterfacePtr<RecordingHandler> handler;
    handler.Attach(new RecordingHandler());
    OwnedParameter parameter = Make(TYPE_FLOAT, defaultValue.Get(), handler.Get());

    // A failing answer, even one that clears commit, does not defer.
    handler->m_commit = false;
    handler->m_changedStatus = STATUS_ERROR;
    handler->m_committedStatus = STATUS_NOT_FOUND;
    InterfacePtr<IVariant> two = FloatValue(2.f);
    // The handler fails twice, with STATUS_ERROR for the change and STATUS_NOT_FOUND for the
    // commit. The change is committed all the same, and the status of the later call is the one
    // returned.
    EXPECT_EQ(parameter->SetValue(two.Get()), STATUS_NOT_FOUND);
    EXPECT_FALSE(IsModified(parameter.Get()));
    EXPECT_EQ(FloatOf(ValueOf(parameter.Get(), IParameter::COMMITTED_VALUE).Get()), 2.f);
    EXPECT_EQ(handler->m_committed.size(), 1u);
}

TEST(ParameterSetValue, ResetToAnUnacceptableDefaultIsRefused) {
    // Creation does not compare the default with the declared type, but a reset has to pass the
    // same check as SetValue. So this Int32 default can be held by a float parameter and still not
    // be set again.
    InterfacePtr<IVariant> defaultValue = Int32Value(7);
    OwnedParameter parameter = Make(TYPE_FLOAT, defaultValue.Get());
    EXPECT_EQ(parameter->ResetToDefault(), STATUS_INVALID_ARGUMENT);
}

TEST(ParameterSetValue, CopyFailuresAreReturnedAsTheyCame) {
    // A destination that refuses the copy reports its own status.
    InterfacePtr<IVariant> defaultValue = FloatValue(1.f);
    OwnedParameter parameter = Make(TYPE_FLOAT, defaultValue.Get());
    InterfacePtr<VariantDouble> failing;
    failing.Attach(new VariantDouble());
    // The getters copy into a variant supplied by the caller. The status of that copy comes back
    // unchanged, where SetValue turns a failing variant into STATUS_INVALID_ARGUMENT.
    EXPECT_EQ(parameter->GetValue(failing.Get()), STATUS_NOT_IMPLEMENTED);
    EXPECT_EQ(parameter->GetCommittedValue(failing.Get()), STATUS_NOT_IMPLEMENTED);
    EXPECT_EQ(parameter->GetDefaultValue(failing.Get()), STATUS_NOT_IMPLEMENTED);
}

TEST(ParameterExtension, SetModifiedAndForwardChange) {
    InterfacePtr<IVariant> defaultValue = FloatValue(1.f);
    OwnedParameter plain = Make(TYPE_FLOAT, defaultValue.Get());
    // Sets only the flag: no value changes, and nothing is committed when it is cleared again.
    EXPECT_EQ(plain.Ext()->SetModified(true), STATUS_OK);
    EXPECT_TRUE(IsModified(plain.Get()));
    EXPECT_EQ(plain.Ext()->SetModified(false), STATUS_OK);
    EXPECT_FALSE(IsModified(plain.Get()));

    InterfacePtr<TestValueSource> innerOwner = NewTestValueSource();
    OwnedParameter inner = Make(TYPE_FLOAT, defaultValue.Get());
    // Without a handler the answer is left as it was.
    for (bool commit : {true, false}) {
        // Both starting answers are tried, because a fixed answer of true or false would pass one
        // of them by chance.
        bool answer = commit;
        EXPECT_EQ(plain.Ext()->ForwardChange(innerOwner.Get(), inner.Get(), &answer), STATUS_OK);
        EXPECT_EQ(answer, commit);
    }

    InterfacePtr<RecordingHandler> handler;
    handler.Attach(new RecordingHandler());
    handler->m_commit = false;
    handler->m_changedStatus = STATUS_NOT_FOUND;
    OwnedParameter handled = Make(TYPE_FLOAT, defaultValue.Get(), handler.Get());
    bool answer = true;
    // The handler's status and its answer are both passed back as they are. That differs from
    // SetValue, where a failing handler cannot defer the commit, so here the caller has to weigh
    // the two itself.
    EXPECT_EQ(handled.Ext()->ForwardChange(innerOwner.Get(), inner.Get(), &answer),
              STATUS_NOT_FOUND);
    EXPECT_FALSE(answer);
    ASSERT_EQ(handler->m_changed.size(), 1u);
    // The handler is told about the inner owner and the inner parameter, where the change began,
    // and not about the parameter that forwards it.
    EXPECT_EQ(handler->m_changed[0].owner, innerOwner->AsCollection());
    EXPECT_EQ(handler->m_changed[0].parameter, inner.Get());
}

TEST(ParameterQueries, TypedValuesAndValueSourcesByKind) {
    InterfacePtr<TestValueSource> source = NewTestValueSource();
    InterfacePtr<IVariant> sourceValue = InterfaceValue(source->GetIInterface());
    InterfacePtr<IVariant> floatValue = FloatValue(1.f);
    OwnedParameter plain = Make(TYPE_FLOAT, floatValue.Get());
    // The declared type is float while the default is an object. Its source interface lets it hold
    // either, which the change further down uses.
    OwnedParameter withSource = Make(TYPE_FLOAT, sourceValue.Get(), nullptr, ITestValueSource::IID);
    ASSERT_TRUE(withSource);

    bool answer = false;
    for (IParameter::ValueKind kind : kAllKinds) {
        EXPECT_EQ(plain->HasTypedValue(kind, &answer), STATUS_OK);
        EXPECT_TRUE(answer);
        EXPECT_EQ(plain->HasValueSource(kind, &answer), STATUS_OK);
        EXPECT_FALSE(answer);
        // An object counts as a value source and not as a typed value, so the two queries give
        // opposite answers for a kind.
        EXPECT_EQ(withSource->HasTypedValue(kind, &answer), STATUS_OK);
        EXPECT_FALSE(answer);
        EXPECT_EQ(withSource->HasValueSource(kind, &answer), STATUS_OK);
        EXPECT_TRUE(answer);
    }
    // Change the current value only: the kinds answer apart.
    EXPECT_EQ(withSource->SetValue(floatValue.Get()), STATUS_OK);
    // Only the default still holds the source, as SetValue without a handler replaced the current
    // and the committed value with the float.
    EXPECT_EQ(withSource->HasTypedValue(IParameter::CURRENT_VALUE, &answer), STATUS_OK);
    EXPECT_TRUE(answer);
    EXPECT_EQ(withSource->HasValueSource(IParameter::DEFAULT_VALUE, &answer), STATUS_OK);
    EXPECT_TRUE(answer);

    for (std::int32_t kind : {3, 7, -1}) {
        // Starts as true to show that the answer is cleared even when the kind is refused.
        answer = true;
        EXPECT_EQ(plain->HasTypedValue(kind, &answer), STATUS_INVALID_ARGUMENT);
        EXPECT_FALSE(answer);
        // Without a source interface there is no value source, whatever the kind.
        answer = true;
        EXPECT_EQ(plain->HasValueSource(kind, &answer), STATUS_OK);
        EXPECT_FALSE(answer);
        // With a source interface the kind does matter, because the query has to look at the value
        // of that kind, and there is none for 3, 7 or -1.
        EXPECT_EQ(withSource->HasValueSource(kind, &answer), STATUS_INVALID_ARGUMENT);
    }
    EXPECT_EQ(plain->HasTypedValue(0, nullptr), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(plain->HasValueSource(0, nullptr), STATUS_INVALID_ARGUMENT);

    // A void value is never a typed value, even for a void parameter.
    InterfacePtr<IVariant> voidValue = VoidValue();
    // The default's type equals the declared type here, so comparing the two would not be enough
    // to answer false.
    OwnedParameter voidParameter = Make(TYPE_VOID, voidValue.Get());
    EXPECT_EQ(voidParameter->HasTypedValue(IParameter::CURRENT_VALUE, &answer), STATUS_OK);
    EXPECT_FALSE(answer);
}

}  // namespace
}  // namespace zu::common::test
