// Process state a test changes and must give back: the working directory and environment
// variables, restored when the guard goes away. They are process-wide: only tests that
// run one at a time in their process may use them.
#pragma once

#include <optional>
#include <string>

// Makes `dir` the working directory until the end of the scope; throws when it cannot.
class ScopedCwd {
  public:
    explicit ScopedCwd(const std::string& dir);
    ~ScopedCwd();
    ScopedCwd(const ScopedCwd&) = delete;
    ScopedCwd& operator=(const ScopedCwd&) = delete;

  private:
    std::string old_;
};

// Sets (or, with nullopt, unsets) an environment variable until the end of the scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    void set(const std::optional<std::string>& value);
    const char* name_;
    std::optional<std::string> old_;
};
