// Whether the folder to show can be listed, asked before the scan so that a wrong path
// (missing, a file, a trailing blank or a byte-order mark in chemin.txt) is reported in
// words instead of as an empty picture.
#pragma once

#include <string>

// Empty when the folder `root` names can be listed (the working directory for an empty
// root); otherwise why not, in a few words: "no such file or folder", "not a folder",
// "permission denied", "a link to nothing", "a named pipe, not a folder"... (dirscan.h's
// ScanFaultText). A link to a folder is listed through, as the scan does.
std::string RootProblem(const std::string& root);

// The one line (with its line feed) that `program` prints on stderr for `problem` with
// `root`, the bytes of the path quoted so that nothing in them hides; `fromChemin` says
// the path is the first line of chemin.txt.
std::string RootProblemLine(const char* program, const std::string& root, bool fromChemin,
                            const std::string& problem);
