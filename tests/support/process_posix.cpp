/*
 * Starts children through spawn, which Process and runCaptured share: it forks, sets up the
 * child's streams, descriptors and limits, then runs the program or the body. Process follows one
 * child by its pid; wait collects its status and memory use, and running, signal and kill ask it
 * first whether the child has ended. runCaptured keeps a pid of its own instead and empties two
 * pipes until both end or the time is up, then reaps the child.
 */
#include "process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The result points into `strings`, which must outlive it unchanged. The null at the end is how
// exec finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings) {
        result.push_back(s.data());
    }
    result.push_back(nullptr);
    return result;
}

// Runs in the child between fork and exec, so it only makes system calls.
void redirect(int target, const char* path, int flags) {
    int fd = open(path, flags, 0644);
    if (fd < 0) {
        _exit(126);
    }
    // When `target` was closed already, open may return that very number; closing it then would
    // lose the stream just opened.
    if (fd != target) {
        dup2(fd, target);
        close(fd);
    }
}

// Forks the child of `options`. Its standard output and error go to `outFd` and `errFd`
// when they are open descriptors, else to the paths in `options`. -1 when fork fails.
pid_t spawn(const ProcessOptions& options, int outFd, int errFd) {
    // Everything the child needs is prepared before fork.
    std::vector<std::string> argv = options.argv;
    std::vector<std::string> env = options.env ? *options.env : inheritedEnvironment({});
    std::vector<char*> argvp = pointers(argv);
    std::vector<char*> envp = pointers(env);
    const std::string out = options.stdoutPath.empty() ? "/dev/null" : options.stdoutPath;
    const std::string err = options.stderrPath.empty() ? "/dev/null" : options.stderrPath;
    const int writeFlags = O_WRONLY | O_CREAT | O_TRUNC;

    pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    // A test process killed on timeout takes its children with it.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) {
        _exit(126);
    }
    redirect(0, "/dev/null", O_RDONLY);
    // The pipe ends from runCaptured are close-on-exec, but the copies dup2 makes are not, so the
    // program still has them as 1 and 2.
    if (outFd >= 0) {
        dup2(outFd, 1);
    } else {
        redirect(1, out.c_str(), writeFlags);
    }
    if (errFd >= 0) {
        dup2(errFd, 2);
    } else if (!options.shareStderr) {
        redirect(2, err.c_str(), writeFlags);
    }
    // No descriptor of the test process (X connection, pipes) reaches the child, and only
    // what the child opens counts against its limit.
    const unsigned keep = options.keepFd >= 3 ? options.keepFd : 0;
    // With keepFd 5 this closes 3 to 4 and 6 upwards. With keepFd 3 the first range, 3 to 2, is
    // refused as invalid and closes nothing, which is what is wanted.
    if (keep != 0) {
        // Clears close-on-exec, or exec would close the descriptor after all.
        fcntl(static_cast<int>(keep), F_SETFD, 0);
        close_range(3, keep - 1, 0);
        close_range(keep + 1, ~0U, 0);
    } else {
        close_range(3, ~0U, 0);
    }
    if (options.descriptorLimit > 0) {
        rlimit limit{static_cast<rlim_t>(options.descriptorLimit),
                     static_cast<rlim_t>(options.descriptorLimit)};
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (!options.cpus.empty()) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int cpu : options.cpus) {
            CPU_SET(cpu, &set);
        }
        sched_setaffinity(0, sizeof set, &set);
    }
    // An ignored signal stays ignored across exec, so the default is put back in case the test
    // process ignores SIGPIPE.
    signal(SIGPIPE, SIG_DFL);
    if (options.body) {
        // _exit leaves out the exit handlers and stream buffers copied from the test process,
        // which would otherwise run or be written twice.
        _exit(options.body());
    }
    execvpe(argvp[0], argvp.data(), envp.data());
    _exit(127);
}

} // namespace

