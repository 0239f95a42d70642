// The legacy class interface, the order of freeobject's steps, quit tasks,
// the legacy object calls, global symbols, the random generator, key state
// and class extras.
#include <gtest/gtest.h>

#include <kiv/kiv_attr.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_globalsymbol.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_sysmem.h>

#include "attr_test_util.h"
#include "kernel/objects/obex_private.h"

#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace attrtest;

namespace {

std::vector<std::string> g_log;

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        quiet();
        g_log.clear();
    }
};

void *m_noop(void *)
{
    return nullptr;
}

// ---- freeobject order ----

struct Logged {
    kiv_object ob;
    const char *tag;
};

void *logged_notify(Logged *x, kiv_symbol *, kiv_symbol *msg, void *, void *)
{
    g_log.push_back(std::string(x->tag) + " hears " + msg->name);
    return nullptr;
}

void logged_free(Logged *x)
{
    g_log.push_back(std::string(x->tag) + " free");
}

void logged_super_free(Logged *x)
{
    g_log.push_back(std::string(x->tag) + " super free");
}

kiv_class *logged_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("lifetest_logged", nullptr, kmeth(logged_free), sizeof(Logged), nullptr, 0);
        class_addmethod(k, kmeth(logged_notify), "notify", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

Logged *logged(const char *tag)
{
    auto *x = static_cast<Logged *>(object_alloc(logged_class()));
    x->tag = tag;
    return x;
}

void quit_a(void *arg)
{
    g_log.push_back(std::string("A ") + static_cast<const char *>(arg));
}

void quit_b(void *arg)
{
    g_log.push_back(std::string("B ") + static_cast<const char *>(arg));
    // A task may install another one while the tasks run.
    if (std::string(static_cast<const char *>(arg)) == "first")
        quittask_install(quit_a, const_cast<char *>("late"));
}

// ---- legacy classes ----

void *legacy_new()
{
    return nullptr;
}

// ---- commands ----

kiv_atom_long cmd_fn(void *, kiv_symbol *cmd, kiv_atom_long ac, kiv_atom *, kiv_atom *)
{
    g_log.push_back(std::string("cmd ") + cmd->name + " " + std::to_string(ac));
    return 7;
}

kiv_atom_long enable_fn(void *, kiv_symbol *)
{
    return 1;
}

} // namespace

TEST_F(Lifecycle, FreeobjectRunsItsStepsInOrder)
{
    kiv_class *super = class_new("lifetest_super", nullptr, kmeth(logged_super_free), sizeof(Logged), nullptr, 0);
    kiv_class *sub = class_new("lifetest_sub", nullptr, kmeth(logged_free), sizeof(Logged), nullptr, 0);
    class_addmethod(super, kmeth(logged_notify), "notify", KIV_A_CANT, 0);
    class_register(S("nobox"), super);
    class_subclass(super, sub);
    class_register(S("nobox"), sub);
    auto *x = static_cast<Logged *>(object_alloc(sub));
    x->tag = "x";
    Logged *client = logged("client");
    Logged *owned = logged("owned");
    object_register(S("nobox"), S("lifetest_x"), x);
    object_attach(S("nobox"), S("lifetest_x"), client);
    object_obex_store(x, S("owned"), owned);
    ASSERT_NE(static_cast<kiv_object *>(static_cast<void *>(x))->o_inlet, nullptr) << "placeholder holds the obex";

    freeobject(x);
    const std::vector<std::string> expect = {"client hears willfree", "client hears free", "x free", "x super free",
                                             "owned free"};
    EXPECT_EQ(g_log, expect);
    EXPECT_EQ(object_findregistered(S("nobox"), S("lifetest_x")), nullptr);
    EXPECT_EQ(object_within_freeobject_count(), 0);
    freeobject(client);
}

TEST_F(Lifecycle, FreeobjectRefusesBadPointers)
{
    Logged *x = logged("gone");
    freeobject(x);
    console_lines_clear();
    freeobject(x);
    EXPECT_TRUE(console_has("freeobject: ") && console_has(": bad object"));
    int on_stack = 0;
    freeobject(&on_stack);
    EXPECT_EQ(console_texts().size(), 2u);
}

