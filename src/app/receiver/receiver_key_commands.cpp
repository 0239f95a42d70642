// The receiver's key commands: the table of commands defined per context
// ("definecommand", "lookupcommand"), their instructions, the classes that
// commands insert, and whether a command applies in a class name space.
//
// A definition is an atom array: the count of the action's arguments, 0,
// the action, then its arguments. The table is made on the first definition
// and lives for the process; a definition given again replaces the old one,
// which is freed with its instructions.
#include "app/receiver/receiver_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_receiver.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"

#include <mutex>
#include <new>
#include <unordered_map>

using namespace kiv::app;

namespace {

kiv_symbol *sym(const char *t)
{
    return gensym(t);
}

struct CommandTable {
    // context -> command -> definition
    std::unordered_map<kiv_symbol *, std::unordered_map<kiv_symbol *, kiv_atomarray *>> contexts;
    std::unordered_map<kiv_symbol *, kiv_symbol *> inserts;          // class name -> command
    std::unordered_map<kiv_atomarray *, kiv_symbol *> instructions; // definition -> instructions
};

std::mutex g_lock;
CommandTable *g_table = nullptr; // made on the first definition, lives for the process

// The definition of a command in a context, or null (under the lock).
kiv_atomarray *find(kiv_symbol *context, kiv_symbol *command)
{
    if (!g_table)
        return nullptr;
    auto c = g_table->contexts.find(context);
    if (c == g_table->contexts.end())
        return nullptr;
    auto d = c->second.find(command);
    return d == c->second.end() ? nullptr : d->second;
}

// A name: a symbol or a string, else null.
kiv_symbol *name_of(const kiv_atom *a)
{
    if (a->type != KIV_A_SYM && !atomisstring(a))
        return nullptr;
    return atom_namesym(a);
}

// "definecommand" command context action arguments...
void *m_definecommand(kiv_app *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 3 || !av)
        return nullptr;
    kiv_symbol *command = name_of(av), *context = name_of(av + 1), *action = name_of(av + 2);
    if (!command || !context || !action)
        return nullptr;
    // as long as the message: count, 0, action, then the arguments as they came
    kiv_atomarray *definition = atomarray_new(ac, av);
    kiv_atom_long n = 0;
    kiv_atom *d = nullptr;
    if (!definition || atomarray_getatoms(definition, &n, &d) != 0 || n != ac) {
        if (definition)
            freeobject(definition);
        return nullptr;
    }
    atom_setlong(d, ac - 3);
    atom_setlong(d + 1, 0);
    atom_setsym(d + 2, action);
    kiv_atomarray *old = nullptr;
    bool stored = false;
    try {
        std::lock_guard<std::mutex> g(g_lock);
        if (!g_table)
            g_table = new CommandTable;
        kiv_atomarray *&slot = g_table->contexts[context][command];
        old = slot;
        slot = definition;
        stored = true;
        if (old)
            g_table->instructions.erase(old);
        if (kiv_symbol *cls = action == sym("insertobj") && ac > 3 ? name_of(av + 3) : nullptr)
            g_table->inserts[cls] = command;
    } catch (const std::bad_alloc &) {
        error("definecommand: out of memory for %s", command->name);
    }
    if (!stored)
        freeobject(definition);
    if (old)
        freeobject(old);
    return nullptr;
}

// The definition named by the first two atoms (context, command), or null;
// under g_lock.
kiv_atomarray *named_definition(kiv_atom_long ac, kiv_atom *av)
{
    kiv_symbol *context = ac >= 2 && av ? name_of(av) : nullptr, *command = context ? name_of(av + 1) : nullptr;
    return context && command ? find(context, command) : nullptr;
}

// "definecommandinstructions" context command instructions
void *m_definecommandinstructions(kiv_app *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 3 || !av)
        return nullptr;
    kiv_symbol *instructions = name_of(av + 2);
    if (!instructions)
        return nullptr;
    std::lock_guard<std::mutex> g(g_lock);
    if (kiv_atomarray *d = named_definition(ac, av))
        g_table->instructions[d] = instructions;
    return nullptr;
}

// "lookupcommand" context command: the definition as an object atom, else
// the empty symbol.
void *m_lookupcommand(kiv_app *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    kiv_atomarray *d = nullptr;
    {
        std::lock_guard<std::mutex> g(g_lock);
        d = named_definition(ac, av);
    }
    if (rv) {
        if (d)
            atom_setobj(rv, d);
        else
            atom_setsym(rv, sym(""));
    }
    return nullptr;
}

// "lookupcommandinstructions" context command: the instructions symbol,
// else the empty symbol.
void *m_lookupcommandinstructions(kiv_app *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    kiv_symbol *found = nullptr;
    {
        std::lock_guard<std::mutex> g(g_lock);
        if (kiv_atomarray *d = named_definition(ac, av)) {
            auto i = g_table->instructions.find(d);
            if (i != g_table->instructions.end())
                found = i->second;
        }
    }
    if (rv)
        atom_setsym(rv, found ? found : sym(""));
    return nullptr;
}

const Method kMethods[] = {
    {"definecommand", kmeth(m_definecommand), {G}, Doc::Sticky},
    {"definecommandinstructions", kmeth(m_definecommandinstructions), {G}, Doc::Sticky},
    {"lookupcommand", kmeth(m_lookupcommand), {GB}, Doc::Sticky},
    {"lookupcommandinstructions", kmeth(m_lookupcommandinstructions), {GB}, Doc::Sticky},
};

} // namespace

namespace kiv::app {

std::span<const Method> key_command_methods()
{
    return kMethods;
}

} // namespace kiv::app

extern "C" KIV_EXPORT kiv_atom_long command_isavailable(kiv_atomarray *definition, kiv_symbol *registry)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (!definition || atomarray_getatoms(definition, &ac, &av) != 0 || ac < 3 || !av || av[2].type != KIV_A_SYM)
        return 0;
    kiv_symbol *action = atom_getsym(av + 2);
    if (action == sym("keycommandmenu") || action == sym("zoomkey"))
        return 1;
    // a class that is not there is never inserted, whatever the name space
    if (action == sym("insertobj"))
        return registry && ac > 3 && av[3].type == KIV_A_SYM && class_findbyname(registry, atom_getsym(av + 3)) ? 1 : 0;
    return registry == sym("box") ? 1 : 0;
}

extern "C" KIV_EXPORT kiv_atom_long keycommand_applies(kiv_atomarray *definition, kiv_symbol *registry)
{
    return command_isavailable(definition, registry);
}

extern "C" KIV_EXPORT kiv_symbol *jcommand_lookup_insertobj(kiv_symbol *classname)
{
    std::lock_guard<std::mutex> g(g_lock);
    if (!g_table || !classname)
        return nullptr;
    auto i = g_table->inserts.find(classname);
    return i == g_table->inserts.end() ? nullptr : i->second;
}
