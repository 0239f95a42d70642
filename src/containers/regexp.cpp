// The "kivpcre" class: one PCRE2 pattern compiled in UTF mode with its own
// character tables, and an optional substitution template.
//
// Invariants: `code` is null or was compiled with `tables`, which live exactly
// as long as it (PCRE2 keeps a pointer to them); a failed "set" leaves both
// untouched. Every search runs under the match context's match and depth
// limits, so a hostile pattern ends with an error. A subject is UTF-checked
// by its first search only; the later ones start at character boundaries
// (match ends, or a step over continuation bytes) and skip the check.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_common_symbols.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_readatom.h>
#include <kiv/kiv_regexp.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>

#include "containers/regexp_internal.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// Compiles a pattern, finds its matches in a subject, and returns them as an atom array and, when
// a template is set, as a substituted string. kivpcre_execute() builds a Search on the stack,
// find_all() drives PCRE2, and record() collects offsets and atoms. substitute() then walks the
// two side by side and has expand_template() produce the replacement text. The object keeps the
// compiled code, the template and the match data between calls, so a pattern must be set first and
// two executes on one object must not overlap. The m_ functions offer the same calls as class
// methods.
struct kivpcre {
    kiv_object ob;
    pcre2_code *code;
    kiv_string *substitution;
    const uint8_t *tables;
    // Each search overwrites these offsets, so they must be read before the next one.
    pcre2_match_data *md;
    pcre2_match_context *mctx;
};

