// Starting the display program: the one policy of every platform (what is a valid request,
// where the program is looked for and in which order, what counts as one, what is said
// when it is not there, what is left out when the system will not pass it), over the two
// primitives each system gives (launch_system.h): probe a file, spawn and wait.
//
// The lookup never falls back on the working directory: that folder holds the user's
// chemin.txt and may be any folder, so a program lying there must not be run by accident.
// An empty, "." or relative PATH entry names a folder under it, so only absolute entries
// are searched.

#include "launch.h"

#include <cstring>

#include "launch_system.h"
#include "text_format.h"

namespace {

bool ValidChange(const EnvironmentChange& change) {
    return !change.name.empty() && change.name.find('=') == std::string::npos &&
           change.name.find('\0') == std::string::npos &&
           (!change.value || change.value->find('\0') == std::string::npos);
}

WaitHooks defaultHooks;

struct Found {
    std::string path;          // the program to run; empty when none
    std::string notExecutable; // the first candidate that is a file but may not be run
    std::string searched;      // where it was looked for, for the message
};

// The folder that holds the programs only disktree runs, installed apart from the
// viewer's (DISKTREE_OWN_PROGRAMS, relative to it); empty when there is none.
std::string OwnProgramsFolder(std::string folder) {
    std::string relative = DISKTREE_OWN_PROGRAMS;
    if (relative.empty() || folder.empty()) {
        return {};
    }
    // "../libexec/disktree" from /usr/bin reads /usr/libexec/disktree in a message.
    while (relative.compare(0, 3, "../") == 0 && folder.find('/') != std::string::npos &&
           folder.size() > 1) {
        const std::size_t slash = folder.rfind('/');
        folder = slash == 0 ? "/" : folder.substr(0, slash);
        relative.erase(0, 3);
    }
    return launch_system::Join(folder, relative);
}

Found Locate(const std::string& file) {
    Found found;
    const auto consider = [&found](const std::string& candidate) {
        const launch_system::Probe probe = launch_system::ProbeProgram(candidate);
        if (probe == launch_system::Probe::Runnable) {
            found.path = candidate;
            return true;
        }
        if (probe == launch_system::Probe::NotExecutable && found.notExecutable.empty()) {
            found.notExecutable = candidate;
        }
        return false;
    };
    const std::string folder = launch_system::ExecutableFolder();
    if (!folder.empty()) {
        if (consider(launch_system::Join(folder, file))) {
            return found;
        }
        found.searched = "beside the program, in " + folder;
        const std::string own = OwnProgramsFolder(folder);
        if (!own.empty()) {
            if (consider(launch_system::Join(own, file))) {
                return found;
            }
            found.searched += ", in " + own;
        }
    } else {
        found.searched = "not beside the program (its folder is unknown)";
    }
    std::string pathFolders;
    for (const std::string& entry : launch_system::SearchFolders(&pathFolders)) {
        if (consider(launch_system::Join(entry, file))) {
            return found;
        }
    }
    found.searched += pathFolders.empty() ? ", and PATH has no absolute folder"
                                          : ", and in the folders of PATH " + pathFolders;
    return found;
}

} // namespace

LaunchResult RunProgram(const char* program, const char* argument,
                        const std::vector<EnvironmentChange>& changes, const WaitHooks& hooks) {
    LaunchResult result;
    if (!program || !argument || *program == '\0' || launch_system::NamesAFolder(program)) {
        result.failure = "no program name, or a name holding a folder";
        return result;
    }
    for (const EnvironmentChange& change : changes) {
        if (!ValidChange(change)) {
            result.failure = "a variable of its environment has no valid name or value";
            return result;
        }
    }
    const std::string file = launch_system::ProgramFile(program);
    const Found found = Locate(file);
    if (found.path.empty()) {
        result.failure = found.notExecutable.empty()
                             ? file + " not found " + found.searched
                             : found.notExecutable + " is not executable (permission denied)";
        return result;
    }

    std::vector<EnvironmentChange> passed = changes;
    std::string leftOut;
    for (;;) {
        launch_system::Spawned run = launch_system::SpawnAndWait(
            found.path, argument, passed, hooks.onDisplayEvent ? hooks : defaultHooks);
        std::size_t longest = passed.size();
        for (std::size_t i = 0; run.tooBig && i < passed.size(); ++i) {
            if (passed[i].value && (longest == passed.size() ||
                                    passed[i].value->size() > passed[longest].value->size())) {
                longest = i;
            }
        }
        if (!run.tooBig || longest == passed.size()) {
            result.status = run.status;
            result.signalled = run.signalled;
            result.signal = run.signal;
            result.failure = run.status == -1 ? run.why : std::string();
            break;
        }
        leftOut += (leftOut.empty() ? "" : ", ") + passed[longest].name + " (" +
                   Grouped(passed[longest].value->size()) + " bytes)";
        passed[longest].value.reset();
    }
    if (!leftOut.empty() && result.status != -1) {
        result.notice =
            file + " was started without " + leftOut + ": more than the system passes to a program";
    }
    return result;
}

void SetDefaultWaitHooks(const WaitHooks& hooks) {
    defaultHooks = hooks;
}

int RunProgramAndWait(const char* program, const char* argument,
                      const std::vector<EnvironmentChange>& changes, std::string* failure) {
    LaunchResult result = RunProgram(program, argument, changes);
    if (result.status == -1 && failure) {
        *failure = std::move(result.failure);
    }
    return result.status;
}

int RunProgramAndWait(const char* program, const char* argument) {
    return RunProgramAndWait(program, argument, {}, nullptr);
}
