// Allocation failures while archives are made, written, saved and read: the
// failing operation reports STATUS_ERROR, what it changed is either complete
// or absent, the archive stays usable, and nothing leaks.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

#include "faults/AllocationFaults.h"
#include "support/ArchiveTestSupport.h"
#include "support/TestInterfaces.h"

namespace zu::common::test::faults {
namespace {

using abi::IInputArchive;
using abi::IOutputArchive;
using Json = nlohmann::json;

// Drives the archive interfaces through one failing heap allocation after another. Apart from the
// release test at the end, a scenario given to ForEachAllocationFault builds new objects, makes a
// single call inside RunWithFault and then checks the outcome against the flag that comes back.
// RunWithFault has disarmed the injector by then, so the checks, the JSON parsing and a repeated
// call can allocate freely. What a scenario creates has to be gone when it returns, because live
// allocations are compared around each counted run. The release test arms the first allocation
// itself and expects it not to be reached.
const std::string kLongText(300, 'x');
// 0.25 is exact in binary and in decimal, so the values read back from the JSON text compare equal
// without a rounding tolerance.
const std::vector<double> kNumbers(40, 0.25);

TEST(ArchiveAllocationFaults, CreatingAnOutputArchiveFailsCleanly) {
    ForEachAllocationFault("CreateArchive", [](std::uint64_t n) {
        InterfacePtr<abi::IInterface> object;
        // The factory is made before the fault is armed, so n counts just the allocations made
        // during CreateArchive.
        object.Attach(ZU_VERSIONED(ZuCreateCommonObject)(&abi::IOutputArchiveFactory::IID));
        auto* factory = object.Query<abi::IOutputArchiveFactory>();
        InterfacePtr<IOutputArchive> archive;
        Status status = STATUS_OK;
        const bool reached = RunWithFault(n, [&] {
            status = factory->CreateArchive(1, "1.0", 3, kLongText.data(), kLongText.size(),
                                            archive.Put());
        });
        // A fault that was reached must surface as an error and leave the out pointer empty, even
        // if the archive was already partly built.
        if (reached) {
            EXPECT_EQ(status, STATUS_ERROR);
            EXPECT_FALSE(archive);
        } else {
            EXPECT_EQ(status, STATUS_OK);
            EXPECT_EQ(Json::parse(ClosedText(archive.Get()))["Format"], kLongText);
        }
        // The result steers the sweep: true asks for another run with n + 1, false ends it because
        // the call finished with fewer than n allocations.
        return reached;
    });
}

// One write under the fault, with what comes before and after it unfaulted,
// and the member "member" it leaves in a document that is saved afterwards.
struct WriteCase {
    const char* name;
    std::function<void(IOutputArchive*)> prepare;
    std::function<Status(IOutputArchive*)> write;
    // Receives the status of the write, because the cleanup depends on it: a successful
    // BeginObjectScope has a scope to end, while EndScope needs a second call after a failure.
    std::function<void(IOutputArchive*, Status)> finish;
    // Compared with "member" in the saved document. After a reached fault the member may also be
    // missing, but a partial value fails the comparison.
    Json expected;
};

const auto kNothing = [](IOutputArchive*) {};
const auto kNothingAfter = [](IOutputArchive*, Status) {};

TEST(ArchiveAllocationFaults, AFailedWriteLeavesTheMemberWholeOrAbsent) {
    const WriteCase cases[] = {
        {"AddString", kNothing,
         [](IOutputArchive* a) {
             return a->AddString("member", 6, kLongText.data(), kLongText.size());
         },
         kNothingAfter, kLongText},
        {"AddArray of doubles", kNothing,
         [](IOutputArchive* a) {
             return a->AddArray("member", 6, TYPE_ARRAY_DOUBLE, kNumbers.data(), kNumbers.size());
         },
         kNothingAfter, kNumbers},
        // A member written before a later key makes the root keep its members
        // apart, to be put in key order when the archive closes.
        {"AddIntegral before a later key",
         [](IOutputArchive* a) { EXPECT_EQ(a->AddNull("zz", 2), STATUS_OK); },
         [](IOutputArchive* a) { return a->AddIntegral("member", 6, TYPE_INT64, -3); },
         kNothingAfter, -3},
        {"BeginObjectScope", kNothing,
         [](IOutputArchive* a) { return a->BeginObjectScope("member", 6); },
         [](IOutputArchive* a, Status status) {
             // The scope is there to be ended only if the begin succeeded; "later" is then written
             // to the root and not into "member".
             if (status == STATUS_OK) {
                 EXPECT_EQ(a->EndScope(), STATUS_OK);
             }
         },
         Json::object()},
        // A scope that cannot be attached stays open with what it holds, so
        // that ending it again attaches it whole. (Its members come out of
        // key order, so that ending it has them to sort.)
        {"EndScope",
         [](IOutputArchive* a) {
             EXPECT_EQ(a->BeginObjectScope("member", 6), STATUS_OK);
             EXPECT_EQ(a->AddString("text", 4, kLongText.data(), kLongText.size()), STATUS_OK);
             EXPECT_EQ(a->AddArray("list", 4, TYPE_ARRAY_DOUBLE, kNumbers.data(), kNumbers.size()),
                       STATUS_OK);
             EXPECT_EQ(a->AddIntegral("a", 1, TYPE_INT32, 1), STATUS_OK);
         },
         [](IOutputArchive* a) { return a->EndScope(); },
         [](IOutputArchive* a, Status status) {
             // The reverse of the case above: success has already closed the scope, and a failure
             // leaves it open for this second, unfaulted attempt.
             if (status != STATUS_OK) {
                 EXPECT_EQ(a->EndScope(), STATUS_OK);
             }
         },
         Json{{"a", 1}, {"list", kNumbers}, {"text", kLongText}}},
    };
    for (const WriteCase& c : cases) {
        ForEachAllocationFault(c.name, [&](std::uint64_t n) {
            // Each run gets its own archive, so the state left by one failed write cannot
            // influence the run for the next n.
            InterfacePtr<IOutputArchive> archive = MakeOutputArchive();
            c.prepare(archive.Get());
            Status status = STATUS_OK;
            const bool reached = RunWithFault(n, [&] { status = c.write(archive.Get()); });
            // Works in both directions: a fault that the archive swallows while reporting
            // STATUS_OK fails the test, and so does an error without a fault.
            EXPECT_EQ(status, reached ? STATUS_ERROR : STATUS_OK);
            // Has to come before the next write: with the scope of "member" still open, "later"
            // would land inside it and be missing from the root.
            c.finish(archive.Get(), status);
            // Still usable: a later write and the save succeed.
            EXPECT_EQ(archive->AddBool("later", 5, true), STATUS_OK);
            const Json document = Json::parse(ClosedText(archive.Get()));
            EXPECT_EQ(document.value("later", false), true);
            // Without a fault the member is required: if it is missing, the fallback string
            // "(absent)" matches none of the expected values. After a fault, a missing member is
            // accepted and skips the comparison.
            if (!reached || document.contains("member")) {
                EXPECT_EQ(document.value("member", Json("(absent)")), c.expected);
            }
            return reached;
        });
    }
}

TEST(ArchiveAllocationFaults, AFailedCloseLosesNothingThatWasWritten) {
    ForEachAllocationFault("Close", [](std::uint64_t n) {
        InterfacePtr<IOutputArchive> archive = MakeOutputArchive();
        // "outer" and the "list" inside it are left open on purpose, so Close is called with two
        // scopes still to be ended.
        EXPECT_EQ(archive->BeginObjectScope("outer", 5), STATUS_OK);
        // Out of key order, so that closing has members to sort.
        EXPECT_EQ(archive->AddString("text", 4, kLongText.data(), kLongText.size()), STATUS_OK);
        EXPECT_EQ(archive->AddBool("a", 1, true), STATUS_OK);
        EXPECT_EQ(archive->BeginArrayScope("list", 4), STATUS_OK);
        EXPECT_EQ(archive->AppendIntegral(TYPE_INT32, 1), STATUS_OK);
        Status status = STATUS_OK;
        const bool reached = RunWithFault(n, [&] { status = archive->Close(); });
        EXPECT_EQ(status, reached ? STATUS_ERROR : STATUS_OK);
        // The same check follows a successful and a failed Close, so a failure must leave the
        // archive able to yield the complete document afterwards.
        const Json document = Json::parse(ClosedText(archive.Get()));
        // The inner braces around 1 make a JSON array of one element, matching the single
        // AppendIntegral above.
        EXPECT_EQ(document.value("outer", Json("(absent)")),
                  (Json{{"a", true}, {"list", {1}}, {"text", kLongText}}));
        return reached;
    });
}

TEST(ArchiveAllocationFaults, AFailedSaveCanBeRepeated) {
    ForEachAllocationFault("SaveToVariant", [](std::uint64_t n) {
        InterfacePtr<IOutputArchive> archive = MakeOutputArchive();
        EXPECT_EQ(archive->AddString("text", 4, kLongText.data(), kLongText.size()), STATUS_OK);
        // Closing happens before the fault is armed, which leaves only the save itself to be
        // interrupted.
        EXPECT_EQ(archive->Close(), STATUS_OK);
        InterfacePtr<VariantDouble> target;
        target.Attach(new VariantDouble);
        Status status = STATUS_OK;
        const bool reached =
            RunWithFault(n, [&] { status = archive->SaveToVariant(0, 0, target.Get()); });
        EXPECT_EQ(status, reached ? STATUS_ERROR : STATUS_OK);
        if (reached) {
            // A failed save must not hand over part of the text. The repeat then uses the same
            // archive and the same target, and the check below holds for both paths.
            EXPECT_EQ(target->text, "");
            EXPECT_EQ(archive->SaveToVariant(0, 0, target.Get()), STATUS_OK);
        }
        EXPECT_EQ(Json::parse(target->text)["text"], kLongText);
        return reached;
    });
}

// The root holds two members, "Version" and "outer"; "outer" holds two as well, and "list" holds
// three. The size checks further down rely on these counts. The initializer reads kLongText, so it
// must stay below that definition in this file.
const std::string kDocument =
    R"({"Version": 2, "outer": {"list": [1, 2, 3], "text": ")" + kLongText + R"("}})";

TEST(ArchiveAllocationFaults, CreatingAnInputArchiveFailsCleanly) {
    ForEachAllocationFault("CreateFromText", [](std::uint64_t n) {
        const auto factory = MakeInputArchiveFactory();
        InterfacePtr<IInputArchive> archive;
        Status status = STATUS_OK;
        const bool reached = RunWithFault(n, [&] {
            status = factory->CreateFromText(kDocument.data(), kDocument.size(), 0, archive.Put());
        });
        // Three outcomes are allowed: a valid archive without a fault, an archive that reports
        // itself invalid, or an error with no archive at all. A valid archive after a reached
        // fault is rejected.
        if (!reached) {
            EXPECT_EQ(status, STATUS_OK);
            EXPECT_TRUE(IsValid(archive.Get()));
        } else if (status == STATUS_OK) {
            // The load failed: an archive that is not valid.
            EXPECT_FALSE(IsValid(archive.Get()));
        } else {
            EXPECT_EQ(status, STATUS_ERROR);
            EXPECT_FALSE(archive);
        }
        return reached;
    });
}

TEST(ArchiveAllocationFaults, AFailedBeginLeavesTheScopeWhereItWas) {
    ForEachAllocationFault("Begin", [](std::uint64_t n) {
        // Parsing is done before the fault is armed, so a failure can only strike inside Begin.
        InterfacePtr<IInputArchive> archive = ArchiveFromText(kDocument);
        Status status = STATUS_OK;
        const bool reached = RunWithFault(n, [&] { status = archive->Begin("outer", 5); });
        std::uint64_t size = 0;
        EXPECT_EQ(archive->GetSize(&size), STATUS_OK);
        if (reached) {
            EXPECT_EQ(status, STATUS_ERROR);
            EXPECT_EQ(size, 2u);  // the root's members
        } else {
            EXPECT_EQ(status, STATUS_OK);
            EXPECT_EQ(size, 2u);  // "list" and "text"
            // The root and "outer" both have size 2, so the test goes one level deeper: "list"
            // exists only in "outer", and its size of 3 confirms where the first Begin led.
            EXPECT_EQ(archive->Begin("list", 4), STATUS_OK);
            EXPECT_EQ(archive->GetSize(&size), STATUS_OK);
            EXPECT_EQ(size, 3u);
        }
        return reached;
    });
}

// Creates nothing: it clears the result, if there is one, and reports STATUS_NO_INTERFACE. The
// registration test needs it just as an object whose reference count can be read.
class NullFactory : public ImplementInterface<NullFactory, abi::IObjectFactory> {
public:
    static constexpr std::string_view ClassName = "zu::common::test::NullFactory";
    Status CreateObject(const char*, std::uint64_t, const UUID*,
                        abi::IInterface** result) noexcept override {
        if (result != nullptr) *result = nullptr;
        return STATUS_NO_INTERFACE;
    }
};

TEST(ArchiveAllocationFaults, AFailedFactoryRegistrationKeepsNoReference) {
    ForEachAllocationFault("AddObjectFactory", [](std::uint64_t n) {
        InterfacePtr<IInputArchive> archive = ArchiveFromText(kDocument);
        InterfacePtr<NullFactory> factory;
        factory.Attach(new NullFactory);
        Status status = STATUS_OK;
        const bool reached =
            RunWithFault(n, [&] { status = archive->AddObjectFactory(factory.Get()); });
        EXPECT_EQ(status, reached ? STATUS_ERROR : STATUS_OK);
        // The local pointer accounts for one reference and a successful registration adds the
        // archive's, giving 2. A failed one must be back at 1; a reference kept by mistake would
        // also leave the factory alive and show up in the live count.
        EXPECT_EQ(factory->GetRefCount(), reached ? 1u : 2u);
        return reached;
    });
}

// Freeing what an archive holds must work when no memory is left: every
// allocation fails while the last reference goes, and none may be tried.
// (The JSON library's own value destructor allocates a stack as large as the
// container it frees.) Documents are large and deep enough that a teardown
// which walked them or kept a stack would have to allocate.
std::string LargeDocumentText() {
    std::string text = R"({"Version": 1, "numbers": [)";
    // Writes 20000 numbers, 0, 7, 14 up to 139993, with a comma before each one but the first.
    for (int i = 0; i < 20000; ++i) {
        if (i != 0) text += ',';
        text += std::to_string(i * 7);
    }
    text += R"(], "deep": )";
    for (std::size_t level = 0; level < 100; ++level)
        text += R"({"a": [1, "some text beyond a short string", )";
    text += "{}";
    // Every level opened an object and an array, so each "]}" closes one level. A single level
    // would read {"a": [1, "...", {}]}; 100 levels nest 200 containers around the innermost empty
    // object.
    for (std::size_t level = 0; level < 100; ++level) text += "]}";
    // A duplicate key: the first value is dropped while the document is built.
    text += R"(, "numbers": [1, 2, 3]})";
    return text;
}

struct ReleaseCase {
    const char* name;
    // Builds the archive with no fault armed and must hand back its sole reference, otherwise the
    // later Reset would not free it.
    std::function<InterfacePtr<abi::IInterface>()> make;
};

TEST(ArchiveAllocationFaults, ReleasingALargeArchiveAllocatesNothing) {
    // Built before any count is taken, so the source text does not figure in the balance of a
    // case.
    const std::string text = LargeDocumentText();
    const ReleaseCase cases[] = {
        {"input archive of a large document",
         [&] {
             InterfacePtr<IInputArchive> archive = ArchiveFromText(text);
             EXPECT_TRUE(IsValid(archive.Get()));
             return InterfacePtr<abi::IInterface>(archive.Get());
         }},
        {"input archive inside nested scopes",
         [&] {
             InterfacePtr<IInputArchive> archive = ArchiveFromText(text);
             // Moves two scopes down, so the archive is released while its position is inside the
             // document and not at the root.
             EXPECT_EQ(archive->Begin("deep", 4), STATUS_OK);
             EXPECT_EQ(archive->Begin("a", 1), STATUS_OK);
             return InterfacePtr<abi::IInterface>(archive.Get());
         }},
        {"output archive with open scopes and replaced keys",
         [] {
             InterfacePtr<IOutputArchive> archive = MakeOutputArchive();
             // The second round writes "numbers" and "outer" again, so the archive also has to
             // deal with the values of the first round under the same keys.
             for (int round = 0; round < 2; ++round) {
                 EXPECT_EQ(archive->AddArray("numbers", 7, TYPE_ARRAY_DOUBLE, kNumbers.data(),
                                             kNumbers.size()),
                           STATUS_OK);
                 EXPECT_EQ(archive->BeginObjectScope("outer", 5), STATUS_OK);
                 for (std::size_t level = 0; level < 100; ++level) {
                     EXPECT_EQ(archive->AddString("text", 4, kLongText.data(), kLongText.size()),
                               STATUS_OK);
                     EXPECT_EQ(archive->BeginObjectScope("inner", 5), STATUS_OK);
                 }
                 // One more than the loop above opened, because "outer" itself has to be ended
                 // too: 100 inner scopes plus 1.
                 for (std::size_t level = 0; level < 101; ++level)
                     EXPECT_EQ(archive->EndScope(), STATUS_OK);
             }
             // This scope stays open with a string in it, so the release meets unfinished content.
             EXPECT_EQ(archive->BeginArrayScope("open", 4), STATUS_OK);
             EXPECT_EQ(archive->AppendString(kLongText.data(), kLongText.size()), STATUS_OK);
             return InterfacePtr<abi::IInterface>(archive.Get());
         }},
        {"closed output archive",
         [] {
             InterfacePtr<IOutputArchive> archive = MakeOutputArchive();
             EXPECT_EQ(archive->AddArray("numbers", 7, TYPE_ARRAY_DOUBLE, kNumbers.data(),
                                         kNumbers.size()),
                       STATUS_OK);
             EXPECT_EQ(archive->Close(), STATUS_OK);
             return InterfacePtr<abi::IInterface>(archive.Get());
         }},
    };
    for (const ReleaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t before = LiveAllocations();
        InterfacePtr<abi::IInterface> archive = c.make();
        ASSERT_TRUE(archive);
        // With any further reference, Reset would merely lower the count and the check below would
        // prove nothing about freeing.
        ASSERT_EQ(archive->GetRefCount(), 1u);
        // Shows that the archive really owns heap blocks, so that returning to the starting count
        // means something.
        EXPECT_GT(LiveAllocations(), before);
        // Arming the first allocation is enough: any attempt to allocate during the release hits
        // it, and the flag records this even if the exception is caught inside.
        const bool allocated = RunWithFault(1, [&] { archive.Reset(); });
        EXPECT_FALSE(allocated) << "freeing the archive tried to allocate";
        EXPECT_EQ(LiveAllocations(), before);
    }
}

}  // namespace
}  // namespace zu::common::test::faults
