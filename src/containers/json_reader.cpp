// The JSON reader (class "jsonreader"): JSON text to dictionaries and atom
// arrays.
//
// A byte-at-a-time state machine of 30 states over 31 character classes,
// with a stack of open containers (modes done, dictionary, key, dictvalue,
// array); runs of blanks and of plain string or digit bytes are taken whole.
// Invariants:
// - Nothing is allocated per character: string and number bytes go to one
//   token buffer that is reused; array items and dictionary entries wait on
//   two shared stacks until their container closes, which then becomes one
//   block holding them all (a dictionary with room for exactly its entries).
// - Every object made so far is held by exactly one place: the done frame's
//   value, one of the two stacks (a dictionary value goes to the entry stack
//   as soon as it is finished), or a parent already built. An error frees
//   what the frames and stacks hold; parents free the rest.
// - line and col are worked out only for an error, by counting again from
//   the start of the text up to the last byte looked at: a CR (or a LF not
//   after a CR) starts a new line with col 1.
// - The slot count of a dictionary comes from one pass over the whole text
//   before parsing (texts of 250000 bytes or more): for each "{", the ":"
//   characters it holds at its own brace depth and the brace depth below it,
//   counted on the text as it stands (inside strings as well).
// - A document read (kiv::json::parse_document) differs only in the string
//   values its loading reads as symbols: those are made symbols at once
//   (what a dictionary is in the document is worked out from the frames
//   below it when a string first asks); a cord's ends are found among the
//   box ids read before them.
#include "containers/dictionary_private.h"
#include "containers/json_document.h"
#include "containers/method_cast.h"
#include "kernel/builtin.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_json.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

using kiv::cont::M;

using namespace kiv::dict;

namespace {

// Parser states, in this order ("state=%d" reports the number).
enum State : uint8_t {
    GO, OB, AR, ST, ES, U1, U2, U3, U4, OK, T1, T2, T3, F1, F2, F3, F4, N1, N2, N3,
    MI, ZE, IN, FR, E1, E2, E3, CO, VA, KE
};

// The states in which blanks and white change nothing (runs of spaces and
// tabs are skipped there).
constexpr bool kBlankStates[30] = {
    true,  true,  true,  false, false, false, false, false, false, true,  false, false, false, false, false,
    false, false, false, false, false, false, false, false, false, false, false, false, true,  true,  true,
};

// Bytes of blank runs: 1 space or tab, 2 CR, 3 LF, else 0.
struct BlankKinds {
    uint8_t kind[256];
    BlankKinds() : kind{}
    {
        kind[' '] = kind['\t'] = 1;
        kind['\r'] = 2;
        kind['\n'] = 3;
    }
};
const BlankKinds g_blank;

// The states in which a key or a value may start.
constexpr bool kValueStates[30] = {
    false, true,  true,  false, false, false, false, false, false, false, false, false, false, false, false,
    false, false, false, false, false, false, false, false, false, false, false, false, false, true,  true,
};

// Stack modes.
enum Mode : uint8_t { M_DONE = 1, M_DICT = 2, M_KEY = 3, M_DICTVALUE = 5, M_ARRAY = 9 };

const char *const kModeNames[10] = {"unknown", "done", "dictionary", "key", "string", "dictvalue",
                                    "value", "number", "string", "array"};

// Character classes.
enum Cls : uint8_t {
    C_SPACE, C_WHITE, C_LCURB, C_RCURB, C_LSQRB, C_RSQRB, C_COLON, C_COMMA, C_QUOTE, C_BACKS, C_SLASH,
    C_PLUS, C_MINUS, C_POINT, C_ZERO, C_DIGIT, C_a, C_b, C_c, C_d, C_e, C_f, C_l, C_n, C_r, C_s, C_t,
    C_u, C_ABCDF, C_E, C_ETC, C_IGNORE
};

struct ClassTable {
    uint8_t cls[256];
    ClassTable() : cls{}
    {
        for (int c = 0; c < 256; c++)
            cls[c] = C_ETC;
        for (int c = 1; c < 32; c++)
            cls[c] = C_IGNORE;
        cls[' '] = C_SPACE;
        cls['\t'] = cls['\n'] = cls['\r'] = cls[160] = C_WHITE;
        const char *p = "{}[]:,\"\\/+-.0";
        const Cls q[] = {C_LCURB, C_RCURB, C_LSQRB, C_RSQRB, C_COLON, C_COMMA, C_QUOTE,
                         C_BACKS, C_SLASH, C_PLUS,  C_MINUS, C_POINT, C_ZERO};
        for (int i = 0; p[i]; i++)
            cls[uint8_t(p[i])] = q[i];
        for (int c = '1'; c <= '9'; c++)
            cls[c] = C_DIGIT;
        const char *l = "abcdeflnrstu";
        const Cls lq[] = {C_a, C_b, C_c, C_d, C_e, C_f, C_l, C_n, C_r, C_s, C_t, C_u};
        for (int i = 0; l[i]; i++)
            cls[uint8_t(l[i])] = lq[i];
        for (const char *u = "ABCDF"; *u; u++)
            cls[uint8_t(*u)] = C_ABCDF;
        cls['E'] = C_E;
    }
};
const ClassTable g_ct;

// The first position from i on (len at most) whose byte is not a blank or a
// line end; a run of one is taken without the wide compare.
inline size_t white_end(const uint8_t *p, size_t i, size_t len)
{
    if (i >= len || !g_blank.kind[p[i]])
        return i;
    i++;
    if (i >= len || !g_blank.kind[p[i]])
        return i;
#if defined(__SSE2__)
    const __m128i sp = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t'), cr = _mm_set1_epi8('\r'),
                  lf = _mm_set1_epi8('\n');
    while (i + 16 <= len) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const __m128i w = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, sp), _mm_cmpeq_epi8(v, tab)),
                                       _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (const unsigned m = ~unsigned(_mm_movemask_epi8(w)) & 0xFFFFu)
            return i + size_t(__builtin_ctz(m));
        i += 16;
    }
#endif
    while (i < len && g_blank.kind[p[i]])
        i++;
    return i;
}

// The first position from i on (below len) whose byte is not copied as it
// is inside a string: a quote, a backslash or a byte below 32.
size_t plain_end(const uint8_t *p, size_t i, size_t len)
{
#if defined(__SSE2__)
    const __m128i q = _mm_set1_epi8('"'), bs = _mm_set1_epi8('\\'), low = _mm_set1_epi8(31);
    while (i + 16 <= len) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, q), _mm_cmpeq_epi8(v, bs)),
                                          _mm_cmpeq_epi8(_mm_min_epu8(v, low), v));
        if (const int m = _mm_movemask_epi8(stop))
            return i + size_t(__builtin_ctz(unsigned(m)));
        i += 16;
    }
