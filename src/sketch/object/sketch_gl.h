// The immediate-mode GL calls of the drawing commands, each through one
// inline seam. The module calls GL directly; the test build of these sources
// (SKETCH_GL_RECORD) notes every call in the recorder before making it.
#pragma once

#include <GL/gl.h>

#ifdef SKETCH_GL_RECORD
#include "sketch_glrecord.h"
#define SKETCH_GL_NOTE(name, ...) sketch_glrecord_note(name, {__VA_ARGS__})
#else
#define SKETCH_GL_NOTE(name, ...) ((void)0)
#endif

static inline void skgl_begin(GLenum mode)
{
    SKETCH_GL_NOTE("glBegin", double(mode));
    glBegin(mode);
}

static inline void skgl_end()
{
    SKETCH_GL_NOTE("glEnd");
    glEnd();
}

static inline void skgl_normal3f(GLfloat x, GLfloat y, GLfloat z)
{
    SKETCH_GL_NOTE("glNormal3f", x, y, z);
    glNormal3f(x, y, z);
}

static inline void skgl_normal3fv(const GLfloat *v)
{
    SKETCH_GL_NOTE("glNormal3fv", v[0], v[1], v[2]);
    glNormal3fv(v);
}

static inline void skgl_texcoord2f(GLfloat s, GLfloat t)
{
    SKETCH_GL_NOTE("glTexCoord2f", s, t);
    glTexCoord2f(s, t);
}

static inline void skgl_vertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    SKETCH_GL_NOTE("glVertex3f", x, y, z);
    glVertex3f(x, y, z);
}

static inline void skgl_vertex3fv(const GLfloat *v)
{
    SKETCH_GL_NOTE("glVertex3fv", v[0], v[1], v[2]);
    glVertex3fv(v);
}

static inline void skgl_matrixmode(GLenum mode)
{
    SKETCH_GL_NOTE("glMatrixMode", double(mode));
    glMatrixMode(mode);
}

static inline void skgl_pushmatrix()
{
    SKETCH_GL_NOTE("glPushMatrix");
    glPushMatrix();
}

static inline void skgl_popmatrix()
{
    SKETCH_GL_NOTE("glPopMatrix");
    glPopMatrix();
}

static inline void skgl_translatef(GLfloat x, GLfloat y, GLfloat z)
{
    SKETCH_GL_NOTE("glTranslatef", x, y, z);
    glTranslatef(x, y, z);
}

static inline void skgl_rotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    SKETCH_GL_NOTE("glRotatef", angle, x, y, z);
    glRotatef(angle, x, y, z);
}
