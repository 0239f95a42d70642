// Inlets and outlets as a box shows them: the chains copied from the wrapped
// object, pin rectangles, whether a cord may join two boxes, the order of an
// outlet's connections, port order of subpatcher boxes, dynamic pins,
// placeholder pins, and where the real type of an outlet comes from.
//
// The connection order is rebuilt in place under the outlet's lock. Sends
// walk connection lists without a lock, so the order is only rebuilt while
// no send walks the outlet; otherwise it is tried again from the main thread.
#include "boxes/box_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_inlet.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_systhread.h>

#include "boxes/box_seams.h"
#include "kernel/builtin.h"
#include "patcher/patcher_shared.h"
#include "system/thread_block.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

using namespace kiv::boxes;

namespace {

constexpr kiv_atom_long kMaxPlaceholderPin = 1023;

kiv_inlet *inlet_head(kiv_jbox *b)
{
    return b->b_ob.o_inlet;
}

kiv_outlet *outlet_head(kiv_jbox *b)
{
    return b->b_ob.o_outlet;
}

// Whether the head of an object's inlet chain is the holder of its store
// (object_classname_compare with "obex_container", read inline).
bool is_store_holder(kiv_inlet *head)
{
    const kiv_class *c = objlive_class(head);
    return c && c->c_sym && c->c_sym == bsym().obex_container;
}

// The "imbed" function of a live object (none for most classes), kept per
// thread for the class asked last while no method lookup could answer
// otherwise (the method generation it was found at).
struct KeptImbed {
    const kiv_class *c;
    uint64_t gen;
    kiv_method fn;
};
struct KeptImbedTag;
using KeptImbedBlock = kiv::ThreadBlock<KeptImbed, 1, KeptImbedTag>;

kiv_method imbed_of_live(void *x)
{
    const kiv_class *c = kobj_class(x);
    // (per-object methods answer for their object alone)
    KeptImbed *k = c && !(c->c_flags & KIV_CLASS_OBJMETHODS) ? KeptImbedBlock::made() : nullptr;
    if (!k)
        return fn_of_live(x, bsym().imbed);
    const uint64_t gen = method_gen();
    if (k->c == c && k->gen == gen)
        return k->fn;
    const kiv_method fn = fn_of_live(x, bsym().imbed);
    *k = {c, gen, fn};
    return fn;
}

kiv_atom_long count_inlet_records(kiv_inlet *head)
{
    kiv_atom_long n = 0;
    for (kiv_inlet *r = head; r; r = r->i_next)
        n++;
    return n;
}

// The connection from the outlet to exactly this receiver.
bool connected(void *outlet, void *receiver)
{
    auto *o = static_cast<kiv_outlet *>(outlet);
    if (!o || !receiver)
        return false;
    return outlet_connects(o, receiver);
}

// The port box of a subpatcher's inlet record (the inlet box whose outlet it
// feeds), or of its outlet record (the outlet box whose inlet feeds it).
kiv_jbox *port_box_of_inlet(void *inlet)
{
    void *dest = inlet_destination(inlet);
    return dest && is_outlet_record(dest) ? box_cast(outlet_owner(dest)) : nullptr;
}

kiv_jbox *port_box_of_outlet(void *outlet)
{
    auto *o = static_cast<kiv_outlet *>(outlet);
    void *relay = o ? outlet_relay(o) : nullptr;
    return relay && is_inlet_record(relay) ? box_cast(inlet_owner(relay)) : nullptr;
}

double port_x(kiv_jbox *port)
{
    return port ? port->b_patching_rect.x : 0.0;
}

// The places of a subpatcher's inlet and outlet records in their chains.
double inlet_port_x(void *, void *inlet)
{
    return port_x(port_box_of_inlet(inlet));
}

double outlet_port_x(void *, void *outlet)
{
    return port_x(port_box_of_outlet(outlet));
}

// ---- positions for the connection order ----

struct Place {
    double x, y;
};

Place receiver_place(void *receiver)
{
    void *owner = receiver;
    double offset = 0;
    kiv_jbox *box = nullptr;
    if (is_inlet_record(receiver)) {
        owner = inlet_owner(receiver);
        box = box_cast(jpatcher_objectbox(owner));
        if (!box)
            box = box_cast(owner);
        if (box) {
            kiv_atom_long index = 0;
            for (kiv_atom_long i = 0, n = jbox_countinlets(box); i < n; i++)
                if (jbox_getinlet(box, i) == receiver)
                    index = i;
            offset = box_inlet_x(box, index);
        }
    } else {
        box = box_cast(jpatcher_objectbox(owner));
        if (!box)
            box = box_cast(owner);
    }
    if (!box)
        return {0, 0};
    return {offset + box->b_patching_rect.x, box->b_patching_rect.y};
}

// cmp(a, b) of the order: positive when b lies right of a (or, at the same
// whole x, below it).
double order_cmp(const Place &a, const Place &b)
{
    double dx = std::trunc(b.x) - std::trunc(a.x);
    return dx != 0 ? dx : std::trunc(b.y - a.y);
}

void sort_deferred(void *, kiv_symbol *, short ac, kiv_atom *av);

// The connection order: each receiver after those it does not lie left of
// (or, at the same whole x, above), in the order found.
void order_by_place(void *, void *const *receivers, size_t n, size_t *at)
{
    std::vector<std::pair<size_t, Place>> sorted;
    sorted.reserve(n);
    for (size_t i = 0; i < n; i++) {
        Place pc = receiver_place(receivers[i]);
        auto it = sorted.begin();
        while (it != sorted.end() && order_cmp(it->second, pc) <= 0)
            ++it;
        sorted.insert(it, {i, pc});
    }
    for (size_t k = 0; k < n; k++)
        at[k] = sorted[k].first;
}

// True when the order was rebuilt (or there was nothing to do).
bool sort_now(kiv_outlet *o, kiv_critical lock)
{
    return outlet_reorder_under(o, lock, order_by_place, nullptr);
}

void sort_deferred(void *, kiv_symbol *, short ac, kiv_atom *av)
{
    if (ac < 2)
        return;
    void *o = atom_getobj(av);
    if (object_islive(o, uint64_t(atom_getlong(av + 1))))
        outlet_sortconnections(o);
}

// The cords of the box's patcher whose end is this box are told that the
// numbers of its pins may have changed (the cord model's own renumbering).
void renumber_cords(kiv_jbox *b, bool inlets, bool outlets)
{
    kiv_patcher *p = patcher_cast(box_patcher(b));
    if (!p || !p->lines)
        return;
    static kiv_symbol *s_in = gensym("updateinletnum"), *s_out = gensym("updateoutletnum");
    for (kiv_atom_long i = 0, n = linklist_getsize(p->lines); i < n; i++) {
        void *l = linklist_getindex(p->lines, i);
        if (!l || object_isnogood(l))
            continue;
        if (inlets && jpatchline_get_box2(l) == b && zgetfn(l, s_in))
            object_method(l, s_in);
        if (outlets && jpatchline_get_box1(l) == b && zgetfn(l, s_out))
            object_method(l, s_out);
    }
}

} // namespace

