// The styled getter and setter. The getter walks from the object to the
// holders of a value: the object itself (its own value), the style it names
// and that style's parents, then its patcher (the patcher's own value, its
// style and parents), then the patcher's style-override object or the
// default style. The setter writes on the main thread only, keeps a value
// equal to the inherited one inherited, and gives fills their own copy.
//
// A box's style chain ends the walk; a patcher's hands on to the patcher's
// style-override object or the default style.
//
// Every walk ends: a holder met twice, or more than kMaxWalk holders, ends it
// with no value (-1), as a holder without a parent does.
#include "graphics/styles/style_private.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systhread.h>

#include "containers/hashtab_record.h"
#include "graphics/fills/fill_internal.h"
#include "kernel/builtin.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

using namespace kiv::styles;

namespace {

constexpr int kMaxWalk = 64;

kiv_attr *A(void *attr)
{
    return static_cast<kiv_attr *>(attr);
}

// The accessor kept as the attribute-attribute "get" or "set", else the
// attribute's default one.
kiv_method own_accessor(void *attr, bool set)
{
    kiv_symbol *which = set ? sy().set : sy().get;
    if (object_attr_get(attr, which))
        if (void *kept = object_attr_getobj(attr, which))
            return reinterpret_cast<kiv_method>(kept);
    return reinterpret_cast<kiv_method>(object_method(attr, set ? sy().set_default : sy().get_default));
}


// The name of the style a holder names (a style: its parent's), or null;
// s is as_style(h), known by the caller.
kiv_symbol *named_style(void *h, kiv_style *s)
{
    if (s)
        return s->parentstyle;
    kiv_atom a;
    atom_setsym(&a, sy().empty);
    kiv_atom_long ac = 1;
    kiv_atom *av = &a;
    // a box without the attribute answers with the object inside it
    if (object_attr_getvalueof(h, sy().style, &ac, &av) != 0 || ac < 1 || !av)
        return nullptr;
    kiv_symbol *name = atom_gettype(av) == KIV_A_SYM ? atom_getsym(av) : nullptr;
    if (av != &a)
        sysmem_freeptr(av);
    return name;
}

// Whether the holder gives the value of key k to object o (of class cls);
// local is the holder's own-value flag for k when the caller knows it
// already (-1: not known).
bool holds(void *h, kiv_style *s, kiv_symbol *k, kiv_symbol *cls, int local, LocalFlags &flags)
{
    if (!s)
        return (local < 0 ? flags.of(h, k) : local != 0) && object_attr_get(h, k);
    if (!object_attr_get(h, k))
        return false; // a style answers only its own attributes
    if (s == style_default_get())
        return true;
    if (!flags.of(s, k))
        return false;
    kiv_atom_long n = 0;
    const kiv_atom *v = stored_value(s, k, cls, &n);
    return v && (!s->multi || n > 0);
}

// The holder after h: 0 and the parent, or the answer that ends the walk.
kiv_err parent_of(void *h, void *o, void **parent)
{
    *parent = nullptr;
    kiv_method m = zgetfn(h, sy().style_getparent);
    if (!m)
        return KIV_ERR_GENERIC;
    auto r = fn_as<void *(*)(void *, void *, void **)>(m)(h, o, parent);
    return kiv_err(reinterpret_cast<kiv_ptr_int>(r));
}

// The holders a walk from o visits, found as far as a read needs them and
// kept, so that reads of several keys of one object share the steps, with
// each holder's own-value flags. What follows a holder depends on the holder
// only, never on the key.
class Holders {
public:
    explicit Holders(void *o) : o_(o), cls_(object_classname(o)) {}
    void *object() const { return o_; }
    kiv_symbol *classname() const { return cls_; }
    // The i-th holder and its style (null for any other object); false when
    // the walk ends before it, with end() the walk's answer.
    bool at(int i, void **h, kiv_style **s)
    {
        while (steps_ <= i)
            if (!step())
                return false;
        *h = seen_[i];
        *s = styles_[i];
        return true;
    }
    kiv_err end() const { return end_; }
    // The own-value flags of the i-th holder found.
    LocalFlags &flags(int i) { return flags_[i]; }
    // o's own-value flag for k.
    bool object_local(kiv_symbol *k) { return flags_[0].of(o_, k); }

private:
    bool finish(kiv_err e)
    {
        ended_ = true;
        end_ = e;
        return false;
    }
    bool step()
    {
        if (ended_)
            return false;
        void *h = o_;
        if (steps_ > 0) {
            void *last = seen_[steps_ - 1];
            kiv_style *s = styles_[steps_ - 1];
            h = nullptr;
            if (kiv_symbol *name = named_style(last, s); name && name != sy().empty)
                if (kiv_style *next = style_lookup(last, name)) {
                    if (!s)
                        patcher_ = object_classname(last) == sy().jpatcher ? last : nullptr;
                    h = next;
                }
            if (!h) {
                kiv_err e = parent_of(last, o_, &h);
                if (e != 0 && s && patcher_) {
                    // the end of a patcher's styles hands on to what follows the patcher
                    e = parent_of(patcher_, o_, &h);
                    patcher_ = nullptr;
                }
                if (e != 0)
                    return finish(e);
            }
            if (!h)
                return finish(KIV_ERR_GENERIC);
        }
        for (int i = 0; i < steps_; i++)
            if (seen_[i] == h)
                return finish(KIV_ERR_GENERIC);
        if (steps_ == kMaxWalk)
            return finish(KIV_ERR_GENERIC);
        seen_[steps_] = h;
        styles_[steps_++] = as_style(h);
        return true;
    }

