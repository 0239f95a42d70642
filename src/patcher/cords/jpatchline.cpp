// The patch cord ("jpatchline"): made from atoms or a cord record, completed,
// connected and disconnected, its notifications, renumbering after its boxes'
// pins change, the cord record and the attribute dictionary, and freeing. The
// class-init is last.
//
// A cord owns the one kernel connection from its outlet to its inlet while it
// is connected and enabled: connecting adds it once, disabling removes it,
// enabling adds it back, disconnecting and freeing remove it.
#include "patcher/cords/cord_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_inlet.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systhread.h>
#include <kiv/kiv_translation.h>

#include "boxes/box_shared.h"
#include "containers/dictionary_shared.h"
#include "containers/record_out.h"
#include "kernel/builtin.h"
#include "patcher/attr_table.h"
#include "patcher/cords/cord_paint.h"
#include "patcher/patcher_private.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <utility>

using kiv::boxes::box_cast;

namespace {

kiv_class *g_class = nullptr;

struct CordSyms {
    kiv_symbol *source, *destination, *hidden, *color, *midpoints, *watchpoint_id, *watchpoint_flags, *disabled,
        *order, *patchlinecolor, *newobject, *free, *linechanged, *lineconnected, *linedisconnected,
        *patchlineupdate, *pulsate, *empty, *nobox, *jpatchline, *prototype;
};

const CordSyms &cs()
{
    static const CordSyms s = [] {
        auto g = [](const char *n) { return gensym(n); };
        return CordSyms{g("source"),      g("destination"),     g("hidden"),           g("color"),
                        g("midpoints"),   g("watchpoint_id"),   g("watchpoint_flags"), g("disabled"),
                        g("order"),       g("patchlinecolor"),  g("newobject"),        g("free"),
                        g("linechanged"), g("lineconnected"),   g("linedisconnected"), g("patchlineupdate"),
                        g("pulsate"),     g(""),                g("nobox"),            g("jpatchline"),
                        g("prototype")};
    }();
    return s;
}

void *result(kiv_atom_long v)
{
    return reinterpret_cast<void *>(kiv_ptr_int(v));
}

kiv_jbox *jb(void *box)
{
    return box_cast(box);
}

// The object a box holds, else the box.
void *box_object_of(void *box)
{
    return box ? jbox_get_object(box) : nullptr;
}

// The box an end names: an id symbol (through the paste id map, then the
// scripting names) or a live box object. Ends with fewer than two atoms
// name no box and index -1.
struct End {
    void *box = nullptr;
    kiv_atom_long index = -1;
    kiv_symbol *missing = nullptr; // an id that named no box
    bool given = false;
};

End read_end(kiv_patcher *p, kiv_atom_long ac, const kiv_atom *av)
{
    End e;
    if (ac < 2 || !av)
        return e;
    e.given = true;
    if (av[0].type == KIV_A_SYM && av[0].w.s) {
        kiv_symbol *id = patcher_mapid(p, av[0].w.s);
        e.box = patcher_box_byid(p, id);
        if (!e.box)
            e.box = jpatcher_getboxbyvarname(p, id);
        if (!e.box)
            e.missing = av[0].w.s;
    } else if (av[0].type == KIV_A_OBJ && av[0].w.o && objlive_valid(av[0].w.o)) {
        e.box = av[0].w.o;
    }
    e.index = av[1].type == KIV_A_LONG ? av[1].w.l : atom_getlong(av + 1);
    return e;
}

// The inlet numbered index of a box (its object for 0 when the object takes
// its leftmost inlet itself), grown on a placeholder when allowed.
void *find_inlet(kiv_jbox *b, kiv_atom_long index, bool grow)
{
    if (!b)
        return nullptr;
    void *in = jbox_getinlet(b, index);
    if (!in && grow && b->b_placeholder)
        in = jbox_getinletfor(b, index);
    return in;
}

void *find_outlet(kiv_jbox *b, kiv_atom_long index, bool grow)
{
    if (!b)
        return nullptr;
    void *out = jbox_getoutlet(b, index);
    if (!out && grow && b->b_placeholder)
        out = jbox_getoutletfor(b, index);
    return out;
}

kiv_symbol *tr(const char *text)
{
    return symbol_tr(gensym(text));
}

// The patcher's cord colour, the start colour of a new cord.
void patcher_colour(void *patcher, double *c)
{
    kiv_jrgba rgba{0.8, 0.8, 0.8, 0.9};
    object_attr_getcolor(patcher, cs().patchlinecolor, &rgba);
    c[0] = rgba.red;
    c[1] = rgba.green;
    c[2] = rgba.blue;
    c[3] = rgba.alpha;
}

// Index of this cord's inlet among its outlet's live connections, or -1.
kiv_int32 connection_index(kiv_jpatchline *l, kiv_atom_long *count)
{
    auto *o = static_cast<kiv_outlet *>(l->outlet);
    kiv_int32 index = -1, n = 0;
    if (o && l->srcobj && object_islive(l->srcobj, l->srcobj_serial))
        index = outlet_connection_index(o, l->inlet, &n);
    if (count)
        *count = n;
    return index;
}

// object_islive, inline.
[[gnu::always_inline]] inline bool live(void *x, uint64_t serial)
{
    return x && serial && objlive_serial(x) == serial;
}

// "patchlineupdate" to the source and then the destination object (main:
// this is the main thread; src_valid, dst_valid: that end was found valid
// since anything last ran). True when a method was called.
bool tell_objects(kiv_jpatchline *l, kiv_atom_long mode, void *src, void *dst, bool main, bool src_valid = false,
                  bool dst_valid = false)
{
    using Update = kiv_atom_long (*)(void *, void *, kiv_atom_long, void *, kiv_atom_long, void *, kiv_atom_long);
    // (on the main thread asked once per class while no method changes anywhere)
    static MethodMemo main_memo;
    kiv_symbol *const selector = cs().patchlineupdate;
    bool called = false;
    for (int i = 0; i < 2; i++) {
        void *const x = i ? dst : src;
        // (a method called on the source can run anything: the destination is asked again)
        const bool valid = i ? dst_valid && !called : src_valid;
        if (!x || !(valid || objlive_valid(x)))
            continue;
        if (kiv_method m = main ? main_memo.find_valid(x, selector) : zgetfn(x, selector)) {
            fn_as<Update>(m)(x, l, mode, src, l->outletnum, dst, l->inletnum);
            called = true;
        }
    }
    return called;
}

void tell_ends(kiv_jpatchline *l, kiv_atom_long mode)
{
    void *src = live(l->srcobj, l->srcobj_serial) ? l->srcobj : box_object_of(cord_box1(l));
    void *dst = live(l->dstobj, l->dstobj_serial) ? l->dstobj : box_object_of(cord_box2(l));
    tell_objects(l, mode, src, dst, systhread_ismainthread() != 0);
}

// serial: the box's serial, read since anything last ran (0: not live).
void take_box1(kiv_jpatchline *l, void *box, kiv_atom_long index, uint64_t serial)
{
    l->box1 = box;
    l->box1_serial = serial;
    l->outletnum = kiv_int32(index);
}

void take_box2(kiv_jpatchline *l, void *box, kiv_atom_long index, uint64_t serial)
{
    l->box2 = box;
    l->box2_serial = serial;
    l->inletnum = kiv_int32(index);
}

void take_box1(kiv_jpatchline *l, void *box, kiv_atom_long index)
{
    take_box1(l, box, index, box ? objlive_serial(box) : 0);
}

void take_box2(kiv_jpatchline *l, void *box, kiv_atom_long index)
{
    take_box2(l, box, index, box ? objlive_serial(box) : 0);
}

// box_cast of x, and x's serial (0 when it is not live) in serial: a slot
// block's state word is read once for both.
[[gnu::always_inline]] inline kiv_jbox *box_with_serial(void *x, uint64_t *serial)
{
    std::atomic<uint64_t> *st;
    if (!x || !kiv::slab::state_at(x, &st)) {
        kiv_jbox *b = jb(x);
        *serial = x ? objlive_serial(x) : 0;
        return b;
    }
    *serial = 0;
    if (objlive_slot_state(x, st, serial) != 2)
        return nullptr;
    kiv_class *c = kobj_class(x);
    return c && (c->c_flags & KIV_CLASS_UI) ? static_cast<kiv_jbox *>(x) : nullptr;
}

// What a caller found since anything last ran: the cord's outlet and inlet
// (null: not looked up), and whether its patcher is live.
struct Found {
    void *out = nullptr, *in = nullptr;
    bool patcher_live = false;
};

kiv_err connect_ends(kiv_jpatchline *l, kiv_jbox *b1, kiv_jbox *b2, bool *quiet = nullptr,
                     const Found &found = Found{});
kiv_err finish_completion(kiv_jpatchline *l, kiv_jbox *b1, kiv_jbox *b2, bool has_inlet, bool *quiet = nullptr,
                          const Found &found = Found{});

// jpatchline_completeconnection(l, nullptr, 0, 0) of a cord just made: its
// boxes were stored with their serials a moment ago (a serial is 0 for what
// is not live) and its inlet was looked up without growing. quiet and found:
// as for connect_ends.
kiv_err complete_new(kiv_jpatchline *l, kiv_jbox *b1, kiv_jbox *b2, bool *quiet, const Found &found)
{
    if (!l->box1_serial || !l->box2_serial) {
        error("jpatchline_completeeconnection: not enough information.");
        return KIV_ERR_GENERIC;
    }
    return finish_completion(l, b1, b2, l->inlet != nullptr, quiet, found);
}

// ---- construction ----

// A cord of the live patcher p made from its record, or (record null) from
// the atoms after the patcher in av.
void *cord_make(kiv_patcher *p, kiv_dictionary *record, kiv_atom_long ac, kiv_atom *av)
{
    const CordSyms &s = cs();
    End src, dst;
    bool ends_only = false; // the record holds its two ends and nothing else
    if (record) {
        // (each end as dictionary_getatoms reads it, strings turned into symbols)
        kiv_atom_long read = 0;
        for (End *e : {&src, &dst}) {
            kiv_atom_long n = 0;
            kiv_atom *a = nullptr;
            kiv_dictionary_entry *entry = kiv::dict::find_entry(record, e == &src ? s.source : s.destination);
            if (entry && kiv::dict::entry_values(entry, true, &n, &a) == 0) {
                *e = read_end(p, n, a);
                read++;
            }
        }
        ends_only = dictionary_getentrycount(record) == read;
        // a record naming a box that is not there, or no box at all, makes
        // no one-ended cord
        for (const End *e : {&src, &dst}) {
            const char *which = e == &src ? "source" : "destination";
            if (e->missing) {
                error("patchcord %s box %s not found: deleting patchcord", which, e->missing->name);
                return nullptr;
            }
            if (!e->box) {
                error("patchcord %s names no box: deleting patchcord", which);
                return nullptr;
            }
        }
    } else {
        src = read_end(p, ac - 1, av + 1);
        kiv_atom_long used = src.given ? 2 : 0;
        dst = read_end(p, ac - 1 - used, av + 1 + used);
    }
    // a pin number (read whole) that no box can have refuses the cord
    const char *const out_of_range[] = {"patchcord outlet out of range: deleting patchcord",
                                        "patchcord inlet out of range: deleting patchcord"};
    for (int i = 0; i < 2; i++) {
        const End &e = i == 0 ? src : dst;
        if (e.box && (e.index < 0 || e.index > INT32_MAX)) {
            object_error(e.box, "%s", tr(out_of_range[i])->name);
            return nullptr;
        }
    }
    uint64_t serial1 = 0, serial2 = 0;
    kiv_jbox *const sb = box_with_serial(src.box, &serial1), *const db = box_with_serial(dst.box, &serial2);
    Found found; // (the range check's outlet is the one to connect when nothing ran since)
    found.patcher_live = true;
    if (sb && !sb->b_placeholder && !(found.out = jbox_getoutlet(sb, src.index))) {
        object_error(src.box, "%s", tr(out_of_range[0])->name);
        return nullptr;
    }
    if (!src.box && !dst.box)
        return nullptr;

    auto *l = static_cast<kiv_jpatchline *>(object_alloc(g_class));
    if (!l)
        return nullptr;
    l->patcher = p;
    l->patcher_serial = objlive_serial(p);
    take_box1(l, src.box, src.index, serial1);
    take_box2(l, dst.box, dst.index, serial2);
    // (a cord with both ends takes its outlet when it connects)
    if (src.box && serial1 && !dst.box)
        l->outlet = find_outlet(sb, l->outletnum, false);
    if (dst.box && serial2)
        found.in = l->inlet = find_inlet(db, l->inletnum, false);
    l->straightthresh = 6.0;
    // the colour is read from the patcher until one is set on the cord itself
    l->color[0] = l->color[1] = l->color[2] = 0.8;
    l->color[3] = 0.9;
    l->order = -1;
    l->endindex = -1;
    bool quiet = false; // nothing has run since the connection's last notification reached nobody
    if (src.box && dst.box) {
        if (complete_new(l, sb, db, &quiet, found) != 0) {
            freeobject(l);
            return nullptr;
        }
    }
    if (record) {
        // a key the record lacks is read from the class prototype, when there is one
        void *proto = class_extra_lookup(g_class, s.prototype);
        if (proto || !ends_only)
            for (auto [key, attr] : {std::pair{s.hidden, s.hidden}, {s.color, s.patchlinecolor},
                                     {s.midpoints, s.midpoints}, {s.disabled, s.disabled}})
                if (proto || dictionary_hasentry(record, key)) {
                    dictionary_getattribute(record, key, attr, l);
                    quiet = false;
                }
    }
    // (p is live when nothing ran since it was checked)
    if (quiet)
        linklist_insertindex(p->lines, l, 0);
    else
        jpatcher_addline(p, l);
    l->inserted = 1;
    if (!quiet) // (else it would reach nobody again)
        cord_notify(l, s.newobject);
    if (record && !ends_only && dictionary_hasentry(record, s.watchpoint_id) &&
        dictionary_hasentry(record, s.watchpoint_flags)) {
        kiv_atom_long id = 0, flags = 0;
        dictionary_getlong(record, s.watchpoint_id, &id);
        dictionary_getlong(record, s.watchpoint_flags, &flags);
        object_method(l, gensym("addwiretap"), result(id), result(flags));
    }
    return l;
}

kiv_patcher *cord_patcher(void *x)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p)
        error("jpatchline_new: missing patcher");
    return p;
}

