#include "FileHandling.h"

#include <cstring>

#include "platform.h"

namespace Tamarack {

namespace {

bool passes(const WIN32_FIND_DATAA& entry, ETypeResult type) {
    bool directory = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (type == eAll) {
        return true;
    }
    if (type == eFileOnly) {
        return !directory;
    }
    return directory; // any other value filters as eDirOnly
}

} // namespace

DirListStruct* InitDirList(const char* path, ETypeResult type) {
    DirListStruct* list = new DirListStruct;
    list->typeResult = type;
    list->pattern = path;
    // The platform decides what separates: on POSIX a trailing backslash is part of a
    // name, so such a directory still gets its "/".
    if (!list->pattern.empty() && !IsPathSeparator(list->pattern.back())) {
        list->pattern += '/';
    }
    list->firstPending = true;
    list->pattern += "*.*";
    list->searchHandle = FindFirstFileA(list->pattern.c_str(), &list->findData);
    if (list->searchHandle == INVALID_HANDLE_VALUE) {
        delete list;
        return nullptr;
    }
    return list;
}

bool GetNextDirFile(DirListStruct* list, std::string& name) {
    if (list->firstPending) {
        list->firstPending = false;
    } else if (!FindNextFileA(list->searchHandle, &list->findData)) {
        return false;
    }
    while (!passes(list->findData, list->typeResult)) {
        if (!FindNextFileA(list->searchHandle, &list->findData)) {
            return false;
        }
    }
    name = list->findData.cFileName;
    return true;
}

void ReleaseDirList(DirListStruct* list) {
    FindClose(list->searchHandle);
    delete list;
}

bool isDir(const char* path) {
    return (GetFileAttributesA(path) & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool isScanDir(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return true; // as isDir: the listing will tell
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

void ParseFileName(char* path, std::string& directory, std::string& baseName,
                   std::string& extension) {
    const std::size_t length = std::strlen(path);
    if (length == 0) {
        directory.clear();
        baseName.clear();
        extension.clear();
        return;
    }
    // Backwards from the end to the last separator; the last dot on the way counts.
    std::size_t i = length - 1;
    std::size_t dot = length; // none
    while (i > 0 && path[i] != '/' && path[i] != '\\') {
        if (dot == length && path[i] == '.') {
            dot = i;
        }
        --i;
    }
    const bool atSeparator = path[i] == '/' || path[i] == '\\';
    const std::size_t nameEnd = dot == length ? length : dot;
    if (dot != length) {
        extension.append(path + dot + 1, length - dot - 1);
    }
    if (atSeparator) {
        baseName.append(path + i + 1, nameEnd - (i + 1));
        directory.append(path, i + 1);
    } else {
        // The first character was not examined for a dot: ".profile" has no extension.
        baseName.append(path, nameEnd);
        directory.clear();
    }
}

} // namespace Tamarack
