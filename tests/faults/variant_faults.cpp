// Allocation failures while values are set, copied, cloned, created, written
// and read: the operation reports failure, the values it was given or was to
// change keep what they held, and nothing leaks.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "faults/AllocationFaults.h"
#include "faults/FaultValues.h"
#include "support/ArchiveTestSupport.h"

namespace zu::common::test::faults {
namespace {

using abi::IInputArchive;
using abi::IOutputArchive;

// A variant holding a variant that holds a long string: copying it deeply
// allocates a new object and a new string.
InterfacePtr<IVariant> HoldingNestedText() {
    // The inner variant made by HoldingText is a temporary whose handle is gone after this block's
    // second statement. From then on the outer variant alone keeps it alive.
    auto variant = NewVariant();
    EXPECT_EQ(variant->SetInterface(HoldingText(kLongText).Get()), STATUS_OK);
    return variant;
}

// The text of the variant inside a variant, or a marker.
std::string NestedTextOf(IVariant* variant) {
    // Each failure on the way gives a marker text instead of a crash, so a comparison with the
    // expected text fails and shows where the value was lost. The nested pointer is used only
    // while object is alive, because object holds the reference.
    InterfacePtr<IInterface> object;
    if (variant->GetInterface(object.Put()) != STATUS_OK || !object) return "(no object)";
    auto* nested = object.Query<IVariant>();
    return nested ? TextOf(nested) : "(not a variant)";
}

using Scenario = std::pair<const char*, FaultScenario>;

// A scenario receives n, which selects the allocation that fails, and returns whether the
// operation got as far as that allocation. It builds its values anew for every n, so nothing a
// failed run leaves behind can influence the next one.
TEST(VariantAllocationFaults, AFailedOperationLeavesEveryValueAsItWas) {
    const Scenario scenarios[] = {
        {"SetString",
         [](std::uint64_t n) {
             // Values are made before RunWithFault and examined after it. Only the call inside the
             // lambda meets the failing allocation, so an error can be blamed on SetString and not
             // on the set-up or on the checks.
             auto variant = HoldingInt32(kOld);
             Status status = STATUS_OK;
             const bool reached = RunWithFault(
                 n, [&] { status = variant->SetString(kLongText.data(), kLongText.size()); });
             // One line covers both outcomes: a fault that was reached must come back as
             // STATUS_ERROR, and a run that needed fewer allocations must succeed. An operation
             // that swallowed the failure and still reported STATUS_OK is caught here.
             EXPECT_EQ(status, reached ? STATUS_ERROR : STATUS_OK);
             if (reached) {
                 // A variant that drops its old value before it has the new one would fail this
                 // check, since the integer would already be gone when the allocation fails.
                 EXPECT_TRUE(HoldsOld(variant.Get()));
             } else {
                 EXPECT_EQ(TextOf(variant.Get()), kLongText);
             }
             return reached;
         }},
        {"SetArrayDouble",
         [](std::uint64_t n) {
             // The old value is a text here, so a failed array must leave a value of another kind
             // readable, characters included.
             auto variant = HoldingText("old");
             Status status = STATUS_OK;
             const bool reached = RunWithFault(
                 n, [&] { status = variant->SetArrayDouble(kNumbers.data(), kNumbers.size()); });
             EXPECT_EQ(status, reached ? STATUS_ERROR : STATUS_OK);
             if (reached) {
                 EXPECT_EQ(TextOf(variant.Get()), "old");
             } else {
                 // The count starts at 0 so that the expected size has to come from the variant
                 // itself.
                 std::uint64_t count = 0;
                 EXPECT_EQ(variant->GetElementCount(&count), STATUS_OK);
                 EXPECT_EQ(count, kNumbers.size());
             }
             return reached;
         }},
        {"CopyFrom",
         [](std::uint64_t n) {
             auto target = HoldingInt32(kOld);
             auto source = HoldingText(kLongText);
             Status status = STATUS_OK;
             const bool reached = RunWithFault(n, [&] { status = target->CopyFrom(source.Get()); });
             EXPECT_EQ(status, reached ? STATUS_ERROR : STATUS_OK);
             if (reached) {
                 EXPECT_TRUE(HoldsOld(target.Get()));
             } else {
                 EXPECT_EQ(TextOf(target.Get()), kLongText);
             }
             // The source is read on both outcomes: a copy may not take the text away from it,
             // even when the copy succeeds.
             EXPECT_EQ(TextOf(source.Get()), kLongText);
             return reached;
         }},
        {"CloneFrom a nested variant",
         [](std::uint64_t n) {
             auto target = HoldingInt32(kOld);
             auto source = HoldingNestedText();
             Status status = STATUS_OK;
             // The deep copy allocates more than once, so for some n the inner object already
             // exists when a later allocation fails. That half-made copy has to be released while
             // the target still shows its old integer.
             const bool reached =
                 RunWithFault(n, [&] { status = target->CloneFrom(source.Get()); });
             EXPECT_EQ(status, reached ? STATUS_ERROR : STATUS_OK);
             if (reached) {
                 EXPECT_TRUE(HoldsOld(target.Get()));
             } else {
                 EXPECT_EQ(NestedTextOf(target.Get()), kLongText);
             }
             EXPECT_EQ(NestedTextOf(source.Get()), kLongText);
             return reached;
         }},
        {"Clone of a nested variant",
         [](std::uint64_t n) {
             auto source = HoldingNestedText();
             InterfacePtr<IVariant> copy;
             Status status = STATUS_OK;
             // There is no old value to protect here. The handle starts empty, and after a failure
             // it must still be empty, or its destructor would release an object that was never
             // properly handed over.
             const bool reached =
                 RunWithFault(n, [&] { status = source->Clone(copy.PutInterface()); });
             EXPECT_EQ(status, reached ? STATUS_ERROR : STATUS_OK);
             if (reached) {
                 EXPECT_FALSE(copy);
             } else {
                 EXPECT_EQ(NestedTextOf(copy.Get()), kLongText);
             }
             EXPECT_EQ(NestedTextOf(source.Get()), kLongText);
             // A reference to the source that was taken for the copy and not given back would show
             // as 2. This is checked on success as well, because a deep copy must not keep the
             // source alive.
             EXPECT_EQ(source->GetRefCount(), 1u);
             return reached;
         }},
        {"MakeCopy",
         [](std::uint64_t n) {
             auto source = HoldingText(kLongText);
             InterfacePtr<IVariant> copy;
             Status status = STATUS_OK;
             // The source holds a plain text and no object, so this run follows the path for
             // strings; the result arrives through the typed Put instead of PutInterface.
             const bool reached = RunWithFault(n, [&] { status = source->MakeCopy(copy.Put()); });
             EXPECT_EQ(status, reached ? STATUS_ERROR : STATUS_OK);
             if (reached) {
                 EXPECT_FALSE(copy);
             } else {
                 EXPECT_EQ(TextOf(copy.Get()), kLongText);
             }
             return reached;
         }},
    };
    for (const auto& [name, scenario] : scenarios) ForEachAllocationFault(name, scenario);
}

TEST(VariantAllocationFaults, CreationGivesNullWhenMemoryFails) {
    // Every creatable id goes through its own full series of faults, since different classes can
    // need different numbers of allocations to build.
    for (const UUID* iid : kCreatableIds) {
        ForEachAllocationFault(
            ZU_ABI_STRING(ZU_VERSIONED(ZuCreateCommonObject)), [&](std::uint64_t n) {
                // The creation function returns no status, so a null pointer is the only sign of
                // failure. The raw pointer is kept out of a handle to let the test see what
                // Release returns.
                IInterface* object = nullptr;
                const bool reached =
                    RunWithFault(n, [&] { object = ZU_VERSIONED(ZuCreateCommonObject)(iid); });
                // The comparison works in both directions: null without a fault is as wrong as an
                // object despite one.
                EXPECT_EQ(object == nullptr, reached);
                if (object != nullptr) {
                    // A result of 0 shows that the caller was given exactly one reference and that
                    // no other holder remains.
                    EXPECT_EQ(object->Release(), 0u);
                }
                return reached;
            });
    }
}

TEST(VariantAllocationFaults, AFailedWriteOrSaveKeepsTheArchiveAndTheTargetUsable) {
    const Scenario scenarios[] = {
        {"AddVariant",
         [](std::uint64_t n) {
             // The archive is created outside the fault and used again after it, because the point
             // is that one failed member does not spoil the members that follow.
             auto archive = MakeOutputArchive();
             auto value = HoldingNestedText();
             Status status = STATUS_OK;
             const bool reached =
                 RunWithFault(n, [&] { status = archive->AddVariant("member", 6, value.Get()); });
             EXPECT_EQ(status, reached ? STATUS_ERROR : STATUS_OK);
             // Whatever it had written stays: the archive goes on and saves.
             EXPECT_EQ(archive->AddBool("later", 5, true), STATUS_OK);
             EXPECT_EQ(archive->Close(), STATUS_OK);
             auto text = NewVariant();
             EXPECT_EQ(archive->SaveToVariant(0, 0, text.Get()), STATUS_OK);
             // Only a fragment is searched for, because how much of "member" was written before
             // the failure depends on n and the full text therefore varies.
             EXPECT_NE(TextOf(text.Get()).find("\"later\": true"), std::string::npos);
             return reached;
         }},
        {"SaveToVariant",
         [](std::uint64_t n) {
             auto archive = MakeOutputArchive();
             EXPECT_EQ(archive->AddString("text", 4, kLongText.data(), kLongText.size()),
                       STATUS_OK);
             // Filling and closing are finished before the fault is armed, so the failing
             // allocation belongs to the save alone.
             EXPECT_EQ(archive->Close(), STATUS_OK);
             auto target = HoldingInt32(kOld);
             Status status = STATUS_OK;
             const bool reached =
                 RunWithFault(n, [&] { status = archive->SaveToVariant(0, 0, target.Get()); });
             EXPECT_EQ(status, reached ? STATUS_ERROR : STATUS_OK);
             if (reached) {
                 EXPECT_TRUE(HoldsOld(target.Get()));
             } else {
                 // The saved document surrounds the string with its own syntax, so the text is
                 // searched for and not compared as a whole.
                 EXPECT_NE(TextOf(target.Get()).find(kLongText), std::string::npos);
             }
             return reached;
         }},
    };
    for (const auto& [name, scenario] : scenarios) ForEachAllocationFault(name, scenario);
}

// A document whose member holds a variant holding a variant holding a long
// string, written by the library itself.
std::string NestedValueDocument() {
    auto archive = MakeOutputArchive();
    EXPECT_EQ(archive->AddVariant("value", 5, HoldingNestedText().Get()), STATUS_OK);
    EXPECT_EQ(archive->Close(), STATUS_OK);
    auto text = NewVariant();
    EXPECT_EQ(archive->SaveToVariant(0, 0, text.Get()), STATUS_OK);
    return TextOf(text.Get());
}

TEST(VariantAllocationFaults, AFailedReadKeepsTheTargetAndTheScope) {
    // The document is written once, with no fault active, and every run parses it into a new
    // archive. A reader that a failed run had left in a bad state can thus not affect the next n.
    const std::string document = NestedValueDocument();
    ForEachAllocationFault("GetVariant", [&](std::uint64_t n) {
        InterfacePtr<IInputArchive> archive = ArchiveFromText(document);
        auto target = HoldingInt32(kOld);
        Status status = STATUS_OK;
        const bool reached =
            RunWithFault(n, [&] { status = archive->GetVariant("value", 5, target.Get()); });
        EXPECT_EQ(status, reached ? STATUS_ERROR : STATUS_OK);
        if (reached) {
            EXPECT_TRUE(HoldsOld(target.Get()));
        } else {
            EXPECT_EQ(NestedTextOf(target.Get()), kLongText);
        }
        // Both isRoot and size start with values other than the expected ones, so a call that
        // wrote nothing would be noticed.
        bool isRoot = false;
        EXPECT_EQ(archive->End(&isRoot), STATUS_OK);
        EXPECT_TRUE(isRoot);
        std::uint64_t size = 0;
        EXPECT_EQ(archive->GetSize(&size), STATUS_OK);
        EXPECT_EQ(size, 4u);  // the header and "value": the read left no scope entered
        return reached;
    });
}

}  // namespace
}  // namespace zu::common::test::faults