void *cord_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return nullptr;
    kiv_patcher *p = cord_patcher(av[0].type == KIV_A_OBJ ? av[0].w.o : nullptr);
    if (!p)
        return nullptr;
    const bool from_record = ac >= 2 && atomisdictionary(av + 1);
    return cord_make(p, from_record ? reinterpret_cast<kiv_dictionary *>(atom_getobj(av + 1)) : nullptr, ac, av);
}

void cord_free(kiv_jpatchline *l)
{
    if (l->connected && cord_box1(l) && cord_box2(l)) {
        cord_probe_free(l);
        jpatchline_disconnect(l);
    } else {
        cord_probe_free(l);
    }
    if (l->inserted) {
        cord_notify(l, cs().free);
        if (kiv_patcher *p = patcher_cast(l->patcher); p && !p->freeing)
            jpatcher_removeline(p, l);
    }
    cord_animation_free(l);
    cord_route_free(l);
    jpatchline_freecaches(l);
    sysmem_freeptr(l->points);
    l->points = nullptr;
}

// ---- attribute accessors ----

using namespace kiv::attrs;

// The patcher's default cord colour ("default_plcolor"): its per-patcher
// default, else the patcher's attribute.
void default_colour(void *patcher, double *rgba)
{
    kiv_atom room[4];
    kiv_atom_long n = 4;
    if (patcher_getdefault(patcher, gensym("default_plcolor"), &n, room) == 0 && n >= 4) {
        for (int i = 0; i < 4; i++)
            rgba[i] = atom_getfloat(room + i);
        return;
    }
    kiv_jrgba c{0.8, 0.8, 0.8, 0.9};
    object_attr_getcolor(patcher, gensym("default_plcolor"), &c);
    rgba[0] = c.red;
    rgba[1] = c.green;
    rgba[2] = c.blue;
    rgba[3] = c.alpha;
}

