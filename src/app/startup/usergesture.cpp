// User gestures: one current gesture per thread, with the live-undo
// subscribers called once, in order, when it ends.
#include <kiv/kiv_usergesture.h>

#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_sysmem.h>

struct kiv_usergesture {
    kiv_int32 kind;
    kiv_linklist *subscribers; // made on the first subscription; frees its blocks
};

namespace {

// One subscriber: 16 bytes, equal to another when both words are.
struct Subscriber {
    kiv_usergesture_fn fn;
    void *arg;
};
static_assert(sizeof(Subscriber) == 16, "a subscriber is two words");

thread_local kiv_usergesture *t_current = nullptr;

} // namespace

extern "C" KIV_EXPORT kiv_usergesture *usergesture_begin(kiv_int32 kind)
{
    auto *g = static_cast<kiv_usergesture *>(sysmem_newptrclear(sizeof(kiv_usergesture)));
    if (!g)
        return nullptr;
    g->kind = kind;
    t_current = g;
    return g;
}

extern "C" KIV_EXPORT void usergesture_end(void)
{
    kiv_usergesture *g = t_current;
    if (!g)
        return;
    // (a subscriber that asks meets no current gesture)
    t_current = nullptr;
    if (kiv_linklist *l = g->subscribers) {
        for (kiv_int32 i = 0, n = linklist_getsize(l); i < n; i++)
            if (auto *s = static_cast<Subscriber *>(linklist_getindex(l, i)); s && s->fn)
                s->fn(s->arg);
        freeobject(l);
    }
    sysmem_freeptr(g);
}

extern "C" KIV_EXPORT kiv_usergesture *usergesture_get(void)
{
    return t_current;
}

extern "C" KIV_EXPORT void usergesture_set(kiv_usergesture *gesture)
{
    t_current = gesture;
}

extern "C" KIV_EXPORT void *usergesture_add_live_undo_subscriber(kiv_usergesture_fn fn, void *arg)
{
    kiv_usergesture *g = t_current;
    if (!g)
        return nullptr;
    if (!g->subscribers) {
        g->subscribers = linklist_new();
        if (!g->subscribers)
            return nullptr;
        linklist_flags(g->subscribers, KIV_LL_SYSMEM);
    }
    kiv_linklist *l = g->subscribers;
    for (kiv_int32 i = 0, n = linklist_getsize(l); i < n; i++)
        if (auto *s = static_cast<Subscriber *>(linklist_getindex(l, i)); s && s->fn == fn && s->arg == arg)
            return nullptr;
    auto *s = static_cast<Subscriber *>(sysmem_newptr(sizeof(Subscriber)));
    if (!s)
        return nullptr;
    *s = {fn, arg};
    if (linklist_append(l, s) < 0) {
        sysmem_freeptr(s);
        return nullptr;
    }
    return reinterpret_cast<void *>(kiv_ptr_int(1));
}
