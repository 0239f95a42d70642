// The undo manager ("undomanager"), its commands ("undoable_command") and
// their invocations ("invocation"): commit, undo, redo, the top entry's
// name, category and serial, and recording with merging. The class-init is last.
#include "patcher/undo/undomanager.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// Records messages as invocations, groups them into commands with a do list and an undo list, and
// moves committed commands between a manager's undo and redo stacks. A command is filled through
// the add functions, then undomanager_push gives it a serial and clears the redo stack; undo and
// redo share step, which runs one list and hands the command to the other stack. The three class
// pointers are set by undomanager_classinit, which must succeed first: until then the constructors
// return null and the casts reject everything. Stack changes end by scheduling the log writer.
kiv_class *g_manager = nullptr, *g_invocation = nullptr, *g_command = nullptr;

using MergeIndex = std::unordered_map<kiv_atom_long, kiv_invocation *>;

template <typename T>
T *cast_to(void *x, kiv_class *c)
{
    // The order matters: liveness is tested before kobj_class looks into the object. The class
    // must match exactly, and a null c, as before class registration, gives null for any x.
    return x && c && objlive_valid(x) && kobj_class(x) == c ? static_cast<T *>(x) : nullptr;
}

kiv_undomanager *manager_cast(void *x)
{
    return cast_to<kiv_undomanager>(x, g_manager);
}

kiv_undoable_command *command_cast(void *x)
{
    return cast_to<kiv_undoable_command>(x, g_command);
}

kiv_invocation *invocation_cast(void *x)
{
    return cast_to<kiv_invocation>(x, g_invocation);
}

char *copy_text(const char *s)
{
    // A null name still yields an allocated string, so a null result only means that the
    // allocation failed.
    if (!s)
        s = "";
    size_t n = std::strlen(s);
    auto *c = static_cast<char *>(sysmem_newptr(kiv_atom_long(n + 1)));
    if (c)
        std::memcpy(c, s, n + 1);
    return c;
}

// ---- invocations ----

void free_atoms(kiv_atom_long ac, kiv_atom *av)
{
    // Objects held in atoms belong to the invocation and go with it; null ones and those already
    // marked as no good are skipped.
    for (kiv_atom_long i = 0; i < ac; i++)
        if (av[i].type == KIV_A_OBJ && av[i].w.o && !object_isnogood(av[i].w.o))
            freeobject(av[i].w.o);
    sysmem_freeptr(av);
}

void invocation_free(kiv_invocation *x)
{
    free_atoms(x->ac, x->av);
    x->av = nullptr;
    x->ac = 0;
}

// When this returns null, the objects in av still belong to the caller. invocation_clone relies on
// that to free its clones.
void *invocation_make(void *target, kiv_symbol *selector, kiv_atom_long ac, const kiv_atom *av)
{
    auto *x = static_cast<kiv_invocation *>(object_alloc(g_invocation));
    if (!x)
        return nullptr;
    x->target = target;
    x->selector = selector;
    if (ac > 0 && av) {
        x->av = static_cast<kiv_atom *>(sysmem_newptr(ac * kiv_atom_long(sizeof(kiv_atom))));
        if (!x->av) {
            // x->ac is set only after the block is filled, so the free method run from here finds
            // no atoms to release. This counts on object_alloc handing out zeroed fields.
            freeobject(x);
            return nullptr;
        }
        std::memcpy(x->av, av, size_t(ac) * sizeof(kiv_atom));
        x->ac = kiv_int32(ac);
    }
    return x;
}

void *invocation_m_invoke(kiv_invocation *x)
{
    invocation_invoke(x);
    return nullptr;
}

void *invocation_m_clone(kiv_invocation *x)
{
    return invocation_clone(x);
}

// ---- commands ----

void command_free(kiv_undoable_command *c)
{
    // The indexes hold plain pointers to invocations that the lists own, so deleting them releases
    // no invocation.
    undoable_command_freeindexes(c);
    for (kiv_linklist **l : {&c->dolist, &c->undolist}) {
        if (*l)
            freeobject(*l);
        *l = nullptr;
    }
    sysmem_freeptr(c->name);
    c->name = nullptr;
}