kiv_err get_colour(kiv_jpatchline *l, void *, kiv_atom_long *ac, kiv_atom **av)
{
    double c[4];
    if (l->colorset)
        std::memcpy(c, l->color, sizeof c);
    else
        patcher_colour(l->patcher, c);
    if (*ac > 0 && *av && *ac < 4) {
        for (kiv_atom_long i = 0; i < *ac; i++)
            atom_setfloat(*av + i, c[i]);
        return 0;
    }
    return out_doubles(c, 4, ac, av);
}

kiv_err set_colour(kiv_jpatchline *l, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 3 || !av)
        return KIV_ERR_GENERIC;
    for (int i = 0; i < 3; i++)
        l->color[i] = atom_getfloat(av + i);
    l->color[3] = ac >= 4 ? atom_getfloat(av + 3) : 1.0;
    double def[4];
    default_colour(l->patcher, def);
    l->colorset = std::memcmp(def, l->color, sizeof def) != 0 ? 1 : 0;
    cord_notify(l, cs().color);
    return 0;
}

kiv_err set_hidden(kiv_jpatchline *l, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return KIV_ERR_GENERIC;
    l->hidden = atom_getlong(av) != 0;
    cord_notify(l, cs().hidden);
    return 0;
}

kiv_err set_disabled(kiv_jpatchline *l, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return KIV_ERR_GENERIC;
    const unsigned char v = atom_getlong(av) != 0;
    if (v == l->disabled)
        return 0;
    l->disabled = v;
    if (v) {
        if (l->outlet && l->inlet && live(l->srcobj, l->srcobj_serial))
            outlet_rm(l->outlet, l->inlet);
    } else if (l->outlet && l->inlet && live(l->srcobj, l->srcobj_serial)) {
        outlet_add(l->outlet, l->inlet);
    } else if (cord_box1(l) && cord_box2(l)) {
        jpatchline_connectoutlet(l);
    }
    if (kiv_jbox *b = jb(cord_box1(l)))
        if (void *o = jbox_getoutlet(b, l->outletnum))
            outlet_notify(o);
    return 0;
}

