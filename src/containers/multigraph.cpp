// Multigraphs: nodes with numbered ports, edges between them, the graph's
// source and sink bookkeeping, dependency order and walks.
//
// Invariants, for edges made through these functions:
// - an edge is in its source's output list at its outlet and its
//   destination's input list at its inlet, and in the graph's edge list;
// - a node's in-degree (out-degree) counts the edges ending (starting) at it;
// - a graph node is in the sources iff its in-degree is 0, in the sinks iff
//   its out-degree is 0 (kept by comparing degrees before and after a change).
// Shrinking ports and freeing connected nodes break these; callers disconnect
// first. Walks and the dependency order use explicit stacks, so a deep graph
// never exhausts the thread's stack.
#include "containers/multigraph_internal.h"
#include "containers/method_cast.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <algorithm>
#include <list>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

using kiv::cont::M;

namespace {

// These stay null until make_classes fills them, so code reaches them through the accessors below,
// never directly before the first accessor call.
kiv_class *g_graph_class = nullptr;
kiv_class *g_node_class = nullptr;
kiv_class *g_edge_class = nullptr;
std::once_flag g_classes_made;
// Declared ahead because the accessors run it while it takes the addresses of constructors defined
// further down. It must not call an accessor itself: that would re-enter the same once_flag while
// its first call is still active.
void make_classes();

// Each of the three accessors triggers the creation of all three classes, so whichever object is
// made first, on whichever thread, the others are ready too. Registration is separate and happens
// in multigraph_classinit.
kiv_class *graph_class()
{
    std::call_once(g_classes_made, make_classes);
    return g_graph_class;
}
kiv_class *node_class()
{
    std::call_once(g_classes_made, make_classes);
    return g_node_class;
}
kiv_class *edge_class()
{
    std::call_once(g_classes_made, make_classes);
    return g_edge_class;
}

// The names sent with object_notify. They are looked up once, on the first syms() call, so a
// notification costs no symbol search.
struct Syms {
    kiv_symbol *add = gensym("add");
    kiv_symbol *remove = gensym("remove");
    kiv_symbol *connect = gensym("connect");
    kiv_symbol *disconnect = gensym("disconnect");
};
const Syms &syms()
{
    static const Syms s;
    return s;
}

// Called when a node or an edge is freed. KEEP or NOTOBJ wins over SYSMEM: with KEEP and SYSMEM
// both set the data is left alone. With none of the three flags the data must be an object, since
// it goes to object_free.
void release_data(void *data, kiv_int32 flags)
{
    if (!data || (flags & (KIV_MG_DATA_KEEP | KIV_MG_DATA_NOTOBJ)))
        return;
    if (flags & KIV_MG_DATA_SYSMEM)
        sysmem_freeptr(data);
    else
        object_free(data);
}

// The bounds check for every port access by number: a negative index, one past the end or a side
// without ports gives null. With 2 ports, indexes 0 and 1 give a list and 2 gives null.
kiv_linklist *port_list(kiv_linklist **ports, kiv_int32 count, kiv_int32 index)
{
    if (!ports || index < 0 || index >= count)
        return nullptr;
    return ports[index];
}

// An array of count fresh port lists (null for 0); false when memory fails.
bool make_ports(kiv_linklist ***out, kiv_int32 count)
{
    *out = nullptr;
    if (count <= 0)
        return true;
    // The product is formed in kiv_atom_long, so the count is widened before it is multiplied by
    // the pointer size.
    auto **ports = static_cast<kiv_linklist **>(sysmem_newptrclear(kiv_atom_long(count) * kiv_atom_long(sizeof(void *))));
    if (!ports)
        return false;
    for (kiv_int32 i = 0; i < count; i++) {
        ports[i] = linklist_new();
        if (!ports[i]) {
            // Only lists 0 to i-1 exist at this point. *out is still null, so the owner's free
            // method finds no half-built array.
            for (kiv_int32 j = 0; j < i; j++)
                linklist_chuck(ports[j]);
            sysmem_freeptr(ports);
            return false;
        }
        // A port list only refers to its edges. Each edge stands in two port lists, and in the
        // graph's edge list too when it was made through the graph, so a port list that freed its
        // elements would free an edge more than once.
        linklist_flags(ports[i], KIV_LL_NOFREE);
    }
    *out = ports;
    return true;
}

// Chucks the lists from index from up to count and leaves the array itself to the caller. When
// from is not below count, as when resize_ports grows a side, it does nothing.
void free_ports(kiv_linklist **ports, kiv_int32 from, kiv_int32 count)
{
    for (kiv_int32 i = from; i < count; i++)
        if (ports[i])
            linklist_chuck(ports[i]);
}

// Resizes one side's port array; false when memory fails (nothing changes).
bool resize_ports(kiv_linklist ***ports, kiv_int32 *count, kiv_int32 wanted)
{
    if (wanted == *count)
        return true;
    kiv_linklist **fresh = nullptr;
    if (wanted > 0) {
        fresh = static_cast<kiv_linklist **>(sysmem_newptrclear(kiv_atom_long(wanted) * kiv_atom_long(sizeof(void *))));
        if (!fresh)
            return false;
        for (kiv_int32 i = 0; i < wanted; i++) {
            if (i < *count && *ports) {
                // The existing list is carried over by pointer, so the edges on surviving ports
                // stay linked and keep their order.
                fresh[i] = (*ports)[i];
                continue;
            }
            fresh[i] = linklist_new();
            if (!fresh[i]) {
                // Only the lists made here are undone; those below *count still belong to the old
                // array. Growing from 2 to 4 with a failure at index 3 chucks list 2 and leaves 0
                // and 1 alone.
                for (kiv_int32 j = *count; j < i; j++)
                    linklist_chuck(fresh[j]);
                sysmem_freeptr(fresh);
                return false;
            }
            linklist_flags(fresh[i], KIV_LL_NOFREE);
        }
    }
    if (*ports) {
        // Drops the lists that were not carried over. Shrinking from 4 to 2 chucks lists 2 and 3;
        // growing chucks none. The old array goes in both cases, as its surviving pointers are now
        // in fresh.
        free_ports(*ports, wanted, *count);
        sysmem_freeptr(*ports);
    }
    *ports = fresh;
    *count = wanted;
    return true;
}

// The edges of every port list in index order, then list order.
std::vector<kiv_multiedge *> edges_of(kiv_linklist **ports, kiv_int32 count)
{
    std::vector<kiv_multiedge *> out;
    if (!ports)
        return out;
    for (kiv_int32 i = 0; i < count; i++) {
        kiv_atom_long n = linklist_getsize(ports[i]);
        if (n <= 0)
            continue;
        size_t at = out.size();
        // The vector is grown by the reported size, filled from its old end and then cut to what
        // was really copied, so no null slots remain if the list yields fewer edges than it
        // reported.
        out.resize(at + size_t(n));
        kiv_atom_long got = linklist_makearray(ports[i], reinterpret_cast<void **>(out.data() + at), n);
        out.resize(at + size_t(got > 0 ? got : 0));
    }
    // The result is a copy of the pointers, not of the edges. Changes to the port lists do not
    // disturb a loop over it, but the edges must stay alive for as long as the loop still has to
    // read them.
    return out;
}

std::vector<kiv_multiedge *> inputs_of(kiv_multinode *n)
{
    return edges_of(n->inputs, n->numinputs);
}
std::vector<kiv_multiedge *> outputs_of(kiv_multinode *n)
{
    return edges_of(n->outputs, n->numoutputs);
}

// ---- sources and sinks ----

struct Degrees {
    kiv_int32 in, out;
};

// Taken before a change and handed to update_ends after it, which needs both states to see whether
// a degree crossed zero.
Degrees degrees(kiv_multinode *n)
{
    return {n->indegree, n->outdegree};
}

// Acts only when a degree crosses zero. In-degree 0 to 1 takes the node out of the sources, 1 to 0
// appends it again at the end, and 1 to 2 touches nothing. Running it for a change that was
// already handled would append the node twice, so each change must be reported once.
void update_ends(kiv_multigraph *g, kiv_multinode *n, Degrees before)
{
    if (before.in != 0 && n->indegree == 0)
        linklist_append(g->sources, n);
    else if (before.in == 0 && n->indegree != 0)
        linklist_chuckobject(g->sources, n);
    if (before.out != 0 && n->outdegree == 0)
        linklist_append(g->sinks, n);
    else if (before.out == 0 && n->outdegree != 0)
        linklist_chuckobject(g->sinks, n);
}

// ---- walks ----

// Items remembered by a walk (null items too).
class Seen {
public:
    // True when the item was there already. The insertion and the test are one step, so a first
    // sighting is recorded by the same call that reports it as new.
    bool check_and_add(void *item) { return !set_.insert(item).second; }

private:
    std::unordered_set<void *> set_;
};

// The walk of multinode_iterfun; stop_all makes a non-zero result end the
// whole walk (the descendant test).
void walk(kiv_multinode *start, kiv_int32 flags, kiv_multigraph_iterfn fn, void *arg, bool stop_all)
{
    const bool up = flags & KIV_MG_ITER_UPSTREAM;
    const bool edges = flags & KIV_MG_ITER_EDGES;
    const bool data = flags & KIV_MG_ITER_DATA;
    const bool once = flags & KIV_MG_ITER_ONCE;
    const bool brk = flags & KIV_MG_ITER_BREAK;
    const bool shallow = flags & KIV_MG_ITER_SHALLOW;
    auto degree = [up](kiv_multinode *n) { return up ? n->indegree : n->outdegree; };
    auto item_of = [&](kiv_multinode *n) -> void * { return data ? n->data : n; };

    // The start node is reported before its edges are looked at, so a node without neighbours is
    // still reported. An edge walk has no edge that stands for the start, so SELF reports nothing
    // there. With BREAK, a non-zero result here ends the whole walk.
    if ((flags & KIV_MG_ITER_SELF) && !edges) {
        kiv_atom_long r = fn ? fn(item_of(start), arg) : 0;
        if (brk && r)
            return;
    }
    if (degree(start) == 0)
        return;
    Seen seen;
    if (once && (flags & KIV_MG_ITER_SELF))
        seen.check_and_add(start);

    // One level of the depth-first walk: the edges of one node, copied when the level was opened,
    // and the next one to take.
    struct Frame {
        std::vector<kiv_multiedge *> edges;
        size_t pos;
    };
    std::vector<Frame> stack;
    auto push = [&](kiv_multinode *n) {
        if (degree(n) != 0)
            stack.push_back({up ? inputs_of(n) : outputs_of(n), 0});
    };
    push(start);
    while (!stack.empty()) {
        Frame &f = stack.back();
        // This node's edges are used up, so the walk goes on with the remaining edges of the node
        // one level closer to the start.
        if (f.pos == f.edges.size()) {
            stack.pop_back();
            continue;
        }
        kiv_multiedge *e = f.edges[f.pos++];
        kiv_multinode *nb = up ? e->source : e->destination;
        void *item = edges ? static_cast<void *>(e) : nb ? item_of(nb) : nullptr;
        // A repeated item is neither reported nor descended into. Without ONCE a node is visited
        // once per path that leads to it, and a walk that goes deep into a cycle has no end of its
        // own, so fn or the flags must bound it.
        if (once && seen.check_and_add(item))
            continue;
        kiv_atom_long r = fn ? fn(item, arg) : 0;
        if (r && stop_all)
            return;
        if (brk && r) {
            // BREAK ends only the current node's edge list, and the walk resumes with the levels
            // below on the stack. If A leads to B and C, B leads to D and E, and fn returns
            // non-zero for D, then E is skipped and C is still visited.
            stack.back().pos = stack.back().edges.size();
            continue;
        }
        if (!shallow && nb)
            push(nb); // f may move here
    }
}

struct Match {
    void *other;
    bool found;
};

// The returned 1 matters only with stop_all set in walk, where it ends the search at the first
// hit. The answer itself travels in found.
kiv_atom_long match_fn(void *item, void *arg)
{
    auto *m = static_cast<Match *>(arg);
    if (item != m->other)
        return 0;
    m->found = true;
    return 1;
}

// ---- dependency order ----

// Visit numbers (absent: not visited) and the visit order, kept as a
// std::list with each node's place so a move costs no search; the result
// list is built at the end.
class Order {
public:
    Order(kiv_atom_long slots, kiv_multinode **cycle) : cycle_(cycle)
    {
        table_ = hashtab_new(slots);
        result_ = linklist_new();
        // The table stores plain numbers under node addresses, so it must not treat its values as
        // objects.
        if (table_)
            hashtab_flags(table_, KIV_HT_NOTOBJ | KIV_HT_NONOTIFY);
        // The list handed to the caller only refers to the nodes, so freeing it leaves them to
        // their owner.
        if (result_)
            linklist_flags(result_, KIV_LL_NOFREE);
    }
    ~Order()
    {
        if (table_)
            hashtab_chuck(table_);
        if (result_)
            linklist_chuck(result_);
    }
    Order(const Order &) = delete;
    Order &operator=(const Order &) = delete;

