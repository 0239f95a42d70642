// Loading a text document: each of its messages is sent to the object bound
// to the message's first word.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

// Takes one message instead of sending it (ac atoms, the first the receiver's
// name); ended is 0 for a last message without its semicolon.
typedef void (*kiv_textmessage_fn)(kiv_atom_long ac, kiv_atom *av, int ended);

KIV_BEGIN_DECLS
// Loads the document name of folder path: a text document's messages are
// sent (through fn instead, when it is given). 0, or -1 when it cannot be read.
KIV_EXPORT kiv_err fileload_textmessages(const char *name, short path, kiv_textmessage_fn fn);
// Loads a document of the given type with its placeholders; text documents
// only, so far. 0, or -1.
KIV_EXPORT kiv_err fileload_loadwithplaceholders(const char *name, short path, kiv_uint32 type);
KIV_END_DECLS
