// The services posting hands work to: defer_low, the error subscribers'
// relay, the patcher's error display and the console's dictionary text; and
// a stand-in until it exists: (exported) console_open.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_error.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "kernel/console/post_seams.h"

#include "console/kivwindow.h"
#include "patcher/patcher_private.h"

// The posting function and x ride in the call's two atoms; a kernel object as x
// is also the call's object, so the post is dropped once x is freed.
static void post_deferred(void *, kiv_symbol *s, short ac, kiv_atom *av)
{
    if (ac == 2) {
        auto fn = reinterpret_cast<void (*)(void *, kiv_symbol *)>(av[0].w.o);
        fn(av[1].w.o, s);
    }
}

void post_defer_low(void (*fn)(void *x, kiv_symbol *s), void *x, kiv_symbol *s)
{
    if (!fn)
        return;
    kiv_atom av[2];
    atom_setobj(&av[0], reinterpret_cast<void *>(fn));
    atom_setobj(&av[1], x);
    defer_low(object_serial(x) ? x : nullptr, post_deferred, s, 2, av);
}

void post_errorrelay_deliver(void *x, kiv_symbol *selector, const char *text)
{
    error_relay(x, nullptr, selector, text);
}

// The patcher that shows x takes the text as a notice (an ordinary error of x
// when no patcher up its chain has a window).
bool post_error_obtrusive_display(void *x, const char *text)
{
    void *p = jpatcher_ofobject(x);
    if (!p)
        return false;
    jpatcher_error_obtrusive(p, x, text, nullptr, nullptr, nullptr);
    return true;
}

// The console store builds the text of a live dictionary; anything else gives null.
char *post_dictionary_text(void *d)
{
    static kiv_symbol *const s_dictionary = gensym("dictionary");
    if (!d || object_isnogood(d) || object_classname(d) != s_dictionary)
        return nullptr;
    return kivwindow_dictionarytext(static_cast<kiv_dictionary *>(d));
}

// No console window yet.
extern "C" KIV_EXPORT void console_open(void)
{
}
