// tools::write_all on Win32's own files and pipes, run under Wine: every byte arrives, through a
// pipe far smaller than the buffer too, and a handle that takes nothing gives false with the
// system's reason. One line per case ("ok NAME" or "FAILED NAME: why"); exit code 0 when all pass.
#include <cstdio>
#include <string>
#include <vector>
#include <windows.h>

#include "tools/common/write_all.h"

namespace {

int failures = 0;

void report(const char* name, bool passed, const std::string& why = "") {
    if (passed) {
        std::printf("ok %s\n", name);
    } else {
        std::printf("FAILED %s: %s\n", name, why.c_str());
        ++failures;
    }
}

std::vector<uint8_t> pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 7 + i / 251);
    return bytes;
}

std::string folder() {
    char path[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof path, path);
    return n > 0 && n < sizeof path ? std::string(path, n) : std::string(".\\");
}

std::vector<uint8_t> read_back(const std::string& path) {
    std::vector<uint8_t> bytes;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    uint8_t chunk[65536];
    DWORD n = 0;
    while (ReadFile(file, chunk, sizeof chunk, &n, NULL) && n > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    CloseHandle(file);
    return bytes;
}

void to_a_file() {
    std::string path = folder() + "quarnel-write-all-check.bin";
    std::vector<uint8_t> sent = pattern(3 * 1024 * 1024 + 17);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    bool written = tools::write_all(file, sent.data(), sent.size());
    DWORD why = GetLastError();
    CloseHandle(file);
    report("file", written && read_back(path) == sent,
           written ? "other bytes read back" : "error " + std::to_string(why));

    // Nothing to write is done, even on a handle that could not write.
    HANDLE reading = CreateFileA(path.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    report("nothing to write", tools::write_all(reading, sent.data(), 0));
    SetLastError(0);
    bool refused = !tools::write_all(reading, sent.data(), 10);
    why = GetLastError();
    report("read-only handle", refused && why == ERROR_ACCESS_DENIED,
           refused ? "error " + std::to_string(why) : "it wrote");
    CloseHandle(reading);
    DeleteFileA(path.c_str());
}

struct pipe_reader {
    HANDLE end;
    std::vector<uint8_t> received;
};

DWORD WINAPI read_pipe(void* context) {
    pipe_reader* reader = static_cast<pipe_reader*>(context);
    uint8_t chunk[1000];
    DWORD n = 0;
    while (ReadFile(reader->end, chunk, sizeof chunk, &n, NULL) && n > 0)
        reader->received.insert(reader->received.end(), chunk, chunk + n);
    return 0;
}

void through_a_pipe() {
    HANDLE read_end, write_end;
    if (!CreatePipe(&read_end, &write_end, NULL, 4096)) {
        report("small pipe", false, "no pipe: error " + std::to_string(GetLastError()));
        return;
    }
    std::vector<uint8_t> sent = pattern(1024 * 1024 + 5);
    pipe_reader reader{read_end, {}};
    HANDLE thread = CreateThread(NULL, 0, read_pipe, &reader, 0, NULL);
    bool written = tools::write_all(write_end, sent.data(), sent.size());
    DWORD why = GetLastError();
    CloseHandle(write_end); // the reader's end of file
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    CloseHandle(read_end);
    report("small pipe", written && reader.received == sent,
           written ? "other bytes arrived" : "error " + std::to_string(why));

    // A pipe nobody reads any more takes nothing.
    if (!CreatePipe(&read_end, &write_end, NULL, 4096))
        return;
    CloseHandle(read_end);
    SetLastError(0);
    bool refused = !tools::write_all(write_end, sent.data(), 100);
    why = GetLastError();
    CloseHandle(write_end);
    report("pipe without a reader", refused && why != 0, refused ? "no reason given" : "it wrote");
}

} // namespace

int main() {
    to_a_file();
    through_a_pipe();
    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
