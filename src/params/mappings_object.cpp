// The "mappings" box: a patch's handle on its top-level patcher's mappings.
// It reads and writes mapping files, switches mapping mode and brings up the
// mappings window. Its "file" attribute reads a file and always holds the
// empty symbol. The class-init is last.
#include "params/param_map_file.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_parametermap.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_systhread.h>
#include <kiv/kiv_translation.h>

#include "kernel/builtin.h"

#include <algorithm>
#include <cstddef>
#include <mutex>

namespace {

// The class-init registers the offset of obex, so that field can move within the struct but not
// leave it. toppatcher is a cache that only top_of fills, and it stays null until a lookup
// succeeds. openqelem lives as long as the box: made in mappings_new, freed in mappings_free.
struct t_mappings {
    kiv_object ob;
    void *obex;
    void *toppatcher;
    kiv_symbol *file;
    kiv_qelem *openqelem;
};

// Assigned only after class_register has succeeded, so null means that the class can't be used.
kiv_class *g_class = nullptr;

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// The top-level patcher of the box's patcher, found on first use.
void *top_of(t_mappings *x)
{
    // A failed lookup isn't remembered: the field stays null and the next call tries again.
    // file_set relies on this while the box is still being built.
    if (!x->toppatcher) {
        void *p = nullptr;
        if (object_obex_lookup(x, S("#P"), &p) == 0 && p && !object_isnogood(p))
            x->toppatcher = jpatcher_get_toppatcher(p);
    }
    return x->toppatcher;
}

// A file name given as a symbol or a string object, as a symbol; null for
// none or the empty name.
kiv_symbol *name_of(kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return nullptr;
    // The liveness test comes before object_classname, which needs a valid object. An atom of
    // another type, such as a number, leaves s null and so counts as no name.
    kiv_symbol *s = nullptr;
    if (av[0].type == KIV_A_SYM)
        s = av[0].w.s;
    else if (av[0].type == KIV_A_OBJ && av[0].w.o && !object_isnogood(av[0].w.o) &&
             object_classname(av[0].w.o) == S("string"))
        if (const char *t = string_getptr(reinterpret_cast<kiv_string *>(av[0].w.o)))
            s = S(t);
    return s && s->name && *s->name ? s : nullptr;
}

// Shaped as a deferred function so that on_main can call it directly or queue it. With no name,
// null is passed on as the file name; with no top-level patcher nothing is read.
void read_run(t_mappings *x, kiv_symbol *, short ac, kiv_atom *av)
{
    if (void *top = top_of(x)) {
        kiv_symbol *name = name_of(ac, av);
        parameter_map_readfile(top, name ? name->name : nullptr);
    }
}

void write_run(t_mappings *x, kiv_symbol *, short ac, kiv_atom *av)
{
    if (void *top = top_of(x)) {
        kiv_symbol *name = name_of(ac, av);
        parameter_map_writefile(top, name ? name->name : nullptr);
    }
}

// Runs at once on the main thread, else later there; a string object
// travels as its symbol.
void on_main(t_mappings *x, kiv_deferfn fn, kiv_atom_long ac, kiv_atom *av, bool now)
{
    // The argument is rebuilt from the resolved name, so fn gets either no atom or exactly one
    // symbol; further atoms are dropped.
    kiv_atom a;
    kiv_symbol *name = name_of(ac, av);
    if (name)
        atom_setsym(&a, name);
    if (now)
        fn(x, nullptr, name ? 1 : 0, name ? &a : nullptr);
    else
        defer_low(x, fn, nullptr, name ? 1 : 0, name ? &a : nullptr);
}

void *mappings_read(t_mappings *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // From another thread the message returns before the file has been read.
    on_main(x, reinterpret_cast<kiv_deferfn>(read_run), ac, av, systhread_ismainthread() != 0);
    return nullptr;
}

void *mappings_write(t_mappings *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    on_main(x, reinterpret_cast<kiv_deferfn>(write_run), ac, av, systhread_ismainthread() != 0);
    return nullptr;
}

// A symbol is ignored instead of being read as a number. Other atoms are reduced to 0 or 1, so
// "midi 5" switches the mode on just as "midi 1" does.
void mode(t_mappings *x, const char *type, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av || av[0].type == KIV_A_SYM)
        return;
    if (void *top = top_of(x))
        parameter_map_setmappingmode(top, S(type), atom_getlong(av) != 0 ? 1 : 0);
}