void *command_make(const char *name)
{
    auto *c = static_cast<kiv_undoable_command *>(object_alloc(g_command));
    if (!c)
        return nullptr;
    c->name = copy_text(name);
    c->dolist = linklist_new();
    c->undolist = linklist_new();
    c->category = gensym("");
    if (!c->name || !c->dolist || !c->undolist) {
        // Goes through command_free, which copes with a command whose name or lists are partly
        // missing.
        freeobject(c);
        return nullptr;
    }
    return c;
}

void run_list(kiv_linklist *l)
{
    // The size is read once, so an invocation appended to this list by one of the messages is not
    // sent in this run.
    for (kiv_int32 i = 0, n = linklist_getsize(l); i < n; i++)
        invocation_invoke(static_cast<kiv_invocation *>(linklist_getindex(l, i)));
}

// Carries the match function and the new invocation through the single argument that
// linklist_findfirst passes to find_match.
struct FindArgs {
    kiv_invocation_matchfn match;
    kiv_invocation *fresh;
};

kiv_atom_long find_match(void *obj, void *arg)
{
    auto *a = static_cast<FindArgs *>(arg);
    return a->match(static_cast<kiv_invocation *>(obj), a->fresh) ? 1 : 0;
}

// Exchanges only the message, not the object headers. The recorded invocation keeps its address,
// so its place in the list and its index entry stay valid, while the other one leaves with the old
// atoms.
void swap_contents(kiv_invocation *a, kiv_invocation *b)
{
    std::swap(a->target, b->target);
    std::swap(a->selector, b->selector);
    std::swap(a->ac, b->ac);
    std::swap(a->av, b->av);
}

// ---- the manager ----

void manager_writer(void *m)
{
    undomanager_writehistory(static_cast<kiv_undomanager *>(m));
}

void *manager_make(void *owner)
{
    auto *m = static_cast<kiv_undomanager *>(object_alloc(g_manager));
    if (!m)
        return nullptr;
    m->owner = owner;
    m->undo = linklist_new();
    m->redo = linklist_new();
    m->logwriter = qelem_new(m, manager_writer);
    if (!m->undo || !m->redo || !m->logwriter) {
        freeobject(m);
        return nullptr;
    }
    return m;
}

void manager_free(kiv_undomanager *m)
{
    // The log writer's task is given the manager itself, so it is freed before the stacks are
    // taken apart.
    if (m->logwriter)
        qelem_free(m->logwriter);
    m->logwriter = nullptr;
    for (kiv_linklist **l : {&m->undo, &m->redo}) {
        if (*l)
            freeobject(*l);
        *l = nullptr;
    }
}

// Index 0 is the top of either stack; a null or empty list gives null.
kiv_undoable_command *top_of(kiv_linklist *l)
{
    return l && linklist_getsize(l) > 0 ? static_cast<kiv_undoable_command *>(linklist_getindex(l, 0)) : nullptr;
}

// Undo (undoing) or redo: the top of from runs its list and goes on top of to.
kiv_err step(kiv_undomanager *m, bool undoing)
{
    kiv_linklist *from = undoing ? m->undo : m->redo, *to = undoing ? m->redo : m->undo;
    kiv_undoable_command *c = top_of(from);
    if (!c)
        return KIV_ERR_GENERIC;
    // Takes the command out without freeing it, as it is still run and moved. While its messages
    // are sent it is on neither stack, so a push made by a target clears the redo stack without
    // freeing the running command.
    linklist_chuckindex(from, 0);
    unsigned char &count = undoing ? m->undoing : m->redoing;
    // Raised before the run so that targets asking undomanager_replaying get non-zero. It is a
    // count, and the former current command is put back below, so a nested run does not end the
    // outer one's state early.
    count++;
    void *was = m->current;
    m->current = c;
    run_list(undoing ? c->undolist : c->dolist);
    count--;
    m->current = was;
    linklist_insertindex(to, c, 0);
    undomanager_schedulehistory(m);
    return 0;
}

} // namespace

