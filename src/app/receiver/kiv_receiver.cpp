// The application receiver: the class "kiv" with its attributes and its
// method table, the one instance bound to "kiv", the placeholder "torreldummy"
// bound to "torrel" and "trq", and their set-up.
//
// The table is registered once, at start-up, on the main thread; afterwards
// the class is only read. Handlers run on whatever thread sends them a
// message; those that open windows or documents move to the main thread.
#include "app/app_receiver.h"
#include "app/receiver/receiver_private.h"
#include "app/prefs/prefs_internal.h"
#include "app/receiver/receiver_seams.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_receiver.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_systhread.h>

#include "files/external_shared.h"
#include "kernel/builtin.h"
#include "objects/objects_init.h"
#include "patcher/attr_table.h"
#include "patcherframe/drawercontroller.h"

#include <cstddef>
#include <cstring>
#include <mutex>

namespace {

// kiv_initclass sets this only after the class has registered, so a value here also marks that
// work as done. kiv_new allocates from it, which is why the class has to exist before the instance
// is made.
kiv_class *g_class = nullptr;
// Stays null when the placeholder class could not be made or registered. That failure does not
// stop the receiver's own set-up, so kiv_setup tests this pointer before it allocates from it.
kiv_class *g_torrel_class = nullptr;
kiv_app *g_receiver = nullptr;
std::once_flag g_setup_once;

kiv_symbol *sym(const char *t)
{
    return gensym(t);
}

// ---- the instance ----

void *kiv_new()
{
    // The values below serve as starting values in place of a "default" attribute: the rows for
    // these fields in add_attributes carry a null default text. eventinterval, for example, starts
    // at 2 here and has no default in its row.
    auto *x = static_cast<kiv_app *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->eventinterval = 2;
    x->mixerlatency = 30.0;
    x->mixerramptime = 10.0;
    x->locked = 1;
    x->openkivzip = 1;
    x->scrollbarmode = 2;
    x->isruntime = 1;
    x->kivurlproxy = sym("");
    x->pbs = sym("production");
    return x;
}

// "activewindow" keeps the object of an object atom, null for anything else.
kiv_err activewindow_set(kiv_app *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    // The count and the pointer are tested before the atom is read, so setting the attribute with
    // no arguments clears the field. No reference is taken on the object, so a reader has to test
    // that it is still good before using it.
    x->activewindow = ac > 0 && av && av[0].type == KIV_A_OBJ ? av[0].w.o : nullptr;
    return 0;
}

// "drawerwidth": the patcher windows' default drawer width, which the drawer
// controller keeps.
kiv_err drawerwidth_get(kiv_app *, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return kiv::attrs::out_long(drawercontroller_defaultwidth(), ac, av);
}

kiv_err drawerwidth_set(kiv_app *, void *, kiv_atom_long ac, kiv_atom *av)
{
    // An empty set is an error here and leaves the width as it was, unlike "activewindow", where
    // it clears the value.
    if (ac < 1 || !av)
        return KIV_ERR_GENERIC;
    drawercontroller_setdefaultwidth(atom_getlong(av));
    return 0;
}

// ---- "torreldummy": stands for the video family's library until it loads ----

struct TorrelDummy {
    kiv_object ob;
    // Becomes 1 once a message has reached the real library. From then on torreldummy_anything
    // forwards straight away and no longer searches for the library's file.
    kiv_int32 initialised;
};

// A good object already bound to "torrel" is handed out instead of a new placeholder, so asking
// for this class by name does not make a second receiver beside a working one. kiv_setup allocates
// its placeholder directly and does not pass through here.
void *torreldummy_new()
{
    kiv_object *bound = sym("torrel")->thing;
    if (bound && !object_isnogood(bound))
        return bound;
    return object_alloc(g_torrel_class);
}

// Takes messages of any name. Until the library is up, each one tries to load it by making a
// "trq.matrix", then passes the message to whatever is bound to "torrel" by then. This counts on
// the binding having moved to another object during the load; if it has not, a line is posted,
// initialised stays 0 and the next message tries again.
void *torreldummy_anything(TorrelDummy *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    kiv_symbol *torrel = sym("torrel");
    if (x->initialised) {
        kiv_object *to = torrel->thing;
        // While "torrel" is still bound to this placeholder, sending to it would come straight
        // back into this method without end, so its own address is ruled out.
        if (to && to != &x->ob && !object_isnogood(to))
            typedmess(to, s, ac, av);
        return nullptr;
    }
    char file[KIV_FILENAME_MAX];
    external_filename("trq.matrix", file, sizeof file);
    short path = 0;
    kiv_uint32 type = 0;
    const kiv_uint32 types[] = {KIV_TYPE_EXTERNAL};
    if (locatefile_extended(file, &path, &type, types, 1) != 0)
        return nullptr; // the video family is not installed: the message is dropped
    // The instance is wanted for the loading it causes and is freed at the end. The binding of
    // "torrel" has to be read after this line: read earlier, it could still give the placeholder.
    void *library = newinstance(sym("trq.matrix"), 0, nullptr);
    kiv_object *to = torrel->thing;
    if (library && to && to != &x->ob && !object_isnogood(to)) {
        typedmess(to, s, ac, av);
        x->initialised = 1;
    } else {
        post("torreldummy: could not initialize Torrel");
    }
    if (library)
        freeobject(library);
    return nullptr;
}

// ---- registration ----

kiv_err add_row(kiv_class *c, const kiv::app::Method &m)
{
    // Seven codes are passed for every row. A row that lists fewer has zeros in the remaining
    // places, which end the argument list: two codes are followed by five zeros. The extra 0 ends
    // the list for a row that uses all seven.
    const char *k = m.codes;
    return class_addmethod(c, m.fn, m.name, k[0], k[1], k[2], k[3], k[4], k[5], k[6], 0);
}

void mark(kiv_class *c, const char *name, const char *value)
{
    // A name the class has no method for is passed over silently, so a misspelt name shows up only
    // as a missing mark.
    if (void *mo = class_getmethod_object(c, sym(name)))
        object_addattr(mo, attribute_new_parse("undocumented", sym("long"), 0, value));
}

using Family = std::span<const kiv::app::Method> (*)();
// Methods are added in the order of this table, and each pass in add_methods walks it again from
// the start. A new family of handlers is not registered until its function is listed here.
constexpr Family kFamilies[] = {kiv::app::settings_methods, kiv::app::diagnostics_methods,
                                kiv::app::nametab_methods,  kiv::app::listing_methods,
                                kiv::app::document_methods, kiv::app::service_methods,
                                kiv::app::kernel_methods,   kiv::app::menu_methods,
                                kiv::app::window_methods,   kiv::app::folder_menu_methods,
                                kiv::app::app_command_methods, kiv::app::key_command_methods};

// The order of the steps matters. Methods added while the sticky attribute is set take
// "undocumented" 1 from it. Shown rows are then marked 0 and Hidden rows 1 on the method itself,
// while Sticky rows keep what they inherited. After rows wait until the sticky attribute is
// cleared, so they do not take it.
void add_methods(kiv_class *c)
{
    using kiv::app::Doc;
    class_sticky(c, sym("sticky_method"), sym("undocumented"), attribute_new_parse("undocumented", sym("long"), 0, "1"));
    for (Family f : kFamilies)
        for (const kiv::app::Method &m : f())
            if (m.doc != Doc::After)
                add_row(c, m);
    path_receiver_addmethods(c);
    // Marking looks the method up in the class, so it needs a pass of its own after the rows have
    // been added.
    for (Family f : kFamilies)
        for (const kiv::app::Method &m : f())
            if (m.doc == Doc::Shown || m.doc == Doc::Hidden)
                mark(c, m.name, m.doc == Doc::Shown ? "0" : "1");
    for (const char *name : {"dumppathcache", "sendapppath"})
        mark(c, name, "0");
    class_sticky_clear(c, sym("sticky_method"), sym("undocumented"));
    for (Family f : kFamilies)
        for (const kiv::app::Method &m : f())
            if (m.doc == Doc::After)
                add_row(c, m);
}

// An offset attribute of the instance with its attribute-attributes.
struct AttrRow {
    const char *name;
    const char *type;
    // Byte position of the field inside kiv_app. The type text of the row has to match the field
    // found there, as the compiler cannot check one against the other.
    size_t offset;
    kiv_atom_long flags;
    const char *deflt; // "default" text, or null
};

void add_attributes(kiv_class *c)
{
    const kiv_atom_long U = KIV_ATTR_SET_OPAQUE_USER;
    // Built by hand because it has its own setter, for which a row has no place.
    void *active = attr_offset_new("activewindow", sym("object"), U, nullptr, kmeth(activewindow_set),
                                   kiv_uint32(offsetof(kiv_app, activewindow)));
    class_addattr(c, active);
    class_attr_addattr_parse(c, "activewindow", "invisible", sym("long"), 0, "1");
    // The rows are split into two lists so that the colour attribute, which is an array, can be
    // added between them without changing the order.
    const AttrRow before[] = {
        {"activenonfloatingwindow", "object", offsetof(kiv_app, activenonfloatingwindow), U, nullptr},
        {"fontpanelfontname", "symbol", offsetof(kiv_app, fontpanelfontname), U, ""},
        {"fontpanelfontsize", "float32", offsetof(kiv_app, fontpanelfontsize), U, "0"},
        {"fontpanelfontface", "char", offsetof(kiv_app, fontpanelfontface), U, "0"},
    };
    const AttrRow after[] = {
        {"quitting", "char", offsetof(kiv_app, quitting), U, "0"},
        {"eventinterval", "long", offsetof(kiv_app, eventinterval), 0, nullptr},
        {"mixerlatency", "float64", offsetof(kiv_app, mixerlatency), 0, nullptr},
        {"mixerramptime", "float64", offsetof(kiv_app, mixerramptime), 0, nullptr},
        {"mixerparallel", "char", offsetof(kiv_app, mixerparallel), 0, nullptr},
        {"mixerasyncmode", "char", offsetof(kiv_app, mixerasyncmode), 0, nullptr},
        {"mixergbitmode", "char", offsetof(kiv_app, mixergbitmode), 0, nullptr},
        {"openkivzip", "char", offsetof(kiv_app, openkivzip), 0, nullptr},
        {"scrollbarmode", "char", offsetof(kiv_app, scrollbarmode), 0, nullptr},
        {"kivurlproxy", "symbol", offsetof(kiv_app, kivurlproxy), 0, nullptr},
        {"isruntime", "char", offsetof(kiv_app, isruntime), 0, nullptr},
        {"islib", "char", offsetof(kiv_app, islib), 0, nullptr},
        {"locked", "long", offsetof(kiv_app, locked), 0, nullptr},
        {"disablevirtualmidisources", "char", offsetof(kiv_app, disablevirtualmidisources), 0, nullptr},
        {"disablevirtualmididestinations", "char", offsetof(kiv_app, disablevirtualmididestinations), 0, nullptr},
    };
    auto add = [c](const AttrRow &r) {
        class_addattr(c, attr_offset_new(r.name, sym(r.type), r.flags, nullptr, nullptr, kiv_uint32(r.offset)));
        class_attr_addattr_parse(c, r.name, "invisible", sym("long"), 0, "1");
        if (r.deflt)
            class_attr_addattr_parse(c, r.name, "default", sym(r.type), 0, r.deflt);
    };
    for (const AttrRow &r : before)
        add(r);
    // Covers four doubles starting at the field's offset, which is why the default below lists
    // four numbers. Setting goes through the graphics library's colour setter instead of a plain
    // store.
    class_addattr(c, attr_offset_array_new("fontpanelfontcolor", sym("float64"), 4, U, nullptr,
                                           kmeth(jgraphics_attr_setrgba), 0,
                                           kiv_uint32(offsetof(kiv_app, fontpanelfontcolor))));
    class_attr_addattr_parse(c, "fontpanelfontcolor", "paint", sym("long"), 0, "1");
    class_attr_addattr_parse(c, "fontpanelfontcolor", "invisible", sym("long"), 0, "1");
    class_attr_addattr_parse(c, "fontpanelfontcolor", "default", sym("float64"), 0, "0 0 0 0");
    for (const AttrRow &r : after)
        add(r);
    for (const char *name : {"disablevirtualmidisources", "disablevirtualmididestinations"})
        class_attr_addattr_parse(c, name, "documented", sym("long"), 0, "1");
    // Has no offset, because the value lives with the drawer controller; both reading and writing
    // go through the two functions above.
    class_addattr(c, attribute_new("drawerwidth", sym("long"), 0, kmeth(drawerwidth_get), kmeth(drawerwidth_set)));
    // The inner quotes keep the three words together as one symbol; the one-word category below
    // needs none.
    class_attr_addattr_parse(c, "drawerwidth", "label", sym("symbol"), 0, "\"Patcher Drawer Width\"");
    class_attr_addattr_parse(c, "drawerwidth", "category", sym("symbol"), 0, "Drawer");
    class_attr_addattr_parse(c, "drawerwidth", "invisible", sym("long"), 0, "1");
}

} // namespace