kiv_err set_editactive(kiv_jpatchline *l, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return KIV_ERR_GENERIC;
    const unsigned char v = atom_getlong(av) != 0;
    if (v != l->editactive) {
        l->editactive = v;
        cord_notify(l, cs().color);
    }
    return 0;
}

kiv_err set_defpaintmethod(kiv_jpatchline *l, void *, kiv_atom_long ac, kiv_atom *av)
{
    l->defpaintmethod = ac > 0 && av && av[0].type == KIV_A_SYM ? av[0].w.s : nullptr;
    jpatchline_resolvepaintmethod(l);
    return 0;
}

kiv_err get_pending(kiv_jpatchline *l, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_long(cord_box2(l) ? 0 : 1, ac, av);
}

kiv_err get_nextline(kiv_jpatchline *l, void *, kiv_atom_long *ac, kiv_atom **av)
{
    void *next = nullptr;
    // the list remembers where the last step ended, so a walk from the first
    // cord takes one step per cord
    if (kiv_patcher *p = patcher_cast(l->patcher); p && p->lines)
        linklist_next(p->lines, l, &next);
    return out_obj(next, ac, av);
}

kiv_err get_colorattrname(kiv_jpatchline *, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_sym(cs().patchlinecolor, ac, av);
}

kiv_err get_paintcolor(kiv_jpatchline *l, void *, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_jrgba c{};
    cord_paintcolor(l, &c);
    const double v[4] = {c.red, c.green, c.blue, c.alpha};
    return out_doubles(v, 4, ac, av);
}

// ---- methods ----

void *m_completeconnection(kiv_jpatchline *l, void *box, kiv_atom_long index)
{
    kiv_atom_long wiggle = 0;
    if (kiv_eventcontext *c = eventcontext_get(); c && c->kind == 2)
        wiggle = preferences_getlong(gensym("wiggletime")); // milliseconds
    return result(jpatchline_completeconnection(l, box, index, wiggle));
}

// The id of a cord's end: a box's own, read from it; any other object's
// through its attribute.
kiv_symbol *end_id(void *box)
{
    if (!box)
        return nullptr;
    if (kiv_jbox *b = jb(box))
        return b->b_id;
    return jbox_get_id(box);
}

// Whether the patcher saves every value: a patcher without the attribute
// (the usual one) answers no at the cost of the lookup alone.
bool imprinted(void *p)
{
    if (!p || (patcher_lacks_imprint(p) && !jbox_contained(p)))
        return false;
    return object_get_imprint(p) != 0;
}

void cord_record(kiv_jpatchline *l, kiv::dict::RecordOut &d)
{
    const CordSyms &s = cs();
    kiv_atom a[2];
    kiv_symbol *id1 = end_id(cord_box1(l));
    kiv_symbol *id2 = end_id(cord_box2(l));
    atom_setsym(&a[0], id1 ? id1 : s.empty);
    atom_setlong(&a[1], l->outletnum);
    d.atoms(s.source, 2, a, 0);
    atom_setsym(&a[0], id2 ? id2 : s.empty);
    atom_setlong(&a[1], l->inletnum);
    d.atoms(s.destination, 2, a, 0);
    if (l->hidden)
        d.lng(s.hidden, 1);
    if (l->colorset || imprinted(l->patcher))
        d.attr_value(s.color, s.patchlinecolor, l);
    if (l->points && l->points->count)
        d.attr_value(s.midpoints, s.midpoints, l);
    kiv_atom_long wid = 0, wflags = 0;
    if (cord_watchpoint_info(l, &wid, &wflags)) {
        d.lng(s.watchpoint_id, wid);
        d.lng(s.watchpoint_flags, wflags);
    }
    if (l->disabled)
        d.lng(s.disabled, 1);
    if (l->connected && l->inlet) {
        kiv_atom_long n = 0;
        kiv_int32 index = connection_index(l, &n);
        if (n > 1 && index >= 0)
            d.lng(s.order, index);
    }
}

