#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "CommandLine.h"
#include "Document.h"

namespace zucommon {
namespace {

// The text the library's output archive writes for a document: members
// sorted by key, four blanks per level, UTF-8 unescaped, one final line break.
std::string CanonicalText(const Json& tree) {
    return tree.dump(4, ' ', false, Json::error_handler_t::strict) + "\n";
}

// Replaces path through a file beside it, so that a failed write leaves the
// old content in place. Written as text, as the library writes documents, so
// that line ends follow the platform's convention.
void WriteFileAtomically(const std::string& path, const std::string& text) {
    namespace fs = std::filesystem;
    std::error_code error;
    // A link stays a link: its target is what gets replaced.
    fs::path target(path);
    if (fs::is_symlink(fs::symlink_status(target, error))) {
        target = fs::canonical(path, error);
        if (error) throw InputError("cannot write " + path + ": " + error.message());
    }
    const fs::path partial = target.string() + ".zucommon-partial";
    {
        std::ofstream stream(partial, std::ios::trunc);
        stream << text;
        stream.close();
        if (!stream) {
            std::error_code ignored;
            fs::remove(partial, ignored);
            throw InputError("cannot write " + path);
        }
    }
    if (fs::exists(target, error))
        fs::permissions(partial, fs::status(target, error).permissions(), error);
    fs::rename(partial, target, error);
    if (error) {
        std::error_code ignored;
        fs::remove(partial, ignored);
        throw InputError("cannot write " + path + ": " + error.message());
    }
}

}  // namespace

int RunFormat(Arguments& arguments) {
    const std::optional<std::string> output = arguments.Value("--output");
    const std::vector<std::string> files = arguments.Operands();
    if (files.size() != 1) throw UsageError("needs exactly one FILE");
    const std::string& file = files.front();

    Document document = LoadDocument(file);
    const Verdict verdict = Judge(document, ListMembers(document));
    if (!verdict.ok) {
        std::fprintf(stderr, "zucommon format: %s not written: %s\n",
                     output.value_or(file).c_str(), verdict.summary.c_str());
        return EXIT_CHECK_FAILED;
    }
    const std::string text = CanonicalText(*document.tree);

    if (output == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) == 0 ? EXIT_OK : EXIT_USAGE;
    }
    const std::string target = output.value_or(file);
    std::string before;
    if (std::ifstream existing{target}) before.assign(
        std::istreambuf_iterator<char>(existing), std::istreambuf_iterator<char>());
    if (before == text) {
        std::printf("%s: already in canonical form\n", target.c_str());
        return EXIT_OK;
    }
    WriteFileAtomically(target, text);
    std::printf("%s: written in canonical form\n", target.c_str());
    return EXIT_OK;
}

}  // namespace zucommon