    bool ok() const { return table_ && result_; }

    // visit(root): numbers root's upstream depth first; true on a cycle.
    bool visit(kiv_multinode *root)
    {
        struct Frame {
            std::vector<kiv_multinode *> next;
            size_t pos;
        };
        std::vector<Frame> stack;
        // Numbers all the direct upstream nodes of n before going deeper into any of them, and
        // queues only those that are new. For A→B→C started at C the numbers are C=1, B=2, A=3,
        // which take_result reverses to A, B, C.
        auto expand = [&](kiv_multinode *n) {
            if (!number(n))
                give(n);
            // Stays valid through the whole loop: a move that reaches n reports a cycle before it
            // renumbers anything, so n never gets a new number here.
            kiv_atom_long k = number(n);
            Frame f{{}, 0};
            for (kiv_multiedge *e : inputs_of(n)) {
                kiv_multinode *u = e->source;
                if (!u)
                    continue;
                if (u == n)
                    return found_cycle(n); // an edge from the node to itself
                kiv_atom_long un = number(u);
                if (!un) {
                    give(u);
                    // Only newly numbered nodes are queued, so no node is expanded twice, however
                    // many edges lead to it.
                    f.next.push_back(u);
                } else if (un < k && move(u, n)) {
                    return true;
                }
            }
            stack.push_back(std::move(f));
            return false;
        };
        if (expand(root))
            return true;
        while (!stack.empty()) {
            Frame &f = stack.back();
            if (f.pos == f.next.size()) {
                stack.pop_back();
                continue;
            }
            if (expand(f.next[f.pos++]))
                return true;
        }
        return false;
    }

