// Message buffers: storage, appending, reading back, and the text form.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_charset.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_readatom.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/buffers/binbuf_private.h"
#include "kernel/buffers/buffers_classes.h"
#include "kernel/symbols/cformat.h"
#include "kernel/symbols/readatom_private.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <mutex>

// Keeps a list of atoms packed in one block: a type byte for each, closed by a zero byte, then
// from b_typesize on eight-byte values for those types that have one. Whatever is appended, from
// atoms, messages, handles or text, ends in binbuf_grow, which sets this flag when the block
// cannot grow. binbuf_getatom walks the block with a type index and a value offset that must start
// at 0 and advance together. Text passes through kiv_text_toatoms on the way in and
// kiv_atoms_totext on the way out.
bool g_binbuf_append_failed = false;

namespace {

// The block's counts and offsets are stored as 32-bit numbers, so a buffer stops growing here.
constexpr kiv_atom_long kMaxBlock = 0x7FFFFFFF;
constexpr kiv_atom_long kInitialBlock = 64;

kiv_class *g_class = nullptr;
std::once_flag g_once;

kiv_class *bb_class();

char *types(kiv_binbuf *b)
{
    return b->b_store.data;
}

// The values begin after the type area, whose size binbuf_grow can change along with the block's
// address, so this pointer must be fetched anew after an append.
char *values(kiv_binbuf *b)
{
    return b->b_store.data + b->b_typesize;
}

void store_value(char *dst, const kiv_atom &a)
{
    // All eight bytes of w are copied whatever the type, and memcpy asks for no alignment in the
    // block.
    std::memcpy(dst, &a.w, 8);
}

// Goes back to eight type bytes and no values, but keeps the block and its capacity for the next
// fill. b_used counts from the start of the block, so an empty buffer has 8 bytes used, not 0.
void empty(kiv_binbuf *b)
{
    b->b_typesize = 8;
    b->b_count = 0;
    b->b_used = 8;
    b->b_store.size = 8;
    if (b->b_store.data)
        std::memset(b->b_store.data, 0, 8);
}

// Reads the next atom at (ti, vo) without checks beyond the count.
bool atom_at(kiv_binbuf *b, kiv_atom_long ti, kiv_atom_long vo, kiv_atom *a)
{
    if (ti < 0 || ti >= kiv_atom_long(b->b_count))
        return false;
    // Through unsigned char, so that a type byte above 127 does not turn negative.
    const int t = static_cast<unsigned char>(types(b)[ti]);
    a->type = int16_t(t);
    // Types without a stored value thus read back with a w of 0.
    a->w.l = 0;
    if (binbuf_hasvalue(t)) {
        // vo counts from the start of the values, and all eight bytes must lie within b_used. With
        // a type area of 8 and one value, b_used is 16: vo 0 passes, vo 8 would need 24 and is
        // refused.
        if (vo < 0 || kiv_atom_long(b->b_typesize) + vo + 8 > kiv_atom_long(b->b_used))
            return false;
        std::memcpy(&a->w, values(b) + vo, 8);
    }
    return true;
}

// The value offset of type index i.
kiv_atom_long value_offset_of(kiv_binbuf *b, kiv_atom_long i)
{
    // Types without a value take no room among the values, so an offset can only be found by
    // counting. For types with, without and with a value, index 3 has offset 16.
    kiv_atom_long vo = 0;
    const char *t = types(b);
    for (kiv_atom_long k = 0; k < i; k++)
        if (binbuf_hasvalue(static_cast<unsigned char>(t[k])))
            vo += 8;
    return vo;
}

// Frees the block only; objects that the atoms point to are left alone.
void binbuf_free(kiv_binbuf *b)
{
    sysmem_freeptr(b->b_store.data);
    b->b_store.data = nullptr;
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_white(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// True when the atom reader would read the text as a number (either reader).
bool reads_as_number(const char *w)
{
    return readatom_is_number(w, std::strlen(w));
}

void float_totext(std::string &out, double f)
{
    // The largest double prints 309 digits, a point and six decimals with "%f", which fits.
    char buf[512];
    kiv_snprintf_c(buf, sizeof buf, "%f", f);
    char *point = std::strchr(buf, '.');
    // Only from 2.0 upwards in magnitude is the fraction tested for a rounding artefact; the step
    // then goes away from zero.
    if (point && std::fabs(f) >= 2.0) {
        if (float_text_roundartefact(point + 1))
            float_text_incrementint_sized(buf, sizeof buf, f < 0 ? -1 : 1);
        // The correction works in buf and can move the point, so it is looked up again.
        point = std::strchr(buf, '.');
    }
    if (point) {
        size_t len = std::strlen(buf);
        // Drops trailing zeros but keeps the point: 3.500000 becomes "3.5" and 2.000000 becomes
        // "2.", which still differs from the long 2. Text without a point, as for infinity, is
        // left alone.
        while (len > size_t(point - buf) + 1 && buf[len - 1] == '0')
            buf[--len] = 0;
    }
    out += buf;
}

// Copies text without its backslash escapes.
std::string unescape(const char *s)
{
    std::string r;
    for (; *s; s++) {
        // The character after a backslash is taken as it is, so a doubled backslash gives one. A
        // single backslash at the very end has nothing to escape and is kept.
        if (*s == '\\' && s[1])
            s++;
        r += *s;
    }
    return r;
}

} // namespace

// ---- storage ----

bool binbuf_storable(int t)
{
    // Atoms of a type outside these two ranges are passed over by binbuf_grow without an error.
    return (t >= KIV_A_LONG && t <= KIV_A_OBJ) || (t >= KIV_A_SEMI && t <= KIV_A_DOLLSYM);
}

bool binbuf_reserve(kiv_binbuf *b, kiv_atom_long size)
{
    if (size <= b->b_store.capacity)
        return true;
    if (size > kMaxBlock)
        return false;
    // Doubling keeps repeated appends from resizing each time: a need of 200 goes 64, 128, 256.
    // The clamp to kMaxBlock lets the loop end, since larger sizes were refused above.
    kiv_atom_long cap = b->b_store.capacity < kInitialBlock ? kInitialBlock : b->b_store.capacity;
    while (cap < size)
        cap = cap * 2 > kMaxBlock ? kMaxBlock : cap * 2;
    char *p = static_cast<char *>(sysmem_resizeptr(b->b_store.data, cap));
    if (!p)
        return false;
    // Pointer and capacity change only after the resize has succeeded, so a failure leaves the
    // fields as they were.
    b->b_store.data = p;
    b->b_store.capacity = cap;
    return true;
}

// Works in two passes: the first counts types and values, the second writes them. The block is
// thus resized at most once, before anything is moved, and a failure adds none of the atoms.
// Returns 0, or -1 when the block cannot grow; nothing to add counts as success.
int binbuf_grow(kiv_binbuf *b, kiv_atom_long n, const kiv_atom *av, bool growahead)
{
    if (!b || n <= 0 || !av)
        return 0;
    kiv_atom_long add = 0, valbytes = 0;
    for (kiv_atom_long i = 0; i < n; i++) {
        if (!binbuf_storable(av[i].type))
            continue;
        add++;
        if (binbuf_hasvalue(av[i].type))
            valbytes += 8;
    }
    if (add == 0)
        return 0;
    const kiv_atom_long count = b->b_count;
    kiv_atom_long typesize = b->b_typesize;
    // One byte more than the types for the closing zero, rounded up to eight so that the values
    // keep their eight-byte steps. With 5 atoms and 2 new ones it is 8; with 3 new ones it is 16.
    kiv_atom_long want = (count + add + 1 + 7) & ~kiv_atom_long(7);
    if (want > typesize) {
        // Adds about a quarter as spare type room, 128 becoming 160, so that long loads in pieces
        // do not move all values each time.
        if (growahead)
            want += want / 32 * 8;
        typesize = want;
    }
    const kiv_atom_long growth = typesize - b->b_typesize;
    const kiv_atom_long need = kiv_atom_long(b->b_used) + valbytes + growth;
    if (need > kMaxBlock || !binbuf_reserve(b, need)) {
        post_warning("couldn't grow binbuf to %ld", static_cast<long>(need));
        g_binbuf_append_failed = true;
        return -1;
    }
    char *d = b->b_store.data;
    if (growth > 0) {
        // The values must move up before any new type byte is written, or the longer type area
        // would overwrite them. Old and new place can overlap, hence memmove.
        std::memmove(d + typesize, d + b->b_typesize, size_t(b->b_used - b->b_typesize));
        std::memset(d + b->b_typesize, 0, size_t(growth));
    }
    // b_used includes the type area, so the end of the values moves by the same growth.
    kiv_atom_long used = kiv_atom_long(b->b_used) + growth;
    kiv_atom_long ti = count;
    for (kiv_atom_long i = 0; i < n; i++) {
        const int t = av[i].type;
        if (!binbuf_storable(t))
            continue;
        d[ti++] = char(t);
        if (binbuf_hasvalue(t)) {
            store_value(d + used, av[i]);
            used += 8;
        }
    }
    // The closing zero byte, for which the size computed above left room.
    d[ti] = 0;
    b->b_typesize = kiv_uint32(typesize);
    b->b_count = kiv_uint32(ti);
    b->b_used = kiv_uint32(used);
    b->b_store.size = used;
    return 0;
}

// Turns symbols that stand for separators and arguments into atoms of those types, in the caller's
// own array. The order of the tests matters: escapes are taken out last, so an escaped "$1" ends
// as a plain symbol and not as an argument.
void kiv_atoms_convert_symbols(kiv_atom_long ac, kiv_atom *av)
{
    for (kiv_atom_long i = 0; i < ac; i++) {
        kiv_atom *a = av + i;
        if (a->type != KIV_A_SYM || !a->w.s || !a->w.s->name)
            continue;
        const char *t = a->w.s->name;
        if (t[0] == ';') {
            a->type = KIV_A_SEMI;
            a->w.l = 0;
        } else if (t[0] == ',') {
            a->type = KIV_A_COMMA;
            a->w.l = 0;
        } else if (t[0] == '$' && t[1] >= '1' && t[1] <= '9' && t[2] == 0) {
            // "$3" becomes argument 3. "$0" matches neither this test nor the next and stays a
            // symbol.
            a->type = KIV_A_DOLLAR;
            a->w.l = t[1] - '0';
        } else if (t[0] == '$' && is_digit(t[1]) && t[2] != 0) {
            // "$1x" keeps the name "1x" without its dollar sign, which kiv_symbol_totext puts
            // back.
            a->type = KIV_A_DOLLSYM;
            a->w.s = gensym(t + 1);
        } else if (std::strchr(t, '\\')) {
            a->w.s = gensym(unescape(t).c_str());
        }
    }
}

// ---- text form ----

void kiv_symbol_totext(std::string &out, const char *name, bool dollarsym)
{
    if (!name)
        name = "";
    if (dollarsym) {
        // This form is never quoted, so white space gets a backslash here too.
        out += '$';
        for (const char *p = name; *p; p++) {
            if (*p == ';' || *p == ',' || *p == '\\' || *p == '"' || is_white(*p))
                out += '\\';
            out += *p;
        }
        return;
    }
    bool white = false;
    for (const char *p = name; *p && !white; p++)
        white = is_white(*p);
    // An empty name would vanish, one with white space would fall apart, and one such as "12"
    // would come back as a number; quotes prevent all three.
    if (!*name || white || reads_as_number(name)) {
        out += '"';
        for (const char *p = name; *p; p++) {
            // Inside quotes only the backslash and the quote itself are escaped; semicolons and
            // commas go out as they are.
            if (*p == '\\' || *p == '"')
                out += '\\';
            out += *p;
        }
        out += '"';
        return;
    }
    // "$" and a digit would read back as an argument reference
    if (name[0] == '$' && is_digit(name[1]))
        out += '\\';
    // Without quotes a bare semicolon or comma would end the symbol, so the name a;b is written as
    // a\;b.
    for (const char *p = name; *p; p++) {
        if (*p == ';' || *p == ',' || *p == '\\' || *p == '"')
            out += '\\';
        out += *p;
    }
}

void kiv_atoms_totext(std::string &out, kiv_atom_long ac, const kiv_atom *av)
{
    bool first = true, after_semi = false;
    char num[32];
    for (kiv_atom_long i = 0; i < ac; i++) {
        const kiv_atom &a = av[i];
        // A space goes between atoms, but not before a separator or at the start of a line. The
        // atoms set, 1, comma, 2, semicolon give "set 1, 2;" and a line end.
        if (!first && !after_semi && a.type != KIV_A_SEMI && a.type != KIV_A_COMMA)
            out += ' ';
        first = false;
        after_semi = false;
        switch (a.type) {
        case KIV_A_LONG:
            kiv_snprintf_c(num, sizeof num, "%lld", static_cast<long long>(a.w.l));
            out += num;
            break;
        case KIV_A_FLOAT:
            float_totext(out, a.w.f);
            break;
        case KIV_A_SYM:
            kiv_symbol_totext(out, a.w.s ? a.w.s->name : "", false);
            break;
        // An object appears only as its class name in parentheses; the reference itself does not
        // survive in the text.
        case KIV_A_OBJ: {
            kiv_symbol *cn = object_classname(a.w.o);
            out += '(';
            out += cn && cn->name ? cn->name : "";
            out += ')';
            break;
        }
        case KIV_A_SEMI:
            out += ";\r\n";
            // The line end just written already separates, so the next atom gets no space.
            after_semi = true;
            break;
        case KIV_A_COMMA:
            out += ',';
            break;
        case KIV_A_DOLLAR:
            kiv_snprintf_c(num, sizeof num, "$%lld", static_cast<long long>(a.w.l));
            out += num;
            break;
        case KIV_A_DOLLSYM:
            kiv_symbol_totext(out, a.w.s ? a.w.s->name : "", true);
            break;
        default:
            out += "???";
            break;
        }
    }
}

bool kiv_read_atoms_each(const char *text, kiv_atom_long len, bool (*put)(void *, const kiv_atom &), void *to)
{
    // the readers call nothing that reads atoms again, so one word per thread serves
    thread_local std::unique_ptr<char[]> word;
    char *w = word.get();
    if (!w) {
        // Allocated on a thread's first read and kept until the thread ends. The nothrow form
        // turns a lack of memory into the false returned below.
        word.reset(new (std::nothrow) char[KIV_READATOM_WORDSIZE]);
        w = word.get();
    }
    if (!w)
        return false;
    return readatom_each(w, text, len, readatom_getlegacy() != 0, put, to);
}

bool kiv_read_atoms(const char *text, kiv_atom_long len, std::vector<kiv_atom> &out)
{
    return kiv_read_atoms_each(
        text, len,
        [](void *to, const kiv_atom &a) {
            // push_back can throw when memory runs out; the catch turns that into false, so no
            // exception passes through the reader.
            try {
                static_cast<std::vector<kiv_atom> *>(to)->push_back(a);
            } catch (...) {
                return false;
            }
            return true;
        },
        &out);
}

bool kiv_text_toatoms(const char *text, kiv_atom_long len, std::vector<kiv_atom> &out)
{
    if (!text || len <= 0)
        return true;
    char *converted = nullptr;
    // The charset functions take the length as a kiv_int32, so longer text is cut at that limit.
    if (len > 0x7FFFFFFF)
        len = 0x7FFFFFFF;
    // Text that is not valid UTF-8 is taken to be Mac Roman and converted first; valid text is
    // read where it lies, its curly quotes untouched.
    if (!charset_isvalidutf8(text, kiv_int32(len), nullptr)) {
        kiv_int32 n = 0;
        converted = charset_macromantoutf8(text, kiv_int32(len), &n);
        if (!converted)
            return false;
        // curly single quotes of old text stand for double quotes
        kiv_int32 o = 0;
        // Rewrites in place: o never overtakes i, because three bytes (E2 80 98 or E2 80 99)
        // shrink to one and the others are copied one for one.
        for (kiv_int32 i = 0; i < n; i++) {
            if (i + 2 < n && static_cast<unsigned char>(converted[i]) == 0xE2 &&
                static_cast<unsigned char>(converted[i + 1]) == 0x80 &&
                (static_cast<unsigned char>(converted[i + 2]) == 0x98 ||
                 static_cast<unsigned char>(converted[i + 2]) == 0x99)) {
                converted[o++] = '"';
                // Together with the loop's own step this passes all three bytes of the quote.
                i += 2;
            } else {
                converted[o++] = converted[i];
            }
        }
        converted[o] = 0;
        text = converted;
        len = o;
    }
    const bool ok = kiv_read_atoms(text, len, out);
    // Freed only after the read, as text points into this block when a conversion took place.
    sysmem_freeptr(converted);
    return ok;
}

// ---- exported ----

extern "C" KIV_EXPORT kiv_binbuf *binbuf_new(void)
{
    kiv_class *c = bb_class();
    if (!c)
        return nullptr;
    auto *b = static_cast<kiv_binbuf *>(object_alloc(c));
    if (!b)
        return nullptr;
    b->b_store.data = static_cast<char *>(sysmem_newptrclear(kInitialBlock));
    if (!b->b_store.data) {
        freeobject(b);
        return nullptr;
    }
    b->b_store.capacity = kInitialBlock;
    // Sets the counts for a block that is already there; capacity stays at kInitialBlock while the
    // used size starts at 8.
    empty(b);
    return b;
}

extern "C" KIV_EXPORT void binbuf_reset(kiv_binbuf *b)
{
    if (b)
        empty(b);
}

extern "C" KIV_EXPORT kiv_atom_long binbuf_getnatom(kiv_binbuf *b)
{
    return b ? b->b_count : 0;
}

extern "C" KIV_EXPORT kiv_err binbuf_append(kiv_binbuf *b, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    (void)s;
    if (!b)
        return KIV_ERR_GENERIC;
    if (ac <= 0 || !av)
        return KIV_ERR_NONE;
    // Changes the caller's atoms: a ";" symbol in av is a KIV_A_SEMI when the call returns.
    kiv_atoms_convert_symbols(ac, av);
    return binbuf_grow(b, ac, av, false) == 0 ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT kiv_err binbuf_set(kiv_binbuf *b, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    if (!b)
        return KIV_ERR_GENERIC;
    // The old content goes first, even when there are no atoms to put in its place or the append
    // fails.
    empty(b);
    return binbuf_append(b, s, ac, av);
}

extern "C" KIV_EXPORT void binbuf_insert(kiv_binbuf *b, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    (void)s;
    if (!b || ac < 1 || !av)
        return;
    if (ac > KIV_BINBUF_MAXMESSAGE) {
        post_warning("message too long");
        ac = KIV_BINBUF_MAXMESSAGE;
    }
    // A copy, so the caller's atoms stay as they are, unlike in binbuf_append; it also makes room
    // for the semicolon.
    std::vector<kiv_atom> atoms(av, av + ac);
    for (kiv_atom &a : atoms) {
        if (a.type != KIV_A_SYM || !a.w.s || !a.w.s->name)
            continue;
        const char *t = a.w.s->name;
        // Here "#" marks an argument: "#1" becomes argument 1 and "#1foo" a KIV_A_DOLLSYM named
        // "1foo", while "#12" stays a symbol. Unlike "$0" in binbuf_append, "#0" does become an
        // argument.
        if (t[0] != '#' || !is_digit(t[1]))
            continue;
        if (t[2] == 0) {
            a.type = KIV_A_DOLLAR;
            a.w.l = t[1] - '0';
        } else if (!is_digit(t[2])) {
            a.type = KIV_A_DOLLSYM;
            a.w.s = gensym(t + 1);
        }
    }
    // Added after the cut, so that even a shortened message is closed.
    kiv_atom semi;
    semi.type = KIV_A_SEMI;
    semi.w.l = 0;
    atoms.push_back(semi);
    // The function returns nothing, so a failure shows only in the posted warning and in
    // g_binbuf_append_failed.
    binbuf_grow(b, kiv_atom_long(atoms.size()), atoms.data(), false);
}

extern "C" KIV_EXPORT void binbuf_vinsert(kiv_binbuf *b, const char *fmt, ...)
{
    if (!b || !fmt || !*fmt)
        return;
    // 32 atoms on the stack, then a block that grows with the format; one past
    // binbuf_insert's cut is enough for it to warn and cut
    constexpr size_t kLimit = KIV_BINBUF_MAXMESSAGE + 1;
    kiv_atom local[32];
    std::vector<kiv_atom> big;
    size_t k = 0;
    // The first 32 atoms go into local. The 33rd copies them into big, which from then on holds
    // the whole message, so the final call picks one array or the other by k alone.
    auto put = [&](const kiv_atom &a) {
        if (k < 32) {
            local[k++] = a;
            return;
        }
        if (big.empty())
            big.assign(local, local + 32);
        big.push_back(a);
        k++;
    };
    va_list ap;
    va_start(ap, fmt);
    kiv_atom a;
    try {
        for (const char *p = fmt; *p && k < kLimit; p++) {
            switch (*p) {
            case 'l':
                // The argument is fetched as an int, so callers must pass an int for "l".
                atom_setlong(&a, va_arg(ap, int));
                put(a);
                break;
            case 'f':
                // Variadic floats arrive as doubles; the cast brings the value down to float
                // precision.
                atom_setfloat(&a, static_cast<float>(va_arg(ap, double)));
                put(a);
                break;
            case 's':
                atom_setsym(&a, va_arg(ap, kiv_symbol *));
                put(a);
                break;
            case 'o':
                atom_setobj(&a, va_arg(ap, void *));
                put(a);
                break;
            // Other characters, such as spaces in the format, are skipped and consume no argument.
            default:
                break;
            }
        }
    } catch (...) {
        // va_end must run on this path too; the message is dropped as a whole.
        va_end(ap);
        return;
    }
    va_end(ap);
    if (k > 0)
        binbuf_insert(b, nullptr, kiv_atom_long(k), k > 32 ? big.data() : local);
}

extern "C" KIV_EXPORT void binbuf_inshandle(kiv_binbuf *b, kiv_handle h, kiv_atom_long count)
{
    if (!b || !h || count <= 0)
        return;
    // The handle is read as 32-bit integers, so its byte size over 4 bounds the count.
    const kiv_atom_long have = sysmem_handlesize(h) / 4;
    if (count > have)
        count = have;
    kiv_atom block[128];
    // Converts 128 integers at a time in a fixed array on the stack. If one piece cannot be
    // stored, the pieces before it stay in the buffer.
    for (kiv_atom_long i = 0; i < count; i += 128) {
        const kiv_atom_long m = std::min<kiv_atom_long>(128, count - i);
        for (kiv_atom_long k = 0; k < m; k++) {
            int32_t v;
            std::memcpy(&v, h->data + (i + k) * 4, 4);
            atom_setlong(block + k, v);
        }
        if (binbuf_grow(b, m, block, true) != 0)
            return;
    }
}

extern "C" KIV_EXPORT int binbuf_getatom(kiv_binbuf *b, kiv_atom_long *ti, kiv_atom_long *vo, kiv_atom *a)
{
    if (!b || !ti || !vo || !a)
        return 1;
    // At the end the atom becomes KIV_A_END and the result is 1, with ti and vo unmoved; callers
    // therefore loop while the result is 0.
    if (!atom_at(b, *ti, *vo, a)) {
        a->type = KIV_A_END;
        a->w.l = 0;
        return 1;
    }
    *ti += 1;
    // The two cursors advance together, vo only past types that have a value; if they fell out of
    // step, later values would go to the wrong atoms.
    if (binbuf_hasvalue(a->type))
        *vo += 8;
    return 0;
}

extern "C" KIV_EXPORT kiv_err binbuf_delete(kiv_binbuf *b, kiv_atom_long fromtype, kiv_atom_long totype,
                                            kiv_atom_long fromvalue, kiv_atom_long tovalue)
{
    if (!b || fromtype < 0 || totype < fromtype || totype > kiv_atom_long(b->b_count))
        return KIV_ERR_GENERIC;
    // the value offsets follow from the type indices; wrong ones are refused
    const kiv_atom_long fv = value_offset_of(b, fromtype), tv = value_offset_of(b, totype);
    if (fv != fromvalue || tv != tovalue)
        return KIV_ERR_GENERIC;
    if (totype == fromtype)
        return KIV_ERR_NONE;
    char *d = b->b_store.data;
    // The extra byte carries the closing zero along with the types that stay.
    std::memmove(d + fromtype, d + totype, size_t(b->b_count - totype) + 1);
    char *v = values(b);
    const kiv_atom_long vused = kiv_atom_long(b->b_used) - b->b_typesize;
    // b_typesize stays the same, so the values after the gap only close up within their own area.
    // If index 1 of three atoms with values goes, fv is 8, tv is 16 and the last eight bytes move
    // to offset 8.
    std::memmove(v + fv, v + tv, size_t(vused - tv));
    b->b_count -= kiv_uint32(totype - fromtype);
    b->b_used -= kiv_uint32(tv - fv);
    b->b_store.size = b->b_used;
    // With no atoms left, the type area also shrinks back to its starting size.
    if (b->b_count == 0)
        empty(b);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err binbuf_totext(kiv_binbuf *b, kiv_handle h, kiv_atom_long *size)
{
    if (!b || !h)
        return 1;
    std::string text;
    // Both the vector and the string can throw for lack of memory; this exported function answers
    // with 1 instead.
    try {
        std::vector<kiv_atom> atoms;
        atoms.reserve(b->b_count);
        kiv_atom a;
        kiv_atom_long ti = 0, vo = 0;
        while (!binbuf_getatom(b, &ti, &vo, &a))
            atoms.push_back(a);
        kiv_atoms_totext(text, kiv_atom_long(atoms.size()), atoms.data());
    } catch (...) {
        return 1;
    }
    const kiv_atom_long n = kiv_atom_long(text.size());
    // Asks for one byte more to write a NUL after the text; the second resize sets the size back
    // to n, so the NUL is not counted.
    if (sysmem_resizehandle(h, n + 1) != 0)
        return 1;
    std::memcpy(h->data, text.data(), size_t(n));
    h->data[n] = 0;
    sysmem_resizehandle(h, n);
    if (size)
        *size = n;
    return 0;
}

namespace {

kiv_err add_text(kiv_binbuf *b, const char *text, kiv_atom_long len, bool keep_separators)
{
    std::vector<kiv_atom> atoms;
    if (!kiv_text_toatoms(text, len, atoms)) {
        // A failure here or below empties the whole buffer, including atoms that were there before
        // the call.
        empty(b);
        return 1;
    }
    static kiv_symbol *s_semi = gensym(";"), *s_comma = gensym(",");
    // binbuf_addtext_ptr comes this way: its semicolons and commas are stored as ordinary symbols,
    // while binbuf_text_ptr keeps them as separators.
    if (!keep_separators)
        for (kiv_atom &a : atoms)
            if (a.type == KIV_A_SEMI || a.type == KIV_A_COMMA)
                atom_setsym(&a, a.type == KIV_A_SEMI ? s_semi : s_comma);
    // Feeds the atoms in pieces of at most KIV_BINBUF_MAXMESSAGE, with spare type room asked for
    // since more pieces may follow.
    for (size_t i = 0; i < atoms.size(); i += KIV_BINBUF_MAXMESSAGE) {
        const size_t m = std::min<size_t>(KIV_BINBUF_MAXMESSAGE, atoms.size() - i);
        if (binbuf_grow(b, kiv_atom_long(m), atoms.data() + i, true) != 0) {
            empty(b);
            return 1;
        }
    }
    return 0;
}

} // namespace

extern "C" KIV_EXPORT kiv_err binbuf_text_ptr(kiv_binbuf *b, const char *text, kiv_atom_long len)
{
    if (!b)
        return 1;
    empty(b);
    return add_text(b, text, len, true);
}

extern "C" KIV_EXPORT kiv_err binbuf_addtext_ptr(kiv_binbuf *b, const char *text, kiv_atom_long len)
{
    if (!b)
        return 1;
    return add_text(b, text, len, false);
}

extern "C" KIV_EXPORT kiv_err binbuf_text(kiv_binbuf *b, char **texthandle, kiv_atom_long len)
{
    // The first word of the handle is the text pointer. Without a text the length becomes 0, which
    // reads as empty text and succeeds.
    const char *text = texthandle ? *texthandle : nullptr;
    return binbuf_text_ptr(b, text, text ? len : 0);
}

extern "C" KIV_EXPORT kiv_err binbuf_addtext(kiv_binbuf *b, char **texthandle, kiv_atom_long len)
{
    const char *text = texthandle ? *texthandle : nullptr;
    return binbuf_addtext_ptr(b, text, text ? len : 0);
}

extern "C" KIV_EXPORT kiv_err binbuf_gethandle(kiv_binbuf *b, kiv_handle *h, kiv_atom_long *count, kiv_symbol *s)
{
    if (!b || !h)
        return 1;
    kiv_atom a;
    kiv_atom_long ti = 0, vo = 0;
    // The buffer must open with the symbol s itself; gensym gives one pointer per name, so
    // comparing pointers is enough.
    if (binbuf_getatom(b, &ti, &vo, &a) || a.type != KIV_A_SYM || a.w.s != s)
        return 1;
    std::vector<int32_t> v;
    bool extra = false;
    while (!binbuf_getatom(b, &ti, &vo, &a)) {
        // The first atom that is not a long, a closing semicolon included, ends the table and
        // causes the warning; the numbers before it are still returned.
        if (a.type != KIV_A_LONG) {
            extra = true;
            break;
        }
        // Each long is cut to 32 bits. The atoms table 1 2 3 give a 12-byte handle and a count of
        // 3, and the handle passes to the caller.
        v.push_back(int32_t(a.w.l));
    }
    if (extra)
        post_warning("extra baggage after table");
    *h = sysmem_newhandle(kiv_atom_long(v.size()) * 4);
    if (!*h)
        return 1;
    if (!v.empty())
        std::memcpy((*h)->data, v.data(), v.size() * 4);
    if (count)
        *count = kiv_atom_long(v.size());
    return 0;
}

extern "C" KIV_EXPORT void *binbuf_istable(kiv_binbuf *b, kiv_handle *h, kiv_atom_long *count)
{
    if (!b)
        return nullptr;
    static kiv_symbol *const s_table = gensym("table");
    kiv_atom a;
    kiv_atom_long ti = 0, vo = 0;
    // A table goes out through h and count while the return value is null, the same as for no
    // result, so callers must look at *h.
    if (!binbuf_getatom(b, &ti, &vo, &a) && a.type == KIV_A_SYM && a.w.s == s_table) {
        if (h)
            binbuf_gethandle(b, h, count, s_table);
        return nullptr;
    }
    // Anything other than a table is evaluated, so this call runs the messages in the buffer.
    void *result = binbuf_eval(b, 0, nullptr, nullptr);
    // The result is returned only if it is also the newest object, as recorded behind the symbol
    // g_kiv_newest; other results give null.
    void **newest = reinterpret_cast<void **>(gensym("g_kiv_newest")->thing);
    return result && newest && *newest == result ? result : nullptr;
}

extern "C" KIV_EXPORT int binbuf_isdocument(kiv_binbuf *b)
{
    kiv_atom a;
    kiv_atom_long ti = 0, vo = 0;
    if (!b || binbuf_getatom(b, &ti, &vo, &a) || a.type != KIV_A_SYM || !a.w.s)
        return 0;
    // Looks at the first atom only: one of these four symbols in front marks a document, whatever
    // follows.
    static kiv_symbol *const names[] = {gensym("kiv"), gensym("#N"), gensym("new"), gensym("table")};
    for (kiv_symbol *n : names)
        if (a.w.s == n)
            return 1;
    return 0;
}

namespace {

// Fits binbuf_set to the method signature; its error code is dropped, as m_append does with that
// of binbuf_append.
void *m_set(kiv_binbuf *b, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    binbuf_set(b, s, ac, av);
    return nullptr;
}

void *m_append(kiv_binbuf *b, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    binbuf_append(b, s, ac, av);
    return nullptr;
}

kiv_class *bb_class()
{
    // Runs once per process, with other threads waiting for it to end. If class_new fails, g_class
    // stays null, no second try is made, and binbuf_new returns null from then on.
    std::call_once(g_once, [] {
        kiv_class *c = class_new("binbuf", reinterpret_cast<kiv_method>(binbuf_new),
                                 reinterpret_cast<kiv_method>(binbuf_free), sizeof(kiv_binbuf), nullptr, 0);
        if (!c)
            return;
        c->c_tiny = 1; // the legacy two-word header
        class_addmethod(c, reinterpret_cast<kiv_method>(m_set), "set", KIV_A_GIMME, 0);
        class_addmethod(c, reinterpret_cast<kiv_method>(m_append), "append", KIV_A_GIMME, 0);
        // Published last, when both methods have been added.
        g_class = c;
    });
    return g_class;
}

} // namespace

// Makes the legacy class "binbuf" (also made on first use).
extern "C" KIV_EXPORT void binbuf_initclass(void)
{
    bb_class();
}
