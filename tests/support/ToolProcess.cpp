/*
 * Starts a program with its standard streams redirected, waits for it to end and returns its exit
 * code and printed text. Each platform has its own RunProgram with the same steps: make a
 * ScratchDir, send output and errors to files in it, start the child, wait, then read the files
 * back. The files are complete only after the wait, and the ScratchDir has to live until they are
 * read, since its destructor deletes them. RunTool is RunProgram on the path in ZU_TOOL_PATH.
 */
#include "support/ToolProcess.h"

#if defined(_WIN32)
#include "platform/windows/WindowsApi.h"
#include "zu/common/api/TextConversion.h"
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

#include <atomic>
#include <stdexcept>

namespace zu::common::test {

#if defined(_WIN32)

namespace {

// One argument as the child's C run time splits it back out of the command
// line: in quotes, with quotes and the backslashes before them escaped.
std::wstring QuotedArgument(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    // Backslashes are counted, not copied, until the next character shows whether they need
    // escaping. Before a quote, n of them become 2n + 1: a\"b gives "a\\\"b". Before other
    // characters they stay as they are.
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(2 * backslashes, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

HANDLE OpenForChild(const std::filesystem::path& path, bool forWriting) {
    // TRUE makes the handle inheritable; without it the child could not use the handle as a
    // standard stream.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(path.c_str(), forWriting ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                       forWriting ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// What the child printed, as a text-mode reader sees it: its console output
// ends lines with carriage return and line feed.
std::string ReadPrintedText(const std::filesystem::path& path) {
    std::string text = ReadFile(path);
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops a carriage return only directly before a line feed: "a\r\nb\r" gives "a\nb\r".
        if (text[i] != '\r' || i + 1 == text.size() || text[i + 1] != '\n')
            lines.push_back(text[i]);
    }
    return lines;
}

unsigned ProcessId() { return GetCurrentProcessId(); }

}  // namespace

ToolResult RunProgram(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments, const std::filesystem::path& dir) {
    ScratchDir capture;
    const std::filesystem::path outPath = capture.Path() / "out";
    const std::filesystem::path errPath = capture.Path() / "err";

    // The child writes into files rather than pipes, so nothing blocks however
    // much it prints.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = OpenForChild("NUL", false);
    startup.hStdOutput = OpenForChild(outPath, true);
    startup.hStdError = OpenForChild(errPath, true);

    // The program itself is the first word, as the child expects its arguments from the second
    // word on.
    std::wstring commandLine = QuotedArgument(program.wstring());
    // The arguments are UTF-8, as the tool takes them on every system.
    for (const std::string& argument : arguments)
        commandLine += L" " + QuotedArgument(Utf8ToUtf16(argument));

    PROCESS_INFORMATION child{};
    // The command line goes in through data() because CreateProcessW may write to that buffer. The
    // first TRUE lets the child inherit the stream handles.
    const BOOL started =
        CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       dir.empty() ? nullptr : dir.c_str(), &startup, &child);
    // Closed before the result is tested, so a failed start leaks nothing; a started child holds
    // its own copies.
    for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError})
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    if (!started) throw std::runtime_error("cannot start " + program.string());

    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD exitCode = 0;
    ToolResult result;
    if (GetExitCodeProcess(child.hProcess, &exitCode)) result.exitCode = static_cast<int>(exitCode);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    result.out = ReadPrintedText(outPath);
    result.err = ReadPrintedText(errPath);
    return result;
}

#else

namespace {

unsigned ProcessId() { return static_cast<unsigned>(getpid()); }

}  // namespace

ToolResult RunProgram(const std::filesystem::path& program,
                      const std::vector<std::string>& arguments, const std::filesystem::path& dir) {
    ScratchDir capture;
    const std::string outPath = (capture.Path() / "out").string();
    const std::string errPath = (capture.Path() / "err").string();

    // The child writes into files rather than pipes, so nothing blocks however
    // much it prints.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Added last, as the actions run in the order added: the streams are opened before the child
    // changes directory.
    if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());

    // argv points into these strings, so words must not change once the pointers are taken. The
    // list starts with the program and ends with a null pointer.
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t child = 0;
    // Passing environ gives the child the variables that the test process has set at this moment.
    const int spawned =
        posix_spawn(&child, words[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + words[0]);

    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    ToolResult result;
    // A child ended by a signal has no exit status and is reported as -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
}

#endif

#if defined(ZU_TOOL_PATH)
ToolResult RunTool(const std::vector<std::string>& arguments, const std::filesystem::path& dir) {
    return RunProgram(ZU_TOOL_PATH, arguments, dir);
}
#endif

ScratchDir::ScratchDir() {
    // The process id separates test programs that run at once, and the atomic serial separates
    // objects within one: process 4711 gets names ending in 4711-0, 4711-1 and so on.
    static std::atomic<unsigned> serial{0};
    m_path = std::filesystem::temp_directory_path() /
             ("zucommon-tool-test-" + std::to_string(ProcessId()) + "-" + std::to_string(serial++));
    std::filesystem::create_directories(m_path);
}

ScratchDir::~ScratchDir() {
    // With an error code remove_all reports a failed removal instead of throwing, which a
    // destructor must not do; the directory then stays behind.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::filesystem::path ScratchDir::Write(const std::string& name, const std::string& text) const {
    const std::filesystem::path path = m_path / name;
    WriteFile(path, text);
    return path;
}

}  // namespace zu::common::test
