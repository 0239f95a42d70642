// Helpers shared by the multigraph tests: graphs built from edge lists.
#pragma once

#include <kiv/kiv_linklist.h>
#include <kiv/kiv_multigraph.h>
#include <kiv/kiv_object.h>

#include "kiv_test_env.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace graphtest {

// A graph of n nodes (one input and one output each unless given), each with
// its index as data (flag 1: not released).
struct Graph {
    kiv_multigraph *g = nullptr;
    std::vector<kiv_multinode *> n;

    explicit Graph(int count, kiv_int32 ports = 1)
    {
        kivtest::ensure_kernel();
        g = multigraph_new(nullptr, 0);
        for (int i = 0; i < count; i++) {
            n.push_back(multinode_new(ports, ports, reinterpret_cast<void *>(intptr_t(i)), 1));
            multigraph_add(g, n.back());
        }
    }
    ~Graph() { freeobject(g); }
    Graph(const Graph &) = delete;
    Graph &operator=(const Graph &) = delete;

    kiv_err connect(int a, int b, kiv_int32 out = 0, kiv_int32 in = 0)
    {
        return multigraph_connect(g, n[size_t(a)], out, n[size_t(b)], in, nullptr, 0);
    }
    kiv_err relaxed(int a, int b, kiv_int32 out = 0, kiv_int32 in = 0)
    {
        return multigraph_connect_relaxed(g, n[size_t(a)], out, n[size_t(b)], in, nullptr, 0);
    }
    int index(void *node) const
    {
        for (size_t i = 0; i < n.size(); i++)
            if (n[i] == node)
                return int(i);
        return -1;
    }
    // The indexes of the nodes in a list, in list order.
    std::vector<int> indexes(kiv_linklist *l) const
    {
        std::vector<int> out;
        for (kiv_atom_long i = 0; i < linklist_getsize(l); i++)
            out.push_back(index(linklist_getindex(l, i)));
        return out;
    }
};

} // namespace graphtest
