// Atom lists as text (atom_gettext), text as atoms (atom_setparse), and C
// values packed into atoms and out of them by format codes.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_readatom.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/symbols/atomtext_private.h"
#include "kernel/symbols/cformat.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Converts atoms to text, text to atoms, and C arguments to and from atoms. For text, atom_gettext
// joins what atom_text appends for each atom; in the other direction, atom_setparse has parse run
// the atom reader over the string. atom_vsetformat walks a format string and collects atoms
// through Room, and atom_getformat walks one to spread atoms over the caller's variables. The
// functions that build a result share a convention: a positive count with a non-null pointer means
// a buffer of the caller, filled as far as it goes; otherwise the result goes into a new sysmem
// block.
constexpr kiv_atom_long kParseMax = 0x100000;
// Limit on the atoms atom_vsetformat collects when it allocates the result itself: of an 'X' array
// with 3000 elements, the first 2048 are kept.
constexpr kiv_atom_long kFormatRoom = 2048;

void float_text(std::string &out, double f, kiv_atom_long flags)
{
    // The largest double has 309 digits before the point; with sign, point and 12 decimals that is
    // 323 characters, so 512 holds any value.
    char buf[512];
    // With both precision flags set, the 12 decimals win. The call below formats in the "C"
    // locale, so the decimal mark is a point and not the user's comma.
    const char *fmt = (flags & KIV_GETTEXT_FLOAT_12) ? "%.12f" : (flags & KIV_GETTEXT_FLOAT_2) ? "%.2f" : "%f";
    kiv_snprintf_c(buf, sizeof buf, fmt, f);
    size_t n = std::strlen(buf);
    // Cuts trailing zeros but stops at the point, which stays: 1.5 goes from "1.500000" to "1.5",
    // and 2.0 from "2.000000" to "2.", still distinct from the long 2.
    if (!(flags & KIV_GETTEXT_KEEP_ZEROS))
        while (n > 1 && buf[n - 1] == '0')
            n--;
    out.append(buf, n);
}

void quoted(std::string &out, const char *prefix, const char *t)
{
    out += '"';
    out += prefix;
    for (; *t; t++) {
        // A bare quote would end the quoted text early, and a bare backslash would escape what
        // follows it. The prefix is written before this loop and so is not escaped.
        if (*t == '"' || *t == '\\')
            out += '\\';
        out += *t;
    }
    out += '"';
}

// Picks one of three spellings: quoted, raw, or with backslashes. The quote flag goes before the
// raw flag. With neither, white space in the name forces quotes, so "a b" stays one word, while
// "a,b" becomes a\,b.
void symbol_text(std::string &out, kiv_symbol *s, bool dollarsym, kiv_atom_long flags)
{
    if (!s || !s->name) {
        out += "<unknown>";
        return;
    }
    const char *t = s->name;
    // An empty symbol adds nothing, not even quotes or the dollar prefix. atom_gettext still
    // writes its separators, so the atoms 1, empty symbol, 2 give "1", two spaces and "2".
    if (!*t)
        return;
    const char *prefix = dollarsym ? "$" : "";
    if (flags & KIV_GETTEXT_SYM_QUOTE) {
        quoted(out, prefix, t);
    } else if (flags & KIV_GETTEXT_SYM_RAW) {
        out += prefix;
        out += t;
    } else if (std::strpbrk(t, " \t\n\v\f\r")) { // any white space the reader splits on
        quoted(out, prefix, t);
    } else {
        out += prefix;
        for (; *t; t++) {
            // These characters have a meaning of their own in atom text, as separators, quotes,
            // escapes or arguments. The dollar written as prefix above stays bare, which keeps it
            // apart from a dollar inside the name.
            if (*t == '"' || *t == '\\' || *t == ',' || *t == ';' || *t == '$')
                out += '\\';
            out += *t;
        }
    }
}

