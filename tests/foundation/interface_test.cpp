/*
 * Tests the contract of the base interface on objects that implement several interfaces at once:
 * identity, queries, argument checks and lifetime. A table-driven fixture asks one object for
 * different ids through each of its three pointers and compares exact addresses. The remaining
 * tests follow the shared count through those pointers, during destruction, on an object that
 * ignores counting, and from several threads. A destruction counter outside the object shows when
 * and how often it died.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string_view>
#include <thread>
#include <vector>

#include "support/TestInterfaces.h"
#include "zu/common/api/IInterface.h"
#include "zu/common/api/ImplementWithMixins.h"

namespace zu::common::test {
namespace {

using abi::IInterface;

TEST(Uuid, CanonicalByteOrderFromTextGroups) {
    // 05f5a638-4245-5b61-b479-9efdef412eb4
    constexpr UUID id =
        UUID::FromGroups(0x05F5A638, 0x4245, 0x5B61, 0xB4, 0x79, 0x9EFD, 0xEF412EB4);
    // Each group is stored with its highest byte first, whatever the machine's byte order:
    // 0x05F5A638 becomes 05 f5 a6 38, and 0x4245 becomes 42 45.
    const std::uint8_t expected[16] = {0x05, 0xf5, 0xa6, 0x38, 0x42, 0x45, 0x5b, 0x61,
                                       0xb4, 0x79, 0x9e, 0xfd, 0xef, 0x41, 0x2e, 0xb4};
    EXPECT_EQ(std::memcmp(id.bytes, expected, 16), 0);
    static_assert(std::is_standard_layout_v<UUID> && sizeof(UUID) == 16);
    UUID other = id;
    EXPECT_TRUE(other == id);
    // Changes one bit of the last byte, so a comparison that stopped early would still call the
    // two equal.
    other.bytes[15] ^= 1;
    EXPECT_TRUE(other != id);
}

TEST(DeclareInterface, ChainTestWalksTheBasesUpToIInterface) {
    static_assert(IAlphaPlus::MatchesId(IAlphaPlus::IID));
    static_assert(IAlphaPlus::MatchesId(IAlpha::IID));
    static_assert(IAlphaPlus::MatchesId(IInterface::IID));
    static_assert(!IAlphaPlus::MatchesId(IBeta::IID));
    // Matching runs from derived to base only: IAlphaPlus accepts the id of IAlpha, but IAlpha
    // does not accept that of IAlphaPlus.
    static_assert(!IAlpha::MatchesId(IAlphaPlus::IID));
    static_assert(MultiInterfaceObject::Answers(IGamma::IID));
    static_assert(!MultiInterfaceObject::Answers(IUnrelated::IID));
    // The checks above are made by the compiler; at run time there is nothing left to do.
    SUCCEED();
}

// Each interface pointer of one object, and the id that must select it.
struct QueryCase {
    const char* name;
    const UUID* iid;
    int pointerIndex;  // 0 primary, 1 second, 2 third; -1 none

    // GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its
    // raw bytes.
    friend void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }
};

class InterfaceIdentity : public ::testing::TestWithParam<QueryCase> {
protected:
    int m_destructions = 0;
    MultiInterfaceObject* m_object = new MultiInterfaceObject(&m_destructions);

    // Each cast selects a different base of the same object, so the addresses differ. Returning
    // void* keeps them as they are, and the tests can tell which base a query chose.
    void* PointerAt(int index) {
        switch (index) {
            case 0: return static_cast<IAlphaPlus*>(m_object);
            case 1: return static_cast<IBeta*>(m_object);
            case 2: return static_cast<IGamma*>(m_object);
            default: return nullptr;
        }
    }
    void TearDown() override {
        // The test has to return what its queries took, so that the creation reference is the last
        // one and its release gives 0.
        EXPECT_EQ(m_object->GetIInterface()->Release(), 0u);
        EXPECT_EQ(m_destructions, 1);
    }
};

TEST_P(InterfaceIdentity, QuerySelectsThePointerOfTheFirstMatchingChain) {
    const QueryCase& c = GetParam();
    // Asked through every pointer of the object, the answer is the same.
    for (int through = 0; through < 3; ++through) {
        auto* via = static_cast<IInterface*>(PointerAt(through));
        // Starts as a non-null value so that a failed query must really clear it. `supported`
        // starts as true for the same reason.
        void* out = reinterpret_cast<void*>(0x1);
        const Status status = via->QueryInterface(c.iid, &out);
        bool supported = true;
        EXPECT_EQ(via->SupportsInterface(c.iid, &supported), STATUS_OK);
        if (c.pointerIndex < 0) {
            EXPECT_EQ(status, STATUS_NO_INTERFACE);
            EXPECT_EQ(out, nullptr);
            EXPECT_FALSE(supported);
            EXPECT_EQ(via->GetRefCount(), 1u);
        } else {
            EXPECT_EQ(status, STATUS_OK);
            EXPECT_EQ(out, PointerAt(c.pointerIndex));
            EXPECT_TRUE(supported);
            EXPECT_EQ(via->GetRefCount(), 2u);
            // Drops the reference that the query added, so the next pointer is again tested from a
            // count of 1.
            EXPECT_EQ(m_object->GetIInterface()->Release(), 1u);
        }
    }
}

// The three chains all end in IInterface, yet its id has to give the primary pointer from wherever
// it is asked. Callers can therefore compare that pointer to tell whether two interfaces belong to
// one object.
INSTANTIATE_TEST_SUITE_P(AllIds, InterfaceIdentity,
                         ::testing::Values(QueryCase{"IInterface", &IInterface::IID, 0},
                                           QueryCase{"IAlpha", &IAlpha::IID, 0},
                                           QueryCase{"IAlphaPlus", &IAlphaPlus::IID, 0},
                                           QueryCase{"IBeta", &IBeta::IID, 1},
                                           QueryCase{"IGamma", &IGamma::IID, 2},
                                           QueryCase{"IUnrelated", &IUnrelated::IID, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InterfaceContract, OneCountAndOneIdentityThroughEveryPointer) {
    int destructions = 0;
    auto* object = new MultiInterfaceObject(&destructions);
    IInterface* pointers[] = {static_cast<IAlphaPlus*>(object), static_cast<IBeta*>(object),
                              static_cast<IGamma*>(object)};
    std::uint32_t expected = 1;
    // Three pointers, one count: the calls return 2, 3 and 4, and the releases further down return
    // 3, 2 and 1.
    for (IInterface* p : pointers) EXPECT_EQ(p->AddRef(), ++expected);
    for (IInterface* p : pointers) {
        EXPECT_EQ(p->GetRefCount(), expected);
        const char* name = nullptr;
        std::uint64_t length = 0;
        EXPECT_EQ(p->GetClassName(&name, &length), STATUS_OK);
        EXPECT_EQ(std::string_view(name, length), MultiInterfaceObject::ClassName);
        // The length leaves out the terminator, but the terminator has to be there for callers
        // that read the name as a C string.
        EXPECT_EQ(name[length], '\0');
        UUID classId{};
        EXPECT_EQ(p->GetClassUuid(&classId), STATUS_OK);
        // The class id is the id of the object's first interface.
        EXPECT_EQ(classId, IAlphaPlus::IID);
        EXPECT_EQ(p->Reserved(), STATUS_NOT_IMPLEMENTED);
    }
    for (IInterface* p : pointers) EXPECT_EQ(p->Release(), --expected);
    EXPECT_EQ(destructions, 0);
    EXPECT_EQ(pointers[2]->Release(), 0u);  // the last reference, through the third pointer
    EXPECT_EQ(destructions, 1);
}

TEST(InterfaceContract, ArgumentChecksChangeNothing) {
    int destructions = 0;
    auto* object = new MultiInterfaceObject(&destructions);
    IInterface* p = object->GetIInterface();
    EXPECT_EQ(p->QueryInterface(&IBeta::IID, nullptr), STATUS_INVALID_ARGUMENT);
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(p->QueryInterface(nullptr, &out), STATUS_INVALID_ARGUMENT);
    // With a null id the output is left untouched, unlike a query for an unsupported id, which
    // sets it to null.
    EXPECT_EQ(out, reinterpret_cast<void*>(0x1));
    EXPECT_EQ(p->SupportsInterface(&IBeta::IID, nullptr), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(p->GetClassUuid(nullptr), STATUS_INVALID_ARGUMENT);
    // Both outputs of GetClassName are optional, so asking for neither still succeeds.
    EXPECT_EQ(p->GetClassName(nullptr, nullptr), STATUS_OK);
    std::uint64_t length = 0;
    EXPECT_EQ(p->GetClassName(nullptr, &length), STATUS_OK);
    EXPECT_EQ(length, MultiInterfaceObject::ClassName.size());
    EXPECT_EQ(p->GetRefCount(), 1u);
    p->Release();
    EXPECT_EQ(destructions, 1);
}

TEST(InterfaceContract, SelfReferenceDuringDestructionDestroysOnce) {
    int destructions = 0;
    auto* object = new MultiInterfaceObject(&destructions);
    // One borrowed holder makes the count 2, so the count stands at 1 while the object is being
    // destroyed. Dropping the holder goes from 2 to 1 and does not reach 0, which would start a
    // second destruction.
    object->m_onDestroy = [](MultiInterfaceObject& self) {
        // The object hands itself to code that takes and drops a reference.
        InterfacePtr<IBeta> borrowed(static_cast<IBeta*>(&self));
        EXPECT_EQ(self.GetIInterface()->GetRefCount(), 2u);
    };
    EXPECT_EQ(object->GetIInterface()->Release(), 0u);
    EXPECT_EQ(destructions, 1);
}

TEST(InterfaceContract, UncountedObjectsIgnoreReferencesAndDieByDestroy) {
    int destructions = 0;
    auto* object = new UncountedObject(&destructions);
    IInterface* p = static_cast<IBeta*>(object);
    // The answers are constants, 2 after AddRef and 1 after Release, however often they are
    // called. Even the result 1 frees nothing; only Destroy ends the object.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p->AddRef(), 2u);
        EXPECT_EQ(p->Release(), 1u);
        EXPECT_EQ(p->GetRefCount(), 2u);
    }
    void* out = nullptr;
    EXPECT_EQ(p->QueryInterface(&IAlpha::IID, &out), STATUS_OK);
    EXPECT_EQ(out, static_cast<IAlpha*>(object));
    EXPECT_EQ(destructions, 0);
    object->Destroy();
    EXPECT_EQ(destructions, 1);
}

TEST(InterfaceContractConcurrency, ReferencesFromManyThreadsDestroyOnce) {
    int destructions = 0;
    auto* object = new MultiInterfaceObject(&destructions);
    constexpr int kThreads = 8;
    constexpr int kRounds = 10000;
    // The threads' references are taken before any thread starts. Taken inside the threads, they
    // would leave the object's life dependent on which thread runs first.
    for (int i = 0; i < kThreads; ++i) object->GetIInterface()->AddRef();
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([object, i] {
            // Odd threads count through IBeta and even ones through IGamma, so both pointers must
            // lead to the same atomic count.
            IInterface* p = i % 2 ? static_cast<IInterface*>(static_cast<IBeta*>(object))
                                  : static_cast<IInterface*>(static_cast<IGamma*>(object));
            for (int r = 0; r < kRounds; ++r) {
                p->AddRef();
                p->Release();
            }
            p->Release();  // this thread's own reference
        });
    }
    for (auto& t : threads) t.join();
    // Read after the joins, so the plain int needs no lock. Of 9 references the threads returned
    // 8, and the release below gives back the last.
    EXPECT_EQ(destructions, 0);
    EXPECT_EQ(object->GetIInterface()->Release(), 0u);
    EXPECT_EQ(destructions, 1);
}

}  // namespace
}  // namespace zu::common::test
