// The parts of TempTree that reach past MAX_PATH, on Windows: the W calls with \\?\ paths.
#include "temp_tree.h"

#include <stdexcept>
#include <vector>
#include <windows.h>

namespace {

std::wstring Wide(const std::string& utf8) {
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// The \\?\ form of an absolute path of this tree (the root is canonical).
std::wstring Long(const std::string& path) {
    std::wstring w = Wide(path);
    for (wchar_t& c : w) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    return w.compare(0, 4, L"\\\\?\\") == 0 ? w : L"\\\\?\\" + w;
}

void RemoveAllWide(const std::wstring& dir) {
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((dir + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            const std::wstring path = dir + L"\\" + name;
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            const bool folder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            const bool link = (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            if (folder && !link) {
                RemoveAllWide(path);
            } else if (folder) {
                RemoveDirectoryW(path.c_str());
            } else {
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    RemoveDirectoryW(dir.c_str());
}

} // namespace

std::string TempTree::chain(int depth, const std::string& name, long long leafSize) const {
    std::string path = root_;
    std::wstring wide = Long(root_);
    for (int i = 0; i < depth; ++i) {
        wide += L"\\" + Wide(name);
        path += "/" + name;
        if (!CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            throw std::runtime_error("cannot build the chain");
        }
    }
    HANDLE leaf = CreateFileW((wide + L"\\leaf").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    LARGE_INTEGER size;
    size.QuadPart = leafSize;
    const bool sized = leaf != INVALID_HANDLE_VALUE &&
                       SetFilePointerEx(leaf, size, nullptr, FILE_BEGIN) && SetEndOfFile(leaf);
    if (leaf != INVALID_HANDLE_VALUE) {
        CloseHandle(leaf);
    }
    if (!sized) {
        throw std::runtime_error("cannot build the chain");
    }
    return path;
}

void TempTree::removeAll(const std::string& root) {
    RemoveAllWide(Long(root));
}
