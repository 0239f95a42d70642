// Message-buffer files: text files and the binary document "kivb".
//
// A "kivb" document is a 32-bit little-endian version (2 or 3) and a token
// stream. Each token byte holds a kind in its high four bits and an argument
// in its low four. Symbols and dollar-symbols share one table numbered in
// order of first appearance: a token whose index equals the table's size
// introduces the entry, and its NUL-terminated text follows the token.
//
// Every write goes to a temporary file in the final file's folder, which is
// renamed over the final file only when everything was written: a failed
// save leaves the old file byte for byte. A read that meets a bad token stops
// with an error and leaves the binbuf empty, never half-read.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_charset.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysfile.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_toolfile.h>

#include "files/file_replace.h"
#include "files/path_files_min.h"
#include "kernel/builtin.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Moves message atoms between memory and disk. Saving gathers the atoms, encodes them in memory
// through Writer or as text, and only then hands the bytes to kiv_file_save_replacing. Loading
// checks the header in open_document, lets read_tokens drive Reader to the end of the file, and
// then either fills a binbuf or evaluates the atoms as a message. Writer and Reader must number
// symbols identically, so a change to one token form has to be made in both.
constexpr kiv_uint32 kTypeKivb = 0x6B697662; // 'kivb'
constexpr kiv_uint32 kTypeText = 0x54455854; // 'TEXT'
// Shared by both directions: the writer refuses what the reader would refuse, so the two tests
// must keep the same bound.
constexpr size_t kMaxSymbolText = 4095;
constexpr kiv_atom_long kMaxTextFile = 0x7FFFFFFF;


// ---- token writer ----

void put_le(std::string &out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; i++)
        out += char((v >> (8 * i)) & 0xFF);
}

// Size of an index or a whole number in 1, 2 or 4 bytes, by its signed value.
int size_of(uint32_t u)
{
    // One byte is read back unsigned and two bytes signed, which sets these limits: 200 takes one
    // byte, 300 two, and 40000 four, because as 16 bits it would come back as -25536. A negative
    // such as -5 is 0xFFFFFFFB here, so it skips the first test and takes two bytes, FB FF.
    if (u <= 0xFF)
        return 1;
    const int32_t s = int32_t(u);
    return (s >= 32768 || s < -32768) ? 4 : 2;
}

struct Writer {
    std::unordered_map<kiv_symbol *, uint32_t> table;
    std::string out;
    const char *toolong = nullptr; // the first symbol text the reader would refuse

    void put_symbol(kiv_symbol *s, unsigned char small, unsigned char large)
    {
        // The size is taken before the insertion, so a new symbol gets the next free number,
        // starting from 0. A known symbol keeps its first number and leaves fresh false.
        auto [it, fresh] = table.try_emplace(s, uint32_t(table.size()));
        const uint32_t index = it->second;
        // The first sixteen entries fit in the token byte itself. For plain symbols, index 3 is
        // the single byte 0x73, while index 20 is 0x31 followed by 0x14.
        if (index < 16) {
            out += char(small + index);
        } else {
            const int n = size_of(index);
            out += char(large + n);
            put_le(out, index, n);
        }
        // The text must directly follow the token that introduces it, since the reader looks for
        // it there. A null symbol or name is stored as empty text.
        if (fresh) {
            const char *t = s && s->name ? s->name : "";
            const size_t n = std::strlen(t);
            // Encoding carries on after an overlong text; kivb_encode checks this pointer at the
            // end and discards the whole result.
            if (n > kMaxSymbolText && !toolong)
                toolong = t;
            out.append(t, n + 1);
        }
    }

