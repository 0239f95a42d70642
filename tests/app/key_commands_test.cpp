// The receiver's key commands: definitions per context and their argument
// order, instructions, the class a command inserts, and whether a command
// applies in a class name space; the debugger's step commands.
#include "app_test_util.h"

#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_receiver.h>

#include "kernel/builtin.h"

#include <cstdint>
#include <string>

namespace {

using namespace apptest;

// A class of the "box" name space for commands to insert.
kiv_class *dial_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("kct_dial", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

// A typed call with a result: the result as text ("" for the empty symbol,
// "<none>" when the result is no symbol and no object, else the atoms of
// the atom array).
std::string lookup(const char *selector, const std::string &words)
{
    kivtest::Atoms a(words);
    kiv_atom r;
    atom_setlong(&r, -99);
    object_method_typed(app(), S(selector), a.count(), a.data(), &r);
    if (r.type == KIV_A_SYM)
        return r.w.s->name;
    if (r.type != KIV_A_OBJ || !r.w.o || object_classname(r.w.o) != S("atomarray"))
        return "<none>";
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    atomarray_getatoms(reinterpret_cast<kiv_atomarray *>(r.w.o), &ac, &av);
    return text_of(S("list"), ac, av);
}

class KeyCommandTable : public Receiver {
protected:
    void SetUp() override
    {
        Receiver::SetUp();
        dial_class();
    }
};

} // namespace

TEST_F(KeyCommandTable, DefinitionsAreFoundByContextThenCommand)
{
    const struct Step {
        const char *selector, *words;
        const char *lookup; // then "lookupcommand" with these words
        const char *answer;
    } steps[] = {
        {"definecommand", "kctA patcher", "patcher kctA", ""}, // two atoms: nothing
        {"definecommand", "kctA patcher insertobj kct_dial @size 3", "patcher kctA",
         "list 3 0 insertobj kct_dial @size 3"},
        {nullptr, nullptr, "kctA patcher", ""},      // the context comes first in a lookup
        {nullptr, nullptr, "patcher", ""},           // fewer than two atoms
        {nullptr, nullptr, "dsp kctA", ""},          // another context
        {"definecommand", "kctA dsp zoomkey", "dsp kctA", "list 0 0 zoomkey"},
        {nullptr, nullptr, "patcher kctA", "list 3 0 insertobj kct_dial @size 3"},
        {"definecommand", "kctA patcher nothing", "patcher kctA", "list 0 0 nothing"}, // replaced
        {"definecommand", "kctB patcher 5 x", "patcher kctB", ""}, // the action is no name
    };
    for (const Step &s : steps) {
        if (s.selector)
            send(s.selector, s.words);
        EXPECT_EQ(lookup("lookupcommand", s.lookup), s.answer) << (s.words ? s.words : "") << " / " << s.lookup;
    }
}

TEST_F(KeyCommandTable, InstructionsBelongToOneDefinition)
{
    EXPECT_EQ(lookup("lookupcommandinstructions", "patcher kctI"), "");
    send("definecommandinstructions", "patcher kctI early"); // no definition yet: kept nowhere
    send("definecommand", "kctI patcher keycommandmenu");
    EXPECT_EQ(lookup("lookupcommandinstructions", "patcher kctI"), "");
    send("definecommandinstructions", "patcher kctI");      // two atoms: nothing
    EXPECT_EQ(lookup("lookupcommandinstructions", "patcher kctI"), "");
    send("definecommandinstructions", "patcher kctI opens_the_menu");
    EXPECT_EQ(lookup("lookupcommandinstructions", "patcher kctI"), "opens_the_menu");
    EXPECT_EQ(lookup("lookupcommandinstructions", "kctI patcher"), "");
    send("definecommand", "kctI patcher zoomkey"); // a new definition has none of its own
    EXPECT_EQ(lookup("lookupcommandinstructions", "patcher kctI"), "");
}

TEST_F(KeyCommandTable, AnInsertingCommandIsFoundByItsClass)
{
    EXPECT_EQ(jcommand_lookup_insertobj(S("kct_gauge")), nullptr);
    EXPECT_EQ(jcommand_lookup_insertobj(nullptr), nullptr);
    send("definecommand", "kctG patcher insertobj kct_gauge");
    EXPECT_EQ(jcommand_lookup_insertobj(S("kct_gauge")), S("kctG"));
    send("definecommand", "kctH patcher zoomkey kct_meter"); // another action records nothing
    EXPECT_EQ(jcommand_lookup_insertobj(S("kct_meter")), nullptr);
    send("definecommand", "kctF dsp insertobj kct_gauge"); // the latest one
    EXPECT_EQ(jcommand_lookup_insertobj(S("kct_gauge")), S("kctF"));
}

TEST_F(KeyCommandTable, ACommandAppliesByItsActionAndTheNameSpace)
{
    const struct Case {
        const char *definition; // the atoms of the atom array
        const char *registry;   // null for none
        kiv_atom_long applies;
    } cases[] = {
        {"0 0 keycommandmenu", "dsp", 1},
        {"0 0 zoomkey", nullptr, 1},
        {"1 0 insertobj kct_dial", "box", 1},
        {"1 0 insertobj kct_nosuchclass", "box", 0}, // a missing class, even in "box"
        {"1 0 insertobj kct_dial", "nobox", 0},
        {"1 0 insertobj kct_dial", nullptr, 0},
        {"0 0 insertobj", "box", 0},
        {"1 0 insertobj 7", "box", 0},
        {"0 0 presentation", "box", 1},
        {"0 0 presentation", "dsp", 0},
        {"0 0", "box", 0},
    };
    for (const Case &c : cases) {
        kivtest::Atoms a(c.definition);
        kiv_atomarray *d = atomarray_new(a.count(), a.data());
        kiv_symbol *r = c.registry ? S(c.registry) : nullptr;
        EXPECT_EQ(command_isavailable(d, r), c.applies) << c.definition << " in " << (c.registry ? c.registry : "-");
        EXPECT_EQ(keycommand_applies(d, r), c.applies) << c.definition;
        freeobject(d);
    }
    EXPECT_EQ(command_isavailable(nullptr, S("box")), 0);
}

TEST_F(KeyCommandTable, TheStepCommandsAreEnabledWhileTheDebuggerHoldsExecution)
{
    auto update = [](const char *command) {
        kiv_atom_long state = 0;
        return kiv_atom_long(reinterpret_cast<intptr_t>(object_method(app(), S("updatecommand"), S(command), &state)));
    };
    for (int paused : {1, 0}) {
        kernel_debuggerpaused_set(paused);
        for (const char *c : {"tracestep", "tracecontinue", "traceabort"})
            EXPECT_EQ(update(c), paused) << c;
        EXPECT_EQ(update("tracepause"), 0) << "no message tracing";
    }
}
