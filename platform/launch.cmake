# Starting the display program: one policy (launch.cpp) over the system's primitives,
# posix_spawn on POSIX, CreateProcessW on Windows.
if(WIN32)
    add_library(platform_launch launch.cpp launch.h launch_system.h win32/launch_win32.cpp)
    target_link_libraries(platform_launch PRIVATE platform_fs)
else()
    add_library(platform_launch launch.cpp launch.h launch_system.h posix/launch_posix.cpp)
endif()
target_include_directories(platform_launch PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
# The folder of the programs that only disktree runs, relative to the one that holds the
# viewer once installed (afficher/CMakeLists.txt); none on Windows.
if(WIN32)
    set(DISKTREE_OWN_PROGRAMS "")
else()
    file(RELATIVE_PATH DISKTREE_OWN_PROGRAMS "${CMAKE_INSTALL_FULL_BINDIR}"
         "${CMAKE_INSTALL_FULL_LIBEXECDIR}/disktree")
endif()
target_compile_definitions(platform_launch PRIVATE
    DISKTREE_OWN_PROGRAMS="${DISKTREE_OWN_PROGRAMS}")
target_link_libraries(platform_launch PRIVATE disktree_warnings text_format)
