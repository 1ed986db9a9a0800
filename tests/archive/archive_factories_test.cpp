/*
 * Exercises the archive factories and the archives they make through their abi interfaces alone.
 * Small helpers turn calls that answer through out parameters into plain values, and the tests use
 * them to check class names, class ids, supported interfaces and reference counts. Further tests
 * cover refused arguments, where the output factory leaves the caller's result alone and the input
 * factories clear it, and documents that cannot be read but still yield an archive. The last test
 * lets four threads share one factory of each kind, writing a version and reading it back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/ArchiveTestSupport.h"

namespace zu::common::test {
namespace {

// The name comes back as a pointer and a length and is copied by that length, so the result does
// not depend on the object afterwards. The status is checked with EXPECT because the ASSERT macros
// return without a value and do not compile in a function that returns one.
std::string ClassNameOf(abi::IInterface* object) {
    const char* name = nullptr;
    std::uint64_t length = 0;
    EXPECT_EQ(object->GetClassName(&name, &length), STATUS_OK);
    return std::string(name, length);
}

UUID ClassIdOf(abi::IInterface* object) {
    UUID id{};
    EXPECT_EQ(object->GetClassUuid(&id), STATUS_OK);
    return id;
}

// The flag starts false, so a call that fails without writing it counts as unsupported in addition
// to the failure recorded for its status.
bool Supports(abi::IInterface* object, const UUID& iid) {
    bool supported = false;
    EXPECT_EQ(object->SupportsInterface(&iid, &supported), STATUS_OK);
    return supported;
}

// One row of the identity table. The object is borrowed, so the InterfacePtr it was taken from
// must outlive the row.
struct IdentityCase {
    const char* className;
    abi::IInterface* object;
    UUID classId;
    std::vector<UUID> answered;
    std::vector<UUID> refused;
};

TEST(ArchiveFactories, IdentityOfFactoriesAndArchives) {
    InterfacePtr<abi::IInterface> inputFactory, outputFactory;
    // Attach takes over the reference the creating call hands out. If it added another, the count
    // of 1 expected below would be 2.
    inputFactory.Attach(ZU_VERSIONED(ZuCreateCommonObject)(&abi::IInputArchiveFactory::IID));
    outputFactory.Attach(ZU_VERSIONED(ZuCreateCommonObject)(&abi::IOutputArchiveFactory::IID));
    ASSERT_TRUE(inputFactory && outputFactory);
    auto output = MakeOutputArchive();
    auto input = ArchiveFromText("{\"Version\": 1}");
    // The class id of each row is the IID of the object's main interface. Each list of refused
    // interfaces includes the counterpart from the other direction, so an object that answered yes
    // to everything would fail.
    const std::vector<IdentityCase> cases = {
        {"zu::common::InputArchiveFactory",
         inputFactory.Get(),
         abi::IInputArchiveFactory::IID,
         {abi::IInputArchiveFactory::IID, abi::IInterface::IID},
         {abi::IOutputArchiveFactory::IID, abi::IInputArchive::IID}},
        {"zu::common::OutputArchiveFactory",
         outputFactory.Get(),
         abi::IOutputArchiveFactory::IID,
         {abi::IOutputArchiveFactory::IID, abi::IInterface::IID},
         {abi::IInputArchiveFactory::IID, abi::IOutputArchive::IID}},
        {"zu::common::impl::JsonOutputArchive",
         output.Get(),
         abi::IOutputArchive::IID,
         {abi::IOutputArchive::IID, abi::IInterface::IID},
         {abi::IInputArchive::IID, abi::IObjectFactory::IID, abi::ISerializable::IID}},
        {"zu::common::impl::JsonInputArchive",
         input.Get(),
         abi::IInputArchive::IID,
         {abi::IInputArchive::IID, abi::IObjectFactory::IID, abi::IInputArchiveDiagnostics::IID,
          abi::IInterface::IID},
         {abi::IOutputArchive::IID, abi::IInputArchiveFactory::IID}},
    };
    for (const IdentityCase& c : cases) {
        SCOPED_TRACE(c.className);
        EXPECT_EQ(ClassNameOf(c.object), c.className);
        EXPECT_EQ(ClassIdOf(c.object), c.classId);
        // The InterfacePtr above is the only owner here, so 1 also shows that reading the name and
        // the class id left no reference behind.
        EXPECT_EQ(c.object->GetRefCount(), 1u);
        for (const UUID& iid : c.answered) EXPECT_TRUE(Supports(c.object, iid));
        for (const UUID& iid : c.refused) EXPECT_FALSE(Supports(c.object, iid));
    }
}

TEST(ArchiveFactories, EveryArchiveIsANewObject) {
    // Both archives stay alive while their addresses are compared. Had the first been released,
    // the second could get the same address and the check would fail for no good reason.
    auto first = MakeOutputArchive();
    auto second = MakeOutputArchive();
    EXPECT_NE(first.Get(), second.Get());
    auto factory = MakeInputArchiveFactory();
    InterfacePtr<abi::IInputArchive> a, b;
    // An empty object has no version and is no valid document, but creation succeeds all the same,
    // which is enough to compare two archives.
    ASSERT_EQ(factory->CreateFromText("{}", 2, 0, a.Put()), STATUS_OK);
    ASSERT_EQ(factory->CreateFromText("{}", 2, 0, b.Put()), STATUS_OK);
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_EQ(a->GetRefCount(), 1u);
}

TEST(ArchiveFactories, CreateArchiveRefusesMissingTextsAndLeavesTheResult) {
    InterfacePtr<abi::IInterface> object;
    object.Attach(ZU_VERSIONED(ZuCreateCommonObject)(&abi::IOutputArchiveFactory::IID));
    // Query returns a pointer without a reference of its own, so object must stay in scope as long
    // as factory is used.
    auto* factory = object.Query<abi::IOutputArchiveFactory>();
    ASSERT_NE(factory, nullptr);
    struct Case {
        const char* name;
        const char* versionString;
        std::uint64_t versionLength;
        const char* format;
        std::uint64_t formatLength;
    };
    // Every row spoils one argument and keeps the others usable. The null pointers come with a
    // length above zero and the zero lengths with a real pointer, so neither check can stand in
    // for the other.
    const std::vector<Case> cases = {
        {"null version string", nullptr, 3, "F", 1},
        {"empty version string", "1.0", 0, "F", 1},
        {"null format", "1.0", 3, nullptr, 1},
        {"empty format", "1.0", 3, "F", 0},
    };
    // An address that is never dereferenced, only compared. Being neither null nor a real archive,
    // it tells an untouched result from a cleared one.
    auto* const sentinel = reinterpret_cast<abi::IOutputArchive*>(std::uintptr_t{0x10});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        abi::IOutputArchive* result = sentinel;
        EXPECT_EQ(factory->CreateArchive(1, c.versionString, c.versionLength, c.format,
                                         c.formatLength, &result),
                  STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(result, sentinel);
    }
    EXPECT_EQ(factory->CreateArchive(1, "1.0", 3, "F", 1, nullptr), STATUS_INVALID_ARGUMENT);
}

TEST(ArchiveFactories, InputCreationChecksClearTheResultFirst) {
    auto factory = MakeInputArchiveFactory();
    using Create = Status (abi::IInputArchiveFactory::*)(const char*, std::uint64_t, std::int32_t,
                                                         abi::IInputArchive**);
    auto* const sentinel = reinterpret_cast<abi::IInputArchive*>(std::uintptr_t{0x10});
    // Both creating methods have the same signature, so one member pointer runs the same checks on
    // each. For CreateFromFile the text "{}" is merely a path of two bytes.
    for (Create create :
         {&abi::IInputArchiveFactory::CreateFromText, &abi::IInputArchiveFactory::CreateFromFile}) {
        EXPECT_EQ((factory.Get()->*create)("{}", 2, 0, nullptr), STATUS_INVALID_ARGUMENT);
        for (const auto& [source, length] :
             std::vector<std::pair<const char*, std::uint64_t>>{{nullptr, 2}, {"{}", 0}}) {
            // The result starts as the sentinel, so null afterwards proves that the call wrote it
            // even though it refused the source.
            abi::IInputArchive* result = sentinel;
            EXPECT_EQ((factory.Get()->*create)(source, length, 0, &result),
                      STATUS_INVALID_ARGUMENT);
            EXPECT_EQ(result, nullptr);
        }
    }
    // A path that has no native form cannot even be tried.
    for (const std::string_view path :
         {std::string_view("a\0b", 3), std::string_view("\xff.json")}) {
        abi::IInputArchive* result = sentinel;
        // The first path has a zero byte within its three bytes, the second starts with a byte
        // that UTF-8 never uses. Pointer and length are fine in both, so the status is
        // STATUS_ERROR and not STATUS_INVALID_ARGUMENT.
        EXPECT_EQ(factory->CreateFromFile(path.data(), path.size(), 0, &result), STATUS_ERROR);
        EXPECT_EQ(result, nullptr);
    }
}

TEST(ArchiveFactories, UnreadableDocumentsStillMakeAnArchive) {
    auto factory = MakeInputArchiveFactory();
    for (const std::string_view text : {std::string_view("not json"), std::string_view("[1, 2]"),
                                        std::string_view("{\"Version\": 1} trailing")}) {
        SCOPED_TRACE(text);
        InterfacePtr<abi::IInputArchive> archive;
        // A document that is refused does not make the creation fail. The caller gets an archive
        // that reports itself invalid, yet still returns the creation value 5 it was given.
        ASSERT_EQ(factory->CreateFromText(text.data(), text.size(), 5, archive.Put()), STATUS_OK);
        ASSERT_TRUE(archive);
        EXPECT_FALSE(IsValid(archive.Get()));
        std::int32_t creationValue = 0;
        EXPECT_EQ(archive->GetCreationValue(&creationValue), STATUS_OK);
        EXPECT_EQ(creationValue, 5);
    }
    InterfacePtr<abi::IInputArchive> missing;
    // 21 is the length of the path. A missing file counts as an unreadable document, so creation
    // succeeds here too, unlike for a path with no native form.
    ASSERT_EQ(factory->CreateFromFile("/nonexistent/doc.json", 21, 0, missing.Put()), STATUS_OK);
    EXPECT_FALSE(IsValid(missing.Get()));
}

TEST(ArchiveFactoriesConcurrency, OneFactoryPairServesManyThreads) {
    InterfacePtr<abi::IInterface> outputObject;
    outputObject.Attach(ZU_VERSIONED(ZuCreateCommonObject)(&abi::IOutputArchiveFactory::IID));
    auto* outputFactory = outputObject.Query<abi::IOutputArchiveFactory>();
    auto inputFactory = MakeInputArchiveFactory();
    ASSERT_TRUE(outputFactory != nullptr && inputFactory);
    std::atomic<int> roundTrips{0};
    std::vector<std::thread> threads;
    for (std::uint32_t thread = 0; thread < 4; ++thread) {
        // The loop variable is captured by value because it changes while the threads run. The
        // rest is captured by reference, which holds because all threads are joined before those
        // locals go out of scope.
        threads.emplace_back([&, thread] {
            for (std::uint32_t round = 0; round < 50; ++round) {
                InterfacePtr<abi::IOutputArchive> output;
                // The versions differ between all rounds of all threads, from 0 to 3 * 100 + 49 =
                // 349, so text or state leaking from one thread to another shows as a wrong
                // version. A failed call ends the thread, and the missing rounds lower the final
                // count.
                if (outputFactory->CreateArchive(thread * 100 + round, "1", 1, "F", 1,
                                                 output.Put()) != STATUS_OK)
                    return;
                output->Close();
                const std::string text = SavedText(output.Get());
                InterfacePtr<abi::IInputArchive> input;
                if (inputFactory->CreateFromText(text.data(), text.size(), 0, input.Put()) !=
                    STATUS_OK)
                    return;
                // No round writes -1, so a GetVersion that fails without writing cannot count as a
                // round trip.
                std::int32_t version = -1;
                input->GetVersion(&version);
                if (version == static_cast<std::int32_t>(thread * 100 + round)) ++roundTrips;
            }
        });
    }
    // Joining must come before the total is read, and before the vector is destroyed, since
    // destroying a thread that is still joinable ends the program.
    for (std::thread& thread : threads) thread.join();
    // 4 threads of 50 rounds make 200. The factory's count is back at 1 only if each reference
    // taken on it during the calls was given back.
    EXPECT_EQ(roundTrips.load(), 200);
    EXPECT_EQ(outputObject->GetRefCount(), 1u);
}

}  // namespace
}  // namespace zu::common::test