// Lets the object describe itself if it has a getvaluetext method, and falls back to its class
// name when there is no such method or it gives no text. With no class name either, nothing is
// appended.
void object_text(std::string &out, void *o)
{
    if (!o || object_isnogood(o)) {
        out += "<nogood_object>";
        return;
    }
    static kiv_symbol *s_getvaluetext = gensym("getvaluetext");
    if (zgetfn(o, s_getvaluetext)) {
        // Size 0 and a null pointer ask the method to allocate, the same convention as in
        // atom_gettext.
        kiv_atom_long size = 0;
        char *text = nullptr;
        object_method(o, s_getvaluetext, &size, &text);
        if (text) {
            out += text;
            // The text belongs to this function once the method has returned it, so it is freed
            // after the copy.
            sysmem_freeptr(text);
            return;
        }
    }
    kiv_symbol *cn = object_classname(o);
    if (cn && cn->name)
        out += cn->name;
}

void atom_text(std::string &out, const kiv_atom &a, kiv_atom_long flags)
{
    // Enough for the longest case: a dollar, a 64-bit number of up to 20 characters with its sign,
    // and the terminator make 22.
    char num[32];
    switch (a.type) {
    case KIV_A_LONG:
        // to_chars writes no terminator, so the end pointer it returns sets the length.
        out.append(num, std::to_chars(num, num + sizeof num, static_cast<long long>(a.w.l)).ptr);
        break;
    case KIV_A_FLOAT:
        float_text(out, a.w.f, flags);
        break;
    case KIV_A_SYM:
        symbol_text(out, a.w.s, false, flags);
        break;
    case KIV_A_DOLLSYM:
        symbol_text(out, a.w.s, true, flags);
        break;
    case KIV_A_OBJ:
        object_text(out, a.w.o);
        break;
    case KIV_A_SEMI:
        out += ';';
        break;
    case KIV_A_COMMA:
        out += ',';
        break;
    case KIV_A_DOLLAR:
        kiv_snprintf_c(num, sizeof num, "$%lld", static_cast<long long>(a.w.l));
        out += num;
        break;
    default:
        out += "<unknown>";
        break;
    }
}

// Reads atoms of text into av (at most max): the count. With a null av only counts.
kiv_atom_long parse(const char *text, kiv_atom *av, kiv_atom_long max, char *word)
{
    // The reader works by position and length; pos starts at 0 and must be moved on by each call,
    // or the loop would read the same atom again.
    const kiv_atom_long len = kiv_atom_long(std::strlen(text));
    const bool legacy = readatom_getlegacy() != 0;
    kiv_atom_long pos = 0, n = 0;
    kiv_atom a;
    // The limit is tested before the reader runs, so av[n] stays inside the array. A negative max
    // means no limit. word is scratch space for the reader and must hold KIV_READATOM_WORDSIZE
    // characters, as atom_setparse provides.
    while ((max < 0 || n < max) && (legacy ? readatom_legacy(word, text, &pos, len, &a, 0)
                                           : readatom_flags(word, text, &pos, len, &a, 0))) {
        if (av)
            av[n] = a;
        n++;
    }
    return n;
}

// The atoms a format code writes, bounded by the room left.
class Room {
public:
    // Borrows the array and does not free it. The caller keeps it alive and makes sure it has cap
    // elements.
    Room(kiv_atom *av, kiv_atom_long cap) : m_av(av), m_cap(cap) {}
    bool full() const { return m_n >= m_cap; }
    void put(const kiv_atom &a)
    {
        // An atom that no longer fits is dropped without an error, so the builders need no check
        // of their own before each write.
        if (m_n < m_cap)
            m_av[m_n++] = a;
    }
    void put_long(kiv_atom_long v)
    {
        kiv_atom a;
        atom_setlong(&a, v);
        put(a);
    }
    void put_float(double v)
    {
        kiv_atom a;
        atom_setfloat(&a, v);
        put(a);
    }
    void put_sym(kiv_symbol *s)
    {
        kiv_atom a;
        atom_setsym(&a, s);
        put(a);
    }
    void put_obj(void *o)
    {
        kiv_atom a;
        atom_setobj(&a, o);
        put(a);
    }
    // Copies atoms that a builder allocated, then frees them.
    void take(kiv_atom_long ac, kiv_atom *av)
    {
        // With room for one more atom and three delivered, the first is copied and the other two
        // are dropped by put.
        for (kiv_atom_long i = 0; av && i < ac; i++)
            put(av[i]);
        // Runs however many atoms fitted, since nobody else holds the builder's block.
        sysmem_freeptr(av);
    }
    kiv_atom_long count() const { return m_n; }

private:
    kiv_atom *m_av;
    kiv_atom_long m_cap;
    kiv_atom_long m_n = 0;
};

