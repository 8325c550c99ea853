# Sourced by the other scripts: installs the Debian packages that are missing.
# Uses sudo when not root. Installs nothing when everything is there.

disktree_install() {
    local missing=()
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What building the viewer needs.
DISKTREE_BUILD_PACKAGES=(cmake make g++ pkg-config libsdl2-dev libgl-dev libegl-dev
    libgl1-mesa-dri libx11-dev libsdl2-ttf-dev libfontconfig-dev fonts-dejavu-core
    rapidjson-dev zlib1g-dev)
# What the tests add: GoogleTest, an X server and its test extension,
# valgrind for the memcheck run of the scan; ncdu and gdu, whose exports are read and
# which read ours.
DISKTREE_TEST_PACKAGES=(libgtest-dev libxtst-dev xvfb xauth util-linux valgrind ncdu gdu)
# What the sanitizer build and the fuzzers add: clang with its libFuzzer runtime.
DISKTREE_HARDENING_PACKAGES=(clang libclang-rt-14-dev)
# What making and checking the Debian package adds (dpkg-shlibdeps; file for CPack; the
# desktop entry's validator).
DISKTREE_PACKAGE_PACKAGES=(dpkg-dev file desktop-file-utils)
# What the Windows build adds: the mingw-w64 cross compiler, Wine to run its programs and
# tests, and a window manager, without which Wine delivers no Escape to a window.
DISKTREE_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64 wine wine64 openbox libz-mingw-w64-dev)

# How the Linux build in build/ is configured, by scripts/test.sh and tools/windows.sh
# alike (a second configuration would rebuild it): the optimised code of a release with
# debug info, without the debug info, which costs two fifths of a test file's compile
# time; the sanitizer build keeps it for its reports.
DISKTREE_LINUX_CONFIGURATION=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"
    -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DDISKTREE_WERROR=ON)
