// The legacy class interface (class-definition contexts, setup and addmess),
// plain memory calls and quit tasks.
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_receiver.h>
#include <kiv/kiv_refpage.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/objects/class_private.h"
#include "kernel/symbols/kernel_syms.h"
#include "kernel/objects/legacy_private.h"
#include "kernel/objects/method_gen.h"

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct ClassDef {
    kiv_symbol *name = nullptr;
    kiv_symbol *filename = nullptr;
    kiv_method freefn = nullptr;
    kiv_atom_long size = 0;
    char tiny = 0;
    char noinlet = 0;
    kiv_uint32 flags = 0;
    kiv_messlist newmess{};
    std::vector<kiv_messlist> entries;
    kiv_messlist *newentry = nullptr;
    std::vector<kiv_symbol *> aliases;
    short pathid = 0;
    void **classvar = nullptr;
    bool failed = false;
    bool registering = false; // classdef_end is registering its own class
    ClassDef *prev = nullptr;
};

ClassDef *g_current = nullptr;

struct QuitTask {
    QuitTask *next;
    kiv_quittask_fn fn;
    void *arg;
};

QuitTask *g_quittasks = nullptr;

const char *nm(kiv_symbol *s)
{
    return s && s->name ? s->name : "";
}

// The name without the external file type's extension.
kiv_symbol *without_kv64(kiv_symbol *s)
{
    std::string t = nm(s);
    const std::string ext = ".kv64";
    if (t.size() > ext.size() && t.compare(t.size() - ext.size(), ext.size(), ext) == 0)
        return gensym(t.substr(0, t.size() - ext.size()).c_str());
    return s;
}

// Reads codes up to the first 0 (at most max).
void read_codes(char *out, int first, va_list ap, int max)
{
    std::memset(out, 0, KIV_MSG_MAXARGS);
    int code = first;
    for (int i = 0; i < max && code; i++) {
        out[i] = static_cast<char>(code);
        code = i + 1 < max ? va_arg(ap, int) : 0;
    }
}

kiv_symbol *add_entry(kiv_method fn, kiv_symbol *s, const char *codes)
{
    if (g_current) {
        kiv_messlist e{};
        e.m_sym = s;
        e.m_fun = fn;
        std::memcpy(e.m_type, codes, KIV_MSG_MAXARGS);
        g_current->entries.push_back(e);
    }
    return s;
}

void *sendbox(void *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    void *box = nullptr;
    if (object_obex_lookup(x, gensym("#B"), &box) != 0 || !box || ac < 1 || av[0].type != KIV_A_SYM)
        return nullptr;
    kiv_atom rv;
    object_method_typed(box, av[0].w.s, ac - 1, av + 1, &rv);
    return nullptr;
}

void pop()
{
    ClassDef *d = g_current;
    if (!d)
        return;
    g_current = d->prev;
    delete d;
}

void lookup_class_info(void *, kiv_symbol *classname, short, kiv_atom *)
{
    object_refpage_get_class_info_fromclassname(classname, 0);
}

void register_aliases(kiv_class *c, ClassDef *d)
{
    for (kiv_symbol *a : d->aliases)
        class_alias(c, a);
}

} // namespace

bool classdef_current_file(kiv_symbol **filename, short *pathid)
{
    ClassDef *d = g_current;
    if (!d || d->registering)
        return false;
    if (filename)
        *filename = d->filename ? without_kv64(d->filename) : nullptr;
    if (pathid)
        *pathid = d->pathid;
    return true;
}

extern "C" KIV_EXPORT void classdef_begin(kiv_messlist *newentry, kiv_symbol *classname, short pathid,
                                          kiv_symbol *filename)
{
    auto *d = new ClassDef();
    d->newentry = newentry;
    d->name = classname;
    d->filename = filename;
    d->pathid = pathid;
    d->prev = g_current;
    g_current = d;
}

extern "C" KIV_EXPORT void classdef_setup(kiv_symbol *classname, kiv_method freefn, kiv_atom_long size, int shortheader)
{
    if (!g_current)
        return;
    g_current->name = classname;
    g_current->freefn = freefn;
    g_current->size = size;
    g_current->tiny = shortheader ? 1 : 0;
    g_current->filename = classname;
    g_current->noinlet = 0;
    if (classname)
        defer_low(nullptr, lookup_class_info, classname, 0, nullptr);
}

