// The parts of TempTree that reach past MAX_PATH, on Windows: the W calls with \\?\ paths.
#include "temp_tree.h"

#include <stdexcept>
#include <vector>
#include <windows.h>

#include "wide_win32.h"

namespace {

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