namespace {

// Pair 0 of the match data is the whole match, which leaves one fewer for groups.
constexpr int kMaxGroups = KIVPCRE_MAXPARTS - 1;

kiv_class *g_class = nullptr;
std::once_flag g_once;

template <class F>
kiv_method meth(F f)
{
    return reinterpret_cast<kiv_method>(f);
}

// The error code travels in the pointer value itself; it is not an address to follow.
void *result(kiv_err e)
{
    return reinterpret_cast<void *>(intptr_t(e));
}

void release_pattern(kivpcre *x)
{
    // An object without a pattern may come through here, as pcre2_code_free() accepts null.
    pcre2_code_free(x->code);
    x->code = nullptr;
    if (x->tables)
        pcre2_maketables_free(nullptr, x->tables);
    x->tables = nullptr;
}

// The atom for a matched text: a number when readatom reads the whole text
// as one number, else a symbol.
void text_atom(const char *p, size_t n, kiv_atom *a)
{
    std::string text(p, n);
    // Text without a digit skips readatom(), and the length test keeps the rest within the word
    // buffer. "12" becomes a number, while "1 2" stays a symbol because the second readatom()
    // finds another atom.
    if (n > 0 && n < KIV_READATOM_WORDSIZE - 1 && text.find_first_of("0123456789") != std::string::npos) {
        thread_local std::vector<char> word(KIV_READATOM_WORDSIZE);
        const char *t = text.c_str();
        kiv_atom_long pos = 0;
        kiv_atom first{}, more{};
        if (readatom(word.data(), &t, &pos, kiv_atom_long(n), &first) &&
            (first.type == KIV_A_LONG || first.type == KIV_A_FLOAT) &&
            !readatom(word.data(), &t, &pos, kiv_atom_long(n), &more)) {
            *a = first;
            return;
        }
    }
    atom_setsym(a, gensym(text.c_str()));
}

struct Search {
    kivpcre *x;
    const char *subject;
    size_t len;
    int groups;
    // Start and end byte offsets, two per recorded match. For a* on "baa" they end as 0,0 1,3 3,3,
    // while atoms holds only two texts, "" and "aa".
    std::vector<size_t> positions;
    // Match atoms, gathered here and handed to one new array at the end
    // (appending to an array one atom at a time would copy it every time).
    std::vector<kiv_atom> atoms;
    std::vector<kiv_atom> group_atoms;
};

// Frees the group arrays of atoms that were never handed to a matches array.
void drop_atoms(std::vector<kiv_atom> &atoms)
{
    for (kiv_atom &a : atoms)
        if (a.type == KIV_A_OBJ && a.w.o)
            object_free(a.w.o);
    atoms.clear();
}

// Records the match now in the match data (rc: PCRE2's result, 0 or more).
// False when its offsets are unusable.
bool record(Search &s, int rc)
{
    const PCRE2_SIZE *ov = pcre2_get_ovector_pointer(s.x->md);
    // PCRE2 can report a start beyond the end when \K is used in a lookahead, and the unsigned
    // length would then wrap around.
    if (ov[0] > ov[1] || ov[1] > s.len)
        return false;
    // A positive result is one more than the highest group that matched, so groups from parts
    // upward are unset. Zero means the pairs ran out, and then all of them are filled.
    int parts = rc;
    if (rc == 0) {
        object_error(s.x, "too many substrings, max: %d\n", kMaxGroups);
        parts = KIVPCRE_MAXPARTS;
    }
    s.positions.push_back(ov[0]);
    s.positions.push_back(ov[1]);
    // An empty match at the very end gets offsets but no atom, so positions can describe one match
    // more than atoms does.
    if (ov[0] == ov[1] && ov[0] == s.len)
        return true;
    kiv_atom a;
    text_atom(s.subject + ov[0], ov[1] - ov[0], &a);
    s.atoms.push_back(a);
    // The groups follow the match's text as one array. Unset groups become the empty symbol, so
    // group n is found at index n - 1.
    if (s.groups > 0) {
        s.group_atoms.clear();
        for (int i = 1; i <= s.groups; i++) {
            if (i < parts && ov[2 * i] != PCRE2_UNSET && ov[2 * i] <= ov[2 * i + 1] && ov[2 * i + 1] <= s.len)
                text_atom(s.subject + ov[2 * i], ov[2 * i + 1] - ov[2 * i], &a);
            else
                atom_setsym(&a, gensym(""));
            s.group_atoms.push_back(a);
        }
        kiv_atomarray *g = atomarray_new(kiv_atom_long(s.group_atoms.size()), s.group_atoms.data());
        if (!g)
            return true;
        atomarray_flags(g, KIV_ATOMARRAY_FLAG_FREECHILDREN);
        atom_setobj(&a, g);
        s.atoms.push_back(a);
    }
    return true;
}

int match(Search &s, size_t start, uint32_t options)
{
    return pcre2_match(s.x->code, reinterpret_cast<PCRE2_SPTR>(s.subject), s.len, start, options, s.x->md,
                       s.x->mctx);
}

// Every non-overlapping match: 0, or PCRE2's negative code (-1: none).
int find_all(Search &s)
{
    uint32_t newline = 0, all = 0;
    pcre2_pattern_info(s.x->code, PCRE2_INFO_NEWLINE, &newline);
    pcre2_pattern_info(s.x->code, PCRE2_INFO_ALLOPTIONS, &all);
    // These are the newline settings in which CR LF counts as one line break.
    const bool crlf = newline == PCRE2_NEWLINE_ANY || newline == PCRE2_NEWLINE_CRLF ||
                      newline == PCRE2_NEWLINE_ANYCRLF;
    const bool utf = (all & PCRE2_UTF) != 0;

    int rc = match(s, 0, 0);
    if (rc < 0)
        return rc;
    // Unusable offsets in the first match leave no atoms, which kivpcre_execute() reports as an
    // error. In a later match they end the search and keep what was found.
    if (!record(s, rc))
        return 0;
    const uint32_t nocheck = PCRE2_NO_UTF_CHECK;
    // For a* on "baa", the first match is empty at 0. The retry at 0 fails, so the search moves on
    // to 1 and finds 1 to 3. The search from 3 gives an empty match at the end, which stops the
    // loop.
    for (;;) {
        const PCRE2_SIZE *ov = pcre2_get_ovector_pointer(s.x->md);
        size_t start = ov[1];
        const bool empty = ov[0] == ov[1];
        if (empty && start == s.len)
            break;
        // After an empty match, a plain search from the same place would find it again without
        // end. The extra options ask for a non-empty match that starts exactly here.
        rc = match(s, start, empty ? nocheck | PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : nocheck);
        if (rc == PCRE2_ERROR_NOMATCH) {
            if (!empty)
                break;
            // No non-empty match here: step over one character (CR LF as one
            // where it is a line break) and search on.
            size_t next = start + 1;
            if (crlf && start + 1 < s.len && s.subject[start] == '\r' && s.subject[start + 1] == '\n')
                next++;
            // With start on the first byte of a two-byte character (0xC3 0xA9), next moves past
            // the second. Landing between them would break the promise that PCRE2_NO_UTF_CHECK
            // makes.
            if (utf)
                while (next < s.len && (static_cast<unsigned char>(s.subject[next]) & 0xC0) == 0x80)
                    next++;
            rc = match(s, next, nocheck);
            if (rc == PCRE2_ERROR_NOMATCH)
                break;
        }
        // An error in any later search fails the whole call, and the matches found so far are
        // dropped by the caller.
        if (rc < 0)
            return rc;
        if (!record(s, rc))
            break;
    }
    return 0;
}

// A number's text is rebuilt from its value, so it can differ from the subject: 1.5 comes out as
// 1.500000.
void append_atom_text(const kiv_atom &a, std::string &out)
{
    char buf[64];
    if (a.type == KIV_A_SYM) {
        if (a.w.s && a.w.s->name)
            out += a.w.s->name;
    } else if (a.type == KIV_A_LONG) {
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(a.w.l));
        out.append(buf, r.ptr);
    } else {
        // "%f" without the locale.
        auto r = std::to_chars(buf, buf + sizeof buf, atom_getfloat(&a), std::chars_format::fixed, 6);
        if (r.ec == std::errc())
            out.append(buf, r.ptr);
    }
}

