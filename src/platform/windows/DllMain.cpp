// The DLL's entry routine. Loading the library runs none of its own code:
// shared objects are made on first use, so every notification (process and
// thread attach and detach) only reports success.
#include "platform/windows/WindowsApi.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
