// Proxy inlets: which inlet a message came by, also across nested sends; the
// record layout; insertion, re-pointing and deletion; the connection test.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_inlet.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_proxy.h>
#include <kiv/kiv_symbol.h>

#include "kernel/objects/class_private.h"
#include "kiv_test_env.h"
#include "objects/proxy_internal.h"

#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

std::vector<std::string> g_log;

// An owner with up to four proxies; each method logs the inlet it was told,
// and what its inletloc field held meanwhile. "int" from inlet 2 sends n + 1
// out of its outlet.
struct Owner {
    kiv_object ob;
    int id;
    void *out;
    void *proxies[4];
    kiv_int32 inletnum;
    Owner *peer;
};

void note(Owner *x, const std::string &what)
{
    g_log.push_back(std::to_string(x->id) + ":" + what + " in" + std::to_string(proxy_getinlet(x)) + " loc" +
                    std::to_string(x->inletnum));
}

std::string atoms(kiv_atom_long ac, kiv_atom *av)
{
    std::string t;
    for (kiv_atom_long i = 0; i < ac; i++)
        t += " " + (av[i].type == KIV_A_SYM ? std::string(av[i].w.s->name) : std::to_string(atom_getlong(av + i)));
    return t;
}

void *own_int(Owner *x, kiv_atom_long n)
{
    note(x, "int " + std::to_string(n));
    if (proxy_getinlet(x) == 2 && x->out) {
        outlet_int(x->out, n + 1);
        note(x, "after send");
    }
    return nullptr;
}
void *own_bang(Owner *x) { note(x, "bang"); return nullptr; }
void *own_float(Owner *x, double f) { note(x, "float " + std::to_string(int(f))); return nullptr; }
void *own_list(Owner *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av) { note(x, "list" + atoms(ac, av)); return nullptr; }
void *own_anything(Owner *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    note(x, std::string(s->name) + atoms(ac, av));
    return nullptr;
}
void *own_mapped(Owner *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    note(x, std::string("mapped ") + s->name + atoms(ac, av));
    return nullptr;
}

// Kinds: "all", "floatonly", "anythingonly", "none".
kiv_class *owner_class(const std::string &kind)
{
    kivtest::ensure_kernel();
    std::string name = "proxytest_" + kind;
    if (kiv_class *c = class_getifloaded(nullptr, S(name.c_str())))
        return c;
    kiv_class *c = class_new(name.c_str(), nullptr, nullptr, sizeof(Owner), nullptr, 0);
    if (kind == "all") {
        class_addmethod(c, kmeth(own_int), "int", KIV_A_LONG, 0);
        class_addmethod(c, kmeth(own_bang), "bang", 0);
        class_addmethod(c, kmeth(own_list), "list", KIV_A_GIMME, 0);
        class_addmethod(c, kmeth(own_mapped), "mapped", KIV_A_CANT, 0);
    }
    if (kind == "all" || kind == "floatonly")
        class_addmethod(c, kmeth(own_float), "float", KIV_A_FLOAT, 0);
    if (kind == "all" || kind == "anythingonly")
        class_addmethod(c, kmeth(own_anything), "anything", KIV_A_GIMME, 0);
    class_register(nullptr, c);
    return c;
}

Owner *make_owner(int id, const std::string &kind = "all")
{
    auto *x = static_cast<Owner *>(object_alloc(owner_class(kind)));
    x->id = id;
    x->inletnum = -1;
    return x;
}

void free_owner(Owner *x)
{
    for (void *p : x->proxies)
        if (p)
            proxy_delete(p);
    freeobject(x);
}

// Connects a fresh source outlet to inlet n of x.
struct Source {
    kiv_object ob;
};

kiv_class *source_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("proxytest_source", nullptr, nullptr, sizeof(Source), nullptr, 0);
        class_register(nullptr, k);
        return k;
    }();
    return c;
}

