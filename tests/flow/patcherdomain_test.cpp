// Patcher domains: outlet and inlet arrays keep entry 0 as the leftmost
// outlet and as the proxy of the highest inlet, through every resize.
#include "flow_support.h"
#include "kiv_test_patcher.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_multigraph.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcherdomain.h>

#include "kernel/flow/outlet_private.h"
#include "objects/proxy_internal.h"

using namespace flowtest;

namespace {

struct Domains : FlowTest {};

// Reads up to the null that ends the array, so a null array gives an empty list. An entry that is
// not a proxy shows as -1 instead of being skipped, which keeps the positions in line with the
// array.
std::vector<kiv_atom_long> proxy_numbers(void **a)
{
    std::vector<kiv_atom_long> v;
    for (void **p = a; p && *p; p++)
        v.push_back(proxy_cast(*p) ? kiv_atom_long(proxy_cast(*p)->inletnum) : -1);
    return v;
}

// The proxy number behind each inlet record, left to right.
std::vector<kiv_atom_long> chain_numbers(void *x)
{
    std::vector<kiv_atom_long> v;
    // Starts at record 1 because proxy numbers start at 1: an object with 4 inlets gives three
    // entries here.
    for (kiv_atom_long i = 1; i < inlet_count(x); i++) {
        kiv_proxy *p = proxy_cast(inlet_destination(inlet_nth(x, i)));
        v.push_back(p ? kiv_atom_long(p->inletnum) : -1);
    }
    return v;
}

using Nums = std::vector<kiv_atom_long>;

} // namespace

TEST_F(Domains, OutletArraysFollowTheChain)
{
    Rec *x = make_rec(1);
    void **a = nullptr;
    // The array holds one slot more than there are outlets; slot 3 is the null that ends it.
    patcherdomain_makeoutlets(x, 3, &a, "int");
    ASSERT_NE(a, nullptr);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(a[i], outlet_nth(x, i)) << i;
    EXPECT_EQ(a[3], nullptr);
    // Kept to prove that shrinking removes outlets from the right and leaves the leftmost one in
    // place.
    void *left = a[0];
    // The new count comes before the array and the old count after it: this call goes from 3 to 1.
    patcherdomain_outlets_resize(x, 1, &a, 3, "int");
    EXPECT_EQ(outlet_count(x), 1);
    EXPECT_EQ(a[0], left);
    EXPECT_EQ(a[1], nullptr);
    patcherdomain_outlets_resize(x, 3, &a, 1, nullptr);
    EXPECT_EQ(outlet_count(x), 3);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(a[i], outlet_nth(x, i)) << i;
    // Outlets added by a resize take their type from that call, here none, whatever type the first
    // ones were made with.
    EXPECT_EQ(outlet_type(a[2]), nullptr);
    // Going down to zero outlets leaves the caller's pointer null, not an empty array.
    patcherdomain_outlets_resize(x, 0, &a, 3, nullptr);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(outlet_count(x), 0);
    patcherdomain_makeoutlets(x, 0, &a, nullptr);
    EXPECT_EQ(a, nullptr);
    freeobject(x);
}

TEST_F(Domains, InletArraysKeepTheHighestInletFirst)
{
    Rec *x = make_rec(1);
    kiv_int32 location = -1;
    void **a = nullptr;
    // The count includes the object's own inlet, which needs no proxy, so a count of 1 leaves the
    // array null.
    patcherdomain_makeinlets(x, 1, &a, &location);
    EXPECT_EQ(a, nullptr);
    patcherdomain_makeinlets(x, 4, &a, &location);
    // The array and the chain run in opposite directions: 4 inlets give proxies 3, 2, 1 in the
    // array, but 1, 2, 3 from left to right in the inlet records.
    EXPECT_EQ(proxy_numbers(a), (Nums{3, 2, 1}));
    EXPECT_EQ(chain_numbers(x), (Nums{1, 2, 3}));
    EXPECT_EQ(proxy_cast(a[0])->inletloc, &location);
    // A message into the third inlet reaches x with the number noted.
    Rec *src = make_rec(0);
    void *out = outlet_new(src, nullptr);
    // Record 3 leads to proxy 3, which stands in entry 0 of the array.
    ASSERT_EQ(outlet_add(out, inlet_nth(x, 3)), 0);
    outlet_int(out, 8);
    // The value was -1 at the start, so 0 also shows that the passing message wrote to it.
    EXPECT_EQ(location, 0); // the proxy notes 3 only while the message passes
    EXPECT_EQ(log(), (std::vector<std::string>{"1:int 8"}));
    // The cord has to go before the shrink below, which deletes proxy 3 while src would still be
    // connected to it.
    outlet_rm(out, inlet_nth(x, 3));
    // Growing: the new proxies go to the front, their records to the end.
    patcherdomain_inlets_resize(x, 6, &a, 4);
    EXPECT_EQ(proxy_numbers(a), (Nums{5, 4, 3, 2, 1}));
    EXPECT_EQ(chain_numbers(x), (Nums{1, 2, 3, 4, 5}));
    // Shrinking deletes the highest numbers.
    patcherdomain_inlets_resize(x, 3, &a, 6);
    // From 6 inlets to 3, proxies 5, 4 and 3 go, and 2 moves up to entry 0.
    EXPECT_EQ(proxy_numbers(a), (Nums{2, 1}));
    EXPECT_EQ(chain_numbers(x), (Nums{1, 2}));
    EXPECT_EQ(inlet_count(x), 3);
    // The proxies are released by their own call, while x still exists.
    patcherdomain_freeinlets(x, a);
    freeobject(x);
    freeobject(src);
}

