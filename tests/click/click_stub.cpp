// Test program started by the launch tests. Records exactly how it was started into the
// file named by CLICK_STUB_RECORD: the argument count, then every argument as its length
// on one line and its bytes on the next, then the state of a few signals, then for each
// variable named in CLICK_STUB_ENV (names separated by commas) "env NAME unset", or
// "env NAME <length>" and its value on the next line. Then it sleeps
// CLICK_STUB_SLEEP_MS milliseconds, raises signal CLICK_STUB_RAISE, or exits with status
// CLICK_STUB_STATUS, when those are set.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

int envNumber(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::atoi(value) : 0;
}

bool isDefault(int sig) {
    struct sigaction current;
    sigaction(sig, nullptr, &current);
    return current.sa_handler == SIG_DFL;
}

bool record(const char* file, int argc, char** argv) {
    std::FILE* out = std::fopen(file, "wb");
    if (!out) {
        return false;
    }
    std::fprintf(out, "argc %d\n", argc);
    for (int i = 0; i < argc; ++i) {
        std::fprintf(out, "%zu\n", std::strlen(argv[i]));
        std::fwrite(argv[i], 1, std::strlen(argv[i]), out);
        std::fputc('\n', out);
    }
    sigset_t blocked;
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    std::fprintf(out, "SIGTERM blocked %d\n", sigismember(&blocked, SIGTERM));
    std::fprintf(out, "SIGINT default %d\n", isDefault(SIGINT) ? 1 : 0);
    std::fprintf(out, "SIGPIPE default %d\n", isDefault(SIGPIPE) ? 1 : 0);
    if (const char* names = std::getenv("CLICK_STUB_ENV")) {
        const std::string list = names;
        std::size_t start = 0;
        while (start < list.size()) {
            std::size_t end = list.find(',', start);
            end = end == std::string::npos ? list.size() : end;
            const std::string name = list.substr(start, end - start);
            if (const char* value = std::getenv(name.c_str())) {
                std::fprintf(out, "env %s %zu\n%s\n", name.c_str(), std::strlen(value), value);
            } else {
                std::fprintf(out, "env %s unset\n", name.c_str());
            }
            start = end + 1;
        }
    }
    return std::fclose(out) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (const char* file = std::getenv("CLICK_STUB_RECORD")) {
        if (!record(file, argc, argv)) {
            return 99;
        }
    }
    if (int ms = envNumber("CLICK_STUB_SLEEP_MS")) {
        timespec pause{ms / 1000, (ms % 1000) * 1000000L};
        while (nanosleep(&pause, &pause) != 0) {
        }
    }
    if (int sig = envNumber("CLICK_STUB_RAISE")) {
        std::raise(sig);
    }
    return envNumber("CLICK_STUB_STATUS");
}
