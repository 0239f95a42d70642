// Dictionary text ("key : value ...", braces for sub-dictionaries) to JSON
// and to dictionaries, dictionaries back to atoms, and key paths.
//
// The JSON produced is always valid text for the reader as far as tokens go:
// a token goes unquoted only when it is a number by the reader's grammar, and
// every quoted key and value is escaped as the writer escapes strings.
#include "containers/compressed_text.h"
#include "containers/dictobj_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_json.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

using kiv::dictobj::atom_text;

namespace {

// Key paths are read up to this length; tokens are kept whole.
constexpr size_t kMaxKeyPath = 2047;

using Tokens = std::vector<std::string>;

void push_token(Tokens &t, const char *p, size_t n)
{
    t.emplace_back(p, n);
}

// Splits on blanks, ":", "{" and "}", keeping the last three as tokens of their own, so `a : "b
// c"` gives a, ":" and b c. Between double quotes nothing splits. Tabs and line breaks are not
// separators and stay inside a token.
Tokens tokenise(const char *text)
{
    Tokens t;
    size_t start = 0, i = 0;
    bool quoted = false;
    for (; text[i]; i++) {
        char c = text[i];
        if (quoted) {
            if (c == '"') {
                push_token(t, text + start, i - start); // even an empty one
                quoted = false;
                start = i + 1;
            }
            continue;
        }
        if (c == ':' || c == '{' || c == '}' || c == ' ' || c == '"') {
            // Skipped when two separators touch, so a run of blanks yields no empty tokens. A
            // quote also ends a word: ab"c" gives ab and c.
            if (i > start)
                push_token(t, text + start, i - start);
            if (c == '"')
                quoted = true;
            else if (c != ' ')
                t.emplace_back(1, c);
            start = i + 1;
        }
    }
    // The last word has no separator after it. Text after a quote that is not closed is kept here
    // as well.
    if (i > start)
        push_token(t, text + start, i - start);
    return t;
}

// A number by the JSON reader's grammar: -?(0|[1-9][0-9]*)(.[0-9]*)?([eE][+-]?[0-9]+)?
// where a bare 0 carries no exponent.
bool json_number(const std::string &s)
{
    size_t i = 0, n = s.size();
    if (i < n && s[i] == '-')
        i++;
    if (i >= n || !std::isdigit(static_cast<unsigned char>(s[i])))
        return false;
    // After a leading 0 no further digits are taken, so "007" stops at the second character and
    // fails the final length test; the caller then quotes it.
    bool zero = s[i] == '0';
    i++;
    if (!zero)
        while (i < n && std::isdigit(static_cast<unsigned char>(s[i])))
            i++;
    bool point = false;
    if (i < n && s[i] == '.') {
        point = true;
        i++;
        while (i < n && std::isdigit(static_cast<unsigned char>(s[i])))
            i++;
    }
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        // "0e5" is refused here, while "0.0e5" passes because its point was seen.
        if (zero && !point)
            return false;
        i++;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            i++;
        size_t d = 0;
        while (i < n && std::isdigit(static_cast<unsigned char>(s[i])))
            i++, d++;
        if (!d)
            return false;
    }
    // Leftover characters mean it is not a number: "12ab" stops at 2 of 4.
    return i == n;
}

// The lone-value test: digits and at most one ".", a leading "-" when more follows.
bool lone_number(const std::string &s)
{
    if (s.empty() || s == "-")
        return false;
    int points = 0;
    for (size_t i = 0; i < s.size(); i++) {
        char c = s[i];
        if (c == '.')
            points++;
        else if (!(std::isdigit(static_cast<unsigned char>(c)) || (c == '-' && i == 0)))
            return false;
    }
    // The loop above has already refused an exponent, so "1e5" as a lone value becomes a string.
    // ".5" survives the loop but fails the grammar, which wants a digit first.
    return points <= 1 && json_number(s);
}

