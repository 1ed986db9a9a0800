/*
 * Rewrites one document in canonical text. The file is loaded, its members are listed and judged,
 * and a document that passes is rendered whole before anything is written, so a refused one leaves
 * the target as it was. Without --output the target is the input file itself.
 */
#include <cstdio>
#include <filesystem>
#include <string>

#include "CommandLine.h"
#include "Document.h"

namespace zucommon {

int RunFormat(Arguments& arguments) {
    LoadComponentFactories(arguments.Values("--factory"));
    const std::optional<std::string> output = arguments.Value("--output");
    const std::vector<std::string> files = arguments.Operands();
    if (files.size() != 1) throw UsageError("needs exactly one FILE");
    const std::string& file = files.front();

    Document document = LoadDocument(file);
    const Verdict verdict = Judge(document, ListMembers(document));
    if (!verdict.ok) {
        std::fprintf(stderr, "zucommon format: %s not written: %s\n", output.value_or(file).c_str(),
                     verdict.summary.c_str());
        return EXIT_CHECK_FAILED;
    }
    const std::string text = CanonicalText(*document.tree);

    // No message is printed here, so the stream holds the document alone; the flush brings a
    // failed write to the exit code.
    if (output == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) == 0 ? EXIT_OK : EXIT_USAGE;
    }
    const std::string target = output.value_or(file);
    // Only a regular file is looked at: a pipe is never read.
    if (ReadWrittenText(target) == text) {
        std::printf("%s: already in canonical form\n", target.c_str());
        return EXIT_OK;
    }
    WriteFile(target, text);
    std::printf("%s: written in canonical form\n", target.c_str());
    return EXIT_OK;
}

}  // namespace zucommon