struct Wire {
    void *src;
    void *out;
    Wire(void *x, kiv_atom_long n)
    {
        src = object_alloc(source_class());
        out = outlet_new(src, nullptr);
        EXPECT_EQ(outlet_add(out, inlet_nth(x, n)), 0);
    }
    ~Wire() { freeobject(src); }
};

struct Proxy : ::testing::Test {
    void SetUp() override
    {
        kivtest::ensure_kernel();
        g_log.clear();
        console_lines_clear();
    }
};

// The proxy number behind each inlet record of x, left to right.
std::vector<kiv_int32> chain(void *x)
{
    std::vector<kiv_int32> v;
    for (kiv_atom_long i = 1; i < inlet_count(x); i++) {
        kiv_proxy *p = proxy_cast(inlet_destination(inlet_nth(x, i)));
        v.push_back(p ? kiv_int32(p->inletnum) : -1);
    }
    return v;
}

} // namespace

TEST_F(Proxy, RecordKeepsItsLayoutAndMarksTheOwnerClass)
{
    EXPECT_EQ(offsetof(kiv_proxy, inletloc), 4 * sizeof(void *));
    EXPECT_EQ(offsetof(kiv_proxy, owner), 5 * sizeof(void *));
    EXPECT_EQ(offsetof(kiv_proxy, inletnum), 6 * sizeof(void *));
    EXPECT_EQ(offsetof(kiv_proxy, intfn), 7 * sizeof(void *));
    EXPECT_EQ(offsetof(kiv_proxy, listfn), 10 * sizeof(void *));
    EXPECT_EQ(offsetof(kiv_proxy, anythingmap), 11 * sizeof(void *));
    EXPECT_EQ(offsetof(kiv_proxy, inlet), 12 * sizeof(void *));

    Owner *x = make_owner(1, "floatonly");
    kiv_class *c = object_class(x);
    EXPECT_EQ(object_classname(x), S("proxytest_floatonly"));
    x->inletnum = 77;
    void *p = proxy_new_internal(x, 3, &x->inletnum);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(object_classname(p), S("proxy"));
    EXPECT_NE(c->c_flags & KIV_PROXY_CLASSFLAG, 0u);
    EXPECT_EQ(KIV_PROXY_CLASSFLAG, 0x400000u);
    EXPECT_EQ(x->inletnum, 0); // cleared at creation
    void **w = static_cast<void **>(p);
    EXPECT_EQ(w[5], x);
    EXPECT_EQ(w[12], nullptr); // no inlet yet: the caller stores one there
    auto *k = static_cast<kiv_proxy *>(p);
    EXPECT_EQ(k->inletnum, 3u);
    EXPECT_EQ(k->intfn, nullptr);
    EXPECT_NE(k->floatfn, nullptr);
    EXPECT_EQ(k->bangfn, nullptr);
    // The caller's record in word 12 is the proxy's inlet.
    w[12] = inlet4(x, p, nullptr, nullptr);
    EXPECT_EQ(proxy_getinletptr(p), w[12]);
    EXPECT_EQ(inlet_destination(w[12]), p);
    proxy_delete(p);
    EXPECT_EQ(inlet_count(x), 1);
    EXPECT_EQ(proxy_new_internal(nullptr, 1, nullptr), nullptr);
    freeobject(x);
}

