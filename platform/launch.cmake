# Starting the display program. The Windows version (CreateProcess with a quoted command
# line) is not written yet.
if(NOT WIN32)
    add_library(platform_launch posix/launch_posix.cpp launch.h)
    target_link_libraries(platform_launch PRIVATE disktree_warnings)
    target_include_directories(platform_launch PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
endif()
