# Starting the display program: posix_spawn on POSIX, CreateProcessW on Windows.
if(WIN32)
    add_library(platform_launch win32/launch_win32.cpp launch.h)
    target_link_libraries(platform_launch PRIVATE platform_fs)
else()
    add_library(platform_launch posix/launch_posix.cpp launch.h)
endif()
target_include_directories(platform_launch PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(platform_launch PRIVATE disktree_warnings)