    // The order found: the visit order reversed; the caller owns it.
    kiv_linklist *take_result()
    {
        // Numbers grow on the way upstream, so reading backwards puts each node after the nodes
        // that feed it.
        for (auto it = visited_.rbegin(); it != visited_.rend(); ++it)
            if (linklist_append(result_, *it) < 0)
                return nullptr;
        kiv_linklist *r = result_;
        // Gives up ownership, otherwise the destructor would chuck the list the caller now holds.
        // When an append fails, result_ is still set and the destructor disposes of it.
        result_ = nullptr;
        return r;
    }

private:
    // The table takes symbols as keys, so the node's address is passed off as one. It serves as an
    // identity and is never read as a symbol here.
    static kiv_symbol *key(kiv_multinode *n) { return reinterpret_cast<kiv_symbol *>(n); }

    // 0 stands for "not visited", which is why counter_ starts at 1.
    kiv_atom_long number(kiv_multinode *n)
    {
        kiv_atom_long v = 0;
        return hashtab_lookuplong(table_, key(n), &v) == 0 ? v : 0;
    }

    // Appends the node with the next number. For a node already in the order, unlink must come
    // first: place_ keeps one position per node, so overwriting it would leave the old entry
    // behind in visited_ and the node would appear twice in the result.
    void give(kiv_multinode *n)
    {
        hashtab_storelong(table_, key(n), counter_);
        place_[n] = visited_.insert(visited_.end(), n);
        counter_++;
    }

