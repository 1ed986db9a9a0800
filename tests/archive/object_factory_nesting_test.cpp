// Object factories that call back into an archive's CreateObject: however the
// calls loop, their nesting is bounded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/DocumentLimits.h"
#include "support/ArchiveTestSupport.h"
#include "support/ObjectFactoryDouble.h"

namespace zu::common::test {
namespace {

using abi::IInputArchive;
using abi::IInterface;
using abi::ZU_IMPL_NAMESPACE::kMaxDocumentDepth;

constexpr char kClassName[] = "Some::Class";
// An id that the creation function makes nothing for.
constexpr UUID kUnknownClass = abi::IInputArchive::IID;

// A factory that asks an archive (not holding it, so no reference cycle) and
// records what each nested request answered.
InterfacePtr<ObjectFactoryDouble> Forwarding(IInputArchive*& to, std::vector<Status>& answers) {
    InterfacePtr<ObjectFactoryDouble> factory;
    factory.Attach(new ObjectFactoryDouble);
    factory->create = [&to, &answers](IInterface** result) {
        const Status status =
            to->CreateObject(kClassName, sizeof kClassName - 1, &kUnknownClass, result);
        answers.push_back(status);
        return status;
    };
    return factory;
}

TEST(ObjectFactoryNesting, FactoriesCallingBackAreStoppedAtTheDocumentDepth) {
    struct Case {
        std::string name;
        int archives;  // each one's factory asks the next, the last asks the first
    };
    for (const Case& c : std::vector<Case>{{"an archive asked by its own factory", 1},
                                           {"two archives asking each other", 2}}) {
        SCOPED_TRACE(c.name);
        std::vector<InterfacePtr<IInputArchive>> archives;
        std::vector<IInputArchive*> next(c.archives);
        std::vector<InterfacePtr<ObjectFactoryDouble>> factories;
        std::vector<Status> answers;
        for (int i = 0; i < c.archives; ++i)
            archives.push_back(ArchiveFromText("{\"Version\": 1}"));
        for (int i = 0; i < c.archives; ++i) {
            next[i] = archives[(i + 1) % c.archives].Get();
            factories.push_back(Forwarding(next[i], answers));
            ASSERT_EQ(archives[i]->AddObjectFactory(factories.back().Get()), STATUS_OK);
        }

        IInterface* object = nullptr;
        // Every factory fails, so the creation function has the last word,
        // and it makes nothing of this id.
        EXPECT_EQ(
            archives[0]->CreateObject(kClassName, sizeof kClassName - 1, &kUnknownClass, &object),
            STATUS_NO_INTERFACE);
        EXPECT_EQ(object, nullptr);
        // The outermost call and the ones below it, up to the bound; the one
        // past it was refused before asking any factory.
        ASSERT_EQ(answers.size(), kMaxDocumentDepth);
        EXPECT_EQ(answers.front(), STATUS_ERROR) << "the call past the bound";
        for (std::size_t i = 1; i < answers.size(); ++i) EXPECT_EQ(answers[i], STATUS_NO_INTERFACE);
        int calls = 0;
        for (const auto& factory : factories) calls += factory->calls;
        EXPECT_EQ(calls, static_cast<int>(kMaxDocumentDepth));

        // The refusal left nothing behind: a plain request is served again.
        const UUID creatable = abi::IVariant::IID;
        factories.front()->create = [](IInterface**) { return STATUS_NOT_FOUND; };
        InterfacePtr<IInterface> made;
        EXPECT_EQ(
            archives[0]->CreateObject(kClassName, sizeof kClassName - 1, &creatable, made.Put()),
            STATUS_OK);
        EXPECT_TRUE(made);
    }
}

}  // namespace
}  // namespace zu::common::test