// The array-item test: whole digits (leading "-" when more follows), or a
// float text with a "." and no blank or quote.
bool item_number(const std::string &s)
{
    if (!json_number(s))
        return false;
    bool digits = s != "-";
    for (size_t i = 0; i < s.size() && digits; i++)
        digits = std::isdigit(static_cast<unsigned char>(s[i])) || (s[i] == '-' && i == 0 && s.size() > 1);
    if (digits)
        return true;
    // Reached by numbers with a point or an exponent. "1.5e3" stays a number, while "1e5" has no
    // point and is quoted.
    float f;
    return std::sscanf(s.c_str(), "%f", &f) == 1 && s.find('.') != std::string::npos &&
           s.find_first_of(" \"") == std::string::npos;
}

// Appends the text between double quotes, escaped as the JSON writer does.
void quoted(std::string &out, const std::string &s)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\b': out += "\\b"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c > 0 && c < 32) {
                const char e[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
                out.append(e, 6);
            } else {
                out += char(c);
            }
        }
    }
    out += '"';
}

// Takes off the two-character separator that the last item or key left behind. Code that appends
// an item must therefore end it with exactly two characters, such as ", " or ",\n".
void cut2(std::string &s)
{
    s.resize(s.size() >= 2 ? s.size() - 2 : 0);
}

// Declared ahead because append_value and to_json call each other for nested dictionaries.
std::string to_json(const Tokens &t, size_t b, size_t e);

// One key's value: tokens [b, e).
void append_value(std::string &out, const Tokens &t, size_t b, size_t e)
{
    // The return paths below finish with a two-character separator, which to_json cuts after the
    // last key. A different ending would make that cut eat part of the value or leave a stray
    // comma.
    size_t n = e - b;
    if (n == 0) {
        out += "\"*\",\n";
        return;
    }
    if (n == 1) {
        if (lone_number(t[b]))
            out += t[b];
        else
            quoted(out, t[b]);
        out += ",\n";
        return;
    }
    // A sub-dictionary: first "{", last "}", exactly one group opened at depth 0.
    int depth = 0, groups = 0;
    // Groups are counted because a first "{" and a last "}" alone would also match "{ a : 1 } { b
    // : 2 }", which is two groups. Depth may fall below zero: in "{ a : { b : 1 } }" the value of
    // a is "{ b : 1 } }", still one group, and the surplus brace is dropped when b's value is
    // converted.
    for (size_t i = b; i < e; i++) {
        if (t[i] == "{") {
            if (depth == 0)
                groups++;
            depth++;
        } else if (t[i] == "}") {
            depth--;
        }
    }
    if (t[b] == "{" && t[e - 1] == "}" && groups == 1) {
        // Converted from its own tokens, so that quoted and empty tokens
        // stay what they were at the outer level.
        std::string sub = to_json(t, b, e);
        out += sub.empty() ? std::string(" \"(dictionary)\",\n") : sub;
        out += ", ";
        return;
    }
    while (e > b && t[e - 1] == "}")
        e--; // they close the text being converted
    // Counted again, since the braces just dropped may turn what looked like a list into a single
    // value: "1 }" is written as 1, without brackets.
    n = e - b;
    if (n > 1)
        out += "[ ";
    // Items carry a tab in front and ", " behind, and cut2 removes the last ", ". The tokens 1 2 x
    // give [ 1, 2, "x" ], apart from the tabs.
    for (size_t i = b; i < e; i++) {
        out += '\t';
        if (item_number(t[i]))
            out += t[i];
        else
            quoted(out, t[i]);
        out += ", ";
    }
    cut2(out);
    out += n > 1 ? " ],\n" : " ,\n";
}