    void put_atom(const kiv_atom &a)
    {
        switch (a.type) {
        case KIV_A_LONG: {
            if (a.w.l > INT32_MAX || a.w.l < INT32_MIN)
                post_warning("bf_putatom: atom contains value too big for binbuf!");
            // Just the low 32 bits are kept, so after the warning 4294967301 is written as 5, the
            // single byte 0x55.
            const uint32_t u = uint32_t(uint64_t(a.w.l));
            if (u < 16) {
                out += char(0x50 + u);
            } else {
                const int n = size_of(u);
                out += char(0x10 + n);
                put_le(out, u, n);
            }
            break;
        }
        case KIV_A_FLOAT: {
            // Narrowed to single precision, so a double may come back slightly changed. 1.5 has
            // the bits 0x3FC00000 and is written as 24 00 00 C0 3F.
            const float f = float(a.w.f);
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            out += char(0x24);
            put_le(out, bits, 4);
            break;
        }
        case KIV_A_SYM:
            put_symbol(a.w.s, 0x70, 0x30);
            break;
        case KIV_A_DOLLSYM:
            // Goes through the same table as plain symbols: if the symbol was already written as a
            // plain one, only its index is stored here. The different token kinds are what keep
            // the two types apart on reading.
            put_symbol(a.w.s, 0x90, 0xD0);
            break;
        case KIV_A_SEMI:
            out += char(0xA0);
            break;
        case KIV_A_COMMA:
            out += char(0xB0);
            break;
        case KIV_A_DOLLAR:
            if (a.w.l < 0 || a.w.l > 15)
                post_warning("bf_putatom: $%lld written as $%lld", static_cast<long long>(a.w.l),
                             static_cast<long long>(a.w.l & 15));
            // Four bits hold the argument, so $17 becomes 0xC1, which reads back as $1.
            out += char(0xC0 + (a.w.l & 15));
            break;
        // An atom of another type adds no bytes: it is reported and left out, and the save goes
        // on.
        default:
            post_bug("bf_putatom");
            break;
        }
    }
};

// ---- token reader ----

struct Reader {
    // Borrowed: the reader advances it but never frees it, which is left to the caller of
    // read_tokens.
    kiv_toolfile *tf;
    // Position is the index used in the file, so entries are only appended, one for each
    // introducing token, even if two of them end up as the same symbol.
    std::vector<kiv_symbol *> table;

    // The next n bytes as a little-endian number: false at the end of the file.
    bool get_le(int n, uint32_t *v)
    {
        uint32_t r = 0;
        for (int i = 0; i < n; i++) {
            const int c = toolfile_getc(tf);
            if (c < 0)
                return false;
            r |= uint32_t(c) << (8 * i);
        }
        *v = r;
        return true;
    }

    // A table entry by index: new entries read their text. Null after the error.
    kiv_symbol *symbol(uint32_t index, const char *name)
    {
        // Below the size is a known entry, equal to it introduces the next one, and above it would
        // skip entries, which the writer never does. With 5 entries, index 5 reads new text and
        // index 6 is an error.
        if (index < table.size())
            return table[index];
        if (index > table.size()) {
            error("%s: bad symbol index %u", name, static_cast<unsigned>(index));
            return nullptr;
        }
        std::string text;
        for (;;) {
            const int c = toolfile_getc(tf);
            if (c < 0) {
                error("%s: file ends inside a token", name);
                return nullptr;
            }
            if (c == 0)
                break;
            // Tested after the NUL, so a text of exactly 4095 bytes is accepted and the next byte
            // that is not NUL is refused. This also bounds memory use when a damaged file has no
            // NUL.
            if (text.size() >= kMaxSymbolText) {
                error("%s: symbol text longer than %d characters", name, int(kMaxSymbolText));
                return nullptr;
            }
            text += char(c);
        }
        kiv_symbol *s = gensym(text.c_str());
        // The text itself decides the encoding, not the version in the header: bytes that are not
        // valid UTF-8 are taken as Mac Roman.
        if (!charset_isvalidutf8(text.c_str(), -1, nullptr))
            s = charset_symbol_macromantoutf8(s);
        // The converted symbol is the one stored, so later references by index get the same symbol
        // as the first.
        table.push_back(s);
        return s;
    }

