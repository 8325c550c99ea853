#include "reference_primitives.h"

#include "opengl.h"

void ReferenceQuad(float x1, float y1, float x2, float y2, float c) {
    glBegin(GL_QUADS);
    // The shade's sums are formed in double, then handed over in single precision.
    glColor3f(c, (float)(c + 0.1), (float)(c + 0.2));
    glVertex2f(x1, y1);
    glVertex2f(x1, y2);
    glVertex2f(x2, y2);
    glVertex2f(x2, y1);
    glEnd();
}

void ReferenceLigne(float x1, float y1, float x2, float y2, float c) {
    const double h = 0.005; // half-side of the end marker

    glBegin(GL_LINES);
    glColor3f(c, c, c);
    glVertex2f(x1, y1);
    glVertex2f(x2, y2);
    glEnd();

    glBegin(GL_QUADS);
    glColor3f(1, 0, 0);
    glVertex2f((float)(x2 - h), (float)(y2 + h));
    glVertex2f((float)(x2 + h), (float)(y2 + h));
    glVertex2f((float)(x2 + h), (float)(y2 - h));
    glVertex2f((float)(x2 - h), (float)(y2 - h));
    glEnd();
}