// ---- invocations ----

extern "C" KIV_EXPORT kiv_invocation *invocation_new(void *target, kiv_symbol *selector, kiv_atom_long ac,
                                                     const kiv_atom *av)
{
    return g_invocation ? static_cast<kiv_invocation *>(invocation_make(target, selector, ac, av)) : nullptr;
}

extern "C" KIV_EXPORT void invocation_invoke(kiv_invocation *inv)
{
    kiv_invocation *x = invocation_cast(inv);
    // A target is not owned and may be gone by the time of an undo, in which case the message is
    // dropped silently.
    if (!x || !x->target || !x->selector || object_isnogood(x->target))
        return;
    kiv_atom rv;
    object_method_typed(x->target, x->selector, x->ac, x->av, &rv);
}

extern "C" KIV_EXPORT kiv_invocation *invocation_clone(kiv_invocation *inv)
{
    kiv_invocation *x = invocation_cast(inv);
    if (!x)
        return nullptr;
    // Works on a copy of the atoms so that the source invocation never gives up its objects. The
    // target is shared with the clone, not cloned.
    std::vector<kiv_atom> copy(x->av, x->av + x->ac);
    if (!invocation_cloneobjects(kiv_atom_long(copy.size()), copy.data()))
        return nullptr;
    kiv_invocation *c = invocation_new(x->target, x->selector, kiv_atom_long(copy.size()), copy.data());
    // No invocation took over the cloned objects, so they are freed here.
    if (!c)
        for (kiv_atom &a : copy)
            if (a.type == KIV_A_OBJ && a.w.o)
                freeobject(a.w.o);
    return c;
}

bool invocation_cloneobjects(kiv_atom_long ac, kiv_atom *av)
{
    static kiv_symbol *s_clone = gensym("object_clone");
    // Checks every object before cloning the first, so an atom list with an object that has no
    // clone method fails without creating anything.
    for (kiv_atom_long i = 0; i < ac; i++)
        if (av[i].type == KIV_A_OBJ && (!av[i].w.o || object_isnogood(av[i].w.o) || !zgetfn(av[i].w.o, s_clone)))
            return false;
    std::vector<kiv_atom> made(av, av + ac);
    for (kiv_atom_long i = 0; i < ac; i++) {
        if (av[i].type != KIV_A_OBJ)
            continue;
        void *c = object_method(av[i].w.o, s_clone);
        if (!c) {
            // Entries of made below i hold clones, those from i on still the caller's objects, so
            // only the former are freed. With atoms A, 5, B and a failing clone of B, i is 2: the
            // clone of A is freed, 5 is skipped and B is left alone.
            for (kiv_atom_long j = 0; j < i; j++)
                if (made[size_t(j)].type == KIV_A_OBJ)
                    freeobject(made[size_t(j)].w.o);
            return false;
        }
        atom_setobj(&made[size_t(i)], c);
    }
    // av is written only once all clones exist, which is what leaves it unchanged on failure. The
    // original objects are not freed; they stay with whoever owned them.
    std::copy(made.begin(), made.end(), av);
    return true;
}

// ---- commands ----

extern "C" KIV_EXPORT kiv_undoable_command *undoable_command_new(const char *name)
{
    return g_command ? static_cast<kiv_undoable_command *>(command_make(name)) : nullptr;
}

extern "C" KIV_EXPORT void undoable_command_setname(kiv_undoable_command *x, const char *name)
{
    kiv_undoable_command *c = command_cast(x);
    if (!c)
        return;
    // Copied before the old name is freed: a failed allocation keeps the old name, and name may
    // point at the command's current one.
    char *copy = copy_text(name);
    if (!copy)
        return;
    sysmem_freeptr(c->name);
    c->name = copy;
}

extern "C" KIV_EXPORT void undoable_command_setcategory(kiv_undoable_command *x, kiv_symbol *category)
{
    if (kiv_undoable_command *c = command_cast(x))
        c->category = category ? category : gensym("");
}

