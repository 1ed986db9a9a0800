/*
 * Pins down the reference counting of the owning interface pointer by comparing an object's count
 * and destructions after each operation. A fixture holds one object with its creation reference,
 * so a count of 1 means that no holder is left. The tests go from construction and assignment to
 * adopting raw pointers, then to borrowed and owning queries. Small classes with scripted or
 * failing queries cover answers that a normal object does not give, and the last test checks the
 * names of the status codes.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <utility>

#include "support/TestInterfaces.h"
#include "zu/common/api/IInterface.h"

namespace zu::common::test {
namespace {

using abi::IInterface;

// Owns the creation reference of one object, so the count is 1 plus whatever the test's holders
// keep. A test has to return the other references before it ends, or the object outlives the
// teardown and the destruction check fails.
class InterfacePtrTest : public ::testing::Test {
protected:
    int m_destructions = 0;
    MultiInterfaceObject* m_object = new MultiInterfaceObject(&m_destructions);
    IBeta* Beta() { return m_object; }
    std::uint32_t Count() { return m_object->GetIInterface()->GetRefCount(); }
    void TearDown() override {
        // Releases only while the object still exists; once it has been destroyed, even asking for
        // its interface would touch freed memory. The check below then catches both a leaked
        // reference (0) and a second destruction.
        if (m_destructions == 0) m_object->GetIInterface()->Release();
        EXPECT_EQ(m_destructions, 1);
    }
};

TEST_F(InterfacePtrTest, ConstructionCopyMoveAndResetKeepOneReferenceEach) {
    {
        // Building from a raw pointer takes a reference of its own, so the count goes from 1 to 2
        // and the creation reference stays with the fixture.
        InterfacePtr<IBeta> a(Beta());
        EXPECT_EQ(Count(), 2u);
        InterfacePtr<IBeta> b = a;
        EXPECT_EQ(Count(), 3u);
        // A move hands over the reference: `b` becomes empty and the count stays at 3.
        InterfacePtr<IBeta> c = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_EQ(Count(), 3u);
        c = a;  // same object: one reference dropped, one taken
        EXPECT_EQ(Count(), 3u);
        // Self-assignment has to leave the holder as it was; losing its reference would show as 2.
        c = c;
        EXPECT_EQ(Count(), 3u);
        c.Reset();
        EXPECT_FALSE(c);
        EXPECT_EQ(Count(), 2u);
        // A self-move may not empty the holder. The reference it keeps is the one that leaving the
        // scope gives back, from 2 to 1.
        a = std::move(a);
        EXPECT_EQ(a.Get(), Beta());
    }
    EXPECT_EQ(Count(), 1u);
}

TEST_F(InterfacePtrTest, PutAdoptsAndAttachDetachTransferWithoutCounting) {
    InterfacePtr<IBeta> holder;
    void* raw = nullptr;
    // The query adds a reference for its caller. Storing the pointer through Put adopts that
    // reference, so the count is 2 and not 3.
    ASSERT_EQ(m_object->GetIInterface()->QueryInterface(&IBeta::IID, &raw), STATUS_OK);
    *holder.Put() = static_cast<IBeta*>(raw);
    EXPECT_EQ(Count(), 2u);
    IBeta* detached = holder.Detach();
    EXPECT_FALSE(holder);
    EXPECT_EQ(Count(), 2u);
    // Attach takes over the reference that Detach gave up, so the count is 2 before and after.
    // Skipping the Attach would leak it.
    holder.Attach(detached);
    EXPECT_EQ(Count(), 2u);
    // Put releases what it held before handing out the slot.
    EXPECT_EQ(*holder.Put(), nullptr);
    EXPECT_EQ(Count(), 1u);

    InterfacePtr<IAlphaPlus> primary;
    // This slot is typed as the base interface, and what is written to it is later used as
    // IAlphaPlus. That works here because IAlphaPlus is the object's primary interface, the one
    // its base pointer belongs to.
    IInterface** slot = primary.PutInterface();
    *slot = m_object->GetIInterface();
    // Writing to the slot counted nothing, so the reference that `primary` will release is added
    // by hand.
    m_object->GetIInterface()->AddRef();
    EXPECT_EQ(primary->AlphaPlusValue(), 2);
    EXPECT_EQ(Count(), 2u);
}

// Resetting, and assigning, empty the holder before the old object's last
// reference goes, so code run by its destruction sees an empty holder.
TEST_F(InterfacePtrTest, TheHolderIsEmptyWhileTheOldObjectIsDestroyed) {
    // One way of making a holder let go of its object. `other` is used only by the two
    // assignments.
    struct Case {
        const char* name;
        void (*replace)(InterfacePtr<IBeta>& holder, InterfacePtr<IBeta>& other);
    };
    const Case cases[] = {
        {"reset", [](InterfacePtr<IBeta>& holder, InterfacePtr<IBeta>&) { holder.Reset(); }},
        {"copy", [](InterfacePtr<IBeta>& holder, InterfacePtr<IBeta>& other) { holder = other; }},
        {"move", [](InterfacePtr<IBeta>& holder,
                    InterfacePtr<IBeta>& other) { holder = std::move(other); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int destructions = 0;
        InterfacePtr<IBeta> holder;
        holder.Attach(new MultiInterfaceObject(&destructions));  // adopts the creation reference
        // Gives the assignments a live object to take over. Both holders return their references
        // at the end of the pass, so the fixture's object is back at 1 for the next case.
        InterfacePtr<IBeta> other(Beta());
        bool sawEmpty = false;
        // Runs inside the replacement, during the old object's destruction, and looks at the
        // holder from there. The captured locals are still alive at that point.
        static_cast<MultiInterfaceObject*>(holder.Get())->m_onDestroy = [&](MultiInterfaceObject&) {
            sawEmpty = !holder;
        };
        c.replace(holder, other);
        EXPECT_EQ(destructions, 1);
        EXPECT_TRUE(sawEmpty);
    }
}

// An object that owns a holder of the next object, as a link of a chain.
class ChainLink : public ImplementInterface<ChainLink, IBeta> {
public:
    static constexpr std::string_view ClassName = "zu::common::test::ChainLink";
    std::int32_t BetaValue() noexcept override { return 0; }
    InterfacePtr<IBeta> m_next;
};

// Stepping along a chain, `cursor = link->m_next`: releasing the old object
// destroys the very holder that is assigned from.
TEST(InterfacePtrAssignment, FromAHolderThatTheOldObjectOwns) {
    struct Case {
        const char* name;
        void (*assign)(InterfacePtr<IBeta>& to, InterfacePtr<IBeta>& from);
    };
    const Case cases[] = {
        {"copy", [](InterfacePtr<IBeta>& to, InterfacePtr<IBeta>& from) { to = from; }},
        {"move", [](InterfacePtr<IBeta>& to, InterfacePtr<IBeta>& from) { to = std::move(from); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int destructions = 0;
        auto* last = new MultiInterfaceObject(&destructions);
        auto* first = new ChainLink();
        first->m_next.Attach(last);  // the link owns the last object's only reference
        InterfacePtr<IBeta> cursor;
        cursor.Attach(first);
        // The cursor has the link's only reference, so the link and its `m_next` die within this
        // call. A copy takes the last object from 1 to 2, and the dying link brings it back to 1;
        // a move empties `m_next` first and stays at 1.
        c.assign(cursor, first->m_next);
        EXPECT_EQ(cursor.Get(), static_cast<IBeta*>(last));
        EXPECT_EQ(destructions, 0);
        // A failed EXPECT does not stop the test, so the object is used only if it survived the
        // assignment.
        if (destructions == 0) {
            EXPECT_EQ(last->GetIInterface()->GetRefCount(), 1u);
            cursor.Reset();
        }
        EXPECT_EQ(destructions, 1);
    }
}

// Query returns a raw pointer without a reference for the caller: the count stays at 2, the
// fixture's and the holder's. The result must not be released and is good only while something
// else keeps the object alive.
TEST_F(InterfacePtrTest, QueryBorrowsAndReportsAbsenceAsNull) {
    InterfacePtr<IBeta> holder(Beta());
    EXPECT_EQ(holder.Query<IGamma>(), static_cast<IGamma*>(m_object));
    EXPECT_EQ(holder.Query<IAlpha>(), static_cast<IAlpha*>(m_object));
    EXPECT_EQ(holder.Query<IUnrelated>(), nullptr);
    EXPECT_EQ(Count(), 2u);
    EXPECT_EQ(InterfacePtr<IBeta>().Query<IGamma>(), nullptr);
}

// An object whose query fails with a status other than "no interface".
class BrokenQuery : public ImplementInterface<BrokenQuery, IAlpha> {
public:
    static constexpr std::string_view ClassName = "zu::common::test::BrokenQuery";
    std::int32_t AlphaValue() noexcept override { return 0; }
    Status QueryInterface(const UUID*, void** out) noexcept override {
        *out = nullptr;
        return STATUS_INVALID_OPERATION;
    }
};

// Only the lack of an interface becomes null; another failing status is raised. The file is
// compared for equality, so it has to be the short header path wherever the sources are built.
TEST(InterfacePtrQuery, OtherFailuresRaiseTheQueryFailure) {
    InterfacePtr<IAlpha> holder;
    holder.Attach(new BrokenQuery());
    try {
        holder.Query<IBeta>();
        ADD_FAILURE() << "Query did not raise";
    } catch (const Exception& e) {
        EXPECT_EQ(e.GetStatus(), STATUS_INVALID_OPERATION);
        EXPECT_STREQ(e.what(), "Interface query failure.");
        EXPECT_EQ(e.GetFile(), "zu/common/api/IInterface.h");
    }
}

TEST_F(InterfacePtrTest, OwningQueriesHoldAReferenceOfTheirOwn) {
    InterfacePtr<IBeta> holder(Beta());
    {
        InterfacePtr<IGamma> gamma = holder.As<IGamma>();
        InterfacePtr<IAlpha> alpha = holder.TryAs<IAlpha>();
        EXPECT_EQ(gamma.Get(), static_cast<IGamma*>(m_object));
        EXPECT_EQ(alpha.Get(), static_cast<IAlpha*>(m_object));
        // One creation reference plus those of `holder`, `gamma` and `alpha`.
        EXPECT_EQ(Count(), 4u);
    }
    EXPECT_EQ(Count(), 2u);
    EXPECT_FALSE(holder.TryAs<IUnrelated>());
    EXPECT_EQ(Count(), 2u);
    try {
        (void)holder.As<IUnrelated>();
        ADD_FAILURE() << "As did not raise";
    } catch (const Exception& e) {
        EXPECT_EQ(e.GetStatus(), STATUS_NO_INTERFACE);
        EXPECT_EQ(e.GetFile(), "zu/common/api/IInterface.h");
    }
    EXPECT_EQ(Count(), 2u);
    EXPECT_EQ(holder.Get(), Beta());
}

// As reports an empty holder as STATUS_INVALID_OPERATION, which keeps it apart from an object that
// lacks the interface.
TEST(InterfacePtrOwningQuery, AnEmptyHolderGivesAnEmptyHolderOrRaises) {
    const InterfacePtr<IBeta> empty;
    EXPECT_FALSE(empty.TryAs<IAlpha>());
    try {
        (void)empty.As<IAlpha>();
        ADD_FAILURE() << "As did not raise";
    } catch (const Exception& e) {
        EXPECT_EQ(e.GetStatus(), STATUS_INVALID_OPERATION);
    }
}

// An object whose query answers with a chosen status and, when told to, hands
// back its own pointer with a reference whatever the status says.
class ScriptedQuery : public ImplementInterface<ScriptedQuery, IAlpha> {
public:
    static constexpr std::string_view ClassName = "zu::common::test::ScriptedQuery";
    ScriptedQuery(Status status, bool handsBackPointer)
        : m_status(status), m_handsBackPointer(handsBackPointer) {}
    std::int32_t AlphaValue() noexcept override { return 0; }
    Status QueryInterface(const UUID*, void** out) noexcept override {
        *out = nullptr;
        if (m_handsBackPointer) {
            // The reference that goes with the returned pointer. It is added even when the status
            // is a failure, so the caller has to drop it then.
            AddRef();
            *out = static_cast<IAlpha*>(this);
        }
        return m_status;
    }

private:
    Status m_status;
    bool m_handsBackPointer;
};

// Whatever a sloppy implementation answers, TryAs gives an empty holder, As
// raises the status (a success without a pointer as the lack of the
// interface), and no reference is lost or left behind.
TEST(InterfacePtrOwningQuery, FailedQueriesLeaveNoReferenceBehind) {
    // `raised` differs from `status` only in the last row, where success without a pointer turns
    // into STATUS_NO_INTERFACE.
    struct Case {
        Status status;
        bool handsBackPointer;
        Status raised;
    };
    const Case cases[] = {
        {STATUS_NO_INTERFACE, false, STATUS_NO_INTERFACE},
        {STATUS_NO_INTERFACE, true, STATUS_NO_INTERFACE},
        {STATUS_ERROR, true, STATUS_ERROR},
        {STATUS_INVALID_OPERATION, false, STATUS_INVALID_OPERATION},
        {STATUS_OK, false, STATUS_NO_INTERFACE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << StatusToString(c.status) << " pointer " << c.handsBackPointer);
        InterfacePtr<IAlpha> holder;
        holder.Attach(new ScriptedQuery(c.status, c.handsBackPointer));
        EXPECT_FALSE(holder.TryAs<IBeta>());
        // Only the holder's reference may remain. With a pointer handed back the query raises the
        // count from 1 to 2, and TryAs has to bring it down again although the status was a
        // failure.
        EXPECT_EQ(holder->GetRefCount(), 1u);
        try {
            (void)holder.As<IBeta>();
            ADD_FAILURE() << "As did not raise";
        } catch (const Exception& e) {
            EXPECT_EQ(e.GetStatus(), c.raised);
        }
        EXPECT_EQ(holder->GetRefCount(), 1u);
    }
}

TEST(StatusToString, NamesTheSevenCodesAndNothingElse) {
    const std::pair<Status, std::string_view> names[] = {
        {STATUS_OK, "STATUS_OK"},
        {STATUS_ERROR, "STATUS_ERROR"},
        {STATUS_NO_INTERFACE, "STATUS_NO_INTERFACE"},
        {STATUS_INVALID_ARGUMENT, "STATUS_INVALID_ARGUMENT"},
        {STATUS_INVALID_OPERATION, "STATUS_INVALID_OPERATION"},
        {STATUS_NOT_IMPLEMENTED, "STATUS_NOT_IMPLEMENTED"},
        {STATUS_NOT_FOUND, "STATUS_NOT_FOUND"},
        {static_cast<Status>(7), "unknown status"},
        {static_cast<Status>(-1), "unknown status"},
    };
    for (const auto& [status, name] : names) EXPECT_EQ(StatusToString(status), name);
    // Compiles only if the lookup can run at compile time.
    static_assert(std::string_view(StatusToString(STATUS_NOT_FOUND)) == "STATUS_NOT_FOUND");
}

}  // namespace
}  // namespace zu::common::test
