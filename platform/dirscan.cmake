# The scan's directory lister (dirscan.h).
if(WIN32)
    add_library(platform_dirscan win32/dirscan_win32.cpp dirscan.h)
    target_include_directories(platform_dirscan PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(platform_dirscan PRIVATE platform_fs ntdll) # the UTF-8 edge, long paths
else()
    add_library(platform_dirscan posix/dirscan_posix.cpp dirscan.h)
    target_include_directories(platform_dirscan PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}
                               PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/posix)
    target_link_libraries(platform_dirscan PRIVATE platform_fs) # the long-path opening
endif()
target_link_libraries(platform_dirscan PRIVATE disktree_warnings)
