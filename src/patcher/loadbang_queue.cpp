// Load notifications: the loadbang queue and its suspend counter, and the
// delivery of "loadbang" through a patcher tree.
//
// The queue is threaded through the queued objects ("getnextloadbang",
// "setnextloadbang"); it owns none of them. A delivery takes the whole queue
// at once, so what is queued meanwhile waits in a new one, and names each
// object by pointer and serial, so an object freed meanwhile is skipped.
#include "patcher/loadbang_queue.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_loadbang.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_patchertraversal.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "patcher/box_walk.h"
#include "patcher/patcher_private.h"
#include "patcher/patcher_seams.h"

#include <vector>

namespace {

struct Queue {
    void *head = nullptr;
    uint64_t head_serial = 0;
    bool dequeuing = false;
    int suspended = 0;
};

Queue &queue()
{
    static Queue q;
    return q;
}

struct Ref {
    void *x;
    uint64_t serial;
};

bool live(const Ref &r)
{
    return r.x && object_islive(r.x, r.serial);
}

Ref head()
{
    Queue &q = queue();
    Ref r{q.head, q.head_serial};
    return live(r) ? r : Ref{nullptr, 0};
}

void set_head(void *x)
{
    queue().head = x;
    queue().head_serial = x ? object_serial(x) : 0;
}

Ref next_of(const Ref &r)
{
    static kiv_symbol *const s = gensym("getnextloadbang");
    void *next = nullptr;
    if (live(r) && zgetfn(r.x, s))
        object_method(r.x, s, &next);
    return next && object_serial(next) ? Ref{next, object_serial(next)} : Ref{nullptr, 0};
}

void *link(const Ref &r, void *next)
{
    static kiv_symbol *const s = gensym("setnextloadbang");
    return live(r) ? object_method(r.x, s, next) : nullptr;
}

// The queue from its head, newest first; a chain that loops ends where it
// meets an object already taken.
std::vector<Ref> chain()
{
    std::vector<Ref> v;
    for (Ref r = head(); live(r); r = next_of(r)) {
        bool seen = false;
        for (const Ref &e : v)
            seen = seen || e.x == r.x;
        if (seen)
            break;
        v.push_back(r);
    }
    return v;
}

// Subpatchers in post order: each subpatcher's own subpatchers first. With
// found, the patcher's boxes as met, while no box may hold a subpatcher
// (its patcher is left null otherwise).
void subpatchers_postorder(void *patcher, std::vector<Ref> &out, int depth, FoundBoxes *found = nullptr)
{
    if (depth > 256)
        return;
    kiv_patcher *p = patcher_cast(patcher);
    if (!p)
        return;
    SubpatcherHolders holders;
    const std::vector<void *> boxes = patcher_items(p->boxes);
    if (found) {
        found->patcher = p;
        found->boxes.reserve(boxes.size());
        found->objs.reserve(boxes.size());
        found->serials.reserve(boxes.size());
        found->classes.reserve(boxes.size());
    }
    for (void *b : boxes) {
        void *obj = box_wrapped_object(b);
        kiv_class *c = obj ? objlive_class(obj) : nullptr;
        if (found && b) {
            found->boxes.push_back(b);
            found->objs.push_back(obj);
            found->serials.push_back(objlive_serial(b));
            found->classes.push_back(c);
        }
        if (!c || !holders.answers(c))
            continue;
        if (found) {
            found->patcher = nullptr;
            found = nullptr;
        }
        kiv_atom_long index = 0;
        while (void *sub = object_subpatcher(obj, &index, nullptr)) {
            if (sub == patcher || !jpatcher_is_patcher(sub))
                continue;
            subpatchers_postorder(sub, out, depth + 1);
            out.push_back({sub, object_serial(sub)});
        }
    }
}

void send_loadbang(const Ref &r)
{
    static kiv_symbol *const s_loadbang = gensym("loadbang");
    if (live(r))
        object_method(r.x, s_loadbang);
}

} // namespace

extern "C" KIV_EXPORT kiv_err loadbang_queueobject(void *x)
{
    if (!x || object_isnogood(x))
        return KIV_ERR_GENERIC;
    void *r = link({x, object_serial(x)}, head().x);
    set_head(x);
    return kiv_err(reinterpret_cast<kiv_ptr_int>(r));
}

extern "C" KIV_EXPORT void loadbang_dequeue(void)
{
    std::vector<Ref> list = chain();
    set_head(nullptr);
    // oldest first, linked that way
    std::vector<Ref> order(list.rbegin(), list.rend());
    for (size_t i = 0; i < order.size(); i++)
        link(order[i], i + 1 < order.size() ? order[i + 1].x : nullptr);
    Queue &q = queue();
    const bool outer = !q.dequeuing;
    q.dequeuing = true;
    if (loadbang_debugging_seam())
        post("loadbang_dequeue...");
    static kiv_symbol *const s_clean = gensym("clean");
    patcher_loadbang_begin();
    for (const Ref &r : order) {
        send_loadbang(r);
        if (live(r))
            object_method(r.x, s_clean);
    }
    patcher_loadbang_end();
    if (outer)
        q.dequeuing = false;
}

extern "C" KIV_EXPORT void loadbang_unqueueobject(void *x)
{
    if (!x)
        return;
    Ref prev{nullptr, 0};
    for (Ref r = head(); live(r); r = next_of(r)) {
        if (r.x == x) {
            Ref next = next_of(r);
            if (!prev.x)
                set_head(next.x);
            else
                link(prev, next.x);
            return;
        }
        prev = r;
    }
}

extern "C" KIV_EXPORT void loadbang_clearqueue(void)
{
    if (queue().dequeuing)
        return;
    if (loadbang_debugging_seam())
        post("loadbang_clearqueue");
    set_head(nullptr);
}

int loadbang_suspendcount()
{
    return queue().suspended;
}

bool loadbang_dequeuing()
{
    return queue().dequeuing;
}

extern "C" KIV_EXPORT void loadbang_suspend(void)
{
    Queue &q = queue();
    if (q.suspended == 0 && !q.dequeuing)
        loadbang_clearqueue();
    q.suspended++;
}

extern "C" KIV_EXPORT void loadbang_resume(void)
{
    Queue &q = queue();
    if (q.suspended <= 0)
        return;
    if (--q.suspended == 0 && patcher_fileload_depth() == 0)
        loadbang_dequeue();
}

extern "C" KIV_EXPORT void jpatcher_sendloadbang(void *patcher)
{
    if (!patcher || !jpatcher_is_patcher(patcher))
        return;
    std::vector<Ref> order;
    FoundBoxes found;
    subpatchers_postorder(patcher, order, 0, &found);
    order.push_back({patcher, object_serial(patcher)});
    // no code ran since the walk: its boxes are the patcher's own pass's
    const bool offer = found.patcher && order.size() == 1 && patcher_loadbang_is_own(patcher);
    patcher_loadbang_begin();
    for (const Ref &r : order) {
        if (offer)
            patcher_loadbang_offer(&found);
        send_loadbang(r);
    }
    patcher_loadbang_offer(nullptr);
    patcher_loadbang_end();
}