    // Takes a node out of the visit order.
    void unlink(kiv_multinode *n)
    {
        auto it = place_.find(n);
        if (it != place_.end()) {
            // Erasing from a std::list leaves the iterators to its other elements valid, which is
            // what lets place_ store them.
            visited_.erase(it->second);
            place_.erase(it);
        }
    }

    // Returns true so that callers can pass the result straight up. The node is written only if
    // the caller asked for it.
    bool found_cycle(kiv_multinode *at)
    {
        if (cycle_)
            *cycle_ = at;
        return true;
    }

    // move(u, n): u and everything numbered upstream of it go to the end of
    // the visit order, each after all of its moved downstream nodes. Moving
    // them one path at a time, as a plain recursion does, moves a node shared
    // by many paths once per path (exponential in layered graphs); instead the
    // moved set is found first, and each node is appended once, at the first
    // edge that reaches it after all of its moved downstream nodes were
    // appended: the same order, each node moved once. Reaching n, or a cycle
    // inside the moved set, is a cycle.
    bool move(kiv_multinode *u, kiv_multinode *n)
    {
        // The moved set, depth first over inputs through numbered nodes.
        enum : int { OPEN = 1, DONE = 2 };
        // A node missing here is outside the moved set, OPEN means it is on the path being
        // followed, and DONE means all of its numbered upstream was searched.
        std::unordered_map<kiv_multinode *, int> state;
        std::vector<kiv_multinode *> members;
        struct Frame {
            kiv_multinode *node;
            std::vector<kiv_multiedge *> in;
            size_t pos;
        };
        std::vector<Frame> stack;
        auto enter = [&](kiv_multinode *m) {
            state[m] = OPEN;
            members.push_back(m);
            stack.push_back({m, inputs_of(m), 0});
        };
        enter(u);
        while (!stack.empty()) {
            Frame &f = stack.back();
            if (f.pos == f.in.size()) {
                state[f.node] = DONE;
                stack.pop_back();
                continue;
            }
            kiv_multinode *w = f.in[f.pos++]->source;
            // A node without a number is left out because its own turn is still to come: it is
            // numbered when expand reaches a node it feeds.
            if (!w || !number(w))
                continue;
            // The caller found an edge from u to n, so finding n upstream of u closes a loop. This
            // pass changes no numbers, so a cycle is reported with the order still untouched.
            if (w == n)
                return found_cycle(n);
            auto it = state.find(w);
            if (it == state.end())
                enter(w); // f may move here
            else if (it->second == OPEN)
                return found_cycle(w);
        }
        // How many distinct moved downstream nodes each member waits for.
        std::unordered_map<kiv_multinode *, kiv_atom_long> waits;
        // Only distinct pairs count, so parallel edges between two members add 1. Suppose u is fed
        // by p and q, and p is fed by q: then p waits for 1 node and q for 2, and u waits for
        // none.
        for (kiv_multinode *y : members) {
            std::unordered_set<kiv_multinode *> seen;
            for (kiv_multiedge *e : inputs_of(y))
                if (e->source && state.count(e->source) && seen.insert(e->source).second)
                    waits[e->source]++;
        }
        // Append in that order: a member goes when an edge reaches it from a
        // node being placed and every moved node downstream of it is placed.
        std::unordered_set<kiv_multinode *> placed;
        struct Place {
            std::vector<kiv_multiedge *> in;
            size_t pos;
        };
        std::vector<Place> places;
        // Gives m its new number at the end of the order, then lowers the wait of each distinct
        // moved source once. The same distinct rule as in the count above is needed, or parallel
        // edges would push a wait below 0 and that node would never be placed.
        auto place = [&](kiv_multinode *m) {
            unlink(m);
            give(m);
            placed.insert(m);
            std::vector<kiv_multiedge *> in = inputs_of(m);
            std::unordered_set<kiv_multinode *> seen;
            for (kiv_multiedge *e : in)
                if (e->source && state.count(e->source) && seen.insert(e->source).second)
                    waits[e->source]--;
            places.push_back({std::move(in), 0});
        };
        place(u);
        while (!places.empty()) {
            Place &p = places.back();
            if (p.pos == p.in.size()) {
                places.pop_back();
                continue;
            }
            kiv_multinode *w = p.in[p.pos++]->source;
            // With u fed by q and p, and p fed by q, placing u leaves q waiting for 1 and p for 0.
            // The edge to q is passed over, p is placed, q drops to 0 and is then placed through
            // p's edge: u, p, q. A skipped member is never lost, since the last downstream node
            // placed has its own edge to it.
            if (w && state.count(w) && !placed.count(w) && waits[w] == 0)
                place(w); // p may move here
        }
        return false;
    }

