// The launch primitives on Windows: the attributes to probe, CreateProcessW to start
// with the program's full path as the application (so the system searches nothing
// itself) and a command line quoted by the rules the C runtime parses it with (so
// blanks, quotes, backslashes and &|<>^% arrive as they were), and a wait that wakes for
// the thread's messages too where the caller keeps a window painted.

#include "launch_system.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "platform.h"
#include "utf8_win32.h"
#include "winapi.h"

namespace {

bool IsAbsoluteFolder(const std::wstring& folder) {
    const bool drive =
        folder.size() >= 3 &&
        ((folder[0] >= L'A' && folder[0] <= L'Z') || (folder[0] >= L'a' && folder[0] <= L'z')) &&
        folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/');
    const bool server = folder.size() >= 3 && (folder[0] == L'\\' || folder[0] == L'/') &&
                        (folder[1] == L'\\' || folder[1] == L'/');
    return drive || server;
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

namespace {

// Longest value of one variable Windows keeps, in UTF-16 units, its NUL not counted.
constexpr std::size_t kLongestVariable = 32766;

// Waits for the process, serving the thread's messages meanwhile when the caller asked.
bool WaitFor(HANDLE process, const WaitHooks& hooks) {
    if (!hooks.onDisplayEvent) {
        return WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0;
    }
    for (;;) {
        // Messages already in the queue would not wake the wait: serve them first.
        hooks.onDisplayEvent();
        const DWORD woke = MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_ALLINPUT);
        if (woke == WAIT_OBJECT_0) {
            return true;
        }
        if (woke != WAIT_OBJECT_0 + 1) {
            return false;
        }
    }
}

} // namespace

namespace launch_system {

bool NamesAFolder(const char* name) {
    return std::strpbrk(name, "/\\:") != nullptr;
}

std::string ProgramFile(const std::string& name) {
    std::string end = name.size() >= 4 ? name.substr(name.size() - 4) : std::string();
    for (char& c : end) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return end == ".exe" ? name : name + ".exe";
}

std::string ExecutableFolder() {
    return win32_layer::ToUtf8(::ExecutableFolder());
}

std::vector<std::string> SearchFolders(std::string* all) {
    const std::wstring path = SearchPath();
    std::vector<std::string> folders;
    all->clear();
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
            folders.push_back(win32_layer::ToUtf8(entry));
            *all += (all->empty() ? "" : ";") + folders.back();
        }
        start = end + 1;
    }
    return folders;
}

std::string Join(const std::string& folder, const std::string& file) {
    return !folder.empty() && folder.back() != '\\' && folder.back() != '/' ? folder + "\\" + file
                                                                            : folder + file;
}

Probe ProbeProgram(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(win32_layer::ToUtf16(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return Probe::Missing;
    }
    // Windows has no execute bit to read here; what may not run fails to start.
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? Probe::NotAFile : Probe::Runnable;
}

Spawned SpawnAndWait(const std::string& shownPath, const char* argument,
                     const std::vector<EnvironmentChange>& changes, const WaitHooks& hooks) {
    Spawned run;
    const std::wstring path = win32_layer::ToUtf16(shownPath);
    std::wstring line;
    AppendQuoted(line, path);
    line += L' ';
    AppendQuoted(line, win32_layer::ToUtf16(argument));
    if (line.size() >= 32767) {
        run.why = "the argument is longer than a command line may be";
        return run;
    }
    for (const EnvironmentChange& change : changes) {
        if (change.value && win32_layer::ToUtf16(*change.value).size() > kLongestVariable) {
            run.tooBig = true;
            run.why = "cannot start " + shownPath + ": " + change.name + " is too long";
            return run;
        }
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
        run.why = "cannot start " + shownPath + ": " + PlatformErrorText();
        return run;
    }
    CloseHandle(process.hThread);
    DWORD status = 0;
    const bool ended =
        WaitFor(process.hProcess, hooks) && GetExitCodeProcess(process.hProcess, &status);
    if (!ended) {
        run.why = "lost track of " + shownPath + ": " + PlatformErrorText();
    }
    CloseHandle(process.hProcess);
    if (ended) {
        // Windows' exit codes have 32 bits; the low byte is what a POSIX wait would keep.
        run.status = static_cast<int>(status & 0xFF);
    }
    return run;
}

} // namespace launch_system