TEST_F(Proxy, TwoProxyInletsTellWhichInletEachMessageCameBy)
{
    Owner *x = make_owner(1);
    // Rightmost first: the proxies stand left to right.
    x->proxies[1] = proxy_new(x, 2, &x->inletnum);
    x->proxies[0] = proxy_new(x, 1, &x->inletnum);
    EXPECT_EQ(chain(x), (std::vector<kiv_int32>{1, 2}));
    EXPECT_EQ(x->inletnum, 0);
    Wire left(x, 0), one(x, 1), two(x, 2);
    kiv_atom l[2];
    atom_setlong(l, 4);
    atom_setlong(l + 1, 5);
    kiv_atom a[1];
    atom_setsym(a, S("q"));

    struct Case {
        void *out;
        int kind; // 0 bang, 1 int, 2 float, 3 list, 4 anything
        std::string line;
    } cases[] = {
        {left.out, 1, "1:int 7 in0 loc0"},     {one.out, 1, "1:int 7 in1 loc1"},
        {two.out, 0, "1:bang in2 loc2"},       {one.out, 2, "1:float 7 in1 loc1"},
        {two.out, 3, "1:list 4 5 in2 loc2"},   {one.out, 4, "1:foo q in1 loc1"},
        {left.out, 4, "1:foo q in0 loc0"},
    };
    for (const Case &c : cases) {
        g_log.clear();
        switch (c.kind) {
        case 0: outlet_bang(c.out); break;
        case 1: outlet_int(c.out, 7); break;
        case 2: outlet_float(c.out, 7.0); break;
        case 3: outlet_list(c.out, S("list"), 2, l); break;
        default: outlet_anything(c.out, S("foo"), 1, a); break;
        }
        ASSERT_FALSE(g_log.empty()) << c.line;
        EXPECT_EQ(g_log.front(), c.line);
        EXPECT_EQ(proxy_getinlet(x), 0); // nothing active once the call returned
        EXPECT_EQ(x->inletnum, 0);       // inletloc restored
    }
    // Without any call active, even the owner's own methods see 0.
    EXPECT_EQ(proxy_getinlet(x), 0);
    free_owner(x);
}