void *m_appendtodictionary(kiv_jpatchline *l, kiv_dictionary *d)
{
    return kiv::dict::write_record_into(d, l, cord_record);
}

void *m_pulsate(kiv_jpatchline *l, kiv_atom_long flag)
{
    l->pulsate = flag != 0;
    cord_notify(l, cs().pulsate);
    return nullptr;
}

void *m_defaultattr(kiv_jpatchline *l, kiv_symbol *)
{
    return result(l->colorset ? 0 : 1);
}

void *m_setdefaultattr(kiv_jpatchline *l, kiv_symbol *, kiv_atom_long flag, kiv_atom_long notify)
{
    l->colorset = flag ? 0 : 1;
    if (notify)
        cord_changed(l);
    return nullptr;
}

void *m_updateinletnum(kiv_jpatchline *l)
{
    jpatchline_updateinletnum(l, 1);
    return nullptr;
}

void *m_updateoutletnum(kiv_jpatchline *l)
{
    jpatchline_updateoutletnum(l, 1);
    return nullptr;
}

} // namespace

// ---- shared with the cord's files ----

kiv_jpatchline *cord_cast(void *x)
{
    return x && g_class && objlive_valid(x) && kobj_class(x) == g_class ? static_cast<kiv_jpatchline *>(x) : nullptr;
}

void *cord_box1(kiv_jpatchline *l)
{
    return live(l->box1, l->box1_serial) ? l->box1 : nullptr;
}

void *cord_box2(kiv_jpatchline *l)
{
    return live(l->box2, l->box2_serial) ? l->box2 : nullptr;
}

void *cord_get_box1(void *x)
{
    if (kiv_jpatchline *l = cord_cast(x))
        return cord_box1(l);
    return jpatchline_get_box1(x);
}

void *cord_get_box2(void *x)
{
    if (kiv_jpatchline *l = cord_cast(x))
        return cord_box2(l);
    return jpatchline_get_box2(x);
}

namespace {
// cord_notify; patcher_live: the cord's patcher was found live (its serial
// the cord's) since anything last ran, so it is not asked again.
bool notify(kiv_jpatchline *l, kiv_symbol *msg, bool patcher_live)
{
    // the usual case tells nobody: the cord's own patcher, live, has no views
    // and this is the main thread (elsewhere the notification is deferred)
    if (systhread_ismainthread() && l->patcher_serial &&
        (patcher_live || objlive_serial(l->patcher) == l->patcher_serial) &&
        !patcher_hasviews(static_cast<kiv_patcher *>(l->patcher)))
        return false;
    jpatcher_sendlinenotify(l->patcher, l, msg);
    return true;
}

// jpatchline_freecaches of a cord.
void free_caches(kiv_jpatchline *l)
{
    jgraphics_path_destroy(static_cast<kiv_jpath *>(l->path));
    jgraphics_path_destroy(static_cast<kiv_jpath *>(l->fillpath));
    l->path = l->fillpath = nullptr;
    l->bounds = kiv_rect{0, 0, 0, 0};
}

// cord_changed, patcher_live as for notify.
bool changed(kiv_jpatchline *l, bool patcher_live)
{
    free_caches(l);
    return notify(l, cs().linechanged, patcher_live);
}
} // namespace

bool cord_notify(kiv_jpatchline *l, kiv_symbol *msg)
{
    return notify(l, msg, false);
}

bool cord_changed(kiv_jpatchline *l)
{
    return changed(l, false);
}

// ---- the cord's life ----

extern "C" KIV_EXPORT kiv_err jpatchline_completeconnection(void *x, void *box, kiv_atom_long index,
                                                            kiv_atom_long wiggle)
{
    kiv_jpatchline *l = cord_cast(x);
    if (!l)
        return KIV_ERR_GENERIC;
    if (l->connected) {
        error("jpatchline_completeconnection: connection already completed.");
        return KIV_ERR_GENERIC;
    }
    // where the moving end was, for the landing
    const bool srcmoves = !cord_box1(l);
    kiv_cordpoint loose{};
    const bool had_loose = (srcmoves ? jpatchline_calcstartpoint(l, &loose.x, &loose.y)
                                     : jpatchline_calcendpoint(l, &loose.x, &loose.y)) == 0;
    if (box) {
        if (cord_box1(l)) {
            if (l->points && l->points->count) {
                l->points->count--;
                cord_changed(l);
            }
            take_box2(l, box, index);
        } else {
            cord_removepoint(l, 0);
            take_box1(l, box, index);
        }
    }
    if (!cord_box1(l) || !cord_box2(l)) {
        error("jpatchline_completeeconnection: not enough information.");
        return KIV_ERR_GENERIC;
    }
    kiv_jbox *b2 = jb(l->box2);
    kiv_err e = finish_completion(l, jb(l->box1), b2, find_inlet(b2, l->inletnum, false) != nullptr);
    if (e == 0 && box && had_loose && wiggle > 0)
        cord_startlanding(l, loose, srcmoves, double(wiggle));
    return e;
}