// The JSON text of tokens [b, e); the first token is never a key's colon.
std::string to_json(const Tokens &t, size_t b, size_t e)
{
    // Positions of the colons belonging to this level; those inside deeper braces are left to the
    // nested call. Starting at b + 1 also steps over a sub-dictionary's own "{", so its keys are
    // seen at depth 0.
    std::vector<size_t> colons;
    int depth = 0;
    for (size_t i = b + 1; i < e; i++) {
        if (t[i] == "{")
            depth++;
        else if (t[i] == "}")
            depth--;
        else if (t[i] == ":" && depth == 0)
            colons.push_back(i);
    }
    std::string out;
    out.reserve(2048);
    out += "{\n";
    for (size_t k = 0; k < colons.size(); k++) {
        size_t c = colons[k];
        // The token before the next colon is the next key, so the value stops short of it. For a :
        // 1 2 b : 3 the colons are at 1 and 5, and the first value is tokens [2, 4).
        size_t end = k + 1 < colons.size() ? colons[k + 1] - 1 : e;
        // Two colons in a row would put the end before the start. Clamping makes the value empty,
        // which append_value writes as "*"; without it, e - b would wrap round to a huge size.
        if (end < c + 1)
            end = c + 1;
        out += '\t';
        quoted(out, t[c - 1]);
        out += " : ";
        append_value(out, t, c + 1, end);
    }
    cut2(out);
    out += "\n}\n";
    return out;
}

std::string to_json(const char *text)
{
    Tokens t = tokenise(text);
    return to_json(t, 0, t.size());
}

// A symbol's text as tokens: whole when it holds white space (its text would
// be quoted), else split at ":", "{" and "}". Nothing in it is an escape or a
// quote: those belong to the text form, and atoms carry none.
void symbol_tokens(Tokens &t, const char *s)
{
    // White space anywhere keeps the symbol whole, colons included: "a: b" is one token, while
    // "a:b" becomes a, ":" and b.
    if (!*s || std::strpbrk(s, " \t\n\v\f\r")) {
        push_token(t, s, std::strlen(s)); // an empty text is an empty token
        return;
    }
    const char *start = s;
    for (const char *p = s; *p; p++) {
        if (*p == ':' || *p == '{' || *p == '}') {
            if (p > start)
                push_token(t, start, size_t(p - start));
            t.emplace_back(1, *p);
            start = p + 1;
        }
    }
    if (*start)
        push_token(t, start, std::strlen(start));
}

// The tokens that atoms stand for: what their text tokenises into, read
// from the atoms themselves so that no escape of the text form stays behind
// and an empty symbol still counts.
Tokens tokens_of_atoms(kiv_atom_long ac, const kiv_atom *av)
{
    Tokens t;
    for (kiv_atom_long i = 0; i < ac; i++) {
        const kiv_atom &a = av[i];
        if (const char *s = atom_text(a)) { // a symbol or a string object
            symbol_tokens(t, s);
            continue;
        }
        if (a.type == KIV_A_DOLLSYM) {
            symbol_tokens(t, (std::string("$") + (a.w.s && a.w.s->name ? a.w.s->name : "")).c_str());
            continue;
        }
        // With size 0 and a null text, the buffer comes back from atom_gettext and is released
        // below. An atom whose text cannot be had adds no token.
        kiv_atom_long size = 0;
        char *text = nullptr;
        if (atom_gettext(1, &a, &size, &text, 0) != 0 || !text)
            continue;
        if (a.type == KIV_A_OBJ) { // an object's own text, read as text
            Tokens more = tokenise(text);
            for (std::string &m : more)
                t.push_back(std::move(m));
        } else {
            push_token(t, text, std::strlen(text));
        }
        sysmem_freeptr(text);
    }
    return t;
}

kiv_symbol *S(const char *t)
{
    return gensym(t);
}

