// The run-time start-up in a browser: as platform/startup.cpp, and then tells the page the exit
// code, since a program suspended by Asyncify returns from main long after the page called it.
#include <string>

#include "platform/web/browser.h"
#include "platform/win32.h"

int main(int argc, char** argv) {
    __argc = argc;
    __argv = argv;
    static std::string command_line;
    for (int i = 1; i < argc; ++i)
        command_line += (i > 1 ? " " : "") + std::string(argv[i]);
    static int module;
    int code =
        WinMain(reinterpret_cast<HINSTANCE>(&module), NULL, command_line.data(), SW_SHOWNORMAL);
    web::Ended(code);
    return code;
}
