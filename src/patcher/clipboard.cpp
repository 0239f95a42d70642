// The "clipboard" class: copies of boxes as patcher dictionaries, held as
// JSON text, plain or in the compressed block form, and asked back as a
// dictionary or, for old text patchers, a message buffer; what the clipboard
// holds (its data-type bits, cached until the clipboard changes or the
// program writes to it); plain text and bitmaps in and out. The class-init is
// last.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "containers/compressed_text.h"
#include "kernel/builtin.h"
#include "patcher/clipboard.h"
#include "patcher/clipboard_seams.h"

#include <cctype>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr kiv_atom_long kText = 1, kOldPatcher = 2, kDictionary = 4, kBitmap = 8, kAttributes = 16;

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

// A handle of the text and its zero byte (the caller's), or null.
kiv_handle text_handle(const std::string &t)
{
    kiv_handle h = sysmem_newhandle(kiv_atom_long(t.size() + 1));
    if (h)
        std::memcpy(h->data, t.c_str(), t.size() + 1);
    return h;
}

// The offset of the first character that is not white space.
kiv_atom_long skip_blanks(kiv_handle h)
{
    const kiv_atom_long n = sysmem_handlesize(h);
    kiv_atom_long i = 0;
    while (i < n && h->data[i] && std::isspace(static_cast<unsigned char>(h->data[i])))
        i++;
    return i;
}

// The last answer of "datatypes" and what it was taken at.
struct KindCache {
    std::mutex mutex;
    bool valid = false;
    kiv_atom_long bits = 0;
    uint64_t change = 0, writes = 0;
} g_cache;

kiv_atom_long held_kinds()
{
    kiv::patcher::SystemClipboard &clip = kiv::patcher::system_clipboard();
    uint64_t change = 0;
    const bool numbered = clip.changenumber(change);
    const uint64_t writes = clipboard_writecount_seam();
    {
        std::lock_guard<std::mutex> lock(g_cache.mutex);
        // with no change number nothing tells that the clipboard is the same
        if (numbered && g_cache.valid && g_cache.change == change && g_cache.writes == writes)
            return g_cache.bits;
    }
    kiv_atom_long bits = clip.image(nullptr) ? kBitmap : 0;
    std::string t;
    if (clip.text(t) && !t.empty()) {
        if (kiv_handle h = text_handle(t)) {
            bits |= kText;
            if (clipboard_textisoldpatcher(h))
                bits |= kOldPatcher;
            else if (kiv_atom_long j = clipboard_textisjson(h); j == 1)
                bits |= kDictionary;
            else if (j == 2)
                bits |= kAttributes;
            sysmem_freehandle(h);
        }
    }
    std::lock_guard<std::mutex> lock(g_cache.mutex);
    g_cache.bits = bits;
    g_cache.change = change;
    g_cache.writes = writes;
    g_cache.valid = numbered;
    return bits;
}

void *m_datatypes(Clipboard *)
{
    return result(held_kinds());
}

void *m_hasdatatype(Clipboard *, kiv_atom_long kind)
{
    return result((held_kinds() & kind) != 0);
}

// The clipboard's text into the handle (with its zero byte): 0, or -1.
kiv_atom_long text_into(kiv_handle h)
{
    if (!h)
        return -1;
    std::string t;
    clipboard_fetch_seam(t);
    if (sysmem_resizehandle(h, kiv_atom_long(t.size() + 1)) != 0)
        return -1;
    std::memcpy(h->data, t.c_str(), t.size() + 1);
    return 0;
}

kiv_atom_long image_into(kiv_jsurface **out)
{
    return kiv::patcher::system_clipboard().image(out) && (!out || *out) ? 0 : -1;
}

void *m_getdata(Clipboard *, void *handle, kiv_atom_long type)
{
    if (type == kBitmap)
        return result(image_into(static_cast<kiv_jsurface **>(handle)));
    return result(text_into(static_cast<kiv_handle>(handle)));
}

