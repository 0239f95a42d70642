// Each patcher's list of the objects that follow its boxes' scripting names
// ("addpvar", "deletepvar"), told when a name appears or goes.
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "patcher/patcher_private.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

std::mutex g_lock;
// patcher -> its followers, in the order they joined; kept for the program's life
auto *g_pvars = new std::unordered_map<void *, std::vector<void *>>;
// the patchers in g_pvars, written under the lock (none: no one to tell)
std::atomic<size_t> g_followed{0};

void count_followed()
{
    g_followed.store(g_pvars->size(), std::memory_order_release);
}

void *m_addpvar(kiv_patcher *p, void *pvar)
{
    if (!pvar)
        return nullptr;
    std::lock_guard<std::mutex> g(g_lock);
    auto &v = (*g_pvars)[p];
    if (std::find(v.begin(), v.end(), pvar) == v.end())
        v.push_back(pvar);
    count_followed();
    return nullptr;
}

void *m_deletepvar(kiv_patcher *p, void *pvar)
{
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_pvars->find(p);
    if (it == g_pvars->end())
        return nullptr;
    std::erase(it->second, pvar);
    if (it->second.empty())
        g_pvars->erase(it);
    count_followed();
    return nullptr;
}

std::vector<void *> followers(kiv_patcher *p)
{
    if (g_followed.load(std::memory_order_acquire) == 0)
        return {};
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_pvars->find(p);
    return it == g_pvars->end() ? std::vector<void *>() : it->second;
}

// A follower still in the list (one may leave while another is told).
bool still_following(kiv_patcher *p, void *pvar)
{
    std::lock_guard<std::mutex> g(g_lock);
    auto it = g_pvars->find(p);
    return it != g_pvars->end() && std::find(it->second.begin(), it->second.end(), pvar) != it->second.end();
}

} // namespace

void patcher_pvars_named(kiv_patcher *p, kiv_symbol *name, void *box)
{
    static kiv_symbol *const named = gensym("pvar_boxnamed");
    for (void *x : followers(p))
        if (still_following(p, x))
            object_method(x, named, name, box);
}

void patcher_pvars_gone(kiv_patcher *p, kiv_symbol *name)
{
    static kiv_symbol *const gone = gensym("pvar_namegone");
    for (void *x : followers(p))
        if (still_following(p, x))
            object_method(x, gone, name);
}

void patcher_pvars_free(kiv_patcher *p)
{
    std::lock_guard<std::mutex> g(g_lock);
    g_pvars->erase(p);
    count_followed();
}

void patcher_pvars_register(kiv_class *c)
{
    class_addmethod(c, kmeth(m_addpvar), "addpvar", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_deletepvar), "deletepvar", KIV_A_CANT, 0);
}