// Parses JSON text with a "jsonreader": 0 and a dictionary in *out, or the
// reader's code (-1 for a non-dictionary result or no reader).
kiv_err parse_json(const char *json, kiv_dictionary **out, kiv_atom *errorstring, bool quiet_fail)
{
    // The reader lives for this one call and is freed on the common way out, so new failure
    // branches should set rv rather than return early.
    void *reader = object_new(S("nobox"), S("jsonreader"));
    if (!reader)
        return KIV_ERR_GENERIC;
    kiv_atom result{};
    auto err = kiv_err(reinterpret_cast<kiv_ptr_int>(object_method(reader, S("parse"), const_cast<char *>(json), &result)));
    kiv_err rv = err;
    if (err == 0) {
        // A dictionary passes to the caller, who then owns it. Another kind of object is freed
        // here, since nothing else would hold it, and *out is left alone.
        if (result.type == KIV_A_OBJ && object_classname_compare(result.w.o, S("dictionary"))) {
            *out = reinterpret_cast<kiv_dictionary *>(result.w.o);
        } else {
            if (result.type == KIV_A_OBJ && result.w.o)
                object_free(result.w.o);
            rv = KIV_ERR_GENERIC;
        }
    } else if (errorstring) {
        // A caller that passes errorstring gets the message there and nothing is posted. It is
        // filled when the reader reports an error, not when valid JSON turns out to be something
        // other than a dictionary.
        char buf[KIV_JSON_ERRORSTRING_SIZE];
        buf[0] = 0;
        object_method(reader, S("errorstring"), const_cast<char *>(json), buf);
        atom_setsym(errorstring, gensym(buf));
    } else if (!quiet_fail) {
        cpost("dict_dictionaryfromstring(): json parsing failed to produce dictionary \n");
    }
    object_free(reader);
    return rv;
}

// A dictionary already in the out pointer is freed before a new one is read.
void clear_out(kiv_dictionary **d)
{
    // The pointer must be null or a dictionary the caller gives up; an uninitialised one would be
    // freed. Resetting it to null means a later failure leaves no dangling pointer.
    if (*d) {
        object_free(*d);
        *d = nullptr;
    }
}

// Headless compressed text: a count, a ".", then alphabet characters only.
// Dictionary text that merely starts with a digit is not offered (the reader
// would post its refusal for it).
bool looks_encoded(const std::string &t)
{
    // "12.aB+" passes and "3 : x" fails at the blank. A plain "1.5" passes too, so the caller must
    // keep the original text when decompression fails.
    size_t i = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])))
        i++;
    if (i == 0 || i >= t.size() || t[i] != '.')
        return false;
    for (; i < t.size(); i++) {
        unsigned char c = static_cast<unsigned char>(t[i]);
        if (!std::isalnum(c) && c != '+' && c != '.')
            return false;
    }
    return true;
}

// ---- dictionary to atoms ----

struct AtomBlock {
    // v holds cap atoms, of which the first n are in use. There is no destructor: whoever holds
    // the block frees v or hands it on.
    kiv_atom *v = nullptr;
    kiv_atom_long n = 0, cap = 0;

    bool reserve(kiv_atom_long need)
    {
        // need is the total wanted in atoms, not the number to add. When memory fails, v and cap
        // are unchanged and the old block still has to be freed.
        if (need <= cap)
            return true;
        auto *p = static_cast<kiv_atom *>(v ? sysmem_resizeptr(v, need * kiv_atom_long(sizeof(kiv_atom)))
                                            : sysmem_newptr(need * kiv_atom_long(sizeof(kiv_atom))));
        if (!p)
            return false;
        v = p;
        cap = need;
        return true;
    }
    // Does no bounds check; room must have been reserved beforehand.
    void add(const kiv_atom &a) { v[n++] = a; }
    void addsym(const char *s)
    {
        kiv_atom a;
        atom_setsym(&a, gensym(s));
        add(a);
    }
};