extern "C" KIV_EXPORT kiv_err jpatchline_connectoutlet(void *x)
{
    kiv_jpatchline *l = cord_cast(x);
    if (!l || !cord_box1(l) || !cord_box2(l))
        return KIV_ERR_GENERIC;
    return connect_ends(l, jb(l->box1), jb(l->box2));
}

namespace {
// The end of a completion, both boxes live: a cord whose box has no such
// inlet (and cannot grow one) is refused, else it is connected.
kiv_err finish_completion(kiv_jpatchline *l, kiv_jbox *b1, kiv_jbox *b2, bool has_inlet, bool *quiet,
                          const Found &found)
{
    if (!has_inlet && !(b2 && b2->b_placeholder)) {
        object_error(l->box2, "%s", tr("patchcord inlet out of range: deleting patchcord")->name);
        return KIV_ERR_GENERIC;
    }
    return connect_ends(l, b1, b2, quiet, found);
}

// jpatchline_sendupdate(l, 1) just after connect_ends stored the connection,
// when nothing has run since (its notification reached nobody): the cord is
// the one it had, its objects are live exactly when their serials are not 0
// (and valid when src_valid, dst_valid say so), and "lineconnected" reaches
// nobody unless an end's method ran. boxes_live: nothing ran since the
// boxes were found live. True when nothing ran.
bool update_quietly(kiv_jpatchline *l, bool src_valid, bool dst_valid, bool boxes_live)
{
    // (cord_box1 and cord_box2, inline)
    void *const box1 = boxes_live || live(l->box1, l->box1_serial) ? l->box1 : nullptr;
    void *const box2 = box1 && (boxes_live || live(l->box2, l->box2_serial)) ? l->box2 : nullptr;
    if (!box2)
        return false;
    void *src = l->srcobj_serial ? l->srcobj : box_object_of(box1);
    void *dst = l->dstobj_serial ? l->dstobj : box_object_of(box2);
    if (!tell_objects(l, 1, src, dst, true, l->srcobj_serial && src_valid, l->dstobj_serial && dst_valid))
        return true;
    cord_notify(l, cs().lineconnected);
    return false;
}

// x's serial (0 when it is not live), and in valid whether it is a valid
// object: a slot block's state word is read once for both.
[[gnu::always_inline]] inline uint64_t serial_and_validity(void *x, bool *valid)
{
    std::atomic<uint64_t> *st;
    if (!x || !kiv::slab::state_at(x, &st)) {
        *valid = objlive_valid(x);
        return objlive_serial(x);
    }
    uint64_t serial = 0;
    *valid = objlive_slot_state(x, st, &serial) == 2;
    return serial;
}

// jpatchline_connectoutlet of a live cord whose two boxes are live (b1 and b2
// are their box records, or null for other objects). quiet, when given, says
// whether nothing ran after the last notification, which reached nobody.
// found: what the caller found since anything last ran (the pins looked up
// without growing, null when not looked up).
kiv_err connect_ends(kiv_jpatchline *l, kiv_jbox *b1, kiv_jbox *b2, bool *quiet, const Found &found)
{
    l->outlet = l->inlet = nullptr;
    void *out = found.out ? found.out : find_outlet(b1, l->outletnum, true);
    if (!out)
        return KIV_ERR_GENERIC;
    void *in = found.in ? found.in : find_inlet(b2, l->inletnum, true);
    if (!in)
        return KIV_ERR_GENERIC;
    void *srcobj = kiv::boxes::box_object(b1), *dstobj = kiv::boxes::box_object(b2);
    // (a box's outlet is an outlet record: its add and its sort share the owner's lock)
    auto *const o = static_cast<kiv_outlet *>(out);
    const kiv_critical lock = connection_lock(outlet_owner(o));
    bool ordered = false; // the connection is its outlet's only one: nothing to sort
    bool untouched = true; // nothing of the receiver's ran
    if (!l->disabled && outlet_add_under(o, in, lock, &ordered, &untouched) != 0) {
        kiv_symbol *cls = dstobj ? object_classname(dstobj) : nullptr;
        char text[256];
        snprintf_tr(text, sizeof text, "error connecting outlet %d to %s inlet %d", int(l->outletnum + 1),
                    cls ? cls->name : "", int(l->inletnum + 1));
        object_error(srcobj, "%s", text);
        return KIV_ERR_GENERIC;
    }
    l->connected = 1;
    l->outlet = out;
    l->inlet = in;
    l->eventcount = outlet_probe_serial(out);
    bool src_valid = false, dst_valid = false;
    l->srcobj = srcobj;
    l->srcobj_serial = serial_and_validity(srcobj, &src_valid);
    l->dstobj = dstobj;
    l->dstobj_serial = serial_and_validity(dstobj, &dst_valid);
    const bool watched = l->wp_flags != 0;
    cord_watchpoint_reattach(l);
    jpatchline_resolvepaintmethod(l);
    // (an unwatched cord's reattach runs nothing: the order found stands)
    if ((watched || !ordered) && is_outlet_record(o)) // (still there after the calls above)
        outlet_sort_under(o, lock);
    cord_recompute_straight(l);
    // (an unwatched cord's calls above run nothing: while the receiver ran
    // nothing either, what was found live is live still)
    const bool fresh = untouched && !watched;
    const bool heard = changed(l, fresh && found.patcher_live) || watched;
    const bool still = heard ? (jpatchline_sendupdate(l, 1), false) : update_quietly(l, src_valid, dst_valid, fresh);
    if (quiet)
        *quiet = still;
    return 0;
}
} // namespace

