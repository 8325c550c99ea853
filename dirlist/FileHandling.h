// Directory listing over the platform's directory search, in the namespace Tamarack:
// open a listing with a filter, take the names one at a time, release it. Plus a path's
// directory flag and a split of a path into directory, base name and extension.
#pragma once

#include <string>

#include "winapi.h"

namespace Tamarack {

// Stored as an int, so any value is valid: values other than 0 and 2 filter as eDirOnly.
enum ETypeResult : int { eFileOnly = 0, eDirOnly = 1, eAll = 2 };

// One open listing, owned by the caller from InitDirList to ReleaseDirList.
struct DirListStruct {
    HANDLE searchHandle;
    WIN32_FIND_DATAA findData;
    bool firstPending; // the entry found by the opening search is not handed out yet
    std::string pattern;
    ETypeResult typeResult;
};

// A listing of the directory `path`, or null when the search finds nothing or cannot be
// made. "." and ".." are entries like any other. An empty path lists the working
// directory.
DirListStruct* InitDirList(const char* path, ETypeResult type);

// The next entry that passes the filter: true and `name` replaced, or false with `name`
// unchanged.
bool GetNextDirFile(DirListStruct* list, std::string& name);

// `list` must come from InitDirList and not be released before.
void ReleaseDirList(DirListStruct* list);

// True when `path` names a directory, and also when its attributes cannot be read.
bool isDir(const char* path);

// Like isDir, but false for a link to a directory: the scan never follows links.
bool isScanDir(const char* path);

// Splits `path` on its last '/' or '\\' and the last dot after it. The three outputs must
// be empty on entry; `path` is not changed.
void ParseFileName(char* path, std::string& directory, std::string& baseName,
                   std::string& extension);

} // namespace Tamarack
