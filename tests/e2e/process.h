// Child processes of the tests: started with an explicit argv, environment and working
// directory (no shell), their output sent to files, waited for with a timeout, and
// killed when the owner goes away so no test leaves a process behind.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

struct SpawnOptions {
    std::vector<std::string> argv; // argv[0] is the path of the program
    std::vector<std::string> env;  // the whole environment, "NAME=value" each
    std::string cwd;               // empty: the tests' own working directory
    std::string stdoutPath;        // empty: /dev/null
    std::string stderrPath;        // empty: /dev/null
    int keepFd = -1;               // one more descriptor the child keeps open (>= 3)
};

class Process {
  public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() { Kill(); }

    // False when the child could not be created; a program that fails to exec exits 127.
    bool Start(const SpawnOptions& options);

    // The wait status once the child has ended within `timeoutMs`, else nothing.
    std::optional<int> Wait(int timeoutMs);

    // True while the child has not ended (reaps it when it has).
    bool Running();

    void Signal(int sig);

    // SIGKILL and reap; a no-op once the child has been reaped.
    void Kill();

    pid_t Pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// This process's environment without the variables named in `drop`.
std::vector<std::string> InheritedEnvironment(const std::vector<std::string>& drop);

// Sets NAME=value in `env`, replacing an earlier value.
void SetVariable(std::vector<std::string>& env, const std::string& name, const std::string& value);

// Removes NAME from `env`.
void RemoveVariable(std::vector<std::string>& env, const std::string& name);

// "exit 3", "signal 11 (Segmentation fault)": a wait status for failure messages.
std::string DescribeStatus(int status);
