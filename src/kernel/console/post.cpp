// Console posting: the printf-style front end.
//
// Every formatting function formats once, into a 2048-byte buffer on its own
// stack (cut at 2047 bytes, never inside a UTF-8 character), and from then on
// passes the finished text along as text. Lines go to the console through
// object_poststring; the error count and the switches are atomics, so any
// thread may post.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systhread.h>

#include "kernel/symbols/cformat.h"
#include "kernel/console/post_internal.h"
#include "kernel/hooks.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kLineSize = KIV_POST_MAXTEXT + 1;

std::atomic<kiv_uint32> g_errorcount{0};
std::atomic<int> g_echo{0};
std::atomic<int> g_forward{0};

void format_line(char (&buf)[kLineSize], const char *fmt, va_list ap)
{
    buf[0] = '\0';
    if (!fmt)
        return;
    int n = kiv_vsnprintf_c(buf, kLineSize, fmt, ap);
    if (n < 0)
        buf[0] = '\0';
    else if (size_t(n) >= kLineSize)
        buf[kiv_utf8_cutlength(buf, kLineSize - 1)] = '\0';
}

#define KIV_FORMAT_LINE(buf, fmt)                                                                                      \
    char buf[kLineSize];                                                                                               \
    do {                                                                                                               \
        va_list ap_;                                                                                                   \
        va_start(ap_, fmt);                                                                                            \
        format_line(buf, fmt, ap_);                                                                                    \
        va_end(ap_);                                                                                                   \
    } while (0)

// The debug channel: the text and a line break, kept together.
void debug_line(const char *text)
{
    flockfile(stderr);
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
    funlockfile(stderr);
}

// The posting function and x ride in the call's two atoms; a kernel object as x
// is also the call's object, so the post is dropped once x is freed.
void post_deferred(void *, kiv_symbol *s, short ac, kiv_atom *av)
{
    if (ac == 2) {
        auto fn = reinterpret_cast<void (*)(void *, kiv_symbol *)>(av[0].w.o);
        fn(av[1].w.o, s);
    }
}

// Runs fn(x, s) later on the main thread.
void post_defer_low(void (*fn)(void *x, kiv_symbol *s), void *x, kiv_symbol *s)
{
    if (!fn)
        return;
    kiv_atom av[2];
    atom_setobj(&av[0], reinterpret_cast<void *>(fn));
    atom_setobj(&av[1], x);
    defer_low(object_serial(x) ? x : nullptr, post_deferred, s, 2, av);
}

void echo(const char *text)
{
    if (g_echo.load(std::memory_order_relaxed))
        debug_line(text);
}

void forward(void *x, const char *text)
{
    if (g_forward.load(std::memory_order_relaxed))
        kiv::kernel_hooks.error_relay(x, gensym("postname"), text);
}

// object_post and object_bug on a finished text.
void post_text(void *x, int kind, const char *text)
{
    object_poststring(x, kind, KIV_POST_FLAGS_LINE, text);
    echo(text);
    forward(x, text);
}

// object_error on a finished text.
void error_text(void *x, const char *text)
{
    object_poststring(x, KIV_POST_KIND_ERROR, KIV_POST_FLAGS_LINE, text);
    kiv::kernel_hooks.error_relay(x, gensym("error"), text);
    g_errorcount.fetch_add(1, std::memory_order_relaxed);
}

void post_sym_now(void *x, kiv_symbol *s)
{
    post_text(x, KIV_POST_KIND_POST, (s && s->name) ? s->name : "");
}

void error_sym_now(void *x, kiv_symbol *s)
{
    error_text(x, (s && s->name) ? s->name : "");
}

} // namespace

size_t kiv_utf8_cutlength(const char *text, size_t len)
{
    // step back over continuation bytes to the lead byte of the last character
    size_t lead = len;
    int back = 0;
    while (lead > 0 && back < 4 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) {
        lead--;
        back++;
    }
    if (lead == 0)
        return len;
    unsigned char c = static_cast<unsigned char>(text[lead - 1]);
    size_t need = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    if (need > 1 && size_t(back) + 1 < need)
        return lead - 1;
    return len;
}

extern "C" KIV_EXPORT kiv_atom_long post_relaymessage(void *x, const char *text, kiv_atom *out, kiv_atom_long max)
{
    if (!out || max < 1)
        return 0;
    kiv_atom_long n = 0;
    if (x) {
        kiv_symbol *cls = object_classname(x);
        const char *cname = (cls && cls->name) ? cls->name : "";
        char name[kLineSize];
        kiv_snprintf_c(name, sizeof name, "%s:", cname);
        atom_setsym(out, gensym(name));
        n = 1;
    }
    kiv_atom_long got = 0;
    atoms_fromtext_sized(text ? text : "", max - n, &got, out + n);
    return n + got;
}

