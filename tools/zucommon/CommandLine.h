#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zucommon {

// The tool's exit codes.
enum ExitCode : int {
    EXIT_OK = 0,
    EXIT_CHECK_FAILED = 1,
    EXIT_USAGE = 2,  // bad command line or input that cannot be read
};

// A bad command line; main prints the message and the command's usage.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Input that cannot be read at all (missing file, permission); exit code 2.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The words after the subcommand: options with one value and operands.
class Arguments {
public:
    explicit Arguments(std::vector<std::string> words) : m_words(std::move(words)) {}

    // Takes "-x VALUE" (or "--long VALUE") out of the words; the value, if present.
    std::optional<std::string> TakeOption(std::string_view shortName, std::string_view longName);
    // The remaining words as operands; rejects anything that looks like an option.
    std::vector<std::string> Operands() const;

private:
    std::vector<std::string> m_words;
};

// A positive count given on the command line ("-n 5").
std::uint64_t ParseCount(std::string_view text, std::string_view option);

struct Command {
    std::string_view name;
    std::string_view synopsis;  // "FILE [-o OUT]"
    std::string_view summary;   // one line, for the tool's help
    std::string_view details;   // the rest of the command's help
    std::function<int(Arguments&)> run;
};

// The subcommands, in the order the help lists them.
const std::vector<Command>& Commands();

int RunDemo(Arguments& arguments);
int RunInspect(Arguments& arguments);
int RunValidate(Arguments& arguments);
int RunFormat(Arguments& arguments);
int RunUuid(Arguments& arguments);
int RunVersion(Arguments& arguments);

}  // namespace zucommon
