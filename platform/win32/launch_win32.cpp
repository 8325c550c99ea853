// Starting a program with one argument, on Windows.
//
// CreateProcessW with the program's full path as the application, so the system searches
// nothing itself, and a command line quoted by the rules the C runtime parses it with, so
// blanks, quotes, backslashes and &|<>^% arrive as they were. The lookup never falls back
// on the working directory: that folder holds the user's chemin.txt and may be any folder.
// PATH entries that are not absolute (relative, "C:x", "\x") depend on it, and are skipped.

#include "launch.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "platform.h"
#include "utf8_win32.h"
#include "winapi.h"

namespace {

bool IsRunnable(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsAbsoluteFolder(const std::wstring& folder) {
    const bool drive =
        folder.size() >= 3 &&
        ((folder[0] >= L'A' && folder[0] <= L'Z') || (folder[0] >= L'a' && folder[0] <= L'z')) &&
        folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/');
    const bool server = folder.size() >= 3 && (folder[0] == L'\\' || folder[0] == L'/') &&
                        (folder[1] == L'\\' || folder[1] == L'/');
    return drive || server;
}

std::wstring Join(std::wstring folder, const std::wstring& name) {
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') {
        folder += L'\\';
    }
    return folder + name;
}

// Folder of the running executable; empty when the system does not tell.
std::wstring ExecutableFolder() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) {
            return {};
        }
        if (n < buffer.size()) {
            std::wstring path(buffer.data(), n);
            const std::size_t cut = path.find_last_of(L"\\/");
            return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
        }
        buffer.resize(buffer.size() * 2); // the path was cut: ask again with more room
    }
}

std::wstring SearchPath() {
    const DWORD n = GetEnvironmentVariableW(L"PATH", nullptr, 0);
    if (n == 0) {
        return {};
    }
    std::vector<wchar_t> buffer(n);
    const DWORD got = GetEnvironmentVariableW(L"PATH", buffer.data(), n);
    return got < n ? std::wstring(buffer.data(), got) : std::wstring();
}

// Full path of the program to run, or empty when there is none; `searched` then lists
// where it was looked for.
std::wstring FindProgram(const std::wstring& name, std::string& searched) {
    const std::wstring folder = ExecutableFolder();
    if (!folder.empty()) {
        if (IsRunnable(Join(folder, name))) {
            return Join(folder, name);
        }
        searched = "beside the program, in " + win32_layer::ToUtf8(folder);
    } else {
        searched = "not beside the program (its folder is unknown)";
    }
    const std::wstring path = SearchPath();
    std::wstring pathFolders;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(L';', start);
        if (end == std::wstring::npos) {
            end = path.size();
        }
        std::wstring entry = path.substr(start, end - start);
        // An entry may be quoted as a whole, for the blanks of "C:\Program Files".
        if (entry.size() >= 2 && entry.front() == L'"' && entry.back() == L'"') {
            entry = entry.substr(1, entry.size() - 2);
        }
        if (IsAbsoluteFolder(entry)) {
            if (IsRunnable(Join(entry, name))) {
                return Join(entry, name);
            }
            pathFolders += (pathFolders.empty() ? L"" : L";") + entry;
        }
        start = end + 1;
    }
    searched += pathFolders.empty()
                    ? ", and PATH has no absolute folder"
                    : ", and in the folders of PATH " + win32_layer::ToUtf8(pathFolders);
    return {};
}

bool ValidChange(const EnvironmentChange& change) {
    return !change.name.empty() && change.name.find('=') == std::string::npos &&
           change.name.find('\0') == std::string::npos &&
           (!change.value || change.value->find('\0') == std::string::npos);
}

