// The JSON writer (class "jsonwriter"): dictionaries, atom arrays and atoms
// to the one text layout of every file the system writes: TAB indents, CRLF
// line ends, " : " between key and value, ", " between array items, floats
// with up to 15 decimals trimmed to one.
//
// The text grows in one handle; nesting deeper than kMaxDepth and containers
// that contain themselves are refused (the write then fails as a whole).
#include "containers/dictionary_private.h"
#include "containers/json_stream.h"
#include "containers/method_cast.h"
#include "kernel/builtin.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    // Copies of the entries of the dictionaries being written, innermost on top.
    kiv_dictionary_entry *entries;
    kiv_atom_long entrylen;
    kiv_atom_long entrycap;
    const kiv::dict::Syms *sy; // the class names
    struct KeyText *keys;      // keys written lately, as written (made on first use)
    kiv::json::Splice *splice; // atom arrays whose items callers write
};

// A key as the writer writes it: quoted, escaped, with the " : " after it.
struct KeyText {
    kiv_symbol *sym;
    kiv_uint32 len;
    char text[52];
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

const char g_tabs[512] = {
#define T8 '\t', '\t', '\t', '\t', '\t', '\t', '\t', '\t'
#define T64 T8, T8, T8, T8, T8, T8, T8, T8
    T64, T64, T64, T64, T64, T64, T64, T64
#undef T64
#undef T8
};

void indent(W *w)
{
    int n = w->depth < 511 ? w->depth : 511;
    if (n <= 0)
        return;
    if (n <= 16) { // (sixteen copied, n kept)
        char *at = room(w, 16);
        if (!at)
            return;
        std::memcpy(at, g_tabs, 16);
        w->length += uint64_t(n);
        return;
    }
    put(w, g_tabs, size_t(n));
}

// Writes head, the indent and tail, in one reservation when not deep.
template <size_t H, size_t T>
void put_indented(W *w, const char (&head)[H], const char (&tail)[T])
{
    const int n = w->depth;
    if (n > 16 || n < 0) {
        put(w, head, H - 1);
        indent(w);
        put(w, tail, T - 1);
        return;
    }
    char *o = room(w, H + 16 + T);
    if (!o)
        return;
    char *const at = o;
    std::memcpy(o, head, H - 1);
    o += H - 1;
    std::memcpy(o, g_tabs, 16);
    o += n;
    std::memcpy(o, tail, T - 1);
    o += T - 1;
    w->length += uint64_t(o - at);
}

// Byte classes of quoted text: 0 copied, 1 a two-character escape, 2 \u00XX,
// 3 the end.
struct EscapeTable {
    unsigned char kind[256];
    char letter[256];
    EscapeTable() : kind{}, letter{}
    {
        kind[0] = 3;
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

// Writes the escape of byte c (not plain) at o; its end.
inline char *escape(char *o, unsigned char c)
{
    if (g_esc.kind[c] == 1) {
        *o++ = '\\';
        *o++ = g_esc.letter[c];
        return o;
    }
    static const char hex[] = "0123456789abcdef";
    const char e[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
    std::memcpy(o, e, 6);
    return o + 6;
}

// The text quoted and escaped. Sixteen bytes are looked at a time while they
// lie within one page (reading past the text's end, never past its page).
#if defined(__SSE2__)
#if defined(__SANITIZE_ADDRESS__)
__attribute__((no_sanitize_address))
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
__attribute__((no_sanitize_address))
#endif
#endif
#if defined(__SANITIZE_THREAD__)
__attribute__((no_sanitize_thread))
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
__attribute__((no_sanitize_thread))
#endif
#endif
#endif
void quoted(W *w, const char *text)
{
    // Room for the most one step writes (sixteen bytes, or an escape).
    constexpr size_t kStep = 16;
    constexpr size_t kRoom = 256;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text ? text : "");
    char *out = room(w, kRoom + 2);
    if (!out)
        return;
    char *o = out;
    *o++ = '"';
#if defined(__SSE2__)
    const __m128i q = _mm_set1_epi8('"'), bs = _mm_set1_epi8('\\'), low = _mm_set1_epi8(31);
#endif
    for (;;) {
        if (size_t(o - out) + kStep > kRoom) {
            w->length += uint64_t(o - out);
            out = room(w, kRoom + 2);
            if (!out)
                return;
            o = out;
        }
#if defined(__SSE2__)
        if ((uintptr_t(p) & 4095) <= 4096 - kStep) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, q), _mm_cmpeq_epi8(v, bs)),
                                              _mm_cmpeq_epi8(_mm_min_epu8(v, low), v));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o), v);
            const unsigned m = unsigned(_mm_movemask_epi8(stop));
            if (!m) {
                o += kStep;
                p += kStep;
                continue;
            }
            const unsigned k = unsigned(__builtin_ctz(m));
            o += k;
            p += k;
        }