namespace kiv::boxes {

double box_inlet_x(kiv_jbox *b, kiv_atom_long index)
{
    kiv_rect r{};
    return jbox_getinletoutletrect(b, index, &r, nullptr, 0) == 0 ? std::trunc(r.x) : 0.0;
}

} // namespace kiv::boxes

// ---- reading the pins ----

extern "C" KIV_EXPORT void *jbox_getinlet(kiv_jbox *b, kiv_atom_long index)
{
    if (!b || index < 0)
        return nullptr;
    if (b->b_drawfirstin) {
        if (index == 0)
            return box_object(b);
        index--;
    }
    kiv_inlet *r = inlet_head(b);
    while (r && index-- > 0)
        r = r->i_next;
    return r;
}

extern "C" KIV_EXPORT void *jbox_getoutlet(kiv_jbox *b, kiv_atom_long index)
{
    if (!b || index < 0)
        return nullptr;
    kiv_outlet *o = outlet_head(b);
    while (o && index-- > 0)
        o = outlet_next(o);
    return o;
}

extern "C" KIV_EXPORT kiv_atom_long jbox_countinlets(kiv_jbox *b)
{
    return b ? (b->b_drawfirstin ? 1 : 0) + count_inlet_records(inlet_head(b)) : 0;
}

extern "C" KIV_EXPORT kiv_atom_long jbox_countoutlets(kiv_jbox *b)
{
    kiv_atom_long n = 0;
    for (kiv_outlet *o = b ? outlet_head(b) : nullptr; o; o = outlet_next(o))
        n++;
    return n;
}

