#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "component/ITestProbe.h"
#include "support/ArchiveTestSupport.h"
#include "support/ParameterFixtures.h"
#include "support/ToolProcess.h"
#include "zu/common/api/ComponentLibrary.h"
#include "zu/common/api/IInputArchiveNotes.h"
#include "zu/common/api/IObjectFactory.h"
#include "zu/common/api/ObjectFactoryImpl.h"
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

// A class whose constructor raises: its factory gives STATUS_ERROR and keeps
// the exception's message for the host, until its next CreateObject.
TEST_F(ComponentTest, TheFactoryTellsWhatAConstructorRaised) {
    InterfacePtr<abi::IObjectFactoryDiagnostics> diagnostics =
        m_factory.TryAs<abi::IObjectFactoryDiagnostics>();
    ASSERT_TRUE(diagnostics);
    const auto LastFailure = [&] {
        const char* text = nullptr;
        std::uint64_t length = 0;
        EXPECT_EQ(diagnostics->GetLastFailure(&text, &length), STATUS_OK);
        return std::string(text, length);
    };
    EXPECT_EQ(LastFailure(), "");
    InterfacePtr<IInterface> object;
    EXPECT_EQ(m_factory->CreateObject(nullptr, 0, &ITestRefused::IID, object.Put()), STATUS_ERROR);
    EXPECT_EQ(LastFailure(), kTestRefusedMessage);
    // Another class the factory does not know leaves no failure of its own.
    EXPECT_EQ(m_factory->CreateObject("nobody", 6, nullptr, object.Put()), STATUS_NO_INTERFACE);
    EXPECT_EQ(LastFailure(), "");
    EXPECT_EQ(m_factory->CreateObject(nullptr, 0, &ITestRefused::IID, object.Put()), STATUS_ERROR);
    EXPECT_EQ(m_factory->CreateObject(nullptr, 0, &ITestProbe::IID, object.Put()), STATUS_OK);
    EXPECT_EQ(LastFailure(), "") << "a success clears the failure";

    const char* text = "untouched";
    std::uint64_t length = 9;
    EXPECT_EQ(diagnostics->GetLastFailure(nullptr, &length), STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(diagnostics->GetLastFailure(&text, nullptr), STATUS_INVALID_ARGUMENT);
    EXPECT_STREQ(text, "untouched");
    EXPECT_EQ(length, 9u);
}

// A class of the host's own under the refusing class's id and name.
class StandIn final : public ImplementInterface<StandIn, ITestRefused> {
public:
    static constexpr std::string_view ClassName = kTestRefusedClassName;
};

// The archive notes a factory's failure only when no other factory, nor the
// library, makes the class.
TEST_F(ComponentTest, AFactorysFailureIsNotedOnlyWhenNothingMakesTheClass) {
    const std::string failure =
        std::string(kTestRefusedClassName) +
        ": the class could not be made: " + std::string(kTestRefusedMessage);
    for (const bool standIn : {false, true}) {
        SCOPED_TRACE(standIn);
        auto input = ArchiveFromText(R"({"Version": 1})");
        InterfacePtr<IObjectFactory> other;
        other.Attach(abi::ZU_IMPL_NAMESPACE::NewObjectFactory<StandIn>());
        // Registered first, so asked after the component's factory.
        if (standIn) {
            ASSERT_EQ(input->AddObjectFactory(other.Get()), STATUS_OK);
        }
        ASSERT_EQ(input->AddObjectFactory(m_factory.Get()), STATUS_OK);
        InterfacePtr<IInterface> object;
        EXPECT_EQ(input->CreateObject(kTestRefusedClassName.data(), kTestRefusedClassName.size(),
                                      &ITestRefused::IID, object.Put()),
                  standIn ? STATUS_OK : STATUS_NO_INTERFACE);
        EXPECT_EQ(static_cast<bool>(object), standIn);
        const auto notes = NotesOf(input);
        if (standIn) {
            EXPECT_TRUE(notes.empty());
        } else {
            ASSERT_EQ(notes.size(), 1u);
            EXPECT_EQ(notes[0].first, NOTE_REFUSED);
            EXPECT_EQ(notes[0].second, failure);
        }
    }
}

// An interface value of the component in a document, with the members given.
std::string ObjectValue(std::string_view className, std::string_view classId,
                        const std::string& members) {
    return R"({"Type": "INTERFACE", "Data": {"$Class": ")" + std::string(className) +
           R"(", "$UUID": ")" + std::string(classId) + "\"" + members + "}}";
}
const std::string kProbeId = "1f2005b3-7e4f-6a54-a51c-c9042e8d3f61";
const std::string kGaugeId = "1f2005b3-7e4f-6e32-a51c-c9042e8d3f61";
// A gauge whose parameters are these, Level last.
std::string GaugeValue(const std::string& width, const std::string& level) {
    return ObjectValue(kTestGaugeClassName, kGaugeId,
                       R"(, "$Version": 2, "Parameters": {"Width": )" + width +
                           R"(, "Mode": {"Type": "STRING", "Data": "fine"}, "Level": )" + level +
                           "}");
}
const std::string kWidth = R"({"Type": "INT32", "Data": 10})";
const std::string kLevel = R"({"Type": "FLOAT", "Data": 0.5})";

