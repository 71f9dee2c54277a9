// quarnel.exe's stand-in in the Wine checks of quarnel-convert --view. It adds a line to the file
// QUARNEL_STAND_IN_LOG names (its own path, then its argument) and ends with the exit code
// QUARNEL_STAND_IN_EXIT gives, all 32 bits of it (decimal, or hexadecimal after 0x; 0 without).
#include <cstdio>
#include <cstdlib>
#include <windows.h>

int main(int argc, char** argv) {
    char self[MAX_PATH + 1] = "";
    GetModuleFileNameA(NULL, self, MAX_PATH);
    if (const char* log = std::getenv("QUARNEL_STAND_IN_LOG")) {
        if (FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "%s|%s\n", self, argc > 1 ? argv[1] : "");
            std::fclose(f);
        }
    }
    const char* code = std::getenv("QUARNEL_STAND_IN_EXIT");
    ExitProcess(code ? UINT(std::strtoul(code, nullptr, 0)) : 0);
}
