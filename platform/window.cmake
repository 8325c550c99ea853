# user32, gdi32 and WGL: window classes and windows, the message queue, the OpenGL
# context; OpenGL itself; and the program entry that calls WinMain.
find_package(OpenGL REQUIRED)

add_library(platform_gl INTERFACE)
target_include_directories(platform_gl INTERFACE ${DISKTREE_PLATFORM_INCLUDE})
target_link_libraries(platform_gl INTERFACE OpenGL::GL)

if(WIN32)
    add_library(platform_window win32/window_wait_win32.cpp window_wait.h)
    target_link_libraries(platform_window PRIVATE disktree_warnings)
    target_include_directories(platform_window PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(platform_window PUBLIC platform_gl platform_fs user32 gdi32)
    # The C runtime's main, calling WinMain; an object library, so the program always links
    # it (WinMain itself lives in a library). The program is built with WIN32_EXECUTABLE.
    add_library(platform_entry OBJECT win32/entry_win32.cpp)
    target_link_libraries(platform_entry PRIVATE disktree_warnings)
    target_link_libraries(platform_entry PUBLIC platform_window)
else()
    find_package(SDL2 REQUIRED)
    add_library(platform_window
        posix/window_sdl.cpp posix/messages_sdl.cpp posix/window_sdl.h
        posix/quit_signals.h window_wait.h
        include/posix/winuser_posix.h include/posix/opengl.h)
    target_link_libraries(platform_window PRIVATE disktree_warnings)
    target_include_directories(platform_window PUBLIC ${DISKTREE_PLATFORM_INCLUDE})
    target_link_libraries(platform_window PUBLIC platform_gl platform_fs PRIVATE SDL2::SDL2 platform_sdl_video)

    # An object library, so main is always linked in, whatever the order of libraries.
    add_library(platform_entry OBJECT posix/entry_posix.cpp)
    target_link_libraries(platform_entry PRIVATE disktree_warnings)
    target_include_directories(platform_entry PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/posix)
    target_link_libraries(platform_entry PUBLIC platform_window platform_args)
endif()