#endif
        const unsigned char c = *p++;
        if (!c)
            break;
        if (KIV_LIKELY_W(!g_esc.kind[c]))
            *o++ = char(c);
        else
            o = escape(o, c);
    }
    *o++ = '"';
    w->length += uint64_t(o - out);
}

// Writes the count digits of places at d (zeros first when it is short):
// their length with the trailing zeros trimmed, one at least.
int place_digits(uint64_t places, int count, char *d)
{
    for (int i = count - 1; i >= 0; i--) {
        d[i] = char('0' + places % 10);
        places /= 10;
    }
    int n = count;
    while (n > 1 && d[n - 1] == '0')
        n--;
    return n;
}

// The texts of k / 1024 for k below 1024 after the integer part: the point
// and the places (ten at most, exact), trailing zeros trimmed to one place.
struct FractionTable {
    struct Text {
        char text[15];
        unsigned char len;
    } of[1024];
    FractionTable()
    {
        for (unsigned k = 0; k < 1024; k++) {
            // k / 1024 = k * 5^10 / 10^10: ten places, the rest zeros.
            char d[10];
            const int n = place_digits(uint64_t(k) * 9765625u, 10, d);
            Text &t = of[k];
            std::memset(t.text, 0, sizeof t.text);
            t.text[0] = '.';
            std::memcpy(t.text + 1, d, size_t(n));
            t.len = static_cast<unsigned char>(n + 1);
        }
    }
};
static_assert(sizeof(FractionTable::Text) == 16, "one 16-byte copy per fraction");
const FractionTable g_fractions;

// The "%0.15f" text of f, its trailing zeros trimmed to one place, when f
// has at most 10 binary places and is below 2^52 in size (then its decimal
// form ends within 10 places and nothing is rounded): its length, or 0 for
// any other number. buf holds at least 48 bytes.
inline size_t short_fixed(double f, char *buf)
{
    const double a = std::fabs(f);
    if (!(a < 4503599627370496.0))
        return 0;
    const double scaled = a * 1024.0; // exact
    const uint64_t units = uint64_t(scaled);
    if (double(units) != scaled)
        return 0;
    char *o = buf;
    *o = '-';
    o += std::signbit(f);
    o = std::to_chars(o, buf + 24, units >> 10).ptr;
    const FractionTable::Text &t = g_fractions.of[units & 1023];
    std::memcpy(o, &t, sizeof t); // (the text first; the length byte after it is passed over)
    return size_t(o + t.len - buf);
}

