/*
 * Starts a child with fork and execve and collects its end with waitpid. A Process holds the
 * child's pid and, once it is reaped, its wait status; Wait fills in the status, Running and
 * Signal go through Wait, and Kill reaps what is still alive, so a reaped pid is neither waited
 * for nor signalled again. The free functions build the "NAME=value" lists that Start passes on as
 * the whole environment.
 */
#include "process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// Runs in the child between fork and exec, so it only makes system calls.
void redirect(int target, const char* path, int flags) {
    int fd = open(path, flags, 0644);
    if (fd < 0) {
        _exit(126);
    }
    // open can return the target itself if that descriptor was closed; closing it then would undo
    // the redirection.
    if (fd != target) {
        dup2(fd, target);
        close(fd);
    }
}

// The result points into `strings`, which must stay alive and unchanged until execve has used it.
// The null pointer at the end tells execve where the list stops.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (std::string& s : strings) {
        result.push_back(s.data());
    }
    result.push_back(nullptr);
    return result;
}

} // namespace

bool Process::Start(const SpawnOptions& options) {
    // An earlier child is reaped and its status dropped, or Wait would answer for the new child
    // with the old one's end.
    Kill();
    status_.reset();
    // Everything the child needs is prepared before fork.
    std::vector<std::string> argv = options.argv;
    std::vector<std::string> env = options.env;
    std::vector<char*> argvp = pointers(argv);
    std::vector<char*> envp = pointers(env);
    const std::string out = options.stdoutPath.empty() ? "/dev/null" : options.stdoutPath;
    const std::string err = options.stderrPath.empty() ? "/dev/null" : options.stderrPath;
    const int writeFlags = O_WRONLY | O_CREAT | O_TRUNC;

    pid_t pid = fork();
    if (pid < 0) {
        return false;
    }
    if (pid == 0) {
        // A test process killed on timeout takes its children with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Comes before the redirections, so relative output paths are taken from the new
        // directory. Exit code 126 tells a failed preparation from the 127 of a failed execve.
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) {
            _exit(126);
        }
        redirect(0, "/dev/null", O_RDONLY);
        redirect(1, out.c_str(), writeFlags);
        redirect(2, err.c_str(), writeFlags);
        // No descriptor of the test process (X connection, pipes) reaches the child.
        const unsigned keep = options.keepFd >= 3 ? options.keepFd : 0;
        // With keepFd 5 this closes 3 to 4 and everything from 6 up, and clears close-on-exec so
        // that 5 survives execve. With 3 the first range would be 3 to 2, which closes nothing.
        if (keep != 0) {
            fcntl(static_cast<int>(keep), F_SETFD, 0);
            close_range(3, keep - 1, 0);
            close_range(keep + 1, ~0U, 0);
        } else {
            close_range(3, ~0U, 0);
        }
        // An ignored signal stays ignored across execve, so the default has to be put back here.
        signal(SIGPIPE, SIG_DFL);
        execve(argvp[0], argvp.data(), envp.data());
        _exit(127);
    }
    pid_ = pid;
    return true;
}

std::optional<int> Process::Wait(int timeoutMs) {
    // A collected status is given again on later calls, since waitpid would fail on a reaped pid.
    if (status_ || pid_ < 0) {
        return status_;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            status_ = status;
            return status_;
        }
        if (r < 0 && errno != EINTR) {
            return std::nullopt;
        }
        // Tested after waitpid, so a timeout of 0 still polls once; Running depends on that.
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool Process::Running() {
    return pid_ > 0 && !Wait(0);
}

void Process::Signal(int sig) {
    if (Running()) {
        kill(pid_, sig);
    }
}

void Process::Kill() {
    if (Running()) {
        kill(pid_, SIGKILL);
        int status;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        status_ = status;
    }
    // Only the pid is forgotten: a later Wait still returns the status.
    pid_ = -1;
}

std::vector<std::string> InheritedEnvironment(const std::vector<std::string>& drop) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        // An entry without '=' counts as a name as a whole.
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

void SetVariable(std::vector<std::string>& env, const std::string& name, const std::string& value) {
    const std::string prefix = name + "=";
    for (std::string& entry : env) {
        // The '=' is part of the prefix, so setting HOME does not touch HOMEDIR=/x.
        if (entry.compare(0, prefix.size(), prefix) == 0) {
            entry = prefix + value;
            return;
        }
    }
    env.push_back(prefix + value);
}

void RemoveVariable(std::vector<std::string>& env, const std::string& name) {
    const std::string prefix = name + "=";
    std::vector<std::string> kept;
    for (const std::string& entry : env) {
        if (entry.compare(0, prefix.size(), prefix) != 0) {
            kept.push_back(entry);
        }
    }
    env = kept;
}

std::string DescribeStatus(int status) {
    if (WIFEXITED(status)) {
        return "exit " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return "signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) +
               ")";
    }
    return "status " + std::to_string(status);
}
