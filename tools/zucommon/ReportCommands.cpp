/*
 * Prints what documents and components hold, as a detailed listing for inspect and as verdict
 * lines for validate. Both commands load the component factories first, then take each document
 * through LoadDocument, ListMembers and Judge, and turn the verdict into the exit code. Inspect
 * stops at the first exception, while validate catches errors per file and goes on with the next.
 * The listing's rows go through PrintRow, which keeps their texts in one column.
 */
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Descriptions.h"
#include "Document.h"
#include "zu/common/api/DocumentFormat.h"

namespace zucommon {
namespace {

void PrintRow(int depth, const std::string& label, const std::string& text) {
    constexpr int kColumn = 34;
    const std::string indent(static_cast<std::size_t>(2 + 2 * depth), ' ');
    // Indent and label share 34 characters: depth 0 leaves 32 for the label, depth 1 leaves 30. A
    // longer label is not cut but pushes its text to the right. Past depth 16 the width would turn
    // negative, which printf takes as a left-justified field of the absolute width, so it stops at
    // 0.
    const int width = std::max(0, kColumn - static_cast<int>(indent.size()));
    std::printf("%s%-*s %s\n", indent.c_str(), width, label.c_str(), text.c_str());
}

std::string RowText(const Member& member) {
    // Tested before anything else, so that the member's value is not touched for this row.
    if (member.label == "[...]") return "members nested deeper are not listed";
    if (!member.decoded) return DescribeJson(*member.value);
    if (!member.decoded->ok) return "value does not read back: " + member.decoded->text;
    std::string text = "value " + member.decoded->type + " " + member.decoded->text;
    // A number that reads back as another value is shown beside the value.
    const std::vector<Mismatch> mismatches = FindMismatches({member});
    if (!mismatches.empty()) {
        const Mismatch& first = mismatches.front();
        // The row already names the member, so its path is cut from the front of the mismatch's
        // path: "list[2]" under the member "list" shows as "[2] ". When both paths are equal
        // nothing is left, and the blank is dropped too.
        text += " (not exact: " + first.path.substr(member.path.size()) +
                (first.path.size() > member.path.size() ? " " : "") + first.text + " reads as " +
                first.reads + ", " + first.reason;
        // Only the first mismatch is spelled out; with three of them the text ends in "and 2
        // more".
        if (mismatches.size() > 1)
            text += ", and " + std::to_string(mismatches.size() - 1) + " more";
        text += ")";
    }
    return text;
}

// Without a document: the classes of each component and what their
// parameters declare, as an object of each class, made for the purpose, has
// them.
int InspectComponents(const std::vector<std::string>& libraries) {
    const auto& factories = ComponentFactories();
    // Factories and paths are paired by index, which holds because loading appends one factory per
    // path in the order given.
    for (std::size_t i = 0; i < factories.size() && i < libraries.size(); ++i) {
        std::printf("component: %s\n", libraries[i].c_str());
        const std::optional<std::vector<Row>> rows = ClassRows(*factories[i].Get());
        // No list at all is told apart from an empty list, which prints "(none)" below.
        if (!rows) {
            std::printf("  (its factory does not list its classes)\n");
            continue;
        }
        std::printf("classes:\n");
        if (rows->empty()) std::printf("  (none)\n");
        for (const Row& row : *rows) PrintRow(row.depth, row.label, row.text);
    }
    return EXIT_OK;
}

}  // namespace

int RunInspect(Arguments& arguments) {
    const std::vector<std::string> libraries = arguments.Values("--factory");
    LoadComponentFactories(libraries);
    const std::vector<std::string> files = arguments.Operands();
    // With neither a file nor a component, control falls through to the usage error.
    if (files.empty() && !libraries.empty()) return InspectComponents(libraries);
    if (files.size() != 1) throw UsageError("needs exactly one FILE");
    Document document = LoadDocument(files.front());
    const std::vector<Member> members = ListMembers(document);
    const Verdict verdict = Judge(document, members);

    std::printf("document: %s\n%s\n", document.path.c_str(), verdict.summary.c_str());
    // A tree that is absent or not an object has no header or members to list, so the verdict line
    // is all that is printed.
    if (!document.tree || !document.tree->is_object()) return EXIT_CHECK_FAILED;

    std::printf("header:\n");
    for (const std::string_view header : zu::common::document::kHeaderKeys) {
        const std::string key(header);
        const auto member = document.tree->find(key);
        PrintRow(0, key, member == document.tree->end() ? "(missing)" : DescribeJson(*member));
    }
    std::printf("members:\n");
    if (members.empty()) std::printf("  (none)\n");
    for (const Member& member : members) PrintRow(member.depth, member.label, RowText(member));
    // What the objects' parameters declare, and what their reading noted.
    const std::vector<Row> parameters = ParameterRows(members);
    if (!parameters.empty()) std::printf("parameters:\n");
    for (const Row& row : parameters) PrintRow(row.depth, row.label, row.text);
    // The archive is asked for notes only when it found the document valid.
    const std::vector<Note> notes =
        document.valid ? ReadingNotes(*document.archive.Get()) : std::vector<Note>();
    if (!notes.empty()) std::printf("notes:\n");
    for (const Note& note : notes) PrintRow(0, note.kind, note.text);
    return verdict.ok ? EXIT_OK : EXIT_CHECK_FAILED;
}

int RunValidate(Arguments& arguments) {
    LoadComponentFactories(arguments.Values("--factory"));
    const std::vector<std::string> files = arguments.Operands();
    if (files.empty()) throw UsageError("needs at least one FILE");
    const bool strict = arguments.Flag("--strict");
    int result = EXIT_OK;
    for (const std::string& file : files) {
        try {
            Document document = LoadDocument(file);
            const std::vector<Member> members = ListMembers(document);
            const Verdict verdict = Judge(document, members);
            // Exactness is looked at only under --strict and once every value has read back.
            // Otherwise the list stays empty and the verdict's summary is printed.
            const std::vector<Mismatch> mismatches =
                strict && verdict.ok ? FindMismatches(members) : std::vector<Mismatch>();
            if (mismatches.empty()) {
                std::printf("%s: %s\n", file.c_str(), verdict.summary.c_str());
            } else {
                std::printf("%s: not exact: %zu %s\n", file.c_str(), mismatches.size(),
                            mismatches.size() == 1 ? "number reads back as another value"
                                                   : "numbers read back as other values");
                for (const Mismatch& mismatch : mismatches)
                    std::printf("%s: %s: %s reads as %s (%s)\n", file.c_str(),
                                mismatch.path.c_str(), mismatch.text.c_str(),
                                mismatch.reads.c_str(), mismatch.reason.c_str());
            }
            // What the objects noted while they read themselves, one line each.
            if (document.valid)
                for (const Note& note : ReadingNotes(*document.archive.Get()))
                    std::printf("%s: %s: %s\n", file.c_str(), note.kind.c_str(), note.text.c_str());
            // A check failure replaces only EXIT_OK, so an EXIT_USAGE from an earlier file that
            // could not be read is kept. An unreadable file sets EXIT_USAGE whatever came before,
            // so the order of the files does not change the result.
            if ((!verdict.ok || !mismatches.empty()) && result == EXIT_OK)
                result = EXIT_CHECK_FAILED;
        } catch (const InputError& error) {
            // Pushes out the buffered lines of earlier files, so that the error appears after them
            // when both streams go to the same place.
            std::fflush(stdout);
            std::fprintf(stderr, "zucommon validate: %s\n", error.what());
            result = EXIT_USAGE;
        } catch (const std::exception& error) {
            std::printf("%s: not checked: %s\n", file.c_str(), error.what());
            if (result == EXIT_OK) result = EXIT_CHECK_FAILED;
        }
    }
    return result;
}

}  // namespace zucommon