    // One token: 1 an atom, 0 the end of the file, -1 an error (posted).
    int next(kiv_atom *a, const char *name)
    {
        // Only here, between tokens, is the end of the file a normal finish. Inside a token it
        // leads to an error.
        const int c = toolfile_getc(tf);
        if (c < 0)
            return 0;
        const int kind = c >> 4, arg = c & 15;
        uint32_t v = 0;
        const bool sized = arg == 1 || arg == 2 || arg == 4;
        switch (kind) {
        case 1:
            if (!sized)
                break;
            if (!get_le(arg, &v))
                goto cut;
            // The mirror of size_of: one byte stays unsigned, so C8 gives 200, while two and four
            // bytes are sign-extended, so FB FF gives -5.
            if (arg == 1)
                atom_setlong(a, v);
            else if (arg == 2)
                atom_setlong(a, int16_t(v));
            else
                atom_setlong(a, int32_t(v));
            return 1;
        case 2: {
            if (arg != 4) {
                error("%s: unknown floating-point size", name);
                return -1;
            }
            if (!get_le(4, &v))
                goto cut;
            float f;
            std::memcpy(&f, &v, 4);
            atom_setfloat(a, f);
            return 1;
        }
        case 3:
        case 13: {
            if (!sized)
                break;
            if (!get_le(arg, &v))
                goto cut;
            // The writer uses four bytes from index 32768 up, so a two-byte index is never
            // negative in its output. A negative one turns into a huge unsigned number here, which
            // symbol() rejects as past the table.
            if (arg == 2)
                v = uint32_t(int32_t(int16_t(v)));
            kiv_symbol *s = symbol(v, name);
            if (!s)
                return -1;
            atom_setsym(a, s);
            // Set after atom_setsym, which marks the atom as a plain symbol and would otherwise
            // overwrite the type.
            if (kind == 13)
                a->type = KIV_A_DOLLSYM;
            return 1;
        }
        case 5:
            atom_setlong(a, arg);
            return 1;
        case 7:
        case 9: {
            kiv_symbol *s = symbol(uint32_t(arg), name);
            if (!s)
                return -1;
            atom_setsym(a, s);
            if (kind == 9)
                a->type = KIV_A_DOLLSYM;
            return 1;
        }
        case 10:
        case 11:
            // These two carry no argument, so 0xA0 is a semicolon but 0xA1 is reported as a bad
            // byte.
            if (arg)
                break;
            a->type = int16_t(kind == 10 ? KIV_A_SEMI : KIV_A_COMMA);
            a->w.l = 0;
            return 1;
        case 12:
            a->type = KIV_A_DOLLAR;
            a->w.l = arg;
            return 1;
        default:
            break;
        }
        error("bad file byte %d", c);
        return -1;
    cut:
        error("%s: file ends inside a token", name);
        return -1;
    }
};

} // namespace

// Reports a failed save: to the console, or with quiet to the debug channel.
#define SAVE_FAILED(...) (quiet ? (void)cpost(__VA_ARGS__) : error(__VA_ARGS__))

// Whatever stage fails, the caller gets 1; the underlying error number appears only in the posted
// message. The quiet flag changes where that message goes, not the result.
kiv_err kiv_file_save_replacing(const char *name, short path, kiv_uint32 type, const char *bytes, size_t n,
                                bool text, bool quiet)
{
    kiv_replace_stage stage = KIV_REPLACE_DONE;
    const kiv_err err = file_write_replacing(name, path, type, bytes, n, text ? 0 : -1, &stage);
    switch (stage) {
    case KIV_REPLACE_DONE:
        return 0;
    case KIV_REPLACE_CREATE:
        // The stage can report failure with a zero error code, so -1 is shown instead of "error
        // 0".
        SAVE_FAILED("%s: error %d creating file", name, int(err ? err : -1));
        break;
    case KIV_REPLACE_MEMORY:
        SAVE_FAILED("%s: out of memory before writing file", name);
        break;
    case KIV_REPLACE_WRITE:
        SAVE_FAILED("%s: error %d writing file", name, int(err));
        break;
    case KIV_REPLACE_RENAME:
        SAVE_FAILED("%s: error %d renaming file", name, int(err));
        break;
    }
    return 1;
}

