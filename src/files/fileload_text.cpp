// Text documents loaded as messages: each line's first word names the object
// that receives the rest.
#include "files/fileload_text.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include <vector>

namespace {

// A message that cannot be sent is dropped without a report: fewer than two atoms, a first or
// second atom that is no symbol, or a receiver name with no usable object bound to it. "metro
// interval 250" reaches the object bound to metro as the message interval with one argument, 250.
void send(std::vector<kiv_atom> &m)
{
    if (m.size() < 2 || m[0].type != KIV_A_SYM || m[1].type != KIV_A_SYM)
        return;
    kiv_object *r = m[0].w.s->thing;
    if (!r || object_isnogood(r))
        return;
    typedmess(r, m[1].w.s, kiv_atom_long(m.size() - 2), m.data() + 2);
}

void deliver(std::vector<kiv_atom> &m, kiv_textmessage_fn fn, bool ended)
{
    if (m.empty())
        return;
    if (fn)
        fn(kiv_atom_long(m.size()), m.data(), ended ? 1 : 0);
    else
        send(m);
    // The same vector collects the next message, so fn must be done with its av pointer when it
    // returns.
    m.clear();
}

} // namespace

extern "C" KIV_EXPORT kiv_err fileload_textmessages(const char *name, short path, kiv_textmessage_fn fn)
{
    if (!name)
        return KIV_ERR_GENERIC;
    kiv_binbuf *b = binbuf_new();
    if (!b)
        return KIV_ERR_GENERIC;
    if (binbuf_read(b, name, path, 0) != 0) {
        freeobject(b);
        return KIV_ERR_GENERIC;
    }
    std::vector<kiv_atom> message;
    kiv_atom_long ti = 0, vo = 0;
    kiv_atom a;
    while (binbuf_getatom(b, &ti, &vo, &a) == 0) {
        if (a.type == KIV_A_SEMI)
            deliver(message, fn, true);
        else
            message.push_back(a);
    }
    // Atoms after the last semicolon still make a message. When the text closes with a semicolon
    // the vector is empty here and nothing is delivered.
    deliver(message, fn, false);
    freeobject(b);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err fileload_loadwithplaceholders(const char *name, short path, kiv_uint32 type)
{
    if (type != KIV_TYPE_TEXT)
        return KIV_ERR_GENERIC;
    return fileload_textmessages(name, path, nullptr);
}