// Takes inv on every path: it is recorded, or freed after a merge, or freed when the command or
// list does not fit. The caller must not use inv after the call.
extern "C" KIV_EXPORT void undoable_command_addinvocation(kiv_undoable_command *x, kiv_linklist *list,
                                                          kiv_atom_long flags, kiv_invocation *inv,
                                                          kiv_invocation_matchfn match, kiv_invocation_keyfn key)
{
    kiv_undoable_command *c = command_cast(x);
    if (!inv)
        return;
    if (!c || !list || (list != c->dolist && list != c->undolist)) {
        freeobject(inv);
        return;
    }
    const bool dolist = list == c->dolist;
    MergeIndex *index = nullptr;
    if (key) {
        void *&slot = dolist ? c->doindex : c->undoindex;
        if (!slot)
            slot = new MergeIndex;
        index = static_cast<MergeIndex *>(slot);
    }
    // Flag 1 suits both lists of one change. If a value goes from 10 to 20 to 30 and the match
    // function finds the steps equal, the do list takes the new contents and ends with "set 30",
    // while the undo list keeps its first entry, "set 10".
    const bool replace = (flags & 2) || ((flags & 1) && dolist);
    const kiv_atom_long k = key ? key(inv) : 0;
    kiv_invocation *equal = nullptr;
    bool search = match != nullptr;
    // A missing key counts as proof that nothing equal is recorded, so the key function must give
    // equal invocations equal keys. Different invocations may share a key: if the indexed one does
    // not match, the list is searched. Key 0 means no key and leads straight to the search.
    if (index && k != 0 && match) {
        auto it = index->find(k);
        if (it == index->end())
            search = false;
        else if (match(it->second, inv))
            equal = it->second, search = false;
    }
    if (search && !equal) {
        FindArgs a{match, inv};
        void *found = nullptr;
        linklist_findfirst(list, &found, find_match, &a);
        equal = static_cast<kiv_invocation *>(found);
    }
    if (equal) {
        if (replace)
            swap_contents(equal, inv);
        // After a swap this releases the replaced atoms; without one it releases the new ones.
        freeobject(inv);
        return;
    }
    // Both lists run from front to back, so changes A then B are stored as A, B for redo but as
    // undo B, undo A for undo.
    if (dolist)
        linklist_append(list, inv);
    else
        linklist_insertindex(list, inv, 0);
    // For a shared key the latest invocation takes the entry; the earlier one can then be found
    // only by the list search.
    if (index && k != 0)
        (*index)[k] = inv;
}

extern "C" KIV_EXPORT void undoable_command_addundo(kiv_undoable_command *c, kiv_invocation *inv)
{
    kiv_undoable_command *x = command_cast(c);
    // With an invalid command the call is still made with a null list, so that inv is freed there.
    undoable_command_addinvocation(x, x ? x->undolist : nullptr, 0, inv, nullptr, nullptr);
}

extern "C" KIV_EXPORT void undoable_command_adddo(kiv_undoable_command *c, kiv_invocation *inv,
                                                  kiv_invocation_matchfn match, kiv_invocation_keyfn key)
{
    kiv_undoable_command *x = command_cast(c);
    undoable_command_addinvocation(x, x ? x->dolist : nullptr, 2, inv, match, key);
}

extern "C" KIV_EXPORT void undoable_command_appenddoclone(kiv_undoable_command *c, kiv_invocation *inv)
{
    kiv_undoable_command *x = command_cast(c);
    if (!x)
        return;
    // The clone bypasses merging and is not entered in the index. If cloning fails, the do list
    // stays as it was.
    if (kiv_invocation *copy = invocation_clone(inv))
        linklist_append(x->dolist, copy);
}

extern "C" KIV_EXPORT void undoable_command_prependundo(kiv_undoable_command *c, kiv_undoable_command *other)
{
    kiv_undoable_command *x = command_cast(c), *o = command_cast(other);
    if (!x || !o)
        return;
    // Walks backwards because each clone goes to the front. With P, Q in other and X in c, the
    // list becomes Q, X and then P, Q, X. An invocation that cannot be cloned is left out.
    for (kiv_int32 i = linklist_getsize(o->undolist) - 1; i >= 0; i--)
        if (kiv_invocation *copy = invocation_clone(static_cast<kiv_invocation *>(linklist_getindex(o->undolist, i))))
            linklist_insertindex(x->undolist, copy, 0);
}