    void *o_;
    kiv_symbol *cls_;
    void *seen_[kMaxWalk];
    kiv_style *styles_[kMaxWalk];
    LocalFlags flags_[kMaxWalk];
    int steps_ = 0;
    void *patcher_ = nullptr; // a patcher whose style chain is being walked
    bool ended_ = false;
    kiv_err end_ = KIV_ERR_GENERIC;
};

// Where a read's answer came from: the holder's place in the walk and, for
// a style, the style and the key it keeps the value under.
struct Source {
    int holder = -1;
    kiv_style *style = nullptr;
    kiv_symbol *key = nullptr;
};

// o_local: o's own-value flag for k, or -1 when not known.
kiv_err walk(Holders &chain, kiv_symbol *n, kiv_symbol *k, int o_local, kiv_atom_long *ac, kiv_atom **av,
             Source *from)
{
    void *h = nullptr;
    kiv_style *s = nullptr;
    for (int i = 0; chain.at(i, &h, &s); i++) {
        if (holds(h, s, k, chain.classname(), i == 0 ? o_local : -1, chain.flags(i))) {
            if (from)
                *from = {i, s, k};
            if (s)
                return style_value(s, k, n, chain.classname(), ac, av, chain.object(), &chain.flags(i));
            void *attr = object_attr_get(h, k);
            if (is_fill_attr(attr))
                return style_fill_get(h, k, ac, av);
            return own_get(h, attr, ac, av);
        }
    }
    return chain.end();
}

// styled_read along holders already found; the caller holds a ReadGuard.
kiv_err read_along(Holders &chain, void *attr, kiv_atom_long *ac, kiv_atom **av, Source *from = nullptr)
{
    kiv_symbol *n = A(attr)->name;
    kiv_symbol *k = n;
    const bool local = chain.object_local(n);
    if (!local)
        if (object_attr_get(attr, sy().stylemap))
            if (kiv_symbol *map = object_attr_getsym(attr, sy().stylemap); map && map != sy().empty)
                k = map;
    // the flag just read is the walk's first answer when no map renames the key
    return walk(chain, n, k, k == n ? int(local) : -1, ac, av, from);
}

kiv_err styled_get(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av)
{
    return styled_read(x, attr, ac, av);
}

kiv_err styled_set(void *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    kiv_symbol *n = A(attr)->name;
    if (!systhread_ismainthread()) {
        // told when it lands
        const kiv_err e = defer_set(x, n, ac, av);
        return e == 0 ? kiv_attr_set_unchanged : e;
    }
    if (is_fill_attr(attr)) {
        style_fill_set(x, n, ac, av);
        return 0;
    }
    bool changed = false;
    if (!is_local(x, n)) {
        kiv_atom_long cc = 0;
        kiv_atom *cv = nullptr;
        const kiv_err e = styled_read(x, attr, &cc, &cv);
        changed = e != 0 || !same_atoms(ac, av, cc, cv);
        sysmem_freeptr(cv);
    }
    own_set(x, attr, ac, av);
    if (changed)
        style_attr_setinherited_internal(x, n, nullptr, 1, 0);
    return 0;
}

// ---- sets queued for the main thread ----

// The atoms of a queued set with the clones they hold. The set is made only
// while its object lives; a second call queued after it, for no object,
// frees the record either way. When that one cannot be queued, the set and
// the queueing thread let go of the record, the last one freeing it.
struct PendingSet {
    std::vector<kiv_atom> atoms;
    std::vector<kiv_dictionary *> clones;
    std::atomic<int> holders{2};
    ~PendingSet()
    {
        for (kiv_dictionary *d : clones)
            freeobject(d);
    }
};

void let_go(PendingSet *p)
{
    if (p->holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete p;
}

PendingSet *pending_in(short ac, kiv_atom *av)
{
    return ac == 1 ? static_cast<PendingSet *>(atom_getobj(av)) : nullptr;
}

void set_later(void *x, kiv_symbol *name, short ac, kiv_atom *av)
{
    PendingSet *p = pending_in(ac, av);
    if (!p)
        return;
    object_attr_setvalueof(x, name, kiv_atom_long(p->atoms.size()), p->atoms.data());
    let_go(p);
}

void release_later(void *, kiv_symbol *, short ac, kiv_atom *av)
{
    delete pending_in(ac, av);
}

// ---- answers kept between calls ----

// What tells that x's attribute lookups, extension store and methods answer
// as before: x's class, the stamps of x's extension store (which holds its
// style name, its own attribute table and its style-override object) and
// of both attribute tables, and the method generation.
struct Stamps {
    kiv_class *cls = nullptr;
    std::uint64_t obex = 0;
    std::uint64_t own_attrs = 0;
    std::uint64_t class_attrs = 0;
    std::uint64_t methods = 0;
    bool operator==(const Stamps &) const = default;
};

Stamps stamps_of(void *x)
{
    Stamps s;
    kiv_class *c = kobj_class(x);
    if (!c)
        return s;
    s.cls = c;
    void **slot = obex_slot_of(x, c);
    auto *obex = slot ? static_cast<kiv_hashtab *>(*slot) : nullptr;
    s.obex = obex ? kiv::ht::stamp_of(obex) : 0;
    kiv_hashtab *own = obex ? obex_attributes_in(x, c) : nullptr;
    s.own_attrs = own ? kiv::ht::stamp_of(own) : 0;
    s.class_attrs = c->c_attributes ? kiv::ht::stamp_of(c->c_attributes) : 0;
    s.methods = method_gen();
    return s;
}

// attr_getvalueof_several_kept's answers: one object's reads of a few names
// whose values came from a style that is the holder right after the object
// (it names no style and holds no own value for them). Main thread only.
constexpr int kKeptNames = 4;
constexpr int kKeptAtoms = 4;
struct Kept {
    void *x = nullptr;
    int n = 0;
    kiv_symbol *names[kKeptNames] = {};
    std::uint64_t changes = 0;  // changes() when read
    Stamps stamps;              // x's when read
    kiv_method getparent = nullptr; // x's "style_getparent"
    bool no_override = false;   // x had no style-override object
    void *parent = nullptr;     // the holder after x
    void *style_attr = nullptr; // x's "style" attribute
    void *attrs[kKeptNames] = {};
    std::uint64_t attr_attrs[kKeptNames] = {}; // attr_attrs_stamp of each
    bool held[kKeptNames] = {};
    kiv_atom_long count[kKeptNames] = {};
    kiv_atom atoms[kKeptNames][kKeptAtoms] = {};
};
Kept g_kept;

// The stamp of the attribute's own attribute table (its style map and the
// other attributes of the attribute), 0 when it has none.
std::uint64_t attr_attrs_stamp(void *attr)
{
    kiv_class *c = kobj_class(attr);
    kiv_hashtab *t = c ? obex_attributes_in(attr, c) : nullptr;
    return t ? kiv::ht::stamp_of(t) : 0;
}

// Whether k still answers x's reads of the names: nothing counted has
// changed, x's lookups answer as before (so each name finds its attribute
// and x its style name), the "style" attribute reads as it did, and the
// holder after x is the same.
bool still_kept(const Kept &k, void *x, int n, kiv_symbol *const *names, std::uint64_t now)
{
    if (k.x != x || k.n != n || k.changes != now)
        return false;
    for (int i = 0; i < n; i++)
        if (k.names[i] != names[i])
            return false;
    if (!(stamps_of(x) == k.stamps) || attr_accessor(k.style_attr, false) != style_name_getter())
        return false;
    void *parent = nullptr;
    if (k.no_override && k.getparent == patcher_parent_getter())
        parent = style_default_get(); // what it answers without an override object
    else if (kiv_err(reinterpret_cast<kiv_ptr_int>(fn_as<void *(*)(void *, void *, void **)>(k.getparent)(
                 x, x, &parent))) != 0)
        return false;
    return parent == k.parent;
}

// Keeps the answer of a read of x that came from `from` when it can be
// given again as it stands: from the holder after x, a style's atoms with no
// object among them.
void keep_answer(Kept &k, int i, void *attr, Holders &chain, const Source &from)
{
    k.attrs[i] = attr;
    if (from.holder != 1 || !from.style || !chain.flags(0).tabled())
        return;
    kiv_atom_long cnt = 0;
    const kiv_atom *v = stored_value(from.style, from.key, chain.classname(), &cnt);
    if (!v || cnt < 1 || cnt > kKeptAtoms)
        return;
    for (kiv_atom_long j = 0; j < cnt; j++)
        if (atom_gettype(v + j) == KIV_A_OBJ)
            return;
    std::memcpy(k.atoms[i], v, size_t(cnt) * sizeof(kiv_atom));
    k.attr_attrs[i] = attr_attrs_stamp(attr);
    k.count[i] = cnt;
    k.held[i] = true;
}

// Whether the answers read into k may be kept for x: x is no style, names
// no style through the usual "style" attribute, and has a parent.
bool keepable(Kept &k, void *x, std::optional<Holders> &chain)
{
    if (!chain || as_style(x))
        return false;
    kiv_symbol *name = nullptr;
    object_obex_lookupsym(x, sy().style, &name);
    void *style_attr = object_attr_get(x, sy().style);
    void *over = nullptr;
    void *h = nullptr;
    kiv_style *s = nullptr;
    if ((name && name != sy().empty) || !style_attr || attr_accessor(style_attr, false) != style_name_getter() ||
        !chain->at(1, &h, &s) || !(k.getparent = zgetfn(x, sy().style_getparent)))
        return false;
    k.no_override = object_obex_lookup(x, sy().styleoverride, &over) != 0 || !over;
    k.parent = h;
    k.style_attr = style_attr;
    return true;
}

// The reads of attr_getvalueof_several; with keep (main thread), the
// answers that can be kept are kept there for the next call on x.
void several(void *x, int n, kiv_symbol *const *names, kiv_atom_long *ac, kiv_atom **av, kiv_err *err,
             Kept *keep, std::uint64_t now)
{
    std::optional<Holders> chain;
    ReadGuard held;
    std::optional<Kept> fresh;
    if (keep)
        fresh.emplace();
    for (int i = 0; i < n; i++) {
        void *attr = object_attr_get(x, names[i]);
        // a class that redirects attribute reads gets each read its own way
        if (!attr || attr_class_hook(kobj_class(x), 1) || attr_accessor(attr, false) != kmeth(styled_get)) {
            err[i] = object_attr_getvalueof(x, names[i], ac + i, av + i);
            continue;
        }
        if (!chain) {
            chain.emplace(x);
            if (fresh)
                fresh->stamps = stamps_of(x); // x is live: it has the attribute
        }
        Source from;
        err[i] = read_along(*chain, attr, ac + i, av + i, &from);
        if (fresh && err[i] == 0)
            keep_answer(*fresh, i, attr, *chain, from);
    }
    if (!fresh)
        return;
    if (!keepable(*fresh, x, chain)) {
        keep->x = nullptr;
        return;
    }
    fresh->x = x;
    fresh->n = n;
    std::copy(names, names + n, fresh->names);
    fresh->changes = now;
    *keep = *fresh;
}

// The reads of a call that still_kept(k, ...) holds for (each name finds the
// attribute it was read through, the class redirects no reads): a kept
// answer while the attribute's getter is still the styled one and its own
// attributes are unchanged, else a read of its own (which answers as the
// shared one would).
void give_kept(const Kept &k, void *x, int n, kiv_symbol *const *names, kiv_atom_long *ac, kiv_atom **av,
               kiv_err *err)
{
    for (int i = 0; i < n; i++) {
        if (k.held[i] && attr_accessor(k.attrs[i], false) == kmeth(styled_get) &&
            attr_attrs_stamp(k.attrs[i]) == k.attr_attrs[i]) {
            if (ac[i] > 0 && av[i]) { // answer_atoms into the caller's room, inline
                const kiv_atom_long c = k.count[i] < ac[i] ? k.count[i] : ac[i];
                for (kiv_atom_long j = 0; j < c; j++)
                    av[i][j] = k.atoms[i][j];
                ac[i] = c;
                err[i] = 0;
            } else {
                err[i] = answer_atoms(k.atoms[i], k.count[i], ac + i, av + i);
            }
        } else
            err[i] = object_attr_getvalueof(x, names[i], ac + i, av + i);
    }
}

} // namespace

namespace kiv::styles {

bool same_atoms(kiv_atom_long ac, const kiv_atom *av, kiv_atom_long bc, const kiv_atom *bv)
{
    if (ac != bc)
        return false;
    for (kiv_atom_long i = 0; i < ac; i++)
        if (!atom_equals(av + i, bv + i))
            return false;
    return true;
}

bool is_fill_attr(void *attr)
{
    return attr && object_attr_get(attr, sy().fill) && object_attr_getlong(attr, sy().fill) != 0;
}

kiv_err own_get(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_method m = attr ? own_accessor(attr, false) : nullptr;
    if (!m || m == kmeth(styled_get))
        return KIV_ERR_GENERIC;
    return fn_as<kiv_attr_getter>(m)(x, attr, ac, av);
}

kiv_err own_set(void *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    kiv_method m = attr ? own_accessor(attr, true) : nullptr;
    if (!m || m == kmeth(styled_set))
        return KIV_ERR_GENERIC;
    return fn_as<kiv_attr_setter>(m)(x, attr, ac, av);
}

kiv_err styled_read(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av)
{
    if (!x || !attr || !ac || !av)
        return KIV_ERR_INVALID_PTR;
    Holders chain(x);
    ReadGuard held;
    return read_along(chain, attr, ac, av);
}

void attr_getvalueof_several(void *x, int n, kiv_symbol *const *names, kiv_atom_long *ac, kiv_atom **av,
                             kiv_err *err)
{
    if (!x) {
        for (int i = 0; i < n; i++)
            err[i] = KIV_ERR_GENERIC;
        return;
    }
    several(x, n, names, ac, av, err, nullptr, 0);
}

void flags_changed(void *x)
{
    if (!systhread_ismainthread() || as_style(x) || x == g_kept.x)
        changed();
}

void attr_getvalueof_several_kept(void *x, int n, kiv_symbol *const *names, kiv_atom_long *ac, kiv_atom **av,
                                  kiv_err *err)
{
    if (!x || n > kKeptNames || !systhread_ismainthread()) {
        attr_getvalueof_several(x, n, names, ac, av, err);
        return;
    }
    // kept answers are given on the main thread, where styles change: no lock
    const std::uint64_t now = changes();
    if (still_kept(g_kept, x, n, names, now))
        give_kept(g_kept, x, n, names, ac, av, err);
    else
        several(x, n, names, ac, av, err, &g_kept, now);
}

kiv_style *style_of(void *x)
{
    kiv_symbol *name = x ? named_style(x, as_style(x)) : nullptr;
    return name && name != sy().empty ? style_lookup(x, name) : nullptr;
}

kiv_err defer_set(void *x, kiv_symbol *attrname, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 0 || ac > 32767 || (ac > 0 && !av))
        return KIV_ERR_GENERIC;
    auto *p = new (std::nothrow) PendingSet;
    if (!p)
        return KIV_ERR_OUT_OF_MEM;
    p->atoms.assign(av, av + ac);
    for (kiv_atom &a : p->atoms)
        if (kiv_dictionary *given = kiv::graphics::dictionary_in_atom(&a)) {
            kiv_dictionary *clone = dictionary_clone(given);
            if (clone)
                p->clones.push_back(clone);
            atom_setobj(&a, clone); // the caller may free the original at once
        }
    kiv_atom a;
    atom_setobj(&a, p);
    if (!defer_low(x, set_later, attrname, 1, &a)) {
        delete p;
        return KIV_ERR_OUT_OF_MEM;
    }
    if (!defer_low(nullptr, release_later, attrname, 1, &a))
        let_go(p); // a dropped set then loses its record
    return 0;
}

} // namespace kiv::styles

