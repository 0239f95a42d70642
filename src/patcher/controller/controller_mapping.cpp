// The undoable parameter-mapping commands of the controller: creating,
// deleting and updating one mapping, and replacing the whole mapping state
// of the top-level patcher. Each records its inverse in category
// "parameter_map" and hands the change to the parameter map.
#include "patcher/controller/jpatchercontroller.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_parametermap.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "patcher/undo/undomanager.h"

#include <vector>

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

kiv_dictionary *dictionary_at(kiv_atom_long ac, kiv_atom *av, kiv_atom_long i)
{
    // The type is tested before the object pointer is read, as the atom may hold a number. A
    // missing argument, a dead object or an object of another class gives null, so handlers can
    // test one result: asking for index 1 of a single argument returns null.
    if (i >= ac || av[i].type != KIV_A_OBJ || !av[i].w.o || object_isnogood(av[i].w.o) ||
        object_classname(av[i].w.o) != S("dictionary"))
        return nullptr;
    return reinterpret_cast<kiv_dictionary *>(av[i].w.o);
}

// An invocation of selector with fresh clones of the dictionaries.
kiv_invocation *with_clones(kiv_jpatchercontroller *c, const char *selector,
                            const std::vector<kiv_dictionary *> &dicts)
{
    // Clones are needed because the recorded message outlives the call while the originals stay
    // with the caller. m_mapping_state, for one, frees its snapshot right after recording it.
    std::vector<kiv_atom> av(dicts.size());
    for (size_t i = 0; i < dicts.size(); i++)
        atom_setobj(&av[i], dictionary_clone(dicts[i]));
    return controller_invocation(c, selector, kiv_atom_long(av.size()), av.data());
}

// Opens the command's transaction with its category and puts the inverse first.
bool open(kiv_jpatchercontroller *c, const char *name, const char *undosel, const std::vector<kiv_dictionary *> &undo)
{
    // The result tells close whether there is a transaction to finish. When nothing is being
    // recorded it is false, and the change is still carried out by the caller.
    if (!controller_recording(c))
        return false;
    controller_open_table(c, name);
    if (!c->transaction)
        return false;
    undoable_command_setcategory(c->transaction, S("parameter_map"));
    // Inverses go in at the front while close appends to the do list. If commands A and B share a
    // transaction, the do list reads A, B and the undo list reads inverse of B, inverse of A.
    linklist_insertindex(c->transaction->undolist, with_clones(c, undosel, undo), 0);
    return true;
}

void close(kiv_jpatchercontroller *c, bool opened, const char *dosel, const std::vector<kiv_dictionary *> &done)
{
    if (!opened)
        return;
    // The clones made here are separate from those on the undo list, so the two lists share no
    // dictionary.
    if (c->transaction)
        linklist_append(c->transaction->dolist, with_clones(c, dosel, done));
    jpatchercontroller_endtransaction(c);
}

kiv_atom_long create_or_delete(kiv_jpatchercontroller *c, bool create, kiv_dictionary *d, bool apply)
{
    // Null arrives here from a failed controller_cast or dictionary_at, which is why the callers
    // pass their results on untested.
    if (!c || !d)
        return -1;
    const char *sel = create ? "mapping_create" : "mapping_delete";
    // Creating and deleting undo one another with the same dictionary, so the inverse differs in
    // its selector alone.
    const char *inverse = create ? "mapping_delete" : "mapping_create";
    const bool opened = open(c, sel, inverse, {d});
    kiv_atom_long r = 0;
    // Without apply only the history entry is made: the parameter map is not called and the result
    // stays 0.
    if (apply)
        r = create ? parameter_map_createfromdictionary(c->patcher, d)
                   : parameter_map_deletefromdictionary(c->patcher, d);
    close(c, opened, sel, {d});
    return r;
}

void *m_mapping_create(kiv_jpatchercontroller *c, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    return controller_status(rv, create_or_delete(c, true, dictionary_at(ac, av, 0), true));
}