namespace {

// The object header comes first so that the pointer from object_alloc can be used as a DomainObj.
// The tests release the node with patcherdomain_node_free before they free the object.
struct DomainObj {
    kiv_object ob;
    kiv_multinode *node;
    kiv_multigraph *graph;
};

// Only the address matters: the methods below compare it and never read through it, so no real
// object is needed behind it.
void *g_domain = reinterpret_cast<void *>(intptr_t(0xD0));

void *dom_getdomain(DomainObj *, void *, void *)
{
    return g_domain;
}

void *dom_getmultinode(DomainObj *x, void *domain, void *, void *)
{
    // A question about another domain gets null, so the node is given out for this one only.
    return domain == g_domain ? x->node : nullptr;
}

void *dom_getmultigraph(DomainObj *x, void *domain)
{
    return domain == g_domain ? x->graph : nullptr;
}

DomainObj *make_domain_obj(void *patcher)
{
    // The class is built on the first call and kept, so its name is registered once however many
    // objects are made.
    static kiv_class *c = [] {
        kiv_class *k = class_new("flowtest_domain", nullptr, nullptr, sizeof(DomainObj), nullptr, 0);
        // The patcherdomain calls in the tests pass plain object pointers; these three methods
        // answer with the domain, the node and the graph that belong to them.
        class_addmethod(k, kmeth(dom_getdomain), "patcherdomain_getdomain", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(dom_getmultinode), "patcherdomain_getmultinode", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(dom_getmultigraph), "patcherdomain_getmultigraph", KIV_A_CANT, 0);
        class_register(nullptr, k);
        return k;
    }();
    auto *x = static_cast<DomainObj *>(object_alloc(c));
    // The patcher must be stored before the node is made, because the graph is shared per patcher
    // and name.
    EXPECT_EQ(object_obex_store(x, S("#P"), patcher), 0);
    // The call returns the node and writes the graph it joined through the last argument.
    x->node = patcherdomain_node_new(x, S("dsp"), 1, 1, &x->graph);
    return x;
}

} // namespace

TEST_F(Domains, GraphMirrorsCordsAndRefusesCycles)
{
    void *p = kivtest::new_patcher();
    DomainObj *a = make_domain_obj(p), *b = make_domain_obj(p);
    ASSERT_NE(a->node, nullptr);
    ASSERT_NE(a->graph, nullptr);
    EXPECT_EQ(a->graph, b->graph); // one graph per patcher and name
    EXPECT_EQ(patcherdomain_simple_connectionaccept(a, b, 0, 0), 1);
    // The third argument picks the action: 1 connects, 0 disconnects, 2 re-sorts. The source and
    // its outlet follow, then the destination and its inlet.
    EXPECT_EQ(patcherdomain_simple_patchlineupdate(a, nullptr, 1, a, 0, b, 0), 0);
    EXPECT_EQ(patcherdomain_simple_patchlineupdate(b, nullptr, 1, a, 0, b, 0), 0); // not the source: nothing
    // Still 1 after both updates: the one sent to the destination added no second edge.
    EXPECT_EQ(a->node->outdegree, 1);
    // With a to b in place, b to a would close a loop, so the question is answered with 0.
    EXPECT_EQ(patcherdomain_simple_connectionaccept(b, a, 0, 0), 0);
    // Cleared so that the search below sees only what the refused connection prints.
    console_lines_clear();
    EXPECT_NE(patcherdomain_simple_patchlineupdate(b, nullptr, 1, b, 0, a, 0), 0);
    bool reported = false;
    for (auto &l : console())
        reported |= l.find("infinite loop connecting outlet 0 to (flowtest_domain) inlet 0") != std::string::npos;
    EXPECT_TRUE(reported);
    EXPECT_EQ(patcherdomain_simple_patchlineupdate(a, nullptr, 0, a, 0, b, 0), 0);
    EXPECT_EQ(a->node->outdegree, 0);
    // The same question as before is now answered with 1, because the edge that made the loop is
    // gone.
    EXPECT_EQ(patcherdomain_simple_connectionaccept(b, a, 0, 0), 1);
    patcherdomain_node_free(a, S("dsp"), a->node);
    patcherdomain_node_free(b, S("dsp"), b->node); // the last node takes the graph along
    kiv_multigraph *g = nullptr;
    kiv_multinode *n = patcherdomain_node_new(a, S("dsp"), 0, 0, &g);
    EXPECT_NE(g, nullptr);
    // One node in the graph shows that nothing of the earlier two is left. A missing node list
    // counts as -1, so the check fails without reading through null.
    EXPECT_EQ(g->nodes ? linklist_getsize(g->nodes) : -1, 1);
    patcherdomain_node_free(a, S("dsp"), n);
    freeobject(a);
    freeobject(b);
    freeobject(p);
}

