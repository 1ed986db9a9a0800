// The tool reads documents that hold objects of components when it is given
// their factories, and says which class it could not create when it is not.
#if defined(ZU_TOOL_PATH) && defined(ZU_TEST_COMPONENT_PATH) && defined(ZU_EXAMPLE_COMPONENT_PATH)

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "component/ITestProbe.h"
#include "support/ArchiveTestSupport.h"
#include "support/ParameterFixtures.h"
#include "support/ToolProcess.h"
#include "zu/common/api/ComponentLibrary.h"

namespace zu::common::test {
namespace {

// The tool's message goes on after the id, so the tests search for this text as a part of the
// output. The id is ITestProbe::IID written out and must change with it.
constexpr const char* kProbeMissing =
    "no factory creates class zu::common::test::Probe (id 1f2005b3-7e4f-6a54-a51c-c9042e8d3f61)";
constexpr const char* kFilterMissing =
    "no factory creates class example::ExposureFilter (id 1f2005ac-c2af-66fd-9542-c903d397470b)";

// An object made by the factory of the component at path, by class id alone.
InterfacePtr<abi::IInterface> MakeComponentObject(ComponentLibrary& library, const UUID& id) {
    // The factory is released on return and the object lives on alone. The caller therefore has to
    // keep the library holder for as long as it uses the object.
    InterfacePtr<abi::IObjectFactory> factory = library.CreateFactory();
    InterfacePtr<abi::IInterface> object;
    // ASSERT_TRUE cannot be used in a function that returns a value, so the failure is recorded by
    // hand and the caller gets an empty pointer.
    if (!factory) {
        ADD_FAILURE() << library.Error();
        return object;
    }
    // A failed creation is recorded but does not stop the test; the caller then goes on with
    // whatever object holds.
    EXPECT_EQ(factory->CreateObject(nullptr, 0, &id, object.Put()), STATUS_OK);
    return object;
}

// The document: a probe of the test component, an exposure filter of the
// example component and an image buffer of the library.
class ComponentDocument : public ::testing::Test {
protected:
    void SetUp() override {
        // Both holders are declared before the archive, so they are destroyed after it and after
        // the temporary objects made below. Declared later, they would go first, while component
        // objects might still be alive.
        ComponentLibrary probeLibrary(ZU_TEST_COMPONENT_PATH);
        ComponentLibrary filterLibrary(ZU_EXAMPLE_COMPONENT_PATH);
        // Holds the UUID of the filter's interface, which only the document names.
        const UUID filterId =
            UUID::FromGroups(0x1f2005ac, 0xc2af, 0x66fd, 0x95, 0x42, 0xc903, 0xd397470b);
        auto output = MakeOutputArchive();
        output.AddVariant(
            "Probe",
            InterfaceValue(MakeComponentObject(probeLibrary, ITestProbe::IID).Get()).Get());
        output.AddVariant("Filter",
                          InterfaceValue(MakeComponentObject(filterLibrary, filterId).Get()).Get());
        output.AddVariant("Image",
                          InterfaceValue(CreateCommonObject<abi::IImageBuffer>().Get()).Get());
        // The archive is closed before it is saved. A fatal failure here also keeps the test body
        // from running, so no test works on a file that was not written.
        ASSERT_EQ(output->Close(), STATUS_OK);
        ASSERT_EQ(output->SaveToFile(m_path.data(), m_path.size()), STATUS_OK);
    }

