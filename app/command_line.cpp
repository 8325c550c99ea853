/*
 * Turns argument words into a CommandLine and answers the ones that do not lead to a run.
 * ParseCommandLine walks the words once, filling the result as it goes, and stops at the first
 * error, --help or --version; conflicts between options are looked for after the walk.
 * AnswerCommandLine then prints what the action asks for and gives the exit status. An option
 * accepted by one program only is told as unknown by the other, and UsageText has to list the same
 * split.
 */
#include "command_line.h"

#include <cstring>

#include "quoted.h"

namespace {

using Action = CommandLine::Action;

// Takes the line by value, so the caller's copy stays as it was and the result keeps what was
// parsed before the error.
CommandLine Failure(CommandLine line, std::string error) {
    line.action = Action::Error;
    line.error = std::move(error);
    return line;
}

// A thread count: decimal digits only, 0 to kMaxJobs. Empty on success, else why not.
std::string ParseJobs(const std::string& text, unsigned& jobs) {
    // Reached by "--jobs=" or an empty argument; without this test the loop would not run and the
    // count would be 0.
    if (text.empty()) {
        return "needs a number of threads";
    }
    unsigned long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return "wants a whole number of threads, not " + Quoted(text);
        }
        value = value * 10 + static_cast<unsigned long>(c - '0');
        // Tested after each digit, so value is at most 1024 before the next multiplication and
        // cannot overflow however long the text is. "1025" fails at its fourth digit, while "0004"
        // passes as 4.
        if (value > kMaxJobs) {
            return "takes at most " + std::to_string(kMaxJobs) + " threads, not " + Quoted(text);
        }
    }
    // Written on success only: a refused count leaves the caller's value alone.
    jobs = static_cast<unsigned>(value);
    return {};
}

} // namespace

const char* ProgramName(Program program) {
    return program == Program::Viewer ? "disktree" : "disktree-scan";
}

CommandLine ParseCommandLine(Program program, const std::vector<std::string>& args) {
    CommandLine line;
    bool optionsEnded = false;
    // Gives an empty string on success, else the error. The test is on hasRoot, not on an empty
    // root, because an empty argument is also taken as a DIR and must count as the one allowed.
    auto setRoot = [&line](const std::string& dir) -> std::string {
        if (line.hasRoot) {
            return "more than one DIR: " + Quoted(line.root) + " and " + Quoted(dir);
        }
        line.hasRoot = true;
        line.root = dir;
        return {};
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is a name like any other, as for most tools.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            std::string error = setRoot(arg);
            if (!error.empty()) {
                return Failure(line, error);
            }
            continue;
        }
        // Only the first "--" gets here; a second one is taken as a DIR by the test above.
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg.compare(0, 2, "--") == 0) {
            const std::size_t equals = arg.find('=');
            // Without an equals sign, find gives npos and substr keeps the whole word. Only the
            // first sign splits: "--import=a=b" has the name "--import" and the value "a=b".
            const std::string name = arg.substr(0, equals);
            const bool hasValue = equals != std::string::npos;
            if (name == "--jobs") {
                std::string value;
                if (hasValue) {
                    value = arg.substr(equals + 1);
                } else if (i + 1 < args.size()) {
                    // Moving i on keeps the value from being read again as an argument. It is
                    // taken whatever it looks like, so "--jobs --explore" fails as a bad count.
                    value = args[++i];
                } else {
                    return Failure(line, "option --jobs needs a number of threads");
                }
                std::string error = ParseJobs(value, line.scan.threads);
                if (!error.empty()) {
                    return Failure(line, "option --jobs " + error);
                }
                continue;
            }
            // For the viewer, --export falls through this test and ends as an unknown option
            // below.
            if (name == "--import" || (name == "--export" && program == Program::ScanTool)) {
                std::string value;
                if (hasValue) {
                    value = arg.substr(equals + 1);
                } else if (i + 1 < args.size()) {
                    value = args[++i];
                } else {
                    return Failure(line, "option " + name + " needs a file name");
                }
                // Catches both "--import=" and an empty next argument, so hasImport and hasExport
                // go with a name that is not empty. When the option is repeated, the last name
                // wins.
                if (value.empty()) {
                    return Failure(line, "option " + name + " needs a file name");
                }
                const bool isImport = name == "--import";
                (isImport ? line.hasImport : line.hasExport) = true;
                (isImport ? line.importFile : line.exportFile) = value;
                continue;
            }
            // Stays null for --help and --version alone, which is how they are told from the
            // switches once the value check, common to both, is over.
            bool* flag = nullptr;
            if (name == "--one-file-system") {
                flag = &line.scan.oneFileSystem;
            } else if (name == "--disk-usage") {
                flag = &line.scan.diskUsage;
            } else if (name == "--links-once") {
                flag = &line.scan.linksOnce;
            } else if (name == "--explore" && program == Program::Viewer) {
                flag = &line.explore;
            } else if (name != "--help" && name != "--version") {
                return Failure(line, "unknown option " + Quoted(name));
            }
            // Refuses "--help=x" as well as "--explore=yes", before anything is set.
            if (hasValue) {
                return Failure(line, "option " + name + " takes no value");
            }
            if (flag) {
                *flag = true;
                continue;
            }
            // Returning here also skips the conflict checks after the loop, so help is given even
            // when --import and a DIR came before it.
            line.action = name == "--help" ? Action::Help : Action::Version;
            return line;
        }
        // One or more short options bundled after a single '-'.
        for (std::size_t k = 1; k < arg.size(); ++k) {
            const char c = arg[k];
            if (c == 'h') {
                line.action = Action::Help;
                return line;
            }
            if (c == 'x') {
                line.scan.oneFileSystem = true;
            } else if (c == 'e' && program == Program::Viewer) {
                line.explore = true;
            } else if (c == '0' && program == Program::ScanTool) {
                line.nulRecords = true;
            } else if (c == 'j') {
                // The rest of the word, or else the next argument, is the count.
                std::string value;
                if (k + 1 < arg.size()) {
                    value = arg.substr(k + 1);
                } else if (i + 1 < args.size()) {
                    value = args[++i];
                } else {
                    return Failure(line, "option -j needs a number of threads");
                }
                std::string error = ParseJobs(value, line.scan.threads);
                if (!error.empty()) {
                    return Failure(line, "option -j " + error);
                }
                // The count used up the rest of the word, so its characters must not be read as
                // options.
                break;
            } else {
                // Names just the character that failed: "-xq" reports "-q".
                return Failure(line, "unknown option " + Quoted(std::string("-") + c));
            }
        }
    }
    // Checked once all words are read, since the two may come in either order.
    if (line.hasImport && line.hasRoot) {
        return Failure(line,
                       "--import takes the place of DIR: not both (" + Quoted(line.root) + ")");
    }
    if (line.hasImport && line.hasExport) {
        return Failure(line, "--export writes a scan: not with --import");
    }
    return line;
}

