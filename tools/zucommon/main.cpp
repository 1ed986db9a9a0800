// zucommon: creates, checks, inspects and reformats the library's documents
// through the library's public interfaces.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <cstdlib>
#include <string_view>

#include "platform/windows/WindowsApi.h"
#include "zu/common/api/TextConversion.h"
#endif

#include "CommandLine.h"

namespace zucommon {

// Loads a component library whose factory reads the component's classes.
const Option kFactoryOption{"", "--factory", "LIBRARY",
                            "register the factory of the component LIBRARY (repeatable)", true};

// The one table behind the lookup, both help texts and the dispatch: a new command needs an entry
// here and its run function. The vector is built on the first call and lives until the program
// ends, so pointers to its elements, as FindCommand returns, stay valid. The fields are
// positional: name, synopsis, summary, details, options, run. The tool help lists the commands in
// this order.
const std::vector<Command>& Commands() {
    static const std::vector<Command> commands = {
        {"demo",
         "[FILE]",
         "write a sample document of every value kind and read it back",
         "Builds a document holding one value of every data type that has values, an image\n"
         "buffer as an interface value and nested scopes, saves it to FILE (or a temporary\n"
         "file that is removed afterwards), reads it back through the input archive and\n"
         "checks that every value came back equal.\n",
         {},
         RunDemo},
        {"inspect",
         "[--factory LIBRARY]... FILE | --factory LIBRARY...",
         "show whether a document is valid, its header and its members; or a component's "
         "classes",
         "Loads FILE, says whether it is a valid document (and why not), prints the header\n"
         "and the tree of members with their kinds, and decodes every member holding a\n"
         "serialised value (\"Type\" and \"Data\"), showing its type and value.\n"
         "Exit 1 when the document is not valid or a value does not read back.\n"
         "\n"
         "An interface value of a class that a component makes reads back only with\n"
         "the component's factory: each --factory LIBRARY loads a component library and\n"
         "registers its factory on the input archive.\n"
         "\n"
         "For each object read back that has parameters, \"parameters:\" lists them with\n"
         "their value and default and what each declares for hosts: description, unit,\n"
         "range, step, allowed values, a validating hook, the version that added it,\n"
         "former names, the interface of the value sources it accepts. \"notes:\" lists\n"
         "what the objects noted while reading themselves: a member defaulted (missing\n"
         "from an older document), renamed (read under a former name), refused, or a\n"
         "document too new for the class.\n"
         "\n"
         "Given no FILE, lists the classes each --factory LIBRARY makes, with their ids,\n"
         "and the parameters of an object of each made for the purpose, as above; a\n"
         "class whose object cannot be made says so.\n",
         {kFactoryOption},
         RunInspect},
        {"validate",
         "[--strict] [--factory LIBRARY]... FILE...",
         "check documents, one line per file",
         "Prints one line per FILE. Exit 0 when every file is a valid document whose\n"
         "serialised values all read back, 1 otherwise.\n"
         "\n"
         "With --strict, a number that reads back as another value also fails the\n"
         "check: an integer out of range for its type, a fraction read as an integer,\n"
         "a negative number read as unsigned, a number beyond float range. The library\n"
         "reads such numbers by the document format's rules; each one is reported on\n"
         "a line of its own, \"FILE: PATH: TEXT reads as VALUE (REASON)\".\n"
         "\n"
         "Each note an object took while reading itself (see inspect) follows on a line\n"
         "of its own, \"FILE: KIND: TEXT\", KIND one of defaulted, renamed, refused and\n"
         "too new; the text names the class and the member.\n"
         "\n"
         "Each --factory LIBRARY registers a component's factory, as for inspect.\n",
         {{"", "--strict", "", "also fail numbers that read back as other values"}, kFactoryOption},
         RunValidate},
        {"format",
         "[-o OUT] [--factory LIBRARY]... FILE",
         "rewrite a document in the library's canonical text",
         "Rewrites FILE with sorted members and an indent of four blanks, as the library\n"
         "writes documents, so that settings files diff cleanly. Writes to OUT when given\n"
         "(\"-\" for standard output), otherwise replaces FILE. Refuses to write, with\n"
         "exit 1, when FILE is not a valid document.\n"
         "\n"
         "Each --factory LIBRARY registers a component's factory, as for inspect.\n",
         {{"-o", "--output", "OUT", "write to OUT (\"-\": standard output) instead of FILE"},
          kFactoryOption},
         RunFormat},
        {"get",
         "[--factory LIBRARY]... FILE PATH",
         "print one value of a document",
         "Prints the value at PATH in FILE as the library reads it: a number, true or\n"
         "false, the elements of a record or an array as \"[1, 2.5]\", a string as its\n"
         "bytes, the class of an interface value. PATH names members from the root,\n"
         "separated by \"/\", with \"[N]\" for an element of an array:\n"
         "\"Values/Scalar/FLOAT\", \"Sequence[2]\", \"Image/Data/Parameters\". A member\n"
         "that is not a serialised value prints as its JSON text.\n"
         "Exit 1 when FILE is not a valid document, has no such member, or the value\n"
         "does not read back. Each --factory LIBRARY registers a component's factory,\n"
         "as for inspect.\n",
         {kFactoryOption},
         RunGet},
        {"set",
         "[--factory LIBRARY]... FILE PATH TYPE VALUE",
         "write one typed value into a document",
         "Reads VALUE as a value of TYPE (a short type name: INT32, VEC3_FLOAT, STRING),\n"
         "writes it through the library as the member at PATH (see get) and saves FILE\n"
         "in the library's canonical text as the library saves documents, so that a\n"
         "failed write leaves FILE as it was. VALUE is JSON text (5, -2.5, true,\n"
         "[1, 2, 3]), except for STRING, whose VALUE is taken as it is; \"--\" before\n"
         "the operands lets VALUE begin with \"-\". PATH may name a new member of an\n"
         "existing object, or a serialised value to replace; other members are left as\n"
         "they are. The changed document is read back, with the factories given, first.\n"
         "Exit 2 when VALUE does not fit TYPE (it would not read back as written: out\n"
         "of range, a fraction for an integer, too many elements), when PATH or VALUE is\n"
         "not UTF-8, when a value that read back would no longer (a component's\n"
         "parameter of another type), or when FILE cannot be written; 1 when FILE is\n"
         "not a valid document or PATH names no place for a value. Each --factory\n"
         "LIBRARY registers a component's factory, as for inspect.\n",
         {kFactoryOption},
         RunSet},
        {"diff",
         "[--tolerance T] [--factory LIBRARY]... A B",
         "compare two documents member by member",
         "Compares the documents A and B: their headers, then every member, and every\n"
         "serialised value as the library reads it, so that two texts of one value\n"
         "(1.0 and 1, 0.1 and 0.10000000149011612 for a FLOAT) are equal. Floating-\n"
         "point elements compare exactly unless --tolerance allows them to differ by\n"
         "up to T. Prints \"- PATH: ...\" for what A holds and \"+ PATH: ...\" for what\n"
         "B holds instead, after a \"--- A\" and \"+++ B\" line, nothing when they agree.\n"
         "Objects that do not read back (a component's, without its factory) are\n"
         "compared member by member, so that a difference names the member inside\n"
         "(\"Filter/Data/Parameters/Gain\").\n"
         "Exit 0 when they agree, 1 when they differ, 2 when one cannot be read or is\n"
         "not a valid document. Each --factory LIBRARY registers a component's factory,\n"
         "as for inspect.\n",
         {{"", "--tolerance", "T", "floating-point elements may differ by up to T"},
          kFactoryOption},
         RunDiff},
        {"uuid",
         "[-n N] [-d]",
         "print new time-ordered identifiers",
         "Prints N (default 1) new version-6 identifiers, one a line, in the 8-4-4-4-12\n"
         "text form, or with -d as the seven numbers an interface's DeclareInterface\n"
         "takes (\"0x1ecf1c2e, 0x8f3a, 0x6b21, 0x9c, 0x4d, 0x1a2b, 0x3c4d5e6f\").\n",
         {{"-n", "--count", "N", "how many identifiers to print"},
          {"-d", "--declaration", "", "print each as the numbers of an id declaration"}},
         RunUuid},
        {"version",
         "",
         "print the library's version and configuration name",
         "Prints the version numbers, the version string and the configuration name that\n"
         "the library's entry points report.\n",
         {},
         RunVersion},
    };
    return commands;
}

namespace {

// Shared by the tool help and the help of a command. The numbers are plain text here, while the
// code returns EXIT_OK, EXIT_CHECK_FAILED and EXIT_USAGE, so a change to those has to be repeated
// in this text.
constexpr const char* kExitCodes =
    "Exit codes: 0 success, 1 a check failed (invalid document, value that does not\n"
    "read back, documents that differ), 2 wrong usage, or a file that cannot be\n"
    "read or written.\n";

// The caller picks the stream: stdout when help was asked for, so that it can be piped, and stderr
// when the tool was started without a command.
void PrintToolHelp(std::FILE* stream) {
    std::fprintf(stream, "usage: zucommon COMMAND [ARGUMENTS]\n\nCommands:\n");
    // Names are padded to ten characters to line up the summaries; a longer name would push its
    // own summary to the right. The std::string copies give %s the terminating zero it needs and
    // live until fprintf returns.
    for (const Command& command : Commands())
        std::fprintf(stream, "  %-10s %s\n", std::string(command.name).c_str(),
                     std::string(command.summary).c_str());
    std::fprintf(stream,
                 "\n'zucommon COMMAND --help' describes a command; 'zucommon --version' "
                 "is\n'zucommon version'.\n%s",
                 kExitCodes);
}

// Used for requested help on stdout and after a usage error on stderr. With an empty synopsis the
// blank before it is dropped too, so version gives "usage: zucommon version" without a trailing
// space.
void PrintUsage(std::FILE* stream, const Command& command) {
    std::fprintf(stream, "usage: zucommon %s%s%s\n", std::string(command.name).c_str(),
                 command.synopsis.empty() ? "" : " ", std::string(command.synopsis).c_str());
}

// The details texts end with a newline of their own, so the newline that follows them in the
// format makes a blank line before the options.
void PrintCommandHelp(const Command& command) {
    PrintUsage(stdout, command);
    std::printf("\n%s\n%s\n%s", std::string(command.details).c_str(),
                OptionsHelp(command.options).c_str(), kExitCodes);
}

// Matches the whole name, case included; abbreviations are not recognised. An unknown name gives
// null, and the callers write the message.
const Command* FindCommand(std::string_view name) {
    for (const Command& command : Commands())
        if (command.name == name) return &command;
    return nullptr;
}

int Run(const Command& command, const std::vector<std::string>& words) {
    // Help is looked for before the words are parsed, so it is shown even when operands are
    // missing or an option is wrong. The scan does not know which options take a value: "format -o
    // --help" prints help and does not name an output file.
    for (const std::string& word : words) {
        // Words after "--" are operands, even when they look like options: "set -- FILE PATH
        // STRING --help" has to store the text "--help", not print help.
        if (word == "--") break;
        if (word == "--help" || word == "-h") {
            PrintCommandHelp(command);
            return EXIT_OK;
        }
    }
    // Built before the try block because the handlers below need it; a variable declared inside
    // the block would be out of their scope.
    const std::string prefix = "zucommon " + std::string(command.name) + ": ";
    // The arguments are parsed inside the block as well, so errors in the command line and errors
    // of the command itself end in the same handlers. These are tried in order, and std::exception
    // stands last so that it takes what the two before it did not.
    try {
        Arguments arguments(command.options, words);
        // What the command returns becomes the exit code of the process, since Main and both entry
        // points pass it on unchanged.
        return command.run(arguments);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "%s%s\n", prefix.c_str(), error.what());
        // The synopsis follows the message for usage errors alone; with the other two kinds of
        // error the command line was not the problem, and the message stands by itself.
        PrintUsage(stderr, command);
        return EXIT_USAGE;
    } catch (const InputError& error) {
        std::fprintf(stderr, "%s%s\n", prefix.c_str(), error.what());
        // Shares its exit code with wrong usage, so that a script can tell input that could not be
        // used from a check that failed.
        return EXIT_USAGE;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s%s\n", prefix.c_str(), error.what());
        // Other standard exceptions count as a failed check, for example the std::runtime_error
        // that InterfaceValue::SetSample throws when it gets no image buffer. Something thrown
        // that does not derive from std::exception would pass through Run.
        return EXIT_CHECK_FAILED;
    }
}

// Runs the command that the words after the program's name name.
int Main(const std::vector<std::string>& words) {
    // A bare call is a usage error, unlike "zucommon help", which prints the same text to stdout
    // and succeeds. The test also has to come first because front() below needs at least one word.
    if (words.empty()) {
        PrintToolHelp(stderr);
        return EXIT_USAGE;
    }
    const std::string& name = words.front();
    // Handled ahead of the table, so an entry named "help" in Commands() could not be reached.
    if (name == "--help" || name == "-h" || name == "help") {
        // "help diff" and "--help diff" print the same text as "diff --help". Words after the
        // second are ignored.
        if (words.size() > 1) {
            if (const Command* command = FindCommand(words[1])) {
                PrintCommandHelp(*command);
                return EXIT_OK;
            }
            // Asking for help on an unknown command fails, so that a mistyped name is not answered
            // with the general help and exit code 0.
            std::fprintf(stderr, "zucommon: unknown command \"%s\"\n", words[1].c_str());
            return EXIT_USAGE;
        }
        PrintToolHelp(stdout);
        return EXIT_OK;
    }
    // "--version", as most tools answer it.
    const Command* command = FindCommand(name == "--version" ? "version" : name);
    // The alias was resolved before the lookup, so from here on "--version" runs as the table's
    // version entry. The message below shows the name as the user typed it.
    if (command == nullptr) {
        std::fprintf(stderr, "zucommon: unknown command \"%s\"; 'zucommon --help' lists them\n",
                     name.c_str());
        return EXIT_USAGE;
    }
    // Passes on the words after the command's name; words is not empty here, so begin() + 1 is
    // valid. For "--version extra", Run gets the single word "extra", and RunVersion refuses it as
    // a usage error.
    return Run(*command, std::vector<std::string>(words.begin() + 1, words.end()));
}

}  // namespace
}  // namespace zucommon