// May be called again: after a success it returns 0 at once. If registering fails, the class is
// freed and g_class stays null, so nothing can allocate from a half-made class. Trouble with the
// placeholder class is not reported to the caller.
extern "C" KIV_EXPORT kiv_err kiv_initclass(void)
{
    if (g_class)
        return 0;
    kiv_class *c = class_new("kiv", kmeth(kiv_new), nullptr, sizeof(kiv_app), nullptr, KIV_A_CANT, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    add_methods(c);
    add_attributes(c);
    preferences_addbuiltins(c);
    if (kiv_err e = class_register(sym("nobox"), c); e != 0) {
        class_free(c);
        return e;
    }
    g_class = c;
    kiv_class *t = class_new("torreldummy", kmeth(torreldummy_new), nullptr, sizeof(TorrelDummy), nullptr, 0);
    if (t) {
        class_addmethod(t, kmeth(torreldummy_anything), "anything", KIV_A_GIMME, 0);
        if (class_register(sym("nobox"), t) == 0)
            g_torrel_class = t;
        else
            class_free(t);
    }
    supportinfo_make();
    return 0;
}

// The work runs once in the life of the process, and callers on other threads wait in call_once
// until it has ended. Leaving the block early still counts as having run, so after a failure every
// later call returns the error without trying again.
extern "C" KIV_EXPORT kiv_err kiv_setup(void)
{
    std::call_once(g_setup_once, [] {
        fontinfo_init();
        fontmap_init();
        legacynew_setup(); // the object-creation receiver "#N" (a second call does nothing)
        if (kiv_initclass() != 0)
            return;
        g_receiver = static_cast<kiv_app *>(kiv_new());
        if (!g_receiver)
            return;
        // The name is bound before the preferences are given their initial values, so code reached
        // from there can already find the receiver through "kiv".
        sym("kiv")->thing = &g_receiver->ob;
        object_register(sym("nobox"), symbol_unique(), g_receiver);
        // "g_kiv_newest" is bound by the kernel with the creator's holder
        preferences_setinitialvalues();
        dll_class(); // the kernel's class of linked records, made once
        kiv_symbol *torrel = sym("torrel");
        // An object already bound to "torrel" is kept. Both names end up with the same object, or
        // both with null when there is none and no placeholder could be made.
        kiv_object *placeholder = torrel->thing;
        if (!placeholder && g_torrel_class)
            placeholder = static_cast<kiv_object *>(object_alloc(g_torrel_class));
        torrel->thing = placeholder;
        sym("trq")->thing = placeholder;
    });
    return g_receiver ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

// Gives null until kiv_setup has made the instance, and for good if that failed.
extern "C" KIV_EXPORT void *app_receiver_get(void)
{
    return g_receiver;
}

extern "C" KIV_EXPORT kiv_class *app_receiver_class(void)
{
    return g_class;
}

// ---- helpers the handlers share ----

namespace kiv::app {

// Sends nothing when there is no name or nothing is bound to it, so handlers can pass on an
// optional reply name untested.
void reply(kiv_symbol *to, kiv_symbol *selector, kiv_atom_long ac, kiv_atom *av)
{
    if (!to || !to->thing)
        return;
    typedmess(to->thing, selector, ac, av);
}

void reply_long(kiv_symbol *to, kiv_atom_long v)
{
    kiv_atom a;
    atom_setlong(&a, v);
    reply(to, sym("int"), 1, &a);
}

void reply_float(kiv_symbol *to, double v)
{
    kiv_atom a;
    atom_setfloat(&a, v);
    reply(to, sym("float"), 1, &a);
}

// Does not return null: a missing atom, a number or another kind of object gives the empty symbol.
// Callers therefore test the first character of the name. String objects are accepted as well as
// symbols.
kiv_symbol *atom_namesym(const kiv_atom *a)
{
    if (!a)
        return sym("");
    if (a->type == KIV_A_SYM && a->w.s)
        return a->w.s;
    if (atomisstring(a)) {
        const char *t = string_getptr(reinterpret_cast<kiv_string *>(a->w.o));
        return sym(t ? t : "");
    }
    return sym("");
}

// A handler calls this first and goes on only when it returns true. On false, fn has been queued
// with the same arguments to do the work later on the main thread, and the handler has to return
// without doing it itself.
bool on_main_thread(void *x, void (*fn)(void *, kiv_symbol *, short, kiv_atom *), kiv_symbol *s,
                    kiv_atom_long ac, kiv_atom *av)
{
    if (systhread_ismainthread())
        return true;
    // The count is cut to what a short can hold. Without the limit, 40000 arguments would turn
    // into -25536.
    defer_low(x, fn, s, short(ac > 32767 ? 32767 : ac), av);
    return false;
}

} // namespace kiv::app