#endif
    while (i < len && p[i] >= 32 && p[i] != '"' && p[i] != '\\')
        i++;
    return i;
}

int hexval(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

struct Frame {
    uint8_t mode;
    bool has_value;
    uint8_t role;       // M_DICT: what it is in a document read, once asked (Role)
    kiv_atom_long hint; // M_DICT: the slot-count hint
    kiv_symbol *key;    // M_KEY (once read), M_DICTVALUE
    kiv_atom value;     // M_DICTVALUE, M_DONE
    size_t start;       // M_DICT: first entry on the entry stack; M_ARRAY: first item on the atom stack
};

// What a dictionary is in a patcher document, for a document read: not yet
// asked, none of these, the document, a patcher, a box record, a cord record.
enum Role : uint8_t { R_UNKNOWN, R_NONE, R_ROOT, R_PATCHER, R_BOX, R_LINE };

// The keys that place a container in a document, and those whose string
// values the loader always asks for as symbols.
struct DocumentKeys {
    kiv_symbol *patcher, *boxes, *lines, *box, *patchline, *source, *destination, *id, *kivclass, *text;
};

const DocumentKeys &document_keys()
{
    static const DocumentKeys k{gensym("patcher"), gensym("boxes"),  gensym("lines"),       gensym("box"),
                                gensym("patchline"), gensym("source"), gensym("destination"), gensym("id"),
                                gensym("kivclass"),  gensym("text")};
    return k;
}

// A string the loader turns into a symbol only where it reads it: a name
// the context numbering may rewrite ("---"), and the one-byte texts a
// symbol writes escaped.
inline bool keeps_string(const char *t, size_t n)
{
    if (n >= 3 && t[0] == '-' && t[1] == '-' && t[2] == '-')
        return true;
    return n == 1 && (t[0] == '$' || t[0] == ';' || t[0] == ',');
}

// An entry waiting for its dictionary to close (flags 0), as the dictionary
// will hold it.
using Pair = kiv_dictionary_entry;

// A "{" of the text, for the slot-count hints: where it stands, the ":"
// characters at its own depth, and the braces nested in it (itself counting 1).
struct Brace {
    size_t pos;
    uint32_t colons;
    uint32_t height;
};

// Atoms made whole in registers (the setters' separate stores, read back at
// once as one atom, would stall).
inline kiv_atom obj_atom(void *o)
{
    kiv_atom a{};
    a.type = KIV_A_OBJ;
    a.w.o = static_cast<kiv_object *>(o);
    return a;
}

inline kiv_atom long_atom(kiv_atom_long v)
{
    kiv_atom a{};
    a.type = KIV_A_LONG;
    a.w.l = v;
    return a;
}

inline kiv_atom float_atom(double v)
{
    kiv_atom a{};
    a.type = KIV_A_FLOAT;
    a.w.f = v;
    return a;
}

void free_atom(kiv_atom &a)
{
    if (a.type == KIV_A_OBJ && a.w.o)
        object_free(a.w.o);
    a = kiv_atom{};
}

struct Parser {
    // last parse
    const char *text = nullptr;
    size_t len = 0;
    size_t pos = 0;
    int state = GO;
    int line = 1, col = 1;
    int endmode = 0;
    kiv_err result = 0;
    bool deep = false; // a nesting deeper than 10 was seen by the size scan
    std::string message;

    std::vector<Frame> stack;
    std::vector<kiv_atom> items;
    std::vector<Pair> pairs;
    std::vector<char> token;
    int containers = 0;
    std::vector<Brace> braces; // every "{" of the text, in order (long texts only)
    size_t brace_at = 0;       // the first not passed yet

    // string being read
    bool had_u = false;
    unsigned ucode = 0;
    unsigned high = 0; // a pending high surrogate
    bool is_float = false;

    // the class answers for the objects made (one read's)
    kiv_object_maker dicts, arrays, strings;

    // A document read: string values the loader turns into symbols anyway
    // (a box record's id, class and text, a cord's ends) are made symbols.
    const DocumentKeys *document = nullptr;

    Parser() { token.reserve(8192); }

    ~Parser() { cleanup(); }

    void cleanup()
    {
        count_made(dicts);
        for (Frame &f : stack)
            free_atom(f.value);
        for (kiv_atom &a : items)
            free_atom(a);
        for (Pair &p : pairs)
            free_atom(p.value);
        stack.clear();
        items.clear();
        pairs.clear();
        braces.clear();
    }

    Frame &top() { return stack.back(); }

    void put_utf8(unsigned cp)
    {
        if (cp < 0x80) {
            token.push_back(char(cp));
        } else if (cp < 0x800) {
            token.push_back(char(0xC0 | (cp >> 6)));
            token.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            token.push_back(char(0xE0 | (cp >> 12)));
            token.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            token.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            token.push_back(char(0xF0 | (cp >> 18)));
            token.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            token.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            token.push_back(char(0x80 | (cp & 0x3F)));
        }
    }

    // A lone high surrogate becomes U+FFFD as soon as anything else follows.
    void flush_high()
    {
        if (high) {
            put_utf8(0xFFFD);
            high = 0;
        }
    }

    void unicode_done()
    {
        const unsigned cp = ucode;
        had_u = true;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            flush_high();
            high = cp;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            if (high) {
                put_utf8(0x10000 + ((high - 0xD800) << 10) + (cp - 0xDC00));
                high = 0;
            } else {
                put_utf8(0xFFFD);
            }
        } else {
            flush_high();
            put_utf8(cp);
        }
    }

    void fail(const std::string &m)
    {
        if (message.empty())
            message = m;
    }

    void syntax_error()
    {
        const Frame &f = top();
        if (f.mode == M_DICTVALUE)
            fail(std::string("syntax error in value for key '") + (f.key ? f.key->name : "<unknown>") + "'");
        else
            fail(std::string("syntax error in ") + kModeNames[f.mode <= 9 ? f.mode : 0]);
    }

    // A new frame on the stack, zeroed but for these (made in place: a
    // frame copied in whole just after its fields were set would stall).
    Frame &push_frame(uint8_t mode, size_t start = 0)
    {
        Frame &f = stack.emplace_back();
        f.mode = mode;
        f.start = start;
        return f;
    }

    bool push_container(uint8_t mode, size_t start, kiv_atom_long hint = 0)
    {
        if (++containers > kMaxDepth) {
            fail("nesting deeper than " + std::to_string(kMaxDepth) + " levels");
            return false;
        }
        push_frame(mode, start).hint = hint;
        return true;
    }

    // What the dictionary of frame i is in the document: worked out from
    // the frames below it when first asked, then kept in the frame.
    uint8_t dict_role(size_t i)
    {
        const uint8_t known = stack[i].role;
        return known != R_UNKNOWN ? known : find_role(i);
    }

    __attribute__((noinline)) uint8_t find_role(size_t i)
    {
        Frame &d = stack[i];
        const DocumentKeys &k = *document;
        uint8_t r = R_NONE;
        if (i == 1) {
            r = R_ROOT; // (frame 0 is the done frame)
        } else if (i >= 3 && stack[i - 1].mode == M_DICTVALUE) {
            kiv_symbol *key = stack[i - 1].key;
            if (key == k.patcher) {
                const uint8_t up = dict_role(i - 2);
                r = up == R_ROOT || up == R_BOX ? R_PATCHER : R_NONE;
            } else if ((key == k.box || key == k.patchline) && i >= 6 && stack[i - 3].mode == M_ARRAY &&
                       stack[i - 4].mode == M_DICTVALUE && stack[i - 4].key == (key == k.box ? k.boxes : k.lines) &&
                       dict_role(i - 5) == R_PATCHER) {
                // (frame i - 2: an entry of the patcher's "boxes" or "lines")
                r = key == k.box ? R_BOX : R_LINE;
            }
        }
        d.role = r;
        return r;
    }

    // In a document read, how the string value now finished (top frame f)
    // becomes a symbol, if it does: a box record's id, class or text, a
    // cord's end or an item of one.
    enum Turn : uint8_t { T_NONE, T_ID, T_CLASS, T_TEXT, T_END };
    uint8_t symbol_turn(const Frame &f)
    {
        const DocumentKeys &k = *document;
        const size_t n = stack.size();
        if (f.mode == M_ARRAY) {
            const Frame &kv = stack[n - 2];
            return n >= 4 && kv.mode == M_DICTVALUE && (kv.key == k.source || kv.key == k.destination) &&
                           dict_role(n - 3) == R_LINE
                       ? T_END
                       : T_NONE;
        }
        kiv_symbol *key = f.key;
        if (key == k.id || key == k.kivclass || key == k.text)
            return dict_role(n - 2) != R_BOX ? T_NONE : key == k.id ? T_ID : key == k.kivclass ? T_CLASS : T_TEXT;
        return (key == k.source || key == k.destination) && dict_role(n - 2) == R_LINE ? T_END : T_NONE;
    }

    // The box ids of a document read, for its cords' ends: texts of up to 64
    // bytes and their symbols, by a hash of the text (open addressing).
    struct Id {
        kiv_symbol *sym;
        uint32_t len;
        uint32_t hash;
    };
    std::vector<Id> ids;
    size_t ids_used = 0;

    static uint32_t text_hash(const char *t, size_t n)
    {
        uint64_t h = uint64_t(n) * 0x9E3779B97F4A7C15ull;
        size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            uint64_t w;
            std::memcpy(&w, t + i, 8);
            h = (h ^ w) * 0x9E3779B97F4A7C15ull;
        }
        if (i < n) {
            uint64_t w = 0;
            std::memcpy(&w, t + i, n - i);
            h = (h ^ w) * 0x9E3779B97F4A7C15ull;
        }
        h ^= h >> 33; // (the bits that differ reach the low ones)
        h *= 0xFF51AFD7ED558CCDull;
        return uint32_t(h ^ (h >> 33));
    }

    kiv_symbol *known_id(const char *t, size_t n, uint32_t h) const
    {
        if (ids.empty())
            return nullptr;
        const size_t mask = ids.size() - 1;
        for (size_t i = h & mask; ids[i].sym; i = (i + 1) & mask)
            if (ids[i].hash == h && ids[i].len == n && same_bytes(ids[i].sym->name, t, n))
                return ids[i].sym;
        return nullptr;
    }

    void remember_id(kiv_symbol *s, size_t n, uint32_t h)
    {
        if ((ids_used + 1) * 2 > ids.size()) {
            std::vector<Id> old(ids.empty() ? 1024 : ids.size() * 2);
            old.swap(ids);
            ids_used = 0;
            for (const Id &e : old)
                if (e.sym)
                    place_id(e);
        }
        place_id(Id{s, uint32_t(n), h});
    }

    void place_id(const Id &e)
    {
        const size_t mask = ids.size() - 1;
        size_t i = e.hash & mask;
        for (; ids[i].sym; i = (i + 1) & mask)
            if (ids[i].sym == e.sym)
                return;
        ids[i] = e;
        ids_used++;
    }

    // The symbol of a string value a document read turns (turn, not T_NONE).
    kiv_symbol *document_symbol(uint8_t turn, const char *t, size_t n)
    {
        if (turn == T_CLASS)
            return symbol_of(t, n);
        if (turn == T_TEXT || n > 64)
            return kiv::symtab::gensym_len(t, n);
        const uint32_t h = text_hash(t, n);
        if (turn == T_END)
            if (kiv_symbol *s = known_id(t, n, h))
                return s;
        // (the n bytes hold no NUL and no "---" name: the symbol's text is they)
        kiv_symbol *s = kiv::symtab::gensym_len(t, n);
        if (s && turn == T_ID)
            remember_id(s, n, h);
        return s;
    }

    // A finished entry onto the entry stack (written in place).
    void push_pair(kiv_symbol *key, const kiv_atom &value)
    {
        Pair &p = pairs.emplace_back();
        p.set(key, 0);
        p.value = value;
    }

    // Hands a finished value to the top entry.
    bool add_value(const kiv_atom &a)
    {
        Frame &f = top();
        switch (f.mode) {
        case M_DICTVALUE:
            if (f.has_value) {
                kiv_atom x = a;
                free_atom(x);
                return false;
            }
            push_pair(f.key, a);
            f.has_value = true;
            return true;
        case M_DONE:
            if (f.has_value) {
                kiv_atom x = a;
                free_atom(x);
                return false;
            }
            f.value = a;
            f.has_value = true;
            return true;
        case M_ARRAY:
            items.push_back(a);
            return true;
        default: {
            kiv_atom x = a;
            free_atom(x);
            return false;
        }
        }
    }

    // The braces of the text and what each holds, in one pass: a brace's
    // colons are those met while it is the innermost open one; its height is
    // one more than its highest brace inside. A text that ends (or meets a
    // NUL) with braces open closes them there.
    void scan_braces()
    {
        braces.clear();
        brace_at = 0;
        std::vector<uint32_t> open;
        auto close = [&] {
            const uint32_t i = open.back();
            open.pop_back();
            if (!open.empty() && braces[open.back()].height < braces[i].height + 1)
                braces[open.back()].height = braces[i].height + 1;
        };
        // false at a NUL: the scan ends there.
        auto hit = [&](size_t i) {
            switch (uint8_t(text[i])) {
            case 0:
                return false;
            case '{':
                open.push_back(uint32_t(braces.size()));
                braces.push_back(Brace{i, 0, 1});
                break;
            case '}':
                if (!open.empty())
                    close();
                break;
            default: // ':'
                if (!open.empty())
                    braces[open.back()].colons++;
            }
            return true;
        };
        const uint8_t *p = reinterpret_cast<const uint8_t *>(text);
        size_t i = 0;
        bool more = true;
#if defined(__SSE2__)
        const __m128i lc = _mm_set1_epi8('{'), rc = _mm_set1_epi8('}'), co = _mm_set1_epi8(':'),
                      zero = _mm_setzero_si128();
        for (; more && i + 16 <= len; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            const __m128i found = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lc), _mm_cmpeq_epi8(v, rc)),
                                               _mm_or_si128(_mm_cmpeq_epi8(v, co), _mm_cmpeq_epi8(v, zero)));
            for (unsigned m = unsigned(_mm_movemask_epi8(found)); m && more; m &= m - 1)
                more = hit(i + size_t(__builtin_ctz(m)));
        }
