// temporary: the services posting hands work to, until they exist. Each
// function is replaced by a call of the real one: defer_low, the error
// subscribers' relay, the patcher's error display, the console's dictionary
// text, and (exported) console_open and path_tofileurl.
#include <kiv/kiv_post.h>

#include "kernel/post_seams.h"

// No main-thread queue yet: runs at once on the calling thread.
void post_defer_low(void (*fn)(void *x, kiv_symbol *s), void *x, kiv_symbol *s)
{
    if (fn)
        fn(x, s);
}

// No error subscribers yet.
void post_errorrelay_deliver(void *x, kiv_symbol *selector, const char *text)
{
    (void)x;
    (void)selector;
    (void)text;
}

// No patcher windows yet.
bool post_error_obtrusive_display(void *x, const char *text)
{
    (void)x;
    (void)text;
    return false;
}

// No dictionaries yet.
char *post_dictionary_text(void *d)
{
    (void)d;
    return nullptr;
}

// No console window yet.
extern "C" KIV_EXPORT void console_open(void)
{
}

// No search path yet.
extern "C" KIV_EXPORT kiv_err path_tofileurl(const char *name, char *url, size_t size)
{
    (void)name;
    if (url && size > 0)
        url[0] = '\0';
    return KIV_ERR_GENERIC;
}
