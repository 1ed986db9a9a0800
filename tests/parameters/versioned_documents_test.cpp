// A class of a component in two versions, and documents of both: the newer
// reads the older (a parameter it added keeps its default, a renamed one is
// read under its former name, each noted), the older refuses the newer with
// a note that says why, and without declarations reading stays strict.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ArchiveTestSupport.h"
#include "support/LibraryObjects.h"
#include "support/ParameterFixtures.h"
#include "zu/common/api/ObjectFactoryImpl.h"
#include "zu/common/api/ParameterDeclarer.h"
#include "zu/common/api/VariantValues.h"

namespace zu::common::test {
namespace {

using abi::IParameter;
using abi::IVariant;

// Both versions of the class implement this interface, so one reading function can return either.
// The numbers spell the id 1f200cf9-0353-628f-a009-07ed17d8cd84, which the hand-written documents
// of the last test repeat as "$UUID"; change both together.
class IStage : public DeclareInterface<0x1f200cf9, 0x0353, 0x628f, 0xa0, 0x09, 0x07ed, 0x17d8cd84,
                                       abi::IValueSource> {
protected:
    // Not virtual and protected: nobody can delete a stage through an IStage pointer, so its
    // lifetime stays with InterfacePtr.
    ~IStage() = default;
};

// Version 1: "Gain" and "Exposure".
class StageVersion1 final : public abi::ZU_IMPL_NAMESPACE::ValueSourceBase<StageVersion1, IStage> {
public:
    // The same name as in StageVersion2. It is what "$Class" holds in the document and what every
    // expected note starts with, so the two classes stand for one class at two points in time.
    static constexpr std::string_view ClassName = "vendor::Stage";
    static constexpr std::string_view SourceName = "Stage";

    // No Version is declared here. The tests expect such a class to count as version 1 and to
    // write no "$Version".
    StageVersion1() {
        CHECK_STATUS(AddParameter("Gain", TYPE_FLOAT, std::nullopt, 0, MakeVariant(1.f).Get()));
        CHECK_STATUS(AddParameter("Exposure", TYPE_INT32, std::nullopt, 0, MakeVariant(0).Get()));
    }
};

// Version 2: "Exposure" renamed "Stops", "Bias" added.
class StageVersion2 final : public abi::ZU_IMPL_NAMESPACE::ValueSourceBase<StageVersion2, IStage> {
public:
    static constexpr std::string_view ClassName = "vendor::Stage";
    static constexpr std::string_view SourceName = "Stage";
    // Saved as "$Version": 2 in the object.
    static constexpr std::uint32_t Version = 2;

