/*
 * Gives the program a console to print to when its parent has one or a debugger is present, then
 * points stdout and stderr at it.
 */
#include "HostPlatform.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace tw::host {

void attachConsole()
{
    if (AttachConsole(ATTACH_PARENT_PROCESS) || (IsDebuggerPresent() && AllocConsole())) {
        FILE* stream = nullptr;
        if (freopen_s(&stream, "CONOUT$", "w", stdout) != 0)
            _dup2(_fileno(stdout), 1);
        if (freopen_s(&stream, "CONOUT$", "w", stderr) != 0)
            _dup2(_fileno(stdout), 2);
        std::ios::sync_with_stdio();
    }
}

}