extern "C" KIV_EXPORT kiv_err jpatchline_sendupdate(void *x, kiv_atom_long mode)
{
    kiv_jpatchline *l = cord_cast(x);
    if (!l || !cord_box1(l) || !cord_box2(l))
        return KIV_ERR_GENERIC;
    if (mode == 2 && l->outlet) {
        kiv_int32 index = connection_index(l, nullptr);
        if (index == l->order)
            return 0;
        l->order = index;
    }
    tell_ends(l, mode);
    if (mode == 1)
        cord_notify(l, cs().lineconnected);
    else if (mode == 0)
        cord_notify(l, cs().linedisconnected);
    return 0;
}

extern "C" KIV_EXPORT void jpatchline_disconnect(void *x)
{
    kiv_jpatchline *l = cord_cast(x);
    if (!l)
        return;
    if (l->outlet && l->inlet) {
        l->connected = 0;
        if (cord_box1(l) && cord_box2(l)) {
            tell_ends(l, 0);
            cord_notify(l, cs().linedisconnected);
        }
        cord_eventprobe_stop(l);
        // an outlet whose object is gone went with it
        if (!l->disabled && live(l->srcobj, l->srcobj_serial))
            outlet_rm(l->outlet, l->inlet);
        l->outlet = l->inlet = nullptr;
    }
    cord_changed(l);
}

void *cord_new_from_record(kiv_patcher *patcher, kiv_dictionary *record)
{
    const CordSyms &s = cs();
    // the constructor as object_new_typed calls it, while the class of the
    // name is this one and its constructor unchanged (a name, once found,
    // keeps its class)
    static std::atomic<bool> named{false};
    kiv_class *c = named.load(std::memory_order_relaxed) ? g_class : class_findbyname(s.nobox, s.jpatchline);
    if (c && c == g_class)
        named.store(true, std::memory_order_relaxed);
    if (!c || c != g_class || c->c_newmess.m_fun != kmeth(cord_new) || (c->c_flags & KIV_CLASS_DICTIONARY) ||
        static_cast<unsigned char>(c->c_newmess.m_type[0]) != KIV_A_GIMME || !record) {
        kiv_atom args[2];
        atom_setobj(&args[0], patcher);
        atom_setobj(&args[1], record);
        return object_new_typed(s.nobox, s.jpatchline, 2, args);
    }
    // (the loader's patcher is live: only a missing one is told)
    kiv_patcher *p = patcher ? patcher : cord_patcher(nullptr);
    void *l = p ? cord_make(p, record, 0, nullptr) : nullptr;
    kernel_set_newest(l);
    return l;
}

bool cord_write_record(void *line, kiv::dict::RecordOut &out)
{
    // (one class: the library's initial-exec room is shared with whoever loads it)
    static thread_local MethodMemoOf<1> writers [[gnu::tls_model("initial-exec")]];
    if (!getmethod_is(writers, line, psyms().appendtodictionary, kmeth(m_appendtodictionary)))
        return false;
    cord_record(static_cast<kiv_jpatchline *>(line), out);
    return true;
}

extern "C" KIV_EXPORT void jpatchline_updateinletnum(void *x, kiv_atom_long notify)
{
    kiv_jpatchline *l = cord_cast(x);
    kiv_jbox *b = l ? jb(cord_box2(l)) : nullptr;
    if (!l || !l->connected || !b)
        return;
    for (kiv_atom_long i = 0, n = jbox_countinlets(b); i < n; i++) {
        if (jbox_getinlet(b, i) == l->inlet) {
            l->inletnum = kiv_int32(i);
            if (notify)
                cord_changed(l);
            return;
        }
    }
    error("jpatchline_updateinletnum: inlet not found");
}

extern "C" KIV_EXPORT void jpatchline_updateoutletnum(void *x, kiv_atom_long notify)
{
    kiv_jpatchline *l = cord_cast(x);
    kiv_jbox *b = l ? jb(cord_box1(l)) : nullptr;
    if (!l || !l->connected || !b)
        return;
    for (kiv_atom_long i = 0, n = jbox_countoutlets(b); i < n; i++) {
        if (jbox_getoutlet(b, i) == l->outlet) {
            l->outletnum = kiv_int32(i);
            if (notify)
                cord_changed(l);
            return;
        }
    }
    error("jpatchline_updateoutletnum: outlet not found");
}

extern "C" KIV_EXPORT void jpatchline_boxmoved(void *x, kiv_atom_long destinationmoved)
{
    kiv_jpatchline *l = cord_cast(x);
    if (!l)
        return;
    jpatchline_updateinletnum(l, 0);
    jpatchline_updateoutletnum(l, 0);
    if (destinationmoved && l->outlet && live(l->srcobj, l->srcobj_serial)) {
        outlet_sortconnections(l->outlet);
        jpatchline_sendupdate(l, 2);
    }
    cord_changed(l);
}

extern "C" KIV_EXPORT void jpatchline_changed(void *x, void *)
{
    if (kiv_jpatchline *l = cord_cast(x))
        cord_changed(l);
}

extern "C" KIV_EXPORT void jpatchline_freecaches(void *x)
{
    if (kiv_jpatchline *l = cord_cast(x))
        free_caches(l);
}

extern "C" KIV_EXPORT kiv_dictionary *jpatchline_attrstodictionary(void *x)
{
    kiv_jpatchline *l = cord_cast(x);
    kiv_dictionary *d = l ? dictionary_new() : nullptr;
    if (!d)
        return nullptr;
    const CordSyms &s = cs();
    if (l->colorset)
        dictionary_appendattr_value(d, s.patchlinecolor, s.patchlinecolor, l);
    dictionary_appendlong(d, s.disabled, l->disabled);
    dictionary_appendlong(d, s.hidden, l->hidden);
    return d;
}

