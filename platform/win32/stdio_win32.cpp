// Standard input, output and error in binary mode from the start, as on POSIX systems: the
// records of the scan tool and the names the display program prints are data, and the
// C runtime's text mode would turn each line feed into CR LF (and read a gzip-compressed
// export on standard input only to its first byte 0x1A).
#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace {

struct BinaryStandardOutput {
    BinaryStandardOutput() {
        _setmode(_fileno(stdin), _O_BINARY);
        _setmode(_fileno(stdout), _O_BINARY);
        _setmode(_fileno(stderr), _O_BINARY);
    }
};

const BinaryStandardOutput binaryStandardOutput;

} // namespace