// The old template is freed first, so a failed string_new() leaves the object with none. Null text
// just clears it.
kiv_err set_template(kivpcre *x, const char *text)
{
    if (x->substitution)
        object_free(x->substitution);
    x->substitution = text ? string_new(text) : nullptr;
    return text && !x->substitution ? KIV_ERR_OUT_OF_MEM : KIV_ERR_NONE;
}

void *kivpcre_construct(const char *pattern, const char *substitution)
{
    return kivpcre_new(pattern, substitution);
}

void kivpcre_release(kivpcre *x)
{
    release_pattern(x);
    pcre2_match_data_free(x->md);
    x->md = nullptr;
    pcre2_match_context_free(x->mctx);
    x->mctx = nullptr;
    if (x->substitution)
        object_free(x->substitution);
    x->substitution = nullptr;
}

void *m_set(kivpcre *x, const char *pattern)
{
    return result(kivpcre_set(x, pattern));
}

void *m_set_substitution_string(kivpcre *x, const char *text)
{
    return result(kivpcre_set_substitution_string(x, text));
}

void *m_execute(kivpcre *x, const char *subject, kiv_atomarray **matches, kiv_string **substituted)
{
    return result(kivpcre_execute(x, subject, matches, substituted));
}

kiv_class *pcre_class()
{
    // A failed class_new() still counts as the one call, so g_class stays null and no later call
    // tries again.
    std::call_once(g_once, [] {
        kiv_class *c = class_new("kivpcre", meth(kivpcre_construct), meth(kivpcre_release), sizeof(kivpcre),
                                 nullptr, KIV_A_CANT, 0);
        if (!c)
            return;
        class_addmethod(c, meth(m_execute), "execute", KIV_A_CANT, 0);
        class_addmethod(c, meth(m_set), "set", KIV_A_CANT, 0);
        class_addmethod(c, meth(m_set_substitution_string), "set_substitution_string", KIV_A_CANT, 0);
        g_class = c;
    });
    return g_class;
}

} // namespace

