// The JSON writer (class "jsonwriter"): dictionaries, atom arrays and atoms
// to the one text layout of every file the system writes: TAB indents, CRLF
// line ends, " : " between key and value, ", " between array items, floats
// with up to 15 decimals trimmed to one.
//
// The text grows in one handle; nesting deeper than kMaxDepth and containers
// that contain themselves are refused (the write then fails as a whole).
#include "containers/dictionary_private.h"
#include "containers/method_cast.h"
#include "kernel/class_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>

using kiv::cont::M;

using namespace kiv::dict;

struct kiv_jsonwriter {
    kiv_object ob;
    kiv_int32 depth;
    kiv_handle output;
    uint64_t length;
    kiv_uint32 first;
    kiv_uint32 detached;
    // The containers being written, outermost first (cycle guard).
    void **path;
    kiv_int32 pathlen;
    kiv_uint32 failed;
    // Entries of the dictionaries being written, innermost on top.
    void **entries;
    kiv_atom_long entrylen;
    kiv_atom_long entrycap;
};

namespace {

using W = kiv_jsonwriter;

#define KIV_LIKELY_W(x) __builtin_expect(!!(x), 1)

// Room for extra more bytes (and the closing NUL) at the end of the text;
// null (the write failing) when the handle cannot grow.
__attribute__((noinline)) char *grow(W *w, uint64_t extra)
{
    const uint64_t need = w->length + extra + 1;
    if (sysmem_resizehandle(w->output, kiv_atom_long(need * 2)) != 0) {
        w->failed = 1;
        return nullptr;
    }
    return w->output->data + w->length;
}

inline char *room(W *w, uint64_t extra)
{
    if (KIV_LIKELY_W(w->length + extra + 1 <= uint64_t(w->output->size)))
        return w->output->data + w->length;
    return grow(w, extra);
}

void put(W *w, const char *p, size_t n)
{
    char *at = room(w, n);
    if (!at)
        return;
    std::memcpy(at, p, n);
    w->length += n;
}

void indent(W *w)
{
    static const char tabs[512] = {
#define T8 '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t'
#define T64 T8, T8, T8, T8, T8, T8, T8, T8
        T64, T64, T64, T64, T64, T64, T64, T64
#undef T64
#undef T8
    };
    int n = w->depth < 511 ? w->depth : 511;
    if (n > 0)
        put(w, tabs, size_t(n));
}

// Byte classes of quoted text: 0 copied, 1 a two-character escape, 2 \u00XX.
struct EscapeTable {
    unsigned char kind[256];
    char letter[256];
    EscapeTable() : kind{}, letter{}
    {
        for (int c = 1; c < 32; c++)
            kind[c] = 2;
        const struct {
            int c;
            char l;
        } two[] = {{'"', '"'}, {'\\', '\\'}, {'\n', 'n'}, {'\b', 'b'}, {'\r', 'r'}, {'\t', 't'}};
        for (auto t : two) {
            kind[t.c] = 1;
            letter[t.c] = t.l;
        }
    }
};
const EscapeTable g_esc;

void quoted(W *w, const char *text)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text ? text : "");
    const size_t n = std::strlen(reinterpret_cast<const char *>(p));
    // At most six bytes for each, and the quotes.
    char *out = room(w, 6 * uint64_t(n) + 2);
    if (!out)
        return;
    char *o = out;
    *o++ = '"';
    for (const unsigned char *end = p + n; p < end; p++) {
        const unsigned char c = *p;
        const unsigned char k = g_esc.kind[c];
        if (KIV_LIKELY_W(!k)) {
            *o++ = char(c);
        } else if (k == 1) {
            *o++ = '\\';
            *o++ = g_esc.letter[c];
        } else {
            static const char hex[] = "0123456789abcdef";
            const char e[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            std::memcpy(o, e, 6);
            o += 6;
        }
    }
    *o++ = '"';
    w->length += uint64_t(o - out);
}