extern "C" KIV_EXPORT void jpatchline_attrsfromdictionary(void *x, kiv_dictionary *d)
{
    kiv_jpatchline *l = cord_cast(x);
    if (!l || !d)
        return;
    const CordSyms &s = cs();
    if (dictionary_hasentry(d, s.patchlinecolor))
        dictionary_getattribute(d, s.patchlinecolor, s.patchlinecolor, l);
    dictionary_getattribute(d, s.hidden, s.hidden, l);
    dictionary_getattribute(d, s.disabled, s.disabled, l);
}

extern "C" KIV_EXPORT kiv_symbol *jpatchline_gettype(void *x)
{
    kiv_jpatchline *l = cord_cast(x);
    if (!l)
        return nullptr;
    if (!l->outlet) {
        void *in = l->inlet;
        return in && is_inlet_record(in) ? inlet_type(in) : nullptr;
    }
    if (!live(l->srcobj, l->srcobj_serial))
        return nullptr;
    return outlet_resolvesource(l->outlet, nullptr, nullptr);
}

// ---- class-init ----

kiv_err jpatchline_classinit()
{
    if (g_class)
        return 0;
    kiv_class *c = class_new("jpatchline", kmeth(cord_new), kmeth(cord_free), sizeof(kiv_jpatchline), nullptr,
                             KIV_A_GIMME, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    using Def = AttrDef<kiv_jpatchline>;
#define OFF(field) offsetof(kiv_jpatchline, field)
    // the point attributes lead the table (cord_points.cpp), then these
    cord_points_register(c);
    const Def attrs[] = {
        {.name = "box1", .type = "object", .offset = OFF(box1), .flags = kReadOnly},
        {.name = "outletnum", .type = "long", .offset = OFF(outletnum), .flags = kReadOnly},
        {.name = "box2", .type = "object", .offset = OFF(box2), .flags = kReadOnly},
        {.name = "inletnum", .type = "long", .offset = OFF(inletnum), .flags = kReadOnly},
        {.name = "pending", .type = "char", .flags = kReadOnly, .get = get_pending},
        {.name = "hidden", .type = "char", .offset = OFF(hidden), .set = set_hidden},
        {.name = "patchlinecolor", .type = "float64", .size = 4, .offset = OFF(color), .get = get_colour,
         .set = set_colour, .label = "Color", .style = "rgba"},
        {.name = "straightthresh", .type = "float64", .offset = OFF(straightthresh)},
        {.name = "straightstart", .type = "char", .offset = OFF(straightstart)},
        {.name = "straightend", .type = "char", .offset = OFF(straightend)},
        {.name = "nextline", .type = "object", .flags = kReadOnly, .get = get_nextline},
    };
    for (const Def &d : attrs) {
        void *a = make_attr(d);
        if (!a)
            continue;
        class_addattr(c, a);
        add_marks(c, d.name, d.type, d.marks());
    }
    class_attr_addattr_parse(c, "patchlinecolor", "defaultattr", gensym("long"), 0, "1");
    cord_probe_register(c); // "wiretap", "wiretap_info"
    cord_eventprobe_register(c);
    const Def more[] = {
        {.name = "inlet", .type = "object", .offset = OFF(inlet), .flags = kReadOnly},
        {.name = "outlet", .type = "object", .offset = OFF(outlet), .flags = kReadOnly},
        {.name = "colorattrname", .type = "symbol", .flags = kReadOnly, .get = get_colorattrname},
        {.name = "disabled", .type = "char", .offset = OFF(disabled), .set = set_disabled},
        {.name = "defpaintmethod", .type = "symbol", .offset = OFF(defpaintmethod), .set = set_defpaintmethod},
        {.name = "editactive", .type = "char", .offset = OFF(editactive), .set = set_editactive},
        {.name = "paintcolor", .type = "atom", .flags = kReadOnly, .get = get_paintcolor},
    };
#undef OFF
    for (const Def &d : more)
        if (void *a = make_attr(d))
            class_addattr(c, a);
    cord_probe_register_channels(c);
    cord_path_register(c);
    cord_paint_register(c);

    struct Method {
        const char *name;
        kiv_method fn;
        int code;
    } methods[] = {
        {"completeconnection", kmeth(m_completeconnection), KIV_A_CANT},
        {"appendtodictionary", kmeth(m_appendtodictionary), KIV_A_CANT},
        {"pulsate", kmeth(m_pulsate), KIV_A_LONG},
        {"defaultattr", kmeth(m_defaultattr), KIV_A_CANT},
        {"setdefaultattr", kmeth(m_setdefaultattr), KIV_A_CANT},
        {"updateinletnum", kmeth(m_updateinletnum), KIV_A_CANT},
        {"updateoutletnum", kmeth(m_updateoutletnum), KIV_A_CANT},
    };
    for (const Method &m : methods)
        class_addmethod(c, m.fn, m.name, m.code, 0);
    if (kiv_err e = class_register(cs().nobox, c); e != 0) {
        class_free(c);
        return e;
    }
    for (const char *n : {"watchpoint_id", "watchpoint_flags", "destination", "default_plcolor",
                          "default_sigplcolor", "default_matrixplcolor", "default_multichannelplcolor",
                          "patchlineupdate", "watchpoint_gotmessage", "patchlinecolor", "lineconnected",
                          "linedisconnected"})
        gensym(n);
    cs();
    g_class = c;
    return 0;
}
