// Allocation failures while parameters are made, set and read, and while
// image buffers allocate pixels and are recreated from a document: the
// operation reports failure, what it leaves is consistent and usable, and
// nothing leaks.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "faults/AllocationFaults.h"
#include "faults/FaultValues.h"
#include "support/ArchiveTestSupport.h"
#include "support/LibraryObjects.h"

namespace zu::common::test::faults {
namespace {

using abi::IImageBuffer;
using abi::IInputArchive;
using abi::IParameter;

// A parameter of type TYPE_STRING holding "old", without owner or handler.
struct StringParameter {
    // Each StringParameter makes its own parameter. The scenarios declare it before they call
    // RunWithFault, so the allocations made here do not use up the count.
    IParameter* parameter = MakeParameter("name", TYPE_STRING, std::nullopt, nullptr, 0,
                                          HoldingText("old").Get(), nullptr);
    // The parameter is not reference counted, so it has to be deleted explicitly.
    ~StringParameter() { DeleteParameter(parameter); }

    // NewVariant and the returned string may allocate, so this and Committed belong outside the
    // armed call. A failing status is recorded but does not stop the scenario.
    std::string Current() const {
        auto value = NewVariant();
        EXPECT_EQ(parameter->GetValue(value.Get()), STATUS_OK);
        return TextOf(value.Get());
    }
    std::string Committed() const {
        auto value = NewVariant();
        EXPECT_EQ(parameter->GetCommittedValue(value.Get()), STATUS_OK);
        return TextOf(value.Get());
    }
    bool Modified() const {
        // Starts as true so that a call which writes nothing cannot pass for an unmodified
        // parameter.
        bool modified = true;
        EXPECT_EQ(parameter->IsModified(&modified), STATUS_OK);
        return modified;
    }
};

bool IsAllocated(IImageBuffer* image) {
    bool allocated = false;
    EXPECT_EQ(image->IsAllocated(&allocated), STATUS_OK);
    return allocated;
}

// Reads the parameter "name" from a document holding a long string for it,
// with the n-th allocation failing.
bool ReadLongTextWithFault(std::uint64_t n, IParameter* parameter, Status& status) {
    // The archive is built before the fault is armed, so n counts allocations of Deserialize and
    // not those of parsing. kLongText goes into the document unescaped and must therefore hold no
    // quotes, backslashes or control characters.
    InterfacePtr<IInputArchive> archive = ArchiveFromText(
        R"({"Version": 1, "name": {"Type": "STRING", "Data": ")" + kLongText + R"("}})");
    abi::ISerializable* serializable = nullptr;
    EXPECT_EQ(parameter->QueryInterface(&abi::ISerializable::IID,
                                        reinterpret_cast<void**>(&serializable)),
              STATUS_OK);  // parameters count no references
    // The result says whether allocation n was reached, while status carries what Deserialize
    // returned. Callers compare the two, so a failure that is swallowed shows up as a mismatch.
    return RunWithFault(n, [&] { status = serializable->Deserialize(archive.Get()); });
}

using Scenario = std::pair<const char*, FaultScenario>;

TEST(ParameterAllocationFaults, AFailedOperationLeavesAConsistentParameter) {
    const Scenario scenarios[] = {
        {"MakeParameter",
         [](std::uint64_t n) {
             auto defaultValue = HoldingText(kLongText);
             IParameter* parameter = nullptr;
             const bool reached = RunWithFault(n, [&] {
                 // Name and default value are both the long text, so that copying either one is a
                 // step that can fail.
                 parameter = MakeParameter(kLongText, TYPE_STRING, std::nullopt, nullptr, 0,
                                           defaultValue.Get(), nullptr);
             });
             // Checks both directions: null when the fault was hit, and a parameter when it was
             // not.
             EXPECT_EQ(parameter == nullptr, reached);
             // After a fault this passes null, which DeleteParameter has to accept.
             DeleteParameter(parameter);
             EXPECT_EQ(TextOf(defaultValue.Get()), kLongText);
             // Only the local defaultValue may still hold the variant. A higher count would mean
             // that the failed or deleted parameter kept a reference.
             EXPECT_EQ(defaultValue->GetRefCount(), 1u);
             return reached;
         }},
        {"MakeParameter with an image buffer for its value",
         [](std::uint64_t n) {
             auto image = NewImageBuffer();
             auto defaultValue = NewVariant();
             EXPECT_EQ(defaultValue->SetInterface(image.Get()), STATUS_OK);
             IParameter* parameter = nullptr;
             const bool reached = RunWithFault(n, [&] {
                 parameter = MakeParameter("image", TYPE_INTERFACE, IImageBuffer::IID, nullptr, 0,
                                           defaultValue.Get(), nullptr);
             });
             EXPECT_EQ(parameter == nullptr, reached);
             DeleteParameter(parameter);
             // No reference and no connection left behind: a new parameter
             // can take the same image buffer.
             EXPECT_EQ(image->GetRefCount(), 2u);
             // Made with no fault armed, so a null result here can only come from what the earlier
             // attempt left behind.
             IParameter* again = MakeParameter("image", TYPE_INTERFACE, IImageBuffer::IID, nullptr,
                                               0, defaultValue.Get(), nullptr);
             EXPECT_NE(again, nullptr);
             DeleteParameter(again);
             return reached;
         }},
        // A change that fails part way is either not made or made and still
        // to be committed; committing later completes it.
        {"SetValue",
         [](std::uint64_t n) {
             StringParameter p;
             auto value = HoldingText(kLongText);
             Status status = STATUS_OK;
             const bool reached =
                 RunWithFault(n, [&] { status = p.parameter->SetValue(value.Get()); });
             EXPECT_EQ(status, reached ? STATUS_ERROR : STATUS_OK);
             // Both values are read before Commit below, which would otherwise hide a change that
             // was made but not committed.
             const std::string current = p.Current(), committed = p.Committed();
             // The change was not made at all, so nothing may be waiting to be committed either.
             if (current == "old") {
                 EXPECT_EQ(committed, "old");
                 EXPECT_FALSE(p.Modified());
             } else {
                 EXPECT_EQ(current, kLongText);
                 EXPECT_TRUE(committed == "old" || committed == kLongText) << committed;
                 // The modified flag has to agree with the two values: with current long and
                 // committed "old" it is true, and with both long it is false.
                 EXPECT_EQ(p.Modified(), committed == "old");
             }
             // Declared after p, so it is destroyed first and lets go of the parameter before p
             // deletes it.
             InterfacePtr<abi::IParameterExt> ext;
             EXPECT_EQ(p.parameter->QueryInterface(&abi::IParameterExt::IID,
                                                   reinterpret_cast<void**>(ext.Put())),
                       STATUS_OK);
             EXPECT_EQ(ext->Commit(), STATUS_OK);
             // Holds on either path: if the change was not made both are "old", and if it was made
             // Commit brings the committed value up to the long text.
             EXPECT_EQ(p.Committed(), current);
             EXPECT_FALSE(p.Modified());
             return reached;
         }},
        {"Deserialize",
         [](std::uint64_t n) {
             StringParameter p;
             Status status = STATUS_OK;
             const bool reached = ReadLongTextWithFault(n, p.parameter, status);
             EXPECT_EQ(status, reached ? STATUS_ERROR : STATUS_OK);
             EXPECT_EQ(p.Current(), reached ? "old" : kLongText);
             // Reading changes the current value only, so the committed value stays "old" even
             // when Deserialize succeeds.
             EXPECT_EQ(p.Committed(), "old");
             return reached;
         }},
        // A read that fails keeps the image buffer the parameter held, and
        // keeps it connected.
        {"Deserialize over a value source",
         [](std::uint64_t n) {
             auto image = NewImageBuffer();
             auto defaultValue = NewVariant();
             EXPECT_EQ(defaultValue->SetInterface(image.Get()), STATUS_OK);
             // The type is a string but the default value is an image buffer, which makes the
             // buffer the source of the current value. Reading text then has to replace a
             // connected object and not just a plain value.
             IParameter* parameter = MakeParameter("name", TYPE_STRING, IImageBuffer::IID, nullptr,
                                                   0, defaultValue.Get(), nullptr);
             Status status = STATUS_OK;
             const bool reached = ReadLongTextWithFault(n, parameter, status);
             EXPECT_EQ(status, reached ? STATUS_ERROR : STATUS_OK);
             auto current = NewVariant();
             EXPECT_EQ(parameter->GetValue(current.Get()), STATUS_OK);
             bool connected = false;
             EXPECT_EQ(parameter->HasValueSource(IParameter::CURRENT_VALUE, &connected), STATUS_OK);
             InterfacePtr<IParameter> connectedTo;
             EXPECT_EQ(image->GetConnectedParameter(connectedTo.Put()), STATUS_OK);
             // After a fault the connection is checked from both ends: the parameter still reports
             // a value source, and the image buffer still names this parameter.
             if (reached) {
                 EXPECT_TRUE(connected);
                 EXPECT_EQ(connectedTo.Get(), parameter);
             } else {
                 EXPECT_EQ(TextOf(current.Get()), kLongText);
             }
             // The pointer has to be given up while the parameter exists. Left to the end of the
             // scope, it would release an object already deleted by the next line.
             connectedTo.Reset();
             DeleteParameter(parameter);
             return reached;
         }},
    };
    for (const auto& [name, scenario] : scenarios) ForEachAllocationFault(name, scenario);
}

TEST(ImageAllocationFaults, AFailedAllocationLeavesABufferWithoutPixels) {
    ForEachAllocationFault("Allocate", [](std::uint64_t n) {
        auto image = NewImageBuffer();
        // Gives the buffer pixels before the fault is armed. Without them, the check that the old
        // pixels are gone would prove nothing.
        EXPECT_EQ(image->Allocate(2, 2, 1, TYPE_BYTE), STATUS_OK);
        Status status = STATUS_OK;
        const bool reached =
            RunWithFault(n, [&] { status = image->Allocate(64, 32, 4, TYPE_FLOAT); });
        if (!reached) {
            EXPECT_EQ(status, STATUS_OK);
            std::int64_t width = 0;
            EXPECT_EQ(image->GetWidth(&width), STATUS_OK);
            // The width tells the new image from the old one, which was 2 wide.
            EXPECT_EQ(width, 64);
        } else {
            // No record (STATUS_ERROR) or a record without pixels
            // (STATUS_OK): either way the old pixels are gone and none came.
            EXPECT_TRUE(status == STATUS_OK || status == STATUS_ERROR) << status;
            EXPECT_FALSE(IsAllocated(image.Get()));
            std::int64_t width = 0;
            // A buffer without pixels has no width to report, so the call itself must be refused.
            // This also rules out a leftover width of 2 or 64.
            EXPECT_EQ(image->GetWidth(&width), STATUS_INVALID_OPERATION);
        }
        return reached;
    });
}

TEST(ImageAllocationFaults, ReadingAnImageBufferFromADocumentFailsCleanly) {
    auto value = NewVariant();
    // The temporary image buffer lives on through the reference that the variant takes. No pixels
    // are allocated for it, so the document describes an empty buffer.
    EXPECT_EQ(value->SetInterface(NewImageBuffer().Get()), STATUS_OK);
    auto output = MakeOutputArchive();
    EXPECT_EQ(output->AddVariant("image", 5, value.Get()), STATUS_OK);
    const std::string document = ClosedText(output.Get());
    ForEachAllocationFault("GetVariant", [&](std::uint64_t n) {
        // The document text is shared between runs but each run parses it anew, so a read that
        // broke off cannot influence the next value of n.
        InterfacePtr<IInputArchive> archive = ArchiveFromText(document);
        auto target = HoldingInt32(kOld);
        Status status = STATUS_OK;
        const bool reached =
            RunWithFault(n, [&] { status = archive->GetVariant("image", 5, target.Get()); });
        EXPECT_EQ(status, reached ? STATUS_ERROR : STATUS_OK);
        if (reached) {
            // The target must not be cleared or half filled: the integer it held before the read
            // is still there.
            EXPECT_TRUE(HoldsOld(target.Get()));
        }
        return reached;
    });
}

}  // namespace
}  // namespace zu::common::test::faults