#endif
        for (; more && i < len; i++) {
            const uint8_t c = p[i];
            if (c == '{' || c == '}' || c == ':' || c == 0)
                more = hit(i);
        }
        while (!open.empty())
            close();
    }

    // Slot-count hint for the dictionary opened at pos: 0 for texts shorter
    // than 250000 bytes and once a dictionary opened earlier held braces more
    // than 10 deep; else by the colons it holds at its own depth.
    kiv_atom_long size_hint()
    {
        if (len < 250000 || deep)
            return 0;
        while (brace_at < braces.size() && braces[brace_at].pos < pos)
            brace_at++;
        if (brace_at == braces.size() || braces[brace_at].pos != pos)
            return 0;
        const Brace &b = braces[brace_at];
        if (b.height > 10)
            deep = true;
        const uint32_t colons = b.colons;
        if (colons < 500)
            return 0;
        if (colons < 10000)
            return 113;
        if (colons < 50000)
            return 557;
        return 1997;
    }

    bool open_dict()
    {
        const kiv_atom_long hint = size_hint();
        if (!push_container(M_DICT, pairs.size(), hint))
            return false;
        push_frame(M_KEY);
        return true;
    }

    bool open_array()
    {
        return push_container(M_ARRAY, items.size());
    }

    // Pops a dictvalue entry (its pair is on the entry stack already).
    bool pop_dictvalue()
    {
        const bool had = top().has_value;
        stack.pop_back();
        if (top().mode != M_DICT || !had) {
            cpost("jsonreader_pop: MODE_DICTIONARY: argc not 1!\n");
            return false;
        }
        return true;
    }

    // The dictionary of the entries from start on (the entry stack cut back
    // there): made read-only, as every dictionary the reader makes, with room
    // for exactly them; a key given twice keeps its first place and its last
    // value. Null when memory fails (the entries then stay on the stack).
    kiv_dictionary *build_dict(size_t start, kiv_atom_long hint)
    {
        const size_t n = pairs.size() - start;
        kiv_dictionary *d = make(hint, kiv_uint32(n), true, &dicts);
        if (!d)
            return nullptr;
        if (distinct_few(pairs.data() + start, n) && store_fill(d, pairs.data() + start, kiv_uint32(n))) {
            pairs.resize(start);
            return d;
        }
        for (size_t i = start; i < pairs.size(); i++) {
            Pair &p = pairs[i];
            if (kiv_dictionary_entry *e = i > start ? store_find(d, p.key()) : nullptr) {
                free_atom(e->value);
                e->value = p.value;
            } else if (!store_add(d, p.key(), p.value, 0)) {
                // (only the index can fail to be made): the rest stays on the stack
                pairs.erase(pairs.begin() + kiv_atom_long(start), pairs.begin() + kiv_atom_long(i));
                count_made(dicts);
                object_free(d);
                return nullptr;
            }
            p.value = kiv_atom{};
        }
        pairs.resize(start);
        return d;
    }

    // The n entries from e on are few (no index needed) and their keys distinct.
    static bool distinct_few(const Pair *e, size_t n)
    {
        if (n > kFillMax)
            return false;
        for (size_t i = 1; i < n; i++)
            for (size_t j = 0; j < i; j++)
                if (e[i].keyword == e[j].keyword)
                    return false;
        return true;
    }

    bool close_dict(bool empty)
    {
        const char *msg = empty ? "'}' character unexpected (empty)" : "'}' character unexpected";
        Frame &t = top();
        if (empty ? t.mode != M_KEY : t.mode != M_DICTVALUE) {
            fail(msg);
            return false;
        }
        if (empty) {
            stack.pop_back();
        } else if (!pop_dictvalue()) {
            fail(msg);
            return false;
        }
        if (top().mode != M_DICT) {
            cpost("jsonreader_pop: MODE_OBJECT: e1 is not an obj!\n");
            fail(msg);
            return false;
        }
        kiv_dictionary *d = build_dict(top().start, top().hint);
        if (!d) {
            fail(msg);
            return false;
        }
        const kiv_atom a = obj_atom(d);
        stack.pop_back();
        containers--;
        if (!add_value(a)) {
            fail(msg);
            return false;
        }
        return true;
    }

    bool close_array()
    {
        if (top().mode != M_ARRAY) {
            fail("']' character unexpected");
            return false;
        }
        const size_t start = top().start;
        const size_t n = items.size() - start;
        kiv_atomarray *arr = kiv_atomarray_make_owned(kiv_atom_long(n), n ? items.data() + start : nullptr, &arrays);
        if (!arr) {
            fail("']' character unexpected");
            return false;
        }
        items.resize(start);
        stack.pop_back();
        containers--;
        const kiv_atom a = obj_atom(arr);
        if (!add_value(a)) {
            fail("']' character unexpected");
            return false;
        }
        return true;
    }

    bool comma()
    {
        const uint8_t m = top().mode;
        if (m == M_DICTVALUE) {
            // The dictvalue entry gives its pair and becomes the next key entry.
            Frame &f = top();
            if (stack[stack.size() - 2].mode != M_DICT || !f.has_value) {
                pop_dictvalue(); // (its report and clean-up)
                fail("',' character unexpected");
                return false;
            }
            f = Frame{};
            f.mode = M_KEY;
            state = KE;
            return true;
        }
        if (m == M_ARRAY) {
            state = VA;
            return true;
        }
        fail("',' character unexpected");
        return false;
    }

    bool colon()
    {
        if (top().mode != M_KEY || !top().key) {
            fail("':' character unexpected");
            return false;
        }
        top().mode = M_DICTVALUE; // the key entry becomes the dictvalue entry of its key
        state = VA;
        return true;
    }

    // Symbols of short texts met again and again (keys above all): the
    // symbol table is asked once per text and parse.
    struct Known {
        kiv_symbol *sym;
        size_t len;
    };
    Known known[256] = {};

    // The n bytes at a and at b are the same (eight at a time, the last
    // eight or four overlapping the ones before).
    static bool same_bytes(const char *a, const char *b, size_t n)
    {
        auto same = [&](size_t i, size_t w) {
            uint64_t x = 0, y = 0;
            std::memcpy(&x, a + i, w);
            std::memcpy(&y, b + i, w);
            return x == y;
        };
        if (n < 4) {
            for (size_t i = 0; i < n; i++)
                if (a[i] != b[i])
                    return false;
            return true;
        }
        if (n < 8)
            return same(0, 4) && same(n - 4, 4);
        for (size_t i = 0; i + 8 < n; i += 8)
            if (!same(i, 8))
                return false;
        return same(n - 8, 8);
    }

    kiv_symbol *symbol_of(const char *t, size_t n)
    {
        if (n == 0 || n > 64 || (n >= 3 && t[0] == '-' && t[1] == '-' && t[2] == '-'))
            return kiv::symtab::gensym_len(t, n);
        const size_t h = (n * 31 + uint8_t(t[0]) * 7 + uint8_t(t[n - 1]) + uint8_t(t[n / 2]) * 131) & 255;
        Known &k = known[h];
        if (k.sym && k.len == n && same_bytes(k.sym->name, t, n))
            return k.sym;
        kiv_symbol *s = kiv::symtab::gensym_len(t, n);
        if (s && std::strlen(s->name) == n)
            k = Known{s, n};
        return s;
    }

    // A finished string: the key, or the atom of a value.
    bool string_done()
    {
        flush_high();
        return string_text(token.data(), token.size(), had_u);
    }

    // The string of n bytes at t (up to a NUL in them, as a C text) becomes
    // the key or a value; u: it held a \u escape; plain: it holds no byte
    // below 32 (so no NUL).
    bool string_text(const char *t, size_t n, bool u, bool plain = false)
    {
        if (!t)
            t = "", n = 0;
        if (!plain)
            n = strnlen(t, n);
        auto at = [&](size_t i) { return i < n ? t[i] : '\0'; };
        Frame &f = top();
        if (f.mode == M_KEY) {
            f.key = symbol_of(t, n);
            state = CO;
            return true;
        }
        if (f.mode != M_DICTVALUE && f.mode != M_ARRAY) {
            fail("'\"' character unexpected");
            return false;
        }
        kiv_atom a{};
        const char c0 = at(0), c1 = at(1), c2 = at(2);
        if (!u && c0 == ';' && !c1) {
            a.type = KIV_A_SEMI;
        } else if (!u && c0 == ',' && !c1) {
            a.type = KIV_A_COMMA;
        } else if (!u && c0 == '$' && c1 >= '1' && c1 <= '9' && !c2) {
            a.type = KIV_A_DOLLAR;
            a.w.l = c1 - '0';
        } else if (!u && c0 == '$' && c1 >= '1' && c1 <= '9' && !(c2 >= '1' && c2 <= '9')) {
            a.type = KIV_A_DOLLSYM;
            a.w.s = kiv::symtab::gensym_len(t + 1, n - 1);
        } else if (const uint8_t turn = document ? symbol_turn(f) : uint8_t(T_NONE);
                   turn != T_NONE && !keeps_string(t, n)) {
            a.type = KIV_A_SYM;
            a.w.s = document_symbol(turn, t, n);
            if (!a.w.s) {
                fail("'\"' character unexpected");
                return false;
            }
        } else {
            void *s = kiv_string_make_len(t, n, &strings);
            if (!s) {
                fail("'\"' character unexpected");
                return false;
            }
            a = obj_atom(s);
        }
        if (!add_value(a)) {
            fail("'\"' character unexpected");
            return false;
        }
        state = OK;
        return true;
    }

    void number_done()
    {
        number_text(token.data(), token.data() + token.size(), is_float);
    }

    // The value of digits with one point between (no sign, no exponent) of at
    // most 15 digits: the whole of them divided by a power of ten, both
    // exact, so the one rounding is the division's (as a full conversion
    // rounds). False for any other text.
    static bool short_decimal(const char *b, const char *e, double &v)
    {
        static constexpr double kTens[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        if (e - b > 16)
            return false;
        uint64_t m = 0;
        int digits = 0, places = -1;
        for (const char *c = b; c < e; c++) {
            if (*c >= '0' && *c <= '9') {
                m = m * 10 + uint64_t(*c - '0');
                digits++;
                if (places >= 0)
                    places++;
            } else if (*c == '.' && places < 0) {
                places = 0;
            } else {
                return false;
            }
        }
        if (digits == 0 || places <= 0)
            return false;
        v = double(m) / kTens[places];
        return true;
    }

    // The number of the text from b to e becomes a value (whole unless f).
    void number_text(const char *b, const char *e, bool f)
    {
        kiv_atom a{};
        const bool neg = b < e && *b == '-';
        if (!f && e - b - neg <= 18 && e - b > neg) {
            // (at most 18 digits: no overflow)
            int64_t v = 0;
            for (const char *c = b + neg; c < e; c++)
                v = v * 10 + (*c - '0');
            a = long_atom(neg ? -v : v);
        } else if (!f) {
            int64_t v = 0;
            auto r = std::from_chars(b, e, v);
            if (r.ec == std::errc::result_out_of_range)
                v = (*b == '-') ? INT64_MIN : INT64_MAX;
            a = long_atom(v);
        } else {
            double v = 0;
            if (short_decimal(b + neg, e, v)) {
                a = float_atom(neg ? -v : v);
                add_value(a);
                return;
            }
            auto r = std::from_chars(b, e, v);
            if (r.ec == std::errc::result_out_of_range) {
                const char *x = std::find_if(b, e, [](char ch) { return ch == 'e' || ch == 'E'; });
                const bool tiny = x != e && std::find(x, e, '-') != e;
                v = tiny ? 0.0 : HUGE_VAL;
                if (*b == '-')
                    v = -v;
            }
            a = float_atom(v);
        }
        add_value(a);
    }

    // The end of a well-formed number starting at i and followed by a byte
    // that may end it (blank, white, ",", "}" or "]"), or i when there is none
    // such (the bytes then go one by one, with the state machine's verdict);
    // frac: it has a point or an exponent.
    size_t number_end(const uint8_t *p, size_t i, bool &frac) const
    {
        const size_t start = i;
        auto digit = [&](size_t k) { return k < len && p[k] >= '0' && p[k] <= '9'; };
        if (p[i] == '-')
            i++;
        if (!digit(i))
            return start;
        const bool zero = p[i] == '0';
        i++;
        if (!zero)
            while (digit(i))
                i++;
        else if (digit(i))
            return start;
        bool point = false;
        if (i < len && p[i] == '.') {
            point = true;
            i++;
            while (digit(i))
                i++;
        }
        bool expo = false;
        if (i < len && (p[i] == 'e' || p[i] == 'E')) {
            if (zero && !point)
                return start;
            expo = true;
            i++;
            if (i < len && (p[i] == '+' || p[i] == '-'))
                i++;
            if (!digit(i))
                return start;
            while (digit(i))
                i++;
        }
        if (i >= len)
            return start;
        const uint8_t cls = g_ct.cls[p[i]];
        const bool ends = cls == C_SPACE || cls == C_WHITE || cls == C_COMMA || cls == C_RCURB || cls == C_RSQRB;
        frac = point || expo;
        return ends ? i : start;
    }

    // The punctuation between values where step would take it: 1 when
    // taken, -1 when it failed, 0 when it is not such (or not here).
    int punctuation(uint8_t c)
    {
        switch (c) {
        case ':':
            if (state == CO)
                return colon() ? 1 : -1;
            break;
        case ',':
            if (state == OK)
                return comma() ? 1 : -1;
            break;
        case '}':
            if (state == OK || state == OB) {
                const bool empty = state == OB;
                state = OK;
                return close_dict(empty) ? 1 : -1;
            }
            break;
        case ']':
            if (state == OK || state == AR) {
                state = OK;
                return close_array() ? 1 : -1;
            }
            break;
        case '{':
            if (state == VA || state == AR) {
                state = OB;
                return open_dict() ? 1 : -1;
            }
            break;
        case '[':
            if (state == VA || state == AR) {
                state = AR;
                return open_array() ? 1 : -1;
            }
            break;
        default:
            break;
        }
        return 0;
    }

    // After a key or a value taken whole: the spaces and tabs that follow it
    // and the punctuation after them, taken at once, then the blanks and line
    // ends after the punctuation where they change nothing (a line end before
    // it, or anything else, is left to the loop). pos is at the byte after
    // them; false when the punctuation failed.
    bool chain(const uint8_t *p)
    {
        size_t i = pos;
        while (i < len && g_blank.kind[p[i]] == 1)
            i++;
        pos = i;
        if (i >= len)
            return true;
        const uint8_t c = p[pos];
        const int done = c == ':' || c == ',' || c == '}' || c == ']' ? punctuation(c) : 0;
        if (done == 0)
            return true;
        if (done < 0)
            return false;
        pos++;
        if (kBlankStates[state])
            pos = white_end(p, pos, len);
        return true;
    }

    void start_token()
    {
        token.clear();
        had_u = false;
        high = 0;
        is_float = false;
    }

    // The message for text that ended in the current state.
    void end_message()
    {
        const Frame &f = top();
        const bool dv = f.mode == M_DICTVALUE;
        const std::string key = dv && f.key ? f.key->name : "<unknown>";
        switch (state) {
        case GO:
            fail("parsing object, possible missing initial '{' character");
            break;
        case OB:
            fail("parsing object");
            break;
        case AR:
            fail("parsing array");
            break;
        case ST:
        case ES:
            fail(f.mode == M_KEY ? "parsing key, possible missing quote" : "parsing string, possible missing quote");
            break;
        case U1: case U2: case U3: case U4:
            fail("parsing unicode escape");
            break;
        case OK:
            if (dv)
                fail("',' or '}' character expected after value for key '" + key + "'");
            else if (f.mode == M_ARRAY)
                fail("',' or ']' character expected in array");
            else
                fail("',' or ']' or '}' character expected");
            break;
        case T1: case T2: case T3: case F1: case F2: case F3: case F4:
            fail("parsing boolean");
            break;
        case N1: case N2: case N3:
            fail("parsing null");
            break;
        case MI: case ZE: case IN: case FR: case E1: case E2: case E3:
            fail("parsing number");
            break;
        case CO:
            fail(f.mode == M_KEY || dv ? "':' character expected after key" : "':' character expected");
            break;
        case VA:
            if (dv)
                fail("value expected for key '" + key + "'");
            else if (f.mode == M_ARRAY)
                fail("value expected in array, possible extra comma or missing ']'");
            else
                fail("value expected, possible extra comma");
            break;
        case KE:
            fail("key expected, possible extra comma or missing '}'");
            break;
        default:
            fail("state=" + std::to_string(state));
        }
    }

    // One character in a state that a value may end in (after-value, or a
    // number that just ended): blanks, a comma or a closing bracket.
    bool after_value(uint8_t cls)
    {
        switch (cls) {
        case C_SPACE:
        case C_WHITE:
            state = OK;
            return true;
        case C_COMMA:
            return comma();
        case C_RCURB:
            state = OK;
            return close_dict(false);
        case C_RSQRB:
            state = OK;
            return close_array();
        default:
            syntax_error();
            return false;
        }
    }

    // The start of a value (in array-open or value-expected).
    bool value_start(uint8_t cls)
    {
        switch (cls) {
        case C_SPACE:
        case C_WHITE:
            return true;
        case C_LCURB:
            state = OB;
            return open_dict();
        case C_LSQRB:
            state = AR;
            return open_array();
        case C_QUOTE:
            start_token();
            state = ST;
            return true;
        case C_MINUS:
            start_token();
            token.push_back('-');
            state = MI;
            return true;
        case C_ZERO:
            start_token();
            token.push_back('0');
            state = ZE;
            return true;
        case C_DIGIT:
            start_token();
            state = IN;
            return true; // the digit is added by the caller
        case C_t:
            state = T1;
            return true;
        case C_f:
            state = F1;
            return true;
        case C_n:
            state = N1;
            return true;
        default:
            syntax_error();
            return false;
        }
    }

    bool literal(uint8_t cls, uint8_t want, State next)
    {
        if (cls != want) {
            syntax_error();
            return false;
        }
        state = next;
        return true;
    }

    bool literal_end(uint8_t cls, uint8_t want, int16_t type, kiv_atom_long v)
    {
        if (cls != want) {
            syntax_error();
            return false;
        }
        kiv_atom a{};
        a.type = type;
        a.w.l = v;
        add_value(a);
        state = OK;
        return true;
    }

    bool step(uint8_t c, uint8_t cls)
    {
        switch (state) {
        case GO:
            if (cls == C_SPACE || cls == C_WHITE)
                return true;
            if (cls == C_LCURB) {
                state = OB;
                return open_dict();
            }
            if (cls == C_LSQRB) {
                state = AR;
                return open_array();
            }
            syntax_error();
            return false;
        case OB:
            if (cls == C_RCURB) {
                state = OK;
                return close_dict(true);
            }
            [[fallthrough]];
        case KE:
            if (cls == C_SPACE || cls == C_WHITE)
                return true;
            if (cls == C_QUOTE) {
                start_token();
                state = ST;
                return true;
            }
            syntax_error();
            return false;
        case CO:
            if (cls == C_SPACE || cls == C_WHITE)
                return true;
            if (cls == C_COLON)
                return colon();
            syntax_error();
            return false;
        case AR:
            if (cls == C_RSQRB) {
                state = OK;
                return close_array();
            }
            [[fallthrough]];
        case VA:
            if (!value_start(cls))
                return false;
            if (cls == C_DIGIT)
                token.push_back(char(c));
            return true;
        case OK:
            return after_value(cls);
        case ST:
            if (cls == C_QUOTE)
                return string_done();
            if (cls == C_BACKS) {
                state = ES;
                return true;
            }
            if (cls == C_WHITE && c != 160) {
                syntax_error();
                return false;
            }
            flush_high();
            token.push_back(char(c));
            return true;
        case ES: {
            char out;
            switch (cls) {
            case C_QUOTE: out = '"'; break;
            case C_BACKS: out = '\\'; break;
            case C_SLASH: out = '/'; break;
            case C_b: out = '\b'; break;
            case C_f: out = '\f'; break;
            case C_n: out = '\n'; break;
            case C_r: out = '\r'; break;
            case C_t: out = '\t'; break;
            case C_u:
                ucode = 0;
                state = U1;
                return true;
            default:
                syntax_error();
                return false;
            }
            flush_high();
            token.push_back(out);
            state = ST;
            return true;
        }
        case U1: case U2: case U3: case U4: {
            const int h = hexval(c);
            if (h < 0) {
                syntax_error();
                return false;
            }
            ucode = (ucode << 4) | unsigned(h);
            if (state == U4) {
                unicode_done();
                state = ST;
            } else {
                state++;
            }
            return true;
        }
        case T1: return literal(cls, C_r, T2);
        case T2: return literal(cls, C_u, T3);
        case T3: return literal_end(cls, C_e, KIV_A_LONG, 1);
        case F1: return literal(cls, C_a, F2);
        case F2: return literal(cls, C_l, F3);
        case F3: return literal(cls, C_s, F4);
        case F4: return literal_end(cls, C_e, KIV_A_LONG, 0);
        case N1: return literal(cls, C_u, N2);
        case N2: return literal(cls, C_l, N3);
        case N3: return literal_end(cls, C_l, KIV_A_END, 0);
        case MI:
            if (cls == C_ZERO || cls == C_DIGIT) {
                token.push_back(char(c));
                state = cls == C_ZERO ? ZE : IN;
                return true;
            }
            syntax_error();
            return false;
        case ZE:
            if (cls == C_POINT) {
                token.push_back('.');
                is_float = true;
                state = FR;
                return true;
            }
            break;
        case IN:
            if (cls == C_ZERO || cls == C_DIGIT) {
                token.push_back(char(c));
                return true;
            }
            if (cls == C_POINT) {
                token.push_back('.');
                is_float = true;
                state = FR;
                return true;
            }
            if (cls == C_e || cls == C_E) {
                token.push_back('e');
                is_float = true;
                state = E1;
                return true;
            }
            break;
        case FR:
            if (cls == C_ZERO || cls == C_DIGIT) {
                token.push_back(char(c));
                return true;
            }
            if (cls == C_e || cls == C_E) {
                token.push_back('e');
                state = E1;
                return true;
            }
            break;
        case E1:
            if (cls == C_PLUS || cls == C_MINUS) {
                token.push_back(char(c));
                state = E2;
                return true;
            }
            [[fallthrough]];
        case E2:
            if (cls == C_ZERO || cls == C_DIGIT) {
                token.push_back(char(c));
                state = E3;
                return true;
            }
            syntax_error();
            return false;
        case E3:
            if (cls == C_ZERO || cls == C_DIGIT) {
                token.push_back(char(c));
                return true;
            }
            break;
        default:
            fail("state=" + std::to_string(state));
            return false;
        }
        // A number (ZE, IN, FR, E3) ends at this character.
        if (cls != C_SPACE && cls != C_WHITE && cls != C_COMMA && cls != C_RCURB && cls != C_RSQRB) {
            syntax_error();
            return false;
        }
        number_done();
        return after_value(cls);
    }

    // The line and char of the last byte looked at (the one before pos when
    // the bytes ran out or met a NUL, else the one at pos), counted again
    // from the start of the text, as only an error reports them: a CR, or a
    // LF not after a CR, ends a line; char is 1 on a line end, else one more
    // than the bytes since it (the first of a line counts 2).
    void find_position(const uint8_t *p, bool ran_out)
    {
        const size_t end = ran_out ? pos : pos + 1;
        long long last_line_end = -1;
        line = 1;
        for (size_t i = 0; i < end && i < len; i++) {
            const uint8_t c = p[i];
            if (c == '\r' || c == '\n') {
                if (c == '\r' || i == 0 || p[i - 1] != '\r')
                    line++;
                last_line_end = (long long)i;
            }
        }
        col = int((long long)end - last_line_end);
    }

    kiv_err run(const char *t, size_t n, kiv_atom *out)
    {
        cleanup();
        text = t;
        len = n;
        pos = 0;
        state = GO;
        line = 1;
        deep = false;
        containers = 0;
        message.clear();
        start_token();
        dicts = arrays = strings = kiv_object_maker{}; // (asked again for each read)
        if (len >= 250000)
            scan_braces();
        Frame done{};
        done.mode = M_DONE;
        stack.push_back(done);

        const uint8_t *p = reinterpret_cast<const uint8_t *>(t);
        bool ok = true;
        while (pos < len) {
            uint8_t c = p[pos];
            if (c == 0)
                break;
            size_t e = pos;
            if (state == ST) {
                // A run of plain string bytes (no line ends inside strings).
                e = plain_end(p, e, len);
                if (e > pos) {
                    flush_high();
                    token.insert(token.end(), t + pos, t + e);
                }
            } else if (kBlankStates[state]) {
                // A run of blanks and line ends where they change nothing.
                e = white_end(p, e, len);
            } else if (state == IN || state == FR || state == E3) {
                // A run of digits within a number.
                while (e < len && p[e] >= '0' && p[e] <= '9')
                    e++;
                token.insert(token.end(), t + pos, t + e);
            }
            if (e > pos) {
                pos = e;
                continue;
            }
            // A whole string of plain bytes, or a whole number, where a value
            // or key starts: taken at once, as the bytes one by one would.
            if (kValueStates[state]) {
                if (c == '"') {
                    e = plain_end(p, e + 1, len) - 1;
                    if (e + 1 < len && p[e + 1] == '"') {
                        start_token();
                        state = ST;
                        const size_t from = pos + 1;
                        pos = e + 1; // the closing quote
                        if (!string_text(t + from, pos - from, false, true)) {
                            ok = false;
                            break;
                        }
                        pos++;
                        if (!chain(p)) {
                            ok = false;
                            break;
                        }
                        continue;
                    }
                } else if ((c == '-' || (c >= '0' && c <= '9')) && state != OB && state != KE) {
                    bool frac = false;
                    const size_t end = number_end(p, pos, frac);
                    if (end > pos) {
                        start_token();
                        number_text(t + pos, t + end, frac);
                        state = OK; // the byte after it is taken as after any value
                        pos = end;
                        if (!chain(p)) {
                            ok = false;
                            break;
                        }
                        continue;
                    }
                }
            }
            // The punctuation between values, as step takes it.
            {
                const int done = punctuation(c);
                if (done) {
                    if (done < 0) {
                        ok = false;
                        break;
                    }
                    pos++;
                    continue;
                }
            }
            const uint8_t cls = g_ct.cls[c];
            if (cls != C_IGNORE && !step(c, cls)) {
                ok = false;
                break;
            }
            pos++;
        }
        const bool looked_ok = ok;
        endmode = stack.empty() ? 0 : top().mode;
        if (ok) {
            if (state == OK && stack.size() == 1 && top().mode == M_DONE) {
                if (!top().has_value) {
                    cpost("jsonreader_parse: done but e->s_argc != 1\n");
                    fail("state=" + std::to_string(state));
                    ok = false;
                } else {
                    *out = top().value;
                    top().value = kiv_atom{};
                    top().has_value = false;
                }
            } else {
                end_message();
                ok = false;
            }
        }
        if (!ok && message.empty())
            fail("state=" + std::to_string(state));
        if (!ok)
            find_position(p, looked_ok);
        cleanup();
        result = ok ? KIV_ERR_NONE : KIV_ERR_GENERIC;
        return result;
    }

    void errorstring(const char *t, char *buf, size_t size)
    {
        if (result == KIV_ERR_NONE) {
            std::snprintf(buf, size, "error: none");
            return;
        }
        std::string ex;
        if (t) {
            const size_t stop = pos < len ? pos + 1 : len;
            const size_t from = pos > 64 ? pos - 64 : 0;
            for (size_t i = from; i < stop && t[i]; i++) {
                const char c = t[i];
                const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
                if (blank) {
                    if (ex.empty() || ex.back() != ' ')
                        ex.push_back(' ');
                } else {
                    ex.push_back(c);
                }
            }
        }
        std::string m = message.substr(0, size > 256 ? size - 256 : 0);
        std::snprintf(buf, size, "%s: line=%ld, char=%ld, text='...%s'", m.c_str(), long(line), long(col),
                      ex.c_str());
    }
};

} // namespace