void *mappings_midi(t_mappings *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    mode(x, "midi", ac, av);
    return nullptr;
}

void *mappings_key(t_mappings *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    mode(x, "key", ac, av);
    return nullptr;
}

// Also the function of openqelem, so its only parameter has to remain the box.
void *mappings_dblclick(t_mappings *x)
{
    if (void *top = top_of(x))
        parameter_map_showwindow(top);
    return nullptr;
}

void *mappings_open(t_mappings *x)
{
    if (systhread_ismainthread())
        mappings_dblclick(x);
    else
        qelem_set(x->openqelem);
    return nullptr;
}

kiv_err file_get(t_mappings *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    char alloc = 0;
    const kiv_err e = atom_alloc(ac, av, &alloc);
    if (e == 0)
        atom_setsym(*av, x->file ? x->file : S(""));
    return e;
}

// A name reads that file (once the box is in its patcher, on the main
// thread); the field itself stays empty.
kiv_err file_set(t_mappings *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    // While mappings_new handles its arguments the box may have no patcher yet. top_of is then
    // null and the read is deferred even on the main thread, to a time when the patcher can be
    // found. The thread is tested first, so top_of doesn't touch its cache from another thread
    // here.
    if (name_of(ac, av))
        on_main(x, reinterpret_cast<kiv_deferfn>(read_run), ac, av, systhread_ismainthread() != 0 && top_of(x));
    else
        x->file = S("");
    return 0;
}

void *mappings_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    auto *x = static_cast<t_mappings *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    // The fields are filled before attr_args_process, which can already call file_set.
    x->file = S("");
    x->openqelem = qelem_new(x, reinterpret_cast<kiv_qelemfn>(mappings_dblclick));
    // The count is limited before it is narrowed to short: 40000 arguments become 32767, where a
    // plain cast would give a negative count.
    attr_args_process(x, short(std::min<kiv_atom_long>(ac, 32767)), av);
    return x;
}

void mappings_free(t_mappings *x)
{
    if (x->openqelem)
        qelem_free(x->openqelem);
}

} // namespace

kiv_err kiv::params::mappings_classinit()
{
    // Repeated or simultaneous calls register the class once; the others wait and then read
    // g_class. A failed registration isn't tried again, because the lambda returns normally, so
    // later calls give -1 too.
    static std::once_flag once;
    std::call_once(once, [] {
        kiv_class *c = class_new("mappings", kmeth(mappings_new), kmeth(mappings_free), sizeof(t_mappings), nullptr,
                                 KIV_A_GIMME, 0);
        if (!c)
            return;
        class_obexoffset_set(c, kiv_int32(offsetof(t_mappings, obex)));
        class_addmethod(c, kmeth(mappings_read), "read", KIV_A_GIMME, 0);
        class_addmethod(c, kmeth(mappings_write), "write", KIV_A_GIMME, 0);
        class_addmethod(c, kmeth(mappings_midi), "midi", KIV_A_GIMME, 0);
        class_addmethod(c, kmeth(mappings_key), "key", KIV_A_GIMME, 0);
        class_addmethod(c, kmeth(mappings_open), "open", 0);
        class_addmethod(c, kmeth(mappings_dblclick), "dblclick", KIV_A_CANT, 0);
        kiv_symbol *sym = S("symbol");
        class_addattr(c, attribute_new("file", sym, 0, kmeth(file_get), kmeth(file_set)));
        kiv_atom a;
        atom_setsym(&a, S("file"));
        class_attr_addattr_atoms(c, "file", "style", sym, 0, 1, &a);
        atom_setsym(&a, symbol_tr(S("Mappings File")));
        class_attr_addattr_atoms(c, "file", "label", sym, 0, 1, &a);
        atom_setsym(&a, S(""));
        class_attr_addattr_atoms(c, "file", "default", sym, 0, 1, &a);
        atom_setlong(&a, 1);
        class_attr_addattr_atoms(c, "file", "save", S("long"), 0, 1, &a);
        if (class_register(S("box"), c) != 0) {
            class_free(c);
            return;
        }
        g_class = c;
    });
    return g_class ? 0 : -1;
}
