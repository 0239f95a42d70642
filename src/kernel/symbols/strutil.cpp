// Bounded string helpers, quoting and version comparison.
#include <kiv/kiv_strutil.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <kiv/kiv_path.h>
#include "kernel/symbols/cformat.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

// Copies, appends and formats text within a given buffer size, duplicates and quotes texts, sorts
// symbols by name and compares versions. The two quoting functions build their results in separate
// per-thread buffers of this size, so a result lasts only until the same thread calls the same
// function again. The size helpers count the terminator in the size they are given.
constexpr size_t kStaticSize = 2048;

bool is_white(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

extern "C" KIV_EXPORT char *strncpy_zero(char *dst, const char *src, kiv_atom_long size)
{
    if (!dst || !src || size < 1)
        return nullptr;
    // At most size - 1 characters are taken: size 4 turns "hello" into "hel". memmove allows src
    // and dst to overlap.
    const size_t n = strnlen(src, size_t(size - 1));
    std::memmove(dst, src, n);
    dst[n] = 0;
    return dst;
}

extern "C" KIV_EXPORT char *strncat_zero(char *dst, const char *src, kiv_atom_long size)
{
    if (!dst || !src || size < 1)
        return nullptr;
    // size is the whole of dst, not the room left. The scan is bounded by it, so a dst with no
    // terminator counts as full and is refused unchanged.
    const size_t have = strnlen(dst, size_t(size));
    if (have >= size_t(size - 1))
        return nullptr;
    // With size 8 and "abc" in dst, 4 more characters fit before the terminator. A longer src is
    // cut without notice.
    const size_t room = size_t(size) - have - 1;
    const size_t n = strnlen(src, room);
    std::memmove(dst + have, src, n);
    dst[have + n] = 0;
    return dst;
}

extern "C" KIV_EXPORT int snprintf_zero(char *buf, size_t size, const char *fmt, ...)
{
    if (!buf || size == 0 || !fmt)
        return 0;
    va_list ap;
    va_start(ap, fmt);
    const int r = kiv_vsnprintf_c(buf, size, fmt, ap);
    va_end(ap);
    // The last byte is forced to zero on an error or when the result did not fit. The formatter's
    // result is returned as it came, so a value of size or more tells the caller of the cut.
    if (r < 0 || size_t(r) >= size)
        buf[size - 1] = 0;
    return r;
}

extern "C" KIV_EXPORT char *sysmem_strdup(const char *text)
{
    if (!text)
        return nullptr;
    const size_t n = std::strlen(text);
    char *r = static_cast<char *>(sysmem_newptr(kiv_atom_long(n) + 1));
    if (r)
        std::memcpy(r, text, n + 1);
    return r;
}

namespace {
// A thread's buffer of kStaticSize bytes for one of the calls below, made on
// its first use (kept out of the thread-local block, which stays small).
char *thread_buffer(std::unique_ptr<char[]> &b)
{
    // A failed allocation leaves the slot empty, so the thread's next call tries again. The
    // callers must handle null.
    if (!b)
        b.reset(new (std::nothrow) char[kStaticSize]);
    return b.get();
}
} // namespace

extern "C" KIV_EXPORT char *quotestring(const char *text)
{
    thread_local std::unique_ptr<char[]> block;
    if (!text)
        return nullptr;
    // Without a buffer the text goes back unquoted. The return value may thus be the argument
    // itself, which callers must not take for a private copy.
    char *buf = thread_buffer(block);
    if (!buf)
        return const_cast<char *>(text);
    char *t = const_cast<char *>(text);
    // An empty text needs no quotes, and a pointer to this buffer is an earlier result, which must
    // not be copied over itself.
    if (!*text || text == buf)
        return t;
    const size_t len = std::strlen(text);
    if (len > 1 && text[0] == '"' && text[len - 1] == '"')
        return t;
    // Two quotes and the terminator leave 2048 - 3 = 2045 characters. White space beyond them is
    // not seen, and a longer text that gets quoted is cut there.
    const size_t scan = std::min(len, kStaticSize - 3);
    bool white = false;
    for (size_t i = 0; i < scan && !white; i++)
        white = is_white(text[i]);
    if (!white)
        return t;
    buf[0] = '"';
    std::memcpy(buf + 1, text, scan);
    buf[scan + 1] = '"';
    buf[scan + 2] = 0;
    return buf;
}

extern "C" KIV_EXPORT const char *string_quote_tostatic(const char *text, kiv_int32 ignored, int flag)
{
    (void)ignored;
    thread_local std::unique_ptr<char[]> block;
    char *buf = thread_buffer(block);
    if (!buf)
        return "";
    const char *src = text ? text : "";
    bool white = false;
    for (const char *p = src; *p && !white; p++)
        white = is_white(*p);
    const char *open = "", *close = "";
    // White space together with flag gives an outer pair of quotes around an escaped pair: a b
    // becomes "\"a b\"". Either condition alone gives plain quotes.
    if (white && flag) {
        open = "\"\\\"";
        close = "\\\"\"";
    } else if (white || flag) {
        open = close = "\"";
    }
    const size_t lo = std::strlen(open), lc = std::strlen(close);
    // The quotes are set aside before the text is cut, so the closing ones always fit: with 3
    // characters on each side, 2048 - 1 - 6 = 2041 remain.
    const size_t n = std::min(std::strlen(src), kStaticSize - 1 - lo - lc);
    std::memcpy(buf, open, lo);
    std::memcpy(buf + lo, src, n);
    std::memcpy(buf + lo + n, close, lc);
    buf[lo + n + lc] = 0;
    return buf;
}

extern "C" KIV_EXPORT kiv_err symbolarray_sort(kiv_atom_long ac, kiv_symbol **av)
{
    if (ac < 0 || (ac > 0 && !av))
        return KIV_ERR_GENERIC;
    // a strict byte order of the texts (strcmp compares unsigned bytes)
    std::stable_sort(av, av + ac, [](kiv_symbol *a, kiv_symbol *b) {
        // Null symbols and null names compare as the empty text, so they sort to the front. Equal
        // texts keep their order because the sort is stable.
        const char *ta = a && a->name ? a->name : "";
        const char *tb = b && b->name ? b->name : "";
        return std::strcmp(ta, tb) < 0;
    });
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_symbol *symbol_unquote(kiv_symbol *s)
{
    if (!s || !s->name)
        return s;
    const size_t len = std::strlen(s->name);
    if (len == 0 || s->name[0] != '"' || s->name[len - 1] != '"')
        return s;
    // A lone quote is both first and last character, so len - 2 below would wrap around; it gives
    // the empty symbol instead.
    if (len == 1)
        return gensym("");
    std::string inner(s->name + 1, len - 2);
    return gensym(inner.c_str());
}

extern "C" KIV_EXPORT int semver_checknewer(const char *a, const char *b)
{
    kiv_semver va, vb;
    // A version that does not parse gives 0, the same answer as equal versions.
    if (semver_parse(a, &va) != KIV_ERR_NONE || semver_parse(b, &vb) != KIV_ERR_NONE)
        return 0;
    const kiv_int32 pa[3] = {va.major, va.minor, va.patch}, pb[3] = {vb.major, vb.minor, vb.patch};
    // The first differing number decides: for 1.2.3 against 1.10.0 the minors 2 and 10 give 1, as
    // b is newer.
    for (int i = 0; i < 3; i++)
        if (pa[i] != pb[i])
            return pb[i] > pa[i] ? 1 : -1;
    // an absent pre-release is a release, above any pre-release; builds decide
    // only when both versions carry one
    int c = semver_compare_strings(va.has_prerelease ? va.prerelease : nullptr,
                                   vb.has_prerelease ? vb.prerelease : nullptr);
    if (!c && va.has_build && vb.has_build)
        c = semver_compare_strings(va.build, vb.build);
    // c compares a with b; b newer means a sorts first
    return c < 0 ? 1 : c > 0 ? -1 : 0;
}
