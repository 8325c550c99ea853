// Small fixtures of the click tests: a temporary folder, files in it, and process state
// (working directory, environment variables) put back when the test ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace clicktest {

namespace fs = std::filesystem;

// A byte string with a readable label, used as a test parameter: the label names the test.
struct NamedText {
    const char* label;
    std::string bytes;
};

inline void PrintTo(const NamedText& text, std::ostream* out) {
    *out << text.label;
}

// Test name from any parameter with a `label`.
struct ByLabel {
    template <class Info> std::string operator()(const Info& info) const {
        return info.param.label;
    }
};

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "disktree-click-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::abort();
        }
        path_ = fs::canonical(pattern);
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

inline std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const fs::path& file, const std::string& bytes, mode_t mode = 0644) {
    {
        std::ofstream out(file, std::ios::binary);
        out << bytes;
    }
    chmod(file.c_str(), mode);
}

// A shell script that creates `marker` when it runs: proof that it was started.
inline void writeMarkerScript(const fs::path& file, const fs::path& marker, int status = 0) {
    writeFile(file,
              "#!/bin/sh\n: > '" + marker.string() + "'\nexit " + std::to_string(status) + "\n",
              0755);
}

// Sets (or, with nullopt, unsets) an environment variable until the end of the scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        set(value);
    }
    ~ScopedEnv() { set(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    void set(const std::optional<std::string>& value) {
        if (value) {
            setenv(name_, value->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    const char* name_;
    std::optional<std::string> old_;
};

// Makes `folder` the working directory until the end of the scope.
class ScopedCwd {
  public:
    explicit ScopedCwd(const fs::path& folder) : old_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~ScopedCwd() {
        std::error_code ignored;
        fs::current_path(old_, ignored);
    }
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

  private:
    fs::path old_;
};

} // namespace clicktest