bool SameName(const std::wstring& entry, const std::wstring& name) {
    return entry.size() > name.size() && entry[name.size()] == L'=' &&
           CompareStringOrdinal(entry.c_str(), static_cast<int>(name.size()), name.c_str(),
                                static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
}

// The caller's environment with `changes` applied, as a block for CreateProcessW: each
// "NAME=value" with its NUL, sorted by name without regard to case as Windows wants it,
// and one more NUL at the end. Names compare without regard to case, as on Windows.
std::wstring ChildEnvironment(const std::vector<EnvironmentChange>& changes) {
    std::vector<std::wstring> env;
    if (wchar_t* block = GetEnvironmentStringsW()) {
        for (const wchar_t* e = block; *e != L'\0'; e += std::wcslen(e) + 1) {
            env.emplace_back(e);
        }
        FreeEnvironmentStringsW(block);
    }
    for (const EnvironmentChange& change : changes) {
        const std::wstring name = win32_layer::ToUtf16(change.name);
        std::vector<std::wstring> kept;
        for (std::wstring& entry : env) {
            if (!SameName(entry, name)) {
                kept.push_back(std::move(entry));
            }
        }
        env = std::move(kept);
        if (change.value) {
            env.push_back(name + L"=" + win32_layer::ToUtf16(*change.value));
        }
    }
    std::stable_sort(env.begin(), env.end(), [](const std::wstring& a, const std::wstring& b) {
        // The hidden "=C:" entries have an empty name and come first.
        const std::size_t na = a.find(L'=', 1);
        const std::size_t nb = b.find(L'=', 1);
        return CompareStringOrdinal(a.c_str(), static_cast<int>(std::min(na, a.size())), b.c_str(),
                                    static_cast<int>(std::min(nb, b.size())),
                                    TRUE) == CSTR_LESS_THAN;
    });
    std::wstring block;
    for (const std::wstring& entry : env) {
        block += entry;
        block += L'\0';
    }
    block += L'\0';
    return block;
}

// One argument as the C runtime reads it back: in quotes, a quote escaped with a
// backslash, and the backslashes before a quote (or before the closing one) doubled.
void AppendQuoted(std::wstring& line, const std::wstring& argument) {
    line += L'"';
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

bool EndsWithExe(const std::string& name) {
    if (name.size() < 4) {
        return false;
    }
    std::string end = name.substr(name.size() - 4);
    for (char& c : end) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return end == ".exe";
}

// Inheritable copies of this process's standard handles, for the child to write where the
// viewer writes; a GUI process passes them only when asked to. Closes them when done.
struct StandardHandles {
    HANDLE handles[3] = {nullptr, nullptr, nullptr};
    std::vector<HANDLE> valid;

    StandardHandles() {
        const DWORD which[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
        for (int i = 0; i < 3; ++i) {
            HANDLE own = GetStdHandle(which[i]);
            if (own == nullptr || own == INVALID_HANDLE_VALUE) {
                continue;
            }
            HANDLE copy = nullptr;
            if (DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE,
                                DUPLICATE_SAME_ACCESS)) {
                handles[i] = copy;
                valid.push_back(copy);
            }
        }
    }
    ~StandardHandles() {
        for (HANDLE h : valid) {
            CloseHandle(h);
        }
    }
    StandardHandles(const StandardHandles&) = delete;
    StandardHandles& operator=(const StandardHandles&) = delete;
};

// The child inherits the standard handles and nothing else of this process.
struct InheritOnly {
    std::vector<char> storage;
    LPPROC_THREAD_ATTRIBUTE_LIST list = nullptr;

    explicit InheritOnly(std::vector<HANDLE>& handles) {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage.resize(size);
        auto* candidate = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
        if (size == 0 || !InitializeProcThreadAttributeList(candidate, 1, 0, &size)) {
            return;
        }
        if (!UpdateProcThreadAttribute(candidate, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                       handles.data(), handles.size() * sizeof(HANDLE), nullptr,
                                       nullptr)) {
            DeleteProcThreadAttributeList(candidate);
            return;
        }
        list = candidate;
    }
    ~InheritOnly() {
        if (list != nullptr) {
            DeleteProcThreadAttributeList(list);
        }
    }
    InheritOnly(const InheritOnly&) = delete;
    InheritOnly& operator=(const InheritOnly&) = delete;
};

} // namespace

int RunProgramAndWait(const char* program, const char* argument) {
    return RunProgramAndWait(program, argument, {}, nullptr);
}

int RunProgramAndWait(const char* program, const char* argument,
                      const std::vector<EnvironmentChange>& changes, std::string* failure) {
    std::string ignored;
    std::string& why = failure ? *failure : ignored;
    if (program == nullptr || argument == nullptr || *program == '\0' ||
        std::strpbrk(program, "/\\:") != nullptr) {
        why = "no program name, or a name holding a folder";
        return -1;
    }
    for (const EnvironmentChange& change : changes) {
        if (!ValidChange(change)) {
            why = "a variable of its environment has no valid name or value";
            return -1;
        }
    }
    std::string name(program);
    if (!EndsWithExe(name)) {
        name += ".exe";
    }
    std::string searched;
    const std::wstring path = FindProgram(win32_layer::ToUtf16(name), searched);
    if (path.empty()) {
        why = name + " not found " + searched;
        return -1;
    }
    const std::string shownPath = win32_layer::ToUtf8(path);

    std::wstring line;
    AppendQuoted(line, path);
    line += L' ';
    AppendQuoted(line, win32_layer::ToUtf16(argument));
    if (line.size() >= 32767) {
        why = "the argument is longer than a command line may be";
        return -1;
    }
    std::wstring environment;
    DWORD flags = 0;
    if (!changes.empty()) {
        environment = ChildEnvironment(changes);
        flags |= CREATE_UNICODE_ENVIRONMENT;
    }

    StandardHandles standard;
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    BOOL inherit = FALSE;
    std::vector<HANDLE> handles = standard.valid;
    InheritOnly only(handles);
    if (!standard.valid.empty()) {
        startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
        startup.StartupInfo.hStdInput = standard.handles[0];
        startup.StartupInfo.hStdOutput = standard.handles[1];
        startup.StartupInfo.hStdError = standard.handles[2];
        inherit = TRUE;
        if (only.list != nullptr) {
            startup.lpAttributeList = only.list;
            flags |= EXTENDED_STARTUPINFO_PRESENT;
        }
    }
    // Without a console of our own, a console program would open a console window.
    if (GetConsoleWindow() == nullptr) {
        flags |= CREATE_NO_WINDOW;
    }

    PROCESS_INFORMATION process{};
    if (!CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, inherit, flags,
                        environment.empty() ? nullptr : environment.data(), nullptr,
                        &startup.StartupInfo, &process)) {
        why = "cannot start " + shownPath + ": " + PlatformErrorText();
        return -1;
    }
    CloseHandle(process.hThread);
    DWORD status = 0;
    const bool ended = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                       GetExitCodeProcess(process.hProcess, &status);
    if (!ended) {
        why = "lost track of " + shownPath + ": " + PlatformErrorText();
    }
    CloseHandle(process.hProcess);
    if (!ended) {
        return -1;
    }
    // Windows' exit codes have 32 bits; the low byte is what a POSIX wait would keep.
    return static_cast<int>(status & 0xFF);
}
