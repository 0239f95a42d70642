// The About box: the "sysabout" object, its patcher built in code and the
// version line. Box texts that hold names (the version line, the font) are
// quoted with their quotes and backslashes escaped, so the box parser reads
// each as one word. The class-init is last.
#include "app/about/about.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jmouse.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_translation.h>

#include "kernel/builtin.h"
#include "settings/settings.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Builds and shows one About window. app_showabout registers the class on first use, creates the
// single object kept in g_about, and about_new has about_build make the patcher and attach the
// object to it. That attachment brings the patcher's "free" notice to about_notify, which clears
// the pointer, so the next app_showabout builds a fresh patcher for the same object. Text put into
// box descriptions goes through quoted() first.
struct t_sysabout {
    kiv_object ob;
    void *patcher;
};

kiv_class *g_class = nullptr;
t_sysabout *g_about = nullptr;
std::string g_testfont;

// Equal text gives the same symbol pointer, which is why about_notify can compare msg with ==.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

constexpr const char *kLegal =
    "Kiv 8. Copyright the Kiv authors. This program comes with no warranty; it is free to use, "
    "copy and change under the terms of its licence, shipped with it.";

// A word the box parser reads whole: quoted, its quotes and backslashes escaped.
std::string quoted(const char *text)
{
    // Text such as a"b\c comes out as "a\"b\\c"; a null pointer gives just the pair of quotes, so
    // the attribute still has a value word after it.
    std::string q = "\"";
    for (const char *p = text ? text : ""; *p; p++) {
        if (*p == '"' || *p == '\\')
            q += '\\';
        q += *p;
    }
    return q + "\"";
}

std::string font()
{
    // A name set through about_test_setfont wins over the default font. It is read while a patcher
    // is being built, so one already open keeps its font.
    if (!g_testfont.empty())
        return g_testfont;
    kiv_symbol *f = default_fontname_syms();
    return f ? f->name : "";
}

// Splits the text into atoms and sends them as arguments of "window": "flags nozoom" arrives as
// two symbols. Text that does not parse sends nothing. The atom array is allocated by the parser
// and freed here.
void window_message(void *patcher, const char *text)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (atom_setparse(&ac, &av, text) == 0 && av)
        typedmess(patcher, S("window"), ac, av);
    sysmem_freeptr(av);
}

void *about_notify(t_sysabout *x, kiv_symbol *, kiv_symbol *msg, void *sender, void *)
{
    // The sender is compared as well as the message, so the end of some other object leaves the
    // pointer alone. Without this reset, app_showabout would use a freed patcher instead of
    // building a new one.
    if (msg == S("free") && sender && sender == x->patcher)
        x->patcher = nullptr;
    return nullptr;
}

void *about_updatecommand(t_sysabout *x, kiv_symbol *cmd, kiv_atom_long *)
{
    kiv_method f = nullptr;
    // The answer is an integer carried in the pointer-sized return value: the object's own enabled
    // state when it has an enabler, else -1.
    if (object_getenabler(x, S("enabled"), &f) == 0 && f)
        return reinterpret_cast<void *>(intptr_t(object_commandenabled(x, cmd)));
    return reinterpret_cast<void *>(intptr_t(-1));
}

void *about_new()
{
    auto *x = static_cast<t_sysabout *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    // A failed build does not fail the object: it stays with a null patcher, and the next
    // app_showabout tries the build again.
    x->patcher = about_build(x);
    return x;
}

void about_free(t_sysabout *x)
{
    if (void *p = x->patcher) {
        // The field is cleared and the object detached before the patcher is freed, so its "free"
        // notice does not come back to an object that is itself being freed.
        x->patcher = nullptr;
        object_detach_byptr(x, p);
        freeobject(p);
    }
    // Lets a later app_showabout create a new object instead of using this dead one.
    if (g_about == x)
        g_about = nullptr;
}

void sysabout_initclass()
{
    if (g_class)
        return;
    kiv_class *c = class_new("sysabout", kmeth(about_new), kmeth(about_free), 48, nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, kmeth(about_notify), "notify", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(about_updatecommand), "updatecommand", KIV_A_CANT, 0);
    // g_class is set only once registration succeeds, so after a failure the next call starts over
    // and app_showabout returns null meanwhile.
    if (class_register(S("nobox"), c) == 0)
        g_class = c;
}

} // namespace

// The class is created with the literal size 48; a field that pushed the struct past it would be
// written outside the allocated object, so the build stops here instead.
static_assert(sizeof(t_sysabout) <= 48, "the About object fits its class size");

extern "C" KIV_EXPORT void app_getversionnumber(char *buffer, size_t size)
{
    if (!buffer || size == 0)
        return;
    const int v = kivversion();
    // Each part is one hexadecimal digit of the number: 0x812 gives "8.1.2". A part can therefore
    // not exceed 15.
    std::snprintf(buffer, size, "%d.%d.%d", (v >> 8) & 15, (v >> 4) & 15, v & 15);
}

extern "C" KIV_EXPORT void app_getversionstring(char *buffer, size_t size)
{
    if (!buffer || size == 0)
        return;
    // The longest number, "15.15.15", takes 9 bytes with its NUL, well within this buffer.
    char number[32];
    app_getversionnumber(number, sizeof number);
    const std::string version = std::string(number) + " (bcdbf35)";
    std::snprintf(buffer, size, "%s %s%s%s", "Version", version.c_str(), " (64-bit ", "linux)");
}

