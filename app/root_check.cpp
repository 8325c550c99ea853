#include "root_check.h"

#include "platform.h"
#include "quoted.h"
#include "winapi.h"

namespace {

std::string Reason(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return "no such file or folder";
    case ERROR_ACCESS_DENIED:
        return "permission denied";
    case ERROR_FILENAME_EXCED_RANGE:
        return "the path is too long";
    default:
        return "error " + std::to_string(error);
    }
}

} // namespace

std::string RootProblem(const std::string& root) {
    const std::string path = root.empty() ? "." : root;
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return Reason(GetLastError());
    }
    // A link is not a folder by its own attributes, but the scan lists what it leads to.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return "not a folder";
    }
    std::string pattern = path;
    if (!IsPathSeparator(pattern.back())) {
        pattern += '/';
    }
    pattern += "*.*";
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
        return {};
    }
    const DWORD error = GetLastError();
    // Nothing matched: an empty folder, listed all the same.
    if (error == ERROR_FILE_NOT_FOUND) {
        return {};
    }
    if (error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY) {
        return "not a folder";
    }
    return Reason(error);
}

std::string RootProblemLine(const char* program, const std::string& root, bool fromChemin,
                            const std::string& problem) {
    std::string line = std::string(program) + ": cannot list ";
    if (root.empty()) {
        line += "the working directory";
    } else {
        line += Quoted(root);
        if (fromChemin) {
            line += " (the first line of chemin.txt)";
        }
    }
    return line + ": " + problem + "\n";
}
