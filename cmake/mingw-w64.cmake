# Cross-build for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64).
#
# The -posix compilers: the default -win32 thread model of GCC 12 has no std::thread or
# std::mutex. Everything is linked statically, since a missing runtime DLL makes a program
# exit with status 53 and no message.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(DISKTREE_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${DISKTREE_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DISKTREE_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${DISKTREE_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${DISKTREE_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# ctest and the test discovery run the programs under Wine, in a prefix of the build's own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wine)
