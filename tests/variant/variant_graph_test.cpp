// Graphs of variants that hold variants: cycles and long chains must neither
// overflow the stack when cloned nor when their last reference goes.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/NestingGuard.h"
#include "support/ParameterFixtures.h"
#include "support/TestInterfaces.h"

namespace zu::common::test {
namespace {

using abi::IInterface;
using abi::IVariant;
using abi::ZU_IMPL_NAMESPACE::kMaxCloneNesting;

// An object at the end of a chain that counts its destruction.
InterfacePtr<IInterface> CountedTail(int* destructions) {
    InterfacePtr<IInterface> tail;
    tail.Attach(static_cast<IAlphaPlus*>(new MultiInterfaceObject(destructions)));
    return tail;
}

// head, then links variants each held by the one before; the last holds tail
// (nothing when null). Only the head is referenced from outside.
InterfacePtr<IVariant> MakeChain(std::size_t links, IInterface* tail = nullptr) {
    InterfacePtr<IVariant> next = NewVariant();
    if (tail != nullptr) {
        EXPECT_EQ(next->SetInterface(tail), STATUS_OK);
    }
    for (std::size_t i = 0; i < links; ++i) {
        InterfacePtr<IVariant> holder = NewVariant();
        EXPECT_EQ(holder->SetInterface(next.Get()), STATUS_OK);
        next = std::move(holder);
    }
    return next;
}

std::int32_t HeldInt32(IVariant* variant) {
    std::int32_t value = 0;
    EXPECT_EQ(variant->GetInt32(&value), STATUS_OK);
    return value;
}

// A graph a clone must refuse, and how to break its cycles afterwards so that
// the test leaks nothing.
struct RefusedGraph {
    std::string name;
    std::function<InterfacePtr<IVariant>(std::vector<InterfacePtr<IVariant>>& cycle)> make;
};

std::vector<RefusedGraph> RefusedGraphs() {
    return {
        {"holds itself",
         [](auto& cycle) {
             InterfacePtr<IVariant> self = NewVariant();
             EXPECT_EQ(self->SetInterface(self.Get()), STATUS_OK);
             cycle.push_back(self);
             return self;
         }},
        {"two hold each other",
         [](auto& cycle) {
             InterfacePtr<IVariant> first = NewVariant();
             InterfacePtr<IVariant> second = NewVariant();
             EXPECT_EQ(first->SetInterface(second.Get()), STATUS_OK);
             EXPECT_EQ(second->SetInterface(first.Get()), STATUS_OK);
             cycle.push_back(first);
             return first;
         }},
        {"a chain one link deeper than the bound",
         [](auto&) { return MakeChain(kMaxCloneNesting + 1); }},
        {"a chain of 40000 links", [](auto&) { return MakeChain(40000); }},
    };
}

TEST(VariantGraphs, CloneOfACycleOrATooDeepChainIsRefusedAndChangesNothing) {
    for (const RefusedGraph& graph : RefusedGraphs()) {
        SCOPED_TRACE(graph.name);
        std::vector<InterfacePtr<IVariant>> cycle;
        const InterfacePtr<IVariant> source = graph.make(cycle);

        IInterface* clone = reinterpret_cast<IInterface*>(&cycle);
        EXPECT_EQ(source->Clone(&clone), STATUS_ERROR);
        EXPECT_EQ(clone, nullptr);

        const InterfacePtr<IVariant> target = NewVariant();
        ASSERT_EQ(target->SetInt32(7), STATUS_OK);
        EXPECT_EQ(target->CloneFrom(source.Get()), STATUS_ERROR);
        EXPECT_EQ(HeldInt32(target.Get()), 7) << "the target kept its value";

        // The refused clone left the source as it was.
        std::int64_t type = 0;
        EXPECT_EQ(source->GetType(&type), STATUS_OK);
        EXPECT_EQ(type, TYPE_INTERFACE);
        for (const auto& member : cycle) EXPECT_EQ(member->Clear(), STATUS_OK);
    }
}

TEST(VariantGraphs, ChainAsDeepAsTheBoundClonesWhole) {
    const InterfacePtr<IVariant> tail = NewVariant();
    ASSERT_EQ(tail->SetInt32(42), STATUS_OK);
    const InterfacePtr<IVariant> head = MakeChain(kMaxCloneNesting - 1, tail.Get());

    InterfacePtr<IInterface> clone;
    ASSERT_EQ(head->Clone(clone.Put()), STATUS_OK);
    // Walk the copy down to its last link: new objects all the way, same value.
    InterfacePtr<IVariant> link(clone.Query<IVariant>());
    for (std::size_t depth = 0; depth < kMaxCloneNesting; ++depth) {
        InterfacePtr<IInterface> held;
        ASSERT_EQ(link->GetInterface(held.Put()), STATUS_OK) << depth;
        ASSERT_NE(held.Get(), static_cast<IInterface*>(tail.Get()));
        link = InterfacePtr<IVariant>(held.Query<IVariant>());
        ASSERT_TRUE(link) << depth;
    }
    EXPECT_EQ(HeldInt32(link.Get()), 42);

    // A second clone on the same thread is admitted again: the refused and
    // the finished clones left no depth behind.
    const InterfacePtr<IVariant> self = NewVariant();
    ASSERT_EQ(self->SetInterface(self.Get()), STATUS_OK);
    InterfacePtr<IInterface> refused;
    EXPECT_EQ(self->Clone(refused.Put()), STATUS_ERROR);
    EXPECT_EQ(self->Clear(), STATUS_OK);
    InterfacePtr<IInterface> again;
    EXPECT_EQ(head->Clone(again.Put()), STATUS_OK);
}

TEST(VariantGraphs, MakeCopyOfACycleSharesTheObjectWithoutWalkingIt) {
    // A shallow copy never follows the held object, so a cycle is no obstacle.
    const InterfacePtr<IVariant> self = NewVariant();
    ASSERT_EQ(self->SetInterface(self.Get()), STATUS_OK);
    InterfacePtr<IVariant> copy;
    ASSERT_EQ(self->MakeCopy(copy.Put()), STATUS_OK);
    InterfacePtr<IInterface> held;
    ASSERT_EQ(copy->GetInterface(held.Put()), STATUS_OK);
    EXPECT_EQ(held.Get(), static_cast<IInterface*>(self.Get()));
    held = nullptr;
    EXPECT_EQ(self->Clear(), STATUS_OK);
    EXPECT_EQ(copy->Clear(), STATUS_OK);
}

// The last release of a chain's head destroys the whole chain down to its
// tail, without one stack frame per link.
TEST(VariantGraphs, ReleasingTheHeadOfAMillionLinksDestroysThemAll) {
    int destructions = 0;
    InterfacePtr<IVariant> head = MakeChain(1000000, CountedTail(&destructions).Get());
    EXPECT_EQ(destructions, 0);
    head = nullptr;
    EXPECT_EQ(destructions, 1) << "the tail was released with the chain";
}

TEST(VariantGraphs, ReleaseStopsAtALinkStillReferencedElsewhere) {
    int destructions = 0;
    InterfacePtr<IVariant> middle = MakeChain(300000, CountedTail(&destructions).Get());
    InterfacePtr<IVariant> head = NewVariant();
    ASSERT_EQ(head->SetInterface(middle.Get()), STATUS_OK);
    head = MakeChain(300000, head.Get());

    head = nullptr;
    EXPECT_EQ(destructions, 0);
    EXPECT_EQ(middle->GetRefCount(), 1U) << "only the test holds the middle now";
    std::uint64_t count = 0;
    EXPECT_EQ(middle->GetElementCount(&count), STATUS_OK);
    middle = nullptr;
    EXPECT_EQ(destructions, 1);
}

TEST(VariantGraphConcurrency, ChainsReleasedOnSeveralThreadsAtOnce) {
    constexpr int kThreads = 4;
    int destructions[kThreads] = {};
    std::vector<InterfacePtr<IVariant>> heads;
    for (int& counter : destructions)
        heads.push_back(MakeChain(100000, CountedTail(&counter).Get()));
    // Each thread also takes and drops a reference to one shared variant while
    // it destroys its own chain.
    const InterfacePtr<IVariant> shared = NewVariant();
    std::vector<std::thread> threads;
    for (auto& head : heads) {
        threads.emplace_back([&head, &shared] {
            const InterfacePtr<IVariant> extra = NewVariant();
            EXPECT_EQ(extra->SetInterface(shared.Get()), STATUS_OK);
            head = nullptr;
        });
    }
    for (auto& thread : threads) thread.join();
    for (int counter : destructions) EXPECT_EQ(counter, 1);
    EXPECT_EQ(shared->GetRefCount(), 1U);
}

}  // namespace
}  // namespace zu::common::test
