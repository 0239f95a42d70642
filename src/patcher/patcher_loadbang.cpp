// A patcher's load and free notifications: its "loadbang" (the load
// notifications in their fixed order, passed to the objects of its boxes),
// its link in the loadbang queue, the "freebang" pass of its destructor and
// the "closebang" its window sends when it closes.
//
// Objects may free boxes, or the patcher itself, from these calls. Every
// step therefore names the patcher by its id and each box by its id and
// serial, resolved again before the step: what is gone is skipped.
#include "patcher/patcher_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_loadbang.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "kernel/hooks.h"
#include "patcher/loadbang_queue.h"
#include "patcher/box_walk.h"

#include <unordered_set>
#include <vector>

namespace {

uint64_t g_generation = 0;
int g_delivering = 0;
FoundBoxes *g_offered = nullptr;

struct BoxRef {
    kiv_symbol *id;
    uint64_t serial;
    size_t number = 0; // kiv::BoxIds::number(id), once id is read
};

// The box of p with ref's id (patcher_box_byid), the id's number read before.
void *box_byref(const kiv_patcher *p, const BoxRef &r)
{
    if (!r.id || !p->boxids)
        return nullptr;
    void *const *box = p->boxids->find_numbered(r.id, r.number);
    return box ? *box : nullptr;
}

std::vector<BoxRef> box_refs(kiv_patcher *p)
{
    const std::vector<void *> boxes = patcher_items(p->boxes);
    std::vector<BoxRef> v;
    v.reserve(boxes.size());
    for (void *b : boxes)
        if (kiv_symbol *id = b ? patcher_box_id(b) : nullptr)
            v.push_back({id, objlive_serial(b), kiv::BoxIds::number(id)});
    return v;
}

// p is a live patcher.
void *resolve(kiv_patcher *p, const BoxRef &r)
{
    void *b = box_byref(p, r);
    return b && r.serial != 0 && objlive_serial(b) == r.serial ? b : nullptr; // (object_islive)
}

// box_wrapped_object(resolve(p, r)), the box's slot word read once for both.
void *resolve_object(kiv_patcher *p, const BoxRef &r)
{
    void *b = box_byref(p, r);
    if (!b || r.serial == 0)
        return nullptr;
    std::atomic<uint64_t> *st;
    if (!kiv::slab::state_at(b, &st))
        return objlive_serial(b) == r.serial ? box_wrapped_object(b) : nullptr;
    uint64_t serial = 0;
    const int state = objlive_slot_state(b, st, &serial);
    if (state == 0 || serial != r.serial)
        return nullptr;
    if (state != 2)
        return b; // (no valid object: itself)
    const kiv_class *c = kobj_class(b);
    void *obj = c && (c->c_flags & KIV_CLASS_UI) ? static_cast<kiv_jbox *>(b)->b_object : nullptr;
    return obj ? obj : b;
}

// A notification as the object's method takes it: a direct call for a
// private method, else a message without arguments.
void notify_object(void *obj, kiv_symbol *selector)
{
    kiv_messlist *m = method_object_getmesslist(object_getmethod_object(obj, selector));
    if (m && m->m_type[0] == KIV_A_CANT)
        object_method(obj, selector);
    else
        object_method_typed(obj, selector, 0, nullptr, nullptr);
}

// The objects of the boxes as last resolved, one per reference (null for a
// box that was gone), and the class of each (null when it was no valid
// object). They hold while no code has run since they were found: within a
// pass only a delivery runs code, and before a stage only the patcher's
// notification, when it reaches anyone.
struct Resolved {
    std::vector<void *> objs;
    std::vector<kiv_class *> classes;
    bool hold = false;
    // The boxes the references were taken from, while their ids are unread.
    std::vector<void *> unnamed;
    // While they hold: one object of each of their classes, when every one is
    // valid and of a class without methods of its own objects.
    enum class Kinds { unknown, plain, mixed } kinds = Kinds::unknown;
    std::vector<void *> of_each;
};

// The references of p's boxes, their ids left unread, and each box's
// object as resolve would find it now (as offered when p's walk was offered).
std::vector<BoxRef> box_refs_unnamed(kiv_patcher *p, Resolved &seen)
{
    if (FoundBoxes *f = g_offered; f && f->patcher == p) {
        g_offered = nullptr;
        std::vector<BoxRef> v(f->serials.size());
        for (size_t i = 0; i < v.size(); i++)
            v[i] = {nullptr, f->serials[i], 0};
        seen.unnamed = std::move(f->boxes);
        seen.objs = std::move(f->objs);
        seen.classes = std::move(f->classes);
        seen.hold = true;
        return v;
    }
    const std::vector<void *> boxes = patcher_items(p->boxes);
    std::vector<BoxRef> v;
    v.reserve(boxes.size());
    seen.unnamed.reserve(boxes.size());
    seen.objs.reserve(boxes.size());
    seen.classes.reserve(boxes.size());
    for (void *b : boxes)
        if (b) {
            v.push_back({nullptr, objlive_serial(b), 0});
            seen.unnamed.push_back(b);
            void *obj = box_wrapped_object(b);
            seen.objs.push_back(obj);
            seen.classes.push_back(objlive_class(obj));
        }
    seen.hold = true;
    return v;
}

// Reads the ids box_refs would have read, before the first code runs: until
// then they are what they were. A box without an id, or that its id does not
// find, is one resolve skips.
void name_refs(kiv_patcher *p, std::vector<BoxRef> &refs, Resolved &seen)
{
    if (seen.unnamed.empty())
        return;
    for (size_t i = 0; i < refs.size(); i++) {
        void *b = seen.unnamed[i];
        kiv_symbol *id = patcher_box_id(b);
        refs[i].id = id;
        refs[i].number = id ? kiv::BoxIds::number(id) : 0;
        if (!id || box_byref(p, refs[i]) != b) {
            seen.objs[i] = nullptr;
            seen.classes[i] = nullptr;
        }
    }
    seen.unnamed.clear();
}

// Whether no object held in seen has a method for the selector, asked of one
// object per class (each object of a plain class answers as its class does).
bool none_answers(Resolved &seen, MethodMemo &memo, kiv_symbol *selector)
{
    using Kinds = Resolved::Kinds;
    if (seen.kinds == Kinds::unknown) {
        seen.kinds = Kinds::plain;
        seen.of_each.clear();
        std::unordered_set<kiv_class *> met;
        kiv_class *last = nullptr; // met already: runs of one class ask the set once
        for (size_t i = 0; i < seen.objs.size(); i++) {
            void *obj = seen.objs[i];
            if (!obj)
                continue;
            kiv_class *c = seen.classes[i];
            if (!c || (c->c_flags & KIV_CLASS_OBJMETHODS)) {
                seen.kinds = Kinds::mixed;
                break;
            }
            if (c != last && met.insert(c).second)
                seen.of_each.push_back(obj);
            last = c;
        }
    }
    if (seen.kinds != Kinds::plain)
        return false;
    for (void *obj : seen.of_each)
        if (memo.has(obj, selector))
            return false;
    return true;
}

// Calls the selector on every box object that has it (subpatchers answer
// their own loadbang); false when the patcher is gone meanwhile. Only a
// delivery runs code that can free the patcher, so it is looked up again
// after each one.
bool pass_to_objects(kiv_symbol *pid, std::vector<BoxRef> &refs, kiv_symbol *selector, Resolved &seen)
{
    kiv_patcher *p = patcher_cast(patcher_fromid(pid));
    MethodMemo memo{};
    // held objects none of which answers: the pass would deliver nothing
    if (seen.hold && none_answers(seen, memo, selector))
        return p != nullptr;
    const bool fresh = !seen.hold;
    bool quiet = seen.hold, delivered = false;
    for (size_t i = 0; i < refs.size(); i++) {
        if (!p)
            return false;
        void *obj = seen.objs[i];
        bool has = false;
        if (!quiet) {
            obj = seen.objs[i] = resolve_object(p, refs[i]);
            kiv_class *c = seen.classes[i] = objlive_class(obj);
            // (an object of a class was found valid just now)
            has = obj && (c ? memo.find_valid(obj, selector) : memo.find(obj, selector));
        } else {
            has = obj && memo.has(obj, selector);
        }
        if (!has || patcher_cast(obj))
            continue;
        if (!seen.unnamed.empty()) {
            name_refs(p, refs, seen);
            if (!(obj = seen.objs[i]))
                continue;
        }
        notify_object(obj, selector);
        quiet = false;
        delivered = true;
        p = patcher_cast(patcher_fromid(pid));
    }
    // with no delivery every object was found (or kept) with no code run since
    seen.hold = !delivered;
    if (fresh)
        seen.kinds = Resolved::Kinds::unknown;
    return p != nullptr;
}

void *m_loadbang(kiv_patcher *p)
{
    const bool outer = g_delivering == 0;
    if (outer)
        patcher_loadbang_begin();
    patcher_runloadbang(p);
    if (outer)
        patcher_loadbang_end();
    return nullptr;
}

void *m_getnextloadbang(kiv_patcher *p, void **next)
{
    if (next)
        *next = p->nextloadbang && object_islive(p->nextloadbang, p->nextloadbang_serial) ? p->nextloadbang
                                                                                            : nullptr;
    return nullptr;
}

void *m_setnextloadbang(kiv_patcher *p, void *next)
{
    p->nextloadbang = next;
    p->nextloadbang_serial = next ? object_serial(next) : 0;
    return nullptr;
}

// "closebang": to every box's object, a subpatcher passing it on to its own.
int g_closedepth = 0;

void *m_closebang(kiv_patcher *p)
{
    static kiv_symbol *const s_closebang = gensym("closebang");
    if (g_closedepth >= 256)
        return nullptr;
    g_closedepth++;
    kiv_symbol *pid = p->patcherid;
    for (const BoxRef &r : box_refs(p)) {
        kiv_patcher *live = patcher_cast(patcher_fromid(pid));
        if (!live)
            break;
        void *box = resolve(live, r);
        void *obj = box ? box_wrapped_object(box) : nullptr;
        if (obj && zgetfn(obj, s_closebang))
            notify_object(obj, s_closebang);
    }
    g_closedepth--;
    return nullptr;
}

} // namespace

