// The multigraph scheduler: hand-out order, readiness counting, the end of a
// pass (also on empty and cyclic graphs), and the parallel iterator.
#include <gtest/gtest.h>

#include <kiv/kiv_parallel.h>

#include "containers/multigraph_internal.h"
#include "graph_test_util.h"

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using graphtest::Graph;

namespace {

// Uses strict connecting, so it suits acyclic graphs. A failed ASSERT ends this helper with the
// remaining edges unconnected, but not the test that called it.
void connect_all(Graph &t, const std::vector<std::pair<int, int>> &edges)
{
    for (auto [a, b] : edges)
        ASSERT_EQ(t.connect(a, b), 0) << a << " -> " << b;
}

} // namespace

TEST(MultigraphScheduler, ChainHandsOutInOrder)
{
    Graph t(3);
    connect_all(t, {{0, 1}, {1, 2}});
    kiv_multigraph_scheduler *s = multigraph_scheduler_new(t.g);
    ASSERT_NE(s, nullptr);
    // ready counts the nodes that can be handed out now. Only node 0 has no incoming edge.
    EXPECT_EQ(s->ready, 1);
    EXPECT_EQ(t.indexes(s->pending), (std::vector<int>{0, 1, 2}));
    for (int i = 0; i < 3; i++) {
        kiv_multinode *n = multigraph_scheduler_acquire(s);
        ASSERT_EQ(t.index(n), i);
        EXPECT_EQ(s->ready, 0) << "the next one waits for this one";
        // Release returns how many nodes it made ready: 1 for nodes 0 and 1, and 0 for the last.
        EXPECT_EQ(multigraph_scheduler_release(s, n), i < 2 ? 1 : 0);
    }
    // The last release leaves nothing to run and marks the pass as ended with -1, so the acquire
    // that follows returns null without waiting.
    EXPECT_EQ(s->ready, -1);
    EXPECT_EQ(multigraph_scheduler_acquire(s), nullptr);
    // Nodes stay in running after their release; complete is what clears the list.
    EXPECT_EQ(t.indexes(s->running), (std::vector<int>{0, 1, 2}));
    freeobject(s);
}

TEST(MultigraphScheduler, ReadinessCountsIncomingEdges)
{
    struct Case {
        const char *what;
        std::vector<std::pair<int, int>> edges;
        std::vector<int> release_order;
        // What each release should return, by position in release_order. In the diamond, node 0
        // frees two nodes, node 1 none because 3 still waits for 2, and node 2 then frees 3.
        // Parallel edges count separately, but one release of their source settles both.
        std::vector<kiv_atom_long> made_ready;
    } const cases[] = {
        {"a -> c and b -> c: c after both", {{0, 2}, {1, 2}}, {0, 1, 2}, {0, 1, 0}},
        {"two edges from one source", {{0, 1}, {0, 1}}, {0, 1}, {1, 0}},
        {"diamond", {{0, 1}, {0, 2}, {1, 3}, {2, 3}}, {0, 1, 2, 3}, {2, 0, 1, 0}},
    };
    for (const Case &c : cases) {
        // The release order names every node exactly once, so its length is the size of the graph.
        Graph t(int(c.release_order.size()));
        connect_all(t, c.edges);
        kiv_multigraph_scheduler *s = multigraph_scheduler_new(t.g);
        // Remembers what was handed out, so nodes can be released in the table's order rather than
        // in the order they were acquired.
        std::set<int> handed;
        for (size_t i = 0; i < c.release_order.size(); i++) {
            // Take everything ready, then release in the case's order.
            while (s->ready > 0)
                handed.insert(t.index(multigraph_scheduler_acquire(s)));
            int next = c.release_order[i];
            ASSERT_TRUE(handed.count(next)) << c.what << ": " << next << " not handed out yet";
            EXPECT_EQ(multigraph_scheduler_release(s, t.n[size_t(next)]), c.made_ready[i]) << c.what;
        }
        EXPECT_EQ(multigraph_scheduler_acquire(s), nullptr) << c.what;
        EXPECT_EQ(s->ready, -1) << c.what;
        freeobject(s);
    }
}