// Runs the list without moving the command or raising the undoing count. A caller whose targets
// must see replay mode brackets this with undomanager_setundoing.
extern "C" KIV_EXPORT void undoable_command_runundo(kiv_undoable_command *c)
{
    if (kiv_undoable_command *x = command_cast(c))
        run_list(x->undolist);
}

extern "C" KIV_EXPORT void undoable_command_runredo(kiv_undoable_command *c)
{
    if (kiv_undoable_command *x = command_cast(c))
        run_list(x->dolist);
}

// A later keyed recording starts with an empty index and so no longer merges with keyed
// invocations recorded before this call.
void undoable_command_freeindexes(kiv_undoable_command *c)
{
    for (void **slot : {&c->doindex, &c->undoindex}) {
        delete static_cast<MergeIndex *>(*slot);
        *slot = nullptr;
    }
}

// ---- the manager ----

extern "C" KIV_EXPORT kiv_undomanager *undomanager_new(void *owner)
{
    return g_manager ? static_cast<kiv_undomanager *>(manager_make(owner)) : nullptr;
}

// The manager takes the command, which must not already be on a stack. If either argument is
// invalid, nothing happens and the command stays with the caller.
extern "C" KIV_EXPORT void undomanager_push(kiv_undomanager *x, kiv_undoable_command *cmd)
{
    kiv_undomanager *m = manager_cast(x);
    kiv_undoable_command *c = command_cast(cmd);
    if (!m || !c)
        return;
    c->serial = ++m->serial;
    linklist_insertindex(m->undo, c, 0);
    // a freed redo entry at or below the saved serial was the way back to the
    // saved state: replaying the new branch onto the file would be wrong
    const int64_t saved = undomanager_patchersaved(m);
    // Must come before the clear, as it reads the entries about to be freed. With serials 1 to 3,
    // saved at 3 and undone twice, redo holds 2 and 3; the new command gets 4, and since 2 <= 3
    // the saved state is marked lost. Saved at 1, neither entry qualifies.
    for (kiv_int32 i = 0, n = linklist_getsize(m->redo); i < n; i++) {
        auto *r = static_cast<kiv_undoable_command *>(linklist_getindex(m->redo, i));
        if (r && r->serial <= saved) {
            m->savedlost = 1;
            m->lostsaved = saved;
            break;
        }
    }
    linklist_clear(m->redo);
    undomanager_schedulehistory(m);
}