TEST_F(Lifecycle, QuitTasksRunNewestFirst)
{
    quittask_install(quit_a, const_cast<char *>("first"));
    quittask_install(quit_b, const_cast<char *>("first"));
    quittask_install(quit_a, const_cast<char *>("x"));
    quittask_install(quit_a, const_cast<char *>("y"));
    quittask_remove2(quit_a, const_cast<char *>("nothing"));
    quittask_remove2(quit_a, const_cast<char *>("x"));
    quittask_install(quit_b, const_cast<char *>("gone"));
    quittask_remove(quit_b);
    quittask_runall();
    const std::vector<std::string> expect = {"A y", "B first", "A late", "A first"};
    EXPECT_EQ(g_log, expect);
    g_log.clear();
    quittask_runall();
    EXPECT_TRUE(g_log.empty());
}

TEST_F(Lifecycle, LegacyClassDefinition)
{
    kiv_messlist newentry{};
    void *classvar = nullptr;
    classdef_begin(&newentry, S("lifetest_legacy"), 0, S("lifetest_legacy"));
    setup(&classvar, kmeth(legacy_new), nullptr, sizeof(kiv_object), nullptr, KIV_A_OPTLONG, KIV_A_OPTSYM, 0);
    addmess(kmeth(m_noop), "one", KIV_A_LONG, 0);
    addmess(kmeth(m_noop), "two", KIV_A_GIMME, 0);
    addbang(kmeth(m_noop));
    EXPECT_EQ(classdef_end(nullptr), 0);
    ASSERT_NE(classvar, nullptr);
    auto *list = static_cast<kiv_messlist *>(classvar);
    auto *c = reinterpret_cast<kiv_class *>(list[0].m_sym);
    ASSERT_NE(c, nullptr);
    // The class, the three methods in order, the box's "sendbox", the terminator.
    EXPECT_EQ(c->c_messcount, 6);
    EXPECT_EQ(list[1].m_sym, S("one"));
    EXPECT_EQ(list[2].m_sym, S("two"));
    EXPECT_EQ(list[3].m_sym, S("bang"));
    EXPECT_EQ(list[4].m_sym, S("sendbox"));
    EXPECT_EQ(list[5].m_sym, nullptr);
    EXPECT_TRUE(c->c_flags & KIV_CLASS_NOATTR);
    EXPECT_EQ(newentry.m_type[0], KIV_A_OPTLONG);
    EXPECT_EQ(newentry.m_type[1], KIV_A_OPTSYM);
    EXPECT_EQ(class_findbyname(S("box"), S("lifetest_legacy")), c);
    EXPECT_EQ(class_noinlet(list), c);
    EXPECT_EQ(c->c_noinlet, 1);
}

TEST_F(Lifecycle, LegacyClassErrors)
{
    kiv_messlist newentry{};
    void *classvar = reinterpret_cast<void *>(1);
    classdef_begin(&newentry, S("lifetest_menu"), 0, nullptr);
    setup(&classvar, kmeth(legacy_new), nullptr, sizeof(kiv_object), kmeth(m_noop), 0);
    classdef_end(nullptr);
    EXPECT_EQ(classvar, reinterpret_cast<void *>(1)) << "a failed definition writes nothing";
    EXPECT_TRUE(console_has("lifetest_menu: old user interface objects not supported"));

    classdef_begin(nullptr, S("lifetest_nonew"), 0, nullptr);
    setup(&classvar, kmeth(legacy_new), nullptr, sizeof(kiv_object), nullptr, 0);
    EXPECT_TRUE(console_has("extern class install: no newmess defined"));
    EXPECT_EQ(addinx(kmeth(m_noop), 12), S("in1"));
    EXPECT_TRUE(console_has("inlet method out of range"));
    EXPECT_EQ(addftx(kmeth(m_noop), 3), S("ft3"));
    classdef_end(nullptr);

    EXPECT_EQ(getbytes(0), nullptr);
    void *p = getbytes(16);
    EXPECT_NE(p, nullptr);
    freebytes(p, 16);
    freebytes(nullptr, 0);
}