// One table for every box: pins 2 high, 1 in from the edge, corners of 4, a
// border of 1 when the box draws one; the colours are the box's "bordercolor"
// and "bgcolor" when its class has them, else grey 0.3 and white.
extern "C" KIV_EXPORT kiv_err jbox_getdrawparams(kiv_jbox *b, kiv_jboxdrawparams *dp)
{
    if (!b || !dp)
        return KIV_ERR_GENERIC;
    *dp = kiv_jboxdrawparams{};
    dp->d_inletheight = 2.0f;
    dp->d_inletoffset = 1.0f;
    dp->d_outletheight = 2.0f;
    dp->d_outletoffset = 1.0f;
    dp->d_cornersize = 4.0f;
    dp->d_borderthickness = b->b_drawsborder ? 1.0f : 0.0f;
    dp->d_bordercolor = {0.3, 0.3, 0.3, 1.0};
    dp->d_boxfillcolor = {1.0, 1.0, 1.0, 1.0};
    static kiv_symbol *const s_bordercolor = gensym("bordercolor"), *const s_bgcolor = gensym("bgcolor");
    if (object_attr_get(b, s_bordercolor))
        object_attr_getcolor(b, s_bordercolor, &dp->d_bordercolor);
    if (object_attr_get(b, s_bgcolor))
        object_attr_getcolor(b, s_bgcolor, &dp->d_boxfillcolor);
    return 0;
}

// Inlet records carry no x: the order of an outlet's cords is computed from
// the boxes at each sort, so there is nothing to refresh.
extern "C" KIV_EXPORT void jbox_cacheinletpositions(kiv_jbox *) {}

extern "C" KIV_EXPORT kiv_err jbox_getinletoutletrect(kiv_jbox *b, kiv_atom_long i, kiv_rect *r, double *extra,
                                                      kiv_atom_long isout)
{
    if (!b || !r)
        return KIV_ERR_GENERIC;
    const kiv_atom_long n = isout ? jbox_countoutlets(b) : jbox_countinlets(b);
    if (i < 0 || i >= n)
        return KIV_ERR_GENERIC;
    const BoxSyms &s = bsym();
    kiv_jboxdrawparams dp{};
    jbox_getdrawparams(b, &dp);
    void *p = box_patcher(b);
    const double w = patcher_double(p, s.inlettargetwidth, 0.0);
    const double k = patcher_double(p, s.inletscaleratio, 0.0);
    const double inset = patcher_double(p, s.inletinset, 0.0);
    const double W = b->b_patching_rect.width, H = b->b_patching_rect.height;
    if (isout) {
        r->height = dp.d_outletheight;
        r->y = double(float(H) - dp.d_outletheight * 0.5f - dp.d_outletoffset);
    } else {
        r->height = dp.d_inletheight;
        r->y = double(dp.d_inletoffset - dp.d_inletheight * 0.5f);
    }
    if (extra)
        *extra = 0.0;
    double m = w * 0.5 + inset;
    double centre = m, width = w;
    if (n > 1) {
        width = (W - 2 * m) * k / (double(n) - k);
        if (width > w)
            width = w;
        if (width < 4.0) {
            width = 4.0;
            if (double(n) * 4.0 > (W - 2 * m) + 4.0)
                m = std::max(double(dp.d_cornersize) * 0.3, (W - double(n - 1) * 4.0) * 0.5);
        }
        centre = m + (W - 2 * m) * double(i) / double(n - 1);
    } else if (w * 0.5 + m > W - 3.0) {
        double t = W - 3.0 - m;
        if (t >= 3.0) {
            centre = m;
            width = 2 * t;
        } else if (W - 9.0 > 1.0) {
            r->x = W - 9.0;
            r->width = 6.0;
            return 0;
        } else {
            r->x = W * 0.1;
            r->width = std::min(W * 0.8, 6.0);
            return 0;
        }
    }
    r->x = centre - width * 0.5;
    r->width = width;
    if (r->x < 0) {
        r->x = 0;
        return 0;
    }
    if (i == 0 && r->x > inset) {
        r->x = inset;
        r->width = w;
    }
    return 0;
}

extern "C" KIV_EXPORT int jbox_canconnect(kiv_jbox *dst, kiv_jbox *src, kiv_atom_long outlet, kiv_atom_long inlet)
{
    if (!dst || !src || dst == src)
        return 0;
    const kiv_atom_long ni = jbox_countinlets(dst), no = jbox_countoutlets(src);
    if (ni == 0 || no == 0)
        return 0;
    void *o = outlet >= 0 ? jbox_getoutlet(src, outlet) : nullptr;
    void *in = inlet >= 0 ? jbox_getinlet(dst, inlet) : nullptr;
    if ((outlet >= 0 && !o) || (inlet >= 0 && !in))
        return 0;
    if (o && in) {
        if (connected(o, in))
            return 0;
        if (src->b_object && dst->b_object)
            if (kiv_method accept = class_method_unlessfalse(object_class(src->b_object), gensym("connectionaccept")))
                return fn_as<void *(*)(void *, void *, kiv_atom_long, kiv_atom_long, void *, void *)>(accept)(
                           src->b_object, dst->b_object, outlet, inlet, o, in) != nullptr;
        return 1;
    }
    if (o) {
        for (kiv_atom_long i = 0; i < ni; i++)
            if (void *target = jbox_getinlet(dst, i); target && !connected(o, target))
                return 1;
        return 0;
    }
    if (in) {
        for (kiv_atom_long j = 0; j < no; j++)
            if (!connected(jbox_getoutlet(src, j), in))
                return 1;
    }
    return 0;
}

