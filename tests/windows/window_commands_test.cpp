// The window's commands: a command of the command table that the window
// object has no method for reaches its command target as "command"; any
// other message it does not know stays an error.
#include "jwind_test_util.h"

#include <kiv/kiv_jmenu.h>

#include "kiv_test_console.h"

using namespace jwtest;

namespace {

// A command target that writes down each "command" it is given.
struct Target {
    kiv_object ob;
    std::vector<std::string> *log;
};

void *target_command(Target *t, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    std::string line;
    for (kiv_atom_long i = 0; i < ac; i++) {
        line += i ? " " : "";
        line += av[i].type == KIV_A_SYM ? std::string(atom_getsym(av + i)->name)
                                        : std::to_string(atom_getlong(av + i));
    }
    t->log->push_back(line);
    return nullptr;
}

void target_free(Target *t)
{
    delete t->log;
}

kiv_class *target_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("jwtest_commandtarget", nullptr, kmeth(target_free), sizeof(Target), nullptr, 0);
        class_addmethod(k, kmeth(target_command), "command", KIV_A_GIMME, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

} // namespace

TEST(WindowCommands, ACommandTheWindowLacksGoesToItsCommandTarget)
{
    kivtest::ensure_kernel();
    jmenu_init();
    for (const char *name : {"wctest_undo", "wctest_find"})
        jcommand_new(S(name), S(name), S("window"), nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr,
                     nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    void *p = kivtest::new_patcher(nullptr);
    View *v = make_view(p);
    ASSERT_NE(v->wind, nullptr);
    auto *t = static_cast<Target *>(object_alloc(target_class()));
    t->log = new std::vector<std::string>;
    object_attr_setobj(v->wind, S("commandtarget"), t);

    const struct {
        const char *selector;
        std::vector<std::string> log; // what the target heard
        int errors;
    } cases[] = {
        {"wctest_undo", {"wctest_undo 4104"}, 0},
        {"wctest_find", {"wctest_find 4104"}, 0},
        {"wctest_nocommand", {}, 1},
    };
    for (const auto &c : cases) {
        t->log->clear();
        kivtest::ConsoleMark m;
        kiv_atom id;
        atom_setlong(&id, 4104);
        object_method_typed(v->wind, S(c.selector), 1, &id, nullptr);
        EXPECT_EQ(*t->log, c.log) << c.selector;
        EXPECT_EQ(m.count("doesn't understand"), c.errors) << c.selector;
    }
    // with no command target nothing is sent, and the window says so
    object_attr_setobj(v->wind, S("commandtarget"), nullptr);
    t->log->clear();
    kivtest::ConsoleMark m;
    object_method_typed(v->wind, S("wctest_undo"), 0, nullptr, nullptr);
    EXPECT_TRUE(t->log->empty());
    EXPECT_EQ(m.count("doesn't understand"), 1);
    free_view(v);
    object_free(t);
    object_free(p);
}