#undef SAVE_FAILED

namespace {

// Opens a document and checks its header: the reader, or null after the error.
// *old is set for a file of the old format (fourth byte 1).
kiv_toolfile *open_document(const char *name, short path, int *version, bool *old, bool whole)
{
    *old = false;
    // The flag whole picks the wording of the messages and also whether an old-format file may be
    // returned. On success the caller owns the reader, placed just after the four header bytes.
    kiv_toolfile *tf = toolfile_new(name, path, 0);
    if (!tf) {
        if (whole)
            error("%s: can't open, error %d", name, -1);
        else
            error("%s: error %d opening file", name, -1);
        return nullptr;
    }
    unsigned char h[4] = {0, 0, 0, 0};
    const kiv_int32 got = toolfile_fread(tf, h, 4);
    // Has to come before the version test, since a fourth byte of 1 makes the number at least
    // 0x01000000 and would be reported as a bad magic number. *version is not set on this path.
    if (got == 4 && h[3] == 1 && !whole) {
        *old = true;
        return tf;
    }
    const uint32_t v = uint32_t(h[0]) | uint32_t(h[1]) << 8 | uint32_t(h[2]) << 16 | uint32_t(h[3]) << 24;
    if (got != 4 || (v != 2 && v != 3)) {
        if (whole)
            error("%s: can't open, bad header.", name);
        else
            error("%s: bad magic number", name);
        freeobject(tf);
        return nullptr;
    }
    *version = int(v);
    return tf;
}

} // namespace

// ---- encoding and decoding ----

// Encodes a whole document: 0, or 1 (posted) when a symbol text is longer
// than a reader takes, so that no document is saved that cannot be opened.
static kiv_err kivb_encode(const char *name, kiv_atom_long ac, const kiv_atom *av, std::string &out)
{
    Writer w;
    // The header goes into the same buffer ahead of the tokens, as 03 00 00 00. New documents get
    // version 3 even if the atoms came from a version 2 file.
    put_le(w.out, 3, 4); // symbol texts are UTF-8
    for (kiv_atom_long i = 0; i < ac; i++)
        w.put_atom(av[i]);
    // Tested before the swap, so on failure the caller's string is left as it was.
    if (w.toolong) {
        error("%s: symbol text longer than %d characters, not saved", name, int(kMaxSymbolText));
        return 1;
    }
    out.swap(w.out);
    return 0;
}

// Reads the tokens after the header: 0, or 1 after the error.
static kiv_err read_tokens(kiv_toolfile *tf, const char *name, std::vector<kiv_atom> &atoms)
{
    // The symbol table starts empty for each document, because indexes have meaning only within
    // one file.
    Reader r{tf, {}};
    kiv_atom a;
    // Growing the list or a symbol's text can throw, and the callers are C entry points, so memory
    // failures become an error code here. After any failure the list may hold the atoms read so
    // far, and callers must drop it.
    try {
        atoms.reserve(1024);
        for (;;) {
            const int got = r.next(&a, name);
            if (got == 0)
                return 0;
            if (got < 0)
                return 1;
            atoms.push_back(a);
        }
    } catch (...) {
        error("%s: can't read, out of memory", name);
        return 1;
    }
}

// ---- exported ----