    kiv_hashtab *table_ = nullptr;
    kiv_linklist *result_ = nullptr;
    std::list<kiv_multinode *> visited_;
    // Must name exactly the nodes in visited_, each with its current position. give and unlink are
    // the only methods that change either one.
    std::unordered_map<kiv_multinode *, std::list<kiv_multinode *>::iterator> place_;
    kiv_atom_long counter_ = 1;
    kiv_multinode **cycle_;
};

// ---- the classes ----

void graph_free(kiv_multigraph *x)
{
    if (x->sources)
        linklist_chuck(x->sources);
    if (x->sinks)
        linklist_chuck(x->sinks);
    if (x->nodes)
        freeobject(x->nodes);
    if (x->edges)
        freeobject(x->edges);
    x->sources = x->sinks = x->nodes = x->edges = nullptr;
}

// Takes the node's port lists apart without telling the edges on them, whose end pointers would
// then dangle if the edges lived on and were followed.
void node_free(kiv_multinode *x)
{
    if (x->inputs) {
        free_ports(x->inputs, 0, x->numinputs);
        sysmem_freeptr(x->inputs);
    }
    if (x->outputs) {
        free_ports(x->outputs, 0, x->numoutputs);
        sysmem_freeptr(x->outputs);
    }
    x->inputs = x->outputs = nullptr;
    x->numinputs = x->numoutputs = 0;
    release_data(x->data, x->flags);
    x->data = nullptr;
}

// Does not unlink the edge from its port lists, so an edge that is freed alone must first go
// through multiedge_disconnect or one of the disconnect functions built on it.
void edge_free(kiv_multiedge *x)
{
    release_data(x->data, x->flags);
    x->data = nullptr;
}

void make_classes()
{
    g_graph_class = class_new("graph", M(multigraph_new), M(graph_free), sizeof(kiv_multigraph), nullptr,
                              KIV_A_CANT, 0);
    g_node_class = class_new("multinode", M(multinode_new), M(node_free), sizeof(kiv_multinode), nullptr,
                             KIV_A_CANT, 0);
    g_edge_class = class_new("multiedge", M(multiedge_new), M(edge_free), sizeof(kiv_multiedge), nullptr,
                             KIV_A_CANT, 0);
}

} // namespace

// ---- graphs ----

extern "C" KIV_EXPORT kiv_multigraph *multigraph_new(void *owner, kiv_int32 flags)
{
    auto *x = static_cast<kiv_multigraph *>(object_alloc(graph_class()));
    if (!x)
        return nullptr;
    x->flags = flags;
    x->owner = owner;
    x->nodes = linklist_new();
    x->edges = linklist_new();
    x->sources = linklist_new();
    x->sinks = linklist_new();
    if (!x->nodes || !x->edges || !x->sources || !x->sinks) {
        freeobject(x);
        return nullptr;
    }
    // Nodes in these two lists are also in the node list. Without the flag, the same node could be
    // freed from more than one list.
    linklist_flags(x->sources, KIV_LL_NOFREE);
    linklist_flags(x->sinks, KIV_LL_NOFREE);
    return x;
}