bool Process::start(const ProcessOptions& options) {
    // An earlier child is killed and reaped first, since its pid is about to be overwritten.
    kill();
    status_.reset();
    peakMemoryKiB_ = -1;
    pid_t pid = spawn(options, -1, -1);
    if (pid < 0) {
        return false;
    }
    pid_ = pid;
    return true;
}

std::optional<int> Process::wait(int timeoutMs) {
    // A status once collected is kept and returned again: the pid may belong to another process
    // after reaping. Before the first start the answer is nothing.
    if (status_ || pid_ < 0) {
        return status_;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status;
        rusage usage{};
        pid_t r = wait4(pid_, &status, timeoutMs < 0 ? 0 : WNOHANG, &usage);
        if (r == pid_) {
            status_ = status;
            peakMemoryKiB_ = usage.ru_maxrss;
            return status_;
        }
        if (r < 0 && errno != EINTR) {
            return std::nullopt;
        }
        // A time limit is kept by asking every 2 ms; a limit of 0 asks once and returns. A
        // negative one blocks in wait4 and comes round again only after an interrupted call.
        if (timeoutMs >= 0) {
            if (Clock::now() >= deadline) {
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
}

bool Process::running() {
    return pid_ > 0 && !wait(0);
}

void Process::signal(int sig) {
    // Asking first reaps a child that has ended, so the signal does not go to a pid the system may
    // have given away.
    if (running()) {
        ::kill(pid_, sig);
    }
}

void Process::kill() {
    if (running()) {
        ::kill(pid_, SIGKILL);
        int status;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        // The status outlives the kill, so wait still returns it although pid_ is -1 by then.
        status_ = status;
    }
    pid_ = -1;
    peakMemoryKiB_ = -1;
}

Captured runCaptured(const ProcessOptions& options, int timeoutMs) {
    Captured run;
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        run.err = "pipe failed";
        return run;
    }
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        run.err = "pipe failed";
        return run;
    }
    pid_t pid = spawn(options, out[1], err[1]);
    // The parent's write ends must go: while one is open, the reads below never see the end of the
    // stream.
    close(out[1]);
    close(err[1]);
    if (pid < 0) {
        close(out[0]);
        close(err[0]);
        run.err = "fork failed";
        return run;
    }

    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&run.out, &run.err};
    int open = 2;
    run.finished = true;
    while (open > 0) {
        // Rounds down to whole milliseconds, so 0.4 ms left counts as time up. Stopping at 0 also
        // keeps a negative number from poll, which would take it as no limit.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            run.finished = false;
            ::kill(pid, SIGKILL);
            break;
        }
        if (poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) {
            break;
        }
        // Both pipes are served in each round, so a child that fills one while the other is quiet
        // does not block. A finished pipe has fd -1, which poll skips.
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                char buffer[65536];
                ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    sinks[i]->append(buffer, static_cast<std::size_t>(n));
                } else if (n == 0 || errno != EINTR) {
                    close(fds[i].fd);
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
    }
    for (auto& f : fds) {
        if (f.fd >= 0) {
            close(f.fd);
        }
    }
    while (waitpid(pid, &run.status, 0) < 0 && errno == EINTR) {
    }
    return run;
}

std::vector<std::string> inheritedEnvironment(const std::vector<std::string>& drop) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        // Names are compared whole: dropping "LP" leaves "LP_NUM_THREADS=0" in place. An entry
        // without '=' is all name.
        std::string name = entry.substr(0, entry.find('='));
        bool dropped = false;
        for (const std::string& d : drop) {
            dropped = dropped || name == d;
        }
        if (!dropped) {
            env.push_back(entry);
        }
    }
    return env;
}

std::string describeStatus(int status) {
    if (WIFEXITED(status)) {
        return "exit " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return "signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) +
               ")";
    }
    // The -1 of a run that never started is neither an exit nor a signal, so it ends up here as
    // "status -1".
    return "status " + std::to_string(status);
}

int exitCode(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