TEST(MultigraphScheduler, CompleteRunsTheNextPassInTheLastOrder)
{
    Graph t(3);
    kiv_multigraph_scheduler *s = multigraph_scheduler_new(t.g);
    EXPECT_EQ(s->ready, 3);
    // Three independent nodes, released in another order than handed out.
    kiv_multinode *a = multigraph_scheduler_acquire(s);
    kiv_multinode *b = multigraph_scheduler_acquire(s);
    kiv_multinode *c = multigraph_scheduler_acquire(s);
    multigraph_scheduler_release(s, c);
    multigraph_scheduler_release(s, a);
    multigraph_scheduler_release(s, b);
    EXPECT_EQ(multigraph_scheduler_acquire(s), nullptr);
    // Saved before complete, which empties running.
    std::vector<int> ran = t.indexes(s->running);
    multigraph_scheduler_complete(s);
    EXPECT_EQ(s->ready, 3);
    // The order of the finished pass becomes the pending order of the next, and with no edges all
    // three nodes are ready again at once.
    EXPECT_EQ(t.indexes(s->pending), ran);
    EXPECT_EQ(linklist_getsize(s->running), 0);
    for (int i : ran)
        EXPECT_EQ(t.index(multigraph_scheduler_acquire(s)), i);
    freeobject(s);
}

// Without any node ready and nothing handed out, acquire ends the pass at
// once instead of waiting for a release that can never come.
TEST(MultigraphScheduler, AcquireEndsAPassThatCannotProceed)
{
    struct Case {
        const char *what;
        int count;
        std::vector<std::pair<int, int>> relaxed;
        // Whether the scheduler got an order to work from. It has none when a cycle is found
        // upstream of a sink. Graphs without any sink, such as the empty one, get an empty list
        // instead, so their cycles go unreported but nothing is handed out either.
        bool pending;
    } const cases[] = {
        {"empty graph", 0, {}, true},
        {"two nodes feeding each other", 2, {{0, 1}, {1, 0}}, true},
        {"a cycle upstream of a sink", 3, {{0, 1}, {1, 0}, {1, 2}}, false},
        {"a source feeding a cycle", 3, {{0, 1}, {1, 2}, {2, 1}}, true},
    };
    for (const Case &c : cases) {
        Graph t(c.count);
        for (auto [a, b] : c.relaxed)
            ASSERT_EQ(t.relaxed(a, b), 0);
        kiv_multigraph_scheduler *s = multigraph_scheduler_new(t.g);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->pending != nullptr, c.pending) << c.what;
        std::vector<std::thread> threads;
        std::atomic<int> got{0};
        // Several threads ask at once, and none may be left waiting. A stuck one would show as a
        // join that does not return.
        for (int i = 0; i < 8; i++)
            threads.emplace_back([&] {
                if (multigraph_scheduler_acquire(s))
                    got++;
            });
        for (std::thread &th : threads)
            th.join();
        EXPECT_EQ(got.load(), 0) << c.what;
        EXPECT_EQ(multigraph_scheduler_acquire(s), nullptr) << c.what;
        freeobject(s);
    }
}

// A node handed out may still make others ready, so waiters wait; when its
// release makes none ready, they are woken with nothing.
TEST(MultigraphScheduler, WaitersAreWokenWhenTheLastReleaseMakesNothingReady)
{
    Graph t(2);
    ASSERT_EQ(t.connect(0, 1), 0);
    // Dropping the source's output leaves node 1 an edge that never finishes.
    multinode_resizeio(t.n[0], 1, 0);
    kiv_multigraph_scheduler *s = multigraph_scheduler_new(t.g);
    ASSERT_NE(s->pending, nullptr);
    kiv_multinode *a = multigraph_scheduler_acquire(s);
    ASSERT_EQ(a, t.n[0]);
    std::atomic<int> waiting_done{0};
    std::vector<std::thread> waiters;
    // A thread may reach acquire before or after the release below, and the expected answer is
    // null either way, so no timing is needed.
    for (int i = 0; i < 4; i++)
        waiters.emplace_back([&] {
            EXPECT_EQ(multigraph_scheduler_acquire(s), nullptr);
            waiting_done++;
        });
    // The node has no outputs any more, so its release lowers no count and node 1 stays blocked.
    EXPECT_EQ(multigraph_scheduler_release(s, a), 0);
    for (std::thread &th : waiters)
        th.join();
    EXPECT_EQ(waiting_done.load(), 4);
    EXPECT_EQ(s->ready, -1);
    // Node 1 was not handed out and is still pending although the pass is over.
    EXPECT_EQ(t.indexes(s->pending), std::vector<int>{1});
    freeobject(s);
    // The stale edge is still in node 1's input list; take it out before the graph goes.
    kiv_multiedge *e = static_cast<kiv_multiedge *>(linklist_getindex(t.n[1]->inputs[0], 0));
    multiedge_disconnect(e, nullptr);
}

