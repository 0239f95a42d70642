// The "clipboard" class: copies of boxes as patcher dictionaries, held as
// JSON text, plain or in the compressed block form; asked back as a
// dictionary. The class-init is last.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "containers/compressed_text.h"
#include "kernel/builtin.h"
#include "patcher/clipboard_seams.h"

#include <cstring>

namespace {

constexpr kiv_atom_long kDictionary = 4;

kiv_class *g_class = nullptr;

struct Clipboard {
    kiv_object ob;
};

void *result(kiv_atom_long v)
{
    return reinterpret_cast<void *>(kiv_ptr_int(v));
}

void *clipboard_new()
{
    return g_class ? object_alloc(g_class) : nullptr;
}

// The kinds of data the clipboard holds (4: a patcher dictionary).
kiv_atom_long held_kinds()
{
    const std::string *t = clipboard_fetch_seam();
    return t && !t->empty() ? kDictionary : 0;
}

void *m_datatypes(Clipboard *)
{
    return result(held_kinds());
}

void *m_hasdatatype(Clipboard *, kiv_atom_long kind)
{
    return result((held_kinds() & kind) != 0);
}

// The dictionary as JSON text, compressed when asked.
void *store(kiv_dictionary *d, bool compress)
{
    kiv_handle json = nullptr;
    if (!d || dictionary_tojson(d, &json) != 0 || !json)
        return result(-1);
    kiv_err e = 0;
    if (compress) {
        kiv_handle block = sysmem_newhandle(0);
        e = block ? compression_compressjson(json->data, kiv_atom_long(std::strlen(json->data)), block) : -1;
        if (e == 0)
            clipboard_store_seam(block->data, size_t(sysmem_handlesize(block)));
        if (block)
            sysmem_freehandle(block);
    } else {
        clipboard_store_seam(json->data, std::strlen(json->data));
    }
    sysmem_freehandle(json);
    return result(e ? -1 : 0);
}

void *m_fromdictionary(Clipboard *, kiv_dictionary *d, kiv_atom_long compress)
{
    return store(d, compress != 0);
}

// A new dictionary (the caller's) of the held copy: 0, or -1.
void *m_todictionary(Clipboard *, kiv_dictionary **out)
{
    if (!out)
        return result(-1);
    *out = nullptr;
    const std::string *t = clipboard_fetch_seam();
    if (!t || t->empty())
        return result(-1);
    std::string text = *t;
    if (compression_hasheader(text.data(), kiv_atom_long(text.size()))) {
        kiv_handle h = sysmem_newhandle(0);
        if (!h || compression_decompressjson(text.data(), kiv_atom_long(text.size()), h) != 0) {
            if (h)
                sysmem_freehandle(h);
            return result(-1);
        }
        text.assign(h->data, size_t(sysmem_handlesize(h)));
        sysmem_freehandle(h);
    }
    kiv_dictionary *d = dictionary_new();
    if (!d || dictionary_parsejson(d, kiv_atom_long(text.size()), text.c_str()) != 0) {
        if (d)
            freeobject(d);
        return result(-1);
    }
    *out = d;
    return result(0);
}

// The clipboard holds no message buffers.
void *m_tobinbuf(Clipboard *, void *, short *oldformat)
{
    if (oldformat)
        *oldformat = 0;
    return result(-1);
}

} // namespace

kiv_err clipboard_classinit()
{
    if (g_class)
        return 0;
    kiv_class *c = class_new("clipboard", kmeth(clipboard_new), nullptr, sizeof(Clipboard), nullptr, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    class_addmethod(c, kmeth(m_datatypes), "datatypes", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_hasdatatype), "hasdatatype", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_fromdictionary), "fromdictionary", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_fromdictionary), "fromdictionary_compress", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_todictionary), "todictionary", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_tobinbuf), "tobinbuf", KIV_A_CANT, 0);
    if (kiv_err e = class_register(gensym("nobox"), c); e != 0) {
        class_free(c);
        return e;
    }
    g_class = c;
    return 0;
}
