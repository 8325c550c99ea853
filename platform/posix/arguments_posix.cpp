// Program arguments on POSIX: argv as the kernel passed it, bytes untouched.
#include "arguments.h"

#include "arguments_posix.h"

namespace {

int recordedCount = 0;
char** recordedValues = nullptr;

} // namespace

void RecordProgramArguments(int argc, char** argv) {
    recordedCount = argc;
    recordedValues = argv;
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        args.emplace_back(argv[i]);
    }
    return args;
}

std::vector<std::string> ProgramArguments() {
    return ProgramArguments(recordedCount, recordedValues);
}