// The "%0.15f" text of f trimmed as above, for f below 2^64 in size: f is
// m * 2^e exactly, so f * 10^15 = m * 5^15 * 2^(e + 15) is worked out in
// 128 bits and rounded to a whole number as printf rounds (half to even).
// Its length; buf holds at least 48 bytes.
size_t exact_fixed(double f, char *buf)
{
    uint64_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    const int field = int((bits >> 52) & 2047);
    const uint64_t m = field ? (bits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52) : bits & ((uint64_t(1) << 52) - 1);
    const int e = (field ? field : 1) - 1075; // |f| = m * 2^e
    const unsigned __int128 p = static_cast<unsigned __int128>(m) * 30517578125u; // m * 5^15, below 2^88
    unsigned __int128 q;                                                            // |f| * 10^15, rounded
    const int shift = e + 15;
    if (shift >= 0) {
        q = p << shift; // (below 2^64 * 10^15 < 2^114)
    } else if (shift > -100) {
        const int s = -shift;
        q = p >> s;
        const unsigned __int128 rest = p - (q << s);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (s - 1);
        if (rest > half || (rest == half && (q & 1)))
            q++;
    } else {
        q = 0; // (below half a unit of the fifteenth place)
    }
    constexpr uint64_t k15 = 1000000000000000ull;
    uint64_t whole, places;
    if (q >> 64) {
        whole = uint64_t(q / k15);
        places = uint64_t(q % k15);
    } else {
        whole = uint64_t(q) / k15;
        places = uint64_t(q) % k15;
    }
    char *o = buf;
    *o = '-';
    o += std::signbit(f);
    o = std::to_chars(o, buf + 24, whole).ptr;
    *o++ = '.';
    return size_t(o + place_digits(places, 15, o) - buf);
}

void write_float(W *w, double f)
{
    if (!std::isfinite(f)) {
        object_warn(nullptr, "detected out-of-range float value (inf or nan) when writing JSON file, replacing with 0");
        put(w, "0.", 2);
        return;
    }
    if (char *at = room(w, 48)) {
        size_t n = short_fixed(f, at);
        if (!n && std::fabs(f) < 18446744073709551616.0)
            n = exact_fixed(f, at);
        if (n) {
            w->length += n;
            return;
        }
    } else {
        return;
    }
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::fixed, 15);
    size_t n = size_t(r.ptr - buf);
    // (fifteen places after the point, of which one at least stays)
    const size_t keep = n - 14;
    while (n > keep && buf[n - 1] == '0')
        n--;
    put(w, buf, n);
}

void write_long(W *w, kiv_atom_long v)
{
    char *at = room(w, 24);
    if (!at)
        return;
    w->length += uint64_t(std::to_chars(at, at + 24, v).ptr - at);
}

