#include <cstdio>
#include <io.h>
#include <windows.h>

#include "tools/common/report.h"
#include "tools/convert/failure_box.h"

namespace convert {
namespace {

// A console made for this tool alone (a double-click in Explorer) closes with it, so what it
// shows is never read; a console shared with the shell the tool was typed in stays.
bool someone_reads_stderr() {
    if (!_isatty(_fileno(stderr)))
        return false;
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) > 1;
}

} // namespace

int view_failure(const std::string& message) {
    int status = tools::failure(message);
    if (!someone_reads_stderr())
        MessageBoxA(NULL, message.c_str(), "quarnel-convert", MB_OK | MB_ICONERROR);
    return status;
}

} // namespace convert