void patcher_loadbang_begin()
{
    g_generation++;
    g_delivering++;
}

void patcher_loadbang_end()
{
    if (g_delivering > 0)
        g_delivering--;
}

void patcher_loadbang_offer(FoundBoxes *found)
{
    g_offered = found;
}

bool patcher_loadbang_is_own(void *x)
{
    static kiv_symbol *const s_loadbang = gensym("loadbang");
    return zgetfn(x, s_loadbang) == kmeth(m_loadbang);
}

void patcher_runloadbang(kiv_patcher *p)
{
    if (p->loadgeneration == g_generation)
        return;
    p->loadgeneration = g_generation;
    static kiv_symbol *const stages[] = {gensym("loadbang_start"),    gensym("loadbang_parameter"),
                                         gensym("loadbang_pattr"),    gensym("loadbang_internal"),
                                         gensym("loadbang_loadbang"), gensym("loadbang_end"),
                                         gensym("aftersnapshotrestore")};
    static kiv_symbol *const s_loadbang_loadbang = gensym("loadbang_loadbang"), *const s_loadbang = gensym("loadbang");
    kiv_symbol *pid = p->patcherid;
    // the objects found with the references hold until code runs
    Resolved seen;
    std::vector<BoxRef> refs = box_refs_unnamed(p, seen);
    for (kiv_symbol *stage : stages) {
        kiv_patcher *now = patcher_cast(patcher_fromid(pid));
        if (!now)
            return;
        // (a notice that only listeners ignoring it would hear runs no code)
        if (!object_notify_reaches_nobody(now) &&
            !(kiv::kernel_hooks.param_stage_unheard && kiv::kernel_hooks.param_stage_unheard(now, stage))) {
            name_refs(now, refs, seen);
            seen.hold = false;
            object_notify(now, stage, nullptr);
        }
        if (!pass_to_objects(pid, refs, stage == s_loadbang_loadbang ? s_loadbang : stage, seen))
            return;
    }
}

void patcher_freebang(kiv_patcher *p)
{
    static kiv_symbol *const s_freebang = gensym("freebang");
    MethodMemo memo{};
    for (const BoxRef &r : box_refs(p)) {
        kiv_patcher *live = patcher_cast(p);
        void *box = live ? resolve(live, r) : nullptr;
        void *obj = box ? box_wrapped_object(box) : nullptr;
        if (obj && !patcher_cast(obj) && memo.has(obj, s_freebang))
            notify_object(obj, s_freebang);
    }
    loadbang_unqueueobject(p);
}

void patcher_loadbang_register(kiv_class *c)
{
    class_addmethod(c, kmeth(m_loadbang), "loadbang", 0);
    class_addmethod(c, kmeth(m_closebang), "closebang", 0);
    class_addmethod(c, kmeth(m_getnextloadbang), "getnextloadbang", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_setnextloadbang), "setnextloadbang", KIV_A_CANT, 0);
}
