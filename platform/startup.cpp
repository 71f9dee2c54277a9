// The run-time start-up: keeps the command line's arguments for the program, calls WinMain and
// returns its result as the process exit code. Before that it answers --help and --version, as a
// command on Linux is expected to; the program's own code never sees them.
#include <cstdio>
#include <cstring>

#include "platform/run_win_main.h"
#include "platform/win32.h"

namespace {

const char usage[] = "Usage: quarnel [PALETTE-FILE]\n"
                     "Shows a 256-colour palette file full screen, with colour cycling.\n"
                     "Keys: Esc quits, Page Up and Page Down change the speed, keypad + and -\n"
                     "the brightness.\n"
                     "\n"
                     "  --help     show this help and exit\n"
                     "  --version  show the version and exit\n"
                     "\n"
                     "Only the sole argument is read as an option: a palette file named like one\n"
                     "goes after \"--\", as in: quarnel -- --help\n";

// True when the command line was only a request for help or the version, now answered.
bool answered(int argc, char** argv) {
    if (argc != 2)
        return false;
    if (std::strcmp(argv[1], "--help") == 0)
        std::fputs(usage, stdout);
    else if (std::strcmp(argv[1], "--version") == 0)
        std::puts("quarnel " QUARNEL_VERSION_TEXT);
    else
        return false;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (answered(argc, argv))
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    // "--" ends the options: what follows is the program's, even a name such as --help.
    if (argc >= 2 && std::strcmp(argv[1], "--") == 0) {
        argv[1] = argv[0];
        --argc;
        ++argv;
    }
    return layer::RunWinMain(argc, argv);
}
