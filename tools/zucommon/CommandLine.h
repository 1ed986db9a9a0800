#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zucommon {

// The tool's exit codes.
enum ExitCode : int {
    EXIT_OK = 0,
    EXIT_CHECK_FAILED = 1,  // a check failed, or two documents differ
    EXIT_USAGE = 2,         // bad command line or input that cannot be read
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

// An option a command accepts: a flag when it takes no value.
struct Option {
    std::string_view shortName;  // "-o", or empty
    std::string_view longName;   // "--output"; how the command asks for it
    std::string_view valueName;  // "OUT"; empty for a flag
    std::string_view help;       // one line for the command's help
    bool repeatable = false;     // may be given more than once ("--factory A --factory B")
};

// The words after the subcommand, parsed against the command's options.
// Options may stand anywhere among the operands ("-o OUT", "--output OUT",
// "--output=OUT"); "--" ends the options; "-" and negative numbers ("-5",
// "-.5") are operands.
class Arguments {
public:
    // Raises UsageError for an unknown option, an option given twice, a value
    // missing, or a value given to a flag.
    Arguments(const std::vector<Option>& options, const std::vector<std::string>& words);

    // The value of the option named longName, if it was given.
    std::optional<std::string> Value(std::string_view longName) const;
    // Whether the flag named longName was given.
    bool Flag(std::string_view longName) const;
    // Every value of the repeatable option named longName, in order.
    std::vector<std::string> Values(std::string_view longName) const;
    // The operands, in order.
    const std::vector<std::string>& Operands() const { return m_operands; }

private:
    std::map<std::string, std::string, std::less<>> m_values;  // by long name; "" for flags
    std::map<std::string, std::vector<std::string>, std::less<>> m_repeated;  // by long name
    std::vector<std::string> m_operands;
};

// A positive count given on the command line ("-n 5").
std::uint64_t ParseCount(std::string_view text, std::string_view option);

struct Command {
    std::string_view name;
    std::string_view synopsis;  // "FILE [-o OUT]"
    std::string_view summary;   // one line, for the tool's help
    std::string_view details;   // the rest of the command's help
    std::vector<Option> options;
    std::function<int(Arguments&)> run;
};

// The subcommands, in the order the help lists them.
const std::vector<Command>& Commands();

// Writes the options of a command as the lines of its help.
std::string OptionsHelp(const std::vector<Option>& options);

int RunDemo(Arguments& arguments);
int RunInspect(Arguments& arguments);
int RunValidate(Arguments& arguments);
int RunFormat(Arguments& arguments);
int RunGet(Arguments& arguments);
int RunSet(Arguments& arguments);
int RunDiff(Arguments& arguments);
int RunUuid(Arguments& arguments);
int RunVersion(Arguments& arguments);

}  // namespace zucommon
