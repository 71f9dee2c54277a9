// --view on Windows: the 6-bit file in the user's own temporary folder, the viewer (quarnel.exe
// beside this tool, else in a folder the PATH names) run on it and waited for, then the file
// deleted.
#include "tools/convert/view.h"
#include "tools/common/report.h"
#include "tools/common/write_all.h"

#include <cstdio>
#include <windows.h>

namespace convert {
namespace {

std::string error_text(DWORD code) {
    return "error " + std::to_string(code);
}

std::string last_error_text() {
    return error_text(GetLastError());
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
    bool ok = file != INVALID_HANDLE_VALUE && tools::write_all(file, bytes.data(), bytes.size());
    DWORD why = GetLastError();
    if (file != INVALID_HANDLE_VALUE && !CloseHandle(file) && ok) {
        ok = false;
        why = GetLastError();
    }
    if (!ok) {
        error = "cannot write the temporary file for the viewer: " + error_text(why);
        DeleteFileA(name);
        return false;
    }
    return true;
}

bool is_file(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Wide, so that a tool installed in a folder outside the ANSI code page still finds its viewer.
std::wstring this_tool() {
    std::wstring path(MAX_PATH, L'\0');
    while (path.size() <= 32768) {
        DWORD n = GetModuleFileNameW(NULL, path.data(), DWORD(path.size()));
        if (n == 0)
            return L"";
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2); // cut short: a longer path
    }
    return L"";
}

// A folder the PATH names as it stands, wherever the tool runs: a drive's root or a UNC share.
// Anything else ("bin", ".", "C:bin") would be looked up from the current folder.
bool absolute(const std::wstring& folder) {
    if (folder.size() >= 3 && folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/'))
        return true;
    return !folder.empty() && (folder[0] == L'\\' || folder[0] == L'/');
}

std::wstring environment(const wchar_t* name) {
    DWORD size = GetEnvironmentVariableW(name, NULL, 0);
    if (size == 0)
        return L"";
    std::wstring value(size, L'\0');
    DWORD n = GetEnvironmentVariableW(name, value.data(), size);
    value.resize(n < size ? n : 0);
    return value;
}

// quarnel.exe beside this tool, else in a folder the PATH names, in its order. Never the current
// folder, which Windows' own search (SearchPath, CreateProcess without a path) tries before the
// PATH: there a quarnel.exe planted beside a downloaded palette would run.
std::wstring find_viewer() {
    std::wstring self = this_tool();
    if (!self.empty()) {
        std::wstring beside = self.substr(0, self.find_last_of(L"\\/") + 1) + L"quarnel.exe";
        if (is_file(beside))
            return beside;
    }
    std::wstring path = environment(L"PATH");
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find(L';', start);
        if (end == std::wstring::npos)
            end = path.size();
        std::wstring folder = path.substr(start, end - start);
        start = end + 1;
        if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"')
            folder = folder.substr(1, folder.size() - 2);
        if (!absolute(folder))
            continue;
        if (folder.back() != L'\\' && folder.back() != L'/')
            folder += L'\\';
        if (is_file(folder + L"quarnel.exe"))
            return folder + L"quarnel.exe";
    }
    return L"";
}

std::wstring wide(const std::string& text) {
    int n = MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), NULL, 0);
    std::wstring out(size_t(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), out.data(), n);
    return out;
}

std::string narrow(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), NULL, 0, NULL, NULL);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), int(text.size()), out.data(), n, NULL, NULL);
    return out;
}

// 0 to 255 as they are. Anything else, an exception's code (0xC0000005) or 256 and up, would
// wrap around to a small status or to 0, success: it is said, and ends this tool as a failure.
int viewer_status(unsigned long exit_code) {
    if (exit_code <= 255)
        return int(exit_code);
    char code[32];
    std::snprintf(code, sizeof code, "%lu (0x%08lX)", exit_code, exit_code);
    tools::warn(std::string("the viewer ended with exit code ") + code);
    return viewer_failed;
}

} // namespace

int view_palette(const formats::bytes_out& six_bit_file, std::string& error) {
    std::string path;
    if (!make_temporary(six_bit_file, path, error))
        return -1;
    std::wstring viewer = find_viewer();
    if (viewer.empty()) {
        DeleteFileA(path.c_str());
        error = "cannot start the viewer: quarnel.exe is neither beside this tool nor on the PATH";
        return -1;
    }
    std::wstring command = L"\"" + viewer + L"\" \"" + wide(path) + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(viewer.c_str(), command.data(), NULL, NULL, FALSE, 0, NULL, NULL, &startup,
                        &process)) {
        error = "cannot start the viewer (" + narrow(viewer) + "): " + last_error_text();
        DeleteFileA(path.c_str());
        return -1;
    }
    DWORD code = 0;
    bool ended = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0;
    bool known = ended && GetExitCodeProcess(process.hProcess, &code);
    DWORD why = GetLastError();
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    DeleteFileA(path.c_str());
    if (!known) {
        error = "cannot learn how the viewer ended: " + error_text(why);
        return -1;
    }
    return viewer_status(code);
}

} // namespace convert