extern "C" KIV_EXPORT void setup(void **classvar, kiv_method newfn, kiv_method freefn, kiv_atom_long size,
                                 kiv_method menufn, int type, ...)
{
    ClassDef *d = g_current;
    if (!d)
        return;
    if (menufn) {
        error("%s: old user interface objects not supported", nm(d->name));
        d->failed = true;
        return;
    }
    if (!d->newentry) {
        object_bug(nullptr, "extern class install: no newmess defined");
        return;
    }
    d->newentry->m_fun = newfn;
    va_list ap;
    va_start(ap, type);
    read_codes(d->newentry->m_type, type, ap, 6);
    va_end(ap);
    d->newentry->m_type[KIV_MSG_MAXARGS - 1] = 0;
    classdef_setup(d->name, freefn, size, 0);
    d->classvar = classvar;
    d->flags = KIV_CLASS_BOX | KIV_CLASS_NOATTR;
    d->newmess = *d->newentry;
}

extern "C" KIV_EXPORT kiv_atom_long classdef_end(void **classvar)
{
    ClassDef *d = g_current;
    if (!d)
        return 0;
    if (d->failed) {
        pop();
        return 0;
    }
    void **var = classvar ? classvar : d->classvar;
    const KernelSyms &k = ksyms();
    if (!d->classvar) {
        kiv_symbol *bare = without_kv64(d->name);
        kiv_class *found = class_getifloaded(k.box, bare);
        nametab_addaliases(without_kv64(d->filename ? d->filename : d->name));
        if (found)
            register_aliases(found, d);
        pop();
        return 0;
    }
    kiv_class *c = class_new(nm(d->name), d->newmess.m_fun, d->freefn, d->size, nullptr, 0);
    if (!c) {
        pop();
        return 0;
    }
    c->c_tiny = d->tiny;
    c->c_noinlet = d->noinlet;
    c->c_filename = d->filename ? d->filename : c->c_sym;
    c->c_flags = d->flags;
    std::memcpy(c->c_newmess.m_type, d->newmess.m_type, KIV_MSG_MAXARGS);
    for (const kiv_messlist &e : d->entries)
        class_addmethod_entry(c, &e);
    // The legacy list holds only the class and the collected entries.
    if (c->c_messcount >= 3 && c->c_messlist[1].m_sym == k.classname) {
        std::memmove(c->c_messlist + 1, c->c_messlist + 2, size_t(c->c_messcount - 2) * sizeof(kiv_messlist));
        c->c_messcount--;
        methods_changed();
    }
    if (!c->c_newmess.m_fun)
        c->c_newmess = c->c_messlist[0];
    if (d->pathid) {
        class_extra_storeflags(c, gensym("filevolume"), reinterpret_cast<void *>(kiv_ptr_int(d->pathid)), 2);
        class_setpath(c, d->pathid);
        c->c_flags |= KIV_CLASS_BOX;
        kiv_symbol *file = without_kv64(d->filename);
        if (file && file != c->c_sym)
            d->aliases.push_back(file);
    } else if (void *recv = kernel_newobj_receiver()) {
        kiv_class *rc = object_class(recv);
        if (kiv_messlist *m = rc && rc->c_messlist ? class_lookup_entry(rc, c->c_sym) : nullptr) {
            c->c_flags |= KIV_CLASS_BOX;
            c->c_newmess = *m;
        }
    }
    if ((c->c_flags & KIV_CLASS_BOX) || d->pathid)
        class_addmethod(c, kmeth(sendbox), "sendbox", KIV_A_GIMME, 0);
    if (var)
        *var = c->c_messlist;
    nametab_addaliases(without_kv64(d->filename ? d->filename : d->name));
    d->registering = true;
    class_register((c->c_flags & KIV_CLASS_BOX) ? k.box : k.nobox, c);
    register_aliases(c, d);
    pop();
    return 0;
}

extern "C" KIV_EXPORT kiv_symbol *addmess(kiv_method fn, const char *name, int type, ...)
{
    char codes[KIV_MSG_MAXARGS];
    va_list ap;
    va_start(ap, type);
    read_codes(codes, type, ap, 8);
    va_end(ap);
    return add_entry(fn, gensym(name ? name : ""), codes);
}