// The "%0.15f" text of f when f has at most 10 binary places and is below
// 2^52 in size (then its decimal form ends within 10 places and nothing is
// rounded); its length, or 0 for any other number.
size_t short_fixed(double f, char *buf)
{
    const double a = std::fabs(f);
    if (!(a < 4503599627370496.0))
        return 0;
    const double scaled = a * 1024.0; // exact
    const uint64_t units = uint64_t(scaled);
    if (double(units) != scaled)
        return 0;
    char *o = buf;
    if (std::signbit(f))
        *o++ = '-';
    o = std::to_chars(o, buf + 64, units >> 10).ptr;
    *o++ = '.';
    // k / 1024 = k * 5^10 / 10^10: the ten places, then zeros.
    uint64_t places = (units & 1023) * 9765625u;
    for (int i = 9; i >= 0; i--) {
        o[i] = char('0' + places % 10);
        places /= 10;
    }
    std::memset(o + 10, '0', 5);
    return size_t(o + 15 - buf);
}

void write_float(W *w, double f)
{
    if (!std::isfinite(f)) {
        object_warn(nullptr, "detected out-of-range float value (inf or nan) when writing JSON file, replacing with 0");
        put(w, "0.", 2);
        return;
    }
    char buf[400];
    size_t n = short_fixed(f, buf);
    if (!n) {
        auto r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::fixed, 15);
        n = size_t(r.ptr - buf);
    }
    if (const char *dot = static_cast<const char *>(std::memchr(buf, '.', n))) {
        const size_t keep = size_t(dot - buf) + 2;
        while (n > keep && buf[n - 1] == '0')
            n--;
    }
    put(w, buf, n);
}

void write_long(W *w, kiv_atom_long v)
{
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    put(w, buf, size_t(r.ptr - buf));
}

// Enters a container: false (and the write fails) when too deep or when it
// is already being written.
bool enter(W *w, void *container)
{
    if (w->failed)
        return false;
    if (w->pathlen >= kMaxDepth) {
        error("jsonwriter: nesting deeper than %d levels, not written", kMaxDepth);
        w->failed = 1;
        return false;
    }
    for (kiv_int32 i = 0; i < w->pathlen; i++)
        if (w->path[i] == container) {
            error("jsonwriter: a dictionary or array contains itself, not written");
            w->failed = 1;
            return false;
        }
    if (!w->path) {
        w->path = static_cast<void **>(sysmem_newptr(kiv_atom_long(kMaxDepth * sizeof(void *))));
        if (!w->path) {
            w->failed = 1;
            return false;
        }
    }
    w->path[w->pathlen++] = container;
    return true;
}

void leave(W *w)
{
    w->pathlen--;
}

// owned: the value's object is owned by its container (so it is alive and
// its class is read straight from it).
void write_atom(W *w, const kiv_atom *a, bool owned);

void write_entry(W *w, kiv_dictionary_entry *e)
{
    if (w->first)
        put(w, ",\r\n", 3);
    w->first = 1;
    indent(w);
    quoted(w, e->key ? e->key->name : "");
    put(w, " : ", 3);
    write_atom(w, &e->value, !(e->flags & (KIV_DICT_NOFREE | KIV_DICT_NOTOBJ)));
}

void write_dictionary(W *w, kiv_dictionary *d)
{
    if (!enter(w, d))
        return;
    indent(w);
    put(w, "{\r\n", 3);
    w->depth++;
    const kiv_uint32 first = w->first;
    w->first = 0;
    // The entries in order, taken in one pass into the writer's entry stack
    // (nested dictionaries use the space above this one's). The walk keeps
    // them where they are while they are written.
    walk_begin(d);
    const kiv_atom_long base = w->entrylen;
    kiv_atom_long got = 0;
    {
        Guard g(d);
        const kiv_atom_long n = d->entries.count;
        if (n > 0 && base + n > w->entrycap) {
            kiv_atom_long cap = (base + n) * 2;
            void *p = sysmem_resizeptr(w->entries, cap * kiv_atom_long(sizeof(void *)));
            if (!p) {
                w->failed = 1;
            } else {
                w->entries = static_cast<void **>(p);
                w->entrycap = cap;
            }
        }
        kiv_dict_run *run = nullptr;
        kiv_uint32 i = 0;
        if (!w->failed) {
            while (kiv_dictionary_entry *e = got < n ? walk_next(d, run, i) : nullptr) {
                // (the objects they hold are fetched while the keys are written)
                if (e->value.type == KIV_A_OBJ)
                    __builtin_prefetch(e->value.w.o);
                w->entries[base + got++] = e;
            }
        }
    }
    w->entrylen = base + got;
    for (kiv_atom_long i = 0; i < got && !w->failed; i++) {
        auto *e = static_cast<kiv_dictionary_entry *>(w->entries[base + i]);
        if (e->key) // (not removed meanwhile)
            write_entry(w, e);
    }
    w->entrylen = base;
    walk_end(d);
    w->depth--;
    w->first = first;
    put(w, "\r\n", 2);
    indent(w);
    put(w, "}\r\n", 3);
    leave(w);
}

