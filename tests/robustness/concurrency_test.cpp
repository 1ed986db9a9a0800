// The library's own objects shared between threads, as a host process does:
// references added and dropped on many threads, objects made and destroyed
// on many threads at once. Run under ThreadSanitizer (and AddressSanitizer,
// which sees a second destruction).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/LibraryObjects.h"
#include "support/TestInterfaces.h"
#include "support/ThreadsTogether.h"
#include "zu/common/api/ZuCommon.h"

namespace zu::common::test {
namespace {

using abi::IInterface;

constexpr int kThreads = 8;

void OnThreads(const std::function<void(int)>& body) { RunOnThreadsTogether(kThreads, body); }

// Every thread takes a reference, adds and drops many more, and drops its
// own; the creator's reference goes last.
void RaceOnReferences(IInterface* object) {
    for (int i = 0; i < kThreads; ++i) object->AddRef();
    OnThreads([object](int) {
        for (int round = 0; round < 5000; ++round) {
            object->AddRef();
            object->Release();
        }
        object->Release();
    });
}

const UUID* const kCreatableIds[] = {&abi::IVariant::IID, &abi::IInputArchiveFactory::IID,
                                     &abi::IOutputArchiveFactory::IID, &abi::IImageBuffer::IID};

TEST(ObjectReferenceConcurrency, EveryCreatableClassCountsReferencesAtomically) {
    for (const UUID* iid : kCreatableIds) {
        IInterface* object = ZU_VERSIONED(ZuCreateCommonObject)(iid);
        ASSERT_NE(object, nullptr);
        RaceOnReferences(object);
        EXPECT_EQ(object->GetRefCount(), 1u);
        EXPECT_EQ(object->Release(), 0u);
    }
}

TEST(ObjectReferenceConcurrency, AVariantIsDestroyedOnceAndReleasesWhatItHolds) {
    int destructions = 0;
    InterfacePtr<abi::IVariant> variant;
    {
        InterfacePtr<IInterface> object;
        object.Attach(ZU_VERSIONED(ZuCreateCommonObject)(&abi::IVariant::IID));
        variant = InterfacePtr<abi::IVariant>(object.Query<abi::IVariant>());
        InterfacePtr<IInterface> held;
        held.Attach((new MultiInterfaceObject(&destructions))->GetIInterface());
        ASSERT_EQ(variant->SetInterface(held.Get()), STATUS_OK);
    }
    RaceOnReferences(variant.Get());
    EXPECT_EQ(destructions, 0);
    // The last reference destroys the variant, which drops what it held.
    variant.Reset();
    EXPECT_EQ(destructions, 1);
}

// Each thread makes objects of every creatable class, uses and drops them.
TEST(ObjectLifetimeConcurrency, ObjectsMadeAndDestroyedOnManyThreadsAtOnce) {
    static constexpr char kDocument[] = R"({"Version": 1, "Value": {"Type": "INT32", "Data": 4}})";
    std::vector<int> failures(kThreads, 0);
    OnThreads([&](int thread) {
        for (int round = 0; round < 200; ++round) {
            InterfacePtr<IInterface> object;
            object.Attach(ZU_VERSIONED(ZuCreateCommonObject)(&abi::IVariant::IID));
            auto* variant = object.Query<abi::IVariant>();
            const std::string text = "thread " + std::to_string(thread);
            failures[thread] += variant->SetString(text.data(), text.size()) != STATUS_OK;

            InterfacePtr<IInterface> factory;
            factory.Attach(ZU_VERSIONED(ZuCreateCommonObject)(&abi::IInputArchiveFactory::IID));
            InterfacePtr<abi::IInputArchive> archive;
            failures[thread] += factory.Query<abi::IInputArchiveFactory>()->CreateFromText(
                                    kDocument, sizeof kDocument - 1, 0, archive.Put()) != STATUS_OK;
            failures[thread] += archive->GetVariant("Value", 5, variant) != STATUS_OK;
            std::int32_t value = 0;
            failures[thread] += variant->GetInt32(&value) != STATUS_OK || value != 4;

            InterfacePtr<IInterface> outputFactory;
            outputFactory.Attach(
                ZU_VERSIONED(ZuCreateCommonObject)(&abi::IOutputArchiveFactory::IID));
            InterfacePtr<abi::IOutputArchive> output;
            failures[thread] += outputFactory.Query<abi::IOutputArchiveFactory>()->CreateArchive(
                                    1, "1", 1, "F", 1, output.Put()) != STATUS_OK;
            failures[thread] += output->AddVariant("Value", 5, variant) != STATUS_OK;

            auto image = NewImageBuffer();
            failures[thread] += image->Allocate(8, 8, 3, TYPE_FLOAT) != STATUS_OK;
            failures[thread] += variant->SetInterface(image.Get()) != STATUS_OK;
            failures[thread] += output->AddVariant("Image", 5, variant) != STATUS_OK;
        }
    });
    for (int thread = 0; thread < kThreads; ++thread) EXPECT_EQ(failures[thread], 0) << thread;
}

}  // namespace
}  // namespace zu::common::test
