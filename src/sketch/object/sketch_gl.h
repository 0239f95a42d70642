// The immediate-mode GL calls of the drawing commands, each through one
// inline seam. The module calls GL directly; the test build of these sources
// (SKETCH_GL_RECORD) notes every call in the recorder before making it.
#pragma once

#include <GL/gl.h>

#ifdef SKETCH_GL_RECORD
#include "sketch_glrecord.h"
// Under SKGL the arguments are expanded twice in this build, once for the note and once for the GL
// call, so an argument with a side effect would run twice here and once in the module. __VA_OPT__
// drops the comma for calls without arguments, such as glEnd.
#define SKETCH_GL_NOTE(name, ...) sketch_glrecord_call(name __VA_OPT__(, ) __VA_ARGS__)
#else
// It has to stay an expression, because SKGL uses it as the left operand of a comma operator; an
// empty expansion would not compile there. The arguments vanish unevaluated.
#define SKETCH_GL_NOTE(name, ...) ((void)0)
#endif

// A GL call whose arguments are all numbers, noted by its name.
#define SKGL(fn, ...) (SKETCH_GL_NOTE(#fn __VA_OPT__(, ) __VA_ARGS__), fn(__VA_ARGS__))

static inline void skgl_begin(GLenum mode)
{
    // The note comes before the call, so a recording lists calls in the order GL receives them.
    // Enums are kept as plain numbers.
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
    // With recording built in, v is read here as well as by GL, so it must point to three readable
    // floats.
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
    // The three coordinates are copied into the note by value, so the caller may reuse its array
    // afterwards.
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

// ---- the state calls that take arrays: the values are noted in order ----

static inline void skgl_color3fv(const GLfloat *v)
{
    SKETCH_GL_NOTE("glColor3fv", v[0], v[1], v[2]);
    glColor3fv(v);
}

static inline void skgl_color4fv(const GLfloat *v)
{
    SKETCH_GL_NOTE("glColor4fv", v[0], v[1], v[2], v[3]);
    glColor4fv(v);
}

static inline void skgl_texcoord2fv(const GLfloat *v)
{
    SKETCH_GL_NOTE("glTexCoord2fv", v[0], v[1]);
    glTexCoord2fv(v);
}

static inline void skgl_materialfv(GLenum face, GLenum pname, const GLfloat *v)
{
    // Four values are read for the note whatever pname is, so callers must pass four floats even
    // for a parameter such as GL_SHININESS, of which GL reads one.
    SKETCH_GL_NOTE("glMaterialfv", face, pname, v[0], v[1], v[2], v[3]);
    glMaterialfv(face, pname, v);
}

static inline void skgl_lightfv(GLenum light, GLenum pname, const GLfloat *v)
{
    SKETCH_GL_NOTE("glLightfv", light, pname, v[0], v[1], v[2], v[3]);
    glLightfv(light, pname, v);
}

static inline void skgl_lightmodelfv(GLenum pname, const GLfloat *v)
{
    SKETCH_GL_NOTE("glLightModelfv", pname, v[0], v[1], v[2], v[3]);
    glLightModelfv(pname, v);
}

static inline void skgl_texenvfv(GLenum target, GLenum pname, const GLfloat *v)
{
    // GL_TEXTURE_ENV_MODE needs a single value, yet the note still reads four; the caller pads the
    // array with zeros.
    SKETCH_GL_NOTE("glTexEnvfv", target, pname, v[0], v[1], v[2], v[3]);
    glTexEnvfv(target, pname, v);
}

static inline void skgl_texgenfv(GLenum coord, GLenum pname, const GLfloat *v)
{
    SKETCH_GL_NOTE("glTexGenfv", coord, pname, v[0], v[1], v[2], v[3]);
    glTexGenfv(coord, pname, v);
}

static inline void skgl_texparameterfv(GLenum target, GLenum pname, const GLfloat *v)
{
    SKETCH_GL_NOTE("glTexParameterfv", target, pname, v[0], v[1], v[2], v[3]);
    glTexParameterfv(target, pname, v);
}

static inline void skgl_clipplane(GLenum plane, const GLdouble *v)
{
    SKETCH_GL_NOTE("glClipPlane", plane, v[0], v[1], v[2], v[3]);
    glClipPlane(plane, v);
}

static inline void skgl_loadmatrixf(const GLfloat *m)
{
    // Sixteen elements are noted in memory order, which for GL is column by column: m[12], m[13]
    // and m[14] hold the translation.
    SKETCH_GL_NOTE("glLoadMatrixf", m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12],
                   m[13], m[14], m[15]);
    glLoadMatrixf(m);
}
