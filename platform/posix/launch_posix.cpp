// The launch primitives on POSIX: stat and access to probe, posix_spawn with an explicit
// argv (no shell ever parses the argument) to start, and a wait that polls the child and
// the display together where a display is given.

#include "launch_system.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The caller's environment with `changes` applied, as "NAME=value" strings.
std::vector<std::string> ChildEnvironment(const std::vector<EnvironmentChange>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        env.emplace_back(*e);
    }
    for (const EnvironmentChange& change : changes) {
        const std::string prefix = change.name + "=";
        std::vector<std::string> kept;
        for (std::string& entry : env) {
            if (entry.compare(0, prefix.size(), prefix) != 0) {
                kept.push_back(std::move(entry));
            }
        }
        env = std::move(kept);
        if (change.value) {
            env.push_back(prefix + *change.value);
        }
    }
    return env;
}

// The caller (SDL, for one) may block or ignore signals; the child starts from a clean state.
bool PrepareAttributes(posix_spawnattr_t* attr) {
    sigset_t none;
    sigemptyset(&none);
    sigset_t reset;
    sigemptyset(&reset);
    for (int sig : {SIGINT, SIGTERM, SIGPIPE, SIGQUIT, SIGHUP, SIGCHLD}) {
        sigaddset(&reset, sig);
    }
    return posix_spawnattr_setsigmask(attr, &none) == 0 &&
           posix_spawnattr_setsigdefault(attr, &reset) == 0 &&
           posix_spawnattr_setflags(
               attr, static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF)) == 0;
}

// A descriptor that becomes readable when the child ends (Linux 5.3 and later); -1 where
// the system has none, and the wait then looks at the child between polls.
int ChildDescriptor(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Waits for the child, serving the display meanwhile when the caller asked for it.
bool WaitFor(pid_t pid, const WaitHooks& hooks, int* status) {
    if (hooks.onDisplayEvent) {
        const int child = ChildDescriptor(pid);
        for (;;) {
            const pid_t ended = waitpid(pid, status, WNOHANG);
            if (ended == pid || (ended < 0 && errno != EINTR)) {
                const int error = errno;
                if (child >= 0) {
                    close(child);
                }
                errno = error; // for the caller's message
                return ended == pid;
            }
            // Events already read from the connection would not wake the poll: serve them.
            hooks.onDisplayEvent();
            pollfd watched[2] = {{child, POLLIN, 0}, {hooks.displayDescriptor, POLLIN, 0}};
            const bool both = child >= 0 && hooks.displayDescriptor >= 0;
            poll(watched, 2, both ? -1 : 100);
        }
    }
    while (waitpid(pid, status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return true;
}

} // namespace

namespace launch_system {

bool NamesAFolder(const char* name) {
    return std::strchr(name, '/') != nullptr;
}

std::string ProgramFile(const std::string& name) {
    return name;
}

std::string ExecutableFolder() {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) {
            return {};
        }
        if (static_cast<std::size_t>(n) < buffer.size()) {
            const std::string path(buffer.data(), static_cast<std::size_t>(n));
            const std::size_t slash = path.rfind('/');
            if (slash == std::string::npos) {
                return {};
            }
            return slash == 0 ? std::string("/") : path.substr(0, slash);
        }
        buffer.resize(buffer.size() * 2); // the link may have been cut: ask again with more room
    }
}

std::vector<std::string> SearchFolders(std::string* all) {
    std::string path;
    if (const char* variable = std::getenv("PATH")) {
        path = variable;
    } else if (const std::size_t n = confstr(_CS_PATH, nullptr, 0)) {
        std::vector<char> buffer(n);
        confstr(_CS_PATH, buffer.data(), n);
        path = buffer.data();
    }
    std::vector<std::string> folders;
    all->clear();
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (end > start && path[start] == '/') {
            folders.push_back(path.substr(start, end - start));
            *all += (all->empty() ? "" : ":") + folders.back();
        }
        start = end + 1;
    }
    return folders;
}

std::string Join(const std::string& folder, const std::string& file) {
    return folder.back() == '/' ? folder + file : folder + "/" + file;
}

Probe ProbeProgram(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        return Probe::Missing;
    }
    if (!S_ISREG(st.st_mode)) {
        return Probe::NotAFile;
    }
    return access(path.c_str(), X_OK) == 0 ? Probe::Runnable : Probe::NotExecutable;
}

Spawned SpawnAndWait(const std::string& path, const char* argument,
                     const std::vector<EnvironmentChange>& changes, const WaitHooks& hooks) {
    Spawned run;
    std::vector<std::string> env = ChildEnvironment(changes);
    std::vector<char*> envp;
    for (std::string& entry : env) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) {
        run.why = "cannot start " + path;
        return run;
    }
    char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(argument), nullptr};
    pid_t pid = 0;
    int error = -1;
    if (PrepareAttributes(&attr)) {
        error = posix_spawn(&pid, path.c_str(), nullptr, &attr, argv, envp.data());
    }
    posix_spawnattr_destroy(&attr);
    if (error != 0) {
        run.tooBig = error == E2BIG;
        run.why = "cannot start " + path + ": " + std::strerror(error > 0 ? error : EINVAL);
        return run;
    }
    int status = 0;
    if (!WaitFor(pid, hooks, &status)) {
        run.why = "lost track of " + path + ": " + std::strerror(errno);
        return run;
    }
    if (WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.status = 128 + WTERMSIG(status);
        run.signalled = true;
        const char* name = strsignal(WTERMSIG(status));
        run.signal = name ? name : "signal " + std::to_string(WTERMSIG(status));
    } else {
        run.why = "lost track of " + path;
    }
    return run;
}

} // namespace launch_system
