// Reading the start of a small text file that the user controls (chemin.txt) without
// trusting what it is: only a regular file is read, opening never waits (a named pipe with
// no writer), and no more than the caller allows is read (a link to /dev/zero, a huge file
// with no line end). Portable declaration; one implementation per platform. Any thread.
#pragma once

#include <cstddef>
#include <string>

enum class FileHeadStatus {
    Read,    // `*head` holds the start of the file
    Missing, // no such file (nor a folder on the way to it)
    Refused, // there is something, but it is not a regular file or cannot be read
};

// Reads from the start of the file `path` (a final link is followed) into `*head`: at most
// `limit` bytes, and it may stop sooner, at the end of a read that brought a `stop` byte
// or at the end of the file. With Refused, `*why` says in a few words what is there
// ("a named pipe, not a regular file", "a folder, not a regular file", "permission
// denied", ...), and `*head` is empty; with Missing, both are empty.
FileHeadStatus ReadFileHead(const char* path, std::size_t limit, char stop, std::string* head,
                            std::string* why);