// Stands in for a null C string in the 'z' and 'Z' codes, so that each such argument still yields
// an atom and later ones keep their positions.
kiv_symbol *null_text_sym()
{
    static kiv_symbol *s = gensym("<NULL>");
    return s;
}

} // namespace

// Opens the file-local conversion to other kernel code. It adds no separator and catches nothing:
// if the string cannot grow, the exception reaches the caller, unlike in atom_gettext.
void atom_text_append(std::string &out, const kiv_atom &a, kiv_atom_long flags)
{
    atom_text(out, a, flags);
}

// Both *size and *text are read before they are written, so the caller must set them first, to 0
// and null for a new block. That block is then the caller's to release with sysmem_freeptr.
extern "C" KIV_EXPORT kiv_err atom_gettext(kiv_atom_long ac, const kiv_atom *av, kiv_atom_long *size, char **text,
                                           kiv_atom_long flags)
{
    if (ac < 0 || !size || !text)
        return KIV_ERR_GENERIC;
    const bool caller_buffer = *size > 0 && *text;
    std::string out;
    if (ac > 0) {
        if (!av)
            return KIV_ERR_GENERIC;
        // Growing the string can throw, and the exception must not cross the C interface. It
        // becomes an error code, with *size and *text left as they were.
        try {
            // Guesses 64 bytes an atom, so 3 atoms reserve 256 bytes. From 16384 atoms on, the
            // guess is held at 1 MiB, and the string grows past that only if the text needs it.
            out.reserve(size_t(ac) * 64 + 64 > 1 << 20 ? 1 << 20 : size_t(ac) * 64 + 64);
            for (kiv_atom_long i = 0; i < ac; i++) {
                atom_text(out, av[i], flags);
                // No separator goes in front of a comma atom, so 1, comma, 2 reads "1, 2" and not
                // "1 , 2".
                if (i + 1 < ac && av[i + 1].type != KIV_A_COMMA)
                    out += (flags & KIV_GETTEXT_COMMA_SEP) ? ", " : " ";
            }
        } catch (...) {
            return KIV_ERR_GENERIC;
        }
    }
    if (caller_buffer) {
        // Cuts the text to leave one byte for the terminator: with *size 4, "1 2 3" becomes "1 2".
        // The call still reports success and *size is unchanged, so the cut does not show in the
        // result.
        const size_t n = out.size() < size_t(*size - 1) ? out.size() : size_t(*size - 1);
        std::memcpy(*text, out.data(), n);
        (*text)[n] = 0;
        return KIV_ERR_NONE;
    }
    char *r = static_cast<char *>(sysmem_newptr(kiv_atom_long(out.size()) + 1));
    if (!r)
        return KIV_ERR_GENERIC;
    // The size reported for a new block counts the terminator, 6 for "1 2 3". An empty list is the
    // exception: it gets a one-byte block holding "" but reports 0.
    std::memcpy(r, out.c_str(), out.size() + 1);
    *text = r;
    *size = ac == 0 ? 0 : kiv_atom_long(out.size()) + 1;
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err atom_setparse(kiv_atom_long *ac, kiv_atom **av, const char *text)
{
    if (!ac || !av)
        return KIV_ERR_NONE;
    // Empty text is a valid list of no atoms. *av is not touched here, so callers must go by *ac
    // and not by the pointer.
    if (!text || !*text) {
        *ac = 0;
        return KIV_ERR_NONE;
    }
    std::unique_ptr<char[]> word(new (std::nothrow) char[KIV_READATOM_WORDSIZE]);
    if (!word) {
        *ac = 0;
        return KIV_ERR_OUT_OF_MEM;
    }
    // A caller's array takes at most *ac atoms; the rest of the text is not read, and *ac becomes
    // the number stored.
    if (*ac > 0 && *av) {
        *ac = parse(text, *av, *ac, word.get());
        return KIV_ERR_NONE;
    }
    // First of two passes: this one only counts, so that the block can be allocated at its exact
    // size. Text with more than 1048576 atoms is cut at that number.
    kiv_atom_long n = parse(text, nullptr, kParseMax, word.get());
    if (n == 0) {
        *ac = 0;
        return KIV_ERR_NONE;
    }
    // From here the block goes to the caller, who frees it. The second pass is bounded by n, so it
    // cannot write past the end, and its own count is the one reported.
    auto *out = static_cast<kiv_atom *>(sysmem_newptr(n * kiv_atom_long(sizeof(kiv_atom))));
    if (!out) {
        *ac = 0;
        return KIV_ERR_OUT_OF_MEM;
    }
    *ac = parse(text, out, n, word.get());
    *av = out;
    return KIV_ERR_NONE;
}

// Each code takes its arguments from ap in order, so format and arguments must agree in number and
// type. The walk ends at the end of the format or when the room is full, and arguments after that
// are not read. A null format counts as empty.
kiv_err atom_vsetformat(kiv_atom_long *ac, kiv_atom **av, const char *fmt, va_list ap)
{
    if (!ac || !av)
        return KIV_ERR_INVALID_PTR;
    // Decided once, before *ac is overwritten, because the end of the function needs the same
    // answer.
    const bool caller = *ac > 0 && *av;
    std::unique_ptr<kiv_atom[]> work;
    if (!caller) {
        work.reset(new (std::nothrow) kiv_atom[kFormatRoom]);
        if (!work)
            return KIV_ERR_OUT_OF_MEM;
    }
    // A caller's array is written in place; otherwise the atoms gather in work, and only the part
    // in use is copied to sysmem at the end.
    Room room(caller ? *av : work.get(), caller ? *ac : kFormatRoom);
    for (const char *p = fmt ? fmt : ""; *p && !room.full(); p++) {
        switch (*p) {
        case 'c':
        case 'l':
            // Variable arguments narrower than int arrive as int, so a char and an int are read
            // alike. A 64-bit value needs 'x', which takes a long long.
            room.put_long(va_arg(ap, int));
            break;
        case 'x':
            room.put_long(va_arg(ap, long long));
            break;
        case 'd':
        case 'f':
            // A float passed as a variable argument arrives as a double, so 'f' and 'd' share this
            // read.
            room.put_float(va_arg(ap, double));
            break;
        case 's':
            room.put_sym(va_arg(ap, kiv_symbol *));
            break;
        case 'z': {
            const char *t = va_arg(ap, const char *);
            room.put_sym(t ? gensym(t) : null_text_sym());
            break;
        }
        case 'o':
            room.put_obj(va_arg(ap, void *));
            break;
        case 'a': {
            const kiv_atom *a = va_arg(ap, const kiv_atom *);
            if (a)
                room.put(*a);
            else
                room.put_long(0);
            break;
        }
        case 'A': case 'C': case 'L': case 'X': case 'F': case 'D': case 'S': case 'O': case 'Z': {
            // Upper-case codes take two arguments, an int count and then the array. Both are read
            // before any test, so a null array or a count of zero leaves the next code's arguments
            // in line.
            const int n = va_arg(ap, int);
            const void *arr = va_arg(ap, const void *);
            if (*p == 'L')
                post_warning("atom_setformat: warning! 'L' is ambiguous!");
            // A negative count writes nothing, and a full room ends the copying before the array
            // does.
            for (int i = 0; i < n && !room.full(); i++) {
                switch (*p) {
                case 'A':
                    if (arr)
                        room.put(static_cast<const kiv_atom *>(arr)[i]);
                    break;
                case 'C':
                    if (arr)
                        room.put_long(static_cast<const unsigned char *>(arr)[i]);
                    break;
                case 'L':
                    if (arr)
                        room.put_long(static_cast<const kiv_int32 *>(arr)[i]);
                    break;
                case 'X':
                    if (arr)
                        room.put_long(static_cast<const kiv_atom_long *>(arr)[i]);
                    break;
                case 'F':
                    if (arr)
                        room.put_float(static_cast<const float *>(arr)[i]);
                    break;
                case 'D':
                    if (arr)
                        room.put_float(static_cast<const double *>(arr)[i]);
                    break;
                case 'S':
                    if (arr)
                        room.put_sym(static_cast<kiv_symbol *const *>(arr)[i]);
                    break;
                case 'O':
                    if (arr)
                        room.put_obj(static_cast<void *const *>(arr)[i]);
                    break;
                case 'Z': {
                    // A null array counts as n null strings: 'Z' with 3 and null gives three
                    // <NULL> symbols.
                    const char *t = arr ? static_cast<const char *const *>(arr)[i] : nullptr;
                    room.put_sym(t ? gensym(t) : null_text_sym());
                    break;
                }
                }
                // For the other codes a null array writes nothing, so one round is enough to leave
                // the loop.
                if (!arr && *p != 'Z')
                    break;
            }
            break;
        }
        case '@': {
            kiv_symbol *name = va_arg(ap, kiv_symbol *);
            void *obj = va_arg(ap, void *);
            kiv_atom_long n = 0;
            kiv_atom *v = nullptr;
            // The zero count and null pointer ask for a new block, here and in the three cases
            // below; take then copies what fits and frees it. If the call fails, the code adds no
            // atoms and the walk goes on.
            if (object_attr_getvalueof(obj, name, &n, &v) == KIV_ERR_NONE)
                room.take(n, v);
            break;
        }
        case 'b': {
            kiv_binbuf *b = va_arg(ap, kiv_binbuf *);
            kiv_atom_long n = 0;
            kiv_atom *v = nullptr;
            if (atom_setbinbuf(&n, &v, b) == KIV_ERR_NONE)
                room.take(n, v);
            break;
        }
        case 'p': {
            const char *t = va_arg(ap, const char *);
            kiv_atom_long n = 0;
            kiv_atom *v = nullptr;
            if (atom_setparse(&n, &v, t) == KIV_ERR_NONE)
                room.take(n, v);
            break;
        }
        case 'v': {
            void *obj = va_arg(ap, void *);
            kiv_atom_long n = 0;
            kiv_atom *v = nullptr;
            if (atom_setobjval(&n, &v, obj) == KIV_ERR_NONE)
                room.take(n, v);
            break;
        }
        // Other characters, such as spaces between codes, take no argument.
        default:
            break;
        }
    }
    const kiv_atom_long n = room.count();
    if (!caller) {
        // A result of no atoms gives a null pointer and count 0, with nothing to free.
        kiv_atom *out = nullptr;
        if (n > 0) {
            // This block is exactly n atoms long. work is freed on return, so its address must not
            // be handed out.
            out = static_cast<kiv_atom *>(sysmem_newptr(n * kiv_atom_long(sizeof(kiv_atom))));
            if (!out) {
                *ac = 0;
                return KIV_ERR_OUT_OF_MEM;
            }
            std::memcpy(out, work.get(), size_t(n) * sizeof(kiv_atom));
        }
        *av = out;
    }
    *ac = n;
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err atom_setformat(kiv_atom_long *ac, kiv_atom **av, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    // The va_list is opened and closed in this function, as the language requires; the walk
    // through it happens in atom_vsetformat.
    const kiv_err err = atom_vsetformat(ac, av, fmt, ap);
    va_end(ap);
    return err;
}

// Every format argument is a pointer to a variable. Codes for which no atom is left do not touch
// theirs, so callers can put defaults in first: "ll" with one atom sets the first variable only.
// The result is KIV_ERR_NONE even then.
extern "C" KIV_EXPORT kiv_err atom_getformat(kiv_atom_long ac, const kiv_atom *av, const char *fmt, ...)
{
    if (ac <= 0 || !av || !fmt)
        return KIV_ERR_NONE;
    va_list ap;
    va_start(ap, fmt);
    kiv_atom_long i = 0;
    for (const char *p = fmt; *p && i < ac; p++) {
        const kiv_atom *a = av + i;
        switch (*p) {
        case 'c': {
            auto *t = va_arg(ap, unsigned char *);
            // A null target skips its atom: the argument is used up and i still moves on. This
            // holds for all the codes here.
            if (t)
                *t = static_cast<unsigned char>(atom_getlong(a));
            // Keeps the low 8 bits, so 300 is stored as 44.
            i++;
            break;
        }
        case 'l': {
            auto *t = va_arg(ap, kiv_int32 *);
            if (t)
                *t = static_cast<kiv_int32>(atom_getlong(a));
            i++;
            break;
        }
        case 'x': {
            auto *t = va_arg(ap, kiv_atom_long *);
            if (t)
                *t = atom_getlong(a);
            i++;
            break;
        }
        case 'f': {
            // Pointers are not promoted as values are, so unlike in atom_vsetformat 'f' and 'd'
            // differ here: one needs a float variable, the other a double.
            auto *t = va_arg(ap, float *);
            if (t)
                *t = static_cast<float>(atom_getfloat(a));
            i++;
            break;
        }
        case 'd': {
            auto *t = va_arg(ap, double *);
            if (t)
                *t = atom_getfloat(a);
            i++;
            break;
        }
        case 's': {
            auto *t = va_arg(ap, kiv_symbol **);
            if (t)
                *t = atom_getsym(a);
            i++;
            break;
        }
        case 'z': {
            auto *t = va_arg(ap, const char **);
            if (t)
                *t = atom_getsym(a)->name;
            i++;
            break;
        }
        case 'o': {
            auto *t = va_arg(ap, void **);
            if (t)
                *t = atom_getobj(a);
            i++;
            break;
        }
        case 'a': {
            auto *t = va_arg(ap, kiv_atom *);
            if (t)
                *t = *a;
            i++;
            break;
        }
        case 'A': case 'C': case 'D': case 'F': case 'S': case 'X': case 'O': case 'L': case 'Z': {
            kiv_atom_long n = va_arg(ap, int);
            void *arr = va_arg(ap, void *);
            if (n < 0)
                n = 0;
            // Keeps the read inside the list: with 5 atoms, 2 used and 10 asked for, n becomes 3.
            // The other 7 elements of the caller's array stay as they were.
            if (n > ac - i)
                n = ac - i;
            if (*p == 'L')
                post_warning("atom_getformat: warning! 'L' is ambiguous!");
            if (arr) {
                switch (*p) {
                case 'A': atom_getatom_array(n, a, n, static_cast<kiv_atom *>(arr)); break;
                case 'C': atom_getchar_array(n, a, n, static_cast<unsigned char *>(arr)); break;
                case 'D': atom_getdouble_array(n, a, n, static_cast<double *>(arr)); break;
                case 'F': atom_getfloat_array(n, a, n, static_cast<float *>(arr)); break;
                case 'S': atom_getsym_array(n, a, n, static_cast<kiv_symbol **>(arr)); break;
                case 'X': atom_getlong_array(n, a, n, static_cast<kiv_atom_long *>(arr)); break;
                case 'O': atom_getobj_array(n, a, n, static_cast<void **>(arr)); break;
                case 'L': atom_getint32_array(n, a, n, static_cast<kiv_int32 *>(arr)); break;
                case 'Z':
                    for (kiv_atom_long k = 0; k < n; k++)
                        static_cast<const char **>(arr)[k] = atom_getsym(a + k)->name;
                    break;
                }
            }
            // Moves on by the clamped count, and also when arr is null, so a null array skips n
            // atoms.
            i += n;
            break;
        }
        default:
            break;
        }
    }
    va_end(ap);
    return KIV_ERR_NONE;
}