// ---- a fill attribute's own value ----

extern "C" KIV_EXPORT kiv_err style_fill_set(void *x, kiv_symbol *attrname, kiv_atom_long argc, kiv_atom *argv)
{
    if (!x || !attrname)
        return 0;
    if (!as_style(x))
        style_attr_setinherited_internal(x, attrname, nullptr, 1, 0);
    object_attr_lock(x, attrname);
    bool kept = false;
    if (argc == 1 && argv && atom_gettype(argv) == KIV_A_OBJ) {
        if (kiv_dictionary *given = kiv::graphics::dictionary_in_atom(argv))
            kept = keep_fill(x, attrname, dictionary_clone(given));
    } else if (argc == 2 && argv && atom_gettype(argv + 1) == KIV_A_SYM) {
        auto *named = static_cast<kiv_dictionary *>(object_findregistered(sy().dictionary, atom_getsym(argv + 1)));
        kept = keep_fill(x, attrname, named ? dictionary_clone(named) : dictionary_new());
    } else if (argc > 0 && argv) {
        // while a patcher is read, its saved fill wins over the flat colour
        bool saved = false;
        void *reading = sy().sharp_D->thing;
        if (reading && !object_isnogood(reading) && object_classname(reading) == sy().dictionary) {
            auto *d = static_cast<kiv_dictionary *>(reading);
            saved = dictionary_hasentry(d, gensym((std::string(attrname->name) + "_dictionary").c_str())) &&
                    jpatcher_dictionary_modernui(d) > 0;
        }
        if (!saved) {
            WriteGuard held(as_style(x) != nullptr); // no kept answer is a fill
            kiv_dictionary *d = own_fill(x, attrname);
            if (!d && (d = dictionary_new()) != nullptr) {
                fill_default_gradient(d);
                if (!keep_fill(x, attrname, d))
                    d = nullptr;
            }
            if (d) {
                dictionary_appendsym(d, sy().type, sy().color);
                dictionary_appendatoms(d, sy().color, argc, argv);
                kept = true;
            }
        }
    }
    if (kept && as_style(x))
        style_attr_setinherited_internal(x, attrname, nullptr, 1, 0);
    object_attr_unlock(x, attrname);
    return 0;
}

extern "C" KIV_EXPORT kiv_err style_fill_get(void *x, kiv_symbol *attrname, kiv_atom_long *argc, kiv_atom **argv)
{
    if (!argc || !argv)
        return KIV_ERR_INVALID_PTR;
    ReadGuard held;
    kiv_dictionary *d = x && attrname ? own_fill(x, attrname) : nullptr;
    if (!d) {
        cpost("no fill dictionary\n");
        return KIV_ERR_GENERIC;
    }
    if (*argc == 4 && *argv) {
        // four at most, whatever the entry holds
        kiv_atom_long room = 4;
        if (dictionary_copyatoms(d, sy().color, &room, argv) != 0)
            room = 0;
        *argc = room;
        return 0;
    }
    char alloc = 0;
    if (kiv_err e = atom_alloc(argc, argv, &alloc))
        return e;
    atom_setobj(*argv, d);
    *argc = 1;
    return 0;
}

namespace kiv::styles {
kiv_method styled_getter()
{
    return kmeth(styled_get);
}
kiv_method styled_setter()
{
    return kmeth(styled_set);
}
} // namespace kiv::styles