// ---- the parallel iterator ----

namespace {

// Start and finish stamps of each node's run, from one shared clock.
struct Runs {
    Graph *t;
    // Each increment yields a different stamp, so any two events on different threads can be
    // ordered.
    std::atomic<int> clock{0};
    // Sized once in the constructor and indexed by node; atomics can be neither copied nor moved,
    // so the vectors cannot grow later.
    std::vector<std::atomic<int>> start, finish, count;
    // Guards workers, the one member that callbacks change without an atomic.
    std::mutex m;
    std::set<void *> workers;
    // Set after the iterator exists and before it is executed, so the workers can read it without
    // a lock.
    void *expected_data = nullptr;
    // Mismatches are counted on the workers and checked later in expect_pass on the test's own
    // thread.
    std::atomic<int> wrong_data{0};

    explicit Runs(Graph *g) : t(g), start(g->n.size()), finish(g->n.size()), count(g->n.size()) {}
    // Leaves the clock running, since only the order of stamps matters. Call it between passes,
    // not during one.
    void reset()
    {
        for (size_t i = 0; i < start.size(); i++)
            start[i] = finish[i] = count[i] = 0;
    }
};

void run_node(void *worker, kiv_multinode *node, void *data)
{
    auto *r = static_cast<Runs *>(data);
    if (sysparallel_worker_data(worker) != r->expected_data)
        r->wrong_data++;
    // The node's data holds its index as a number, which selects its slot in the vectors.
    size_t i = size_t(intptr_t(node->data));
    r->start[i] = ++r->clock;
    r->count[i]++;
    // Gives other workers a chance to run between the two stamps, so that a node started too early
    // is more likely to show.
    std::this_thread::yield();
    r->finish[i] = ++r->clock;
    // Taken after the finish stamp, so waiting for the lock does not lengthen the recorded run.
    std::lock_guard<std::mutex> lock(r->m);
    r->workers.insert(worker);
}

// Expects one finished pass since the last reset, as it wants every count at exactly 1.
void expect_pass(Runs &r)
{
    EXPECT_EQ(r.wrong_data.load(), 0) << "each worker carries the iterator";
    for (size_t i = 0; i < r.count.size(); i++)
        EXPECT_EQ(r.count[i].load(), 1) << "node " << i;
    kiv_linklist *edges = r.t->g->edges;
    for (kiv_atom_long i = 0; i < linklist_getsize(edges); i++) {
        auto *e = static_cast<kiv_multiedge *>(linklist_getindex(edges, i));
        int a = r.t->index(e->source), b = r.t->index(e->destination);
        // A source must have finished before its destination starts: stamps 1 and 2 for a, then 3
        // or higher for the start of b. Overlapping runs fail even if a started first.
        EXPECT_LT(r.finish[size_t(a)].load(), r.start[size_t(b)].load()) << a << " -> " << b;
    }
}

} // namespace

TEST(MultigraphParallel, DiamondWithEightWorkers)
{
    Graph t(4);
    connect_all(t, {{0, 1}, {0, 2}, {1, 3}, {2, 3}});
    Runs r(&t);
    kiv_multigraph_scheduler *s = multigraph_scheduler_new(t.g);
    kiv_multigraph_parallel_iterator *it = multigraph_parallel_iterator_new(s, &r, run_node, 8, 0);
    // The expected value is the iterator itself, so it can be filled in only after creation.
    r.expected_data = it;
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(sysparallel_task_workercount(static_cast<kiv_sysparallel_task *>(it->task)), 8);
    // Repeated because the interleaving of the workers differs from pass to pass.
    for (int pass = 0; pass < 20; pass++) {
        r.reset();
        EXPECT_EQ(multigraph_parallel_iterator_execute(it), 0);
        expect_pass(r);
        EXPECT_EQ(s->ready, -1);
        // Needed before the next round: without it the pass stays ended and execute would run no
        // node.
        multigraph_scheduler_complete(s);
    }
    multigraph_parallel_iterator_free(it);
    freeobject(s);
}

