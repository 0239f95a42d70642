// The recorder behind the drawing commands' GL seam (sketch_gl.h), built
// only into the test build of the sketch sources (SKETCH_GL_RECORD): while
// recording is on, each seamed call is noted with its arguments, in order,
// before GL gets it.
#pragma once

#include <GL/gl.h>

#include <initializer_list>
#include <vector>

struct t_sketch;

struct SketchGlCall {
    const char *name;         // the GL function, e.g. "glVertex3f"
    std::vector<double> args; // its arguments, enums as numbers
};

// Notes one call while recording is on.
void sketch_glrecord_note(const char *name, std::initializer_list<double> args);
template <typename... A> inline void sketch_glrecord_call(const char *name, A... args)
{
    sketch_glrecord_note(name, {double(args)...});
}
// Clears the table and starts recording.
void sketch_glrecord_start();
// Stops recording and answers what was noted since the start.
std::vector<SketchGlCall> sketch_glrecord_stop();
// Opens a user's glbegin block on the object's target as the glbegin
// command does: glBegin through the seam, and the open-begin flag set.
void sketch_glrecord_open_block(t_sketch *x, GLenum mode);