namespace kiv::regexp {

// Appends tmpl to out, with %n replaced by group n and %% by one percent sign. When group 1 is
// "ab", "%1-%%" gives "ab-%". A percent sign before any other character is kept.
KIV_EXPORT kiv_err expand_template(const char *tmpl, kiv_atomarray *groups, std::string &out)
{
    if (!tmpl)
        return KIV_ERR_NONE;
    if (std::strlen(tmpl) <= 1) {
        out += tmpl;
        return KIV_ERR_NONE;
    }
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (groups)
        atomarray_getatoms(groups, &ac, &av);
    const char *p = tmpl;
    while (*p) {
        const char *pc = std::strchr(p, '%');
        if (!pc || pc[1] == 0) {
            out += p;
            break;
        }
        out.append(p, size_t(pc - p));
        const char c = pc[1];
        if (c == '%') {
            out += '%';
            p = pc + 2;
        } else if (c >= '0' && c <= '9') {
            char *end = nullptr;
            errno = 0;
            // strtol takes as many digits as it can, so %12 is group 12, not group 1 followed by
            // "2". Base 0 honours prefixes, so %010 is group 8. %0 adds nothing.
            const long n = std::strtol(pc + 1, &end, 0);
            if (n >= 1) {
                // A number too large for long comes back as LONG_MAX and ends here too. What was
                // already expanded stays in out, followed by the unexpanded rest from the digits
                // on.
                if (n > ac) {
                    error("only %d backreferences in result\n", int(ac));
                    out += pc + 1;
                    return KIV_ERR_GENERIC;
                }
                append_atom_text(av[n - 1], out);
            }
            p = end;
        } else {
            out += '%';
            out += c;
            p = pc + 2;
        }
    }
    return KIV_ERR_NONE;
}

// Copies the text between matches and puts the template in place of each match. On "baa" with the
// pairs 0,0 1,3 3,3 and the template "X", the result is "XbXX".
KIV_EXPORT kiv_err substitute(void *x, const char *tmpl, const char *subject, size_t len,
                              const std::vector<size_t> &positions, kiv_atomarray *matches, std::string &out)
{
    if (positions.size() % 2) {
        object_error(x, "substring result array malformed\n");
        return KIV_ERR_GENERIC;
    }
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (matches)
        atomarray_getatoms(matches, &ac, &av);
    kiv_atom_long i = 0;
    size_t prev = 0;
    for (size_t k = 0; k < positions.size(); k += 2) {
        const size_t start = positions[k], end = positions[k + 1];
        // A pair out of order or out of range ends the replacing, since the unsigned differences
        // would wrap around. The subject from prev on is still copied after the loop.
        if (start < prev || end < start || end > len)
            break;
        out.append(subject + prev, start - prev);
        // i steps over the match's text and takes the next atom only if it is a group array, so
        // patterns with and without groups both stay in step.
        if (i < ac) {
            i++;
            kiv_atomarray *g = nullptr;
            if (i < ac && atomisatomarray(&av[i]))
                g = static_cast<kiv_atomarray *>(atom_getobj(&av[i++]));
            expand_template(tmpl, g, out);
        } else if (tmpl) {
            // Reached when the atoms have run out, as for the empty match at the subject's end;
            // the template goes in unexpanded.
            out += tmpl;
        }
        prev = end;
    }
    out.append(subject + prev, len - prev);
    return KIV_ERR_NONE;
}

} // namespace kiv::regexp

extern "C" KIV_EXPORT kivpcre *kivpcre_new(const char *pattern, const char *substitution)
{
    kiv_class *c = pcre_class();
    auto *x = c ? static_cast<kivpcre *>(object_alloc(c)) : nullptr;
    if (!x)
        return nullptr;
    // A pattern that does not compile does not stop the creation: the object comes back without
    // code, and executing it fails until a set succeeds.
    if (pattern)
        kivpcre_set(x, pattern);
    if (substitution)
        set_template(x, substitution);
    return x;
}

extern "C" KIV_EXPORT kiv_err kivpcre_set(kivpcre *x, const char *pattern)
{
    if (!x || !pattern)
        return KIV_ERR_INVALID_PTR;
    // The tables are built for the C locale in force at this moment, so a later locale change does
    // not affect a pattern already set.
    const uint8_t *tables = pcre2_maketables(nullptr);
    pcre2_compile_context *cc = pcre2_compile_context_create(nullptr);
    if (!tables || !cc) {
        if (tables)
            pcre2_maketables_free(nullptr, tables);
        pcre2_compile_context_free(cc);
        return KIV_ERR_OUT_OF_MEM;
    }
    pcre2_set_character_tables(cc, tables);
    int code = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code *re = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, PCRE2_UTF, &code,
                                   &offset, cc);
    // The context serves only the compile, but the tables must go on living with the code.
    pcre2_compile_context_free(cc);
    if (!re) {
        PCRE2_UCHAR msg[256];
        if (pcre2_get_error_message(code, msg, sizeof msg) < 0)
            msg[0] = 0;
        object_error(x, "PCRE compile error %s", reinterpret_cast<const char *>(msg));
        pcre2_maketables_free(nullptr, tables);
        return KIV_ERR_GENERIC;
    }
    release_pattern(x);
    x->code = re;
    x->tables = tables;
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err kivpcre_set_substitution_string(kivpcre *x, const char *text)
{
    if (!x)
        return KIV_ERR_INVALID_PTR;
    return set_template(x, text);
}

