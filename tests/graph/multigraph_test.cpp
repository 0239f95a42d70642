// Multigraph structure: connecting, cycle refusal, sources and sinks,
// notifications, ports, data release, dependency order and walks.
#include <gtest/gtest.h>

#include <kiv/kiv_class.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "graph_test_util.h"
#include "kernel/objects/class_private.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using graphtest::Graph;

namespace {

kiv_symbol *S(const char *t)
{
    return gensym(t);
}

// ---- a client that records notifications ----

struct Client {
    // The object header comes first, so a pointer to the whole struct is also a pointer to its
    // object.
    kiv_object ob;
};

// The message name is copied as text, while sender and data stay bare addresses. Tests compare
// those addresses and do not follow them, so an entry may outlive what it points to.
struct Heard {
    std::string message;
    void *sender;
    void *data;
};
// Shared by every client and test in the process, so a test clears it before the steps it wants to
// observe.
std::vector<Heard> g_heard;

// Appends every message in order of arrival, whoever sent it; the choice of what matters is left
// to heard_from.
void *client_notify(Client *, kiv_symbol *, kiv_symbol *msg, void *sender, void *data)
{
    g_heard.push_back({msg->name, sender, data});
    return nullptr;
}

// The class is built and registered on the first call, and later calls return the same pointer, so
// the name is registered once per process.
kiv_class *client_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("mgtest_client", nullptr, nullptr, sizeof(Client), nullptr, 0);
        class_addmethod(k, kmeth(client_notify), "notify", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// Messages heard from the sender, other than the registry's own.
std::vector<std::string> heard_from(void *sender)
{
    std::vector<std::string> out;
    // Arrival order is kept, so a test can compare a whole sequence such as add, connect, connect
    // rather than single messages.
    for (const Heard &h : g_heard)
        if (h.sender == sender && h.message != "subscribe_attach" && h.message != "willfree" &&
            h.message != "free" && h.message != "attach")
            out.push_back(h.message);
    return out;
}

// ---- an object data value that counts its frees ----

struct Datum {
    kiv_object ob;
};
// Global because the free method has no other way to report. Tests set it to 0 before the part
// they measure.
int g_datum_frees = 0;
void datum_free(Datum *)
{
    g_datum_frees++;
}
// Built once, like client_class, but with a free method, so that releasing a Datum shows up in
// g_datum_frees.
kiv_class *datum_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("mgtest_datum", nullptr, kmeth(datum_free), sizeof(Datum), nullptr, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// Gives the list in its stored order, so comparisons check the position of a node as well as its
// membership. A node the helper graph does not hold appears as -1.
std::vector<int> sources(const Graph &t)
{
    return t.indexes(t.g->sources);
}
std::vector<int> sinks(const Graph &t)
{
    return t.indexes(t.g->sinks);
}

// Every edge's source stands before its destination, and each node once.
void expect_dependency_order(const Graph &t, kiv_linklist *order, size_t count)
{
    // A failed ASSERT leaves only this helper, and the calling test carries on after it.
    ASSERT_NE(order, nullptr);
    std::vector<int> idx = t.indexes(order);
    ASSERT_EQ(idx.size(), count);
    std::map<int, size_t> at;
    // emplace refuses a key that is already present, so a node listed twice fails here, and its
    // first position is the one kept.
    for (size_t i = 0; i < idx.size(); i++)
        EXPECT_TRUE(at.emplace(idx[i], i).second) << "node " << idx[i] << " twice";
    // Walks the graph's edges rather than the order, so every dependency is tested, including one
    // between nodes far apart in the order.
    for (kiv_atom_long i = 0; i < linklist_getsize(t.g->edges); i++) {
        auto *e = static_cast<kiv_multiedge *>(linklist_getindex(t.g->edges, i));
        int a = t.index(e->source), b = t.index(e->destination);
        // An edge with an end outside the order is passed over, because at[] would otherwise
        // insert a position of 0 for it.
        if (at.count(a) && at.count(b)) {
            EXPECT_LT(at[a], at[b]) << a << " -> " << b;
        }
    }
}

} // namespace

TEST(Multigraph, SourcesAndSinksFollowTheDegrees)
{
    Graph t(3);
    // Without edges every node has both degrees at 0 and so stands in both lists.
    EXPECT_EQ(sources(t), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(sinks(t), (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(t.connect(0, 1), 0);
    ASSERT_EQ(t.connect(1, 2), 0);
    EXPECT_EQ(sources(t), std::vector<int>{0});
    EXPECT_EQ(sinks(t), std::vector<int>{2});
    EXPECT_EQ(t.n[1]->indegree, 1);
    EXPECT_EQ(t.n[1]->outdegree, 1);
    EXPECT_EQ(linklist_getsize(t.g->edges), 2);

    EXPECT_EQ(multigraph_disconnect(t.g, t.n[0], 0, t.n[1], 0), 0);
    // Node 1 has lost its one incoming edge and returns to the sources. It is appended at the end,
    // after 0.
    EXPECT_EQ(sources(t), (std::vector<int>{0, 1}));
    // Here the append shows in the order: 2 was the one sink left, and node 0, whose outdegree
    // fell back to 0, comes after it.
    EXPECT_EQ(sinks(t), (std::vector<int>{2, 0}));
    EXPECT_EQ(linklist_getsize(t.g->edges), 1);
}

TEST(Multigraph, CycleRefusal)
{
    Graph t(3);
    ASSERT_EQ(t.connect(0, 1), 0);
    EXPECT_EQ(t.connect(1, 0), -1) << "a -> b then b -> a";
    ASSERT_EQ(t.connect(1, 2), 0);
    EXPECT_EQ(t.connect(2, 0), -1) << "closing a -> b -> c -> a";
    // Refused edges leave the graph as it was.
    EXPECT_EQ(linklist_getsize(t.g->edges), 2);
    EXPECT_EQ(t.n[0]->indegree, 0);
    EXPECT_EQ(t.n[2]->outdegree, 0);
    EXPECT_EQ(sources(t), std::vector<int>{0});
    EXPECT_EQ(sinks(t), std::vector<int>{2});
    // Parallel edges close no cycle; relaxed connecting skips the test.
    EXPECT_EQ(t.connect(0, 2), 0);
    // This closes 0 -> 2 -> 0, the very edge that strict connecting refused above.
    EXPECT_EQ(t.relaxed(2, 0), 0);
    // A node counts as its own descendant once a cycle leads back to it; HasDescendant below
    // expects 0 for a node without one.
    EXPECT_EQ(multinode_hasdescendant(t.n[0], t.n[0]), 1);
}

TEST(Multigraph, SelfEdgeIsAcceptedAndOrderReportsIt)
{
    Graph t(2);
    ASSERT_EQ(t.connect(0, 1), 0);
    EXPECT_EQ(t.connect(0, 0), 0) << "an edge to itself is not refused";
    // Starts at the wrong node on purpose, so that finding node 0 afterwards proves the call wrote
    // the result.
    kiv_multinode *cycle = t.n[1];
    EXPECT_EQ(multigraph_dependency_chain(t.g, &cycle), nullptr);
    EXPECT_EQ(cycle, t.n[0]);
    // The chain for a single node detects the cycle too, even when it starts at the node that has
    // the self edge.
    EXPECT_EQ(multinode_dependency_chain(t.n[0], &cycle), nullptr);
    EXPECT_EQ(cycle, t.n[0]);
}

// Runs both ways of connecting over the same bad arguments. They differ on null pointers, where
// strict gives -1 and relaxed gives 0, and agree on ports out of range. The nodes have one input
// and one output, so port 1 is the first index past the end.
TEST(Multigraph, ConnectResults)
{
    Graph t(2);
    struct Case {
        const char *what;
        kiv_multigraph *g;
        kiv_multinode *a, *b;
        kiv_int32 out, in;
        kiv_err strict, relaxed;
    } const cases[] = {
        {"null graph", nullptr, t.n[0], t.n[1], 0, 0, -1, 0},
        {"null source", t.g, nullptr, t.n[1], 0, 0, -1, 0},
        {"null destination", t.g, t.n[0], nullptr, 0, 0, -1, 0},
        {"output past the count", t.g, t.n[0], t.n[1], 1, 0, -1, -1},
        {"input past the count", t.g, t.n[0], t.n[1], 0, 1, -1, -1},
        {"negative output", t.g, t.n[0], t.n[1], -1, 0, -1, -1},
        {"negative input", t.g, t.n[0], t.n[1], 0, -1, -1, -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(multigraph_connect(c.g, c.a, c.out, c.b, c.in, nullptr, 0), c.strict) << c.what;
        EXPECT_EQ(multigraph_connect_relaxed(c.g, c.a, c.out, c.b, c.in, nullptr, 0), c.relaxed) << c.what;
    }
    // After 7 cases with two calls each there is still no edge. A result of 0 from the relaxed
    // call on a null argument therefore does not mean that something was connected.
    EXPECT_EQ(linklist_getsize(t.g->edges), 0);
    EXPECT_EQ(t.n[0]->outdegree, 0);
    EXPECT_EQ(t.n[1]->indegree, 0);
}

TEST(Multigraph, ParallelEdgesAndDisconnect)
{
    Graph t(2);
    kiv_multigraph *g = t.g;
    // The data pointers are mere tags that tell the two edges apart. Flag 1 keeps an edge from
    // freeing its data, as DataIsReleasedByTheFlags shows, and without it these addresses would be
    // handed to a free.
    ASSERT_EQ(multigraph_connect(g, t.n[0], 0, t.n[1], 0, reinterpret_cast<void *>(1), 1), 0);
    ASSERT_EQ(multigraph_connect(g, t.n[0], 0, t.n[1], 0, reinterpret_cast<void *>(2), 1), 0);
    EXPECT_EQ(t.n[1]->indegree, 2);
    EXPECT_EQ(multigraph_disconnect(g, t.n[0], 0, t.n[1], 0), 0);
    ASSERT_EQ(linklist_getsize(g->edges), 1);
    // One edge object is shared by three lists: the graph's edges, the source's output list and
    // the destination's input list. The checks below make sure that disconnecting took the same
    // edge out of all three.
    auto *left = static_cast<kiv_multiedge *>(linklist_getindex(g->edges, 0));
    EXPECT_EQ(left->data, reinterpret_cast<void *>(2)) << "the first edge goes";
    EXPECT_EQ(linklist_getindex(t.n[0]->outputs[0], 0), left);
    EXPECT_EQ(linklist_getindex(t.n[1]->inputs[0], 0), left);
    EXPECT_EQ(sources(t), std::vector<int>{0});

    // The arguments name a direction, so asking for 1 -> 0 does not match the edge 0 -> 1.
    EXPECT_EQ(multigraph_disconnect(g, t.n[1], 0, t.n[0], 0), -1) << "no such edge";
    EXPECT_EQ(multigraph_disconnect(g, t.n[0], 3, t.n[1], 0), -1) << "no such output";
    // A null node gives 0 but removes nothing: the next call still finds the remaining edge, and
    // the one after that gets -1.
    EXPECT_EQ(multigraph_disconnect(g, nullptr, 0, t.n[1], 0), 0);
    EXPECT_EQ(multigraph_disconnect(g, t.n[0], 0, t.n[1], 0), 0);
    EXPECT_EQ(multigraph_disconnect(g, t.n[0], 0, t.n[1], 0), -1);
    EXPECT_EQ(t.n[0]->outdegree, 0);
    EXPECT_EQ(t.n[1]->indegree, 0);
}

TEST(Multigraph, NotificationsAndRemovingAConnectedNode)
{
    Graph t(3);
    auto *client = static_cast<Client *>(object_alloc(client_class()));
    // The client has to be attached before the changes, since it hears nothing from a graph it
    // does not listen to.
    ASSERT_EQ(object_attach_byptr_register(client, t.g, S("nobox")), 0);
    // Drops whatever attaching itself sent, so that index 0 below is the message for the added
    // node.
    g_heard.clear();

    kiv_multinode *extra = multinode_new(1, 1, nullptr, 0);
    // The result is the new number of nodes, 3 + 1 = 4.
    EXPECT_EQ(multigraph_add(t.g, extra), 4);
    ASSERT_EQ(t.connect(0, 1), 0);
    ASSERT_EQ(t.connect(1, 2), 0);
    // Guards the fixed indexes that follow; a shorter vector would be read past its end.
    ASSERT_GE(g_heard.size(), 3u);
    EXPECT_EQ(g_heard[0].data, extra);
    EXPECT_EQ(g_heard[1].data, linklist_getindex(t.g->edges, 0));
    EXPECT_EQ(heard_from(t.g), (std::vector<std::string>{"add", "connect", "connect"}));

    g_heard.clear();
    // Gives the number of nodes left, 4 - 1 = 3. Both edges of node 1 go first, each with its own
    // disconnect message, and remove comes last with the node as its data.
    EXPECT_EQ(multigraph_remove(t.g, t.n[1]), 3);
    EXPECT_EQ(heard_from(t.g), (std::vector<std::string>{"disconnect", "disconnect", "remove"}));
    EXPECT_EQ(g_heard.back().data, t.n[1]);
    // The former neighbours fall to degree 0; the removed node is in no list.
    EXPECT_EQ(sinks(t), (std::vector<int>{2, -1, 0}));
    // The same happens on the other side: 0 and extra were the sources, and node 2 is appended
    // when its incoming edge goes.
    EXPECT_EQ(sources(t), (std::vector<int>{0, -1, 2}));
    EXPECT_EQ(linklist_objptr2index(t.g->nodes, t.n[1]), -1);
    EXPECT_EQ(linklist_objptr2index(t.g->sources, t.n[1]), -1);
    EXPECT_EQ(linklist_objptr2index(t.g->sinks, t.n[1]), -1);
    EXPECT_EQ(linklist_getsize(t.g->edges), 0);
    EXPECT_EQ(t.n[1]->indegree + t.n[1]->outdegree, 0);
    freeobject(t.n[1]); // the caller's now
    // The client stops listening before it is freed, because the graph lives until the end of the
    // test.
    object_detach_byptr(client, t.g);
    freeobject(client);
}

TEST(Multigraph, RemovingANodeWithASelfEdge)
{
    Graph t(2);
    // The self edge stands in both an input and an output list of the same node, so removal meets
    // it from two sides and must still take it out just once.
    ASSERT_EQ(t.connect(0, 0), 0);
    ASSERT_EQ(t.connect(0, 1), 0);
    // One node is left. The edge 0 -> 1 went as well, which makes node 1 a source again.
    EXPECT_EQ(multigraph_remove(t.g, t.n[0]), 1);
    EXPECT_EQ(linklist_getsize(t.g->edges), 0);
    EXPECT_EQ(t.n[0]->indegree + t.n[0]->outdegree, 0);
    EXPECT_EQ(sources(t), std::vector<int>{1});
    freeobject(t.n[0]);
}

TEST(Multigraph, ResizePorts)
{
    // The nodes are made directly here, without the Graph helper, so the kernel has to be brought
    // up first.
    kivtest::ensure_kernel();
    // A negative port count is taken as 0, and with no inputs the array pointer stays null.
    kiv_multinode *a = multinode_new(-3, 2, nullptr, 0);
    kiv_multinode *b = multinode_new(1, 0, nullptr, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->numinputs, 0);
    EXPECT_EQ(a->inputs, nullptr);
    // Connecting at node level needs no graph: it returns the new edge, fills the port lists and
    // counts the degrees.
    ASSERT_NE(multinode_connect(a, 1, b, 0, nullptr, 0), nullptr);
    // Remembers the list itself, not its contents, to tell later whether growing kept it or built
    // a new one.
    kiv_linklist *kept = a->outputs[1];

    // The counts did change to 2 and 4, so the result cannot be used to tell success from failure;
    // read numinputs and numoutputs instead.
    EXPECT_EQ(multinode_resizeio(a, 2, 4), -1) << "-1 also when the counts changed";
    EXPECT_EQ(a->numinputs, 2);
    EXPECT_EQ(a->numoutputs, 4);
    EXPECT_EQ(a->outputs[1], kept) << "growing keeps the old lists";
    // Ports gained by growing start with an empty list, not a null pointer.
    EXPECT_EQ(linklist_getsize(a->outputs[3]), 0);
    EXPECT_EQ(multinode_resizeio(a, -1, 4), -1);
    EXPECT_EQ(a->numinputs, 0);

    // Disconnected first, then shrunk: the edge goes in both lists.
    kiv_multiedge *e = multinode_disconnect(a, 1, b, 0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(a->outdegree, 0);
    EXPECT_EQ(b->indegree, 0);
    EXPECT_EQ(linklist_getsize(b->inputs[0]), 0);
    freeobject(e);
    EXPECT_EQ(multinode_resizeio(a, 0, 1), -1);
    EXPECT_EQ(multinode_disconnect(a, 1, b, 0), nullptr) << "output beyond the count";
    freeobject(a);
    freeobject(b);
}

// Each round gives a node and an edge the same kind of data and the same flags, frees both, and
// then looks at what happened to the data. The expected numbers are therefore doubled: flags 0
// with objects gives 1 free per holder, 2 in all.
TEST(Multigraph, DataIsReleasedByTheFlags)
{
    kivtest::ensure_kernel();
    g_datum_frees = 0;
    struct Case {
        kiv_int32 flags;
        bool object;
        int frees;
        // Blocks that remain per holder, used for plain memory. With flags 2 | 4 both 16-byte
        // blocks survive, so the count ends 2 above its start.
        kiv_atom_long blocks_left;
    } const cases[] = {
        {0, true, 1, 0},
        {4, false, 0, 0},
        {1, true, 0, 0},
        {2 | 4, false, 0, 1},
    };
    for (const Case &c : cases) {
        g_datum_frees = 0;
        // Taken before the first allocation of the round, so the difference at the end covers the
        // data, the nodes and the edge together.
        kiv_atom_long blocks = sysmem_blockcount();
        void *data = c.object ? object_alloc(datum_class()) : sysmem_newptr(16);
        kiv_multinode *n = multinode_new(1, 1, data, c.flags);
        kiv_multinode *m = multinode_new(1, 1, nullptr, 0);
        void *edata = c.object ? object_alloc(datum_class()) : sysmem_newptr(16);
        kiv_multiedge *e = multinode_connect(n, 0, m, 0, edata, c.flags);
        ASSERT_NE(e, nullptr);
        // Freeing the edge needs it out of both port lists first. The return value is the same
        // edge e and is not needed again.
        multinode_disconnect(n, 0, m, 0);
        freeobject(e);
        freeobject(n);
        freeobject(m);
        EXPECT_EQ(g_datum_frees, 2 * c.frees) << "flags " << c.flags;
        if (!c.object) {
            EXPECT_EQ(sysmem_blockcount() - blocks, 2 * c.blocks_left) << "flags " << c.flags;
        }
        if (c.frees == 0) {
            if (c.object) {
                freeobject(data);
                freeobject(edata);
            } else {
                sysmem_freeptr(data);
                sysmem_freeptr(edata);
            }
        }
    }
}

TEST(Multigraph, FreeingTheGraphFreesNodesEdgesAndTheirData)
{
    kivtest::ensure_kernel();
    g_datum_frees = 0;
    // The flags are stored as given, which the next line checks; nothing else in this test depends
    // on them.
    kiv_multigraph *g = multigraph_new(nullptr, 7);
    EXPECT_EQ(g->flags, 7);
    kiv_multinode *a = multinode_new(0, 1, object_alloc(datum_class()), 0);
    kiv_multinode *b = multinode_new(1, 0, object_alloc(datum_class()), 0);
    multigraph_add(g, a);
    multigraph_add(g, b);
    ASSERT_EQ(multigraph_connect(g, a, 0, b, 0, object_alloc(datum_class()), 0), 0);
    freeobject(g);
    // Two nodes and one edge with a Datum each, all with flags 0, make three frees. The graph thus
    // owns what was added to it, and the test must not free a or b itself.
    EXPECT_EQ(g_datum_frees, 3);
}

// ---- dependency order ----

TEST(MultigraphOrder, Diamond)
{
    Graph t(4);
    // a -> b, a -> c, b -> d, c -> d
    for (auto [a, b] : std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {1, 3}, {2, 3}})
        ASSERT_EQ(t.connect(a, b), 0);
    // Preset to a node, so that finding null below proves that a successful call clears it.
    kiv_multinode *cycle = t.n[0];
    kiv_linklist *order = multigraph_dependency_chain(t.g, &cycle);
    EXPECT_EQ(cycle, nullptr);
    // The walk starts at the sink and numbers upstream: 3, then its sources 1 and 2, then 0. Read
    // backwards this is 0, 2, 1, 3, which is why 2 stands before 1.
    EXPECT_EQ(t.indexes(order), (std::vector<int>{0, 2, 1, 3}));
    expect_dependency_order(t, order, 4);
    EXPECT_EQ(linklist_getflags(order), KIV_LL_NOFREE);
    freeobject(order);
    EXPECT_EQ(linklist_getsize(t.g->nodes), 4) << "the order owns no node";

    // The chain of one node holds that node and what lies upstream of it, so 2 and 3 are missing.
    // The cycle argument may be null.
    kiv_linklist *upstream = multinode_dependency_chain(t.n[1], nullptr);
    EXPECT_EQ(t.indexes(upstream), (std::vector<int>{0, 1}));
    freeobject(upstream);
}

TEST(MultigraphOrder, MovesANodeReachedEarly)
{
    // a -> b is connected before c -> b, and a -> c: a is numbered before c
    // and must move behind it.
    Graph t(3);
    ASSERT_EQ(t.connect(0, 1), 0);
    ASSERT_EQ(t.connect(2, 1), 0);
    ASSERT_EQ(t.connect(0, 2), 0);
    kiv_linklist *order = multigraph_dependency_chain(t.g, nullptr);
    // From sink 1 the nodes are numbered 1, 0, 2. Node 2 then finds its source 0 numbered before
    // it, so 0 moves to the end, giving 1, 2, 0, or reversed 0, 2, 1.
    EXPECT_EQ(t.indexes(order), (std::vector<int>{0, 2, 1}));
    freeobject(order);
}

TEST(MultigraphOrder, LayeredGraphsOfSeveralSizes)
{
    // Size 1 has no edges at all, since each target index would lie past the end.
    for (int count : {1, 2, 5, 40, 250}) {
        Graph t(count, 3);
        // Each node feeds up to three later ones, in a fixed pseudo-random pattern.
        unsigned s = 12345;
        for (int i = 0; i < count; i++)
            for (kiv_int32 k = 0; k < 3; k++) {
                // Unsigned arithmetic wraps by definition, so the sequence repeats exactly from
                // run to run.
                s = s * 1103515245u + 12345u;
                // The remainder is 0 to 6, so j lies between i + 1 and i + 7. Edges run towards
                // higher indexes only, which is why strict connecting can be asserted to succeed.
                int j = i + 1 + int((s >> 16) % 7);
                if (j < count) {
                    ASSERT_EQ(t.connect(i, j, k, kiv_int32((s >> 8) % 3)), 0);
                }
            }
        kiv_linklist *order = multigraph_dependency_chain(t.g, nullptr);
        expect_dependency_order(t, order, size_t(count));
        freeobject(order);
    }
}

namespace {

// The order by plain recursion, moving one path at a time (exponential, so
// small graphs only): the reference for the order found.
struct ReferenceOrder {
    // Position numbers grow with the distance from the sinks. result is kept in ascending order of
    // these numbers, since give appends to it whenever it hands out the next one.
    std::map<kiv_multinode *, long> num;
    // Advances by one for every give, including those of a move, so its final value tells whether
    // anything moved.
    long counter = 1;
    std::vector<kiv_multinode *> result;

    // Lists one entry per incoming edge, in port order, so parallel edges repeat their source.
    static std::vector<kiv_multinode *> sources_of(kiv_multinode *n)
    {
        std::vector<kiv_multinode *> out;
        for (kiv_int32 i = 0; i < n->numinputs; i++)
            for (kiv_atom_long j = 0; j < linklist_getsize(n->inputs[i]); j++)
                out.push_back(static_cast<kiv_multiedge *>(linklist_getindex(n->inputs[i], j))->source);
        return out;
    }
    void give(kiv_multinode *n)
    {
        num[n] = counter++;
        result.push_back(n);
    }
    // Numbers all sources of n before going into any of them. This fixes the order among siblings,
    // and the order under test has to match it.
    void visit(kiv_multinode *n)
    {
        if (!num.count(n))
            give(n);
        // Can be read once, because moving a source touches nodes upstream of n, and without
        // cycles n is not among them.
        long k = num[n];
        std::vector<kiv_multinode *> next;
        // A source repeated by a parallel edge gets its number the first time. The second time its
        // number is above k, so it is neither queued again nor moved.
        for (kiv_multinode *u : sources_of(n)) {
            if (!num.count(u)) {
                give(u);
                next.push_back(u);
            } else if (num[u] < k) {
                move(u);
            }
        }
        for (kiv_multinode *v : next)
            visit(v);
    }
    // Gives u a new, higher number and then drags along each numbered source that would now stand
    // on the wrong side of it. Sources without a number are left for visit, which numbers them
    // higher later. A cycle of numbered nodes would keep this going without end, so it takes
    // acyclic graphs only.
    void move(kiv_multinode *u)
    {
        // u must already be in result, which holds because callers check num first and give fills
        // both together.
        result.erase(std::find(result.begin(), result.end(), u));
        give(u);
        long m = num[u];
        for (kiv_multinode *w : sources_of(u))
            if (num.count(w) && num[w] < m)
                move(w);
    }
};

} // namespace

TEST(MultigraphOrder, SameOrderAsMovingOnePathAtATime)
{
    unsigned s = 99;
    auto next = [&s](unsigned mod) {
        s = s * 1103515245u + 12345u;
        return (s >> 16) % mod;
    };
    int moved_graphs = 0;
    for (int round = 0; round < 1000; round++) {
        // Between 2 and 12 nodes, small enough for the recursion above.
        int count = 2 + int(next(11));
        Graph t(count, 2);
        int edges = int(next(unsigned(count * 3)));
        for (int k = 0; k < edges; k++) {
            int a = int(next(unsigned(count))), b = int(next(unsigned(count)));
            // Self edges are left out here because connecting does not refuse them, and a single
            // one would make the order come back null.
            if (a != b)
                t.connect(a, b, kiv_int32(next(2)), kiv_int32(next(2))); // refused when it would close a cycle
        }
        ReferenceOrder ref;
        // The sinks are visited in the order of the graph's list, because that order decides
        // between equally valid results.
        for (kiv_atom_long i = 0; i < linklist_getsize(t.g->sinks); i++)
            ref.visit(static_cast<kiv_multinode *>(linklist_getindex(t.g->sinks, i)));
        std::vector<int> expected;
        // result begins with the sinks, so it is read backwards to put sources first.
        for (auto it = ref.result.rbegin(); it != ref.result.rend(); ++it)
            expected.push_back(t.index(*it));
        // Without moves each node is given one number, which ends the counter at count + 1. The
        // three-node graph of MovesANodeReachedEarly needs four gives and ends at 5, above 4.
        if (ref.counter > long(count) + 1)
            moved_graphs++;
        kiv_linklist *order = multigraph_dependency_chain(t.g, nullptr);
        ASSERT_NE(order, nullptr);
        EXPECT_EQ(t.indexes(order), expected) << "round " << round;
        freeobject(order);
    }
    // Fails when too few of the 1000 graphs need a move, as the comparison would then say little
    // about moving.
    EXPECT_GT(moved_graphs, 200) << "the table exercises moves";
}

TEST(MultigraphOrder, CyclesAreReported)
{
    struct Case {
        const char *what;
        int count;
        std::vector<std::pair<int, int>> edges;
        // The exact node reported is pinned, not just any member of the cycle. In the second case
        // the cycle runs 2 -> 3 -> 2, and 2 is the one given.
        int cycle_at;
    } const cases[] = {
        {"two nodes feeding each other, then a sink", 3, {{0, 1}, {1, 0}, {1, 2}}, 0},
        // Node 0 is the sink; 1 and 2 feed each other and the sink, and 2
        // reaches the sink also through 3 -> 4.
        {"a cycle met while moving", 5, {{1, 0}, {2, 0}, {3, 0}, {4, 1}, {2, 4}, {3, 2}, {2, 3}}, 2},
    };
    for (const Case &c : cases) {
        Graph t(c.count);
        // Relaxed connecting is needed, since strict connecting would refuse the edge that closes
        // the cycle.
        for (auto [a, b] : c.edges)
            ASSERT_EQ(t.relaxed(a, b), 0) << c.what;
        kiv_multinode *cycle = nullptr;
        EXPECT_EQ(multigraph_dependency_chain(t.g, &cycle), nullptr) << c.what;
        EXPECT_EQ(t.index(cycle), c.cycle_at) << c.what;
    }
}

// Ordering starts from the sinks, and here neither node is one. The result is an empty list with
// no cycle reported, so a null cycle alone does not prove that a graph is acyclic; comparing the
// list's size with the node count tells the cases apart.
TEST(MultigraphOrder, AGraphWithoutSinksOrdersNothing)
{
    Graph t(2);
    ASSERT_EQ(t.relaxed(0, 1), 0);
    ASSERT_EQ(t.relaxed(1, 0), 0);
    kiv_multinode *cycle = t.n[0];
    kiv_linklist *order = multigraph_dependency_chain(t.g, &cycle);
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(linklist_getsize(order), 0);
    EXPECT_EQ(cycle, nullptr);
    freeobject(order);
}

TEST(MultigraphOrder, DeepChainNeedsNoDeepStack)
{
    // A recursive walk would need one nested call per node here, 20000 deep.
    const int count = 20000;
    Graph t(count);
    for (int i = 0; i + 1 < count; i++)
        ASSERT_EQ(multigraph_connect_relaxed(t.g, t.n[size_t(i)], 0, t.n[size_t(i + 1)], 0, nullptr, 0), 0);
    kiv_linklist *order = multigraph_dependency_chain(t.g, nullptr);
    ASSERT_NE(order, nullptr);
    ASSERT_EQ(linklist_getsize(order), count);
    EXPECT_EQ(linklist_getindex(order, 0), t.n[0]);
    EXPECT_EQ(linklist_getindex(order, count - 1), t.n[size_t(count - 1)]);
    freeobject(order);
    // Both this search and the cycle test in the strict connect below have to follow the whole
    // chain from first node to last.
    EXPECT_EQ(multinode_hasdescendant(t.n[0], t.n[size_t(count - 1)]), 1);
    EXPECT_EQ(t.connect(count - 1, 0), -1);
}

// ---- walks ----

namespace {

struct Trace {
    Graph *t;
    std::vector<std::string> items;
    std::string stop_at; // with the break flag, this item answers 1
};

// The walk callbacks share one pattern: turn the item into text, record it, and answer 1 when it
// equals stop_at. The item is recorded before the answer, so the stopping item itself shows up in
// the trace.
kiv_atom_long trace_node(void *item, void *arg)
{
    auto *tr = static_cast<Trace *>(arg);
    std::string s = std::to_string(tr->t->index(item));
    tr->items.push_back(s);
    return s == tr->stop_at;
}

kiv_atom_long trace_data(void *item, void *arg)
{
    auto *tr = static_cast<Trace *>(arg);
    // The data pointer is not an address but the node's index stored as a number, so it is
    // converted rather than followed.
    std::string s = "d" + std::to_string(intptr_t(item));
    tr->items.push_back(s);
    return s == tr->stop_at;
}

// With the edges flag the item is an edge, written as source>destination whichever way the walk
// runs.
kiv_atom_long trace_edge(void *item, void *arg)
{
    auto *tr = static_cast<Trace *>(arg);
    auto *e = static_cast<kiv_multiedge *>(item);
    std::string s = std::to_string(tr->t->index(e->source)) + ">" + std::to_string(tr->t->index(e->destination));
    tr->items.push_back(s);
    return s == tr->stop_at;
}

std::string join(const std::vector<std::string> &v)
{
    std::string out;
    for (const std::string &s : v)
        out += (out.empty() ? "" : " ") + s;
    return out;
}

} // namespace

TEST(MultigraphWalk, FlagTable)
{
    // 0 -> 1 (output 0), 0 -> 2 (output 1), 1 -> 3, 2 -> 3, 3 -> 4
    Graph t(5, 2);
    ASSERT_EQ(t.connect(0, 1, 0, 0), 0);
    ASSERT_EQ(t.connect(0, 2, 1, 0), 0);
    ASSERT_EQ(t.connect(1, 3, 0, 0), 0);
    ASSERT_EQ(t.connect(2, 3, 0, 1), 0);
    ASSERT_EQ(t.connect(3, 4, 0, 0), 0);
    // Picks the callback that fits the flags, because the walk passes a node, a data pointer or an
    // edge through the same void pointer.
    enum { NODE, DATA, EDGE };
    struct Case {
        int start;
        kiv_int32 flags;
        int kind;
        const char *stop;
        // Walks go depth first. From 0, output 0 leads through 1, 3 and 4 before output 1 leads to
        // 2, and 3 and 4 then appear again unless the once flag is set. With edges and once, 2>3
        // is still listed although 3 was reached before, but 3>4 is not repeated.
        const char *expected;
    } const cases[] = {
        {0, 0, NODE, "", "1 3 4 2 3 4"},
        {0, KIV_MG_ITER_ONCE, NODE, "", "1 3 4 2"},
        {0, KIV_MG_ITER_SELF | KIV_MG_ITER_ONCE, NODE, "", "0 1 3 4 2"},
        {0, KIV_MG_ITER_SHALLOW, NODE, "", "1 2"},
        {0, KIV_MG_ITER_DATA | KIV_MG_ITER_SELF, DATA, "", "d0 d1 d3 d4 d2 d3 d4"},
        {0, KIV_MG_ITER_EDGES | KIV_MG_ITER_SELF, EDGE, "", "0>1 1>3 3>4 0>2 2>3 3>4"},
        {0, KIV_MG_ITER_EDGES | KIV_MG_ITER_ONCE, EDGE, "", "0>1 1>3 3>4 0>2 2>3"},
        {4, KIV_MG_ITER_UPSTREAM, NODE, "", "3 1 0 2 0"},
        {4, KIV_MG_ITER_UPSTREAM | KIV_MG_ITER_ONCE, NODE, "", "3 1 0 2"},
        // A non-zero answer ends only the loop over that node's edges.
        {0, KIV_MG_ITER_BREAK, NODE, "3", "1 3 2 3"},
        {0, KIV_MG_ITER_BREAK, NODE, "1", "1"},
        {1, KIV_MG_ITER_BREAK | KIV_MG_ITER_SELF, NODE, "4", "1 3 4"},
        // With the start node first, a non-zero answer for it ends the walk.
        {0, KIV_MG_ITER_BREAK | KIV_MG_ITER_SELF, NODE, "0", "0"},
        {4, 0, NODE, "", ""},
        {0, KIV_MG_ITER_UPSTREAM | KIV_MG_ITER_SELF, NODE, "", "0"},
    };
    for (const Case &c : cases) {
        Trace tr{&t, {}, c.stop};
        kiv_multigraph_iterfn fn = c.kind == NODE ? trace_node : c.kind == DATA ? trace_data : trace_edge;
        // The result is 0 even when a callback ended the walk early, so the trace is what shows
        // where it stopped.
        EXPECT_EQ(multinode_iterfun(t.n[size_t(c.start)], c.flags, fn, &tr), 0);
        EXPECT_EQ(join(tr.items), c.expected) << "start " << c.start << " flags " << c.flags;
    }
}

TEST(MultigraphWalk, HasDescendant)
{
    Graph t(4);
    ASSERT_EQ(t.connect(0, 1), 0);
    ASSERT_EQ(t.connect(1, 2), 0);
    struct Case {
        int a, b;
        kiv_atom_long expected;
    } const cases[] = {{0, 2, 1}, {0, 1, 1}, {2, 0, 0}, {0, 0, 0}, {0, 3, 0}, {3, 3, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(multinode_hasdescendant(t.n[size_t(c.a)], t.n[size_t(c.b)]), c.expected) << c.a << " " << c.b;
    EXPECT_EQ(multinode_hasdescendant(nullptr, t.n[0]), 0);
    EXPECT_EQ(multinode_hasdescendant(t.n[0], nullptr), 0);
}

TEST(Multigraph, ClassesAreRegistered)
{
    kivtest::ensure_kernel();
    for (const char *name : {"graph", "multinode", "multiedge", "multigraph_scheduler"})
        EXPECT_NE(class_findbyname(S("nobox"), S(name)), nullptr) << name;
}
