#include <gtest/gtest.h>

#include <string>

#include "component/ITestProbe.h"
#include "support/ArchiveTestSupport.h"
#include "support/ParameterFixtures.h"
#include "support/ToolProcess.h"
#include "zu/common/api/ComponentLibrary.h"
#include "zu/common/api/VariantValues.h"

#if defined(ZU_TEST_COMPONENT_PATH)

namespace zu::common::test {
namespace {

using abi::IInterface;
using abi::IObjectFactory;
using abi::IParameter;

class ComponentTest : public ::testing::Test {
protected:
    // The library outlives the objects of each test: it is destroyed last.
    ComponentLibrary m_library{ZU_TEST_COMPONENT_PATH};
    InterfacePtr<IObjectFactory> m_factory = m_library.CreateFactory();

    void SetUp() override { ASSERT_TRUE(m_factory) << m_library.Error(); }

    IParameter* Find(abi::IParameterCollection* collection, std::string_view name) {
        IParameter* parameter = nullptr;
        EXPECT_EQ(collection->FindParameter(name.data(), name.size(), &parameter), STATUS_OK);
        return parameter;
    }
};

// What a component's factory answers, across the library boundary: its
// classes by id or by name, nothing for a class it does not know, and
// nothing for a class that refuses to be built.
TEST_F(ComponentTest, TheEntryPointHandsOutTheComponentsFactory) {
    struct Case {
        const char* label;
        std::string_view name;
        const UUID* id;
        Status status;
    };
    const Case cases[] = {
        {"by id", "", &ITestProbe::IID, STATUS_OK},
        {"by name", kTestProbeClassName, nullptr, STATUS_OK},
        {"a class of the library", "zu::common::ImageBuffer", &abi::IImageBuffer::IID,
         STATUS_NO_INTERFACE},
        {"refused construction", kTestRefusedClassName, &ITestRefused::IID, STATUS_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        InterfacePtr<IInterface> object;
        EXPECT_EQ(m_factory->CreateObject(c.name.data(), c.name.size(), c.id, object.Put()),
                  c.status);
        EXPECT_EQ(static_cast<bool>(object), c.status == STATUS_OK);
        if (object) {
            EXPECT_TRUE(object.TryAs<ITestProbe>());
            EXPECT_EQ(object->GetRefCount(), 1u);
        }
    }
    // Every call of the entry point makes a factory of its own.
    InterfacePtr<IObjectFactory> second = m_library.CreateFactory();
    ASSERT_TRUE(second);
    EXPECT_NE(second, m_factory);
    EXPECT_EQ(second->GetRefCount(), 1u);
}

// A document holding the component's object and one of the library's: with
// the component's factory registered, the archive asks it first, and goes on
// to the library's creation function for the class the factory does not know.
TEST_F(ComponentTest, ADocumentOfTheComponentReadsBackThroughItsFactory) {
    InterfacePtr<IInterface> object;
    ASSERT_EQ(m_factory->CreateObject(nullptr, 0, &ITestProbe::IID, object.Put()), STATUS_OK);
    auto probe = object.As<ITestProbe>();
    ASSERT_EQ(Find(probe.Get(), "Level")->SetValue(FloatValue(4.25f).Get()), STATUS_OK);
    ASSERT_EQ(Find(probe.Get(), "Name")->SetValue(StringValue("left").Get()), STATUS_OK);
    InterfacePtr<abi::IImageBuffer> image = CreateCommonObject<abi::IImageBuffer>();
    ASSERT_TRUE(image);

    ScratchDir dir;
    const std::string path = (dir.Path() / "probe.json").string();
    {
        auto output = MakeOutputArchive();
        output.AddVariant("Probe", InterfaceValue(probe.Get()).Get());
        output.AddVariant("Image", InterfaceValue(image.Get()).Get());
        ASSERT_EQ(output->Close(), STATUS_OK);
        ASSERT_EQ(output->SaveToFile(path.data(), path.size()), STATUS_OK);
    }

    auto input = ArchiveFromFile(path);
    InterfacePtr<abi::IVariant> restored = NewVariant();
    EXPECT_EQ(input->GetVariant("Probe", 5, restored.Get()), STATUS_ERROR)
        << "read back without the component's factory";
    ASSERT_EQ(input->AddObjectFactory(m_factory.Get()), STATUS_OK);
    ASSERT_EQ(input->GetVariant("Probe", 5, restored.Get()), STATUS_OK);
    auto copy = ObjectOf(restored.Get()).TryAs<ITestProbe>();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, probe);
    EXPECT_EQ(FloatOf(ValueOf(Find(copy.Get(), "Level"), IParameter::CURRENT_VALUE).Get()), 4.25f);
    const auto name = ValueOf(Find(copy.Get(), "Name"), IParameter::CURRENT_VALUE);
    const char* text = nullptr;
    std::uint64_t length = 0;
    ASSERT_EQ(name->GetStringData(&text, &length), STATUS_OK);
    EXPECT_EQ(std::string_view(text, length), "left");

    ASSERT_EQ(input->GetVariant("Image", 5, restored.Get()), STATUS_OK);
    EXPECT_TRUE(ObjectOf(restored.Get()).TryAs<abi::IImageBuffer>());
}

// A plain parameter collection of the component is written as its
// parameters and reads back through the factory; its transient parameter is
// left out both ways.
TEST_F(ComponentTest, APlainParameterCollectionReadsBack) {
    InterfacePtr<IInterface> object;
    ASSERT_EQ(m_factory->CreateObject(nullptr, 0, &ITestSettings::IID, object.Put()), STATUS_OK);
    auto settings = object.As<ITestSettings>();
    ASSERT_EQ(Find(settings.Get(), "Count")->SetValue(Int32Value(7).Get()), STATUS_OK);
    ASSERT_EQ(Find(settings.Get(), "Busy")->SetValue(MakeVariant(true).Get()), STATUS_OK);

    auto output = MakeOutputArchive();
    output.AddVariant("Settings", InterfaceValue(settings.Get()).Get());
    const std::string text = ClosedText(output.Get());
    EXPECT_NE(text.find("\"Parameters\": {\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("$Addr"), std::string::npos) << text;
    EXPECT_EQ(text.find("Busy"), std::string::npos) << text;

    auto input = ArchiveFromText(text);
    ASSERT_EQ(input->AddObjectFactory(m_factory.Get()), STATUS_OK);
    InterfacePtr<abi::IVariant> restored = NewVariant();
    ASSERT_EQ(input->GetVariant("Settings", 8, restored.Get()), STATUS_OK);
    auto copy = ObjectOf(restored.Get()).TryAs<ITestSettings>();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, settings);
    EXPECT_EQ(Int32Of(ValueOf(Find(copy.Get(), "Count"), IParameter::CURRENT_VALUE).Get()), 7);

    // A document whose collection lacks a parameter does not read back.
    auto lacking = ArchiveFromText(
        R"({"Version": 1, "Settings": {"Type": "INTERFACE", "Data": {"$Class": )"
        R"("zu::common::test::Settings", "$UUID": "1f2005b3-7e4f-6d21-a51c-c9042e8d3f61", )"
        R"("Parameters": {}}}})");
    ASSERT_EQ(lacking->AddObjectFactory(m_factory.Get()), STATUS_OK);
    EXPECT_EQ(lacking->GetVariant("Settings", 8, restored.Get()), STATUS_ERROR);
}

TEST(ComponentLibrary, SaysWhyItHandsOutNoFactory) {
    ComponentLibrary missing("no-such-component-library");
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_FALSE(missing.Error().empty());
    EXPECT_FALSE(missing.CreateFactory());

    // An empty path would load the program itself.
    ComponentLibrary empty("");
    EXPECT_FALSE(empty.IsLoaded());
    EXPECT_NE(empty.Error().find("empty path"), std::string::npos) << empty.Error();
    EXPECT_FALSE(empty.CreateFactory());

    // The library itself is no component: it has no such entry point.
    ComponentLibrary library(ZU_SHARED_LIBRARY_PATH);
    ASSERT_TRUE(library.IsLoaded()) << library.Error();
    EXPECT_FALSE(library.CreateFactory());
    EXPECT_NE(library.Error().find(ZU_COMPONENT_FACTORY_ENTRY), std::string::npos)
        << library.Error();

    // Moving the holder moves the loaded library.
    ComponentLibrary moved(std::move(library));
    EXPECT_TRUE(moved.IsLoaded());
    EXPECT_FALSE(library.IsLoaded());
}

// The component counts its live objects, and the holder unloads it only when
// none is left.
TEST(ComponentLibrary, UnloadsOnlyWhenNoObjectOfTheComponentLives) {
    ComponentLibrary library(ZU_TEST_COMPONENT_PATH);
    ASSERT_TRUE(library.IsLoaded()) << library.Error();
    const std::uint64_t before = library.LiveObjectCount();
    InterfacePtr<IObjectFactory> factory = library.CreateFactory();
    ASSERT_TRUE(factory);
    InterfacePtr<IInterface> object;
    ASSERT_EQ(factory->CreateObject(nullptr, 0, &ITestProbe::IID, object.Put()), STATUS_OK);
    // The factory and the probe.
    EXPECT_EQ(library.LiveObjectCount(), before + 2);
    // A refused construction leaves nothing counted.
    InterfacePtr<IInterface> refused;
    EXPECT_EQ(factory->CreateObject(nullptr, 0, &ITestRefused::IID, refused.Put()), STATUS_ERROR);
    EXPECT_EQ(library.LiveObjectCount(), before + 2);

    EXPECT_EQ(library.Unload(), STATUS_INVALID_OPERATION);
    EXPECT_TRUE(library.IsLoaded());
    factory.Reset();
    EXPECT_EQ(library.Unload(), STATUS_INVALID_OPERATION);
    object.Reset();
    EXPECT_EQ(library.LiveObjectCount(), before);
    if (before == 0) {
        EXPECT_EQ(library.Unload(), STATUS_OK);
        EXPECT_FALSE(library.IsLoaded());
    }
    EXPECT_EQ(library.Unload(), STATUS_OK) << "nothing loaded, nothing to refuse";
}

// Destroying the holder while an object lives leaves the code loaded: the
// object still answers and is destroyed by its own code.
TEST(ComponentLibrary, AnObjectOutlivingItsHolderKeepsItsCode) {
    InterfacePtr<IInterface> object;
    {
        ComponentLibrary library(ZU_TEST_COMPONENT_PATH);
        InterfacePtr<IObjectFactory> factory = library.CreateFactory();
        ASSERT_TRUE(factory) << library.Error();
        ASSERT_EQ(factory->CreateObject(nullptr, 0, &ITestProbe::IID, object.Put()), STATUS_OK);
    }
    const char* name = nullptr;
    std::uint64_t length = 0;
    ASSERT_EQ(object->GetClassName(&name, &length), STATUS_OK);
    EXPECT_EQ(std::string_view(name, length), kTestProbeClassName);
    auto probe = object.As<ITestProbe>();
    IParameter* level = nullptr;
    ASSERT_EQ(probe->FindParameter("Level", 5, &level), STATUS_OK);
    EXPECT_EQ(level->SetValue(FloatValue(2.f).Get()), STATUS_OK);
    probe.Reset();
    object.Reset();
}

}  // namespace
}  // namespace zu::common::test

#endif  // ZU_TEST_COMPONENT_PATH
