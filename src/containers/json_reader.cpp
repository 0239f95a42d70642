// The JSON reader (class "jsonreader"): JSON text to dictionaries and atom
// arrays.
//
// A byte-at-a-time state machine of 30 states over 31 character classes,
// with a stack of open containers (modes done, dictionary, key, dictvalue,
// array). Invariants:
// - Nothing is allocated per character: string and number bytes go to one
//   token buffer that is reused; array items wait on one shared atom stack.
// - Every object made so far is held by exactly one place: a dictionary
//   frame, a dictvalue frame's value, the atom stack, or a parent already
//   built. An error frees what the frames hold; parents free the rest.
// - line and col follow the text: col grows before each byte is looked at,
//   a CR (or a LF not after a CR) starts a new line with col 1.
#include "containers/dictionary_private.h"
#include "containers/method_cast.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_json.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>

#include <atomic>
#include <charconv>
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
    // 1 for bytes copied as they are inside a string.
    uint8_t plain[256];
    ClassTable() : cls{}, plain{}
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
        for (int c = 32; c < 256; c++)
            plain[c] = 1;
        plain['"'] = plain['\\'] = 0;
    }
};
const ClassTable g_ct;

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
    kiv_dictionary *dict; // M_DICT
    kiv_symbol *key;      // M_KEY (once read), M_DICTVALUE
    kiv_atom value;       // M_DICTVALUE, M_DONE
    size_t start;         // M_ARRAY: first item on the atom stack
};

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
    std::vector<char> token;
    int containers = 0;

    // string being read
    bool had_u = false;
    unsigned ucode = 0;
    unsigned high = 0; // a pending high surrogate
    bool is_float = false;

    Parser() { token.reserve(8192); }

    ~Parser() { cleanup(); }

    void cleanup()
    {
        for (Frame &f : stack) {
            if (f.mode == M_DICT && f.dict)
                object_free(f.dict);
            free_atom(f.value);
        }
        for (kiv_atom &a : items)
            free_atom(a);
        stack.clear();
        items.clear();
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

    bool push_container(Frame f)
    {
        if (++containers > kMaxDepth) {
            fail("nesting deeper than " + std::to_string(kMaxDepth) + " levels");
            return false;
        }
        stack.push_back(f);
        return true;
    }

    // Hands a finished value to the top entry.
    bool add_value(const kiv_atom &a)
    {
        Frame &f = top();
        switch (f.mode) {
        case M_DICTVALUE:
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

    // Slot-count hint for the dictionary opened at pos.
    kiv_atom_long size_hint()
    {
        if (len < 250000 || deep)
            return 0;
        long depth = 0, colons = 0;
        for (size_t i = pos; i < len; i++) {
            const char c = text[i];
            if (c == '{') {
                if (++depth > 10)
                    deep = true;
            } else if (c == '}') {
                if (--depth == 0)
                    break;
            } else if (c == ':' && depth == 1) {
                colons++;
            } else if (c == 0) {
                break;
            }
        }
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
        kiv_dictionary *d = dictionary_new_flags(size_hint());
        if (!d) {
            fail("'{' character unexpected");
            return false;
        }
        dictionary_readonly(d, 1);
        Frame f{};
        f.mode = M_DICT;
        f.dict = d;
        if (!push_container(f)) {
            object_free(d);
            return false;
        }
        Frame k{};
        k.mode = M_KEY;
        stack.push_back(k);
        return true;
    }

    bool open_array()
    {
        Frame f{};
        f.mode = M_ARRAY;
        f.start = items.size();
        return push_container(f);
    }

    // Pops a dictvalue entry into the dictionary below it.
    bool pop_dictvalue()
    {
        Frame f = top();
        stack.pop_back();
        if (top().mode != M_DICT || !f.has_value) {
            cpost("jsonreader_pop: MODE_DICTIONARY: argc not 1!\n");
            free_atom(f.value);
            return false;
        }
        if (dictionary_appendatom_flags(top().dict, f.key, &f.value, 0) != 0) {
            free_atom(f.value);
            return false;
        }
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
        if (top().mode != M_DICT || !top().dict) {
            cpost("jsonreader_pop: MODE_OBJECT: e1 is not an obj!\n");
            fail(msg);
            return false;
        }
        kiv_atom a;
        atom_setobj(&a, top().dict);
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
        kiv_atomarray *arr = atomarray_new(kiv_atom_long(n), n ? items.data() + start : nullptr);
        if (!arr || atomarray_getsize(arr) != kiv_atom_long(n)) {
            if (arr)
                object_free(arr);
            fail("']' character unexpected");
            return false;
        }
        atomarray_flags(arr, KIV_ATOMARRAY_FLAG_FREECHILDREN);
        items.resize(start);
        stack.pop_back();
        containers--;
        kiv_atom a;
        atom_setobj(&a, arr);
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
            if (!pop_dictvalue()) {
                fail("',' character unexpected");
                return false;
            }
            Frame k{};
            k.mode = M_KEY;
            stack.push_back(k);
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
        kiv_symbol *key = top().key;
        stack.pop_back();
        Frame v{};
        v.mode = M_DICTVALUE;
        v.key = key;
        stack.push_back(v);
        state = VA;
        return true;
    }

    // The atom of a finished string value.
    bool string_done()
    {
        flush_high();
        token.push_back(0);
        const char *t = token.data();
        Frame &f = top();
        if (f.mode == M_KEY) {
            f.key = gensym(t);
            state = CO;
            return true;
        }
        if (f.mode != M_DICTVALUE && f.mode != M_ARRAY) {
            fail("'\"' character unexpected");
            return false;
        }
        kiv_atom a{};
        if (!had_u && t[0] == ';' && !t[1]) {
            a.type = KIV_A_SEMI;
        } else if (!had_u && t[0] == ',' && !t[1]) {
            a.type = KIV_A_COMMA;
        } else if (!had_u && t[0] == '$' && t[1] >= '1' && t[1] <= '9' && !t[2]) {
            a.type = KIV_A_DOLLAR;
            a.w.l = t[1] - '0';
        } else if (!had_u && t[0] == '$' && t[1] >= '1' && t[1] <= '9' && !(t[2] >= '1' && t[2] <= '9')) {
            a.type = KIV_A_DOLLSYM;
            a.w.s = gensym(t + 1);
        } else {
            kiv_string *s = string_new(t);
            if (!s) {
                fail("'\"' character unexpected");
                return false;
            }
            atom_setobj(&a, s);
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
        token.push_back(0);
        const char *b = token.data();
        const char *e = b + token.size() - 1;
        kiv_atom a{};
        if (!is_float) {
            int64_t v = 0;
            auto r = std::from_chars(b, e, v);
            if (r.ec == std::errc::result_out_of_range)
                v = (*b == '-') ? INT64_MIN : INT64_MAX;
            atom_setlong(&a, v);
        } else {
            double v = 0;
            auto r = std::from_chars(b, e, v);
            if (r.ec == std::errc::result_out_of_range) {
                const bool tiny = std::strpbrk(b, "eE") && std::strchr(std::strpbrk(b, "eE"), '-');
                v = tiny ? 0.0 : HUGE_VAL;
                if (*b == '-')
                    v = -v;
            }
            atom_setfloat(&a, v);
        }
        add_value(a);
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

    kiv_err run(const char *t, size_t n, kiv_atom *out)
    {
        cleanup();
        text = t;
        len = n;
        pos = 0;
        state = GO;
        line = 1;
        col = 1;
        deep = false;
        containers = 0;
        message.clear();
        start_token();
        Frame done{};
        done.mode = M_DONE;
        stack.push_back(done);

        const uint8_t *p = reinterpret_cast<const uint8_t *>(t);
        bool ok = true;
        uint8_t prev = 0;
        while (pos < len) {
            uint8_t c = p[pos];
            if (c == 0)
                break;
            if (state == ST && g_ct.plain[c]) {
                // A run of plain string bytes (no line ends inside strings).
                size_t e = pos + 1;
                while (e < len && g_ct.plain[p[e]])
                    e++;
                flush_high();
                token.insert(token.end(), t + pos, t + e);
                col += int(e - pos);
                prev = p[e - 1];
                pos = e;
                continue;
            }
            if ((state == IN || state == FR || state == E3) && c >= '0' && c <= '9') {
                // A run of digits within a number.
                size_t e = pos + 1;
                while (e < len && p[e] >= '0' && p[e] <= '9')
                    e++;
                token.insert(token.end(), t + pos, t + e);
                col += int(e - pos);
                prev = p[e - 1];
                pos = e;
                continue;
            }
            col++;
            if (c == '\r') {
                line++;
                col = 1;
            } else if (c == '\n') {
                if (prev != '\r')
                    line++;
                col = 1;
            }
            prev = c;
            const uint8_t cls = g_ct.cls[c];
            if (cls != C_IGNORE && !step(c, cls)) {
                ok = false;
                break;
            }
            pos++;
        }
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

extern "C" KIV_EXPORT kiv_err dictionary_parsejson(kiv_dictionary *d, kiv_atom_long size, const char *text)
{
    (void)size;
    if (!d || !text)
        return KIV_ERR_GENERIC;
    kiv_atom a{};
    kiv_err err = kiv_json_parse(text, kiv_atom_long(std::strlen(text)), &a, nullptr);
    if (err)
        return err;
    if (a.type == KIV_A_OBJ && is_class(a.w.o, syms().dictionary)) {
        auto *p = reinterpret_cast<kiv_dictionary *>(a.w.o);
        std::swap(d->table, p->table);
        std::swap(d->list, p->list);
    }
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