void outlet_sort_under(kiv_outlet *o, kiv_critical lock)
{
    if (sort_now(o, lock))
        return;
    kiv_atom av[2];
    atom_setobj(&av[0], o);
    atom_setlong(&av[1], kiv_atom_long(object_serial(o)));
    defer_low(nullptr, sort_deferred, nullptr, 2, av);
}

extern "C" KIV_EXPORT void outlet_sortconnections(void *outlet)
{
    auto *o = static_cast<kiv_outlet *>(outlet);
    if (o && is_outlet_record(o))
        outlet_sort_under(o, connection_lock(outlet_owner(o)));
}

extern "C" KIV_EXPORT kiv_symbol *outlet_resolvesource(void *outlet, void **owner, kiv_int32 *index)
{
    auto *o = static_cast<kiv_outlet *>(outlet);
    if (!o || !is_outlet_record(o))
        return nullptr;
    std::unordered_set<kiv_outlet *> visited; // filled once a relay is followed
    std::vector<kiv_outlet *> feeding;
    while (void *relay = outlet_relay(o)) {
        if (visited.empty())
            visited.insert(o);
        if (!is_inlet_record(relay))
            return nullptr;
        feeding.clear();
        inlet_feeding_outlets(relay, feeding);
        kiv_outlet *source = feeding.empty() ? nullptr : feeding.front();
        // a loop of relays (a subpatcher feeding itself) names no type
        if (!source || !visited.insert(source).second)
            return nullptr;
        o = source;
        if (owner)
            *owner = outlet_owner(o);
    }
    if (index) {
        int16_t n = 0;
        if (auto *own = static_cast<kiv_object *>(outlet_owner(o)))
            for (kiv_outlet *x = own->o_outlet; x && x != o; x = outlet_next(x))
                n++;
        *index = kiv_int32(n);
    }
    return outlet_type(o);
}

// ---- keeping the chains ----

extern "C" KIV_EXPORT void jbox_refreshlets(kiv_jbox *b)
{
    if (!b)
        return;
    if (b->b_object && b->b_object != b) {
        auto *obj = static_cast<kiv_object *>(b->b_object);
        kiv_inlet *head = obj->o_inlet;
        if (head && is_store_holder(head))
            head = nullptr;
        b->b_ob.o_inlet = head;
        b->b_ob.o_outlet = obj->o_outlet;
    }
    // a box that is itself the object keeps its own chains
}

extern "C" KIV_EXPORT void jbox_placeinlet(kiv_jbox *owner, void *inlet)
{
    if (!owner || !owner->b_object || !is_inlet_record(inlet))
        return;
    auto *obj = static_cast<kiv_object *>(owner->b_object);
    auto *r = static_cast<kiv_inlet *>(inlet);
    if (r->i_owner != obj)
        return;
    inlet_chain_place(obj, r, inlet_port_x, nullptr);
    jbox_refreshlets(owner);
}

extern "C" KIV_EXPORT void jbox_placeoutlet(kiv_jbox *owner, void *outlet)
{
    if (!owner || !owner->b_object || !is_outlet_record(outlet))
        return;
    auto *obj = static_cast<kiv_object *>(owner->b_object);
    auto *o = static_cast<kiv_outlet *>(outlet);
    if (outlet_owner(o) != obj)
        return;
    outlet_chain_place(obj, o, outlet_port_x, nullptr);
    jbox_refreshlets(owner);
}

extern "C" KIV_EXPORT void jbox_reorderinlet(kiv_jbox *owner, void *inlet)
{
    jbox_placeinlet(owner, inlet);
    renumber_cords(owner, true, false);
    box_notify_views(owner, bsym().inletoutlet);
    jbox_redraw(owner);
}

extern "C" KIV_EXPORT void jbox_reorderoutlet(kiv_jbox *owner, void *outlet)
{
    jbox_placeoutlet(owner, outlet);
    renumber_cords(owner, false, true);
    box_notify_views(owner, bsym().inletoutlet);
    jbox_redraw(owner);
}

