/*
 * Runs the probe child twice, once plainly and once with this process as its debugger, and checks
 * that it reports a debugger only in the second run. The answer travels back as the child's exit
 * code, which the helper turns into a bool.
 */
#include "platform/windows/WindowsApi.h"

#include <gtest/gtest.h>

#include <string>

namespace zu::common::platform {
namespace {

// Starts the probe program (beside this one) as a child process, debugged by
// this one or not, and reports whether the child saw a debugger.
bool DebuggerSeenByChild(bool debugged) {
    std::wstring probe(MAX_PATH, L'\0');
    // The returned length excludes the terminator, so this trims the buffer to the path itself.
    probe.resize(GetModuleFileNameW(nullptr, probe.data(), MAX_PATH));
    probe.replace(probe.find_last_of(L"\\/") + 1, std::wstring::npos,
                  L"zucommon_debugger_probe.exe");
    // CreateProcessW may write into the command line, hence a mutable string; the quotes keep a
    // path with spaces as one argument.
    std::wstring commandLine = L"\"" + probe + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(probe.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        debugged ? DEBUG_ONLY_THIS_PROCESS : 0, nullptr, nullptr, &startup,
                        &child)) {
        ADD_FAILURE() << "cannot start the probe, error " << GetLastError();
        return false;
    }
    // The debugger's loop: every event passes on until the child has exited.
    for (bool exited = !debugged; !exited;) {
        DEBUG_EVENT event{};
        if (!WaitForDebugEvent(&event, 30'000)) {
            ADD_FAILURE() << "no debug event from the probe";
            break;
        }
        // A debugged process raises a breakpoint as it starts, which is swallowed here. Other
        // exceptions go back to the child's own handlers.
        DWORD continuation = DBG_CONTINUE;
        if (event.dwDebugEventCode == EXCEPTION_DEBUG_EVENT &&
            event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
            continuation = DBG_EXCEPTION_NOT_HANDLED;
        // The debugger owns the file handles that these two events carry and must close them.
        if (event.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT &&
            event.u.CreateProcessInfo.hFile != nullptr)
            CloseHandle(event.u.CreateProcessInfo.hFile);
        if (event.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT && event.u.LoadDll.hFile != nullptr)
            CloseHandle(event.u.LoadDll.hFile);
        // The exit event is continued too; otherwise the child could not finish and the wait below
        // would time out.
        exited = event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT;
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, continuation);
    }
    EXPECT_EQ(WaitForSingleObject(child.hProcess, 30'000), WAIT_OBJECT_0);
    // The probe does not return 2, so a failed query of the exit code also breaks the check below.
    DWORD exitCode = 2;
    GetExitCodeProcess(child.hProcess, &exitCode);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    EXPECT_LE(exitCode, 1U) << "the probe failed, or its two queries disagreed";
    return exitCode == 1;
}

TEST(PlatformDebugger, SeesADebugger_WindowsOnly) {
    EXPECT_FALSE(DebuggerSeenByChild(false));
    EXPECT_TRUE(DebuggerSeenByChild(true));
}

}  // namespace
}  // namespace zu::common::platform
