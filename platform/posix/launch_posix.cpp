// Starting a program with one argument, on POSIX.
//
// posix_spawn with an explicit argv, so no shell ever parses the argument. The lookup never
// falls back on the working directory: that folder holds the user's chemin.txt and may be
// any folder, so a program lying there must not be run by accident. In POSIX an empty PATH
// entry, ".", or any relative entry names a folder under the working directory, so only
// absolute entries are searched.

#include "launch.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

bool isRunnable(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Folder of the running executable, links resolved; empty when the system does not tell.
std::string executableFolder() {
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) {
            return {};
        }
        if (static_cast<std::size_t>(n) < buffer.size()) {
            std::string path(buffer.data(), static_cast<std::size_t>(n));
            std::size_t slash = path.rfind('/');
            if (slash == std::string::npos) {
                return {};
            }
            return slash == 0 ? std::string("/") : path.substr(0, slash);
        }
        buffer.resize(buffer.size() * 2); // the link may have been cut: ask again with more room
    }
}

// PATH as the process has it, or the system's default search path when it is unset.
std::string searchPath() {
    if (const char* path = std::getenv("PATH")) {
        return path;
    }
    std::size_t n = confstr(_CS_PATH, nullptr, 0);
    if (n == 0) {
        return {};
    }
    std::vector<char> buffer(n);
    confstr(_CS_PATH, buffer.data(), n);
    return buffer.data();
}

// Full path of the program to run, or empty when there is none; `searched` then lists
// where it was looked for.
std::string locate(const std::string& name, std::string& searched) {
    const std::string folder = executableFolder();
    if (!folder.empty()) {
        std::string candidate = folder + "/" + name;
        if (isRunnable(candidate)) {
            return candidate;
        }
        searched = "beside the program, in " + folder;
    } else {
        searched = "not beside the program (its folder is unknown)";
    }
    const std::string path = searchPath();
    std::string pathFolders;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(':', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (end > start && path[start] == '/') {
            std::string candidate = path.substr(start, end - start) + "/" + name;
            if (isRunnable(candidate)) {
                return candidate;
            }
            pathFolders += (pathFolders.empty() ? "" : ":") + path.substr(start, end - start);
        }
        start = end + 1;
    }
    searched += pathFolders.empty() ? ", and PATH has no absolute folder"
                                    : ", and in the folders of PATH " + pathFolders;
    return {};
}

bool validChange(const EnvironmentChange& change) {
    return !change.name.empty() && change.name.find('=') == std::string::npos &&
           change.name.find('\0') == std::string::npos &&
           (!change.value || change.value->find('\0') == std::string::npos);
}

// The caller's environment with `changes` applied, as "NAME=value" strings.
std::vector<std::string> childEnvironment(const std::vector<EnvironmentChange>& changes) {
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
bool prepareAttributes(posix_spawnattr_t* attr) {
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

} // namespace

int RunProgramAndWait(const char* program, const char* argument) {
    return RunProgramAndWait(program, argument, {}, nullptr);
}

int RunProgramAndWait(const char* program, const char* argument,
                      const std::vector<EnvironmentChange>& changes, std::string* failure) {
    std::string ignored;
    std::string& why = failure ? *failure : ignored;
    if (!program || !argument || *program == '\0' || std::strchr(program, '/')) {
        why = "no program name, or a name holding a folder";
        return -1;
    }
    for (const EnvironmentChange& change : changes) {
        if (!validChange(change)) {
            why = "a variable of its environment has no valid name or value";
            return -1;
        }
    }
    std::string searched;
    const std::string path = locate(program, searched);
    if (path.empty()) {
        why = std::string(program) + " not found " + searched;
        return -1;
    }

    std::vector<std::string> env = childEnvironment(changes);
    std::vector<char*> envp;
    for (std::string& entry : env) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) {
        why = "cannot start " + path;
        return -1;
    }
    char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>(argument), nullptr};
    pid_t pid = 0;
    int error = -1;
    if (prepareAttributes(&attr)) {
        error = posix_spawn(&pid, path.c_str(), nullptr, &attr, argv, envp.data());
    }
    posix_spawnattr_destroy(&attr);
    if (error != 0) {
        why = "cannot start " + path + ": " + std::strerror(error > 0 ? error : EINVAL);
        return -1;
    }

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            why = "lost track of " + path + ": " + std::strerror(errno);
            return -1;
        }
    }
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return -1;
}