struct kiv_jsonreader {
    kiv_object ob;
    Parser *parser;
};

namespace {

using R = kiv_jsonreader;

void *r_new()
{
    auto *r = static_cast<R *>(object_alloc(jsonreader_class()));
    if (!r)
        return nullptr;
    r->parser = new (std::nothrow) Parser;
    if (!r->parser) {
        object_free(r);
        return nullptr;
    }
    return r;
}

void r_free(R *r)
{
    delete r->parser;
    r->parser = nullptr;
}

kiv_err parse_len(R *r, const char *text, kiv_atom_long length, kiv_atom *out)
{
    if (!r || !r->parser || !text || !out || length < 0)
        return KIV_ERR_GENERIC;
    size_t n = size_t(length);
    if (n > 0 && text[n - 1] == 0)
        n--;
    try {
        return r->parser->run(text, n, out);
    } catch (const std::bad_alloc &) {
        r->parser->cleanup();
        r->parser->result = KIV_ERR_GENERIC;
        r->parser->fail("out of memory");
        return KIV_ERR_GENERIC;
    }
}

void *m_parse_len(R *r, const char *text, kiv_atom_long length, kiv_atom *out)
{
    return reinterpret_cast<void *>(kiv_ptr_int(parse_len(r, text, length, out)));
}

void *m_parse(R *r, const char *text, kiv_atom *out)
{
    if (!text)
        return reinterpret_cast<void *>(kiv_ptr_int(KIV_ERR_GENERIC));
    return m_parse_len(r, text, kiv_atom_long(std::strlen(text)), out);
}

void *m_errorstring(R *r, const char *text, char *buffer)
{
    if (r && r->parser && buffer)
        r->parser->errorstring(text, buffer, KIV_JSON_ERRORSTRING_SIZE);
    return nullptr;
}

std::once_flag g_once;
kiv_class *g_class = nullptr;

} // namespace