extern "C" KIV_EXPORT int cpost(const char *fmt, ...)
{
    KIV_FORMAT_LINE(buf, fmt);
    flockfile(stderr);
    std::fputs(buf, stderr);
    std::fflush(stderr);
    funlockfile(stderr);
    return 0;
}

extern "C" KIV_EXPORT void post(const char *fmt, ...)
{
    KIV_FORMAT_LINE(buf, fmt);
    post_text(nullptr, KIV_POST_KIND_POST, buf);
}

extern "C" KIV_EXPORT void error(const char *fmt, ...)
{
    KIV_FORMAT_LINE(buf, fmt);
    error_text(nullptr, buf);
    echo(buf);
}

extern "C" KIV_EXPORT void object_post(void *x, const char *fmt, ...)
{
    KIV_FORMAT_LINE(buf, fmt);
    post_text(x, KIV_POST_KIND_POST, buf);
}

extern "C" KIV_EXPORT void object_warn(void *x, const char *fmt, ...)
{
    KIV_FORMAT_LINE(buf, fmt);
    object_poststring(x, KIV_POST_KIND_WARNING, KIV_POST_FLAGS_LINE, buf);
}

extern "C" KIV_EXPORT void object_error(void *x, const char *fmt, ...)
{
    KIV_FORMAT_LINE(buf, fmt);
    error_text(x, buf);
}

extern "C" KIV_EXPORT void object_error_obtrusive(void *x, const char *fmt, ...)
{
    KIV_FORMAT_LINE(buf, fmt);
    if (!kiv::kernel_hooks.error_display(x, buf))
        error_text(x, buf);
}

extern "C" KIV_EXPORT void object_bug(void *x, const char *fmt, ...)
{
    KIV_FORMAT_LINE(buf, fmt);
    post_text(x, KIV_POST_KIND_BUG, buf);
}

extern "C" KIV_EXPORT void post_warning(const char *fmt, ...)
{
    KIV_FORMAT_LINE(buf, fmt);
    object_poststring(nullptr, KIV_POST_KIND_WARNING, KIV_POST_FLAGS_LINE, buf);
}

extern "C" KIV_EXPORT void post_bug(const char *fmt, ...)
{
    KIV_FORMAT_LINE(buf, fmt);
    post_text(nullptr, KIV_POST_KIND_BUG, buf);
}

extern "C" KIV_EXPORT void poststring(const char *s)
{
    post_text(nullptr, KIV_POST_KIND_POST, s ? s : "");
}

extern "C" KIV_EXPORT void postatom(const kiv_atom *a)
{
    char buf[kLineSize];
    buf[0] = '\0';
    postatom_imp_sized(a, buf, sizeof buf);
    if (buf[0])
        post_text(nullptr, KIV_POST_KIND_POST, buf);
}

extern "C" KIV_EXPORT void post_sym(void *x, kiv_symbol *s)
{
    if (systhread_ismainthread())
        post_sym_now(x, s);
    else
        post_defer_low(post_sym_now, x, s);
}

extern "C" KIV_EXPORT void error_sym(void *x, kiv_symbol *s)
{
    if (systhread_ismainthread())
        error_sym_now(x, s);
    else
        post_defer_low(error_sym_now, x, s);
}

extern "C" KIV_EXPORT void post_dictionary(void *x, void *d)
{
    if (!d)
        return;
    char *text = kiv::kernel_hooks.dictionary_text(d);
    if (!text)
        return;
    object_poststring(x, KIV_POST_KIND_POST, KIV_POST_FLAGS_DICTIONARY, text);
    forward(x, text);
    sysmem_freeptr(text);
}

extern "C" KIV_EXPORT kiv_uint32 errorcount_get(void)
{
    return g_errorcount.load(std::memory_order_relaxed);
}

extern "C" KIV_EXPORT void errorcount_set(kiv_uint32 n)
{
    g_errorcount.store(n, std::memory_order_relaxed);
}

extern "C" KIV_EXPORT int post_getpos(int16_t *x, int16_t *y)
{
    if (x)
        *x = 0;
    if (y)
        *y = 0;
    return 0;
}

extern "C" KIV_EXPORT void xsetpost(void)
{
    post_text(nullptr, KIV_POST_KIND_POST, "\n");
}

extern "C" KIV_EXPORT void post_displayrecent(void)
{
    post_text(nullptr, KIV_POST_KIND_BUG, "post_displayrecent: deprecated and no longer supported");
}

extern "C" KIV_EXPORT int post_setecho(int on)
{
    return g_echo.exchange(on ? 1 : 0);
}

extern "C" KIV_EXPORT int post_getecho(void)
{
    return g_echo.load();
}

extern "C" KIV_EXPORT int post_setforwarding(int on)
{
    return g_forward.exchange(on ? 1 : 0);
}

extern "C" KIV_EXPORT int post_getforwarding(void)
{
    return g_forward.load();
}
