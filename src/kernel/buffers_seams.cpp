// Minimal stand-ins for layers not built yet (see buffers_seams.h).
#include "kernel/buffers_seams.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_sysmem.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

kiv_err kiv_attr_getvalueof_seam(void *obj, kiv_symbol *attrname, kiv_atom_long *ac, kiv_atom **av)
{
    // The result code and whatever lands in *ac and *av are those of the call itself; nothing is
    // checked or changed on the way.
    return object_attr_getvalueof(obj, attrname, ac, av);
}

void *kiv_object_new_dictionary_seam(kiv_class *c, kiv_atom_long ac, kiv_atom *av, long flags)
{
    // temporary: dictionaries replace this with object_dictionary_fromnewargs
    (void)c;
    (void)ac;
    (void)av;
    (void)flags;
    // Callers get null for every class and argument list, so each must be ready for no object.
    return nullptr;
}

void *kiv_object_new_dispatch_seam(kiv_class *c, kiv_messlist *ctor, kiv_atom_long ac, kiv_atom *av)
{
    // temporary: the objects layer's typed constructor dispatch replaces this
    if (!c || !ctor || !ctor->m_fun)
        return nullptr;
    // Only the first type code picks the signature the pointer is cast to, since calling a
    // function through another type is undefined.
    const char code = ctor->m_type[0];
    using GimmeNew = void *(*)(kiv_symbol *, kiv_atom_long, kiv_atom *);
    using PlainNew = void *(*)();
    if (code == KIV_A_GIMME)
        return reinterpret_cast<GimmeNew>(ctor->m_fun)(c->c_sym, ac, av);
    // A constructor without codes takes no parameters, so ac and av are dropped here.
    if (code == KIV_A_END)
        return reinterpret_cast<PlainNew>(ctor->m_fun)();
    // With any other code the constructor is not run and the caller sees null, as for a missing
    // one.
    return nullptr;
}

namespace {

// Reads a run of digits and leaves p on the first character after it; when there is no digit, p
// and *out stay as they were.
bool parse_number(const char *&p, int64_t *out)
{
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return false;
    int64_t v = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        // Testing before the multiplication keeps v below about 7.3e17, well inside 64 bits;
        // further digits are passed over but no longer counted.
        if (v < (int64_t(1) << 56))
            v = v * 10 + (*p - '0');
        p++;
    }
    *out = v;
    return true;
}

// Copies up to stop or the end of the text (stop 0 means the end only); an empty part or a
// character outside letters, digits, '.' and '-' fails.
bool copy_part(const char *&p, char stop, char *dst, size_t size)
{
    size_t n = 0;
    while (*p && *p != stop) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!std::isalnum(c) && c != '.' && c != '-')
            return false;
        // One byte stays free for the NUL, so a 128-byte field keeps 127 characters; the rest is
        // still checked, then dropped.
        if (n + 1 < size)
            dst[n++] = *p;
        p++;
    }
    dst[n] = 0;
    return n > 0;
}

} // namespace

bool kiv_semver_parse_seam(const char *text, KivSemver *out)
{
    // temporary: the files layer's version parser replaces this
    if (!text || !out)
        return false;
    const char *p = text;
    if (*p == 'v' || *p == 'V')
        p++;
    // Filled locally so that *out changes only when the whole text is accepted: "v1.2.3-rc.1+7"
    // gives 1, 2, 3, "rc.1" and "7".
    KivSemver v;
    // The order matters, as each test moves p. For "1.2" the second dot test meets the NUL and
    // ends the chain before anything past it is read.
    if (!parse_number(p, &v.major) || *p++ != '.' || !parse_number(p, &v.minor) || *p++ != '.' ||
        !parse_number(p, &v.patch))
        return false;
    if (*p == '-') {
        p++;
        if (!copy_part(p, '+', v.pre, sizeof v.pre))
            return false;
    }
    if (*p == '+') {
        p++;
        if (!copy_part(p, 0, v.build, sizeof v.build))
            return false;
    }
    if (*p)
        return false;
    *out = v;
    return true;
}

int kiv_semver_compare_strings_seam(const char *a, const char *b, bool prerelease)
{
    // temporary: the files layer's semver_compare_strings replaces this.
    // A missing pre-release sorts after any pre-release; a missing build decides nothing.
    const bool ha = a && *a, hb = b && *b;
    if (!ha || !hb) {
        if (ha == hb || !prerelease)
            return 0;
        return ha ? -1 : 1;
    }
    // dot-separated identifiers: numbers by value, below texts; texts by bytes
    std::string sa(a), sb(b);
    size_t ia = 0, ib = 0;
    while (ia <= sa.size() && ib <= sb.size()) {
        const size_t ea = sa.find('.', ia), eb = sb.find('.', ib);
        const std::string pa = sa.substr(ia, ea == std::string::npos ? std::string::npos : ea - ia);
        const std::string pb = sb.substr(ib, eb == std::string::npos ? std::string::npos : eb - ib);
        // An empty identifier, as in "a..b", counts as text.
        const bool na = !pa.empty() && pa.find_first_not_of("0123456789") == std::string::npos;
        const bool nb = !pb.empty() && pb.find_first_not_of("0123456789") == std::string::npos;
        int c;
        if (na && nb) {
            const auto va = std::strtoull(pa.c_str(), nullptr, 10), vb = std::strtoull(pb.c_str(), nullptr, 10);
            c = va < vb ? -1 : va > vb ? 1 : 0;
        } else if (na != nb) {
            c = na ? -1 : 1;
        } else {
            const int r = std::strcmp(pa.c_str(), pb.c_str());
            c = r < 0 ? -1 : r > 0 ? 1 : 0;
        }
        if (c)
            return c;
        // All identifiers so far are equal, so the side that runs out first sorts lower: "alpha"
        // against "alpha.1" gives -1. "rc.2" against "rc.10" was settled above, 2 being below 10.
        if (ea == std::string::npos || eb == std::string::npos) {
            if (ea == eb)
                return 0;
            return ea == std::string::npos ? -1 : 1;
        }
        ia = ea + 1;
        ib = eb + 1;
    }
    return 0;
}

char *kiv_string_substitute_text_seam(const char *text, const char *find, const char *repl, bool nocase)
{
    // temporary: the widget kit's string_substitute_text replaces this
    const std::string src = text ? text : "";
    const size_t flen = find ? std::strlen(find) : 0;
    std::string out;
    // An empty find would match everywhere and advance i by 0, so the loop below would never end.
    if (flen == 0) {
        out = src;
    } else {
        size_t i = 0;
        while (i < src.size()) {
            bool match = i + flen <= src.size();
            for (size_t k = 0; match && k < flen; k++) {
                // tolower needs a value in the unsigned char range; a plain negative char would be
                // undefined.
                const unsigned char x = static_cast<unsigned char>(src[i + k]);
                const unsigned char y = static_cast<unsigned char>(find[k]);
                match = nocase ? std::tolower(x) == std::tolower(y) : x == y;
            }
            if (match) {
                out += repl ? repl : "";
                // The search resumes after the match in the source, so inserted text is never
                // searched: "aaa" with "aa" replaced by "b" gives "ba".
                i += flen;
            } else {
                out += src[i++];
            }
        }
    }
    // The block belongs to the caller, who frees it with sysmem_freeptr; the extra byte holds the
    // NUL, so even a null text gives an empty string.
    char *r = static_cast<char *>(sysmem_newptr(kiv_atom_long(out.size()) + 1));
    if (r)
        std::memcpy(r, out.c_str(), out.size() + 1);
    return r;
}