extern "C" KIV_EXPORT kiv_err binbuf_write(kiv_binbuf *b, const char *name, short path, int binary)
{
    if (!b || !name || !*name)
        return 1;
    std::vector<kiv_atom> atoms;
    std::string bytes;
    try {
        kiv_atom a;
        kiv_atom_long ti = 0, vo = 0;
        atoms.reserve(size_t(binbuf_getnatom(b)));
        // ti and vo are the cursor that binbuf_getatom advances, so both must start at 0; a
        // nonzero return ends the loop. Collecting and encoding finish before the disk is touched.
        while (!binbuf_getatom(b, &ti, &vo, &a))
            atoms.push_back(a);
        if (binary) {
            if (kivb_encode(name, kiv_atom_long(atoms.size()), atoms.data(), bytes) != 0)
                return 1;
        } else {
            kiv_atoms_totext(bytes, kiv_atom_long(atoms.size()), atoms.data());
        }
    } catch (...) {
        error("%s: out of memory before writing file", name);
        return 1;
    }
    // every name, with or without a folder part, goes through a temporary file beside it
    return kiv_file_save_replacing(name, path, binary ? kTypeKivb : kTypeText, bytes.data(), bytes.size(), !binary,
                                   false);
}

extern "C" KIV_EXPORT kiv_err binbuf_read(kiv_binbuf *b, const char *name, short path, int binary)
{
    if (!b || !name)
        return 1;
    // The old contents go as soon as the arguments pass, so even a file that cannot be opened
    // leaves the binbuf empty.
    binbuf_reset(b);
    if (!binary) {
        kiv_filehandle fh = nullptr;
        kiv_err err = path_opensysfile(name, path, &fh, KIV_READ_PERM);
        if (err || !fh) {
            error("%s: can't load, error %d", name, int(err ? err : -1));
            return 1;
        }
        kiv_handle h = nullptr;
        err = sysfile_readtohandle(fh, &h);
        sysfile_close(fh);
        if (err || !h) {
            error("%s: can't load, out of memory", name);
            // In text mode 1 means the file could not be opened, and -1 that reading it into
            // memory or parsing it failed.
            return -1;
        }
        kiv_atom_long size = sysmem_handlesize(h);
        if (size > kMaxTextFile) {
            post_warning("%s: too large for binbuf to handle, truncating", name);
            size = kMaxTextFile;
        }
        err = binbuf_text(b, &h->data, size);
        sysmem_freehandle(h);
        if (err) {
            error("%s: can't load, out of memory", name);
            return -1;
        }
        return 0;
    }
    int version = 0;
    bool old = false;
    kiv_toolfile *tf = open_document(name, path, &version, &old, false);
    if (!tf)
        return old ? 1 : -1;
    if (old) {
        toolfile_loadrest(tf);
        freeobject(tf);
        error("%s: can't read old format files", name);
        return 1;
    }
    std::vector<kiv_atom> atoms;
    // The whole file is decoded before anything is added to the binbuf, which was emptied above. A
    // bad token near the end therefore cannot leave the earlier atoms behind.
    kiv_err err = read_tokens(tf, name, atoms);
    freeobject(tf);
    if (err)
        return 1;
    g_binbuf_append_failed = false;
    // Atoms go in by slices of at most KIV_BINBUF_MAXMESSAGE: twice that number plus 5 makes two
    // full slices and one of 5. The slices follow the count, not the semicolons.
    for (size_t i = 0; i < atoms.size(); i += KIV_BINBUF_MAXMESSAGE) {
        const size_t m = atoms.size() - i < KIV_BINBUF_MAXMESSAGE ? atoms.size() - i : KIV_BINBUF_MAXMESSAGE;
        if (binbuf_grow(b, kiv_atom_long(m), atoms.data() + i, true) != 0) {
            // Earlier slices may already be in, so they are removed to keep a failed read from
            // leaving part of a document.
            binbuf_reset(b);
            return 1;
        }
    }
    return 0;
}

