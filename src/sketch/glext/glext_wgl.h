// Our own answers for the wgl slots, over EGL.
#pragma once

// The address answering a wgl name, or null for every name we do not answer.
// Asked only while an EGL context is current.
void *glext_wgl_lookup(const char *name);
