// WinMain called as the platform's C run-time calls it, with the argument count and vector left
// for the program as its own __argc and __argv.
#include "platform/run_win_main.h"

#include <string>

#include "platform/win32.h"

int __argc = 0;
char** __argv = nullptr;

namespace layer {

int RunWinMain(int argc, char** argv) {
    __argc = argc;
    __argv = argv;
    // WinMain's command line is everything after the program's own name.
    static std::string command_line;
    command_line.clear();
    for (int i = 1; i < argc; ++i)
        command_line += (i > 1 ? " " : "") + std::string(argv[i]);
    // Any address will do as the module instance; the program only hands it back to the layer.
    static int module;
    return WinMain(reinterpret_cast<HINSTANCE>(&module), NULL, command_line.data(), SW_SHOWNORMAL);
}

} // namespace layer