TEST(MultigraphParallel, LayeredGraphWithEightWorkers)
{
    const int count = 300;
    Graph t(count, 2);
    unsigned seed = 777;
    for (int i = 0; i < count; i++)
        for (kiv_int32 k = 0; k < 2; k++) {
            seed = seed * 1103515245u + 12345u;
            // j lies between i + 1 and i + 11, so all edges point forward and strict connecting
            // accepts them.
            int j = i + 1 + int((seed >> 16) % 11);
            if (j < count) {
                ASSERT_EQ(t.connect(i, j, k, kiv_int32((seed >> 4) % 2)), 0);
            }
        }
    Runs r(&t);
    kiv_multigraph_scheduler *s = multigraph_scheduler_new(t.g);
    kiv_multigraph_parallel_iterator *it = multigraph_parallel_iterator_new(s, &r, run_node, 8, 0);
    r.expected_data = it;
    for (int pass = 0; pass < 5; pass++) {
        r.reset();
        // Cleared for each pass, so the limit of 8 below applies to a single pass. Fewer are fine,
        // as a worker may get no node at all.
        r.workers.clear();
        multigraph_parallel_iterator_execute(it);
        expect_pass(r);
        EXPECT_LE(r.workers.size(), 8u);
        multigraph_scheduler_complete(s);
    }
    multigraph_parallel_iterator_free(it);
    freeobject(s);
}

TEST(MultigraphParallel, ChainWithFourWorkersThenEveryAcquireGivesNothing)
{
    Graph t(3);
    connect_all(t, {{0, 1}, {1, 2}});
    Runs r(&t);
    kiv_multigraph_scheduler *s = multigraph_scheduler_new(t.g);
    kiv_multigraph_parallel_iterator *it = multigraph_parallel_iterator_new(s, &r, run_node, 4, 0);
    r.expected_data = it;
    multigraph_parallel_iterator_execute(it);
    expect_pass(r);
    EXPECT_LT(r.start[0].load(), r.start[1].load());
    EXPECT_LT(r.start[1].load(), r.start[2].load());
    EXPECT_EQ(multigraph_scheduler_acquire(s), nullptr);
    // A finished pass runs nothing again until complete.
    r.reset();
    multigraph_parallel_iterator_execute(it);
    EXPECT_EQ(r.count[0].load(), 0);
    multigraph_parallel_iterator_free(it);
    freeobject(s);
}

TEST(MultigraphParallel, IteratorSettingsAndNothingToRun)
{
    Graph empty(0);
    kiv_multigraph_scheduler *s = multigraph_scheduler_new(empty.g);
    std::atomic<int> calls{0};
    kiv_multigraph_parallel_iterator *it = multigraph_parallel_iterator_new(
        s, nullptr, [](void *, kiv_multinode *, void *) {}, 0, 8);
    ASSERT_NE(it, nullptr);
    auto *task = static_cast<kiv_sysparallel_task *>(it->task);
    EXPECT_EQ(it->data, it) << "the iterator is its own data by default";
    EXPECT_GE(sysparallel_task_workercount(task), 1);
    EXPECT_LE(sysparallel_task_workercount(task), 64);
    EXPECT_EQ(sysparallel_task_getpriority(task), 8);
    EXPECT_EQ(multigraph_parallel_iterator_execute(it), 0) << "nothing ready or pending";
    // Data and scheduler can be replaced after creation. With a null scheduler, execute has
    // nothing to run and still returns 0.
    multigraph_parallel_iterator_data(it, &calls);
    EXPECT_EQ(it->data, &calls);
    multigraph_parallel_iterator_scheduler(it, nullptr);
    EXPECT_EQ(multigraph_parallel_iterator_execute(it), 0);
    multigraph_parallel_iterator_free(it);
    freeobject(s);

    kiv_multigraph_parallel_iterator *many =
        multigraph_parallel_iterator_new(nullptr, nullptr, nullptr, 500, 0);
    // The request for 500 workers is cut to 64. Creation accepts a null scheduler and a null
    // function, and this iterator is not executed.
    EXPECT_EQ(sysparallel_task_workercount(static_cast<kiv_sysparallel_task *>(many->task)), 64);
    multigraph_parallel_iterator_free(many);
}