namespace {

// The attribute reads both fields by offset: count says how many entries of endpoint are in use.
struct Cord {
    kiv_object ob;
    kiv_atom_long count;
    double endpoint[2];
};

Cord *make_cord(double x, double y)
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("flowtest_cord", nullptr, nullptr, sizeof(Cord), nullptr, 0);
        class_addattr(k, attr_offset_array_new("endpoint", S("float64"), 2, 0, nullptr, nullptr,
                                               kiv_uint32(offsetof(Cord, count)),
                                               kiv_uint32(offsetof(Cord, endpoint))));
        class_register(nullptr, k);
        return k;
    }();
    auto *l = static_cast<Cord *>(object_alloc(c));
    // Must be set for both coordinates to be read, since the attribute takes its length from here.
    l->count = 2;
    l->endpoint[0] = x;
    l->endpoint[1] = y;
    return l;
}

} // namespace

TEST_F(Domains, EdgesOfAnOutletFollowTheirCordsEndpoints)
{
    void *p = kivtest::new_patcher();
    DomainObj *a = make_domain_obj(p), *b = make_domain_obj(p), *c = make_domain_obj(p);
    // The cords differ only in the first coordinate. The far one is connected first, so an order
    // by insertion would fail the checks below.
    Cord *far = make_cord(200, 10), *near = make_cord(50, 10);
    double v[2] = {0, 0};
    // The edge order depends on this attribute, so it is checked on its own before any edge is
    // made.
    ASSERT_EQ(object_attr_getdouble_array(near, S("endpoint"), 2, v), 2);
    EXPECT_EQ(patcherdomain_simple_patchlineupdate(a, far, 1, a, 0, b, 0), 0);
    EXPECT_EQ(patcherdomain_simple_patchlineupdate(a, near, 1, a, 0, c, 0), 0);
    kiv_linklist *edges = a->node->outputs[0];
    ASSERT_EQ(linklist_getsize(edges), 2);
    // 50 comes before 200, so the edge connected second stands first.
    EXPECT_EQ(static_cast<kiv_multiedge *>(linklist_getindex(edges, 0))->data, near);
    EXPECT_EQ(static_cast<kiv_multiedge *>(linklist_getindex(edges, 1))->data, far);
    // A moved cord re-sorts.
    near->endpoint[0] = 300;
    EXPECT_EQ(patcherdomain_simple_patchlineupdate(a, near, 2, a, 0, c, 0), 0);
    // The moved cord is now at 300, behind the one at 200, and the list fetched earlier shows the
    // new order.
    EXPECT_EQ(static_cast<kiv_multiedge *>(linklist_getindex(edges, 0))->data, far);
    for (DomainObj *d : {a, b, c})
        patcherdomain_node_free(d, S("dsp"), d->node);
    for (void *o : {static_cast<void *>(a), static_cast<void *>(b), static_cast<void *>(c),
                    static_cast<void *>(far), static_cast<void *>(near), p})
        freeobject(o);
}

TEST_F(Domains, ClassesRegisterInTheirOwnRegistry)
{
    kiv_symbol *reg = S("flowtest_domain_registry");
    kiv_class *c = class_new("flowtest_domain_box", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    c->c_flags |= KIV_CLASS_BOX;
    EXPECT_EQ(patcherdomain_class_register(reg, c), 0);
    EXPECT_EQ(class_getifloaded(reg, S("flowtest_domain_box")), c);
    // Registering in one registry leaves the class unknown to "box", although its box flag is set.
    EXPECT_EQ(class_getifloaded(S("box"), S("flowtest_domain_box")), nullptr);
    EXPECT_TRUE(c->c_flags & KIV_CLASS_BOX);
    // The generic box classes are copied from "box" when it has them: the
    // first call answers the result code of the last copy ("comment"), a
    // later one the class.
    const bool boxhas = class_getifloaded(S("box"), S("newobj")) != nullptr;
    const bool commenthas = class_getifloaded(S("box"), S("comment")) != nullptr;
    void *first = patcherdomain_namespace_init(reg, nullptr);
    // The pointer carries a result code here, not an address, so it is compared as a number.
    EXPECT_EQ(reinterpret_cast<kiv_ptr_int>(first), commenthas ? 0 : -1);
    EXPECT_EQ(class_getifloaded(reg, S("newobj")) != nullptr, boxhas);
    if (boxhas) {
        // The second call finds the class already in the registry and returns it, which can be
        // tested only if there was one to copy.
        EXPECT_EQ(patcherdomain_namespace_init(reg, nullptr), class_getifloaded(reg, S("newobj")));
    }
}
