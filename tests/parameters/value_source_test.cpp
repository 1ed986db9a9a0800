/*
 * Tests value sources: objects that hold named parameters and can themselves be the value of an
 * outer parameter. The first tests cover a source's parameter collection, the next its connection
 * to an outer parameter, which is recorded per value kind (current, committed, default). The chain
 * tests then follow a change outward, from an inner parameter through its source to the outer
 * parameter and its handler, and a commit back inward. The last ones check refused connections,
 * circles, a source with failing queries, and destruction. The order of steps within a test
 * matters, since each step works on the connections and pending values left by the one before.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "support/AllocationHooks.h"
#include "support/ForeignVariant.h"
#include "support/ParameterFixtures.h"
#include "support/TestInterfaces.h"

namespace zu::common::test {
namespace {

using abi::IInterface;
using abi::IParameter;
using abi::IParameterExt;
using abi::IVariant;

// Returns null when the source is unconnected. The pointer starts as the invalid address 0x1, so a
// call that reports success without writing its result cannot pass for "not connected". The value
// is only compared, not dereferenced here.
IParameter* ConnectedParameterOf(TestValueSource* source) {
    IParameter* parameter = reinterpret_cast<IParameter*>(0x1);
    EXPECT_EQ(source->GetConnectedParameter(&parameter), STATUS_OK);
    return parameter;
}

// The shallow query looks at the source's own parameters; the deep one also looks into sources
// held by them. A failing status is recorded as a test failure, and the function still returns
// what the flag holds.
bool HasModifiedParameters(TestValueSource* source, bool deep) {
    bool modified = false;
    EXPECT_EQ(deep ? source->HasModifiedParametersDeep(&modified)
                   : source->HasModifiedParameters(&modified),
              STATUS_OK);
    return modified;
}

// An outer parameter that takes test value sources.
OwnedParameter MakeOuter(IVariant* defaultValue, abi::IParameterChangeHandler* handler) {
    // Type float together with the ITestValueSource id lets one parameter hold either a plain
    // float or a source, which the chain tests rely on when they swap one for the other. A null
    // handler means changes to the outer value itself commit at once, while changes inside a held
    // source stay pending.
    return OwnedParameter(MakeParameter("source", TYPE_FLOAT, ITestValueSource::IID, nullptr, 0,
                                        defaultValue, handler));
}

// --- Collection ---------------------------------------------------------------

TEST(ParameterCollection, WithoutParameters) {
    InterfacePtr<TestValueSource> source = NewTestValueSource();
    // Starts at 9 so that the expected 0 must have been written by the call.
    std::uint64_t count = 9;
    EXPECT_EQ(source->GetParameterCount(&count), STATUS_OK);
    EXPECT_EQ(count, 0u);
    IParameter* parameter = reinterpret_cast<IParameter*>(0x1);
    // A failed lookup must clear the output: the pointer goes in as 0x1 and has to come back null.
    // The same is checked for the lookup by name below.
    EXPECT_EQ(source->GetParameter(0, &parameter), STATUS_NOT_FOUND);
    EXPECT_EQ(parameter, nullptr);
    parameter = reinterpret_cast<IParameter*>(0x1);
    EXPECT_EQ(source->FindParameter("gain", 4, &parameter), STATUS_NOT_FOUND);
    EXPECT_EQ(parameter, nullptr);
    EXPECT_FALSE(HasModifiedParameters(source.Get(), false));
    EXPECT_FALSE(HasModifiedParameters(source.Get(), true));
    for (Status status : {source->CollectionReserved1(), source->CollectionReserved2(),
                          source->CollectionReserved3()})
        EXPECT_EQ(status, STATUS_NOT_IMPLEMENTED);
    // A missing output pointer is reported ahead of the lookup result: the collection is empty,
    // yet GetParameter(0, nullptr) gives STATUS_INVALID_ARGUMENT and not STATUS_NOT_FOUND.
    for (Status status :
         {source->GetParameterCount(nullptr), source->GetParameter(0, nullptr),
          source->FindParameter("gain", 4, nullptr), source->HasModifiedParameters(nullptr),
          source->HasModifiedParametersDeep(nullptr)})
        EXPECT_EQ(status, STATUS_INVALID_ARGUMENT);
}

TEST(ParameterCollection, ParametersByIndexAndByExactName) {
    InterfacePtr<TestValueSource> source = NewTestValueSource(
        {{"gain", TYPE_FLOAT, FloatValue(1.f)}, {"gamma", TYPE_INT32, Int32Value(2)}});
    // Names are unique within a collection whatever the type, so a second "gain" is refused even
    // as an int32. The count of 2 below shows that nothing was added.
    EXPECT_EQ(source->Add({"gain", TYPE_INT32, Int32Value(3)}), STATUS_INVALID_ARGUMENT);
    std::uint64_t count = 0;
    EXPECT_EQ(source->GetParameterCount(&count), STATUS_OK);
    EXPECT_EQ(count, 2u);

    // Indexes follow the order in which the parameters were given, so "gamma" is at 1. The
    // pointers are kept because the lookups by name below must return the same objects.
    IParameter* byIndex[2] = {};
    for (std::uint64_t i = 0; i < 2; ++i)
        EXPECT_EQ(source->GetParameter(i, &byIndex[i]), STATUS_OK);
    const char* name = nullptr;
    std::uint64_t length = 0;
    ASSERT_EQ(byIndex[1]->GetName(&name, &length), STATUS_OK);
    EXPECT_EQ(std::string_view(name, length), "gamma");
    IParameter* out = reinterpret_cast<IParameter*>(0x1);
    // An index equal to the count is the first one out of range.
    EXPECT_EQ(source->GetParameter(2, &out), STATUS_NOT_FOUND);
    EXPECT_EQ(out, nullptr);

    // The length decides how much of the name is compared: "gainful" with length 4 finds "gain",
    // while "gai" with length 3 finds nothing, since a prefix of a stored name is no match. Case
    // counts. A zero length or a null name is an invalid argument and not a failed search.
    struct FindCase {
        const char* name;
        std::uint64_t length;
        Status status;
        IParameter* expected;
    } cases[] = {
        {"gain", 4, STATUS_OK, byIndex[0]},
        {"gamma", 5, STATUS_OK, byIndex[1]},
        {"gainful", 4, STATUS_OK, byIndex[0]},  // only the given bytes count
        {"gai", 3, STATUS_NOT_FOUND, nullptr},
        {"Gain", 4, STATUS_NOT_FOUND, nullptr},
        {"gain", 0, STATUS_INVALID_ARGUMENT, nullptr},
        {nullptr, 4, STATUS_INVALID_ARGUMENT, nullptr},
    };
    for (const FindCase& c : cases) {
        out = reinterpret_cast<IParameter*>(0x1);
        EXPECT_EQ(source->FindParameter(c.name, c.length, &out), c.status) << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
    }

    // The parameters report the collection as owner and it as their handler.
    abi::IParameterCollection* owner = nullptr;
    EXPECT_EQ(byIndex[0]->GetOwner(&owner), STATUS_OK);
    EXPECT_EQ(owner, source->AsCollection());
}

// Repeats the same Add with 0, 1, 2 and so on allocations allowed until it succeeds, so each
// allocation made on the way gets its turn to fail. After every failure the collection must still
// be empty; a parameter left behind by one round would also make the next round fail on a
// duplicate name.
TEST(ParameterCollection, AParameterThatCannotBeAddedIsNotKept) {
    InterfacePtr<TestValueSource> source = NewTestValueSource();
    // Built before the loop so that its own allocations are not among those made to fail.
    const ParameterSpec definition{"a name too long to be stored inline", TYPE_FLOAT,
                                   FloatValue(1.f)};
    for (std::uint64_t allowed = 0;; ++allowed) {
        // Ends the test if Add still fails with 99 allocations allowed; without a bound the loop
        // would run forever.
        ASSERT_LT(allowed, 100u);
        Status status = STATUS_ERROR;
        {
            // Lives only for the Add call. The checks after this block run with allocation working
            // normally again.
            const AllocationFailure failure(allowed);
            status = source->Add(definition);
        }
        std::uint64_t count = 0;
        EXPECT_EQ(source->GetParameterCount(&count), STATUS_OK);
        if (status != STATUS_OK) {
            EXPECT_EQ(count, 0u);
            continue;
        }
        EXPECT_EQ(count, 1u);
        EXPECT_NE(source->Parameter("a name too long to be stored inline"), nullptr);
        break;
    }
}

TEST(ParameterCollection, ModifiedQueriesLookAtEveryParameter) {
    InterfacePtr<TestValueSource> source = NewTestValueSource(
        {{"gain", TYPE_FLOAT, FloatValue(1.f)}, {"gamma", TYPE_INT32, Int32Value(2)}});
    EXPECT_FALSE(HasModifiedParameters(source.Get(), false));
    void* raw = nullptr;
    // The modified parameter is the second one, so a query that stopped after "gain" would wrongly
    // report false. The flag is set directly, without any change of value.
    ASSERT_EQ(source->Parameter("gamma")->QueryInterface(&IParameterExt::IID, &raw), STATUS_OK);
    EXPECT_EQ(static_cast<IParameterExt*>(raw)->SetModified(true), STATUS_OK);
    EXPECT_TRUE(HasModifiedParameters(source.Get(), false));
    EXPECT_TRUE(HasModifiedParameters(source.Get(), true));
}

// --- Connection -------------------------------------------------------------

TEST(ValueSourceConnection, OneParameterAtATimeUnderSeveralKinds) {
    // Kinds are a set and not a count. Connecting twice as CURRENT_VALUE needs one disconnect, and
    // the next one for that kind is refused. The source is free once the last kind is gone: here
    // CURRENT_VALUE goes first and COMMITTED_VALUE still keeps it connected to a.
    InterfacePtr<TestValueSource> source = NewTestValueSource();
    InterfacePtr<IVariant> value = FloatValue(1.f);
    const OwnedParameter a = MakeOuter(value.Get(), nullptr);
    const OwnedParameter b = MakeOuter(value.Get(), nullptr);
    IParameter* const none = nullptr;

    // Each step runs on the state left by the steps before it, so rows cannot be reordered or
    // removed on their own. Disconnecting is STATUS_INVALID_OPERATION when nothing is connected,
    // but STATUS_INVALID_ARGUMENT when something is and the parameter or kind does not match.
    // Connecting b while a is connected is refused even under DEFAULT_VALUE, a kind that a does
    // not use.
    struct Step {
        enum { Connect, Disconnect } op;
        IParameter* parameter;
        std::int32_t kind;
        Status status;
        IParameter* connectedAfter;
    } steps[] = {
        {Step::Disconnect, a.Get(), IParameter::CURRENT_VALUE, STATUS_INVALID_OPERATION, none},
        {Step::Connect, nullptr, IParameter::CURRENT_VALUE, STATUS_INVALID_ARGUMENT, none},
        {Step::Connect, a.Get(), 3, STATUS_INVALID_ARGUMENT, none},
        {Step::Connect, a.Get(), -1, STATUS_INVALID_ARGUMENT, none},
        {Step::Connect, a.Get(), IParameter::CURRENT_VALUE, STATUS_OK, a.Get()},
        {Step::Connect, a.Get(), IParameter::CURRENT_VALUE, STATUS_OK, a.Get()},
        {Step::Connect, a.Get(), IParameter::COMMITTED_VALUE, STATUS_OK, a.Get()},
        {Step::Connect, b.Get(), IParameter::DEFAULT_VALUE, STATUS_INVALID_OPERATION, a.Get()},
        {Step::Disconnect, b.Get(), IParameter::CURRENT_VALUE, STATUS_INVALID_ARGUMENT, a.Get()},
        {Step::Disconnect, a.Get(), IParameter::DEFAULT_VALUE, STATUS_INVALID_ARGUMENT, a.Get()},
        {Step::Disconnect, a.Get(), 3, STATUS_INVALID_ARGUMENT, a.Get()},
        {Step::Disconnect, nullptr, IParameter::CURRENT_VALUE, STATUS_INVALID_ARGUMENT, a.Get()},
        {Step::Disconnect, a.Get(), IParameter::CURRENT_VALUE, STATUS_OK, a.Get()},
        {Step::Disconnect, a.Get(), IParameter::CURRENT_VALUE, STATUS_INVALID_ARGUMENT, a.Get()},
        {Step::Disconnect, a.Get(), IParameter::COMMITTED_VALUE, STATUS_OK, none},
        {Step::Connect, b.Get(), IParameter::DEFAULT_VALUE, STATUS_OK, b.Get()},
        {Step::Disconnect, b.Get(), IParameter::DEFAULT_VALUE, STATUS_OK, none},
    };
    int index = 0;
    for (const Step& step : steps) {
        // Names the failing row by its index, counted from 0.
        SCOPED_TRACE(index++);
        EXPECT_EQ(step.op == Step::Connect ? source->Connect(step.parameter, step.kind)
                                           : source->Disconnect(step.parameter, step.kind),
                  step.status);
        // Checked after refused steps too: a refusal must leave the existing connection as it was.
        EXPECT_EQ(ConnectedParameterOf(source.Get()), step.connectedAfter);
    }
    EXPECT_EQ(source->GetConnectedParameter(nullptr), STATUS_INVALID_ARGUMENT);
}

TEST(ValueSourceConnection, OwnChangesCommitUnlessAnOuterCurrentValueDecides) {
    InterfacePtr<TestValueSource> source =
        NewTestValueSource({{"gain", TYPE_FLOAT, FloatValue(1.f)}});
    InterfacePtr<IVariant> value = FloatValue(1.f);
    OwnedParameter outer = MakeOuter(value.Get(), nullptr);
    IParameter* inner = source->Parameter("gain");
    bool commit = false;
    // Calls the source's handler method directly, as if the inner parameter had just changed. With
    // no outer parameter the source decides alone and answers commit; the flag starts false, so
    // the true must come from the call.
    EXPECT_EQ(source->OnValueChanged(source->AsCollection(), inner, &commit), STATUS_OK);
    EXPECT_TRUE(commit);

    // Connected as default only, the source answers that the change is not to be committed. The
    // flag still holds true from the call before, so the false must have been written.
    ASSERT_EQ(source->Connect(outer.Get(), IParameter::DEFAULT_VALUE), STATUS_OK);
    EXPECT_EQ(source->OnValueChanged(source->AsCollection(), inner, &commit), STATUS_OK);
    EXPECT_FALSE(commit);
    ASSERT_EQ(source->Disconnect(outer.Get(), IParameter::DEFAULT_VALUE), STATUS_OK);

    for (Status status : {source->OnValueChanged(nullptr, inner, &commit),
                          source->OnValueChanged(source->AsCollection(), nullptr, &commit),
                          source->OnValueChanged(source->AsCollection(), inner, nullptr)})
        EXPECT_EQ(status, STATUS_INVALID_ARGUMENT);
    // The commit notification accepts null arguments, unlike the change notification above.
    EXPECT_EQ(source->OnValueCommitted(nullptr, nullptr), STATUS_OK);
}

// --- The chain between an outer parameter and a value source ------------------

class ValueSourceChain : public ::testing::Test {
protected:
    // Attach takes over the reference that comes with the new object, so the fixture holds the
    // handler without a further release.
    void SetUp() override { m_handler.Attach(new RecordingHandler()); }

    IParameter* Inner() { return m_source->Parameter("gain"); }

    InterfacePtr<RecordingHandler> m_handler;
    // Must stay declared ahead of m_sourceValue, whose initializer calls into it: members are
    // initialized in the order of declaration. Parameters that a test creates as locals are
    // destroyed before these members, so the source and handler are still there when such a
    // parameter goes.
    InterfacePtr<TestValueSource> m_source =
        NewTestValueSource({{"gain", TYPE_FLOAT, FloatValue(1.f)}});
    InterfacePtr<IVariant> m_sourceValue = InterfaceValue(m_source->GetIInterface());
    InterfacePtr<IVariant> m_floatValue = FloatValue(0.5f);
    InterfacePtr<IVariant> m_two = FloatValue(2.f);
};

TEST_F(ValueSourceChain, HoldingTheSourceConnectsItUnderTheKindsThatHoldIt) {
    // Starts with a plain float, so the source is not held as default. Without a handler SetValue
    // commits at once, which makes the source both the current and the committed value.
    OwnedParameter outer = MakeOuter(m_floatValue.Get(), nullptr);
    EXPECT_EQ(ConnectedParameterOf(m_source.Get()), nullptr);
    ASSERT_EQ(outer->SetValue(m_sourceValue.Get()), STATUS_OK);
    EXPECT_EQ(ConnectedParameterOf(m_source.Get()), outer.Get());
    // Current and committed hold it now: both must go before it is free.
    EXPECT_EQ(m_source->Disconnect(outer.Get(), IParameter::CURRENT_VALUE), STATUS_OK);
    EXPECT_EQ(m_source->Disconnect(outer.Get(), IParameter::COMMITTED_VALUE), STATUS_OK);
    // The two disconnects above left the source free, hence STATUS_INVALID_OPERATION; it would be
    // STATUS_INVALID_ARGUMENT if another kind were still connected.
    EXPECT_EQ(m_source->Disconnect(outer.Get(), IParameter::DEFAULT_VALUE),
              STATUS_INVALID_OPERATION);
    // Restores the two connections undone by hand, so that the source's state matches what the
    // outer parameter holds before its value is replaced.
    ASSERT_EQ(m_source->Connect(outer.Get(), IParameter::CURRENT_VALUE), STATUS_OK);
    ASSERT_EQ(m_source->Connect(outer.Get(), IParameter::COMMITTED_VALUE), STATUS_OK);

    // Replacing the value disconnects the source again.
    ASSERT_EQ(outer->SetValue(m_floatValue.Get()), STATUS_OK);
    EXPECT_EQ(ConnectedParameterOf(m_source.Get()), nullptr);
}

TEST_F(ValueSourceChain, AnInnerChangeIsDeferredByTheOuterHandlerUntilTheOuterCommit) {
    // The source is the default here, and a new parameter starts with its default as current
    // value, so the source is connected from the start. The handler is set to refuse commits.
    OwnedParameter outer = MakeOuter(m_sourceValue.Get(), m_handler.Get());
    m_handler->m_commit = false;

    ASSERT_EQ(Inner()->SetValue(m_two.Get()), STATUS_OK);
    ASSERT_EQ(m_handler->m_changed.size(), 1u);
    // A forwarded change arrives not to be committed: the handler must say so.
    EXPECT_FALSE(m_handler->m_commitArrived);
    EXPECT_EQ(m_handler->m_changed[0].owner, m_source->AsCollection());
    EXPECT_EQ(m_handler->m_changed[0].parameter, Inner());
    EXPECT_TRUE(IsModified(Inner()));
    // While the change is pending the inner current value is 2 and the committed one still 1.
    EXPECT_EQ(FloatOf(ValueOf(Inner(), IParameter::COMMITTED_VALUE).Get()), 1.f);
    // The outer value is still the same source object, so the outer parameter itself is
    // unmodified. Only the deep query, which looks inside the source, sees the pending change.
    EXPECT_FALSE(IsModified(outer.Get()));
    EXPECT_TRUE(IsModifiedDeep(outer.Get()));
    EXPECT_TRUE(HasModifiedParameters(m_source.Get(), false));

    // The outer parameter has no change of its own, yet its Commit reaches into the held source
    // and commits "gain" there. The handler is not asked again, so its list of changes keeps the
    // one entry.
    ASSERT_EQ(outer.Ext()->Commit(), STATUS_OK);
    EXPECT_FALSE(IsModified(Inner()));
    EXPECT_FALSE(IsModifiedDeep(outer.Get()));
    EXPECT_EQ(FloatOf(ValueOf(Inner(), IParameter::COMMITTED_VALUE).Get()), 2.f);
    EXPECT_EQ(m_handler->m_changed.size(), 1u);
    EXPECT_TRUE(m_handler->m_committed.empty());
}

TEST_F(ValueSourceChain, AnInnerChangeThatTheOuterHandlerAcceptsCommitsAtOnce) {
    // The handler keeps its initial setting, under which it accepts changes, so the forwarded
    // change comes back as one to commit.
    OwnedParameter outer = MakeOuter(m_sourceValue.Get(), m_handler.Get());
    ASSERT_EQ(Inner()->SetValue(m_two.Get()), STATUS_OK);
    EXPECT_EQ(m_handler->m_changed.size(), 1u);
    EXPECT_FALSE(IsModified(Inner()));
    EXPECT_EQ(FloatOf(ValueOf(Inner(), IParameter::COMMITTED_VALUE).Get()), 2.f);
    // The inner commit is reported to the inner handler, not the outer one.
    EXPECT_TRUE(m_handler->m_committed.empty());
}

TEST_F(ValueSourceChain, WithoutAnOuterHandlerInnerChangesStayPending) {
    OwnedParameter outer = MakeOuter(m_sourceValue.Get(), nullptr);
    // A forwarded change starts out as not to be committed, and with no outer handler nobody turns
    // that round. This differs from a source without an outer parameter, which commits its own
    // changes.
    ASSERT_EQ(Inner()->SetValue(m_two.Get()), STATUS_OK);
    EXPECT_TRUE(IsModified(Inner()));
    ASSERT_EQ(outer.Ext()->Commit(), STATUS_OK);
    EXPECT_FALSE(IsModified(Inner()));
}

TEST_F(ValueSourceChain, TheOuterCommitCommitsTheInnerParametersFirst) {
    OwnedParameter outer = MakeOuter(m_floatValue.Get(), m_handler.Get());
    m_handler->m_commit = false;
    // The refusing handler leaves this change pending as well, so two levels are uncommitted: the
    // outer value (float to source) and "gain" (1 to 2). One outer Commit must settle both.
    ASSERT_EQ(outer->SetValue(m_sourceValue.Get()), STATUS_OK);
    ASSERT_EQ(Inner()->SetValue(m_two.Get()), STATUS_OK);
    EXPECT_TRUE(IsModified(outer.Get()));
    EXPECT_TRUE(IsModified(Inner()));
    // The committed outer value is still the float 0.5, which holds no object, so the result is
    // null.
    EXPECT_TRUE(ObjectOf(ValueOf(outer.Get(), IParameter::COMMITTED_VALUE).Get()) ==
                InterfacePtr<IInterface>());

    ASSERT_EQ(outer.Ext()->Commit(), STATUS_OK);
    EXPECT_FALSE(IsModified(Inner()));
    EXPECT_FALSE(IsModified(outer.Get()));
    EXPECT_EQ(ObjectOf(ValueOf(outer.Get(), IParameter::COMMITTED_VALUE).Get()).Get(),
              m_source->GetIInterface());
    // An explicit Commit is not reported to the handler, even though the outer value itself was
    // pending this time.
    EXPECT_TRUE(m_handler->m_committed.empty());
}

TEST_F(ValueSourceChain, ASourceHeldOnlyAsDefaultDefersWithoutAsking) {
    OwnedParameter outer = MakeOuter(m_sourceValue.Get(), m_handler.Get());
    // The handler accepts this, so current and committed become the float and only the default
    // still holds the source. The source therefore stays connected, but as DEFAULT_VALUE alone.
    ASSERT_EQ(outer->SetValue(m_floatValue.Get()), STATUS_OK);
    // Drops the entry for the outer parameter's own change, so that anything recorded afterwards
    // could only come from the inner one.
    m_handler->m_changed.clear();
    ASSERT_EQ(Inner()->SetValue(m_two.Get()), STATUS_OK);
    EXPECT_TRUE(m_handler->m_changed.empty());
    EXPECT_TRUE(IsModified(Inner()));
    // The outer current value holds no source any more, so nothing is deep.
    EXPECT_FALSE(IsModifiedDeep(outer.Get()));
}

TEST_F(ValueSourceChain, NestedSourcesForwardOutwardAndCommitInward) {
    // Three levels: outer holds middle, whose "child" holds deepest, whose "level" is changed. The
    // change travels from level through deepest, child and middle to outer and its handler; the
    // commit takes the same path in the other direction.
    InterfacePtr<TestValueSource> deepest =
        NewTestValueSource({{"level", TYPE_INT32, Int32Value(1)}});
    InterfacePtr<TestValueSource> middle = NewTestValueSource(
        {{"child", TYPE_VOID, InterfaceValue(deepest->GetIInterface()), ITestValueSource::IID}});
    InterfacePtr<IVariant> middleValue = InterfaceValue(middle->GetIInterface());
    OwnedParameter outer = MakeOuter(middleValue.Get(), m_handler.Get());
    IParameter* child = middle->Parameter("child");
    IParameter* level = deepest->Parameter("level");
    EXPECT_EQ(ConnectedParameterOf(deepest.Get()), child);
    EXPECT_EQ(ConnectedParameterOf(middle.Get()), outer.Get());

    m_handler->m_commit = false;
    InterfacePtr<IVariant> five = Int32Value(5);
    ASSERT_EQ(level->SetValue(five.Get()), STATUS_OK);
    // The outermost handler hears of the innermost change.
    ASSERT_EQ(m_handler->m_changed.size(), 1u);
    EXPECT_EQ(m_handler->m_changed[0].owner, deepest->AsCollection());
    EXPECT_EQ(m_handler->m_changed[0].parameter, level);
    EXPECT_TRUE(IsModified(level));
    // "child" still holds the same source, so it is unmodified itself. The shallow query on middle
    // therefore gives false and the deep one true.
    EXPECT_FALSE(IsModified(child));
    EXPECT_FALSE(HasModifiedParameters(middle.Get(), false));
    EXPECT_TRUE(HasModifiedParameters(middle.Get(), true));
    EXPECT_TRUE(IsModifiedDeep(outer.Get()));

    ASSERT_EQ(outer.Ext()->Commit(), STATUS_OK);
    EXPECT_FALSE(IsModified(level));
    EXPECT_EQ(Int32Of(ValueOf(level, IParameter::COMMITTED_VALUE).Get()), 5);
    EXPECT_FALSE(IsModifiedDeep(outer.Get()));
}

TEST_F(ValueSourceChain, ConnectionsThatCannotBeMadeAreRefused) {
    OwnedParameter first = MakeOuter(m_sourceValue.Get(), nullptr);
    ASSERT_EQ(ConnectedParameterOf(m_source.Get()), first.Get());

    // A second parameter cannot take a source that feeds another one; it
    // keeps its value and still takes the next one.
    OwnedParameter second = MakeOuter(m_floatValue.Get(), nullptr);
    // A refused SetValue must leave nothing half done: current and committed both stay 0.5 and no
    // change is pending. The later SetValue to 2 shows that the parameter is still usable.
    EXPECT_EQ(second->SetValue(m_sourceValue.Get()), STATUS_INVALID_OPERATION);
    EXPECT_EQ(ConnectedParameterOf(m_source.Get()), first.Get());
    EXPECT_EQ(FloatOf(ValueOf(second.Get(), IParameter::CURRENT_VALUE).Get()), 0.5f);
    EXPECT_EQ(FloatOf(ValueOf(second.Get(), IParameter::COMMITTED_VALUE).Get()), 0.5f);
    EXPECT_FALSE(IsModified(second.Get()));
    EXPECT_EQ(second->SetValue(m_two.Get()), STATUS_OK);
    EXPECT_EQ(FloatOf(ValueOf(second.Get(), IParameter::COMMITTED_VALUE).Get()), 2.f);

    // Nor be made with a default that holds it.
    EXPECT_EQ(MakeParameter("third", TYPE_FLOAT, ITestValueSource::IID, nullptr, 0,
                            m_sourceValue.Get(), nullptr),
              nullptr);
    EXPECT_EQ(ConnectedParameterOf(m_source.Get()), first.Get());
    // Succeeds only if first is still connected as default, so the failed creation of "third" did
    // not remove that kind. It is connected again at once to match what first holds.
    EXPECT_EQ(m_source->Disconnect(first.Get(), IParameter::DEFAULT_VALUE), STATUS_OK);
    EXPECT_EQ(m_source->Connect(first.Get(), IParameter::DEFAULT_VALUE), STATUS_OK);

    // An object that implements the source interface but cannot be connected
    // is refused, and the parameter that held a source keeps it connected.
    InterfacePtr<IInterface> unconnectable;
    // The object provides IBeta, which "other" asks for, so it is the connection that fails and
    // not the interface check. The status is STATUS_ERROR, unlike the STATUS_INVALID_OPERATION for
    // a source already in use.
    unconnectable.Attach((new MultiInterfaceObject())->GetIInterface());
    InterfacePtr<IVariant> unconnectableValue = InterfaceValue(unconnectable.Get());
    IParameter* parameter =
        MakeParameter("other", TYPE_FLOAT, IBeta::IID, nullptr, 0, m_floatValue.Get(), nullptr);
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->SetValue(unconnectableValue.Get()), STATUS_ERROR);
    EXPECT_EQ(FloatOf(ValueOf(parameter, IParameter::CURRENT_VALUE).Get()), 0.5f);
    EXPECT_FALSE(IsModified(parameter));
    // Deleted by hand because MakeParameter returns a plain pointer. With the parameter gone, the
    // reference count at the end of the test also shows that the refused SetValue left no
    // reference behind.
    DeleteParameter(parameter);

    // A parameter whose current value holds a source keeps that source, still
    // connected, when it is refused one that feeds another parameter.
    const InterfacePtr<TestValueSource> held =
        NewTestValueSource({{"gain", TYPE_FLOAT, FloatValue(1.f)}});
    const InterfacePtr<IVariant> heldValue = InterfaceValue(held->GetIInterface());
    OwnedParameter holder = MakeOuter(m_floatValue.Get(), nullptr);
    ASSERT_EQ(holder->SetValue(heldValue.Get()), STATUS_OK);
    EXPECT_EQ(holder->SetValue(m_sourceValue.Get()), STATUS_INVALID_OPERATION);
    EXPECT_EQ(ObjectOf(ValueOf(holder.Get(), IParameter::CURRENT_VALUE).Get()).Get(),
              held->GetIInterface());
    EXPECT_EQ(ConnectedParameterOf(held.Get()), holder.Get());
    EXPECT_EQ(ConnectedParameterOf(m_source.Get()), first.Get());
    // Nor is the source let go by a value that cannot be copied.
    InterfacePtr<ForeignVariant> unreadable;
    unreadable.Attach(new ForeignVariant());
    // Reports a type the parameter accepts, so the refusal comes from reading the value and not
    // from its type. The test asks only for some failure, not for a particular status.
    unreadable->m_reportedType = TYPE_FLOAT;
    EXPECT_NE(holder->SetValue(unreadable.Get()), STATUS_OK);
    EXPECT_EQ(ObjectOf(ValueOf(holder.Get(), IParameter::CURRENT_VALUE).Get()).Get(),
              held->GetIInterface());
    EXPECT_EQ(holder->SetValue(m_floatValue.Get()), STATUS_OK);
    EXPECT_EQ(unconnectable->GetRefCount(), 2u);  // the test and its value
}

// A source that held itself, directly or through the sources it holds, would
// pass every change, commit and query round the circle without end.
TEST(ValueSourceCycle, ASourceIsRefusedWhereItWouldHoldItself) {
    // Length 1 is a source put into its own "next". With length 3, source 0 holds 1 and 1 holds 2,
    // and putting 0 into the "next" of 2 would close the circle.
    for (std::size_t length : {1u, 2u, 3u}) {
        SCOPED_TRACE(length);
        // A value with a null object is accepted for "next", so each source starts out holding
        // none.
        const InterfacePtr<IVariant> nothing = InterfaceValue(nullptr);
        std::vector<InterfacePtr<TestValueSource>> sources;
        std::vector<InterfacePtr<IVariant>> values;
        for (std::size_t i = 0; i < length; ++i) {
            sources.push_back(
                NewTestValueSource({{"next", TYPE_VOID, nothing, ITestValueSource::IID},
                                    {"gain", TYPE_FLOAT, FloatValue(1.f)}}));
            values.push_back(InterfaceValue(sources.back()->GetIInterface()));
        }
        // Each source holds the next one: a chain, not yet a circle.
        for (std::size_t i = 0; i + 1 < length; ++i)
            ASSERT_EQ(sources[i]->Parameter("next")->SetValue(values[i + 1].Get()), STATUS_OK);

        IParameter* closing = sources.back()->Parameter("next");
        // The front source is not connected to any parameter yet, so the refusal cannot come from
        // the rule of one parameter at a time; it has to come from noticing the circle. The checks
        // below show that neither the value nor the connection was touched.
        EXPECT_EQ(closing->SetValue(values.front().Get()), STATUS_INVALID_OPERATION);
        EXPECT_FALSE(ObjectOf(ValueOf(closing, IParameter::CURRENT_VALUE).Get()));
        EXPECT_FALSE(IsModified(closing));
        EXPECT_EQ(ConnectedParameterOf(sources.front().Get()), nullptr);

        // The chain still works: the innermost change reaches the top, which
        // feeds no parameter and commits it; commits and queries end.
        const InterfacePtr<IVariant> two = FloatValue(2.f);
        IParameter* innermost = sources.back()->Parameter("gain");
        ASSERT_EQ(innermost->SetValue(two.Get()), STATUS_OK);
        EXPECT_EQ(FloatOf(ValueOf(innermost, IParameter::COMMITTED_VALUE).Get()), 2.f);
        EXPECT_FALSE(HasModifiedParameters(sources.front().Get(), true));
        void* top = nullptr;
        ASSERT_EQ(sources.front()->Parameter("next")->QueryInterface(&IParameterExt::IID, &top),
                  STATUS_OK);
        EXPECT_EQ(static_cast<IParameterExt*>(top)->Commit(), STATUS_OK);
    }
}

// A value source of another implementation that answers queries sloppily:
// an id it lacks fails with STATUS_ERROR instead of STATUS_NO_INTERFACE, and
// the next m_failingQueries queries fail so whatever the id.
class SloppySource final
    : public ImplementInterface<SloppySource, IBeta, abi::IValueSourceConnection> {
public:
    static constexpr std::string_view ClassName = "zu::common::test::SloppySource";

    // The countdown comes first, so a forced failure hits whichever interface is asked for next,
    // even one the object has. Each failing call uses up one count and clears the output.
    // Otherwise the base class answers, and only its STATUS_NO_INTERFACE is changed.
    Status QueryInterface(const UUID* iid, void** out) noexcept override {
        if (m_failingQueries > 0) {
            --m_failingQueries;
            if (out != nullptr) *out = nullptr;
            return STATUS_ERROR;
        }
        const Status status = ImplementInterface::QueryInterface(iid, out);
        return status == STATUS_NO_INTERFACE ? STATUS_ERROR : status;
    }
    std::int32_t BetaValue() noexcept override { return 0; }
    // Connections are accepted without being recorded, so a parameter can hold this object under
    // any kind.
    Status Connect(IParameter*, std::int32_t) noexcept override { return STATUS_OK; }
    Status Disconnect(IParameter*, std::int32_t) noexcept override { return STATUS_OK; }
    Status CommitParameters(IParameter*) noexcept override {
        // Counts the commits passed inward, which lets a test tell a skipped inner commit from one
        // that was made.
        ++m_commits;
        return STATUS_OK;
    }

    int m_failingQueries = 0;
    int m_commits = 0;
};

TEST(ValueSourceConnection, AHeldObjectWhoseQueriesFailCountsAsLackingTheInterface) {
    InterfacePtr<SloppySource> source;
    source.Attach(new SloppySource());
    InterfacePtr<IVariant> sourceValue = InterfaceValue(source->GetIInterface());
    InterfacePtr<IVariant> floatValue = FloatValue(1.f);
    InterfacePtr<RecordingHandler> handler;
    handler.Attach(new RecordingHandler());
    // Keeps the SetValue below pending, so that the later Commit has an outer change to carry out.
    handler->m_commit = false;
    OwnedParameter parameter(MakeParameter("source", TYPE_FLOAT, IBeta::IID, nullptr, 0,
                                           floatValue.Get(), handler.Get()));
    ASSERT_TRUE(parameter);
    ASSERT_EQ(parameter->SetValue(sourceValue.Get()), STATUS_OK);
    ASSERT_TRUE(IsModified(parameter.Get()));

    // Finding the connection fails: only the inner commit is skipped.
    source->m_failingQueries = 1;
    EXPECT_EQ(parameter.Ext()->Commit(), STATUS_OK);
    EXPECT_EQ(source->m_failingQueries, 0);
    EXPECT_EQ(source->m_commits, 0);
    EXPECT_FALSE(IsModified(parameter.Get()));
    EXPECT_EQ(ObjectOf(ValueOf(parameter.Get(), IParameter::COMMITTED_VALUE).Get()).Get(),
              source->GetIInterface());

    // It has no IValueSource, which it reports as an error: nothing is
    // modified inside it.
    bool modified = true;
    EXPECT_EQ(parameter->IsModifiedDeep(&modified), STATUS_OK);
    EXPECT_FALSE(modified);
}

// --- Destruction ------------------------------------------------------------

TEST_F(ValueSourceChain, ADestroyedParameterLeavesNoSourceConnectedToIt) {
    // Made as a plain pointer, without an owner, so that the test can delete it in the middle and
    // look at the source afterwards.
    IParameter* outer = MakeParameter("source", TYPE_FLOAT, ITestValueSource::IID, nullptr, 0,
                                      m_sourceValue.Get(), nullptr);
    ASSERT_NE(outer, nullptr);
    ASSERT_EQ(ConnectedParameterOf(m_source.Get()), outer);
    DeleteParameter(outer);
    EXPECT_EQ(ConnectedParameterOf(m_source.Get()), nullptr);
    EXPECT_EQ(m_source->GetRefCount(), 2u);  // the test's holder and its value
}

TEST_F(ValueSourceChain, ACollectionDestroysItsParametersWithItself) {
    InterfacePtr<TestValueSource> holder = NewTestValueSource(
        {{"inner", TYPE_VOID, InterfaceValue(m_source->GetIInterface()), ITestValueSource::IID}});
    ASSERT_NE(ConnectedParameterOf(m_source.Get()), nullptr);
    // Two references belong to the fixture, its holder and its value. The other three come with
    // the "inner" parameter and go away with it, which brings the count back to 2.
    EXPECT_EQ(m_source->GetRefCount(), 5u);
    // Drops the last reference to the collection. Its parameter is destroyed with it and must
    // disconnect m_source, or that source would keep pointing to a parameter that no longer
    // exists.
    holder.Reset();
    EXPECT_EQ(ConnectedParameterOf(m_source.Get()), nullptr);
    EXPECT_EQ(m_source->GetRefCount(), 2u);
}

}  // namespace
}  // namespace zu::common::test
