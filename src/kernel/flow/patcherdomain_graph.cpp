// Patcher domains: one multigraph per patcher and name, and the mirroring of
// patch-cord changes into it (cycles refused).
#include <kiv/kiv_patcherdomain.h>

#include <kiv/kiv_attr.h>
#include <kiv/kiv_multigraph.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "kernel/objects/class_private.h"

#include <cstdio>

namespace {

// Keeps a graph for each patcher and domain name, with a node per participating object and an edge
// per patch cord. A node joins or creates its graph in patcherdomain_node_new and leaves it in
// patcherdomain_node_free. The connection functions own no nodes: they ask the objects at both
// ends for domain, graph and node by message, then test for a cycle or update the edges. Edges
// carry their patch cord as data, which is what the sort by endpoint reads.
void *patcher_of(void *x)
{
    void *p = nullptr;
    if (object_obex_lookup(x, gensym("#P"), &p) != 0)
        p = nullptr;
    return p;
}

// The name space of a patcher's domain graphs.
kiv_symbol *graph_namespace(void *patcher)
{
    char name[64];
    // The patcher's address makes the name, so the same patcher leads to the same symbol on each
    // call and two live patchers never share one.
    std::snprintf(name, sizeof name, "#PD%p", patcher);
    return gensym(name);
}

void *ask(void *x, const char *sel, void *a, void *b, void *c)
{
    return object_method(x, gensym(sel), a, b, c);
}

// Carries an integer through the pointer arguments of ask.
void *iv(kiv_atom_long n)
{
    return reinterpret_cast<void *>(intptr_t(n));
}

void endpoint(void *line, double xy[2])
{
    xy[0] = xy[1] = 0;
    double v[2] = {0, 0};
    // A missing line, or an attribute that does not give two values, counts as the point (0, 0).
    if (line && object_attr_getdouble_array(line, gensym("endpoint"), 2, v) == 2) {
        xy[0] = v[0];
        xy[1] = v[1];
    }
}

kiv_atom_long by_endpoint(void *a, void *b)
{
    double pa[2], pb[2];
    endpoint(static_cast<kiv_multiedge *>(a)->data, pa);
    endpoint(static_cast<kiv_multiedge *>(b)->data, pb);
    // Orders by x, then by y: (10, 5) precedes (10, 8), and both precede (20, 0).
    return pa[0] < pb[0] || (pa[0] == pb[0] && pa[1] <= pb[1]);
}

} // namespace

extern "C" KIV_EXPORT kiv_multinode *patcherdomain_node_new(void *x, kiv_symbol *name, kiv_int32 inputs,
                                                            kiv_int32 outputs, kiv_multigraph **graph)
{
    kiv_multinode *node = multinode_new(inputs, outputs, x, KIV_MG_DATA_KEEP);
    if (!node) {
        if (graph)
            *graph = nullptr;
        return nullptr;
    }
    void *p = patcher_of(x);
    kiv_symbol *ns = graph_namespace(p);
    auto *g = static_cast<kiv_multigraph *>(object_findregistered(ns, name));
    if (!g) {
        g = multigraph_new(p, 1);
        // The pointer returned by object_register replaces the new one, since registration decides
        // which object stands under the name.
        if (g)
            g = static_cast<kiv_multigraph *>(object_register(ns, name, g));
    }
    if (g)
        multigraph_add(g, node);
    if (graph)
        *graph = g;
    // The node is returned even if no graph could be had; *graph is then null.
    return node;
}

extern "C" KIV_EXPORT void patcherdomain_node_free(void *x, kiv_symbol *name, kiv_multinode *node)
{
    if (!node)
        return;
    auto *g = static_cast<kiv_multigraph *>(object_findregistered(graph_namespace(patcher_of(x)), name));
    // The node has to leave the graph before it is freed. A result of 0 from multigraph_remove
    // makes the graph go as well, so x must still find the same patcher here as in
    // patcherdomain_node_new.
    if (g && multigraph_remove(g, node) == 0)
        freeobject(g);
    freeobject(node);
}

extern "C" KIV_EXPORT kiv_atom_long patcherdomain_simple_connectionaccept(void *source, void *destination,
                                                                         kiv_atom_long outlet, kiv_atom_long inlet)
{
    void *domain = ask(source, "patcherdomain_getdomain", iv(1), iv(outlet), nullptr);
    auto *sn = static_cast<kiv_multinode *>(ask(source, "patcherdomain_getmultinode", domain, iv(1), iv(outlet)));
    // The first integer tells the object which side is meant, 1 for an outlet and 0 for an inlet.
    // The destination is asked about the source's domain, so an object without a node there
    // refuses the cord.
    auto *dn = static_cast<kiv_multinode *>(ask(destination, "patcherdomain_getmultinode", domain, iv(0), iv(inlet)));
    if (!sn || !dn)
        return 0;
    // With A to B to C in place, a cord from C to A is refused, because A already has C as a
    // descendant.
    return multinode_hasdescendant(dn, sn) ? 0 : 1;
}

extern "C" KIV_EXPORT kiv_atom_long patcherdomain_simple_patchlineupdate(void *x, void *line, kiv_atom_long action,
                                                                        void *source, kiv_atom_long outlet,
                                                                        void *destination, kiv_atom_long inlet)
{
    // Only the source end acts, so a cord reported to both ends changes the graph once.
    if (!x || source != x)
        return 0;
    void *domain = ask(x, "patcherdomain_getdomain", iv(1), iv(outlet), nullptr);
    auto *g = static_cast<kiv_multigraph *>(ask(x, "patcherdomain_getmultigraph", domain, nullptr, nullptr));
    auto *sn = static_cast<kiv_multinode *>(ask(x, "patcherdomain_getmultinode", domain, iv(1), iv(outlet)));
    auto *dn = destination ? static_cast<kiv_multinode *>(
                                 ask(destination, "patcherdomain_getmultinode", domain, iv(0), iv(inlet)))
                           : nullptr;
    if (action == 0) {
        if (g && sn && dn)
            multigraph_disconnect(g, sn, kiv_int32(outlet), dn, kiv_int32(inlet));
        return 0;
    }
    if (action == 1) {
        if (!g || !sn || !dn)
            return 0;
        // A node without inputs cannot take an edge at inlet 0; this is refused before the graph
        // is touched.
        if (inlet == 0 && dn->numinputs == 0)
            return -1;
        kiv_err r = multigraph_connect(g, sn, kiv_int32(outlet), dn, kiv_int32(inlet), line, KIV_MG_DATA_KEEP);
        if (r) {
            object_error(x, "infinite loop connecting outlet %ld to (%s) inlet %ld", long(outlet),
                         object_classname(destination)->name, long(inlet));
            return r;
        }
    }
    // A new cord, or action 2 alone, sorts the outlet's edges again by endpoint. Fewer than two
    // edges need no sorting.
    if ((action == 1 || action == 2) && sn && outlet >= 0 && outlet < sn->numoutputs && sn->outputs &&
        sn->outputs[outlet] && linklist_getsize(sn->outputs[outlet]) >= 2)
        linklist_sort(sn->outputs[outlet], by_endpoint);
    return 0;
}
