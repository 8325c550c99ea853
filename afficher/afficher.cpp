// The display program that ships beside the viewer: prints the name it is given as one line.
// No options: a name that starts with '-' is a name like any other.

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: afficher NAME\n", stderr);
        return 2;
    }
    const std::size_t length = std::strlen(argv[1]);
    // A name that did not reach its reader is a failure, not a success.
    if (std::fwrite(argv[1], 1, length, stdout) != length || std::fputc('\n', stdout) == EOF ||
        std::fflush(stdout) != 0) {
        return 1;
    }
    return 0;
}