TEST_F(Lifecycle, LegacyObjectCalls)
{
    EXPECT_EQ(kivversion(), 2048);
    kiv_atom_long main_ev = evnum_get();
    evnum_incr();
    EXPECT_EQ(evnum_get(), main_ev + 1);
    kiv_atom_long other = -1;
    std::thread([&] { other = evnum_get(); }).join();
    EXPECT_GE(other, 100000);
    void *s = symobject_new(nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(symobject_linklist_match(s, S("")), 1);
    EXPECT_EQ(symobject_linklist_match(s, S("x")), 0);
    freeobject(s);
    EXPECT_EQ(newinstance(S("lifetest_no_such_class"), 0, nullptr), nullptr);
    EXPECT_EQ(clock_getextfmt(), 0);
    EXPECT_EQ(lockout_set(3), 0);
    void *o = newobject(nullptr);
    EXPECT_FALSE(object_isnogood(o));
    freeobject(o);
}

TEST_F(Lifecycle, RandomGeneratorIsReproducibleAndInRange)
{
    kiv_int32 seed = 1, table[32], last = 0;
    std::vector<kiv_int32> a, b;
    for (int i = 0; i < 200; i++) {
        random_shuffled_next_r(&seed, table, &last);
        a.push_back(last);
    }
    seed = 1;
    last = 0;
    for (int i = 0; i < 200; i++) {
        random_shuffled_next_r(&seed, table, &last);
        b.push_back(last);
    }
    EXPECT_EQ(a, b);
    // The shuffle index comes from the last value drawn, so the draws are
    // not the plain generator's sequence and do not settle on one entry.
    std::set<kiv_int32> distinct(a.begin(), a.end());
    EXPECT_GT(distinct.size(), 190u);
    for (kiv_int32 v : a) {
        EXPECT_GE(v, 1);
        EXPECT_LE(v, 2147483646);
    }
    random_shuffled_seed(1);
    EXPECT_EQ(random_shuffled_next(), a[0]);
    EXPECT_EQ(random_shuffled_next(), a[1]);
}

TEST_F(Lifecycle, RandomGeneratorIsSharedSafely)
{
    random_shuffled_seed(7);
    std::vector<std::thread> threads;
    std::vector<std::vector<kiv_int32>> got(4);
    for (int t = 0; t < 4; t++)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 1000; i++)
                got[size_t(t)].push_back(random_shuffled_next());
        });
    for (auto &th : threads)
        th.join();
    std::set<kiv_int32> all;
    for (auto &v : got)
        all.insert(v.begin(), v.end());
    EXPECT_GT(all.size(), 3990u) << "no draw handed out twice by racing threads";
}

TEST_F(Lifecycle, KeyStateWithoutAToolkitReportsNoKeys)
{
    for (short code : {55, 56, 57, 58, 59, 60})
        EXPECT_EQ(IsKeyDown(code), 0) << code;
    EXPECT_EQ(CmdKeyDown() | ShiftKeyDown() | OptionKeyDown() | CtrlKeyDown(), 0);
    EXPECT_EQ(CurrentOptionKeysDown(), 0);
    EXPECT_EQ(AnyKeyDown(), 0);
    char type = 0;
    stdinletinfo(nullptr, nullptr, 0, &type);
    EXPECT_EQ(type, 0);
    stdinletinfo(nullptr, nullptr, 2, &type);
    EXPECT_EQ(type, 1);
    kiv_symbol *name = S("keep");
    EXPECT_EQ(patcher_boxname(nullptr, nullptr, &name), -1);
    EXPECT_EQ(name, S("keep"));
    EXPECT_EQ(handle2tempfile(nullptr, nullptr, nullptr), -1);
    EXPECT_TRUE(console_has("handle2tempfile: unsupported in this version"));
    EXPECT_EQ(qti_extra_matrix_get(nullptr, nullptr), -1);
    EXPECT_TRUE(console_has("qti_extra_matrix_get: unsupported in this version"));
}

TEST_F(Lifecycle, GlobalSymbolsBindReferenceAndTell)
{
    Logged *reader = logged("reader");
    EXPECT_EQ(globalsymbol_reference(reader, "lifetest_buf", "lifetest_logged"), nullptr);
    Logged *owner = logged("owner");
    EXPECT_EQ(globalsymbol_bind(owner, "lifetest_buf", 0), 0);
    EXPECT_EQ(g_log, std::vector<std::string>{"reader hears globalsymbol_binding"});
    EXPECT_EQ(globalsymbol_reference(reader, "lifetest_buf", "lifetest_logged"), owner);
    g_log.clear();
    globalsymbol_unbind(owner, "lifetest_buf", 0);
    EXPECT_EQ(g_log, std::vector<std::string>{"reader hears globalsymbol_unbinding"});
    globalsymbol_dereference(reader, "lifetest_buf", "lifetest_logged");
    globalsymbol_dereference(reader, "lifetest_buf", "lifetest_logged");
    EXPECT_EQ(globalsymbol_reference(reader, "lifetest_buf", "lifetest_logged"), nullptr) << "a fresh record";
    globalsymbol_dereference(reader, "lifetest_buf", "lifetest_logged");
    EXPECT_EQ(globalsymbol_bind(owner, "", 0), -1);
    freeobject(owner);
    freeobject(reader);
}

