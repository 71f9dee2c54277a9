// --view on Windows: the 6-bit file in the user's own temporary folder, the viewer (quarnel.exe
// beside this tool, else on the PATH) run on it and waited for, then the file deleted.
#include "tools/convert/view.h"

#include <windows.h>

namespace convert {
namespace {

std::string last_error_text() {
    return "error " + std::to_string(GetLastError());
}

bool make_temporary(const formats::bytes_out& bytes, std::string& path, std::string& error) {
    char folder[MAX_PATH + 1], name[MAX_PATH + 1];
    DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length > sizeof folder || GetTempFileNameA(folder, "qcv", 0, name) == 0) {
        error = "cannot make a temporary file for the viewer: " + last_error_text();
        return false;
    }
    path = name;
    HANDLE file =
        CreateFileA(name, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, NULL);
    DWORD written = 0;
    bool ok = file != INVALID_HANDLE_VALUE &&
              WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, NULL) &&
              written == bytes.size();
    if (file != INVALID_HANDLE_VALUE)
        ok = CloseHandle(file) && ok;
    if (!ok) {
        error = "cannot write the temporary file for the viewer: " + last_error_text();
        DeleteFileA(name);
        return false;
    }
    return true;
}

std::string find_viewer() {
    char self[MAX_PATH + 1];
    DWORD length = GetModuleFileNameA(NULL, self, sizeof self);
    if (length > 0 && length < sizeof self) {
        std::string beside(self, length);
        beside = beside.substr(0, beside.find_last_of("\\/") + 1) + "quarnel.exe";
        if (GetFileAttributesA(beside.c_str()) != INVALID_FILE_ATTRIBUTES)
            return beside;
    }
    char found[MAX_PATH + 1];
    DWORD n = SearchPathA(NULL, "quarnel.exe", NULL, sizeof found, found, NULL);
    return n > 0 && n < sizeof found ? std::string(found, n) : "";
}

} // namespace

int view_palette(const formats::bytes_out& six_bit_file, std::string& error) {
    std::string path;
    if (!make_temporary(six_bit_file, path, error))
        return -1;
    std::string viewer = find_viewer();
    if (viewer.empty()) {
        DeleteFileA(path.c_str());
        error = "cannot start the viewer: quarnel.exe is neither beside this tool nor on the PATH";
        return -1;
    }
    std::string command = "\"" + viewer + "\" \"" + path + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(viewer.c_str(), command.data(), NULL, NULL, FALSE, 0, NULL, NULL, &startup,
                        &process)) {
        error = "cannot start the viewer (" + viewer + "): " + last_error_text();
        DeleteFileA(path.c_str());
        return -1;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    DeleteFileA(path.c_str());
    return int(status & 0xFF);
}

} // namespace convert