extern "C" KIV_EXPORT kiv_atom_long multigraph_add(kiv_multigraph *x, kiv_multinode *node)
{
    if (!x || !node)
        return -1;
    kiv_atom_long n = linklist_append(x->nodes, node);
    if (n < 0)
        return -1;
    // The node may arrive with edges already made by multinode_connect, so its degrees decide
    // which lists it joins. A node without any edge is both a source and a sink.
    if (node->indegree == 0)
        linklist_append(x->sources, node);
    if (node->outdegree == 0)
        linklist_append(x->sinks, node);
    object_notify(x, syms().add, node);
    return n;
}

extern "C" KIV_EXPORT kiv_atom_long multigraph_remove(kiv_multigraph *x, kiv_multinode *node)
{
    if (!x || !node)
        return -1;
    // Removing the edges first also updates the neighbours: one that loses its last input becomes
    // a source, and one that loses its last output a sink. The node's own degrees then tell which
    // end lists still hold it.
    multigraph_disconnectnode(x, node);
    linklist_chuckobject(x->nodes, node);
    if (node->indegree == 0)
        linklist_chuckobject(x->sources, node);
    if (node->outdegree == 0)
        linklist_chuckobject(x->sinks, node);
    object_notify(x, syms().remove, node);
    return linklist_getsize(x->nodes);
}

extern "C" KIV_EXPORT kiv_err multigraph_connect(kiv_multigraph *x, kiv_multinode *source, kiv_int32 output,
                                                 kiv_multinode *destination, kiv_int32 input, void *data,
                                                 kiv_int32 flags)
{
    // The new edge would close a loop if source can already be reached from destination. With
    // A→B→C in place, connecting C to A finds C below A and fails. The test costs a walk over what
    // lies downstream of destination.
    if (!x || !source || !destination || multinode_hasdescendant(destination, source))
        return KIV_ERR_GENERIC;
    return multigraph_connect_relaxed(x, source, output, destination, input, data, flags);
}

extern "C" KIV_EXPORT kiv_err multigraph_connect_relaxed(kiv_multigraph *x, kiv_multinode *source,
                                                         kiv_int32 output, kiv_multinode *destination,
                                                         kiv_int32 input, void *data, kiv_int32 flags)
{
    if (!x || !source || !destination)
        return 0;
    // Both degrees are read before either changes, and the edge is made before the counters move,
    // so a failed connection leaves degrees, sources and sinks as they were.
    Degrees src = degrees(source), dst = degrees(destination);
    kiv_multiedge *e = multiedge_new(source, output, destination, input, data, flags);
    if (!e)
        return KIV_ERR_GENERIC;
    source->outdegree++;
    destination->indegree++;
    linklist_append(x->edges, e);
    update_ends(x, source, src);
    // A self-edge: the node's "before" is the first update's "after".
    update_ends(x, destination, destination == source ? degrees(destination) : dst);
    // Sent last, so a listener sees the edge in the graph's list with the degrees, sources and
    // sinks already up to date.
    object_notify(x, syms().connect, e);
    return 0;
}

extern "C" KIV_EXPORT kiv_err multigraph_disconnect(kiv_multigraph *x, kiv_multinode *source, kiv_int32 output,
                                                    kiv_multinode *destination, kiv_int32 input)
{
    if (!x || !source || !destination)
        return 0;
    Degrees src = degrees(source), dst = degrees(destination);
    // Finds and unlinks the edge and lowers the degrees, but leaves it allocated, so it can still
    // be shown to listeners.
    kiv_multiedge *e = multinode_disconnect(source, output, destination, input);
    if (!e)
        return KIV_ERR_GENERIC;
    // Must come before freeobject, as the listener receives the edge itself. At this moment the
    // edge is off its port lists but still in the graph's edge list, and the sources and sinks are
    // not updated yet.
    object_notify(x, syms().disconnect, e);
    linklist_chuckobject(x->edges, e);
    freeobject(e);
    update_ends(x, source, src);
    update_ends(x, destination, destination == source ? degrees(destination) : dst);
    return 0;
}

extern "C" KIV_EXPORT kiv_err multigraph_disconnectnode(kiv_multigraph *x, kiv_multinode *node)
{
    if (!x || !node)
        return 0;
    struct Ends {
        kiv_multinode *source;
        kiv_int32 outlet;
        kiv_multinode *destination;
        kiv_int32 inlet;
    };
    // The end values are read before any edge goes, since each disconnect frees one.
    for (int side = 0; side < 2; side++) {
        // The outputs are collected only after all inputs are gone. An edge from the node to
        // itself is in both sides and is removed with the inputs, so the second round no longer
        // meets it.
        std::vector<Ends> ends;
        for (kiv_multiedge *e : side == 0 ? inputs_of(node) : outputs_of(node))
            ends.push_back({e->source, e->outlet, e->destination, e->inlet});
        for (const Ends &e : ends)
            multigraph_disconnect(x, e.source, e.outlet, e.destination, e.inlet);
    }
    return 0;
}

