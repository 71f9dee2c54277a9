/*
 * Writes a tool's output through a hidden temporary file beside the final path, and moves it into
 * place only after every byte is written and flushed, so a failed or interrupted run leaves any
 * existing output as it was. open checks the folder, creates the temporary under a fresh name and
 * records it in pending_path and pending_handle. commit writes, flushes, closes and renames it.
 * discard, the destructor, the exit hook and the SIGINT, SIGTERM and SIGBREAK handlers delete it
 * through remove_pending. Every output_file shares the two globals, so they track one temporary at
 * a time.
 */
#include "tools/common/output_file.h"
#include "tools/common/write_all.h"
#include "formats/path.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <windows.h>

namespace tools {
namespace {

// The temporary file for the Ctrl+C handler and the exit hook. Windows runs the handler on a thread
// of its own, so it closes the handle before the file can be deleted.
char pending_path[MAX_PATH + 16];
HANDLE pending_handle = INVALID_HANDLE_VALUE;

// Each step resets its own global, so a second call, such as the exit hook after discard, does
// nothing.
void remove_pending() {
    if (pending_handle != INVALID_HANDLE_VALUE) {
        CloseHandle(pending_handle);
        pending_handle = INVALID_HANDLE_VALUE;
    }
    if (pending_path[0]) {
        DeleteFileA(pending_path);
        pending_path[0] = '\0';
    }
}

// Cleans up, then restores the default action and raises the signal again, so the process still
// ends as that signal would have ended it.
void remove_and_die(int signal_number) {
    remove_pending();
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// A handler only where the signal was not ignored when the tool started.
void catch_unless_ignored(int signal_number) {
    if (std::signal(signal_number, remove_and_die) == SIG_IGN)
        std::signal(signal_number, SIG_IGN);
}

// Trailing newlines, carriage returns, spaces and periods are stripped, so "Access is denied.\r\n"
// becomes "Access is denied"; with no system text it falls back to "error N".
std::string system_message(DWORD code) {
    char text[256] = "";
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' ||
                          text[length - 1] == ' ' || text[length - 1] == '.'))
        text[--length] = '\0';
    return length ? std::string(text) : "error " + std::to_string(code);
}

} // namespace

output_file::~output_file() {
    if (!committed)
        discard();
}

void output_file::discard() {
    remove_pending();
    handle = nullptr;
}

bool output_file::open(const std::string& path, std::string& error) {
    // The folder is everything up to the last separator, a drive's colon included.
    formats::path_parts parts = formats::split_path(path, "/\\:");
    // prefix keeps its trailing separator, so prefix + "." + stem puts the temporary beside the
    // output; folder drops that separator and is used only in messages.
    std::string prefix(parts.head), name(parts.name);
    std::string folder = prefix.empty() ? "." : prefix;
    if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    DWORD attributes = GetFileAttributesA(prefix.empty() ? "." : prefix.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = "the output folder does not exist: '" + folder + "'";
        return false;
    }
    // A hidden name of the same length as the output's at most, so it fits wherever the output's
    // own name fits.
    std::string stem = name.size() > 8 ? name.substr(0, name.size() - 8) : name;
    // A function-local static, so the exit hook is registered once per process however many times
    // open runs.
    static bool exit_hook = std::atexit(remove_pending) == 0;
    (void)exit_hook;
    catch_unless_ignored(SIGINT);
    catch_unless_ignored(SIGTERM);
    catch_unless_ignored(SIGBREAK);
    DWORD seed = GetTickCount() ^ (GetCurrentProcessId() << 16);
    // Each try is named by six hex digits of seed plus the attempt number. CREATE_NEW with no
    // sharing fails with ERROR_FILE_EXISTS on a taken name, and that moves on to the next of 100
    // tries.
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, "%06lx", (unsigned long)((seed + attempt) & 0xffffff));
        // For "palette.gpl" (11 characters) stem is "pal", and the temporary is ".pal." plus six
        // digits, also 11 characters.
        std::string temporary = prefix + "." + stem + "." + suffix;
        if (temporary.size() >= sizeof pending_path) {
            error = "the output path is too long";
            return false;
        }
        HANDLE made = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (made == INVALID_HANDLE_VALUE) {
            DWORD why = GetLastError();
            if (why == ERROR_FILE_EXISTS)
                continue;
            error = "the output folder cannot be written: '" + folder + "': " + system_message(why);
            return false;
        }
        // The size check above leaves room for the terminator, which is copied too.
        std::memcpy(pending_path, temporary.c_str(), temporary.size() + 1);
        pending_handle = made;
        handle = made;
        final_path = path;
        return true;
    }
    error = "the output folder cannot be written: '" + folder + "': no free temporary name";
    return false;
}

bool output_file::commit(const std::vector<uint8_t>& bytes, std::string& error) {
    if (!handle) {
        error = "no output file";
        return false;
    }
    if (!write_all(pending_handle, bytes.data(), bytes.size())) {
        error = "cannot write the output: " + system_message(GetLastError());
        discard();
        return false;
    }
    if (!FlushFileBuffers(pending_handle)) {
        error = "cannot write the output: " + system_message(GetLastError());
        discard();
        return false;
    }
    CloseHandle(pending_handle);
    pending_handle = INVALID_HANDLE_VALUE;
    handle = nullptr;
    // The hidden mark was for the temporary file only.
    SetFileAttributesA(pending_path, FILE_ATTRIBUTE_NORMAL);
    if (!MoveFileExA(pending_path, final_path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = "cannot write '" + final_path + "': " + system_message(GetLastError());
        discard();
        return false;
    }
    // Cleared after the move so that neither the exit hook nor a later discard deletes anything
    // under the old name.
    pending_path[0] = '\0';
    committed = true;
    return true;
}

} // namespace tools
