# A scan on a thread of its own, for a main thread that goes on meanwhile.
add_library(background_scan background_scan.cpp background_scan.h)
target_link_libraries(background_scan PRIVATE disktree_warnings)
target_include_directories(background_scan PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(background_scan PUBLIC scan tree Threads::Threads)

# The window and its loop. DrawScene, ResetScene, afficher_nom and RunExplore are left to the
# executable (link seams): the program links the real scene and click lookup, the loop
# tests their own (docs/seams.md).
add_library(shell main.cpp shell.h scene.h viewer_start.cpp viewer_start.h program_window.cpp
    program_window.h)
target_link_libraries(shell PRIVATE disktree_warnings)
target_include_directories(shell PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(shell PUBLIC platform_window platform_args startup command_line zones
    PRIVATE platform_display scan_display platform_terminal platform_launch import_start
            zones_click background_scan)

# What every frame draws.
add_library(scene scene.cpp scene.h)
target_link_libraries(scene PRIVATE disktree_warnings)
target_include_directories(scene PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(scene PUBLIC views_layout zones)

# The explore mode's window and loop (RunExplore, left to the executable as well).
add_library(explore_window explore_window.cpp explore_window.h explore_draw.cpp explore_draw.h)
target_link_libraries(explore_window PRIVATE disktree_warnings)
target_include_directories(explore_window PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(explore_window PUBLIC shell background_scan platform_window explore scan views_layout views_gl
    views_primitives_gl zones_click PRIVATE platform_text_bitmap platform_kind scan_display
    Threads::Threads)

add_executable(disktree)
target_link_libraries(disktree PRIVATE disktree_warnings)
target_link_libraries(disktree PRIVATE platform_entry shell scene explore_window views_layout
    views_primitives_gl
    zones_click)
if(WIN32)
    set_target_properties(disktree PROPERTIES WIN32_EXECUTABLE ON)
endif()

# afficher installs into the same folder: the viewer looks for it beside itself first.
install(TARGETS disktree RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
