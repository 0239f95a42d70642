// The text tests of the "clipboard" class (clipboard.cpp), on a handle that
// holds the clipboard's text and its terminating zero byte.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_types.h>

extern "C" {
// The offset of the first needle at or after start, or -1 (no handle, an
// empty one, or no needle there). The search ends with the handle's data.
KIV_EXPORT kiv_atom_long text_handle_find(const char *needle, kiv_handle h, kiv_atom_long start);
// 1 when the text, after leading white space, begins with "kiv v2;", "#P" or "#N".
KIV_EXPORT kiv_atom_long clipboard_textisoldpatcher(kiv_handle h);
// 1 for a patcher dictionary ("{" first and "boxes" in double quotes, or
// compressed patcher text), 2 for attributes ("{" first and "attributes"
// in double quotes, no "boxes"), else 0.
KIV_EXPORT kiv_atom_long clipboard_textisjson(kiv_handle h);
// How a paste treats the text: 4 dictionary patcher, 16 attributes, 2 old
// text patcher, 256 other text.
KIV_EXPORT kiv_atom_long clipboard_text_kind(kiv_handle h);
}