void write_atomarray(W *w, kiv_atomarray *arr)
{
    if (!enter(w, arr))
        return;
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    atomarray_getatoms(arr, &n, &av);
    put(w, "[ ", 2);
    w->depth++;
    const bool owned = atomarray_getflags(arr) & KIV_ATOMARRAY_FLAG_FREECHILDREN;
    for (kiv_atom_long i = 0; i < n && i < 16; i++)
        if (av[i].type == KIV_A_OBJ)
            __builtin_prefetch(av[i].w.o);
    for (kiv_atom_long i = 0; i < n && !w->failed; i++) {
        if (i + 16 < n && av[i + 16].type == KIV_A_OBJ)
            __builtin_prefetch(av[i + 16].w.o);
        if (i)
            put(w, ", ", 2);
        write_atom(w, &av[i], owned);
    }
    w->depth--;
    put(w, " ]", 2);
    leave(w);
}

void write_symbol(W *w, kiv_symbol *s)
{
    if (!s || !s->name) {
        put(w, "\"\"", 2);
        return;
    }
    const char c = s->name[0];
    if ((c == '$' || c == ',' || c == ';') && s->name[1] == 0) {
        static const char hex[] = "0123456789abcdef";
        const char e[8] = {'"', '\\', 'u', '0', '0', hex[(c >> 4) & 15], hex[c & 15], '"'};
        put(w, e, 8);
        return;
    }
    quoted(w, s->name);
}

void write_atom(W *w, const kiv_atom *a, bool owned)
{
    if (w->failed)
        return;
    switch (a->type) {
    case KIV_A_END:
        put(w, "null", 4);
        break;
    case KIV_A_LONG:
        write_long(w, a->w.l);
        break;
    case KIV_A_FLOAT:
        write_float(w, a->w.f);
        break;
    case KIV_A_SYM:
        write_symbol(w, a->w.s);
        break;
    case KIV_A_OBJ: {
        void *o = a->w.o;
        kiv_class *c = !o ? nullptr : owned ? kobj_class(o) : object_class(o);
        kiv_symbol *cn = c ? c->c_sym : nullptr;
        if (!cn) {
            quoted(w, "");
        } else if (cn == syms().dictionary) {
            write_dictionary(w, static_cast<kiv_dictionary *>(o));
        } else if (cn == syms().atomarray) {
            write_atomarray(w, static_cast<kiv_atomarray *>(o));
        } else if (cn == syms().string) {
            const char *t = string_getptr(static_cast<kiv_string *>(o));
            quoted(w, t ? t : "");
        } else {
            quoted(w, cn->name ? cn->name : "");
        }
        break;
    }
    case KIV_A_SEMI:
        quoted(w, ";");
        break;
    case KIV_A_COMMA:
        quoted(w, ",");
        break;
    case KIV_A_DOLLAR: {
        char buf[32] = "$";
        auto r = std::to_chars(buf + 1, buf + sizeof buf - 1, a->w.l);
        *r.ptr = 0;
        quoted(w, buf);
        break;
    }
    case KIV_A_DOLLSYM: {
        const char *t = a->w.s && a->w.s->name ? a->w.s->name : "";
        const size_t n = std::strlen(t);
        char small[256];
        char *buf = n + 2 <= sizeof small ? small : static_cast<char *>(sysmem_newptr(kiv_atom_long(n + 2)));
        if (!buf) {
            w->failed = 1;
            break;
        }
        buf[0] = '$';
        std::memcpy(buf + 1, t, n + 1);
        quoted(w, buf);
        if (buf != small)
            sysmem_freeptr(buf);
        break;
    }
    default:
        put(w, "null", 4);
        post("jsonwriter_writeatom: unsupported atom type: %d", int(a->type));
    }
}

