// The types the extension table's signatures are written in: GL's own, and
// the handle and number types of the wgl functions, ours (no system header
// here declares them).
#pragma once

#include <GL/gl.h>

#include <cstdint>

typedef int BOOL;
typedef int INT;
typedef std::int32_t INT32;
typedef std::int64_t INT64;
typedef unsigned int UINT;
typedef std::uint32_t DWORD;
typedef unsigned short USHORT;
typedef float FLOAT;
typedef void VOID;
typedef void *LPVOID;
typedef void *HANDLE;

// Handles, each a type of its own so that one is never passed for another.
struct glext_wgl_dc;
struct glext_wgl_context;
struct glext_wgl_pbuffer_arb;
struct glext_wgl_pbuffer_ext;
typedef glext_wgl_dc *HDC;
typedef glext_wgl_context *HGLRC;
typedef glext_wgl_pbuffer_arb *HPBUFFERARB;
typedef glext_wgl_pbuffer_ext *HPBUFFEREXT;