// An object that is made but refuses its members, or that cannot be made:
// the read fails, and the input archive's notes say which member, which
// class, and why, innermost first.
TEST_F(ComponentTest, ReadingNotesNameTheMemberTheClassAndTheCause) {
    const std::string gauge = std::string(kTestGaugeClassName) + ": parameter ";
    const std::string unknown =
        ObjectValue("vendor::Unknown", "1f2005b3-7e4f-6fff-a51c-c9042e8d3f61", "");
    struct Case {
        const char* label;
        std::string value;
        std::vector<std::string> notes;
    };
    const Case cases[] = {
        {"no factory for the class",
         unknown,
         {"no factory creates class vendor::Unknown (id 1f2005b3-7e4f-6fff-a51c-c9042e8d3f61): is "
          "the factory of its class given?"}},
        {"a constructor that raises",
         ObjectValue(kTestRefusedClassName, "1f2005b3-7e4f-6c10-a51c-c9042e8d3f61", ""),
         {std::string(kTestRefusedClassName) +
          ": the class could not be made: " + std::string(kTestRefusedMessage)}},
        {"not serializable",
         ObjectValue(kTestPlainClassName, "1f2005b3-7e4f-6f43-a51c-c9042e8d3f61", ""),
         {std::string(kTestPlainClassName) +
          ": the class cannot be read from a document (it is not serializable)"}},
        {"a member of the wrong type",
         GaugeValue(R"({"Type": "STRING", "Data": "10"})", kLevel),
         {gauge + "\"Width\" refused its member: a value of type STRING, where the "
                  "parameter's type is INT32"}},
        {"a former name's member of the wrong type",
         ObjectValue(kTestGaugeClassName, kGaugeId,
                     R"(, "Parameters": {"Size": {"Type": "STRING", "Data": "4"}, "Level": )" +
                         kLevel + "}"),
         {gauge + "\"Width\" refused its member \"Size\": a value of type STRING, where the "
                  "parameter's type is INT32"}},
        {"a member outside its limits",
         GaugeValue(R"({"Type": "INT32", "Data": 500})", kLevel),
         {gauge + "\"Width\" refused its member: the value is outside its limits"}},
        {"a value source of the wrong interface",
         GaugeValue(kWidth, ObjectValue(kTestProbeClassName, kProbeId,
                                        R"(, "Parameters": {"Level": )" + kLevel +
                                            R"(, "Name": {"Type": "STRING", "Data": "p"}})")),
         {gauge + "\"Level\" refused its member: an object of class \"" +
          std::string(kTestProbeClassName) +
          "\", which lacks the interface the parameter accepts"}},
        {"a missing member",
         ObjectValue(kTestProbeClassName, kProbeId, R"(, "Parameters": {"Level": )" + kLevel + "}"),
         {std::string(kTestProbeClassName) + ": parameter \"Name\" has no member in the document"}},
        {"an object inside that cannot be made",
         GaugeValue(kWidth, unknown),
         {"no factory creates class vendor::Unknown (id 1f2005b3-7e4f-6fff-a51c-c9042e8d3f61): is "
          "the factory of its class given?",
          gauge + "\"Level\" refused its member: the value could not be read"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto input = ArchiveFromText(R"({"Version": 1, "Value": )" + c.value + "}");
        ASSERT_EQ(input->AddObjectFactory(m_factory.Get()), STATUS_OK);
        InterfacePtr<abi::IVariant> read = NewVariant();
        EXPECT_EQ(input->GetVariant("Value", 5, read.Get()), STATUS_ERROR);
        std::vector<std::string> notes;
        for (const auto& [kind, text] : NotesOf(input)) {
            EXPECT_EQ(kind, NOTE_REFUSED) << text;
            notes.push_back(text);
        }
        EXPECT_EQ(notes, c.notes);
    }
    // The whole gauge reads, and takes no note.
    auto input = ArchiveFromText(R"({"Version": 1, "Value": )" + GaugeValue(kWidth, kLevel) + "}");
    ASSERT_EQ(input->AddObjectFactory(m_factory.Get()), STATUS_OK);
    InterfacePtr<abi::IVariant> read = NewVariant();
    EXPECT_EQ(input->GetVariant("Value", 5, read.Get()), STATUS_OK);
    EXPECT_TRUE(NotesOf(input).empty());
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
