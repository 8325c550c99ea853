// Test program of the Windows launch tests. Records how it was started into the file named
// by LAUNCH_STUB_RECORD: its own path, then each argument as the C runtime split the
// command line (argv, UTF-8 under the manifest's code page), each as its length on one
// line and its bytes on the next, then LAUNCH_STUB_SHOW's value or "unset". Then exits
// with LAUNCH_STUB_STATUS.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <windows.h>

namespace {

std::string Utf8(const wchar_t* text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? static_cast<std::size_t>(n) : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    out.pop_back();
    return out;
}

void Field(std::FILE* out, const std::string& bytes) {
    std::fprintf(out, "%zu\n", bytes.size());
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fputc('\n', out);
}

} // namespace

int main(int argc, char** argv) {
    if (const char* file = std::getenv("LAUNCH_STUB_RECORD")) {
        std::FILE* out = std::fopen(file, "wb");
        if (!out) {
            return 99;
        }
        wchar_t self[32768];
        GetModuleFileNameW(nullptr, self, 32768);
        Field(out, Utf8(self));
        std::fprintf(out, "argc %d\n", argc);
        for (int i = 0; i < argc; ++i) {
            Field(out, argv[i]);
        }
        wchar_t show[32768];
        const DWORD n = GetEnvironmentVariableW(L"LAUNCH_STUB_SHOW", show, 32768);
        if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
            std::fputs("unset\n", out);
        } else {
            Field(out, Utf8(show));
        }
        if (std::fclose(out) != 0) {
            return 99;
        }
    }
    const char* status = std::getenv("LAUNCH_STUB_STATUS");
    return status ? std::atoi(status) : 0;
}