extern "C" KIV_EXPORT void jbox_takeobject(kiv_jbox *b)
{
    if (!b)
        return;
    jbox_redraw(b);
    b->b_drawfirstin = 0;
    static kiv_symbol *const newest_sym = gensym("g_kiv_newest");
    void **newest = reinterpret_cast<void **>(newest_sym->thing);
    b->b_object = newest ? *newest : nullptr;
    b->b_ob.o_inlet = nullptr;
    b->b_ob.o_outlet = nullptr;
    if (!b->b_object || object_isnogood(b->b_object))
        return;
    // (found live just above: read without checking again)
    if (kiv_method imbed = imbed_of_live(b->b_object)) {
        fn_as<void *(*)(void *, void *)>(imbed)(b->b_object, b);
        return;
    }
    kiv_class *c = kobj_class(b->b_object);
    b->b_drawfirstin = c && !c->c_noinlet ? 1 : 0;
    jbox_refreshlets(b);
}

extern "C" KIV_EXPORT void *jbox_getinletfor(kiv_jbox *b, kiv_atom_long n)
{
    if (!b || n < 0)
        return nullptr;
    if (n > kMaxPlaceholderPin) {
        object_error(b, "patchcord inlet out of range: deleting patchcord");
        return nullptr;
    }
    void *obj = b->b_object;
    if (obj && !object_isnogood(obj)) {
        const kiv_atom_long records = b->b_drawfirstin ? n : n + 1;
        auto *o = static_cast<kiv_object *>(obj);
        kiv_inlet *head = o->o_inlet;
        kiv_atom_long have = head && is_store_holder(head) ? 0 : count_inlet_records(head);
        for (; have < records; have++)
            if (!inlet_append(obj, obj, nullptr, nullptr))
                break;
        jbox_refreshlets(b);
    }
    return jbox_getinlet(b, n);
}

extern "C" KIV_EXPORT void *jbox_getoutletfor(kiv_jbox *b, kiv_atom_long n)
{
    if (!b || n < 0)
        return nullptr;
    if (n > kMaxPlaceholderPin) {
        object_error(b, "patchcord outlet out of range: deleting patchcord");
        return nullptr;
    }
    void *obj = b->b_object;
    if (obj && !object_isnogood(obj)) {
        for (kiv_atom_long have = outlet_count(obj); have <= n; have++)
            if (!outlet_append(obj, nullptr, nullptr))
                break;
        jbox_refreshlets(b);
    }
    return jbox_getoutlet(b, n);
}

namespace {
kiv_err port_of(kiv_jbox *b, kiv_symbol *attr, void **port)
{
    if (!b || !port)
        return KIV_ERR_GENERIC;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    kiv_err e = object_attr_getvalueof(b, attr, &ac, &av);
    if (e == 0) {
        if (ac == 1)
            *port = av[0].type == KIV_A_OBJ ? av[0].w.o : nullptr;
        else
            e = KIV_ERR_GENERIC;
    }
    sysmem_freeptr(av);
    return e;
}
} // namespace

extern "C" KIV_EXPORT kiv_err jbox_getinletport(kiv_jbox *b, void **port)
{
    return port_of(b, bsym().inlet, port);
}

extern "C" KIV_EXPORT kiv_err jbox_getoutletport(kiv_jbox *b, void **port)
{
    return port_of(b, bsym().outlet, port);
}

extern "C" KIV_EXPORT void jbox_grabfocus(kiv_jbox *b)
{
    if (!b)
        return;
    void *p = b->b_patcher;
    if (!p || object_isnogood(p)) {
        post_warning("method %s called on invalid object", "grabfocus");
        return;
    }
    kiv_atom a;
    atom_setobj(&a, b);
    object_method_typed(p, bsym().grabfocus, 1, &a, nullptr);
}

// ---- dynamic pins ----

namespace kiv::boxes {

void *box_m_iosetup(kiv_jbox *b, void *object)
{
    kiv_class *c = object_class(object);
    if (c && !c->c_noinlet)
        b->b_drawfirstin = 1;
    jbox_refreshlets(b);
    return nullptr;
}

void *box_m_dynlet_begin(kiv_jbox *)
{
    critical_enter(nullptr);
    return nullptr;
}

void *box_m_dynlet_update(kiv_jbox *b)
{
    jbox_refreshlets(b);
    renumber_cords(b, true, true);
    box_notify_views(b, bsym().inletoutlet);
    jbox_redraw(b);
    return nullptr;
}

void *box_m_dynlet_end(kiv_jbox *b)
{
    box_m_dynlet_update(b);
    critical_exit(nullptr);
    return nullptr;
}

} // namespace kiv::boxes
