/*
 * Exercises Variant through the IVariant interface: what it holds after each call, how copying,
 * cloning and moving differ, how references to a held object are counted, and how often memory is
 * allocated. The per-code tests hand a generic lambda to ForEachValueCase; the Case type it
 * receives supplies the code, value type and member pointers that SetTyped, GetTyped and
 * ExpectHolds work with. Interface values need reference counts to be judged, so
 * VariantInterfaceTest checks them apart, with one counted object per test. ForeignVariant stands
 * in for a source of another implementation, whose reported type and status a test can set. A
 * refused call is checked twice: by its status, and by reading back what the variant held before.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "support/AllocationHooks.h"
#include "support/ForeignVariant.h"
#include "support/LibraryObjects.h"
#include "support/TestInterfaces.h"
#include "support/ValueCases.h"
#include "variant/Variant.h"
#include "zu/common/api/ZuCommon.h"

namespace zu::common::test {
namespace {

using abi::ICloneable;
using abi::IInterface;
using abi::ISerializable;
using abi::IVariant;

// The start value -1 is no code a variant reports, so after a failed GetType the caller's
// comparison fails as well instead of passing by chance.
std::int64_t TypeOf(IVariant* variant) {
    std::int64_t type = -1;
    EXPECT_EQ(variant->GetType(&type), STATUS_OK);
    return type;
}

// Used in if constexpr inside generic lambdas, where the skipped branch is not instantiated for
// the interface case. The helpers in that branch therefore need not compile for object pointers.
template <class Case>
constexpr bool IsInterfaceCase = std::is_same_v<typename Case::KindTag, InterfaceKind>;

// Reads the case's value from the variant and compares it bit for bit.
template <class Case>
void ExpectHolds(IVariant* variant, const typename Case::Value& expected) {
    // The code is only an EXPECT, so a wrong code still lets the read below run and show which
    // status it gives.
    EXPECT_EQ(TypeOf(variant), Case::kCode);
    typename Case::Value actual{};
    // ASSERT leaves this helper alone, not the calling test; it keeps an unread value from being
    // compared.
    ASSERT_EQ(GetTyped<Case>(variant, &actual), STATUS_OK);
    // Bits are compared rather than values because == would call a NaN different from itself and
    // -0.0 equal to 0.0.
    EXPECT_TRUE(SameBits(actual, expected));
}

TEST(VariantValues, EveryCodeKeepsItsEdgeValuesTypeAndSizes) {
    // An ASSERT that fails in the lambda ends the call for that one code; the remaining codes are
    // still run.
    ForEachValueCase([](auto c) {
        using Case = decltype(c);
        if constexpr (!IsInterfaceCase<Case>) {
            SCOPED_TRACE(DataTypeToString(Case::kCode));
            const auto values = EdgeValues<Case>();
            // An empty list would let the loop below pass without checking anything.
            ASSERT_FALSE(values.empty());
            for (const auto& value : values) {
                // Each value gets a new variant, so no result can come from the value set before
                // it.
                const InterfacePtr<IVariant> variant = NewVariant();
                ASSERT_EQ(SetTyped<Case>(variant.Get(), value), STATUS_OK);
                ExpectHolds<Case>(variant.Get(), value);
                bool holds = false;
                EXPECT_EQ(variant->HoldsValue(&holds), STATUS_OK);
                EXPECT_TRUE(holds);

                std::uint64_t count = 0, size = 0, bytes = 0;
                EXPECT_EQ(variant->GetElementCount(&count), STATUS_OK);
                EXPECT_EQ(variant->GetElementSize(&size), STATUS_OK);
                EXPECT_EQ(variant->GetByteSize(&bytes), STATUS_OK);
                // An array's count depends on the value set, while the other kinds have a count
                // fixed by their code.
                if constexpr (std::is_same_v<typename Case::KindTag, ArrayKind>)
                    EXPECT_EQ(count, value.size());
                else
                    EXPECT_EQ(count, Case::kElementCount);
                EXPECT_EQ(size, sizeof(typename Case::Element));
                // The three sizes have to agree: ten int32 elements of 4 bytes each, for example,
                // give 40 bytes.
                EXPECT_EQ(bytes, count * size);
            }
        }
    });
}

// One value per code is sent from the same source through CopyFrom, CloneFrom, MoveFrom, MakeCopy
// and Clone, and then from a foreign source. The source is never refilled, so each step also
// relies on the one before having left it intact.
TEST(VariantValues, EveryCodeTravelsThroughEveryCopyOperation) {
    ForEachValueCase([](auto c) {
        using Case = decltype(c);
        if constexpr (!IsInterfaceCase<Case>) {
            SCOPED_TRACE(DataTypeToString(Case::kCode));
            const typename Case::Value value = EdgeValues<Case>().front();
            const InterfacePtr<IVariant> source = NewVariant();
            ASSERT_EQ(SetTyped<Case>(source.Get(), value), STATUS_OK);

            // The three calls share one signature, which lets their member pointers form a single
            // list and run through the same checks.
            for (auto fill : {&IVariant::CopyFrom, &IVariant::CloneFrom, &IVariant::MoveFrom}) {
                const InterfacePtr<IVariant> target = NewVariant();
                ASSERT_EQ(target->SetInt32(7), STATUS_OK);  // replaced whatever it held
                ASSERT_EQ((target.Get()->*fill)(source.Get()), STATUS_OK);
                ExpectHolds<Case>(target.Get(), value);
                // Moving takes nothing away from a source that holds a plain value. Only a held
                // interface reference is taken over, which leaves its source void (see the
                // VariantInterfaceTest on moving).
                ExpectHolds<Case>(source.Get(), value);  // also after MoveFrom
            }
            InterfacePtr<IVariant> copy;
            ASSERT_EQ(source->MakeCopy(copy.Put()), STATUS_OK);
            ExpectHolds<Case>(copy.Get(), value);
            InterfacePtr<IVariant> clone;
            // Clone comes from ICloneable and writes an IInterface pointer, hence PutInterface
            // here where MakeCopy takes Put.
            ASSERT_EQ(source->Clone(clone.PutInterface()), STATUS_OK);
            ExpectHolds<Case>(clone.Get(), value);
            // The caller owns the only reference to a new clone; a higher count would mean it is
            // never destroyed.
            EXPECT_EQ(clone->GetRefCount(), 1u);

            // A source of another implementation is read through its getters.
            ForeignVariant foreign;
            // The value goes into the inner variant, and the copy below is made from the wrapper
            // around it.
            ASSERT_EQ(SetTyped<Case>(foreign.Inner(), value), STATUS_OK);
            const InterfacePtr<IVariant> fromForeign = NewVariant();
            ASSERT_EQ(fromForeign->CopyFrom(&foreign), STATUS_OK);
            ExpectHolds<Case>(fromForeign.Get(), value);
        }
    });
}

// Asks a variant holding heldCode for Asked's value: the null check comes
// before the code check, and a refused getter leaves its out untouched.
template <class Asked>
void ExpectGetterRefusesOtherCodes(IVariant* variant, std::int32_t heldCode) {
    // The trace names both codes, since one failure line here serves every held and asked pair.
    SCOPED_TRACE(std::string(DataTypeToString(heldCode)) + " asked as " +
                 DataTypeToString(Asked::kCode));
    // Arrays have two getters, Get copying into the caller's buffer and GetData handing out an
    // address, each with a count. The other kinds have one getter with one out.
    if constexpr (std::is_same_v<typename Asked::KindTag, ArrayKind>) {
        typename Asked::Element buffer[1] = {};
        // A known pattern fills the buffer so that even a write of zeros by a refused getter shows
        // up.
        std::memset(buffer, 0x5a, sizeof buffer);
        // Starting at the buffer's own address gives GetData's out a recognisable value to be left
        // alone.
        const typename Asked::Element* data = buffer;
        std::uint64_t count = 99;
        // The null checks run for equal codes too: a null out is an invalid argument whether or
        // not the code matches.
        EXPECT_EQ((variant->*Asked::Get)(nullptr, &count), STATUS_INVALID_ARGUMENT);
        EXPECT_EQ((variant->*Asked::GetData)(nullptr, &count), STATUS_INVALID_ARGUMENT);
        // Where the codes are equal the getter would succeed, and it could then write more than
        // the one element the buffer has room for.
        if (Asked::kCode != heldCode) {
            EXPECT_EQ((variant->*Asked::Get)(buffer, &count), STATUS_INVALID_OPERATION);
            EXPECT_EQ((variant->*Asked::GetData)(&data, &count), STATUS_INVALID_OPERATION);
            EXPECT_EQ(data, buffer);
            EXPECT_EQ(count, 99u);
            unsigned char expected[sizeof buffer];
            std::memset(expected, 0x5a, sizeof expected);
            EXPECT_EQ(std::memcmp(buffer, expected, sizeof buffer), 0);
        }
    } else {
        using Out = typename Asked::Value;
        Out out;
        // The whole object is filled as raw bytes, padding included, because the comparison at the
        // end covers all of them.
        std::memset(static_cast<void*>(&out), 0x5a, sizeof out);
        Out before;
        // The reference copy is made with memcpy, since an assignment need not carry over padding
        // bytes and memcmp could then report a difference nobody wrote.
        std::memcpy(static_cast<void*>(&before), static_cast<const void*>(&out), sizeof out);
        EXPECT_EQ((variant->*Asked::Get)(nullptr), STATUS_INVALID_ARGUMENT);
        if (Asked::kCode != heldCode) {
            EXPECT_EQ((variant->*Asked::Get)(&out), STATUS_INVALID_OPERATION);
            EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
        }
    }
}

TEST(VariantValues, GettersRefuseEveryOtherCodeWithoutTouchingTheirOut) {
    // One check per asked code, built once, so the held x asked pairs are a
    // run-time loop rather than a compile-time square.
    std::vector<void (*)(IVariant*, std::int32_t)> askEveryCode;
    // The interface case is left out as a held value but stays in this list, so GetInterface too
    // must refuse the codes held below.
    ForEachValueCase([&](auto asked) {
        askEveryCode.push_back(&ExpectGetterRefusesOtherCodes<decltype(asked)>);
    });
    ForEachValueCase([&](auto held) {
        using Held = decltype(held);
        if constexpr (!IsInterfaceCase<Held>) {
            const InterfacePtr<IVariant> variant = NewVariant();
            ASSERT_EQ(SetTyped<Held>(variant.Get(), EdgeValues<Held>().front()), STATUS_OK);
            // The list includes the held code itself; for that pair the helper does just the null
            // checks.
            for (auto ask : askEveryCode) ask(variant.Get(), Held::kCode);
        }
    });
}

// Each out starts with a value that differs from the expected answer, so a query that returns
// STATUS_OK without writing is noticed.
TEST(VariantValues, ANewVariantHoldsNothingAndAnswersEveryGetterWithInvalidOperation) {
    const InterfacePtr<IVariant> variant = NewVariant();
    EXPECT_EQ(TypeOf(variant.Get()), TYPE_VOID);
    bool holds = true;
    EXPECT_EQ(variant->HoldsValue(&holds), STATUS_OK);
    EXPECT_FALSE(holds);
    // The size queries succeed on a void variant and answer zero, in contrast to the value getters
    // below, which refuse.
    for (auto query :
         {&IVariant::GetElementCount, &IVariant::GetElementSize, &IVariant::GetByteSize}) {
        std::uint64_t size = 99;
        EXPECT_EQ((variant.Get()->*query)(&size), STATUS_OK);
        EXPECT_EQ(size, 0u);
        EXPECT_EQ((variant.Get()->*query)(nullptr), STATUS_INVALID_ARGUMENT);
    }
    for (auto flag : {&IVariant::HoldsValue})
        EXPECT_EQ((variant.Get()->*flag)(nullptr), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(variant->GetType(nullptr), STATUS_INVALID_ARGUMENT);
    // This loop takes in the interface case as well, because nothing has to be stored to ask for
    // it.
    ForEachValueCase([&](auto c) {
        using Case = decltype(c);
        SCOPED_TRACE(DataTypeToString(Case::kCode));
        if constexpr (std::is_same_v<typename Case::KindTag, ArrayKind>) {
            typename Case::Element buffer[1] = {};
            // The null count is not what is refused here: it is optional, so the status has to
            // come from the missing value.
            EXPECT_EQ((variant.Get()->*Case::Get)(buffer, nullptr), STATUS_INVALID_OPERATION);
        } else {
            typename Case::Value out{};
            EXPECT_EQ((variant.Get()->*Case::Get)(&out), STATUS_INVALID_OPERATION);
        }
    });
    // Clearing a variant that is void already succeeds and changes nothing.
    EXPECT_EQ(variant->Clear(), STATUS_OK);
    EXPECT_EQ(TypeOf(variant.Get()), TYPE_VOID);
}

TEST(VariantValues, EveryCodeClearsBackToVoid) {
    ForEachValueCase([](auto c) {
        using Case = decltype(c);
        if constexpr (!IsInterfaceCase<Case>) {
            SCOPED_TRACE(DataTypeToString(Case::kCode));
            const InterfacePtr<IVariant> variant = NewVariant();
            ASSERT_EQ(SetTyped<Case>(variant.Get(), EdgeValues<Case>().front()), STATUS_OK);
            EXPECT_EQ(variant->Clear(), STATUS_OK);
            EXPECT_EQ(TypeOf(variant.Get()), TYPE_VOID);
            typename Case::Value out{};
            // The getter that matched the code before Clear is refused afterwards, so the value is
            // gone along with its type.
            EXPECT_EQ(GetTyped<Case>(variant.Get(), &out), STATUS_INVALID_OPERATION);
        }
    });
}

// Null input falls into three groups: matrices take it as zeros, other records refuse it, and
// strings and arrays take it as empty. One variant runs through all three, so each check also
// depends on what the step before left in it.
TEST(VariantValues, NullRecordsAndArrays) {
    const InterfacePtr<IVariant> variant = NewVariant();
    // A null matrix stands for all zeros, under every matrix code.
    ASSERT_EQ(variant->SetMatrix3Float(nullptr), STATUS_OK);
    Matrix<float, 3, 3> matrix3;
    ASSERT_EQ(variant->GetMatrix3Float(&matrix3), STATUS_OK);
    for (float element : matrix3.elements) EXPECT_EQ(element, 0.f);
    ASSERT_EQ(variant->SetMatrix4Double(nullptr), STATUS_OK);
    Matrix<double, 4, 4> matrix4;
    ASSERT_EQ(variant->GetMatrix4Double(&matrix4), STATUS_OK);
    for (double element : matrix4.elements) EXPECT_EQ(element, 0.0);
    EXPECT_EQ(TypeOf(variant.Get()), TYPE_MATRIX4_DOUBLE);

    // Other records have no null form: refused, nothing changes.
    EXPECT_EQ(variant->SetVec3Float(nullptr), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(variant->SetNormalDouble(nullptr), STATUS_INVALID_ARGUMENT);
    // Still the code of the last matrix set: neither refused call replaced it.
    EXPECT_EQ(TypeOf(variant.Get()), TYPE_MATRIX4_DOUBLE);

    // A null address stores an empty string or array whatever the count.
    ASSERT_EQ(variant->SetString(nullptr, 5), STATUS_OK);
    EXPECT_EQ(TypeOf(variant.Get()), TYPE_STRING);
    std::uint64_t count = 99;
    EXPECT_EQ(variant->GetElementCount(&count), STATUS_OK);
    EXPECT_EQ(count, 0u);
    // After this read only the count is checked; the test does not settle which address an empty
    // string reports.
    const char* text = nullptr;
    EXPECT_EQ(variant->GetStringData(&text, &count), STATUS_OK);
    EXPECT_EQ(count, 0u);
    ASSERT_EQ(variant->SetArrayFloat(nullptr, 3), STATUS_OK);
    EXPECT_EQ(TypeOf(variant.Get()), TYPE_ARRAY_FLOAT);
    // The count variable now receives bytes. Three floats would be 12 bytes, but with a null
    // address the array is empty and the answer is 0.
    EXPECT_EQ(variant->GetByteSize(&count), STATUS_OK);
    EXPECT_EQ(count, 0u);
}

// Each setter gets two impossible counts together with a real address, so a refusal can only be
// due to the count. The int32 held beforehand must survive both.
TEST(VariantValues, CountsNoArrayCanHaveAreRefusedAndChangeNothing) {
    // Counts whose bytes exceed the address space; those that are a multiple
    // of 2^64 bytes would make the copied range wrap around to nothing.
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; for that, the
        // arrays they name have to be static.
        Status (*set)(IVariant*, std::uint64_t);
        // For the arrays this is 2^64 divided by the element size: 2^62 int32 elements of 4 bytes,
        // or 2^61 int64 elements of 8, make 2^64 bytes, which is 0 in 64-bit arithmetic. For a
        // string, 2^63 characters do not wrap but are still more than an object can span.
        std::uint64_t wrappingCount;
    };
    static const char text[] = "abc";
    static const std::int32_t int32s[] = {1};
    static const std::uint32_t uint32s[] = {1};
    static const std::int64_t int64s[] = {1};
    static const std::uint64_t uint64s[] = {1};
    static const float floats[] = {1.f};
    static const double doubles[] = {1.0};
    const std::vector<Case> cases = {
        {"string", [](IVariant* v, std::uint64_t n) { return v->SetString(text, n); },
         std::uint64_t{1} << 63},
        {"int32", [](IVariant* v, std::uint64_t n) { return v->SetArrayInt32(int32s, n); },
         std::uint64_t{1} << 62},
        {"uint32", [](IVariant* v, std::uint64_t n) { return v->SetArrayUInt32(uint32s, n); },
         std::uint64_t{1} << 62},
        {"int64", [](IVariant* v, std::uint64_t n) { return v->SetArrayInt64(int64s, n); },
         std::uint64_t{1} << 61},
        {"uint64", [](IVariant* v, std::uint64_t n) { return v->SetArrayUInt64(uint64s, n); },
         std::uint64_t{1} << 61},
        {"float", [](IVariant* v, std::uint64_t n) { return v->SetArrayFloat(floats, n); },
         std::uint64_t{1} << 62},
        {"double", [](IVariant* v, std::uint64_t n) { return v->SetArrayDouble(doubles, n); },
         std::uint64_t{1} << 61},
    };
    const InterfacePtr<IVariant> variant = NewVariant();
    ASSERT_EQ(variant->SetInt32(-5), STATUS_OK);
    for (const Case& c : cases) {
        for (std::uint64_t count : {c.wrappingCount, kLargest}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(count));
            EXPECT_EQ(c.set(variant.Get(), count), STATUS_INVALID_ARGUMENT);
            std::int32_t value = 0;
            // A successful GetInt32 shows the type survived too, since the getter refuses any
            // other code.
            EXPECT_EQ(variant->GetInt32(&value), STATUS_OK);
            EXPECT_EQ(value, -5);
        }
        // The same setter still takes a count that exists.
        EXPECT_EQ(c.set(variant.Get(), 1), STATUS_OK) << c.name;
        // The accepted call above replaced the int32, so it is put back for the next row.
        ASSERT_EQ(variant->SetInt32(-5), STATUS_OK);
    }
}

TEST(VariantValues, StringsKeepEmbeddedZerosAndCopyExactlyTheirLength) {
    const InterfacePtr<IVariant> variant = NewVariant();
    // The explicit length 3 matters: built from the literal alone, the string would end at the
    // embedded zero.
    const std::string text("a\0c", 3);
    ASSERT_EQ(variant->SetString(text.data(), text.size()), STATUS_OK);
    // The two bytes behind the copied three act as a guard. They must still be 'x' afterwards, so
    // GetString adds no terminating zero of its own.
    char buffer[5] = {'x', 'x', 'x', 'x', 'x'};
    std::uint64_t count = 0;
    ASSERT_EQ(variant->GetString(buffer, &count), STATUS_OK);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(std::string(buffer, 5), std::string("a\0cxx", 5));
    EXPECT_EQ(variant->GetString(buffer, nullptr), STATUS_OK);  // the count is optional
    const char* data = nullptr;
    ASSERT_EQ(variant->GetStringData(&data, nullptr), STATUS_OK);
    EXPECT_EQ(std::string(data, 3), text);
    EXPECT_NE(data, text.data());  // a copy
}

// An object that can be cloned, or that fails to be.
class CloneableObject : public ImplementInterface<CloneableObject, ICloneable> {
public:
    // Names the class for ImplementInterface, which receives this type as its first template
    // argument.
    static constexpr std::string_view ClassName = "zu::common::test::CloneableObject";
    // The defaults give an object that clones successfully. A status other than STATUS_OK makes
    // Clone fail, and cloneNothing makes it report success without an object.
    explicit CloneableObject(Status cloneStatus = STATUS_OK, bool cloneNothing = false)
        : m_cloneStatus(cloneStatus), m_cloneNothing(cloneNothing) {}
    // On both failing paths out is left unwritten. On success the reference that comes with new
    // passes to the caller, and the clone has the default settings, so it can be cloned in turn.
    Status Clone(IInterface** out) noexcept override {
        // Counted before the outcome is known, so failed attempts are included.
        ++m_clones;
        if (m_cloneStatus != STATUS_OK || m_cloneNothing) return m_cloneStatus;
        *out = (new CloneableObject())->GetIInterface();
        return STATUS_OK;
    }
    // Counts the calls on this object only; a clone starts again at zero.
    int m_clones = 0;

private:
    Status m_cloneStatus;
    bool m_cloneNothing;
};

// Holds one counted object and one variant for each test. m_object keeps its own reference
// throughout, so a Count() of 1 means that no variant refers to the object any more.
class VariantInterfaceTest : public ::testing::Test {
protected:
    // Declared before m_object because the object is given its address. Members are destroyed in
    // reverse order, so the counter is still there when the object's last reference goes.
    int m_destructions = 0;
    InterfacePtr<IInterface> m_object = Adopt(new MultiInterfaceObject(&m_destructions));
    InterfacePtr<IVariant> m_variant = NewVariant();

    // Attach takes over the reference that comes with new instead of adding one, so the count
    // starts at 1 and the object dies with its last holder.
    static InterfacePtr<IInterface> Adopt(MultiInterfaceObject* object) {
        InterfacePtr<IInterface> held;
        held.Attach(object->GetIInterface());
        return held;
    }
    // The result includes the fixture's own reference: one variant holding the object gives 2.
    std::uint32_t Count() const { return m_object->GetRefCount(); }
    // The result carries a reference of its own. Used as a temporary inside an EXPECT it is
    // released at the end of that statement, so a Count() on the next line does not see it.
    static InterfacePtr<IInterface> Held(IVariant* variant) {
        InterfacePtr<IInterface> held;
        EXPECT_EQ(variant->GetInterface(held.Put()), STATUS_OK);
        return held;
    }
};

TEST_F(VariantInterfaceTest, SetGetAndClearCountReferences) {
    ASSERT_EQ(m_variant->SetInterface(m_object.Get()), STATUS_OK);
    // One reference is m_object's and one the variant's.
    EXPECT_EQ(Count(), 2u);
    EXPECT_EQ(TypeOf(m_variant.Get()), TYPE_INTERFACE);
    {
        IInterface* first = nullptr;
        IInterface* second = nullptr;
        ASSERT_EQ(m_variant->GetInterface(&first), STATUS_OK);
        ASSERT_EQ(m_variant->GetInterface(&second), STATUS_OK);
        EXPECT_EQ(first, m_object.Get());
        EXPECT_EQ(Count(), 4u);  // each hands out one reference
        // The getter filled raw pointers, so both references have to be given back by hand.
        first->Release();
        second->Release();
    }
    // Setting the held object again keeps the count.
    ASSERT_EQ(m_variant->SetInterface(m_object.Get()), STATUS_OK);
    // Two again: the set took one reference and gave up the one held before. Releasing first would
    // be dangerous if the variant held the last one.
    EXPECT_EQ(Count(), 2u);
    std::uint64_t count = 0, size = 0;
    EXPECT_EQ(m_variant->GetElementCount(&count), STATUS_OK);
    EXPECT_EQ(m_variant->GetElementSize(&size), STATUS_OK);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(m_variant->Clear(), STATUS_OK);
    EXPECT_EQ(Count(), 1u);

    // Replacing it with another value or with null releases it too.
    ASSERT_EQ(m_variant->SetInterface(m_object.Get()), STATUS_OK);
    ASSERT_EQ(m_variant->SetInterface(nullptr), STATUS_OK);
    EXPECT_EQ(Count(), 1u);
    EXPECT_EQ(TypeOf(m_variant.Get()), TYPE_INTERFACE);
    // A null object is still a value: the type stays TYPE_INTERFACE with one element, where Clear
    // would give void and no elements.
    EXPECT_EQ(m_variant->GetElementCount(&count), STATUS_OK);
    EXPECT_EQ(count, 1u);
    // Starts non-null so that the null written by the getter is visible. The pointer has no
    // reference of its own, so overwriting it loses nothing.
    IInterface* none = m_object.Get();
    EXPECT_EQ(m_variant->GetInterface(&none), STATUS_OK);
    EXPECT_EQ(none, nullptr);
    ASSERT_EQ(m_variant->SetInterface(m_object.Get()), STATUS_OK);
    // Setting a value of another type has to release the object just as Clear does.
    ASSERT_EQ(m_variant->SetDouble(1.0), STATUS_OK);
    EXPECT_EQ(Count(), 1u);

    // The variant's last release lets go of the object.
    ASSERT_EQ(m_variant->SetInterface(m_object.Get()), STATUS_OK);
    m_variant.Reset();
    EXPECT_EQ(Count(), 1u);
    m_object.Reset();
    // The object is destroyed once, and only after the variant and then the fixture have let go of
    // it.
    EXPECT_EQ(m_destructions, 1);
}

// Follows one object through each way of copying by its count, then repeats the cloning calls with
// an object that can be cloned.
TEST_F(VariantInterfaceTest, CopySharesCloneClonesWhatCanBeClonedAndMoveTakesOver) {
    ASSERT_EQ(m_variant->SetInterface(m_object.Get()), STATUS_OK);
    const InterfacePtr<IVariant> target = NewVariant();

    ASSERT_EQ(target->CopyFrom(m_variant.Get()), STATUS_OK);
    EXPECT_EQ(Held(target.Get()), m_object);
    // The three holders are m_object, m_variant and target; the reference taken by Held is already
    // released.
    EXPECT_EQ(Count(), 3u);

    // Not cloneable: shared by CloneFrom and Clone as well.
    ASSERT_EQ(target->CloneFrom(m_variant.Get()), STATUS_OK);
    EXPECT_EQ(Held(target.Get()), m_object);
    // Still three, because CloneFrom released the target's earlier reference while taking the new
    // one.
    EXPECT_EQ(Count(), 3u);
    {
        InterfacePtr<IVariant> clone;
        ASSERT_EQ(m_variant->Clone(clone.PutInterface()), STATUS_OK);
        EXPECT_EQ(Held(clone.Get()), m_object);
        EXPECT_EQ(Count(), 4u);
    }

    // Emptying the target first brings the count to 2. If the move then took a reference of its
    // own and left the source's in place, the count would be 3.
    ASSERT_EQ(target->Clear(), STATUS_OK);
    ASSERT_EQ(target->MoveFrom(m_variant.Get()), STATUS_OK);
    EXPECT_EQ(Held(target.Get()), m_object);
    EXPECT_EQ(Count(), 2u);  // the reference moved
    EXPECT_EQ(TypeOf(m_variant.Get()), TYPE_VOID);

    // A cloneable object is cloned by CloneFrom and Clone, shared by MakeCopy.
    auto* cloneable = new CloneableObject();
    // This constructor adds a reference, so the one that came with new is released next. The raw
    // pointer stays usable for reading m_clones as long as original lives.
    const InterfacePtr<IInterface> original(cloneable->GetIInterface());
    cloneable->Release();
    ASSERT_EQ(m_variant->SetInterface(original.Get()), STATUS_OK);
    ASSERT_EQ(target->CloneFrom(m_variant.Get()), STATUS_OK);
    const InterfacePtr<IInterface> cloned = Held(target.Get());
    EXPECT_NE(cloned, original);
    EXPECT_EQ(cloned->GetRefCount(), 2u);  // the target's and ours
    EXPECT_EQ(cloneable->m_clones, 1);
    InterfacePtr<IVariant> deep;
    ASSERT_EQ(m_variant->Clone(deep.PutInterface()), STATUS_OK);
    EXPECT_NE(Held(deep.Get()), original);
    InterfacePtr<IVariant> shallow;
    ASSERT_EQ(m_variant->MakeCopy(shallow.Put()), STATUS_OK);
    EXPECT_EQ(Held(shallow.Get()), original);
    // CloneFrom and Clone made one clone each; MakeCopy shared the original and added none.
    EXPECT_EQ(cloneable->m_clones, 2);
}

// The source holds an object that cannot deliver a clone and the target holds another object.
// CloneFrom must keep the target's object, and Clone must give out nothing.
TEST_F(VariantInterfaceTest, AFailingCloneLeavesTheTargetAsItWas) {
    struct Case {
        const char* name;
        Status cloneStatus;
        bool cloneNothing;
        Status expected;
    };
    // A failing status is passed on as it is. Success without an object becomes STATUS_ERROR, as
    // there is nothing to store.
    for (const Case& c :
         {Case{"clone fails", STATUS_NOT_IMPLEMENTED, false, STATUS_NOT_IMPLEMENTED},
          Case{"clone gives nothing", STATUS_OK, true, STATUS_ERROR}}) {
        SCOPED_TRACE(c.name);
        InterfacePtr<IInterface> failing;
        failing.Attach((new CloneableObject(c.cloneStatus, c.cloneNothing))->GetIInterface());
        ASSERT_EQ(m_variant->SetInterface(failing.Get()), STATUS_OK);
        const InterfacePtr<IVariant> target = NewVariant();
        ASSERT_EQ(target->SetInterface(m_object.Get()), STATUS_OK);
        EXPECT_EQ(target->CloneFrom(m_variant.Get()), c.expected);
        EXPECT_EQ(Held(target.Get()), m_object);
        InterfacePtr<IInterface> clone;
        EXPECT_EQ(m_variant->Clone(clone.Put()), c.expected);
        EXPECT_FALSE(clone);
        // A reference taken for the attempt and not returned would show here as a count of 3.
        EXPECT_EQ(failing->GetRefCount(), 2u);  // ours and the source's: nothing leaked
    }
}

// Covers the sources that are not ordinary: null is refused, the variant itself succeeds without
// effect, and a void one succeeds by making the target void.
TEST(VariantCopy, NullSelfAndVoidSources) {
    const InterfacePtr<IVariant> variant = NewVariant();
    ASSERT_EQ(variant->SetUInt64(std::numeric_limits<std::uint64_t>::max()), STATUS_OK);
    for (auto fill : {&IVariant::CopyFrom, &IVariant::CloneFrom, &IVariant::MoveFrom}) {
        EXPECT_EQ((variant.Get()->*fill)(nullptr), STATUS_INVALID_ARGUMENT);
        // MoveFrom on itself matters most: emptying the source after the move would wipe out the
        // value just stored.
        EXPECT_EQ((variant.Get()->*fill)(variant.Get()), STATUS_OK);
        std::uint64_t value = 0;
        EXPECT_EQ(variant->GetUInt64(&value), STATUS_OK);
        EXPECT_EQ(value, std::numeric_limits<std::uint64_t>::max());
    }
    EXPECT_EQ(variant->MakeCopy(nullptr), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(variant->Clone(nullptr), STATUS_INVALID_ARGUMENT);
    const InterfacePtr<IVariant> empty = NewVariant();
    EXPECT_EQ(variant->CopyFrom(empty.Get()), STATUS_OK);
    EXPECT_EQ(TypeOf(variant.Get()), TYPE_VOID);
}

// Every row runs with all three fill calls. Whatever the source reports, the target must keep its
// string and the source its double, even under MoveFrom.
TEST(VariantCopy, ForeignSourcesThatCannotBeReadLeaveTheTargetUnchanged) {
    struct Case {
        const char* name;
        // Empty in the row where GetType fails and there is no code to report.
        std::optional<std::int64_t> reportedType;
        Status getTypeStatus;
        Status expected;
    };
    // The expected status shows where the copy stops. A code that cannot be stored gives
    // STATUS_ERROR, and a failing GetType or getter has its own status passed on. The code beyond
    // 32 bits has TYPE_INT32 in its low half, so narrowing it before the check would wrongly
    // accept it as an int32.
    const std::vector<Case> cases = {
        {"TYPE_ENUM", TYPE_ENUM, STATUS_OK, STATUS_ERROR},
        {"TYPE_ARRAY_STRING", TYPE_ARRAY_STRING, STATUS_OK, STATUS_ERROR},
        {"code 65", 65, STATUS_OK, STATUS_ERROR},
        {"code -1", -1, STATUS_OK, STATUS_ERROR},
        {"code beyond 32 bits", std::int64_t{1} << 32 | TYPE_INT32, STATUS_OK, STATUS_ERROR},
        {"GetType fails", std::nullopt, STATUS_NOT_IMPLEMENTED, STATUS_NOT_IMPLEMENTED},
        // The source claims a code whose getter then refuses.
        {"claims TYPE_INT32", TYPE_INT32, STATUS_OK, STATUS_INVALID_OPERATION},
        {"claims TYPE_ARRAY_INT64", TYPE_ARRAY_INT64, STATUS_OK, STATUS_INVALID_OPERATION},
        {"claims TYPE_INTERFACE", TYPE_INTERFACE, STATUS_OK, STATUS_INVALID_OPERATION},
    };
    for (const Case& c : cases) {
        for (auto fill : {&IVariant::CopyFrom, &IVariant::CloneFrom, &IVariant::MoveFrom}) {
            SCOPED_TRACE(c.name);
            ForeignVariant foreign;
            // The inner variant really holds a double, which is why its getters refuse the int32,
            // array and interface codes claimed in the last rows.
            ASSERT_EQ(foreign.Inner()->SetDouble(2.5), STATUS_OK);
            foreign.m_reportedType = c.reportedType;
            foreign.m_getTypeStatus = c.getTypeStatus;
            const InterfacePtr<IVariant> target = NewVariant();
            ASSERT_EQ(target->SetString("kept", 4), STATUS_OK);
            EXPECT_EQ((target.Get()->*fill)(&foreign), c.expected);
            const char* data = nullptr;
            std::uint64_t count = 0;
            ASSERT_EQ(target->GetStringData(&data, &count), STATUS_OK);
            EXPECT_EQ(std::string(data, count), "kept");
            double source = 0;
            EXPECT_EQ(foreign.Inner()->GetDouble(&source), STATUS_OK);
            EXPECT_EQ(source, 2.5);
        }
    }
}

// Nothing is set in the foreign variant, so it reports void. The copy then has no getter to call
// and simply drops the target's string.
TEST(VariantCopy, AVoidSourceIsNotReadBeyondItsCode) {
    ForeignVariant foreign;
    const InterfacePtr<IVariant> target = NewVariant();
    ASSERT_EQ(target->SetString("gone", 4), STATUS_OK);
    EXPECT_EQ(target->CopyFrom(&foreign), STATUS_OK);
    EXPECT_EQ(foreign.m_calls, 1);  // GetType alone
    EXPECT_EQ(TypeOf(target.Get()), TYPE_VOID);
}

// With allocation failing, the calls that need memory must return STATUS_ERROR rather than throw,
// give out no object and leave the variant alone.
TEST(VariantCopy, AllocationFailureChangesNothing) {
    const InterfacePtr<IVariant> variant = NewVariant();
    const std::string longText(200, 'x');
    ASSERT_EQ(variant->SetInt32(-5), STATUS_OK);
    const InterfacePtr<IVariant> source = NewVariant();
    ASSERT_EQ(source->SetString(longText.data(), longText.size()), STATUS_OK);
    // Results are stored here and checked after the scope, because the assertions themselves may
    // allocate while allocation is failing.
    Status emptyStatus, setStatus, copyStatus, cloneStatus, makeCopyStatus;
    InterfacePtr<IVariant> clone, copy;
    {
        const AllocationFailure failure;
        // This call succeeds and replaces the -5, so the last check of the test expects
        // TYPE_ARRAY_INT64: that is what the failed set and copy after it had to preserve.
        emptyStatus = variant->SetArrayInt64(nullptr, 0);  // needs no memory
        setStatus = variant->SetString(longText.data(), longText.size());
        copyStatus = variant->CopyFrom(source.Get());
        cloneStatus = source->Clone(clone.PutInterface());
        makeCopyStatus = source->MakeCopy(copy.Put());
    }
    EXPECT_EQ(emptyStatus, STATUS_OK);
    EXPECT_EQ(setStatus, STATUS_ERROR);
    EXPECT_EQ(copyStatus, STATUS_ERROR);
    EXPECT_EQ(cloneStatus, STATUS_ERROR);
    EXPECT_EQ(makeCopyStatus, STATUS_ERROR);
    EXPECT_FALSE(clone);
    EXPECT_FALSE(copy);
    EXPECT_EQ(TypeOf(variant.Get()), TYPE_ARRAY_INT64);
}

TEST(VariantMemory, AThreadsDestroyedVariantsServeItsNextCopies) {
    const std::string longText(1024, 'z');
    const InterfacePtr<IVariant> source = NewVariant();
    ASSERT_EQ(source->SetString(longText.data(), longText.size()), STATUS_OK);
    InterfacePtr<IInterface> clone;
    ASSERT_EQ(source->Clone(clone.Put()), STATUS_OK);
    // Giving the first clone back on this thread is what sets up the reuse; without it the next
    // Clone would have no block to take.
    clone.Reset();
    // The clone's object comes from the block just given back: only its text
    // is allocated (a Windows thread keeps no blocks: object and text).
#if defined(_WIN32)
    constexpr std::uint64_t kCloneAllocations = 2;
#else
    constexpr std::uint64_t kCloneAllocations = 1;
#endif
    // Created only now, so the first clone's allocations do not count.
    const AllocationCounter counter;
    ASSERT_EQ(source->Clone(clone.Put()), STATUS_OK);
    EXPECT_EQ(counter.Count(), kCloneAllocations);
    auto* copy = clone.Query<IVariant>();
    ASSERT_NE(copy, nullptr);
    const char* data = nullptr;
    std::uint64_t length = 0;
    ASSERT_EQ(copy->GetStringData(&data, &length), STATUS_OK);
    EXPECT_EQ(std::string(data, length), longText);
    // A new Variant of the creation function still comes from the heap.
    const AllocationCounter creationCounter;
    EXPECT_TRUE(NewVariant());
    EXPECT_EQ(creationCounter.Count(), 1u);

    // Variants made on one thread and destroyed on others, which copy and so
    // keep blocks until they end and then give them back (the leak checkers
    // see any that is not).
    std::vector<InterfacePtr<IVariant>> made;
    for (int i = 0; i < 40; ++i) made.push_back(NewVariant());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it; made and source are shared
        // by reference.
        threads.emplace_back([&made, &source, t] {
            // The step of 4 splits the vector with no overlap: thread 1 resets elements 1, 5, 9 up
            // to 37. No element is touched by two threads, so no lock is needed.
            for (int i = t; i < 40; i += 4) made[i].Reset();
            for (int i = 0; i < 20; ++i) {
                InterfacePtr<IVariant> local;
                // All four threads copy from the same source at once, which nobody changes
                // meanwhile. Each local copy dies at the end of its round.
                EXPECT_EQ(source->MakeCopy(local.Put()), STATUS_OK);
                EXPECT_EQ(local->SetInt32(i), STATUS_OK);
            }
        });
    }
    // The threads refer to made and source, so they have to end before those go out of scope.
    for (std::thread& thread : threads) thread.join();
}

TEST(VariantCopy, SettingAndGettingInlineValuesAllocatesNothing) {
    const InterfacePtr<IVariant> variant = NewVariant();
    int destructions = 0;
    InterfacePtr<IInterface> object;
    object.Attach((new MultiInterfaceObject(&destructions))->GetIInterface());
    ASSERT_EQ(variant->SetString("x", 1), STATUS_OK);  // the policy table exists from here on

    ForEachValueCase([&](auto c) {
        using Case = decltype(c);
        // Arrays are left out because they may need memory of their own, and interfaces because
        // they are measured separately below.
        if constexpr (!std::is_same_v<typename Case::KindTag, ArrayKind> &&
                      !IsInterfaceCase<Case>) {
            SCOPED_TRACE(DataTypeToString(Case::kCode));
            const typename Case::Value value = EdgeValues<Case>().back();
            typename Case::Value out{};
            // The counter starts after value and out exist, so preparing them does not count.
            const AllocationCounter counter;
            const Status setStatus = SetTyped<Case>(variant.Get(), value);
            const Status getStatus = GetTyped<Case>(variant.Get(), &out);
            // Read before the EXPECTs, whose own allocations would otherwise be included.
            const std::uint64_t allocations = counter.Count();
            EXPECT_EQ(setStatus, STATUS_OK);
            EXPECT_EQ(getStatus, STATUS_OK);
            EXPECT_EQ(allocations, 0u);
        }
    });
    const AllocationCounter counter;
    const Status setStatus = variant->SetInterface(object.Get());
    IInterface* out = nullptr;
    const Status getStatus = variant->GetInterface(&out);
    // Setting null releases the variant's reference, and that must not allocate either.
    const Status nullStatus = variant->SetInterface(nullptr);
    const std::uint64_t allocations = counter.Count();
    EXPECT_EQ(setStatus, STATUS_OK);
    EXPECT_EQ(getStatus, STATUS_OK);
    EXPECT_EQ(nullStatus, STATUS_OK);
    EXPECT_EQ(allocations, 0u);
    ASSERT_EQ(out, object.Get());
    // Returns the reference that GetInterface handed out through the raw pointer; object still
    // keeps its own.
    out->Release();

    // The counter does see what allocates.
    const std::string longText(100, 'y');
    const AllocationCounter stringCounter;
    const Status stringStatus = variant->SetString(longText.data(), longText.size());
    EXPECT_EQ(stringCounter.Count(), 1u);
    EXPECT_EQ(stringStatus, STATUS_OK);
}

// A string or numeric array set where one of the same storage is held: its
// memory serves again when it is big enough but not more than twice as big;
// a longer or much shorter value, one taken from the held elements, or
// another storage gets memory of its own.
TEST(VariantCopy, StringsAndArraysReuseMemoryThatIsBigEnough) {
    const std::string longText(200, 'a');
    std::string numbered(100, ' ');
    // Repeating digits make the position of a piece recognisable: the one taken from offset 13
    // starts with "3456".
    for (std::size_t i = 0; i < numbered.size(); ++i) numbered[i] = static_cast<char>('0' + i % 10);
    const std::vector<std::int32_t> sixty(60, 7);
    const std::vector<std::int32_t> counting = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

    struct Case {
        const char* name;
        // Sets the value that is held first.
        std::function<Status(IVariant*)> hold;
        // Sets the new value (from the held one's elements where it wants).
        std::function<Status(IVariant*)> set;
        // Counts the allocations made during set alone, not those of hold.
        std::uint64_t allocations;
        // What the Variant holds afterwards.
        std::function<void(IVariant*)> check;
    };
    // An empty string may come with a null address, from which std::string must not be built. The
    // lambda returns a value, so it cannot use ASSERT and has to cope with a failed read.
    const auto text = [](IVariant* variant) {
        const char* data = nullptr;
        std::uint64_t count = 0;
        EXPECT_EQ(variant->GetStringData(&data, &count), STATUS_OK);
        return std::string(data != nullptr ? data : "", count);
    };
    const auto int32s = [](IVariant* variant) {
        const std::int32_t* data = nullptr;
        std::uint64_t count = 0;
        EXPECT_EQ(variant->GetArrayInt32Data(&data, &count), STATUS_OK);
        return data != nullptr ? std::vector<std::int32_t>(data, data + count)
                               : std::vector<std::int32_t>();
    };
    // These lambdas capture by reference, which holds because the strings and vectors above
    // outlive the case list.
    const auto holdNumbered = [&](IVariant* v) {
        return v->SetString(numbered.data(), numbered.size());
    };
    const auto holdCounting = [&](IVariant* v) {
        return v->SetArrayInt32(counting.data(), counting.size());
    };
    // With 100 characters held, 60 reuse the memory since 100 is not more than 120, while 40 do
    // not since 100 exceeds 80. For the ten int32 held, six fit the same way (10 against 12), and
    // sixty are too many. The three-character string counts no allocation even where an array was
    // held.
    const std::vector<Case> cases = {
        {"a shorter string", holdNumbered,
         [&](IVariant* v) { return v->SetString(longText.data(), 60); }, 0,
         [&](IVariant* v) { EXPECT_EQ(text(v), longText.substr(0, 60)); }},
        {"a string less than half as long", holdNumbered,
         [&](IVariant* v) { return v->SetString(longText.data(), 40); }, 1,
         [&](IVariant* v) { EXPECT_EQ(text(v), longText.substr(0, 40)); }},
        {"an empty string", holdNumbered, [](IVariant* v) { return v->SetString("", 0); }, 0,
         [&](IVariant* v) { EXPECT_EQ(text(v), ""); }},
        {"a string as long as the held one", holdNumbered,
         [&](IVariant* v) { return v->SetString(longText.data(), numbered.size()); }, 0,
         [&](IVariant* v) { EXPECT_EQ(text(v), longText.substr(0, numbered.size())); }},
        {"a longer string", holdNumbered,
         [&](IVariant* v) { return v->SetString(longText.data(), longText.size()); }, 1,
         [&](IVariant* v) { EXPECT_EQ(text(v), longText); }},
        {"a string from the held one's middle", holdNumbered,
         [](IVariant* v) {
             // The new value lies inside the memory about to be replaced. Its characters must be
             // copied before that memory is freed or overwritten, or the check would read
             // something else.
             const char* data = nullptr;
             std::uint64_t count = 0;
             EXPECT_EQ(v->GetStringData(&data, &count), STATUS_OK);
             return v->SetString(data + 13, 30);
         },
         1, [&](IVariant* v) { EXPECT_EQ(text(v), numbered.substr(13, 30)); }},
        {"a string where an array was held", holdCounting,
         [](IVariant* v) { return v->SetString("abc", 3); }, 0,
         [&](IVariant* v) { EXPECT_EQ(text(v), "abc"); }},
        {"a shorter array", holdCounting,
         [](IVariant* v) {
             // The array is gone by the time the check runs, so the variant has to have copied its
             // elements.
             const std::int32_t six[] = {-1, -2, -3, -4, -5, -6};
             return v->SetArrayInt32(six, 6);
         },
         0,
         [&](IVariant* v) {
             EXPECT_EQ(int32s(v), (std::vector<std::int32_t>{-1, -2, -3, -4, -5, -6}));
         }},
        {"a longer array", holdCounting,
         [&](IVariant* v) { return v->SetArrayInt32(sixty.data(), sixty.size()); }, 1,
         [&](IVariant* v) { EXPECT_EQ(int32s(v), sixty); }},
        {"an array from the held one's end", holdCounting,
         [](IVariant* v) {
             // The same hazard for an array: elements 6 to 9 of the held one become the whole new
             // value.
             const std::int32_t* data = nullptr;
             std::uint64_t count = 0;
             EXPECT_EQ(v->GetArrayInt32Data(&data, &count), STATUS_OK);
             return v->SetArrayInt32(data + 6, 4);
         },
         1,
         [&](IVariant* v) {
             EXPECT_EQ(int32s(v), (std::vector<std::int32_t>{7, 8, 9, 10}));
         }},
        {"an array of another storage", holdCounting,
         [](IVariant* v) {
             // The elements are int64 where int32 was held, so memory of its own is expected even
             // though the value is short.
             const std::int64_t two[] = {5, 6};
             return v->SetArrayInt64(two, 2);
         },
         1,
         [](IVariant* v) {
             std::int64_t out[2] = {};
             EXPECT_EQ(v->GetArrayInt64(out, nullptr), STATUS_OK);
             EXPECT_EQ(out[0], 5);
             EXPECT_EQ(out[1], 6);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InterfacePtr<IVariant> variant = NewVariant();
        ASSERT_EQ(c.hold(variant.Get()), STATUS_OK);
        // Started after hold, so only the replacing set is measured.
        const AllocationCounter counter;
        const Status status = c.set(variant.Get());
        const std::uint64_t allocations = counter.Count();
        EXPECT_EQ(status, STATUS_OK);
        EXPECT_EQ(allocations, c.allocations);
        c.check(variant.Get());
    }
}

// Whichever of the four interface ids is asked for, the creation function must give the same kind
// of object, with the same name, class id and identity rules.
TEST(VariantIdentity, ClassNameIdQueriesAndCreation) {
    for (const UUID* iid :
         {&IVariant::IID, &ICloneable::IID, &IInterface::IID, &ISerializable::IID}) {
        IInterface* created = ZU_VERSIONED(ZuCreateCommonObject)(iid);
        ASSERT_NE(created, nullptr);
        InterfacePtr<IInterface> object;
        // The created object arrives with one reference, which Attach takes over; the count of 1
        // below confirms it.
        object.Attach(created);
        EXPECT_EQ(object->GetRefCount(), 1u);
        const char* name = nullptr;
        std::uint64_t length = 0;
        EXPECT_EQ(object->GetClassName(&name, &length), STATUS_OK);
        EXPECT_EQ(std::string_view(name, length), "zu::common::Variant");
        // The length leaves out any terminating zero: "zu::common::Variant" has 19 characters.
        EXPECT_EQ(length, 19u);
        UUID classId{};
        EXPECT_EQ(object->GetClassUuid(&classId), STATUS_OK);
        EXPECT_EQ(classId, IVariant::IID);

        IVariant* variant = object.Query<IVariant>();
        ASSERT_NE(variant, nullptr);
        // IVariant and ICloneable share the address of the object's IInterface, so converting
        // either one gives the same pointer whatever id the object was created with.
        EXPECT_EQ(static_cast<IInterface*>(variant), object.Get());
        EXPECT_EQ(static_cast<IInterface*>(object.Query<ICloneable>()), object.Get());
        ISerializable* serializable = object.Query<ISerializable>();
        ASSERT_NE(serializable, nullptr);
        // ISerializable sits at another address within the object. Comparing as void pointers
        // avoids any conversion that would adjust the address and hide the difference.
        EXPECT_NE(static_cast<void*>(serializable), static_cast<void*>(variant));
        EXPECT_EQ(object.Query<IUnrelated>(), nullptr);
        // Query added no reference, so this AddRef gives 2. The count read through the other
        // interface agrees: both lead to one object with one count.
        EXPECT_EQ(serializable->AddRef(), 2u);
        EXPECT_EQ(variant->GetRefCount(), 2u);
        serializable->Release();
        // Starts as true so that the false answer must really have been written.
        bool transient = true;
        EXPECT_EQ(serializable->IsTransient(&transient), STATUS_OK);
        EXPECT_FALSE(transient);
        EXPECT_EQ(serializable->IsTransient(nullptr), STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(object->Reserved(), STATUS_NOT_IMPLEMENTED);
    }
}

// Variants used each by its own thread share one held object, whose count
// moves atomically.
TEST(VariantConcurrency, VariantsOnManyThreadsShareOneObject) {
    // A plain int will do, because the last reference is released on this thread after the others
    // have been joined.
    int destructions = 0;
    InterfacePtr<IInterface> object;
    object.Attach((new MultiInterfaceObject(&destructions))->GetIInterface());
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&object] {
            // The variants belong to the thread, and just the object they refer to is shared.
            const InterfacePtr<IVariant> variant = NewVariant();
            const InterfacePtr<IVariant> copy = NewVariant();
            for (int i = 0; i < 500; ++i) {
                // Each round ends where it began. The set adds a reference, and CloneFrom adds
                // another because this object is shared, not cloned. MoveFrom replaces the
                // variant's reference with the copy's and so drops one, and Clear drops the last.
                EXPECT_EQ(variant->SetInterface(object.Get()), STATUS_OK);
                EXPECT_EQ(copy->CloneFrom(variant.Get()), STATUS_OK);
                EXPECT_EQ(variant->MoveFrom(copy.Get()), STATUS_OK);
                EXPECT_EQ(variant->Clear(), STATUS_OK);
            }
        });
    for (std::thread& thread : threads) thread.join();
    // After 8 times 500 balanced rounds only this test's reference remains; a lost update of the
    // count would leave another number.
    EXPECT_EQ(object->GetRefCount(), 1u);
    object.Reset();
    EXPECT_EQ(destructions, 1);
}

}  // namespace
}  // namespace zu::common::test