void *m_mapping_delete(kiv_jpatchercontroller *c, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    return controller_status(rv, create_or_delete(c, false, dictionary_at(ac, av, 0), true));
}

void *m_mapping_update(kiv_jpatchercontroller *c, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    kiv_dictionary *a = dictionary_at(ac, av, 0), *b = dictionary_at(ac, av, 1);
    if (!a || !b)
        return controller_status(rv, -1);
    // The undo message has the same selector with its two dictionaries swapped. An update from a
    // to b is thus undone by an update from b to a.
    const bool opened = open(c, "mapping_update", "mapping_update", {b, a});
    const kiv_atom_long r = parameter_map_updatefromdictionaries(c->patcher, a, b);
    close(c, opened, "mapping_update", {a, b});
    return controller_status(rv, r);
}

void *m_mapping_state(kiv_jpatchercontroller *c, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    kiv_dictionary *s = dictionary_at(ac, av, 0);
    if (!s)
        return controller_status(rv, -1);
    // Replacing a whole state has no inverse command of its own, so the present state is written
    // out before anything changes and serves as the undo message's argument.
    kiv_dictionary *present = dictionary_new();
    parameter_map_todictionary(c->patcher, present);
    const bool opened = open(c, "mapping_state", "mapping_state", {present});
    // Can go at once: if a transaction was opened it holds a clone, and otherwise nothing refers
    // to it.
    freeobject(present);
    kiv_atom_long r = 0;
    // The state is loaded only when this patcher is its own top patcher. In any other one the map
    // is left alone and r stays 0.
    if (jpatcher_get_toppatcher(c->patcher) == c->patcher) {
        // Comes before the load, so that there is a map for the state to go into.
        parameter_map_ensure(c->patcher);
        r = parameter_map_fromdictionary(c->patcher, s, 1);
    }
    close(c, opened, "mapping_state", {s});
    return controller_status(rv, r);
}

kiv_atom_long send(void *x, const char *selector, kiv_dictionary *a, kiv_dictionary *b)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    if (!c || !a)
        return -1;
    kiv_atom av[2];
    atom_setobj(av, a);
    // The second atom is set even if b is null, but the count passed below is then 1, so the
    // handler does not see it.
    atom_setobj(av + 1, b);
    kiv_atom r;
    // Starts at -1, so a message that nobody answers is reported as a failure.
    atom_setlong(&r, -1);
    // Goes through the typed message rather than calling the handler directly, so these functions
    // and a sender of the message by name take the same path.
    object_method_typed(c, S(selector), b ? 2 : 1, av, &r);
    return atom_getlong(&r);
}

} // namespace

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_mapping_create(void *controller, kiv_dictionary *d, char apply)
{
    return create_or_delete(controller_cast(controller), true, d, apply != 0);
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_mapping_delete(void *controller, kiv_dictionary *d, char apply)
{
    return create_or_delete(controller_cast(controller), false, d, apply != 0);
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_sendmappingstate(void *controller, kiv_dictionary *state)
{
    return send(controller, "mapping_state", state, nullptr);
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_sendmappingupdate(void *controller, kiv_dictionary *old,
                                                                         kiv_dictionary *updated)
{
    // Both dictionaries are needed; with one alone, send would drop the second argument from the
    // message.
    return updated ? send(controller, "mapping_update", old, updated) : -1;
}

void controller_mapping_register(kiv_class *k)
{
    // These names are also the selectors written into the undo and do lists, so renaming one here
    // means renaming it in the handlers that record it, or recorded entries would no longer find
    // their method.
    class_addmethod(k, kmeth(m_mapping_create), "mapping_create", KIV_A_GIMMEBACK, 0);
    class_addmethod(k, kmeth(m_mapping_delete), "mapping_delete", KIV_A_GIMMEBACK, 0);
    class_addmethod(k, kmeth(m_mapping_update), "mapping_update", KIV_A_GIMMEBACK, 0);
    class_addmethod(k, kmeth(m_mapping_state), "mapping_state", KIV_A_GIMMEBACK, 0);
}
