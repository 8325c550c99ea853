# The scan's directory lister (dirscan.h). The Windows version is not written yet.
if(NOT WIN32)
    add_library(platform_dirscan posix/dirscan_posix.cpp dirscan.h)
    target_link_libraries(platform_dirscan PRIVATE disktree_warnings)
    target_include_directories(platform_dirscan PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}
                               PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/posix)
    target_link_libraries(platform_dirscan PRIVATE platform_fs) # the long-path opening
endif()