    StageVersion2() {
        CHECK_STATUS(AddParameter("Gain", TYPE_FLOAT, std::nullopt, 0, MakeVariant(1.f).Get()));
        // Receives the parameter just added, so that the declaration below applies to it; the
        // second AddParameter call fills it anew for "Bias".
        IParameter* parameter = nullptr;
        CHECK_STATUS(AddParameter("Stops", TYPE_INT32, std::nullopt, 0, MakeVariant(0).Get(),
                                  abi::NOT_TRANSIENT, &parameter));
        // The type is still INT32, so a saved "Exposure" of 3 can become a "Stops" of 3.
        CHECK_STATUS(ParameterDeclarer(parameter).FormerName("Exposure").GetStatus());
        CHECK_STATUS(AddParameter("Bias", TYPE_FLOAT, std::nullopt, 0, MakeVariant(0.5f).Get(),
                                  abi::NOT_TRANSIENT, &parameter));
        // Excuses a missing "Bias" only in documents older than version 2. A document that claims
        // version 2 must hold it, as the last test checks.
        CHECK_STATUS(ParameterDeclarer(parameter).AddedInVersion(2).GetStatus());
    }
};

// Builds a stage, lets `set` change its parameters, and returns the closed archive's text with the
// object under "Stage". An ASSERT that fails in `set` leaves only `set`: the test is marked
// failed, but the saving goes on.
template <class Stage>
std::string Saved(void (*set)(abi::IParameterCollection*)) {
    InterfacePtr<IStage> stage = abi::ZU_IMPL_NAMESPACE::NewObject<Stage>();
    set(stage.Get());
    auto output = MakeOutputArchive();
    output.AddVariant("Stage", InterfaceValue(stage.Get()).Get());
    return ClosedText(output.Get());
}

// Uses EXPECT because ASSERT needs a function that returns void. The name is passed with its
// length, and is printed when it is not found.
IParameter* Find(abi::IParameterCollection* stage, std::string_view name) {
    IParameter* parameter = nullptr;
    EXPECT_EQ(stage->FindParameter(name.data(), name.size(), &parameter), STATUS_OK) << name;
    return parameter;
}

// Both values differ from the defaults 1 and 0, so a parameter left at its default cannot pass for
// one that was read.
void SetVersion1(abi::IParameterCollection* stage) {
    ASSERT_EQ(Find(stage, "Gain")->SetValue(FloatValue(2.f).Get()), STATUS_OK);
    ASSERT_EQ(Find(stage, "Exposure")->SetValue(Int32Value(3).Get()), STATUS_OK);
}

// Differs from every default too: 4 against 1, 5 against 0 and 0.25 against 0.5.
void SetVersion2(abi::IParameterCollection* stage) {
    ASSERT_EQ(Find(stage, "Gain")->SetValue(FloatValue(4.f).Get()), STATUS_OK);
    ASSERT_EQ(Find(stage, "Stops")->SetValue(Int32Value(5).Get()), STATUS_OK);
    ASSERT_EQ(Find(stage, "Bias")->SetValue(FloatValue(0.25f).Get()), STATUS_OK);
}

// What one read gave. `stage` stays null when the read failed; `notes` are filled either way.
struct Reading {
    Status status;
    InterfacePtr<IStage> stage;
    std::vector<std::pair<ReadingNoteKind, std::string>> notes;
};

// `Stage` chooses the version that reads: its factory is the one added here, whatever version
// wrote the text. It has to be added before GetVariant, which creates the object.
template <class Stage>
Reading Read(const std::string& text) {
    auto input = ArchiveFromText(text);
    InterfacePtr<abi::IObjectFactory> factory =
        abi::ZU_IMPL_NAMESPACE::NewObject<abi::ZU_IMPL_NAMESPACE::ObjectFactoryImpl<Stage>>();
    EXPECT_EQ(input->AddObjectFactory(factory.Get()), STATUS_OK);
    Reading reading;
    InterfacePtr<IVariant> value = NewVariant();
    // 5 is the length of "Stage".
    reading.status = input->GetVariant("Stage", 5, value.Get());
    if (reading.status == STATUS_OK) reading.stage = ObjectOf(value.Get()).TryAs<IStage>();
    // Taken after the read and also when it failed, since a refusal gives its reason only here.
    reading.notes = NotesOf(input);
    return reading;
}

TEST(VersionedDocuments, TheNewVersionReadsTheOldOneAndSaysWhatItDefaulted) {
    const std::string old = Saved<StageVersion1>(&SetVersion1);
    // The missing "$Version" is itself the mark of version 1: the note on "Bias" below still
    // speaks of a version 1 document.
    EXPECT_EQ(old.find("$Version"), std::string::npos) << "version 1 writes as before";
    const Reading reading = Read<StageVersion2>(old);
    ASSERT_EQ(reading.status, STATUS_OK);
    ASSERT_TRUE(reading.stage);
    EXPECT_EQ(FloatOf(ValueOf(Find(reading.stage.Get(), "Gain"), IParameter::CURRENT_VALUE).Get()),
              2.f);
    EXPECT_EQ(Int32Of(ValueOf(Find(reading.stage.Get(), "Stops"), IParameter::CURRENT_VALUE).Get()),
              3);
    EXPECT_EQ(FloatOf(ValueOf(Find(reading.stage.Get(), "Bias"), IParameter::CURRENT_VALUE).Get()),
              0.5f);
    // The size is asserted before the notes are indexed. Their expected order is that in which
    // StageVersion2 adds its parameters: "Stops", then "Bias".
    ASSERT_EQ(reading.notes.size(), 2u);
    EXPECT_EQ(reading.notes[0].first, NOTE_RENAMED);
    EXPECT_EQ(reading.notes[0].second,
              "vendor::Stage: parameter \"Stops\" was read from its former name \"Exposure\"");
    EXPECT_EQ(reading.notes[1].first, NOTE_DEFAULTED);
    EXPECT_EQ(reading.notes[1].second,
              "vendor::Stage: parameter \"Bias\", added in version 2, is missing from a "
              "version 1 document; it keeps its value");
}

TEST(VersionedDocuments, TheOldVersionRefusesTheNewOneWithTheReason) {
    const std::string text = Saved<StageVersion2>(&SetVersion2);
    EXPECT_NE(text.find("\"$Version\": 2"), std::string::npos) << text;
    // Reading with the same version first shows that the text itself is good, so the refusal
    // further down can only come from the reader's version.
    const Reading same = Read<StageVersion2>(text);
    ASSERT_EQ(same.status, STATUS_OK);
    EXPECT_TRUE(same.notes.empty());
    EXPECT_EQ(FloatOf(ValueOf(Find(same.stage.Get(), "Bias"), IParameter::CURRENT_VALUE).Get()),
              0.25f);

    // For version 1 this document also lacks "Exposure" and has members it does not know. The
    // single note expected shows that the version alone decides, without a complaint for each
    // parameter.
    const Reading older = Read<StageVersion1>(text);
    EXPECT_EQ(older.status, STATUS_ERROR);
    ASSERT_EQ(older.notes.size(), 1u);
    EXPECT_EQ(older.notes[0].first, NOTE_TOO_NEW);
    EXPECT_EQ(older.notes[0].second,
              "vendor::Stage: written by version 2, which version 1 of the class does not read");
}

// Without a declaration a missing member fails the read, as before, and the
// note names the parameter; a document that claims the later version must
// hold what that version added.
TEST(VersionedDocuments, WithoutADeclarationReadingStaysStrict) {
    // `version` is a piece of JSON put before "$Class", empty for a version 1 document; `note` is
    // only the start of the expected message.
    struct Case {
        const char* label;
        const char* parameters;
        const char* version;
        const char* note;
    };
    // All three are read by version 2. The first lacks "Gain" and "Bias", but only "Gain" has no
    // declaration to excuse it. The second claims version 2, so "Bias", added in 2, is no longer
    // excused. The third holds an INT32 for the FLOAT "Gain", which is not converted.
    const Case cases[] = {
        {"undeclared member missing", R"({"Exposure": {"Type": "INT32", "Data": 1}})", "",
         "vendor::Stage: parameter \"Gain\" has no member in the document"},
        {"added member missing from its own version",
         R"({"Gain": {"Type": "FLOAT", "Data": 1}, "Stops": {"Type": "INT32", "Data": 1}})",
         R"("$Version": 2, )", "vendor::Stage: parameter \"Bias\" has no member in the document"},
        {"member of another type",
         R"({"Gain": {"Type": "INT32", "Data": 1}, "Exposure": {"Type": "INT32", "Data": 1}})", "",
         "vendor::Stage: parameter \"Gain\" refused its member"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The outer "Version": 1 belongs to the document and is the same in each case; the version
        // of the class is "$Version" inside "Data".
        const std::string text =
            std::string(R"({"Version": 1, "Stage": {"Type": "INTERFACE", "Data": {)") + c.version +
            R"("$Class": "vendor::Stage", "$UUID": "1f200cf9-0353-628f-a009-07ed17d8cd84", )"
            R"("Parameters": )" +
            c.parameters + "}}}";
        const Reading reading = Read<StageVersion2>(text);
        EXPECT_EQ(reading.status, STATUS_ERROR);
        ASSERT_FALSE(reading.notes.empty());
        // Other notes, such as one on a renamed parameter, may come before the refusal, so only
        // the last is checked.
        EXPECT_EQ(reading.notes.back().first, NOTE_REFUSED);
        // rfind from position 0 can match only at the start, which makes this a prefix test: the
        // message may go on with details.
        EXPECT_EQ(reading.notes.back().second.rfind(c.note, 0), 0u) << reading.notes.back().second;
    }
}

}  // namespace
}  // namespace zu::common::test