extern "C" KIV_EXPORT kiv_symbol *classdef_addmess(kiv_method fn, kiv_symbol *selector, int type, ...)
{
    char codes[KIV_MSG_MAXARGS];
    va_list ap;
    va_start(ap, type);
    read_codes(codes, type, ap, 8);
    va_end(ap);
    return add_entry(fn, selector, codes);
}

extern "C" KIV_EXPORT void addbang(kiv_method fn)
{
    addmess(fn, "bang", 0);
}

extern "C" KIV_EXPORT void addint(kiv_method fn)
{
    addmess(fn, "int", KIV_A_LONG, 0);
}

extern "C" KIV_EXPORT void addfloat(kiv_method fn)
{
    addmess(fn, "float", KIV_A_FLOAT, 0);
}

namespace {
kiv_symbol *add_inlet_method(kiv_method fn, int n, const char *prefix, int code)
{
    if (n < 1 || n > 9) {
        error("inlet method out of range");
        n = 1;
    }
    char name[8];
    std::snprintf(name, sizeof name, "%s%d", prefix, n);
    return addmess(fn, name, code, 0);
}
} // namespace

extern "C" KIV_EXPORT kiv_symbol *addinx(kiv_method fn, int n)
{
    return add_inlet_method(fn, n, "in", KIV_A_LONG);
}

extern "C" KIV_EXPORT kiv_symbol *addftx(kiv_method fn, int n)
{
    return add_inlet_method(fn, n, "ft", KIV_A_FLOAT);
}

extern "C" KIV_EXPORT kiv_symbol *class_setname(const char *classname, const char *filename)
{
    kiv_symbol *file = gensym(filename ? filename : "");
    if (g_current) {
        g_current->name = gensym(classname ? classname : "");
        g_current->filename = file;
    }
    return file;
}

extern "C" KIV_EXPORT kiv_symbol *alias(const char *name)
{
    kiv_symbol *s = gensym(name ? name : "");
    if (g_current)
        g_current->aliases.push_back(s);
    return s;
}

extern "C" KIV_EXPORT kiv_class *class_noinlet(kiv_messlist *messlist)
{
    if (!messlist)
        return nullptr;
    auto *c = reinterpret_cast<kiv_class *>(messlist[0].m_sym);
    if (c)
        c->c_noinlet = 1;
    return c;
}

// ---- memory ----

extern "C" KIV_EXPORT void *getbytes(kiv_atom_long size)
{
    return size ? sysmem_newptr(size) : nullptr;
}

extern "C" KIV_EXPORT void freebytes(void *ptr, kiv_atom_long)
{
    if (ptr)
        sysmem_freeptr(ptr);
}

// ---- quit tasks ----

extern "C" KIV_EXPORT void *quittask_install(kiv_quittask_fn fn, void *arg)
{
    auto *q = static_cast<QuitTask *>(sysmem_newptr(sizeof(QuitTask)));
    if (!q)
        return nullptr;
    q->fn = fn;
    q->arg = arg;
    q->next = g_quittasks;
    g_quittasks = q;
    return q;
}

namespace {
void remove_first(kiv_quittask_fn fn, bool match_arg, void *arg)
{
    for (QuitTask **p = &g_quittasks; *p; p = &(*p)->next) {
        if ((*p)->fn == fn && (!match_arg || (*p)->arg == arg)) {
            QuitTask *q = *p;
            *p = q->next;
            sysmem_freeptr(q);
            return;
        }
    }
}
} // namespace

extern "C" KIV_EXPORT void quittask_remove(kiv_quittask_fn fn)
{
    remove_first(fn, false, nullptr);
}

extern "C" KIV_EXPORT void quittask_remove2(kiv_quittask_fn fn, void *arg)
{
    remove_first(fn, true, arg);
}

extern "C" KIV_EXPORT void quittask_runall(void)
{
    while (QuitTask *q = g_quittasks) {
        g_quittasks = q->next;
        kiv_quittask_fn fn = q->fn;
        void *arg = q->arg;
        sysmem_freeptr(q);
        if (fn)
            fn(arg);
    }
}
