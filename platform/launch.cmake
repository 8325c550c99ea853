# Starting the display program: one policy (launch.cpp) over the system's primitives,
# posix_spawn on POSIX, CreateProcessW on Windows.
if(WIN32)
    add_library(platform_launch launch.cpp launch.h launch_system.h win32/launch_win32.cpp)
    target_link_libraries(platform_launch PRIVATE platform_fs)
else()
    add_library(platform_launch launch.cpp launch.h launch_system.h posix/launch_posix.cpp)
endif()
target_include_directories(platform_launch PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(platform_launch PRIVATE disktree_warnings)