extern "C" KIV_EXPORT kiv_linklist *multigraph_dependency_chain(kiv_multigraph *x, kiv_multinode **cycle)
{
    if (cycle)
        *cycle = nullptr;
    if (!x)
        return nullptr;
    // Each sink is visited with the same Order, so numbers carry over from one sink to the next. A
    // node shared by two sinks is moved behind the second sink when that one is visited, which
    // puts it before both in the reversed result.
    Order order(linklist_getsize(x->nodes) < 201 ? 13 : 57, cycle);
    if (!order.ok())
        return nullptr;
    std::vector<kiv_multinode *> sinks(size_t(std::max<kiv_atom_long>(linklist_getsize(x->sinks), 0)));
    if (!sinks.empty()) {
        kiv_atom_long got = linklist_makearray(x->sinks, reinterpret_cast<void **>(sinks.data()),
                                               kiv_atom_long(sinks.size()));
        sinks.resize(size_t(got > 0 ? got : 0));
    }
    // The caller gets null for a cycle and for failed memory alike. *cycle tells them apart: it is
    // reset to null at the start and set only when a cycle is found.
    for (kiv_multinode *s : sinks)
        if (s && order.visit(s))
            return nullptr;
    return order.take_result();
}

// ---- nodes and edges ----

extern "C" KIV_EXPORT kiv_multinode *multinode_new(kiv_int32 inputs, kiv_int32 outputs, void *data, kiv_int32 flags)
{
    auto *x = static_cast<kiv_multinode *>(object_alloc(node_class()));
    if (!x)
        return nullptr;
    inputs = std::max(inputs, kiv_int32(0));
    outputs = std::max(outputs, kiv_int32(0));
    x->flags = flags;
    // The data is set last: a node that fails is freed without releasing it.
    bool made = make_ports(&x->inputs, inputs);
    // Set as soon as the input lists exist, so that node_free chucks them if the output side then
    // fails.
    if (made)
        x->numinputs = inputs;
    made = made && make_ports(&x->outputs, outputs);
    if (!made) {
        freeobject(x);
        return nullptr;
    }
    x->numoutputs = outputs;
    x->data = data;
    return x;
}

extern "C" KIV_EXPORT kiv_err multinode_resizeio(kiv_multinode *x, kiv_int32 inputs, kiv_int32 outputs)
{
    if (!x)
        return KIV_ERR_GENERIC;
    resize_ports(&x->inputs, &x->numinputs, std::max(inputs, kiv_int32(0)));
    resize_ports(&x->outputs, &x->numoutputs, std::max(outputs, kiv_int32(0)));
    return KIV_ERR_GENERIC;
}

// Works on the nodes alone: no graph learns of the edge, and no sources, sinks or notifications
// change. For nodes that are in a graph, use the multigraph functions to keep its lists right.
extern "C" KIV_EXPORT kiv_multiedge *multinode_connect(kiv_multinode *source, kiv_int32 output,
                                                       kiv_multinode *destination, kiv_int32 input, void *data,
                                                       kiv_int32 flags)
{
    kiv_multiedge *e = multiedge_new(source, output, destination, input, data, flags);
    // A non-null edge proves that both nodes are non-null, since multiedge_new refuses null ends,
    // so they need no test of their own.
    if (e) {
        source->outdegree++;
        destination->indegree++;
    }
    return e;
}

namespace {

struct EdgeKey {
    kiv_multinode *source;
    kiv_int32 outlet;
    kiv_multinode *destination;
    kiv_int32 inlet;
};

// Compares all four end values, so edges that join the same two nodes through other ports do not
// match. Of several edges with equal ends, a search takes the first one found.
kiv_atom_long edge_matches(void *obj, void *arg)
{
    auto *e = static_cast<kiv_multiedge *>(obj);
    auto *k = static_cast<EdgeKey *>(arg);
    return e->source == k->source && e->outlet == k->outlet && e->destination == k->destination &&
           e->inlet == k->inlet;
}

} // namespace

// Looks only in the source's outlet list, since an edge stands in both lists or in neither. The
// edge returned is unlinked but not freed, and it passes to the caller.
extern "C" KIV_EXPORT kiv_multiedge *multinode_disconnect(kiv_multinode *source, kiv_int32 output,
                                                          kiv_multinode *destination, kiv_int32 input)
{
    if (!source)
        return nullptr;
    kiv_linklist *list = port_list(source->outputs, source->numoutputs, output);
    if (!list)
        return nullptr;
    EdgeKey k{source, output, destination, input};
    void *found = nullptr;
    linklist_findfirst(list, &found, edge_matches, &k);
    auto *e = static_cast<kiv_multiedge *>(found);
    if (!e)
        return nullptr;
    source->outdegree--;
    if (destination)
        destination->indegree--;
    multiedge_disconnect(e, nullptr);
    return e;
}