TEST_F(Lifecycle, GlobalSymbolPairsNeverCollide)
{
    // "a_b" of class "c" and "a" of class "b_c" once shared the key "a_b_c".
    kiv_class *bc = class_new("b_c", nullptr, nullptr, sizeof(Logged), nullptr, 0);
    kiv_class *c = class_new("c", nullptr, nullptr, sizeof(Logged), nullptr, 0);
    void *x = object_alloc(c), *y = object_alloc(bc);
    Logged *r1 = logged("r1"), *r2 = logged("r2");
    EXPECT_EQ(globalsymbol_bind(x, "a_b", 0), 0);
    EXPECT_EQ(globalsymbol_bind(y, "a", 0), 0);
    EXPECT_EQ(globalsymbol_reference(r1, "a_b", "c"), x);
    EXPECT_EQ(globalsymbol_reference(r2, "a", "b_c"), y);
    globalsymbol_dereference(r1, "a_b", "c");
    globalsymbol_dereference(r2, "a", "b_c");
    globalsymbol_unbind(x, "a_b", 0);
    globalsymbol_unbind(y, "a", 0);
    for (void *o : {x, y, static_cast<void *>(r1), static_cast<void *>(r2)})
        freeobject(o);
}

TEST_F(Lifecycle, ClassExtrasAndCommands)
{
    kiv_class *c = class_new("lifetest_cmds", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    EXPECT_EQ(class_extra_store(c, S("k"), nullptr), -2);
    EXPECT_EQ(class_extra_storeflags(c, S("n"), reinterpret_cast<void *>(5), 2), 0);
    EXPECT_EQ(class_extra_lookup(c, S("n")), reinterpret_cast<void *>(5));
    EXPECT_EQ(class_extra_lookup(c, S("missing")), nullptr);
    EXPECT_EQ(class_addcommand(c, kmeth(cmd_fn), nullptr, nullptr, "lifetest_do"), 0);
    class_addcommand(c, kmeth(cmd_fn), kmeth(enable_fn), nullptr, "lifetest_can");
    class_register(S("nobox"), c);
    void *x = object_alloc(c);
    kiv_method f = nullptr;
    EXPECT_EQ(object_getcommand(x, S("lifetest_do"), &f), 0);
    EXPECT_EQ(f, kmeth(cmd_fn));
    EXPECT_EQ(object_commandenabled(x, S("lifetest_do")), 0);
    EXPECT_EQ(object_commandenabled(x, S("lifetest_can")), 1);
    EXPECT_EQ(object_handlecommand(x, S("lifetest_do"), 2, nullptr, nullptr), 7);
    EXPECT_EQ(object_handlecommand(x, S("nothing"), 0, nullptr, nullptr), 0);
    kiv_atom av[2];
    atom_setlong(av, 1);
    atom_setlong(av + 1, 2);
    kiv_atom rv;
    object_method_typed(x, S("lifetest_do"), 2, av, &rv);
    EXPECT_EQ(g_log.back(), "cmd lifetest_do 2") << "the message reaches the command";
    EXPECT_EQ(object_setvalueof(x, 0, av), -2);
    EXPECT_EQ(object_getvalueof(x, nullptr, nullptr), -2);
    freeobject(x);
}

namespace {

// The value calls of a class that gains its extended methods later.
void *v_set(void *, kiv_atom_long ac, kiv_atom *)
{
    g_log.push_back("set " + std::to_string(ac));
    return nullptr;
}

void *v_get(void *, kiv_atom_long *, kiv_atom **)
{
    g_log.push_back("get");
    return nullptr;
}

void *v_setext(void *, kiv_atom_long ac, kiv_atom *, kiv_atom_long flags)
{
    g_log.push_back("setext " + std::to_string(ac) + " " + std::to_string(flags));
    return nullptr;
}

void *v_getext(void *, kiv_atom_long *, kiv_atom **, kiv_atom_long flags)
{
    g_log.push_back("getext " + std::to_string(flags));
    return nullptr;
}

} // namespace

TEST_F(Lifecycle, TheExtendedValueCallsFollowTheMethodsAClassHasNow)
{
    kiv_class *a = class_new("lifetest_valueof_a", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    kiv_class *b = class_new("lifetest_valueof_b", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    for (kiv_class *c : {a, b}) {
        class_addmethod(c, kmeth(v_set), "setvalueof", KIV_A_CANT, 0);
        class_addmethod(c, kmeth(v_get), "getvalueof", KIV_A_CANT, 0);
    }
    class_addmethod(b, kmeth(v_setext), "setvalueof_ext", KIV_A_CANT, 0);
    class_register(S("nobox"), a);
    class_register(S("nobox"), b);
    void *x = object_alloc(a), *y = object_alloc(b);
    kiv_atom v;
    atom_setfloat(&v, 1);
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    auto calls = [&] {
        g_log.clear();
        for (int i = 0; i < 2; i++) {
            object_setvalueof_ext(x, 1, &v, 5);
            object_getvalueof_ext(x, &n, &av, 6);
            object_setvalueof_ext(y, 1, &v, 7);
            object_getvalueof_ext(y, &n, &av, 8);
        }
        return g_log;
    };
    using L = std::vector<std::string>;
    EXPECT_EQ(calls(), (L{"set 1", "get", "setext 1 7", "get", "set 1", "get", "setext 1 7", "get"}));
    class_addmethod(a, kmeth(v_setext), "setvalueof_ext", KIV_A_CANT, 0);
    class_addmethod(a, kmeth(v_getext), "getvalueof_ext", KIV_A_CANT, 0);
    EXPECT_EQ(calls(), (L{"setext 1 5", "getext 6", "setext 1 7", "get", "setext 1 5", "getext 6", "setext 1 7",
                          "get"}))
        << "a method added after the calls is taken at once";
    freeobject(x);
    freeobject(y);
}

TEST_F(Lifecycle, StickyAndAdornments)
{
    kiv_class *c = class_new("lifetest_sticky", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    void *label = attribute_new_parse("label", S("symbol"), 0, "hello");
    EXPECT_EQ(class_sticky(c, S("sticky_attr"), S("label"), label), 0);
    void *a = attr_offset_new("w", S("long"), 0, nullptr, nullptr, 0);
    class_addattr(c, a);
    EXPECT_NE(object_attr_get(a, S("label")), nullptr) << "sticky attributes are cloned onto new attributes";
    EXPECT_NE(object_attr_get(a, S("label")), label);
    EXPECT_EQ(class_sticky_clear(c, S("sticky_attr"), S("all")), 0);
    EXPECT_EQ(class_extra_lookup(c, S("sticky_attr")), nullptr);
    EXPECT_EQ(class_sticky_clear(c, S("sticky_attr"), S("label")), -1);
    Logged *adorn = logged("adorn");
    EXPECT_EQ(class_addadornment(c, adorn), 0);
    EXPECT_EQ(class_adornment_get(c, S("lifetest_logged")), adorn);
    EXPECT_EQ(class_addadornment(c, nullptr), -2);
}

TEST_F(Lifecycle, GenericCloneCopiesObjectAttributes)
{
    struct Val {
        kiv_object ob;
        kiv_atom_long v;
    };
    kiv_class *c = class_new("lifetest_clone", nullptr, nullptr, sizeof(Val), nullptr, 0);
    class_addmethod(c, kmeth(object_clone_generic), "object_clone", KIV_A_CANT, 0);
    class_register(S("nobox"), c);
    EXPECT_EQ(class_clonable(c), 1);
    EXPECT_EQ(class_clonable(nullptr), 0);
    auto *x = static_cast<Val *>(object_alloc(c));
    x->v = 41;
    object_addattr_parse(x, "one", S("long"), 0, "1");
    object_addattr_parse(x, "two", S("long"), 0, "2");
    auto *y = static_cast<Val *>(object_clone(x));
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->v, 41);
    EXPECT_NE(object_obex_get(y), object_obex_get(x));
    EXPECT_EQ(object_attr_getlong(y, S("two")), 2);
    object_attr_setlong(y, S("one"), 10);
    EXPECT_EQ(object_attr_getlong(y, S("one")), 10);
    EXPECT_EQ(object_attr_getlong(x, S("one")), 1);
    freeobject(y);
    freeobject(x);
}

TEST_F(Lifecycle, RandomShuffleFollowsTheLastValueDrawn)
{
    // Reference: minimal standard generator behind a 32-entry shuffle table,
    // the index taken from the previous result.
    auto step = [](kiv_int32 &s) {
        kiv_int32 k = s / 127773;
        s = 16807 * (s - k * 127773) - 2836 * k;
        if (s < 0)
            s += 2147483647;
    };
    kiv_int32 rs = 1, rt[32], rlast;
    for (int j = 39; j >= 0; j--) {
        step(rs);
        if (j < 32)
            rt[j] = rs;
    }
    rlast = rt[0];
    kiv_int32 seed = 1, table[32], last = 0;
    for (int i = 0; i < 500; i++) {
        step(rs);
        int idx = int(rlast / 67108864);
        kiv_int32 expect = rt[idx];
        rt[idx] = rs;
        rlast = expect;
        random_shuffled_next_r(&seed, table, &last);
        ASSERT_EQ(last, expect) << i;
    }
}
