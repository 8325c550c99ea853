# The picture's drawing in OpenGL (gathered, culled, batched) and the kept picture, for
# the program and the render tests.
add_library(views_gl drawing_gl.cpp picture_gl.cpp picture_texture_gl.cpp drawing.h picture.h
    picture_texture.h)
target_link_libraries(views_gl PRIVATE disktree_warnings)
target_include_directories(views_gl PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(views_gl PUBLIC platform_gl)

# quad and ligne handed to that drawing: apart, so that a test can put its own seam in
# front of views_gl.
add_library(views_primitives_gl primitives_gl.cpp primitives.h)
target_link_libraries(views_primitives_gl PRIVATE disktree_warnings)
target_link_libraries(views_primitives_gl PUBLIC views_gl)
