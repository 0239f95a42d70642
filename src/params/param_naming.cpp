// The names of a parameter: its owner's scripting name seen through the
// parameter, the link that makes the long name follow it, the box path of
// the owner's box through nested patchers, and the annotation name.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "params/attr_param.h"
#include "params/param_record.h"

#include <cstring>
#include <string>

using namespace kiv::params;

namespace {

kiv_symbol *empty()
{
    return KIV_PSYM("");
}

void *obex_entry(void *x, kiv_symbol *key)
{
    void *v = nullptr;
    return x && object_obex_lookup(x, key, &v) == 0 ? v : nullptr;
}

void *owner_of(void *x)
{
    return x ? static_cast<kiv_attr_param *>(x)->owner : nullptr;
}

void *box_of(void *o)
{
    return obex_entry(o, KIV_PSYM("#B"));
}

// (read from the box's field when "varname" is its class's plain symbol field)
kiv_symbol *varname_of(void *b)
{
    static kiv_symbol *const s_symbol = gensym("symbol"), *const s_varname = gensym("varname");
    static thread_local AttrPlainKept kept{};
    kiv_symbol *s = nullptr;
    if (const void *at = b ? attr_plain_field(b, s_varname, s_symbol, &kept) : nullptr)
        std::memcpy(&s, at, sizeof s);
    else
        s = b ? jbox_get_varname(b) : nullptr;
    return s ? s : empty();
}

// object_getmethod(o, s) for o of class c, null for its method_false. An
// object whose class has no such method, no attribute lookup of its own and
// no attribute of that name (which would answer for s) has none, found
// without the search of attribute messages.
kiv_method method_of(void *o, kiv_class *c, kiv_symbol *s)
{
    if (c && kobj_listmagic(o) == KIV_MESSLIST_MAGIC_OBEX && !attr_class_has_hook(c, 0)) {
        const kiv_method no = kmeth(method_false);
        kiv_method f = c->c_messlist ? fn_of_live(o, s) : nullptr;
        if (f && f != no)
            return f;
        if (c->c_flags & KIV_CLASS_NOATTR)
            return nullptr;
        PlainProxies plain; // (a proxy read is no proxy made)
        if (!object_attr_get(o, s))
            return nullptr;
    }
    kiv_method m = object_getmethod(o, s);
    return m == kmeth(method_false) ? nullptr : m;
}

// The base of a new scripting name for owner o in box b.
kiv_symbol *name_base(void *o, void *b)
{
    // an object box may answer its object's class as its own: it is known
    // by the class of the box object as well
    if (object_classname(b) != KIV_PSYM("newobj")) {
        kiv_symbol *cls = jbox_get_kivclass(b);
        if (cls != KIV_PSYM("newobj"))
            return cls ? cls : empty();
    }
    kiv_class *oc = object_class(o);
    if (kiv_method help = method_of(o, oc, KIV_PSYM("helpname"))) {
        char text[512] = {};
        fn_as<void *(*)(void *, char *)>(help)(o, text);
        text[sizeof text - 1] = 0;
        if (text[0])
            return gensym(text);
    }
    return oc && oc->c_sym ? oc->c_sym : empty();
}

// Sets x's attribute name to one symbol.
kiv_err set_sym(void *x, kiv_symbol *name, kiv_symbol *s)
{
    kiv_atom a;
    atom_setsym(&a, s);
    return object_attr_setvalueof(x, name, 1, &a);
}

// The box that holds patcher p; *hosted when it is the box of the object p
// is associated with (a host of several copies of one patcher).
void *container_of(void *p, bool *hosted)
{
    *hosted = false;
    if (!p)
        return nullptr;
    if (void *b = jpatcher_get_box(p))
        return b;
    void *a = nullptr;
    object_method(p, KIV_PSYM("getassoc"), &a);
    if (!a || object_isnogood(a))
        return nullptr;
    void *b = box_of(a);
    if (b)
        *hosted = true;
    return b;
}

kiv_symbol *id_of(void *b)
{
    return b && object_attr_get(b, KIV_PSYM("id")) ? object_attr_getsym(b, KIV_PSYM("id")) : nullptr;
}

} // namespace

// ---- the scripting name ----

kiv_err kiv::params::scriptname_get(void *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (!one_answer(ac, av))
        return KIV_ERR_GENERIC;
    kiv_param_object *r = attr_param_record(x);
    atom_setsym(*av, r && r->owner ? varname_of(box_of(r->owner)) : empty());
    return 0;
}

kiv_err kiv::params::scriptname_set(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    return scriptname_apply(attr_param_record(x), x, ac, av);
}