extern "C" KIV_EXPORT kiv_linklist *multinode_dependency_chain(kiv_multinode *x, kiv_multinode **cycle)
{
    if (cycle)
        *cycle = nullptr;
    if (!x)
        return nullptr;
    // The node itself closes the resulting list: it gets the first number, and the list is the
    // visit order reversed.
    Order order(0, cycle);
    if (!order.ok() || order.visit(x))
        return nullptr;
    return order.take_result();
}

extern "C" KIV_EXPORT kiv_atom_long multinode_hasdescendant(kiv_multinode *x, kiv_multinode *other)
{
    if (!x || !other || x->outdegree == 0)
        return 0;
    Match m{other, false};
    // ONCE keeps the walk finite even in a graph with cycles and looks at each node a single time.
    // The start is not reported, so x counts as its own descendant only if a path leads back to
    // it.
    walk(x, KIV_MG_ITER_ONCE | KIV_MG_ITER_BREAK, match_fn, &m, true);
    return m.found ? 1 : 0;
}

extern "C" KIV_EXPORT kiv_err multinode_iterfun(kiv_multinode *x, kiv_int32 flags, kiv_multigraph_iterfn fn,
                                                void *arg)
{
    if (x)
        walk(x, flags, fn, arg, false);
    return 0;
}

// Links the edge at both ends but leaves the degrees alone; the connect functions raise them once
// they know the edge exists.
extern "C" KIV_EXPORT kiv_multiedge *multiedge_new(kiv_multinode *source, kiv_int32 output,
                                                   kiv_multinode *destination, kiv_int32 input, void *data,
                                                   kiv_int32 flags)
{
    if (!source || !destination)
        return nullptr;
    kiv_linklist *out = port_list(source->outputs, source->numoutputs, output);
    kiv_linklist *in = port_list(destination->inputs, destination->numinputs, input);
    if (!out || !in)
        return nullptr;
    auto *e = static_cast<kiv_multiedge *>(object_alloc(edge_class()));
    if (!e)
        return nullptr;
    e->flags = flags;
    e->data = data;
    e->source = source;
    e->outlet = output;
    e->destination = destination;
    e->inlet = input;
    if (linklist_append(out, e) < 0) {
        // On failure the data stays with the caller. Clearing the field first keeps edge_free from
        // releasing something the caller still owns.
        e->data = nullptr;
        freeobject(e);
        return nullptr;
    }
    if (linklist_append(in, e) < 0) {
        // The edge is already in the outlet list, and freeing it without this step would leave a
        // dangling pointer there.
        linklist_chuckobject(out, e);
        e->data = nullptr;
        freeobject(e);
        return nullptr;
    }
    return e;
}

// Takes the edge off its port lists without changing degrees, the graph or the edge's own fields.
// The list of the node given as exception is left as it is; null spares neither end. An end whose
// port no longer exists is passed over, because port_list returns null for it.
extern "C" KIV_EXPORT void multiedge_disconnect(kiv_multiedge *x, kiv_multinode *exception)
{
    if (!x)
        return;
    if (x->source && x->source != exception)
        if (kiv_linklist *l = port_list(x->source->outputs, x->source->numoutputs, x->outlet))
            linklist_chuckobject(l, x);
    if (x->destination && x->destination != exception)
        if (kiv_linklist *l = port_list(x->destination->inputs, x->destination->numinputs, x->inlet))
            linklist_chuckobject(l, x);
}

// "graph" with its node and edge classes, and the scheduler's, in "nobox".
extern "C" KIV_EXPORT kiv_err multigraph_classinit(void)
{
    kiv_symbol *nobox = gensym("nobox");
    kiv_class *g = graph_class();
    if (!g || !node_class() || !edge_class())
        return KIV_ERR_OUT_OF_MEM;
    (void)syms();
    kiv_err err = 0;
    for (kiv_class *c : {node_class(), edge_class()}) {
        kiv_err e = class_register(nobox, c);
        // A class that is already registered is no failure, so calling this function again is
        // harmless. Other errors do not stop the remaining registrations; the last one is
        // returned.
        if (e != 0 && e != KIV_ERR_DUPLICATE)
            err = e;
    }
    kiv_err e = multigraph_scheduler_classinit();
    if (e != 0)
        err = e;
    e = class_register(nobox, g);
    if (e != 0 && e != KIV_ERR_DUPLICATE)
        err = e;
    return err;
}