TEST_F(Proxy, InletNumberIsSavedAndRestoredAcrossNestedSends)
{
    // A's int from inlet 2 sends out of A's outlet into B's inlet 1, B's left
    // inlet and A's own left inlet; B sends back into A's inlet 1. Every one
    // sees its own number, A's own left inlet sees 0 while A's send runs, and
    // A sees 2 again after it.
    struct Hook {
        // B sends on only what came by its proxy.
        static void *b_int(Owner *x, kiv_atom_long n)
        {
            note(x, "int " + std::to_string(n));
            if (proxy_getinlet(x) == 1)
                outlet_int(x->out, n * 10);
            note(x, "done");
            return nullptr;
        }
    };
    kiv_class *bc = class_getifloaded(nullptr, S("proxytest_b"));
    if (!bc) {
        bc = class_new("proxytest_b", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_addmethod(bc, kmeth(Hook::b_int), "int", KIV_A_LONG, 0);
        class_register(nullptr, bc);
    }
    Owner *a = make_owner(1);
    a->proxies[1] = proxy_new(a, 2, &a->inletnum);
    a->proxies[0] = proxy_new(a, 1, &a->inletnum);
    a->out = outlet_new(a, nullptr);
    auto *b = static_cast<Owner *>(object_alloc(bc));
    b->id = 2;
    b->proxies[0] = proxy_new(b, 1, &b->inletnum);
    b->out = outlet_new(b, nullptr);
    ASSERT_EQ(outlet_add(a->out, a), 0);               // back into A's own left inlet
    ASSERT_EQ(outlet_add(a->out, b), 0);               // into B's left inlet
    ASSERT_EQ(outlet_add(a->out, inlet_nth(b, 1)), 0); // and into B's proxy
    ASSERT_EQ(outlet_add(b->out, inlet_nth(a, 1)), 0); // B's output goes to A's inlet 1
    Wire two(a, 2);

    outlet_int(two.out, 5);
    // Connections made later are served first.
    EXPECT_EQ(g_log, (std::vector<std::string>{
                         "1:int 5 in2 loc2",
                         "2:int 6 in1 loc1",   // B's proxy
                         "1:int 60 in1 loc1",  // back into A by its inlet 1
                         "2:done in1 loc1",    // B still sees its own number after its send
                         "2:int 6 in0 loc0",   // B's left inlet
                         "2:done in0 loc0",
                         "1:int 6 in0 loc2",   // A itself by its left inlet: 0, not 2
                         "1:after send in2 loc2", // A sees 2 again
                     }));
    EXPECT_EQ(proxy_getinlet(a), 0);
    EXPECT_EQ(a->inletnum, 0);
    free_owner(b);
    free_owner(a);
}

TEST_F(Proxy, AppendInsertAndReattachKeepTheChainInOrder)
{
    Owner *x = make_owner(1);
    void *p1 = proxy_new(x, 1, nullptr);
    void *p3 = proxy_append(x, 3, nullptr);
    EXPECT_EQ(chain(x), (std::vector<kiv_int32>{1, 3}));
    // Right after the second inlet's proxy: the new one is third, the old third fourth.
    void *p2 = proxy_insert(x, 2, nullptr, p1);
    EXPECT_EQ(chain(x), (std::vector<kiv_int32>{1, 2, 3}));
    // A null proxy inserts as proxy_new does: at the front.
    void *p9 = proxy_insert(x, 9, nullptr, nullptr);
    EXPECT_EQ(chain(x), (std::vector<kiv_int32>{9, 1, 2, 3}));
    proxy_delete(p9);
    EXPECT_EQ(chain(x), (std::vector<kiv_int32>{1, 2, 3}));

    // A proxy for an existing inlet, then moved: its former inlet delivers to the owner again.
    void *plain = inlet_append(x, nullptr, nullptr, nullptr);
    void *p4 = proxy_new_forinlet(x, 4, &x->inletnum, plain);
    EXPECT_EQ(inlet_destination(plain), p4);
    EXPECT_EQ(proxy_getinletptr(p4), plain);
    {
        Wire w(x, 4);
        outlet_int(w.out, 1);
        EXPECT_EQ(g_log.back(), "1:int 1 in4 loc4");
        void *other = inlet_append(x, nullptr, nullptr, nullptr);
        proxy_setinletptr(p4, other);
        EXPECT_EQ(inlet_destination(plain), x);
        EXPECT_EQ(inlet_destination(other), p4);
        outlet_int(w.out, 2);
        EXPECT_EQ(g_log.back(), "1:int 2 in0 loc0");
        proxy_setinletptr(p4, nullptr);
        EXPECT_EQ(inlet_destination(other), x);
        EXPECT_EQ(proxy_getinletptr(p4), nullptr);
        inlet_delete(other);
    }
    proxy_delete(p4);
    inlet_delete(plain);
    for (void *p : {p1, p2, p3})
        proxy_delete(p);
    EXPECT_EQ(inlet_count(x), 1);
    freeobject(x);
}

TEST_F(Proxy, AnythingMapAndMissingMethods)
{
    Owner *x = make_owner(1);
    void *p = proxy_new(x, 1, nullptr);
    object_method(p, S("anythingmap"), S("mapped"));
    kiv_atom a[2];
    atom_setlong(a, 3);
    atom_setsym(a + 1, S("z"));
    Wire w(x, 1);
    outlet_anything(w.out, S("foo"), 2, a);
    EXPECT_EQ(g_log.back(), "1:mapped foo 3 z in1 loc-1");
    proxy_delete(p);
    freeobject(x);

    // An owner without bang, int or float methods.
    Owner *y = make_owner(2, "anythingonly");
    void *q = proxy_new(y, 1, nullptr);
    {
        Wire v(y, 1);
        g_log.clear();
        outlet_bang(v.out);
        outlet_int(v.out, 1);
        EXPECT_TRUE(g_log.empty());
        std::vector<std::string> lines;
        for (kiv_atom_long i = 0; i < console_lines_count(); i++) {
            kiv_console_line rec{};
            char text[512];
            console_lines_get(i, &rec, text, sizeof text);
            lines.push_back(text);
        }
        EXPECT_EQ(lines, (std::vector<std::string>{"proxytest_anythingonly doesn't understand \"bang\"",
                                                   "proxytest_anythingonly doesn't understand \"int\""}));
        // A list goes through the typed lookup: the anything method takes it.
        kiv_atom l[2];
        atom_setlong(l, 1);
        atom_setlong(l + 1, 2);
        outlet_list(v.out, S("list"), 2, l);
        EXPECT_EQ(g_log.back(), "2:list 1 2 in1 loc-1");
    }
    proxy_delete(q);
    freeobject(y);
}

TEST_F(Proxy, CheckinAnswersWhetherAConnectionIsRefused)
{
    struct Case {
        const char *kind;
        const char *selector;
        intptr_t refused;
    } cases[] = {
        {"floatonly", "int", 0},    // a float method takes whole numbers
        {"floatonly", "list", 0},   {"floatonly", "bang", 1}, {"floatonly", "foo", 1},
        {"anythingonly", "bang", 0}, {"anythingonly", "foo", 0}, {"none", "int", 1},
        {"none", "list", 1},        {"none", "signal", 1},   {"all", "bang", 0},
    };
    for (const Case &c : cases) {
        Owner *x = make_owner(1, c.kind);
        void *p = proxy_new(x, 1, nullptr);
        void *r = object_method(p, S("checkin"), S(c.selector));
        EXPECT_EQ(reinterpret_cast<intptr_t>(r), c.refused) << c.kind << " " << c.selector;
        proxy_delete(p);
        freeobject(x);
    }
}

TEST_F(Proxy, OutletHooksHideAndGiveBackTheNumber)
{
    Owner *x = make_owner(1);
    void *p = proxy_new(x, 3, nullptr);
    Owner *other = make_owner(2);
    // Called from inside x's method (as the outlets do around a send).
    struct Probe {
        static void *int_(Owner *o, kiv_atom_long)
        {
            Owner *peer = o->peer;
            g_log.push_back("before " + std::to_string(proxy_getinlet(o)));
            kiv_int32 saved = proxy_getinlet_reset(o);
            g_log.push_back("saved " + std::to_string(saved) + " now " + std::to_string(proxy_getinlet(o)));
            proxy_settlsinlet(peer, saved); // not the current proxy's owner: nothing
            g_log.push_back("peer " + std::to_string(proxy_getinlet(o)));
            proxy_settlsinlet(o, saved);
            g_log.push_back("back " + std::to_string(proxy_getinlet(o)));
            return nullptr;
        }
    };
    static_cast<kiv_proxy *>(p)->intfn = kmeth(Probe::int_);
    x->peer = other;
    Wire w(x, 1);
    outlet_int(w.out, 1);
    EXPECT_EQ(g_log, (std::vector<std::string>{"before 3", "saved 3 now 0", "peer 0", "back 3"}));
    EXPECT_EQ(proxy_getinlet_reset(x), 0);
    proxy_delete(p);
    freeobject(other);
    freeobject(x);
}

TEST_F(Proxy, OtherThreadsDoNotSeeTheNumber)
{
    Owner *x = make_owner(1);
    void *p = proxy_new(x, 2, nullptr);
    struct Probe {
        static void *int_(Owner *o, kiv_atom_long)
        {
            kiv_int32 elsewhere = -1;
            std::thread t([&] { elsewhere = proxy_getinlet(o); });
            t.join();
            g_log.push_back("here " + std::to_string(proxy_getinlet(o)) + " elsewhere " + std::to_string(elsewhere));
            return nullptr;
        }
    };
    static_cast<kiv_proxy *>(p)->intfn = kmeth(Probe::int_);
    Wire w(x, 1);
    outlet_int(w.out, 1);
    EXPECT_EQ(g_log, std::vector<std::string>{"here 2 elsewhere 0"});
    proxy_delete(p);
    freeobject(x);
}