extern "C" KIV_EXPORT kiv_err undomanager_undo(kiv_undomanager *x)
{
    kiv_undomanager *m = manager_cast(x);
    return m ? step(m, true) : KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT kiv_err undomanager_redo(kiv_undomanager *x)
{
    kiv_undomanager *m = manager_cast(x);
    return m ? step(m, false) : KIV_ERR_GENERIC;
}

// The text belongs to the command and is valid only until that command is renamed or freed, for
// example by a push that clears the redo stack.
extern "C" KIV_EXPORT const char *undomanager_topundoname(kiv_undomanager *x)
{
    kiv_undomanager *m = manager_cast(x);
    kiv_undoable_command *c = m ? top_of(m->undo) : nullptr;
    return c && c->name ? c->name : "";
}

extern "C" KIV_EXPORT const char *undomanager_topredoname(kiv_undomanager *x)
{
    kiv_undomanager *m = manager_cast(x);
    kiv_undoable_command *c = m ? top_of(m->redo) : nullptr;
    return c && c->name ? c->name : "";
}

extern "C" KIV_EXPORT kiv_symbol *undomanager_topundocategory(kiv_undomanager *x)
{
    kiv_undomanager *m = manager_cast(x);
    kiv_undoable_command *c = m ? top_of(m->undo) : nullptr;
    return c && c->category ? c->category : gensym("");
}

extern "C" KIV_EXPORT kiv_symbol *undomanager_topredocategory(kiv_undomanager *x)
{
    kiv_undomanager *m = manager_cast(x);
    kiv_undoable_command *c = m ? top_of(m->redo) : nullptr;
    return c && c->category ? c->category : gensym("");
}

extern "C" KIV_EXPORT int64_t undomanager_topserialnumber(kiv_undomanager *x)
{
    kiv_undomanager *m = manager_cast(x);
    if (!m)
        return 0;
    // With serials 3, 2, 1 on the undo stack this gives 3, and 2 after one undo, so the number
    // follows the document's state and not the count of commits.
    kiv_undoable_command *top = top_of(m->undo);
    return top ? top->serial : m->savedserial;
}

extern "C" KIV_EXPORT kiv_atom_long undomanager_canundo(kiv_undomanager *x)
{
    kiv_undomanager *m = manager_cast(x);
    return m && linklist_getsize(m->undo) > 0;
}

extern "C" KIV_EXPORT kiv_atom_long undomanager_canredo(kiv_undomanager *x)
{
    kiv_undomanager *m = manager_cast(x);
    return m && linklist_getsize(m->redo) > 0;
}

extern "C" KIV_EXPORT kiv_atom_long undomanager_replaying(kiv_undomanager *x)
{
    kiv_undomanager *m = manager_cast(x);
    return m && (m->undoing || m->redoing);
}

extern "C" KIV_EXPORT kiv_atom_long undomanager_isrestoring(kiv_undomanager *x)
{
    kiv_undomanager *m = manager_cast(x);
    return m && m->restoring;
}

extern "C" KIV_EXPORT kiv_undoable_command *undomanager_current(kiv_undomanager *x)
{
    kiv_undomanager *m = manager_cast(x);
    return m ? static_cast<kiv_undoable_command *>(m->current) : nullptr;
}

void undomanager_setundoing(kiv_undomanager *x, bool on)
{
    // Lowering stops at 0, so an unmatched call with false cannot wrap the unsigned count and
    // leave the manager in replay mode.
    if (kiv_undomanager *m = manager_cast(x))
        m->undoing = on ? m->undoing + 1 : (m->undoing ? m->undoing - 1 : 0);
}

// Does not check the class of m, so callers pass a manager they have already validated.
void undomanager_schedulehistory(kiv_undomanager *m)
{
    if (m && m->logwriter)
        qelem_set(m->logwriter);
}

kiv_err undomanager_classinit()
{
    // Makes a repeated call harmless: the classes are registered once.
    if (g_manager)
        return 0;
    kiv_class *m = class_new("undomanager", kmeth(manager_make), kmeth(manager_free), sizeof(kiv_undomanager),
                             nullptr, KIV_A_CANT, 0);
    kiv_class *i = class_new("invocation", kmeth(invocation_make), kmeth(invocation_free), sizeof(kiv_invocation),
                             nullptr, KIV_A_CANT, 0);
    kiv_class *c = class_new("undoable_command", kmeth(command_make), kmeth(command_free),
                             sizeof(kiv_undoable_command), nullptr, KIV_A_CANT, 0);
    if (!m || !i || !c) {
        for (kiv_class *k : {m, i, c})
            if (k)
                class_free(k);
        return KIV_ERR_OUT_OF_MEM;
    }
    class_addmethod(i, kmeth(invocation_m_invoke), "invoke", 0);
    // invocation_cloneobjects looks for this method name, so an invocation held as an object atom
    // can itself be cloned.
    class_addmethod(i, kmeth(invocation_m_clone), "object_clone", KIV_A_CANT, 0);
    kiv_symbol *nobox = gensym("nobox");
    for (kiv_class *k : {m, i, c})
        if (kiv_err e = class_register(nobox, k); e != 0)
            return e;
    // Published only after all three registrations succeed, so no constructor here can work with a
    // half-registered set.
    g_manager = m;
    g_invocation = i;
    g_command = c;
    return 0;
}