void *m_setdata(Clipboard *, kiv_atom_long length, kiv_atom_long type, const char *text)
{
    if (type == kBitmap || !text || length < 0)
        return result(-1);
    clipboard_store_seam(text, size_t(length));
    return result(0);
}

void *m_getimage(Clipboard *, kiv_jsurface **out)
{
    return result(image_into(out));
}

// No caller asks a size: the text is read (answer 0); for a bitmap only
// whether one is there (0, or -1).
void *m_getdatasize(Clipboard *, kiv_atom_long type)
{
    if (type == kBitmap)
        return result(image_into(nullptr));
    std::string t;
    clipboard_fetch_seam(t);
    return result(0);
}

void *m_clear(Clipboard *)
{
    return result(0);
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
    std::string text;
    if (!clipboard_fetch_seam(text) || text.empty())
        return result(-1);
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

// An old-format text patcher on the clipboard as a message buffer: 0, or -1
// for any other text. The "kiv v2;" header is not part of the messages.
void *m_tobinbuf(Clipboard *, kiv_binbuf *b, short *oldformat)
{
    if (oldformat)
        *oldformat = 0;
    std::string t;
    if (!b || !clipboard_fetch_seam(t) || t.empty())
        return result(-1);
    kiv_handle h = text_handle(t);
    if (!h)
        return result(-1);
    kiv_err e = -1;
    if (clipboard_textisoldpatcher(h)) {
        kiv_atom_long from = skip_blanks(h);
        if (!std::strncmp(h->data + from, "kiv v2;", 7))
            from += 7;
        else if (oldformat)
            *oldformat = 1;
        e = binbuf_text_ptr(b, h->data + from, kiv_atom_long(t.size()) - from);
    }
    sysmem_freehandle(h);
    return result(e ? -1 : 0);
}

} // namespace

kiv_atom_long text_handle_find(const char *needle, kiv_handle h, kiv_atom_long start)
{
    if (!needle || !h || !h->data || start < 0)
        return -1;
    // the text ends at its zero byte or at the end of the data
    const kiv_atom_long size = sysmem_handlesize(h);
    const kiv_atom_long len = kiv_atom_long(strnlen(h->data, size_t(size)));
    const kiv_atom_long n = kiv_atom_long(std::strlen(needle));
    if (len == 0 || n == 0 || start > len - n)
        return -1;
    const std::string_view text(h->data, size_t(len));
    const size_t at = text.find(needle, size_t(start));
    return at == std::string_view::npos ? -1 : kiv_atom_long(at);
}

kiv_atom_long clipboard_textisoldpatcher(kiv_handle h)
{
    if (!h || !h->data)
        return 0;
    const kiv_atom_long i = skip_blanks(h);
    for (const char *head : {"kiv v2;", "#P", "#N"})
        if (text_handle_find(head, h, i) == i)
            return 1;
    return 0;
}

kiv_atom_long clipboard_textisjson(kiv_handle h)
{
    if (!h || !h->data)
        return 0;
    const kiv_atom_long size = kiv_atom_long(strnlen(h->data, size_t(sysmem_handlesize(h))));
    if (compression_hasheader(h->data, size))
        return 1;
    const kiv_atom_long i = skip_blanks(h);
    if (i >= size || h->data[i] != '{')
        return 0;
    if (text_handle_find("\"boxes\"", h, i) >= 0)
        return 1;
    if (text_handle_find("\"attributes\"", h, i) >= 0)
        return 2;
    return 0;
}

kiv_atom_long clipboard_text_kind(kiv_handle h)
{
    const kiv_atom_long j = clipboard_textisjson(h);
    if (j == 1)
        return kDictionary;
    if (j == 2)
        return kAttributes;
    return clipboard_textisoldpatcher(h) ? kOldPatcher : 256;
}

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
    class_addmethod(c, kmeth(m_getdata), "getdata", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_setdata), "setdata", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_getimage), "getimage", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_getdatasize), "getdatasize", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_clear), "clear", KIV_A_CANT, 0);
    if (kiv_err e = class_register(gensym("nobox"), c); e != 0) {
        class_free(c);
        return e;
    }
    g_class = c;
    return 0;
}