// Writes key, ":" and value atoms for the entries in order, calling itself for a sub-dictionary.
// On failure b keeps what was written so far, and its block still belongs to the caller.
bool to_atoms(kiv_dictionary *d, AtomBlock &b)
{
    kiv_atom_long nk = 0;
    kiv_symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &nk, &keys);
    bool ok = true;
    for (kiv_atom_long i = 0; ok && i < nk; i++) {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        // An entry without atoms is left out entirely, before its key is written.
        if (dictionary_getatoms(d, keys[i], &ac, &av) != 0 || ac < 1 || !av)
            continue;
        // Room for the key, the colon and ac values. Growth counts from cap, which is at least n,
        // so it suffices: with n 4, cap 8 and ac 3, 9 >= 8 asks for 17.
        if (b.n + ac + 2 >= b.cap && !b.reserve(b.cap + ac + 6)) {
            ok = false;
            break;
        }
        kiv_atom k;
        atom_setsym(&k, keys[i]);
        b.add(k);
        b.addsym(":");
        if (atomisdictionary(&av[0])) {
            AtomBlock sub;
            if (!to_atoms(reinterpret_cast<kiv_dictionary *>(av[0].w.o), sub)) {
                sysmem_freeptr(sub.v);
                ok = false;
                break;
            }
            // Braces are written around a sub-dictionary that produced atoms; an empty one leaves
            // just its key and colon.
            if (sub.n > 0) {
                // The check above allowed for the entry's own atoms, not for the nested ones, so
                // their number is added here, with space for the two braces.
                if (!b.reserve(b.cap + sub.n + 4)) {
                    sysmem_freeptr(sub.v);
                    ok = false;
                    break;
                }
                b.addsym("{");
                for (kiv_atom_long j = 0; j < sub.n; j++)
                    b.add(sub.v[j]);
                b.addsym("}");
            }
            sysmem_freeptr(sub.v);
        } else {
            // Atoms are copied as they are: an object atom refers to the same object as the one it
            // was copied from.
            for (kiv_atom_long j = 0; j < ac; j++)
                b.add(av[j]);
        }
    }
    if (keys)
        dictionary_freekeys(d, nk, keys);
    return ok;
}

} // namespace

extern "C" KIV_EXPORT kiv_err dictobj_jsonfromstring(kiv_int32 *outlen, char **outjson, const char *text)
{
    try {
        std::string json = to_json(text ? text : "");
        // One byte more than the text, for the terminator that the copy includes; *outlen does not
        // count it.
        char *copy = static_cast<char *>(sysmem_newptr(kiv_atom_long(json.size()) + 1));
        if (!copy)
            return KIV_ERR_OUT_OF_MEM;
        std::memcpy(copy, json.c_str(), json.size() + 1);
        // Either out pointer may be null, so a caller can ask for the length alone. A returned
        // text belongs to the caller, who frees it with sysmem_freeptr.
        if (outlen)
            *outlen = kiv_int32(json.size());
        if (outjson)
            *outjson = copy;
        else
            sysmem_freeptr(copy);
        return KIV_ERR_NONE;
    } catch (const std::bad_alloc &) {
        return KIV_ERR_OUT_OF_MEM;
    }
}

extern "C" KIV_EXPORT kiv_err dictobj_dictionaryfromstring(kiv_dictionary **d, const char *text, int textisjson,
                                                           kiv_atom *errorstring)
{
    if (!d)
        return KIV_ERR_INVALID_PTR;
    // The old dictionary goes before text is read, so text must not point into it. From here on, a
    // failure leaves *d null.
    clear_out(d);
    if (!text)
        return KIV_ERR_GENERIC;
    char *json = nullptr;
    if (!textisjson) {
        kiv_int32 len = 0;
        if (dictobj_jsonfromstring(&len, &json, text) != 0)
            return KIV_ERR_OUT_OF_MEM;
    }
    kiv_err r = parse_json(json ? json : text, d, errorstring, false);
    sysmem_freeptr(json);
    return r;
}

extern "C" KIV_EXPORT kiv_err dictobj_dictionaryfromatoms(kiv_dictionary **d, kiv_atom_long argc,
                                                          const kiv_atom *argv)
{
    // Zero atoms with a null argv is accepted; a count without atoms is not.
    if (argc < 0 || (argc > 0 && !argv))
        return KIV_ERR_GENERIC;
    if (!d)
        return KIV_ERR_INVALID_PTR;
    // As the old dictionary is freed before the atoms are read, argv must not refer to its
    // contents.
    clear_out(d);
    std::string json;
    try {
        const Tokens t = tokens_of_atoms(argc, argv);
        json = to_json(t, 0, t.size());
    } catch (const std::bad_alloc &) {
        return KIV_ERR_OUT_OF_MEM;
    }
    return parse_json(json.c_str(), d, nullptr, false);
}