// ---- the class ----

void *w_new()
{
    auto *w = static_cast<W *>(object_alloc(jsonwriter_class()));
    if (!w)
        return nullptr;
    w->output = sysmem_newhandle(16);
    if (!w->output) {
        object_free(w);
        return nullptr;
    }
    w->output->data[0] = 0;
    return w;
}

void w_free(W *w)
{
    if (!w->detached)
        sysmem_freehandle(w->output);
    w->output = nullptr;
    sysmem_freeptr(w->path);
    w->path = nullptr;
    sysmem_freeptr(w->entries);
    w->entries = nullptr;
}

void *result(W *w)
{
    return reinterpret_cast<void *>(kiv_ptr_int(w->failed ? KIV_ERR_GENERIC : KIV_ERR_NONE));
}

void *m_writedictionary(W *w, kiv_dictionary *d)
{
    if (d && is_class(d, syms().dictionary))
        write_dictionary(w, d);
    return result(w);
}

void *m_writeatomarray(W *w, kiv_atomarray *arr)
{
    if (arr && is_class(arr, syms().atomarray))
        write_atomarray(w, arr);
    return result(w);
}

void *m_writeatom(W *w, const kiv_atom *a)
{
    if (a)
        write_atom(w, a, false);
    return result(w);
}

void *m_getoutput(W *w, kiv_handle *out)
{
    if (out) {
        sysmem_resizehandle(w->output, kiv_atom_long(w->length + 1));
        w->output->data[w->length] = 0;
        *out = w->output;
    }
    return nullptr;
}

void *m_detachoutput(W *w, kiv_ptr_int flag)
{
    w->detached = flag ? 1 : 0;
    return nullptr;
}

std::once_flag g_once;
kiv_class *g_class = nullptr;

} // namespace

// Writes one value into a new handle (the caller's); null when refused.
extern "C" KIV_EXPORT kiv_handle kiv_json_write_atom(const kiv_atom *a)
{
    auto *w = static_cast<W *>(w_new());
    if (!w || !a) {
        if (w)
            object_free(w);
        return nullptr;
    }
    kiv_handle h = nullptr;
    if (m_writeatom(w, a) == nullptr) {
        m_getoutput(w, &h);
        w->detached = 1;
    }
    object_free(w);
    return h;
}

extern "C" KIV_EXPORT kiv_err dictionary_tojson(kiv_dictionary *d, kiv_handle *out)
{
    if (!d || !out)
        return KIV_ERR_GENERIC;
    auto *w = static_cast<W *>(w_new());
    if (!w)
        return KIV_ERR_GENERIC;
    kiv_err err = m_writedictionary(w, d) == nullptr ? KIV_ERR_NONE : KIV_ERR_GENERIC;
    if (err == KIV_ERR_NONE) {
        m_getoutput(w, out);
        w->detached = 1;
    }
    object_free(w);
    return err;
}

// Makes the class "jsonwriter" and registers it in "nobox" (once).
kiv_class *kiv::dict::jsonwriter_class()
{
    std::call_once(g_once, [] {
        kiv_class *c = class_new("jsonwriter", M(w_new), M(w_free), sizeof(W), nullptr, 0);
        if (!c)
            return;
        class_addmethod(c, M(m_writedictionary), "writedictionary", KIV_A_CANT, 0);
        class_addmethod(c, M(m_writeatomarray), "writeatomarray", KIV_A_CANT, 0);
        class_addmethod(c, M(m_writeatom), "writeatom", KIV_A_CANT, 0);
        class_addmethod(c, M(m_getoutput), "getoutput", KIV_A_CANT, 0);
        class_addmethod(c, M(m_detachoutput), "detachoutput", KIV_A_CANT, 0);
        g_class = c;
    });
    // Registered once the kernel's class registry takes it.
    static std::atomic<bool> registered{false};
    register_nobox_once(g_class, registered);
    return g_class;
}
