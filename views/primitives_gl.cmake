# The views' drawing calls in OpenGL immediate mode and the kept picture, for the program
# and the render tests.
add_library(views_gl primitives_gl.cpp picture_gl.cpp primitives.h picture.h)
target_link_libraries(views_gl PRIVATE disktree_warnings)
target_include_directories(views_gl PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(views_gl PUBLIC platform_gl)
