/*
 * Checks how a factory over a fixed list of classes finds, builds and lists them. Two of its
 * classes can be built and the third raises in its constructor, which shows what a failed creation
 * leaves behind. Lookups run through a table of ids and names, while the listing is reached by
 * querying the same factory object for a second interface. Objects come back with one reference
 * that the test has to release. Static assertions cover what is decided at compile time, such as
 * whether two classes in a list share an id.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "support/TestInterfaces.h"
#include "zu/common/api/ObjectFactoryImpl.h"

namespace zu::common::test {
namespace {

using abi::IInterface;
using abi::IObjectFactory;
using abi::ZU_IMPL_NAMESPACE::NewObject;
using abi::ZU_IMPL_NAMESPACE::NewObjectFactory;
using abi::ZU_IMPL_NAMESPACE::ObjectFactoryImpl;

// The class id is taken from the interface, so IAlpha::IID finds this class; ClassName is the text
// that a lookup by name must match.
class MadeAlpha : public ImplementInterface<MadeAlpha, IAlpha> {
public:
    static constexpr std::string_view ClassName = "test::MadeAlpha";
    std::int32_t AlphaValue() noexcept override { return 1; }
};

class MadeBeta : public ImplementInterface<MadeBeta, IBeta> {
public:
    static constexpr std::string_view ClassName = "test::MadeBeta";
    std::int32_t BetaValue() noexcept override { return 3; }
};

// Counts how many of it were destroyed.
struct Part {
    // The count is shared by the whole program, and every attempt to build a RefusedGamma raises
    // it, including the one in the lookup table. A test that reads it has to reset it first.
    static inline int destructions = 0;
    ~Part() { ++destructions; }
};

// Refuses to be built after building a part of itself.
class RefusedGamma : public ImplementInterface<RefusedGamma, IGamma> {
public:
    static constexpr std::string_view ClassName = "test::RefusedGamma";
    // When the body throws, m_part is already built, so the language destroys it, while the
    // destructor of RefusedGamma itself never runs.
    RefusedGamma() { THROW_STATUS(STATUS_INVALID_ARGUMENT); }
    std::int32_t GammaValue() noexcept override { return 4; }

private:
    Part m_part;
};

using Factory = ObjectFactoryImpl<MadeAlpha, MadeBeta, RefusedGamma>;

// Another class on IAlpha, so with MadeAlpha's class id: a factory over both
// does not compile, wherever the two stand in its list.
class OtherAlpha : public ImplementInterface<OtherAlpha, IAlpha> {
public:
    static constexpr std::string_view ClassName = "test::OtherAlpha";
    std::int32_t AlphaValue() noexcept override { return 2; }
};
using abi::ZU_IMPL_NAMESPACE::HaveDistinctIds;
static_assert(HaveDistinctIds<MadeAlpha>() && HaveDistinctIds<MadeAlpha, MadeBeta, RefusedGamma>());
// MadeAlpha and OtherAlpha share the id of IAlpha. They are tried side by side and then with other
// classes between them, in either order, so a check that compared only neighbours would be found
// out.
static_assert(!HaveDistinctIds<MadeAlpha, OtherAlpha>());
static_assert(!HaveDistinctIds<MadeAlpha, MadeBeta, RefusedGamma, OtherAlpha>());
static_assert(!HaveDistinctIds<MadeBeta, OtherAlpha, RefusedGamma, MadeAlpha>());

std::string ClassNameOf(IInterface* object) {
    const char* name = nullptr;
    std::uint64_t length = 0;
    EXPECT_EQ(object->GetClassName(&name, &length), STATUS_OK);
    // The string is built from pointer and length, so the name need not end in a zero byte.
    return std::string(name, length);
}

// The id decides first; the name only when no class has the id. What the
// factory does not know, or cannot build, it answers with a null result.
TEST(ObjectFactoryImpl, ChoosesByClassIdThenByClassName) {
    struct Case {
        const char* label;
        const UUID* id;
        std::string_view name;
        Status status;
        std::string_view made;
    };
    // A name given as the first bytes of a longer text.
    constexpr std::string_view prefixed = std::string_view("test::MadeBeta and more").substr(0, 14);
    // The name called prefixed has 14 bytes, 6 for "test::" and 8 for "MadeBeta", and is followed
    // by a space. A factory that ignored the length would read on and find no match. An empty made
    // column means that no object is expected.
    const Case cases[] = {
        {"id alone", &IAlpha::IID, "", STATUS_OK, "test::MadeAlpha"},
        {"id over another class's name", &IAlpha::IID, "test::MadeBeta", STATUS_OK,
         "test::MadeAlpha"},
        {"unknown id, known name", &IUnrelated::IID, "test::MadeBeta", STATUS_OK, "test::MadeBeta"},
        {"no id, known name", nullptr, "test::MadeBeta", STATUS_OK, "test::MadeBeta"},
        {"name by its length", nullptr, prefixed, STATUS_OK, "test::MadeBeta"},
        {"id of a base interface", &IInterface::IID, "", STATUS_NO_INTERFACE, ""},
        {"name in other letter case", nullptr, "test::madebeta", STATUS_NO_INTERFACE, ""},
        {"name cut short", nullptr, "test::MadeBet", STATUS_NO_INTERFACE, ""},
        {"unknown id and name", &IUnrelated::IID, "test::Other", STATUS_NO_INTERFACE, ""},
        {"neither id nor name", nullptr, "", STATUS_NO_INTERFACE, ""},
        {"construction refused", &IGamma::IID, "", STATUS_ERROR, ""},
    };
    InterfacePtr<IObjectFactory> factory;
    factory.Attach(NewObjectFactory<MadeAlpha, MadeBeta, RefusedGamma>());
    ASSERT_TRUE(factory);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The result starts as a pointer that is not null, so finding null afterwards proves that
        // CreateObject wrote it. It is borrowed from the factory and is not released.
        IInterface* sentinel = factory.Get();
        IInterface* result = sentinel;
        EXPECT_EQ(factory->CreateObject(c.name.empty() ? nullptr : c.name.data(), c.name.size(),
                                        c.id, &result),
                  c.status);
        if (c.made.empty()) {
            EXPECT_EQ(result, nullptr);
            continue;
        }
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(ClassNameOf(result), c.made);
        EXPECT_EQ(result->GetRefCount(), 1u);
        result->Release();
    }
}

TEST(ObjectFactoryImpl, RefusesANullResultAndKnowsItsClasses) {
    InterfacePtr<IObjectFactory> factory;
    factory.Attach(NewObjectFactory<MadeAlpha, MadeBeta, RefusedGamma>());
    // Both name and id are known here, which leaves the null result as the only reason to refuse.
    EXPECT_EQ(factory->CreateObject("test::MadeBeta", 14, &IBeta::IID, nullptr),
              STATUS_INVALID_ARGUMENT);
    // An empty name with a length reads nothing.
    IInterface* result = nullptr;
    EXPECT_EQ(factory->CreateObject(nullptr, 14, nullptr, &result), STATUS_NO_INTERFACE);
    static_assert(Factory::Knows(IBeta::IID) && !Factory::Knows(IUnrelated::IID));
    // The second name is a mere beginning of two known names and must not count as a match.
    static_assert(Factory::Knows("test::RefusedGamma") && !Factory::Knows("test::Made"));

    // The factory is an object like any other.
    EXPECT_EQ(ClassNameOf(factory.Get()), "zu::common::ObjectFactory");
    UUID id{};
    EXPECT_EQ(factory->GetClassUuid(&id), STATUS_OK);
    EXPECT_EQ(id, IObjectFactory::IID);
}

// The classes are listed in the order given, each with the name and id that
// CreateObject takes, refused ones too.
TEST(ObjectFactoryImpl, ListsItsClassesInTheirOrder) {
    InterfacePtr<IObjectFactory> factory;
    // The order differs from the other tests and is not alphabetical, so a factory that sorted its
    // classes would fail.
    factory.Attach(NewObjectFactory<MadeBeta, RefusedGamma, MadeAlpha>());
    const auto classes = factory.Query<abi::IObjectFactoryClasses>();
    ASSERT_NE(classes, nullptr);
    std::uint64_t count = 0;
    ASSERT_EQ(classes->GetClassCount(&count), STATUS_OK);
    // This has to stop the test on a mismatch, since the loop below uses the count to index the
    // three expected entries.
    ASSERT_EQ(count, 3u);
    const std::pair<std::string_view, UUID> expected[] = {
        {"test::MadeBeta", IBeta::IID},
        {"test::RefusedGamma", IGamma::IID},
        {"test::MadeAlpha", IAlpha::IID},
    };
    const char* name = nullptr;
    std::uint64_t length = 0;
    UUID id{};
    for (std::uint64_t i = 0; i < count; ++i) {
        ASSERT_EQ(classes->GetClass(i, &name, &length, &id), STATUS_OK);
        EXPECT_EQ(std::string_view(name, length), expected[i].first);
        EXPECT_EQ(id, expected[i].second) << expected[i].first;
    }
    // With three classes the valid indices are 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(classes->GetClass(3, &name, &length, &id), STATUS_NOT_FOUND);
    EXPECT_EQ(classes->GetClassCount(nullptr), STATUS_INVALID_ARGUMENT);
    // Index 0 is valid, so in each of these calls the single null argument is what gets refused.
    EXPECT_EQ(classes->GetClass(0, nullptr, &length, &id), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(classes->GetClass(0, &name, nullptr, &id), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(classes->GetClass(0, &name, &length, nullptr), STATUS_INVALID_ARGUMENT);
    // Listing adds no class: the factory's own id stays IObjectFactory's.
    EXPECT_EQ(factory->GetClassUuid(&id), STATUS_OK);
    EXPECT_EQ(id, IObjectFactory::IID);
}

TEST(ObjectFactoryImpl, AConstructorThatRaisesLeavesNothingBehind) {
    Part::destructions = 0;
    EXPECT_FALSE(NewObject<RefusedGamma>());
    // Exactly one destruction means that the part was neither leaked nor destroyed twice.
    EXPECT_EQ(Part::destructions, 1);
    InterfacePtr<IAlpha> made = NewObject<MadeAlpha>();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetRefCount(), 1u);
    EXPECT_EQ(made->AlphaValue(), 1);
}

}  // namespace
}  // namespace zu::common::test
