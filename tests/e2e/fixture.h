// Real directory trees for the tests: a temporary folder removed with its owner, files of
// exact sizes, and the order in which the viewer's own scan lists a folder, which the
// filesystem decides and the pictures depend on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TempDir {
  public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

// Creates or resizes `path` to exactly `size` bytes (sparse beyond what is written).
void WriteSized(const std::string& path, std::uint64_t size);

void WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);
void MakeDir(const std::string& path);

// Copies `from` to `to` with permission to run it.
void CopyProgram(const std::string& from, const std::string& to);

struct ScanRecord {
    double weight = 0;
    std::string path;
};

// The records of `disktree-scan -0 dir`: every node in pre-order as the viewer weighs it.
// Empty when the scan tool cannot be run.
std::vector<ScanRecord> Scan(const std::string& scanTool, const std::string& dir);

// Names of the entries of `dir` in the order the viewer's scan stores them.
std::vector<std::string> ListedOrder(const std::string& scanTool, const std::string& dir);