extern "C" KIV_EXPORT kiv_err kivpcre_execute(kivpcre *x, const char *subject, kiv_atomarray **matches,
                                              kiv_string **substituted)
{
    // Both results are cleared before the first return, so the caller can test them after an error
    // too.
    if (matches)
        *matches = nullptr;
    if (substituted)
        *substituted = nullptr;
    if (!x || !subject)
        return KIV_ERR_INVALID_PTR;
    if (!x->code)
        return KIV_ERR_GENERIC;
    // Made on first use and kept; if either cannot be made, the next call tries again.
    if (!x->md)
        x->md = pcre2_match_data_create(KIVPCRE_MAXPARTS, nullptr);
    if (!x->mctx) {
        x->mctx = pcre2_match_context_create(nullptr);
        if (x->mctx) {
            pcre2_set_match_limit(x->mctx, KIVPCRE_MATCH_LIMIT);
            pcre2_set_depth_limit(x->mctx, KIVPCRE_DEPTH_LIMIT);
        }
    }
    if (!x->md || !x->mctx)
        return KIV_ERR_OUT_OF_MEM;

    uint32_t captures = 0;
    pcre2_pattern_info(x->code, PCRE2_INFO_CAPTURECOUNT, &captures);
    Search s{x, subject, std::strlen(subject), captures > uint32_t(kMaxGroups) ? kMaxGroups : int(captures), {},
             {}, {}};
    int rc = KIV_ERR_GENERIC;
    // The vectors and strings throw when memory fails. Catching it here keeps exceptions out of
    // the C interface and lets the gathered group arrays be freed.
    try {
        rc = find_all(s);
    } catch (...) {
        rc = KIV_ERR_OUT_OF_MEM;
    }
    // No atoms despite success means that the first match was empty at the subject's end, or had
    // unusable offsets.
    if (rc == 0 && s.atoms.empty())
        rc = KIV_ERR_GENERIC;
    // rc may be one of PCRE2's own negative codes, which the caller receives unchanged.
    if (rc != 0) {
        drop_atoms(s.atoms);
        return rc;
    }
    kiv_atomarray *found = atomarray_new(kiv_atom_long(s.atoms.size()), s.atoms.data());
    // Until the flag below is set, s.atoms still owns the group arrays, so both are cleaned up
    // here. Afterwards found owns them, and freeing it is enough.
    if (!found || atomarray_getsize(found) != kiv_atom_long(s.atoms.size())) {
        if (found)
            object_free(found);
        drop_atoms(s.atoms);
        return KIV_ERR_OUT_OF_MEM;
    }
    atomarray_flags(found, KIV_ATOMARRAY_FLAG_FREECHILDREN);
    // With no template set, *substituted stays null and the call can still succeed.
    if (x->substitution && substituted) {
        std::string out;
        try {
            rc = kiv::regexp::substitute(x, string_getptr(x->substitution), subject, s.len, s.positions, found, out);
        } catch (...) {
            rc = KIV_ERR_OUT_OF_MEM;
        }
        if (rc == 0 && out.size() >= 2147483647)
            rc = KIV_ERR_OUT_OF_MEM;
        if (rc == 0) {
            *substituted = string_new(out.c_str());
            if (!*substituted)
                rc = KIV_ERR_OUT_OF_MEM;
        }
    }
    // A caller that wants only the substituted text passes null for matches; the array was still
    // needed to expand the groups.
    if (rc != 0 || !matches) {
        object_free(found);
        return rc;
    }
    *matches = found;
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT void kivpcre_free(kivpcre *x)
{
    if (x)
        object_free(x);
}

// Registers "kivpcre" in the "nobox" name space, after the common symbols.
extern "C" KIV_EXPORT void kivpcre_initclass(void)
{
    common_symbols_gettable();
    // Null when the class could not be made, and then nothing is registered.
    kiv_class *c = pcre_class();
    if (c && class_getifloaded(gensym("nobox"), gensym("kivpcre")) != c) // once
        class_register(gensym("nobox"), c);
}