#if defined(_WIN32)
// Windows hands a main's arguments over in the system's code page, which
// cannot hold every file name; wmain (linked with -municode) receives them as
// UTF-16, and the tool works in UTF-8 like the library.
int wmain(int argc, wchar_t** argv) {
    using namespace zucommon;
    // What the tool prints is UTF-8; a console shows it as such while the
    // tool runs and gets its own code page back afterwards. Redirected
    // output receives the bytes as they are.
    static const UINT consoleCodePage = GetConsoleOutputCP();
    // GetConsoleOutputCP gives 0 when it fails, as without a console, and then there is nothing to
    // switch or restore. The restoring handler is registered only after the switch succeeded.
    // atexit takes a plain function pointer, to which a lambda with captures does not convert;
    // that is why consoleCodePage is static. The handler also runs when wmain returns.
    if (consoleCodePage != 0 && consoleCodePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
        std::atexit([] { SetConsoleOutputCP(consoleCodePage); });
    std::vector<std::string> words;
    // Starts at 1 to leave out the program's name; with no arguments words stays empty, and Main
    // prints the help.
    for (int i = 1; i < argc; ++i) {
        const std::wstring_view argument(argv[i]);
        words.push_back(zu::common::Utf16ToUtf8(argument));
        // An empty result for an argument that was not empty is taken as a failed conversion. An
        // argument given as "" is empty on both sides and is kept as an empty word, so the
        // operands after it keep their positions.
        if (words.back().empty() && !argument.empty()) {
            // The argument is named by its position, counted from 1 after the program's name,
            // because its text could not be converted for printing.
            std::fprintf(stderr, "zucommon: argument %d is not valid UTF-16 text\n", i);
            return EXIT_USAGE;
        }
    }
    return Main(words);
}
#else
int main(int argc, char** argv) {
    // Skips the program's name. A process can be started with argc 0; the range then runs from
    // argv to argv and is empty, where a fixed argv + 1 would begin behind its own end. The bytes
    // are taken as they come, without the conversion that wmain needs.
    return zucommon::Main(std::vector<std::string>(argv + (argc > 0 ? 1 : argc), argv + argc));
}
#endif