extern "C" KIV_EXPORT kiv_err readtohandle(const char *name, short path, kiv_handle *h, kiv_atom_long *size)
{
    if (!name || !h)
        return 1;
    kiv_filehandle fh = nullptr;
    if (path_opensysfile(name, path, &fh, KIV_READ_PERM) != 0 || !fh) {
        error("%s: can't open", name);
        return 1;
    }
    kiv_ptr_int eof = 0;
    sysfile_geteof(fh, &eof);
    kiv_atom_long n = eof;
    if (n > kMaxTextFile) {
        post_warning("readtohandle: size is being truncated reading %s", name);
        n = kMaxTextFile;
    }
    // Exactly n bytes with no terminating NUL, so callers must go by the size and not treat the
    // data as a C string.
    kiv_handle r = sysmem_newhandle(n);
    if (!r) {
        sysfile_close(fh);
        error("Not enough memory to open %s", name);
        return 1;
    }
    kiv_ptr_int count = n;
    // An empty file skips the read and succeeds with a handle of size 0. Otherwise count comes
    // back as the number of bytes read, and a short read is treated as a failure below.
    const kiv_err err = n > 0 ? sysfile_read(fh, &count, r->data) : 0;
    sysfile_close(fh);
    if (err || count != n) {
        sysmem_freehandle(r);
        error("%s: read failed", name);
        return 1;
    }
    *h = r;
    if (size)
        *size = n;
    return 0;
}

extern "C" KIV_EXPORT void *binarydocument_load(const char *name, short path, kiv_handle *table,
                                                kiv_atom_long *tablecount, kiv_atom_long argc,
                                                const kiv_atom *argv)
{
    if (!name)
        return nullptr;
    int version = 0;
    bool old = false;
    kiv_toolfile *tf = open_document(name, path, &version, &old, true);
    if (!tf)
        return nullptr;
    std::vector<kiv_atom> atoms;
    const kiv_err err = read_tokens(tf, name, atoms);
    freeobject(tf);
    // A valid header with no tokens gives null too, but without a message.
    if (err || atoms.empty())
        return nullptr;
    static kiv_symbol *s_table = gensym("table");
    if (atoms[0].type == KIV_A_SYM && atoms[0].w.s == s_table) {
        if (!table)
            return nullptr;
        // Starts past the word "table" and stops at the first atom that is not a whole number, so
        // there are n - 1 values. For "table 10 20 30 foo", n is 4: three values in 12 bytes, and
        // foo is dropped with a warning.
        size_t n = 1;
        while (n < atoms.size() && atoms[n].type == KIV_A_LONG)
            n++;
        if (n < atoms.size())
            post_warning("extra baggage after table");
        kiv_handle h = sysmem_newhandle(kiv_atom_long(n - 1) * 4);
        if (!h) {
            error("%s: can't read, out of memory", name);
            return nullptr;
        }
        for (size_t i = 1; i < n; i++) {
            const int32_t v = int32_t(atoms[i].w.l);
            std::memcpy(h->data + (i - 1) * 4, &v, 4);
        }
        *table = h;
        if (tablecount)
            *tablecount = kiv_atom_long(n - 1);
        // Null is also the answer when a table was loaded. The caller tells the cases apart by
        // *table, which is written only on success, so it should be null before the call.
        return nullptr;
    }
    return message_eval_atoms(kiv_atom_long(atoms.size()), atoms.data(), argc, argv, nullptr);
}

extern "C" KIV_EXPORT void *bf_singlefast(const char *name, short path, kiv_atom_long ac, const kiv_atom *av)
{
    // With no place for a table, a document that starts with "table" gives null here.
    return binarydocument_load(name, path, nullptr, nullptr, ac, av);
}

extern "C" KIV_EXPORT kiv_err binarydocument_sniff(const char *name, short path, int *flag)
{
    if (!name || !flag)
        return 1;
    kiv_toolfile *tf = toolfile_new(name, path, 0);
    if (!tf)
        return 1;
    unsigned char h[4] = {0, 0, 0, 0};
    // Only the fourth byte decides the flag, and the version is not checked, so a flag of 1 does
    // not promise that the document loads. A file shorter than four bytes returns 1 and leaves
    // *flag unset.
    const kiv_int32 got = toolfile_fread(tf, h, 4);
    freeobject(tf);
    if (got != 4)
        return 1;
    *flag = h[3] != 1 ? 1 : 0;
    return 0;
}