kiv_err kiv::params::scriptname_apply(kiv_param_object *r, void *x, kiv_atom_long ac, kiv_atom *av)
{
    void *o = r ? owner_of(x) : nullptr;
    if (!r || !o)
        return 0;
    void *b = box_of(o);
    if (!b)
        return KIV_ERR_GENERIC;
    kiv_symbol *before = varname_of(b);
    bool relink;
    if (ac >= 1 && av) {
        kiv_symbol *s = atom_gettype(av) == KIV_A_SYM ? atom_getsym(av) : empty();
        if (s == before)
            return 0;
        jbox_set_varname(b, s);
        // only a name the box took links again (read back only when linked)
        relink = r->linknames && !r->linking && varname_of(b) != before;
    } else if (before != empty()) {
        relink = true;
    } else {
        kiv_symbol *s = jpatcher_uniqueboxname(obex_entry(o, KIV_PSYM("#P")), name_base(o, b));
        jbox_set_varname(b, s ? s : empty());
        relink = r->linknames && !r->linking && varname_of(b) != before;
    }
    if (relink && r->linknames && !r->linking) {
        kiv_atom on;
        atom_setlong(&on, 1);
        object_attr_setvalueof(x, KIV_PSYM("parameter_linknames"), 1, &on);
    }
    return 0;
}

// ---- the link between the scripting name and the long name ----

kiv_err kiv::params::linknames_get(void *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (!one_answer(ac, av))
        return KIV_ERR_GENERIC;
    kiv_param_object *r = attr_param_record(x);
    atom_setlong(*av, r ? r->linknames : 0);
    return 0;
}

kiv_err kiv::params::linknames_set(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    kiv_param_object *r = attr_param_record(x);
    if (ac < 1 || !av || !r)
        return 0;
    kiv_atom v;
    const bool on = atom_gettype(av) == KIV_A_FLOAT ? atom_getfloat(av) != 0 : atom_getlong(av) != 0;
    atom_setlong(&v, on ? 1 : 0);
    object_attr_setvalueof(r, KIV_PSYM("parameter_linknames"), 1, &v);
    if (!r->linknames || r->linking)
        return 0;
    // one exchange at a time: what the names set now does not link again
    r->linking = 1;
    kiv_atom_long n = 1;
    kiv_atom local;
    kiv_atom *got = &local;
    kiv_symbol *s = empty();
    if (scriptname_get(x, nullptr, &n, &got) == 0 && n >= 1 && got)
        s = atom_getsym(got);
    if (got && got != &local)
        sysmem_freeptr(got);
    if (s == empty())
        set_sym(x, KIV_PSYM("parameter_scriptname"), r->longname ? r->longname : empty());
    else
        set_sym(x, KIV_PSYM("parameter_longname"), s);
    r->linking = 0;
    return 0;
}

// ---- the box path ----

kiv_symbol *kiv::params::param_box_path(void *o)
{
    void *b = box_of(o);
    if (!b)
        return empty();
    std::string path;
    if (kiv_symbol *id = id_of(b); id && id != empty())
        path = id->name;
    void *p = obex_entry(o, KIV_PSYM("#P"));
    bool hosted = false;
    void *c = container_of(p, &hosted);
    // a nesting that comes back on itself ends at the limit like any other
    while (c) {
        kiv_symbol *i = id_of(c);
        if (!i || i == empty()) {
            object_error(static_cast<kiv_object *>(o), "error constructing path for parameter object");
            break;
        }
        std::string level = i->name;
        if (hosted) {
            void *h = jbox_get_object(c);
            if (!h)
                h = c;
            if (object_getmethod(h, KIV_PSYM("getindex"))) {
                const auto k = kiv_int32(reinterpret_cast<kiv_ptr_int>(object_method(h, KIV_PSYM("getindex"), p)));
                if (k >= 1)
                    level += "." + std::to_string(k);
            }
        }
        path = level + "::" + path;
        if (path.size() > kBoxPathLimit) {
            object_error(static_cast<kiv_object *>(o), "box path of parameter object longer than %d characters",
                         int(kBoxPathLimit));
            return empty();
        }
        p = jpatcher_findparentpatcher(p);
        c = container_of(p, &hosted);
    }
    if (path.size() > kBoxPathLimit) {
        object_error(static_cast<kiv_object *>(o), "box path of parameter object longer than %d characters",
                     int(kBoxPathLimit));
        return empty();
    }
    return gensym(path.c_str());
}

kiv_err kiv::params::path_get(void *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (!one_answer(ac, av))
        return KIV_ERR_GENERIC;
    atom_setsym(*av, empty());
    kiv_param_object *r = attr_param_record(x);
    if (!r)
        return 0;
    if (!r->owner)
        return KIV_ERR_GENERIC; // the atom stays the empty symbol
    atom_setsym(*av, param_box_path(r->owner));
    return 0;
}

kiv_err kiv::params::path_set(void *, void *, kiv_atom_long, kiv_atom *)
{
    return 0;
}

// ---- the annotation name (an attribute of the owner) ----

kiv_err kiv::params::annotation_get(void *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (!one_answer(ac, av))
        return KIV_ERR_GENERIC;
    kiv_param_object *r = record_of(x);
    atom_setsym(*av, r && r->annotation_name ? r->annotation_name : empty());
    return 0;
}

kiv_err kiv::params::annotation_set(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    kiv_param_object *r = record_of(x);
    if (!r)
        return 0;
    r->annotation_name = ac >= 1 && av && atom_gettype(av) == KIV_A_SYM ? atom_getsym(av) : empty();
    return 0;
}
