// Stand-ins for the GL context records until they land: the record as far as
// the extension loader reads it, the engine's current record and its test,
// and the GL error check.
#pragma once

#include <kiv/kiv_types.h>

struct glext_proctable;

// A GL context record: its native context and its own extension table.
struct glcontext {
    void *native;               // the EGL context; null once deleted
    glext_proctable *proctable; // owned; null: the default table serves it
};

// The engine's current record, provided its native context is the calling
// thread's current EGL context; null otherwise. Changes nothing.
glcontext *glcontext_getcurrent();
// Records rec (or null) as the engine's current record; makes nothing current.
void glcontext_stub_setcurrent(glcontext *rec);

// Reads one GL error when a record is current: 0 for none (or no record),
// else posts "<label>: GL Error: <what>" and answers the error code.
kiv_int32 trq_gl_report_error(const char *label);