// Enters a container: false (and the write fails) when too deep or when it
// is already being written.
// fresh: the container is none of those being written (no need to look).
bool enter(W *w, void *container, bool fresh = false)
{
    if (w->failed)
        return false;
    if (w->pathlen >= kMaxDepth) {
        error("jsonwriter: nesting deeper than %d levels, not written", kMaxDepth);
        w->failed = 1;
        return false;
    }
    for (kiv_int32 i = 0; i < w->pathlen && !fresh; i++)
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

// ---- fetching ahead ----
//
// Writing a nested value meets one cache miss after another (a dictionary,
// its entry run, the values in it, their runs...), each waiting for the one
// before. Before a stretch of values is written, their trees are fetched a
// level at a time, all the objects of one level at once, so the misses of a
// level overlap. Only what the writer would read is read, the same way
// (owned objects only; a dictionary's runs under its lock).

// Something fetched, to be looked into at the next level: an object, the
// atoms of an atom array, or a dictionary's run at a place in its run list.
struct Ahead {
    enum Kind : kiv_uint32 { OBJECT, ATOMS, RUN };
    void *p;
    Kind kind;
    kiv_uint32 run; // RUN: the place, from 0
};

// Four levels: a dictionary and its entry run take one each (the run is
// found only under the dictionary's lock), so this reaches the values of a
// dictionary held in a dictionary; deeper cost more than the misses it saved.
constexpr int kAheadLevels = 4;
constexpr int kAheadMax = 256;
// Values written between two fetches ahead.
constexpr kiv_atom_long kAheadStretch = 16;

inline void fetch_lines(const void *p, size_t bytes)
{
    const char *c = static_cast<const char *>(p);
    for (size_t off = 0; off < bytes; off += 64)
        __builtin_prefetch(c + off);
}

// The bytes of a run worth fetching: its head and first entries.
constexpr size_t kRunFetch = sizeof(kiv_dict_run) + 4 * sizeof(kiv_dictionary_entry);

struct AheadLevel {
    Ahead item[kAheadMax];
    int n = 0;
    void add(void *p, Ahead::Kind kind, kiv_uint32 run, const void *fetch, size_t bytes)
    {
        if (n == kAheadMax)
            return;
        fetch_lines(fetch, bytes);
        item[n++] = Ahead{p, kind, run};
    }
    void add_object(const kiv_atom &a, bool owned)
    {
        if (owned && a.type == KIV_A_OBJ && a.w.o)
            add(a.w.o, Ahead::OBJECT, 0, a.w.o, 256);
    }
};

// A dictionary's run at place k (walked from the first, under its lock), or null.
kiv_dict_run *run_at(kiv_dictionary *d, kiv_uint32 k)
{
    kiv_dict_run *r = d->entries.first;
    for (; r && k; k--)
        r = r->next;
    return r;
}

// Looks into run r at place k of d (under d's lock): adds its owned objects
// and the run after it.
void look_into_run(kiv_dictionary *d, kiv_dict_run *r, kiv_uint32 k, AheadLevel &next)
{
    if (!r)
        return;
    const kiv_dictionary_entry *e = r->entries();
    for (kiv_uint32 i = 0; i < r->used; i++)
        if (e[i].keyword)
            next.add_object(e[i].value, !(e[i].flags() & (KIV_DICT_NOFREE | KIV_DICT_NOTOBJ)));
    if (r->next)
        next.add(d, Ahead::RUN, k + 1, r->next, kRunFetch);
}

// Looks into one fetched item, adding (and fetching) what it leads to.
void look_into(const Syms &sy, const Ahead &a, AheadLevel &next)
{
    switch (a.kind) {
    case Ahead::RUN: {
        auto *d = static_cast<kiv_dictionary *>(a.p);
        Guard g(d);
        look_into_run(d, run_at(d, a.run), a.run, next);
        return;
    }
    case Ahead::ATOMS: {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        atomarray_getatoms(static_cast<kiv_atomarray *>(a.p), &ac, &av);
        for (kiv_atom_long i = 0; i < ac && next.n < kAheadMax; i++)
            next.add_object(av[i], true);
        return;
    }
    case Ahead::OBJECT:
        break;
    }
    kiv_class *c = kobj_class(a.p);
    kiv_symbol *cn = c ? c->c_sym : nullptr;
    if (!cn) {
        return;
    } else if (cn == sy.dictionary) {
        // Its first run is fetched now and looked into at the next level,
        // once it has come.
        auto *d = static_cast<kiv_dictionary *>(a.p);
        Guard g(d);
        if (kiv_dict_run *r = d->entries.first)
            next.add(d, Ahead::RUN, 0, r, kRunFetch);
    } else if (cn == sy.atomarray) {
        auto *arr = static_cast<kiv_atomarray *>(a.p);
        kiv_atom_long n = 0;
        kiv_atom *av = nullptr;
        atomarray_getatoms(arr, &n, &av);
        if (av && (atomarray_getflags(arr) & KIV_ATOMARRAY_FLAG_FREECHILDREN))
            next.add(arr, Ahead::ATOMS, 0, av, size_t(n < 8 ? n : 8) * sizeof(kiv_atom));
    } else if (cn == sy.string) {
        if (const char *t = string_getptr(static_cast<kiv_string *>(a.p)))
            __builtin_prefetch(t);
    }
}

// Fetches the trees of the owned object values of n values; value(i) gives
// the i-th atom and whether its container owns its object.
template <class Value>
void fetch_ahead(kiv_atom_long n, Value &&value)
{
    const Syms &sy = syms();
    AheadLevel levels[2];
    AheadLevel *cur = &levels[0], *next = &levels[1];
    for (kiv_atom_long i = 0; i < n; i++) {
        bool owned = false;
        const kiv_atom &a = value(i, owned);
        cur->add_object(a, owned);
    }
    for (int level = 0; level < kAheadLevels && cur->n; level++) {
        next->n = 0;
        for (int i = 0; i < cur->n; i++)
            look_into(sy, cur->item[i], *next);
        std::swap(cur, next);
    }
}

// Before value i of n is written: fetches the next stretch (and at the
// start the first one too). Containers of few values are left to their
// parents' fetches.
template <class Value>
void fetch_stretch(kiv_atom_long i, kiv_atom_long n, Value &&value)
{
    if (n < kAheadStretch / 2 || i % kAheadStretch)
        return;
    auto from = [&](kiv_atom_long start) {
        const kiv_atom_long k = std::min(kAheadStretch, n - start);
        if (k > 0)
            fetch_ahead(k, [&](kiv_atom_long j, bool &owned) -> const kiv_atom & { return value(start + j, owned); });
    };
    if (i == 0)
        from(0);
    from(i + kAheadStretch);
}

// Recent keys (with the " : " after them), then recent symbol values.
constexpr size_t kKeyTexts = 64;

// The table entry of s among the keys (or the values after them).
inline KeyText &known(W *w, kiv_symbol *s, bool value)
{
    return w->keys[(reinterpret_cast<uintptr_t>(s) >> 4) % kKeyTexts + (value ? kKeyTexts : 0)];
}

// Copies the text of s (not null) from the table of recent ones; false
// when it is not there.
inline bool copy_known(W *w, kiv_symbol *s, bool value)
{
    if (!w->keys)
        return false;
    const KeyText &k = known(w, s, value);
    if (k.sym != s)
        return false;
    if (char *o = room(w, sizeof k.text)) {
        std::memcpy(o, k.text, sizeof k.text);
        w->length += k.len;
    }
    return true;
}

// Writes the quoted text of s (and " : " after a key); in long texts symbols
// met again are copied from the writer's tables of recent ones.
void write_known(W *w, kiv_symbol *s, bool value)
{
    if (copy_known(w, s, value))
        return;
    if (!w->keys && w->length > 4096)
        w->keys = static_cast<KeyText *>(sysmem_newptrclear(kiv_atom_long(2 * kKeyTexts * sizeof(KeyText))));
    if (!w->keys) {
        quoted(w, s->name);
        if (!value)
            put(w, " : ", 3);
        return;
    }
    KeyText &k = known(w, s, value);
    const uint64_t at = w->length;
    quoted(w, s->name);
    if (!value)
        put(w, " : ", 3);
    if (w->failed)
        return;
    const uint64_t n = w->length - at;
    k.sym = n <= sizeof k.text ? s : nullptr;
    if (k.sym) {
        // (the text's room was reserved well past the table's size)
        std::memcpy(k.text, w->output->data + at, sizeof k.text);
        k.len = kiv_uint32(n);
    }
}

// Writes a key and the " : " after it.
void write_key(W *w, kiv_symbol *key)
{
    if (!key) {
        quoted(w, "");
        put(w, " : ", 3);
        return;
    }
    write_known(w, key, false);
}

// The separator before an entry, its indent and its key.
void entry_key(W *w, kiv_symbol *key)
{
    const KeyText *k = w->keys && key ? &known(w, key, false) : nullptr;
    if (k && k->sym == key && w->depth <= 16) {
        // A key met lately, not deep: the separator, the indent and the key
        // in one reservation.
        char *o = room(w, 4 + 16 + sizeof k->text);
        if (!o)
            return;
        char *const at = o;
        std::memcpy(o, ",\r\n", 4);
        o += w->first ? 3 : 0;
        std::memcpy(o, g_tabs, 16);
        o += w->depth;
        std::memcpy(o, k->text, sizeof k->text);
        o += k->len;
        w->length += uint64_t(o - at);
    } else {
        if (w->first)
            put(w, ",\r\n", 3);
        indent(w);
        write_key(w, key);
    }
    w->first = 1;
}

void write_entry(W *w, const kiv_dictionary_entry &e)
{
    entry_key(w, e.key());
    write_atom(w, &e.value, !(e.flags() & (KIV_DICT_NOFREE | KIV_DICT_NOTOBJ)));
}

// Copies the live entries of d, in order, onto the writer's entry stack
// (above base) under the dictionary's lock, fetching the objects they hold
// meanwhile; their count, or -1 when memory fails.
kiv_atom_long gather(W *w, kiv_dictionary *d, kiv_atom_long base)
{
    Guard g(d);
    const kiv_atom_long n = d->entries.count;
    if (n > 0 && base + n > w->entrycap) {
        const kiv_atom_long cap = (base + n) * 2;
        void *p = sysmem_resizeptr(w->entries, cap * kiv_atom_long(sizeof(kiv_dictionary_entry)));
        if (!p)
            return -1;
        w->entries = static_cast<kiv_dictionary_entry *>(p);
        w->entrycap = cap;
    }
    kiv_dictionary_entry *out = w->entries + base;
    kiv_atom_long got = 0;
    for (kiv_dict_run *r = d->entries.first; r && got < n; r = r->next) {
        const kiv_dictionary_entry *e = r->entries();
        for (kiv_uint32 i = 0; i < r->used && got < n; i++) {
            if (!e[i].keyword)
                continue;
            if (e[i].value.type == KIV_A_OBJ)
                __builtin_prefetch(e[i].value.w.o);
            out[got++] = e[i];
        }
    }
    return got;
}

// Opens a dictionary (the container, for the guard): false when refused.
bool dictionary_open(W *w, const void *container, kiv_uint32 &first, bool fresh = false)
{
    if (!enter(w, const_cast<void *>(container), fresh))
        return false;
    put_indented(w, "", "{\r\n");
    w->depth++;
    first = w->first;
    w->first = 0;
    return true;
}

void dictionary_close(W *w, kiv_uint32 first)
{
    w->depth--;
    w->first = first;
    put_indented(w, "\r\n", "}\r\n");
    leave(w);
}

void write_dictionary(W *w, kiv_dictionary *d)
{
    kiv_uint32 first = 0;
    if (!dictionary_open(w, d, first))
        return;
    // The entries as they stand now, copied (nested dictionaries use the
    // stack above this one's); the values they hold are written after.
    const kiv_atom_long base = w->entrylen;
    const kiv_atom_long got = gather(w, d, base);
    if (got < 0)
        w->failed = 1;
    w->entrylen = base + (got > 0 ? got : 0);
    for (kiv_atom_long i = 0; i < got && !w->failed; i++) {
        fetch_stretch(i, got, [&](kiv_atom_long j, bool &owned) -> const kiv_atom & {
            const kiv_dictionary_entry &e = w->entries[base + j];
            owned = !(e.flags() & (KIV_DICT_NOFREE | KIV_DICT_NOTOBJ));
            return e.value;
        });
        const kiv_dictionary_entry e = w->entries[base + i];
        write_entry(w, e);
    }
    w->entrylen = base;
    dictionary_close(w, first);
}

// The items of an array (the container, for the guard); owned: the array
// owns the objects they hold.
void write_items(W *w, const void *container, kiv_atom_long n, const kiv_atom *av, bool owned, bool fresh = false)
{
    if (!enter(w, const_cast<void *>(container), fresh))
        return;
    put(w, "[ ", 2);
    w->depth++;
    for (kiv_atom_long i = 0; i < n && !w->failed; i++) {
        fetch_stretch(i, n, [&](kiv_atom_long j, bool &o) -> const kiv_atom & {
            o = owned;
            return av[j];
        });
        // A number: the separator and its text in one reservation.
        const kiv_atom &a = av[i];
        if (a.type == KIV_A_LONG || a.type == KIV_A_FLOAT) {
            char *o = room(w, 2 + 48);
            if (!o)
                break;
            std::memcpy(o, ", ", 2);
            char *const at = o + (i ? 2 : 0);
            const size_t len = a.type == KIV_A_LONG ? size_t(std::to_chars(at, at + 24, a.w.l).ptr - at)
                                                    : short_fixed(a.w.f, at);
            w->length += uint64_t(at - o);
            if (len)
                w->length += len;
            else
                write_float(w, a.w.f);
            continue;
        }
        if (i)
            put(w, ", ", 2);
        write_atom(w, &a, owned);
    }
    w->depth--;
    put(w, " ]", 2);
    leave(w);
}

void write_spliced(W *w, kiv_atomarray *arr, kiv::json::Splice &s)
{
    s.array = nullptr;
    if (!enter(w, arr))
        return;
    put(w, "[ ", 2);
    w->depth++;
    s.items(s.context, w);
    w->depth--;
    put(w, " ]", 2);
    leave(w);
}

void write_atomarray(W *w, kiv_atomarray *arr)
{
    for (kiv::json::Splice *s = w->splice; s; s = s->next)
        if (s->array == arr) {
            write_spliced(w, arr, *s);
            return;
        }
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    atomarray_getatoms(arr, &n, &av);
    write_items(w, arr, n, av, atomarray_getflags(arr) & KIV_ATOMARRAY_FLAG_FREECHILDREN);
}

void write_symbol(W *w, kiv_symbol *s)
{
    // (a symbol met lately is copied without a look at its text)
    if (s && copy_known(w, s, true))
        return;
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
    write_known(w, s, true);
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
        } else if (cn == w->sy->dictionary) {
            write_dictionary(w, static_cast<kiv_dictionary *>(o));
        } else if (cn == w->sy->atomarray) {
            write_atomarray(w, static_cast<kiv_atomarray *>(o));
        } else if (cn == w->sy->string) {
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
    w->sy = &syms();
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
    sysmem_freeptr(w->keys);
    w->keys = nullptr;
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

kiv_err kiv::json::write_spliced(kiv_dictionary *d, Splice *splices, kiv_handle *out, size_t expect)
{
    if (!d || !out)
        return KIV_ERR_GENERIC;
    auto *w = static_cast<W *>(w_new());
    if (!w)
        return KIV_ERR_GENERIC;
    // (a text growing by doubling copies itself again and again)
    if (expect > size_t(w->output->size))
        sysmem_resizehandle(w->output, kiv_atom_long(expect));
    w->splice = splices;
    kiv_err err = m_writedictionary(w, d) == nullptr ? KIV_ERR_NONE : KIV_ERR_GENERIC;
    w->splice = nullptr;
    if (err == KIV_ERR_NONE) {
        m_getoutput(w, out);
        w->detached = 1;
    }
    object_free(w);
    return err;
}

bool kiv::json::failed(kiv_jsonwriter *w)
{
    return w->failed != 0;
}

void kiv::json::separator(kiv_jsonwriter *w, kiv_atom_long i)
{
    if (i)
        put(w, ", ", 2);
}

bool kiv::json::open_dictionary(kiv_jsonwriter *w, const void *container, kiv_uint32 &first)
{
    return dictionary_open(w, container, first, true);
}

void kiv::json::close_dictionary(kiv_jsonwriter *w, kiv_uint32 first)
{
    dictionary_close(w, first);
}

void kiv::json::key(kiv_jsonwriter *w, kiv_symbol *key)
{
    entry_key(w, key);
}

void kiv::json::value(kiv_jsonwriter *w, const kiv_atom &a, bool owned)
{
    write_atom(w, &a, owned);
}

void kiv::json::items(kiv_jsonwriter *w, const void *container, kiv_atom_long n, const kiv_atom *av, bool owned)
{
    write_items(w, container, n, av, owned, true);
}

void kiv::json::text(kiv_jsonwriter *w, const char *t)
{
    if (!w->failed)
        quoted(w, t ? t : "");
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