// The pieces are added in the order they print, with those for a single program between the shared
// ones. A new option needs its line here as well as its branch in ParseCommandLine.
std::string UsageText(Program program) {
    const bool tool = program == Program::ScanTool;
    std::string text = std::string("usage: ") + ProgramName(program) + " [OPTIONS] [DIR]\n       " +
                       ProgramName(program) + " [OPTIONS] --import FILE\n";
    text += tool ? "Scan DIR and print one record per entry: its weight in bytes, a tab, its\n"
                   "path, and a line feed.\n"
                 : "Show the disk usage of DIR as a treemap and a tree diagram.\n";
    text += "Without DIR, the first line of chemin.txt in the working directory names the\n"
            "folder, or else the working directory itself is shown.\n"
            "\n"
            "Options:\n";
    if (tool) {
        text += "  -0                     end each record with a NUL instead of a line feed\n"
                "      --export FILE      also write the scan to FILE in ncdu's JSON export\n"
                "                         format (-: standard output, and no records)\n";
    }
    text += "      --import FILE      read the tree from FILE, an ncdu or gdu JSON export\n"
            "                         (gzip too; -: standard input) instead of scanning\n";
    if (!tool) {
        text += "  -e, --explore          explore: go into folders and back, a list of the\n"
                "                         biggest entries, what is under the pointer\n";
    }
    text += "  -x, --one-file-system  do not enter folders on another filesystem; a mount\n"
            "                         point weighs its own size\n"
            "      --disk-usage       weigh each file by the space allocated to it on disk\n"
            "                         instead of its size in bytes\n"
            "      --links-once       count a file with several hard links once, at its\n"
            "                         first place; it weighs 0 at the others\n"
            "  -j, --jobs N           scan with N threads (default, or 0: one per CPU this\n"
            "                         process may use, and more while they wait on the\n"
            "                         disk, up to 8 per CPU or 128; 1: a plain\n"
            "                         single-threaded walk)\n"
            "  -h, --help             show this help and exit\n"
            "      --version          show the version and exit\n";
    return text;
}

std::string VersionText(Program program) {
    return std::string(ProgramName(program)) + " " + DISKTREE_VERSION + "\n";
}

// The -1 for Run cannot be mistaken for a status: the others are 0, 1 or 2.
int AnswerCommandLine(Program program, const CommandLine& line, std::FILE* out, std::FILE* err) {
    switch (line.action) {
    case Action::Run:
        return -1;
    case Action::Help:
    case Action::Version: {
        const std::string text =
            line.action == Action::Help ? UsageText(program) : VersionText(program);
        // The count written is not looked at here: a failed write sets the stream's error flag,
        // which ferror reads below, and fflush reports what fails while leaving the buffer.
        std::fwrite(text.data(), 1, text.size(), out);
        // Help piped into a closed reader is no success.
        return std::fflush(out) == 0 && !std::ferror(out) ? 0 : 1;
    }
    case Action::Error: {
        const std::string text =
            std::string(ProgramName(program)) + ": " + line.error + "\n" + UsageText(program);
        std::fwrite(text.data(), 1, text.size(), err);
        std::fflush(err);
        return 2;
    }
    }
    // Reached only by a value outside the enumeration, and answered like a usage error.
    return 2;
}
