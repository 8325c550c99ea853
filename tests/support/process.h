// Child processes of the tests and benchmarks, started one way: an explicit argv (no
// shell), an explicit or inherited environment, a working directory, standard output and
// error sent to files, captured or shared, the CPUs it may run on, and a time limit. A
// Process kills and reaps its child when it goes away, and a child dies with the test
// process, so no test leaves one behind. Not thread-safe: one thread owns a Process.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct ProcessOptions {
    // argv[0] is the program: a path, or a bare name looked up on PATH.
    std::vector<std::string> argv;
    // The whole environment, "NAME=value" each; nothing: this process's own.
    std::optional<std::vector<std::string>> env;
    std::string cwd;          // empty: the caller's working directory
    std::string stdoutPath;   // empty: the null device (Process::start only)
    std::string stderrPath;   // empty: the null device (Process::start only)
    bool shareStderr = false; // the child writes to this process's error output instead
                              // of stderrPath (Process::start only)
    int keepFd = -1;          // one more descriptor the child keeps open (>= 3)
    int descriptorLimit = 0;  // the child's limit on open descriptors; 0 leaves it
    std::vector<int> cpus;    // the only CPUs the child may run on; empty: this process's
    // Runs in the child in place of argv, its result the exit status. For work that needs
    // a process of its own (another user, say) but no program of its own.
    std::function<int()> body;
};

class Process {
  public:
    Process() = default;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() { kill(); }

    // False when the child could not be created; a program that fails to start exits 127,
    // a working directory or output file that cannot be opened makes it exit 126.
    bool start(const ProcessOptions& options);

    // The wait status once the child has ended within `timeoutMs` (negative: however long
    // it takes), else nothing.
    std::optional<int> wait(int timeoutMs);

    // True while the child has not ended (reaps it when it has).
    bool running();

    void signal(int sig);

    // Kills the child and reaps it; a no-op once it has been reaped.
    void kill();

    // The child's process id; -1 before start and after kill.
    int pid() const { return pid_; }

    // The child's peak resident memory in KiB (its ru_maxrss) once wait or running has
    // reaped it; -1 before, and after kill.
    long peakMemoryKiB() const { return peakMemoryKiB_; }

  private:
    int pid_ = -1;
    std::optional<int> status_;
    long peakMemoryKiB_ = -1;
};

// A child run to its end with its output captured.
struct Captured {
    bool finished = false; // false: killed at the time limit, or never started
    int status = -1;       // the wait status
    std::string out;
    std::string err; // the child's error output, or why it could not be started
};

// Runs the child with its standard output and error captured (the paths in `options`
// are not used), killed when it has not ended within `timeoutMs`.
Captured runCaptured(const ProcessOptions& options, int timeoutMs);

// This process's environment without the variables named in `drop`.
std::vector<std::string> inheritedEnvironment(const std::vector<std::string>& drop);

// Sets NAME=value in `env`, replacing an earlier value.
void setVariable(std::vector<std::string>& env, const std::string& name, const std::string& value);

// Removes NAME from `env`.
void removeVariable(std::vector<std::string>& env, const std::string& name);

// "exit 3", "signal 11 (Segmentation fault)": a wait status for failure messages.
std::string describeStatus(int status);

// The exit status a wait status holds; -1 when a signal ended the child.
int exitCode(int status);