extern "C" KIV_EXPORT kiv_err dictobj_dictionaryfromatoms_extended(kiv_dictionary **d, kiv_symbol *msg,
                                                                   kiv_atom_long argc, const kiv_atom *argv)
{
    (void)msg;
    if (!d || argc < 1 || !argv)
        return KIV_ERR_GENERIC;
    const char *first = atom_text(argv[0]);
    if (!first)
        return KIV_ERR_GENERIC;
    std::string text = first;
    if (looks_encoded(text)) {
        kiv_handle h = sysmem_newhandle(0);
        // The text is replaced only when decompression succeeds. The length is bounded by the
        // handle's size, so the data need not end in a terminator.
        if (h && compression_decompressjson_headless(text.c_str(), kiv_atom_long(text.size()), h) == 0)
            text.assign(h->data, strnlen(h->data, size_t(h->size)));
        sysmem_freehandle(h);
    }
    // Text starting with "{" is parsed as JSON directly and the atoms after the first are not
    // looked at. Parsing into a separate pointer leaves *d as it was when that fails.
    if (!text.empty() && text[0] == '{') {
        kiv_dictionary *out = nullptr;
        if (parse_json(text.c_str(), &out, nullptr, false) == 0 && out)
            *d = out;
        return KIV_ERR_NONE;
    }
    if (argc > 1) {
        // argv is const, so the first atom is exchanged for the text in a copy.
        std::vector<kiv_atom> atoms(argv, argv + argc);
        atom_setsym(&atoms[0], gensym(text.c_str()));
        dictobj_dictionaryfromatoms(d, argc, atoms.data());
    } else {
        // Giving an error atom keeps parse_json from posting; the message itself is dropped.
        kiv_atom err{};
        dictobj_dictionaryfromstring(d, text.c_str(), 0, &err);
    }
    // The results of the conversions above are not passed on, so a caller has to look at *d to
    // learn whether a dictionary was made.
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err dictobj_dictionarytoatoms(kiv_dictionary *d, kiv_atom_long *argc, kiv_atom **argv)
{
    if (!d || !argc || !argv)
        return KIV_ERR_GENERIC;
    AtomBlock b;
    // With both *argc and *argv set, the caller's block is written into and may move as it grows.
    // It must come from sysmem, because its size is asked for and it may be resized.
    bool reused = *argc && *argv;
    if (reused) {
        b.v = *argv;
        b.cap = sysmem_ptrsize(*argv) / kiv_atom_long(sizeof(kiv_atom));
    } else {
        // A first guess of four atoms an entry: key, colon and two for the value, so three entries
        // start with 12. to_atoms grows the block when that is too small.
        kiv_atom_long nk = dictionary_getentrycount(d);
        if (!b.reserve(nk > 0 ? nk * 4 : 4))
            return KIV_ERR_GENERIC;
    }
    bool ok = to_atoms(d, b);
    // An empty dictionary counts as a failure too. *argc is not changed, and a block made here is
    // freed while a reused one stays with the caller.
    if (!ok || b.n == 0) {
        if (reused) {
            if (b.v != *argv) // grown: the caller's block moved
                *argv = b.v;
        } else {
            sysmem_freeptr(b.v);
        }
        return KIV_ERR_GENERIC;
    }
    *argc = b.n;
    *argv = b.v;
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err dictobj_key_parse_ex(void *x, kiv_dictionary *d, const kiv_atom *key,
                                                   kiv_atom_long create, kiv_dictionary **targetdict,
                                                   kiv_symbol **targetkey, kiv_int32 *index, int silent)
{
    // For "a::b[2]" the result is the dictionary under a, the key b and index 2. The target
    // dictionary is not a copy and remains part of d's tree. The target pointers are written at
    // the very end, so a failure leaves them untouched.
    if (!d || !key || !targetdict || !targetkey)
        return KIV_ERR_GENERIC;
    std::string text;
    if (key->type == KIV_A_SYM) {
        text = key->w.s ? key->w.s->name : "";
    } else if (key->type == KIV_A_LONG) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(key->w.l));
        text = buf;
    } else if (atomisstring(key)) {
        const char *t = string_getptr(reinterpret_cast<kiv_string *>(key->w.o));
        text = t ? t : "";
    } else {
        return KIV_ERR_GENERIC;
    }
    kiv_dictionary *cur = d;
    std::string last = text;
    if (text.find("::") != std::string::npos) {
        // The length limit applies to paths with "::"; a plain key is used at its full length.
        if (text.size() > kMaxKeyPath)
            text.resize(kMaxKeyPath);
        std::vector<std::string> parts;
        size_t start = 0;
        for (size_t sep; (sep = text.find("::", start)) != std::string::npos; start = sep + 2)
            parts.push_back(text.substr(start, sep - start));
        parts.push_back(text.substr(start));
        // The last part is not walked into: it names the entry wanted and need not exist.
        for (size_t i = 0; i + 1 < parts.size(); i++) {
            kiv_symbol *part = gensym(parts[i].c_str());
            void *sub = nullptr;
            if (dictionary_getdictionary(cur, part, &sub) == 0 && sub) {
                cur = static_cast<kiv_dictionary *>(sub);
                continue;
            }
            const std::string &p = parts[i];
            size_t lb = p.find('[');
            long n = -1;
            // Tried after the lookup by the part's exact name. "b[2]" qualifies, with 2 read after
            // the bracket; "b[x]" scans no number and goes on to the create or error step.
            if (!p.empty() && p.back() == ']' && lb != std::string::npos &&
                std::sscanf(p.c_str() + lb + 1, "%ld", &n) == 1 && n >= 0) {
                kiv_atom_long ac = 0;
                kiv_atom *av = nullptr;
                if (dictionary_get_ex(cur, part, &ac, &av, nullptr) == 0) {
                    if (ac == 1 && av && atomisdictionary(av))
                        cur = reinterpret_cast<kiv_dictionary *>(av->w.o);
                    continue;
                }
            }
            // Once appended, the new dictionary belongs to cur, so it is freed here only if
            // appending failed. Levels created earlier in the path stay in d even when a later one
            // fails.
            if (create) {
                kiv_dictionary *nd = dictionary_new();
                if (!nd || dictionary_appenddictionary(cur, part, nd) != 0) {
                    if (nd)
                        object_free(nd);
                    return KIV_ERR_GENERIC;
                }
                cur = nd;
                continue;
            }
            if (!silent)
                object_error(x, "no dictionary named %s, cannot access values", part->name);
            return KIV_ERR_GENERIC;
        }
        last = parts.back();
    }
    // Without an index pointer the brackets remain part of the key name.
    if (index && !last.empty() && last.back() == ']' && last.find('[') != std::string::npos) {
        last.pop_back();
        size_t lb = last.find('[');
        int i = *index;
        // %i also takes hexadecimal and octal, so "b[010]" sets 8. For "b[]" nothing is scanned
        // and *index keeps its value, but the brackets are still cut from the key.
        if (std::sscanf(last.c_str() + lb + 1, "%i", &i) == 1)
            *index = i;
        last.resize(lb);
    }
    *targetdict = cur;
    *targetkey = gensym(last.c_str());
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err dictobj_key_parse(void *x, kiv_dictionary *d, const kiv_atom *key,
                                                kiv_atom_long create, kiv_dictionary **targetdict,
                                                kiv_symbol **targetkey, kiv_int32 *index)
{
    // The final 0 turns silent mode off, so a missing dictionary on the path is reported through
    // x.
    return dictobj_key_parse_ex(x, d, key, create, targetdict, targetkey, index, 0);
}
