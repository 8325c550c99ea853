// The command line of disktree and disktree-scan: `[OPTIONS] [DIR]`, the same options for
// both (disktree-scan adds -0 and --export); `--import FILE` stands in for DIR. Parsing is a pure
// function of the argument bytes, so it is tested without starting either program.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "scan_options.h"

enum class Program { Viewer, ScanTool };

// The most worker threads -j accepts: more than any machine this runs on has cores, few
// enough that a typo cannot ask for millions of threads.
constexpr unsigned kMaxJobs = 1024;

struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    ScanOptions scan;
    bool hasRoot = false;    // DIR was given; otherwise the root comes from chemin.txt
    std::string root;        // DIR, bytes as given
    bool nulRecords = false; // -0 (disktree-scan only): records end with NUL
    bool hasImport = false;  // --import FILE: the tree read from an export, in place of DIR
    std::string importFile;  // "-": standard input
    bool hasExport = false;  // --export FILE (disktree-scan only): the scan written as an export
    std::string exportFile;  // "-": standard output, and no records
    bool explore = false;    // -e, --explore (disktree only): the explore mode
    std::string error;       // Action::Error: one line, without the program name or LF
};

// Parses the arguments after the program's name. Options and DIR may come in any order;
// "--" ends the options; short options may be bundled ("-xj4"). --help and --version act
// where they stand, so an error before them wins and anything after them is not read.
CommandLine ParseCommandLine(Program program, const std::vector<std::string>& args);

const char* ProgramName(Program program);

// The usage text, every option with one line of help; ends with a line feed.
std::string UsageText(Program program);

// "<name> <version>" and a line feed.
std::string VersionText(Program program);

// Acts on a parse that is not Run: help or version on `out` (status 0), or the error line
// and the usage on `err` (status 2). Returns that status, or -1 for Run (nothing printed).
int AnswerCommandLine(Program program, const CommandLine& line, std::FILE* out, std::FILE* err);