    // m_path is built from m_dir, and members are initialized in order of declaration, so m_dir
    // must stay first. Each test gets a fixture of its own, so a test that changes the file does
    // not disturb another.
    ScratchDir m_dir;
    const std::string m_path = (m_dir.Path() / "components.json").string();
};

TEST_F(ComponentDocument, ReadsBackWithEveryFactoryAndNamesTheMissingOnes) {
    // The two variables serve the two spellings of the option: this one is a whole argument,
    // "--factory=PATH", while filter is a bare path that follows a separate "--factory".
    const std::string probe = std::string("--factory=") + ZU_TEST_COMPONENT_PATH;
    const std::string filter = ZU_EXAMPLE_COMPONENT_PATH;
    struct Case {
        const char* label;
        std::vector<std::string> arguments;
        int exitCode;
        std::vector<std::string> shown;   // each in the output
        std::vector<std::string> absent;  // none in the output
    };
    // The rows also vary where the options stand, before or after the file. "get with one"
    // succeeds although the filter's factory is missing, because only the value asked for has to
    // be read. "diff without factories" exits with 0 since a file compared with itself shows no
    // difference even when its objects cannot be made.
    const Case cases[] = {
        {"inspect without factories", {"inspect", m_path}, 1, {kProbeMissing, kFilterMissing}, {}},
        {"inspect with one", {"inspect", probe, m_path}, 1, {kFilterMissing}, {kProbeMissing}},
        {"inspect with both",
         {"inspect", probe, "--factory", filter, m_path},
         0,
         {"value INTERFACE"},
         {"no factory"}},
        {"validate with one", {"validate", "--factory", filter, m_path}, 1, {kProbeMissing}, {}},
        {"validate with both",
         {"validate", m_path, "--factory", filter, probe},
         0,
         {},
         {"no factory"}},
        {"format without factories", {"format", "-o", "-", m_path}, 1, {kFilterMissing}, {}},
        {"format with both",
         {"format", "-o", "-", probe, "--factory", filter, m_path},
         0,
         {"\"$Class\": \"example::ExposureFilter\""},
         {}},
        {"get without factories", {"get", m_path, "Probe"}, 1, {kProbeMissing}, {}},
        {"get with one", {"get", probe, m_path, "Probe"}, 0, {"zu::common::test::Probe\n"}, {}},
        {"diff without factories", {"diff", m_path, m_path}, 0, {}, {"no factory"}},
        {"diff with both", {"diff", "--factory", filter, probe, m_path, m_path}, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ToolResult result = RunTool(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
        // Both streams are joined, so a row says what the tool tells but not on which stream it
        // does.
        const std::string output = result.out + result.err;
        for (const std::string& text : c.shown)
            EXPECT_NE(output.find(text), std::string::npos) << text << "\n" << output;
        for (const std::string& text : c.absent)
            EXPECT_EQ(output.find(text), std::string::npos) << text << "\n" << output;
    }
    // Here every object is made by its factory and written again, and the result has to match the
    // file exactly. A parameter lost or changed on the way would show up as a difference.
    EXPECT_EQ(RunTool({"format", "-o", "-", probe, "--factory", filter, m_path}).out,
              ReadText(m_path))
        << "the library's own text is already canonical";

    // A value set beside the components' objects leaves them readable.
    const std::string copy = (m_dir.Path() / "copy.json").string();
    // The change goes into a copy so that the original is still there as the left side of the diff
    // below.
    WriteFile(copy, ReadFile(m_path));
    EXPECT_EQ(RunTool({"set", probe, "--factory", filter, copy, "Gain", "FLOAT", "0.5"}).exitCode,
              0);
    EXPECT_EQ(RunTool({"validate", "--strict", probe, "--factory", filter, copy}).exitCode, 0);
    // Only the added line may appear. The probe, the filter and the image are read from two files
    // into separate objects, and still have to compare as equal.
    EXPECT_EQ(RunTool({"diff", probe, "--factory", filter, m_path, copy}).out,
              "--- " + m_path + "\n+++ " + copy + "\n+ Gain: FLOAT 0.5\n");
}

// With the factories given, set refuses a value that would keep a
// component's object from reading back (its parameter has a type of its
// own), and leaves the file as it was; a value of the parameter's type is
// written.
TEST_F(ComponentDocument, SetRefusesAValueThatAComponentWouldNotReadBack) {
    const std::string probe = std::string("--factory=") + ZU_TEST_COMPONENT_PATH;
    const std::string filter = std::string("--factory=") + ZU_EXAMPLE_COMPONENT_PATH;
    // Taken before the first set, so that the comparison after the refusal covers the whole
    // content of the file and not just the one value.
    const std::string before = ReadFile(m_path);
    // The path follows the nesting of the written text: the value "Probe", its "Data", the
    // "Parameters" in it and then the member "Level". "loud" is a valid STRING, so the refusal
    // comes from the probe's FLOAT parameter and not from parsing the value.
    const ToolResult refused =
        RunTool({"set", probe, filter, m_path, "Probe/Data/Parameters/Level", "STRING", "loud"});
    // A refused value gives 2, the code wrong usage gives as well; a document that does not read
    // back gives 1.
    EXPECT_EQ(refused.exitCode, 2) << refused.out << refused.err;
    EXPECT_NE(refused.err.find("with this value Probe would not read back"), std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(ReadFile(m_path), before);

    const ToolResult written =
        RunTool({"set", probe, filter, m_path, "Probe/Data/Parameters/Level", "FLOAT", "0.25"});
    EXPECT_EQ(written.exitCode, 0) << written.err;
    // Exit code 0 from set shows only that the file was written. This reads the probe back through
    // its factory, which is what the refusal above protects.
    const ToolResult check = RunTool({"validate", "--strict", probe, filter, m_path});
    EXPECT_EQ(check.exitCode, 0) << check.out;
    // No factory is given here: the path ends at a plain FLOAT member, which can be read without
    // making the probe.
    EXPECT_EQ(RunTool({"get", m_path, "Probe/Data/Parameters/Level"}).out, "0.25\n");
}

// A gauge of the test component (version 2) in documents: as it writes
// itself, as version 1 wrote it ("Size" for "Width", no "Mode"), with a width
// outside its range, and from a later version.
std::string GaugeDocument(const std::string& data) {
    // The text opens three objects, for the document, the gauge and its "Data", and the three
    // braces at the end close them. The data must therefore be balanced in itself and start
    // without a comma, since one already follows the id.
    return R"({"Version": 1, "Gauge": {"Type": "INTERFACE", "Data": {)"
           R"("$Class": "zu::common::test::Gauge", "$UUID": "1f2005b3-7e4f-6e32-a51c-c9042e8d3f61", )" +
           data + "}}}";
}
// "fine" differs from the default "fast", so seeing it in the output proves that the mode came
// from the document. Width 10 and Level 0 equal their defaults, as GaugeParameterRows expects.
const std::string kGaugeVersion2 = GaugeDocument(
    R"("$Version": 2, "Parameters": {"Level": {"Type": "FLOAT", "Data": 0.0}, )"
    R"("Mode": {"Type": "STRING", "Data": "fine"}, "Width": {"Type": "INT32", "Data": 10}})");
// There is no "$Version", which makes this a version 1 document. The 4 differs from Width's
// default 10, so a former name that was ignored would be noticed.
const std::string kGaugeVersion1 =
    GaugeDocument(R"("Parameters": {"Level": {"Type": "FLOAT", "Data": 0.0}, )"
                  R"("Size": {"Type": "INT32", "Data": 4}})");
// Only the width differs from kGaugeVersion2. The diff test counts on that, as it expects exactly
// one changed member.
const std::string kGaugeTooWide = GaugeDocument(
    R"("$Version": 2, "Parameters": {"Level": {"Type": "FLOAT", "Data": 0.0}, )"
    R"("Mode": {"Type": "STRING", "Data": "fine"}, "Width": {"Type": "INT32", "Data": 500}})");
// The members are those of kGaugeVersion2, all acceptable, so the version number alone can cause
// the refusal.
const std::string kGaugeVersion3 = GaugeDocument(
    R"("$Version": 3, "Parameters": {"Level": {"Type": "FLOAT", "Data": 0.0}, )"
    R"("Mode": {"Type": "STRING", "Data": "fine"}, "Width": {"Type": "INT32", "Data": 10}})");

// The rows inspect shows for a gauge's parameters, its mode's value given.
std::string GaugeParameterRows(const std::string& mode) {
    // Width 10 and Level 0 are fixed in the text, so it fits a gauge just made or one read from
    // kGaugeVersion2, but not one read from kGaugeVersion1, whose width is 4. The column spacing
    // is compared too, so a change to inspect's layout has to be repeated here.
    return "    Width                          INT32 10, default 10\n"
           "      description                  \"Width of the gauge\"\n"
           "      unit                         \"px\"\n"
           "      range                        1 to 100\n"
           "      step                         1\n"
           "      former names                 \"Size\"\n"
           "    Mode                           STRING \"" +
           mode +
           "\", default \"fast\"\n"
           "      description                  \"How the gauge measures\"\n"
           "      allowed                      \"fast\", \"fine\"\n"
           "      added in                     version 2\n"
           "    Level                          FLOAT 0, default 0\n"
           "      description                  \"A level, or an image of levels\"\n"
           "      accepts                      value sources of IImageBuffer "
           "(040eb7c7-6b88-5256-b06c-f5ab3003bf8b)\n";
}

TEST(ComponentDeclarations, InspectShowsWhatEachParameterDeclares) {
    ScratchDir dir;
    const std::string path = dir.Write("gauge.json", kGaugeVersion2).string();
    const ToolResult shown = RunTool({"inspect", "--factory", ZU_TEST_COMPONENT_PATH, path});
    EXPECT_EQ(shown.exitCode, 0) << shown.out << shown.err;
    const std::string expected =
        "parameters:\n"
        "  Gauge                            zu::common::test::Gauge, 3 parameters\n" +
        GaugeParameterRows("fine");
    const std::size_t at = shown.out.find("parameters:\n");
    // This has to be fatal: substr with npos as its start would throw std::out_of_range instead of
    // reporting the output.
    ASSERT_NE(at, std::string::npos) << shown.out;
    EXPECT_EQ(shown.out.substr(at), expected) << "nothing follows: the read took no notes";

    // Without the factory there is no object to ask.
    const ToolResult unread = RunTool({"inspect", path});
    // Unlike diff, inspect fails when an object cannot be made, even though the file itself is
    // well formed.
    EXPECT_EQ(unread.exitCode, 1);
    EXPECT_EQ(unread.out.find("parameters:"), std::string::npos) << unread.out;
}

// Without a document, inspect lists the classes a component makes, each with
// the parameters an object of it has.
TEST(ComponentDeclarations, InspectWithoutADocumentListsEachClass) {
    const ToolResult shown = RunTool({"inspect", "--factory", ZU_TEST_COMPONENT_PATH});
    // A class that cannot be made does not fail the command: Refused gets a row with its
    // constructor's message, and the exit code stays 0.
    EXPECT_EQ(shown.exitCode, 0) << shown.out << shown.err;
    // The whole output is compared, so the order of the classes has to match the component's
    // factory definition. The values are those the constructors set, hence "fast" for the mode,
    // and the transient "Busy" is listed too, since nothing is written to a document here.
    EXPECT_EQ(shown.out,
              std::string("component: ") + ZU_TEST_COMPONENT_PATH +
                  "\n"
                  "classes:\n"
                  "  zu::common::test::Probe          1f2005b3-7e4f-6a54-a51c-c9042e8d3f61, "
                  "2 parameters\n"
                  "    Level                          FLOAT 0.5, default 0.5\n"
                  "    Name                           STRING \"probe\", default \"probe\"\n"
                  "  zu::common::test::Settings       1f2005b3-7e4f-6d21-a51c-c9042e8d3f61, "
                  "2 parameters\n"
                  "    Count                          INT32 1, default 1\n"
                  "    Busy                           BOOL false, default false\n"
                  "  zu::common::test::Refused        1f2005b3-7e4f-6c10-a51c-c9042e8d3f61, "
                  "cannot be made: no device to measure with (STATUS_ERROR)\n"
                  "  zu::common::test::Gauge          1f2005b3-7e4f-6e32-a51c-c9042e8d3f61, "
                  "3 parameters\n" +
                  GaugeParameterRows("fast") +
                  "  zu::common::test::Plain          1f2005b3-7e4f-6f43-a51c-c9042e8d3f61, "
                  "0 parameters\n");
    // Neither a document nor a component: nothing to inspect.
    const ToolResult neither = RunTool({"inspect"});
    EXPECT_EQ(neither.exitCode, 2);
    EXPECT_NE(neither.err.find("needs exactly one FILE"), std::string::npos) << neither.err;
}

TEST_F(ComponentDocument, InspectShowsTheExampleComponentsDeclarations) {
    const ToolResult shown = RunTool({"inspect", "--factory", ZU_TEST_COMPONENT_PATH, "--factory",
                                      ZU_EXAMPLE_COMPONENT_PATH, m_path});
    EXPECT_EQ(shown.exitCode, 0) << shown.out << shown.err;
    // Each entry is searched for as one block, so its rows must follow each other without a gap.
    // What stands between the blocks is left open, which is why only some of the filter's 4
    // parameters are spelled out.
    for (const char* row : {
             "  Filter                           example::ExposureFilter, 4 parameters\n"
             "    Gain                           FLOAT 1, default 1\n"
             "      description                  \"Exposure gain applied to every pixel\"\n"
             "      unit                         \"x\"\n"
             "      range                        0 to 8\n"
             "      step                         0.25\n",
             "    Label                          STRING \"untitled\", default \"untitled\"\n"
             "      description                  \"A name for users\"\n"
             "      check                        a validating hook\n",
             "      accepts                      value sources of IImageBuffer",
             // A parameter without declarations shows its value and default alone.
             "  Probe                            zu::common::test::Probe, 2 parameters\n"
             "    Level                          FLOAT 0.5, default 0.5\n"
             "    Name                           STRING \"probe\", default \"probe\"\n",
         })
        EXPECT_NE(shown.out.find(row), std::string::npos) << row << "\n" << shown.out;
    EXPECT_EQ(shown.out.find("Image                            zu::common::ImageBuffer"),
              std::string::npos)
        << "an object without parameters is not listed";
}

TEST(ComponentNotes, ValidateAndInspectTellWhatReadingDidAndWhy) {
    ScratchDir dir;
    const std::string older = dir.Write("older.json", kGaugeVersion1).string();
    const std::string wide = dir.Write("wide.json", kGaugeTooWide).string();
    const std::string newer = dir.Write("newer.json", kGaugeVersion3).string();
    const std::string gauge = "zu::common::test::Gauge: ";
    // The kind and its colon stand at the front as validate prints them. Inspect puts the kind in
    // a column of its own, so the end of this test cuts them off again.
    const std::string renamed =
        "renamed: " + gauge + "parameter \"Width\" was read from its former name \"Size\"";
    const std::string defaulted = "defaulted: " + gauge +
                                  "parameter \"Mode\", added in version 2, is missing from a "
                                  "version 1 document; it keeps its value";
    struct Case {
        const char* label;
        std::string file;
        int exitCode;
        std::vector<std::string> lines;  // each a line of validate's output, after "FILE: "
    };
    // The counts cover the gauge and its members: the older document has 1 + 2 = 3 values and the
    // wide one 1 + 3 = 4. In the wide one the 500 is by itself a readable INT32; the value that
    // fails is the gauge, which refuses it.
    const Case cases[] = {
        {"an older document", older, 0, {"valid, 3 values read back", renamed, defaulted}},
        {"a refused member",
         wide,
         1,
         {"invalid: 1 of 4 values do not read back; first Gauge: " + gauge +
              "parameter \"Width\" refused its member",
          "refused: " + gauge + "parameter \"Width\" refused its member"}},
        {"a newer document",
         newer,
         1,
         {"too new: " + gauge +
          "written by version 3, which version 2 of the class does not read"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ToolResult result =
            RunTool({"validate", "--factory", ZU_TEST_COMPONENT_PATH, c.file});
        EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
        // The file name in front ties each line to its document. The end is left open, so "refused
        // its member" also matches when the reason follows it.
        for (const std::string& line : c.lines)
            EXPECT_NE(result.out.find(c.file + ": " + line), std::string::npos) << line << "\n"
                                                                                << result.out;
    }
    const ToolResult inspected = RunTool({"inspect", "--factory", ZU_TEST_COMPONENT_PATH, older});
    EXPECT_EQ(inspected.exitCode, 0) << inspected.out;
    // The value comes from the document's "Size" while the default stays the one the class
    // declares, so the two differ here.
    EXPECT_NE(inspected.out.find("    Width                          INT32 4, default 10\n"),
              std::string::npos)
        << inspected.out;
    const std::size_t at = inspected.out.find("notes:\n");
    ASSERT_NE(at, std::string::npos) << inspected.out;
    // The comparison runs to the end of the output, so there must be exactly these two notes in
    // this order. substr(9) drops "renamed: " and substr(11) drops "defaulted: "; both numbers
    // depend on the length of those words.
    EXPECT_EQ(inspected.out.substr(at),
              "notes:\n  renamed                          " + renamed.substr(9) +
                  "\n  defaulted                        " + defaulted.substr(11) + "\n");
}

// Objects that do not read back, without their factory, are compared member
// by member: the difference names the parameter.
TEST(ComponentDiff, ObjectsWithoutTheirFactoryDifferByTheirMembers) {
    ScratchDir dir;
    const std::string a = dir.Write("a.json", kGaugeVersion2).string();
    const std::string b = dir.Write("b.json", kGaugeTooWide).string();
    // The width of 500 is outside the gauge's range, but without the factory no gauge is made that
    // could refuse it, so both files compare as plain members.
    const ToolResult result = RunTool({"diff", a, b});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(result.out, "--- " + a + "\n+++ " + b +
                              "\n- Gauge/Data/Parameters/Width: INT32 10\n"
                              "+ Gauge/Data/Parameters/Width: INT32 500\n");
    // The missing factory alone is no difference and no error: the same file on both sides still
    // gives 0.
    EXPECT_EQ(RunTool({"diff", a, a}).exitCode, 0);
}

TEST(ComponentFactoryOption, ALibraryThatGivesNoFactoryIsAUsageError) {
    ScratchDir dir;
    // The document is valid and holds no objects, so no factory is needed to read it and the
    // failure can come only from the option.
    const std::string path = dir.Write("empty.json", "{\"Version\": 1}").string();
    struct Case {
        const char* library;
        const char* reason;
    };
    // The first library cannot be loaded at all; the second loads but has no factory to offer. The
    // entry point's name is joined to the literal before it, so it is taken from the macros and
    // follows any change of the versioned name.
    const Case cases[] = {
        {"no-such-component-library", "--factory no-such-component-library: "},
        {ZU_SHARED_LIBRARY_PATH,
         "has no entry point " ZU_ABI_STRING(ZU_VERSIONED(ZuCreateComponentFactory))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        // Here get and diff are given one argument fewer than in the tests above. The message must
        // still be the library's, so a complaint about the missing argument alone would fail the
        // check.
        for (const char* command : {"inspect", "validate", "format", "get", "diff"}) {
            const ToolResult result = RunTool({command, "--factory", c.library, path});
            EXPECT_EQ(result.exitCode, 2) << command;
            EXPECT_NE(result.err.find(c.reason), std::string::npos)
                << command << ": " << result.err;
        }
    }
}

}  // namespace
}  // namespace zu::common::test

#endif