extern "C" KIV_EXPORT kiv_err kiv_json_parse(const char *text, kiv_atom_long len, kiv_atom *result, char *err)
{
    auto *r = static_cast<R *>(r_new());
    if (!r)
        return KIV_ERR_GENERIC;
    kiv_err e = parse_len(r, text, len, result);
    if (err)
        m_errorstring(r, text, err);
    object_free(r);
    return e;
}

kiv_err kiv::json::parse_document(void *reader, const char *text, kiv_atom *out)
{
    static kiv_symbol *const parse = gensym("parse");
    auto *r = static_cast<R *>(reader);
    if (!r || !text || objlive_class(r) != g_class || zgetfn(r, parse) != M(m_parse) || !r->parser)
        return kiv_err(reinterpret_cast<kiv_ptr_int>(object_method(reader, parse, const_cast<char *>(text), out)));
    Parser &p = *r->parser;
    p.document = &document_keys();
    const kiv_err e = parse_len(r, text, kiv_atom_long(std::strlen(text)), out);
    p.document = nullptr;
    return e;
}

extern "C" KIV_EXPORT kiv_err dictionary_parsejson(kiv_dictionary *d, kiv_atom_long size, const char *text)
{
    if (!d || !text)
        return KIV_ERR_GENERIC;
    // a size reads at most that many bytes (a block from outside need not
    // end with a NUL); 0 or less: the text ends with its NUL
    const kiv_atom_long len =
        kiv_atom_long(size > 0 ? strnlen(text, size_t(size)) : std::strlen(text));
    kiv_atom a{};
    kiv_err err = kiv_json_parse(text, len, &a, nullptr);
    if (err)
        return err;
    // text that is no object leaves d as it was
    if (a.type == KIV_A_OBJ && is_class(a.w.o, syms().dictionary))
        store_swap(d, reinterpret_cast<kiv_dictionary *>(a.w.o));
    free_atom(a);
    return err;
}

// Makes the class "jsonreader" and registers it in "nobox" (once).
kiv_class *kiv::dict::jsonreader_class()
{
    std::call_once(g_once, [] {
        kiv_class *c = class_new("jsonreader", M(r_new), M(r_free), sizeof(R), nullptr, 0);
        if (!c)
            return;
        class_addmethod(c, M(m_parse), "parse", KIV_A_CANT, 0);
        class_addmethod(c, M(m_parse_len), "parse_len", KIV_A_CANT, 0);
        class_addmethod(c, M(m_errorstring), "errorstring", KIV_A_CANT, 0);
        g_class = c;
    });
    static std::atomic<bool> registered{false};
    register_nobox_once(g_class, registered);
    return g_class;
}