extern "C" KIV_EXPORT const char *about_legalnotice(void)
{
    return kLegal;
}

extern "C" KIV_EXPORT void *about_build(void *about)
{
    kiv_rect r{};
    jmonitor_getdisplayrect_foralldisplays(1, &r);
    // Half the window's 492 by 444 is taken off the screen's centre: on a 1920 by 1080 display at
    // 0, 0 the corner is 714, 318. The size here, in the format arguments and in the picture's
    // rectangle must change together.
    const double left = r.x + r.width / 2 - 246, top = r.y + r.height / 2 - 222;
    kiv_dictionary *d = dictionary_sprintf("@defrect %.6f %.6f %.6f %.6f @presentation 0 @noedit 1 @toolbarid \"\"",
                                           left, top, 492.0, 444.0);
    if (!d)
        return nullptr;
    kiv_atom a;
    atom_setobj(&a, d);
    void *p = object_new_typed(S("nobox"), S("jpatcher"), 1, &a);
    // The dictionary belongs to this function and is released whether or not the patcher was made.
    freeobject(d);
    if (!p)
        return nullptr;
    object_attr_setlong(p, S("locked"), 1);
    object_attr_setsym(p, S("title"), symbol_tr(S("About Kiv 8")));
    object_attr_setlong(p, S("noedit"), 1);
    for (const char *m : {"flags nozoom", "flags nominimize", "flags nogrow", "nomenu", "exec"})
        window_message(p, m);
    // An object that cannot be attached yet is first registered under a unique name, then attached
    // again. With a null about, the patcher is built without anyone being notified of its end.
    if (about && object_attach_byptr(about, p) != 0) {
        object_register_unique(S("nobox"), symbol_unique(), p);
        object_attach_byptr(about, p);
    }
    char version[256];
    app_getversionstring(version, sizeof version);
    const std::string fontname = quoted(font().c_str());
    // The quoted texts are passed as arguments, not joined into the format, so a percent sign in a
    // font name is not taken for a conversion.
    newobject_sprintf(p,
                      "@kivclass comment @patching_rect 17 0 220 12 @fixwidth 1 @text %s @textcolor .8 .8 .8 1. "
                      "@fontsize 11 @bgcolor 1. 1. 1. 0. @fontname %s",
                      quoted(version).c_str(), fontname.c_str());
    newobject_sprintf(p,
                      "@kivclass textbutton @varname about_tb @patching_rect 240. 0. 227. 20. @text \"Copy support "
                      "information to clipboard\"                      @selectioncolor 0.55 0.55 0.55 1. @bgcolor "
                      "0. 0. 0. 0. @textcolor 0.8 0.8 0.8 1.                     @color 0.96 0.82 .15 1. @bgcolor "
                      "0. 0. 0. 0. @fontname %s",
                      fontname.c_str());
    newobject_sprintf(p, "%s",
                      "@kivclass message @hidden 1 @varname about_mm @patching_rect 301. 239. 180. 32. @text "
                      "\";kiv copysupportinfotoclipboard\"");
    // The script finds both boxes by their @varname, about_tb and about_mm, so it must run after
    // the two are created and a renamed box must be renamed here too. The link makes the button
    // trigger the hidden message box, which addresses the object bound to "kiv".
    kiv_atom script[6];
    atom_setsym(script + 0, S("hidden"));
    atom_setsym(script + 1, S("connect"));
    atom_setsym(script + 2, S("about_tb"));
    atom_setlong(script + 3, 0);
    atom_setsym(script + 4, S("about_mm"));
    atom_setlong(script + 5, 0);
    typedmess(p, S("script"), 6, script);
    newobject_sprintf(p,
                      "@kivclass comment @patching_rect 24 364 464 60 @fontsize 11 @textcolor .8 .8 .8 1. "
                      "@fontname %s @text %s",
                      fontname.c_str(), quoted(kLegal).c_str());
    newobject_sprintf(p, "%s",
                      "@kivclass svgcolor @patching_rect 0. 0. 492. 444. @filename aboutbox.svg @draggable 0 "
                      "@freesize 1");
    return p;
}

extern "C" KIV_EXPORT void *app_showabout(void)
{
    sysabout_initclass();
    if (!g_class)
        return nullptr;
    // A new object already had its patcher built by about_new; only an existing object whose
    // patcher has gone needs the rebuild.
    if (!g_about)
        g_about = static_cast<t_sysabout *>(object_new_typed(S("nobox"), S("sysabout"), 0, nullptr));
    else if (!g_about->patcher)
        g_about->patcher = about_build(g_about);
    if (!g_about)
        return nullptr;
    // shown in its window, which the About object owns
    if (void *p = g_about->patcher) {
        // "vis" comes first because the view that receives the owner belongs to the window it
        // opens. Without a view the owner is simply not set.
        object_method(p, S("vis"));
        if (void *view = jpatcher_get_firstview(p))
            object_attr_setobj(view, S("owner"), g_about);
    }
    return g_about;
}

extern "C" KIV_EXPORT void *about_test_patcher(void)
{
    return g_about ? g_about->patcher : nullptr;
}

extern "C" KIV_EXPORT void about_test_setfont(const char *name)
{
    g_testfont = name ? name : "";
}
