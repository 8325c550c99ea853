# GoogleTest as GTest::gtest and GTest::gtest_main. A native build takes Debian's
# libgtest-dev; a cross build compiles the sources that package ships, since its libraries
# are for the build machine.
if(NOT CMAKE_CROSSCOMPILING)
    find_package(GTest REQUIRED)
    return()
endif()

# The tests are listed when ctest runs them, under the emulator, not while building.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

set(DISKTREE_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for a cross build")
if(NOT EXISTS ${DISKTREE_GTEST_SOURCE}/googletest/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest sources in ${DISKTREE_GTEST_SOURCE} (install libgtest-dev)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${DISKTREE_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
endif()

# The Wine prefix is made while building: its first start takes longer than the test
# discovery may.
find_program(DISKTREE_WINE wine)
if(DISKTREE_WINE)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/wine/system.reg
        COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} cmd /c exit
        COMMENT "Making the Wine prefix of the tests")
    add_custom_target(wine_prefix ALL DEPENDS ${CMAKE_BINARY_DIR}/wine/system.reg)
endif()
