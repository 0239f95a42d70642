// The console's message store: line assembly, the flood limit, freed sources,
// notifications, deleting, texts and the queue size.
#include <gtest/gtest.h>
#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "console/kivwindow.h"
#include "kernel/objects/class_private.h"
#include "kiv_test_env.h"
#include "kiv_test_lockorder.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// An object with nothing but its header: the console needs a source only for its identity, its
// class and its name.
struct srcobj {
    kiv_object ob;
};

// Made on first use and then shared by all tests, so that every source counts under the one class
// name "consolesrc".
kiv_class *g_src = nullptr;

void *src_new()
{
    return object_alloc(g_src);
}

// The kernel has to be running before the first call, since this registers the class; the
// fixture's SetUp sees to that.
void *new_source()
{
    if (!g_src) {
        g_src = class_new("consolesrc", kmeth(src_new), nullptr, sizeof(srcobj), nullptr, 0);
        class_register(nullptr, g_src);
    }
    return object_alloc(g_src);
}

// Drains first, so posted lines have reached the store, then copies the texts. The strings stay
// valid when the records are deleted later.
std::vector<std::string> rows()
{
    kivwindow_drainall();
    std::vector<std::string> out;
    for (kiv_atom_long i = 0; i < kivwindow_getsize(); i++)
        out.push_back(kivwindow_getmessage(i)->text);
    return out;
}

// Runs the main thread's queued work (the deferred overflow report).
void service_main()
{
    kivwindow_drainall();
    // The limit of 100 rounds ends the loop even if an element keeps queueing itself again.
    for (int i = 0; i < 100 && qelem_queuedcount() > 0; i++)
        qelem_service();
    // The queued work may itself post, as the overflow report does, so the ring is drained once
    // more.
    kivwindow_drainall();
}

class Console : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        post_setecho(0);
        // Finishes what an earlier test left in the ring or the queue before the store is cleared;
        // a late line would otherwise appear in this test.
        service_main();
        console_lines_clear();
        a = new_source();
        b = new_source();
    }
    void TearDown() override
    {
        // The client goes first, as it may use state of the test that is ending. The store is
        // cleared before the sources are freed, since its records point to them.
        kivwindow_setclient(nullptr, nullptr);
        console_lines_clear();
        object_free(a);
        object_free(b);
    }
    void *a = nullptr;
    void *b = nullptr;
};

} // namespace

TEST_F(Console, LineAssemblyByFlags)
{
    struct Post {
        int who; // 0 a, 1 b
        // The cases show the bits: 1 completes the line, 2 alone leaves it open and unseen, 4
        // shows it at once even while it is open, and 8 keeps it from joining a pending line of
        // another source. A complete line that shows at once is 1 + 2 + 4 = 7.
        int flags;
        const char *text;
        std::vector<std::string> after; // rows once drained
    };
    struct Case {
        const char *name;
        std::vector<Post> posts;
    };
    // For example, "a" with 2 pends and gives no row. If b then posts with 8 + 1 = 9, "a" is
    // completed first and there are two rows; if the same source posts with 9, the two texts join
    // as "a b".
    const std::vector<Case> cases = {
        {"2 then 7 from one source", {{0, 2, "a", {}}, {0, 7, "b", {"a b"}}}},
        {"2|4 shows at once and grows in place",
         {{0, 6, "a", {"a"}}, {0, 2, "b", {"a b"}}, {0, 7, "c", {"a b c"}}, {0, 7, "d", {"a b c", "d"}}}},
        {"8|1 from another source completes the pending line first",
         {{0, 2, "a", {}}, {1, 9, "b", {"a", "b"}}}},
        {"8|2 from another source: the pending line is completed, the record pends",
         {{0, 2, "a", {}}, {1, 10, "b", {"a"}}, {1, 7, "c", {"a", "b c"}}}},
        {"8|1 from the same source joins", {{0, 2, "a", {}}, {0, 9, "b", {"a b"}}}},
        {"shown pending completed by another source is not added twice",
         {{0, 6, "a", {"a"}}, {1, 15, "b", {"a", "b"}}}},
        {"CR LF stripped", {{0, 7, "x\r\n", {"x"}}, {0, 7, "\n", {"x", ""}}}},
        {"empty first text joins without a space", {{0, 2, "", {}}, {0, 7, "b", {"b"}}}},
    };
    for (const Case &c : cases) {
        // Also drops a pending line, which the first post of the next case would otherwise join.
        console_lines_clear();
        for (const Post &p : c.posts) {
            object_poststring(p.who ? b : a, 0, p.flags, p.text);
            // The expected rows are the whole store after each post and not only the new line, so
            // a row that changes in place or appears twice is noticed.
            EXPECT_EQ(rows(), p.after) << c.name << " after \"" << p.text << "\"";
        }
    }
}

TEST_F(Console, FloodWithoutDrainKeepsRingAndReportsOnce)
{
    // The counts below are exact only if the ring starts empty.
    ASSERT_EQ(kivwindow_waitingcount(), 0);
    kiv_uint32 p0 = console_lines_problemcount();
    // 8 times 2500 makes 20000 posts, about twice what the ring takes. The main thread only joins
    // the workers, so nothing is drained meanwhile.
    constexpr int kThreads = 8, kEach = 2500;
    std::atomic<int> problems{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; i++) {
                int kind = i % 5 == 0 ? 1 : 0;
                problems += kind != 0;
                object_poststring(a, kind, 7, std::to_string(t * kEach + i).c_str());
            }
        });
    for (auto &th : threads)
        th.join();
    // A queue size of 10000 holds 9999 waiting records; one place stays unused.
    EXPECT_EQ(kivwindow_waitingcount(), 9999);
    service_main();
    // The 9999 kept lines and the single overflow report.
    ASSERT_EQ(kivwindow_getsize(), 10000);
    int reports = 0;
    for (kiv_atom_long i = 0; i < kivwindow_getsize(); i++) {
        std::string t = kivwindow_getmessage(i)->text;
        if (t.find("Too many lines") != std::string::npos) {
            reports++;
            EXPECT_NE(t.find("10000"), std::string::npos);
            EXPECT_EQ(kivwindow_getmessage(i)->source, a);
            EXPECT_EQ(kivwindow_getmessage(i)->kind, 1);
        }
    }
    EXPECT_EQ(reports, 1);
    // Lines that did not fit are counted as problems too. Each thread posts 500 of kind 1, so the
    // count grows by 4000, and by one more for the report itself.
    EXPECT_EQ(console_lines_problemcount() - p0, kiv_uint32(problems.load() + 1));
}

TEST_F(Console, FloodWithDrainingLosesNothing)
{
    // 8000 lines in all fit the ring even if the draining falls behind, so none may be missing.
    constexpr int kThreads = 8, kEach = 1000; // less than the ring holds
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; i++)
                object_poststring(nullptr, 0, 7, (std::to_string(t) + ":" + std::to_string(i)).c_str());
            done++;
        });
    // Draining runs while the threads still post, which tests both ends of the ring at the same
    // time.
    while (done.load() < kThreads)
        kivwindow_drain();
    for (auto &th : threads)
        th.join();
    service_main();
    ASSERT_EQ(kivwindow_getsize(), kThreads * kEach);
    std::vector<int> next(kThreads, 0);
    for (kiv_atom_long i = 0; i < kivwindow_getsize(); i++) {
        std::string t = kivwindow_getmessage(i)->text;
        int th = std::stoi(t.substr(0, t.find(':')));
        // Lines of different threads may mix in any way, but each thread's own numbers must rise
        // one by one. A lost, repeated or swapped line breaks the sequence of its thread.
        EXPECT_EQ(std::stoi(t.substr(t.find(':') + 1)), next[size_t(th)]++);
    }
}

TEST_F(Console, FreedSourceKeepsNameAndClassAndIsNotRead)
{
    void *gone = new_source();
    std::thread([gone] { object_poststring(gone, 2, 7, "late"); }).join();
    // The record is still waiting in the ring, so its name and class must have been taken when it
    // was posted; the drain may not read the source any more.
    object_free(gone); // before the drain
    ASSERT_EQ(rows(), (std::vector<std::string>{"late"}));
    kivwindow_message *m = kivwindow_getmessage(0);
    EXPECT_STREQ(m->name->name, "consolesrc");
    EXPECT_EQ(m->classname, gensym("consolesrc"));
    // The class count covers live sources only. The record keeps its class symbol but adds nothing
    // here, and after the line from a the count is 1, not 2.
    EXPECT_EQ(kivwindow_classcount(gensym("consolesrc")), 0);
    EXPECT_EQ(kivwindow_hassource(gone), 0);
    object_poststring(a, 0, 7, "live");
    rows();
    EXPECT_EQ(kivwindow_classcount(gensym("consolesrc")), 1);
    EXPECT_EQ(kivwindow_hassource(a), 1);
}

TEST_F(Console, NullSourceGetsEmptyNameAndNoClass)
{
    object_poststring(nullptr, 0, 7, "plain");
    rows();
    // The name symbol is present but empty, so a reader may use it unchecked, while the class is
    // null.
    EXPECT_STREQ(kivwindow_getmessage(0)->name->name, "");
    EXPECT_EQ(kivwindow_getmessage(0)->classname, nullptr);
}

TEST_F(Console, NotificationsAndAnnouncements)
{
    // Static because the lambda has to convert to a plain function pointer and so cannot capture a
    // local; it is cleared because its contents would outlive the test.
    static std::vector<std::pair<std::string, kiv_atom_long>> heard;
    heard.clear();
    kivwindow_setclient([](void *, kiv_symbol *msg, kiv_atom_long data) { heard.emplace_back(msg->name, data); },
                        nullptr);
    kivwindow_update(); // settle the announced count
    heard.clear();
    object_poststring(a, 0, 7, "one");
    kivwindow_drain();
    kivwindow_update();
    kivwindow_update(); // nothing changed: silent
    object_poststring(a, 1, 7, "two");
    kivwindow_drain();
    kivwindow_update();
    using H = std::vector<std::pair<std::string, kiv_atom_long>>;
    // Each drained line gives an "add", and an update follows only if something changed since the
    // last one. It carries 1 after the ordinary line and -1 after the line of kind 1; the second
    // update in a row adds nothing.
    EXPECT_EQ(heard, (H{{"add", 0}, {"kivwindow_updated", 1}, {"add", 0}, {"kivwindow_updated", -1}}));
    heard.clear();
    kivwindow_clear();
    // Clearing announces the new count of 0 before the "clear" itself, and it sets the problem
    // count back to 0.
    EXPECT_EQ(heard, (H{{"kivwindow_updated", 0}, {"clear", 0}}));
    EXPECT_EQ(console_lines_problemcount(), 0u);
}

TEST_F(Console, DeletingKeepsOrderAndClearsPending)
{
    for (const char *t : {"r0", "r1", "r2", "r3"})
        object_poststring(a, 0, 7, t);
    // Flags 6 show the line but leave it open, so this record is both a row and the pending line.
    object_poststring(a, 0, 6, "open");
    ASSERT_EQ(rows(), (std::vector<std::string>{"r0", "r1", "r2", "r3", "open"}));
    ASSERT_EQ(kivwindow_pending(), kivwindow_getmessage(4));
    EXPECT_EQ(kivwindow_classcount(gensym("consolesrc")), 5);
    // The records are picked by pointer before anything is deleted. Row 4 is the pending one, so
    // deleting it must also reset the pending pointer.
    kivwindow_message *del[] = {kivwindow_getmessage(1), kivwindow_getmessage(4)};
    kivwindow_deletemessages(del, 2);
    EXPECT_EQ(kivwindow_pending(), nullptr);
    EXPECT_EQ(rows(), (std::vector<std::string>{"r0", "r2", "r3"}));
    EXPECT_EQ(kivwindow_classcount(gensym("consolesrc")), 3);
    object_poststring(a, 0, 2, "next"); // pends afresh instead of joining freed memory
    object_poststring(a, 0, 7, "line");
    EXPECT_EQ(rows(), (std::vector<std::string>{"r0", "r2", "r3", "next line"}));
    // An index past the end gives null.
    EXPECT_EQ(kivwindow_getmessage(99), nullptr);
}

TEST_F(Console, TextsWithNamesAndCrLf)
{
    object_poststring(a, 0, 7, "x\ny");
    object_poststring(nullptr, 0, 7, "p\r\nq");
    rows();
    kivwindow_message *recs[] = {kivwindow_getmessage(0), kivwindow_getmessage(1)};
    char *t = kivwindow_gettext(recs, 2);
    // A lone newline becomes CR LF, an existing CR LF is not doubled, and each record ends with
    // one. The name and colon stand once per record, and a record without a source gets neither.
    EXPECT_STREQ(t, "consolesrc: x\r\ny\r\np\r\nq\r\n");
    sysmem_freeptr(t);
    kivwindow_textbuffer buf{nullptr, 0, 0}; // capacity 0 grows from a floor
    kivwindow_getalltext(&buf);
    ASSERT_NE(buf.data, nullptr);
    EXPECT_STREQ(buf.data, "consolesrc: x\r\ny\r\np\r\nq\r\n");
    // The used size includes the terminating null.
    EXPECT_EQ(buf.used, kiv_atom_long(std::strlen(buf.data) + 1));
    EXPECT_GT(buf.capacity, buf.used - 1);
    sysmem_freeptr(buf.data);
}

TEST_F(Console, DictionaryText)
{
    kiv_dictionary *d = dictionary_new();
    kiv_dictionary *sub = dictionary_new();
    dictionary_appendsym(sub, gensym("c"), gensym("x"));
    kiv_atom av[2];
    atom_setlong(&av[0], 1);
    atom_setlong(&av[1], 2);
    dictionary_appendatoms(d, gensym("a"), 2, av);
    dictionary_appenddictionary(d, gensym("b"), sub);
    char *t = kivwindow_dictionarytext(d);
    // The nested dictionary starts on a line of its own, indented by three spaces; its key line
    // keeps the space after the colon.
    EXPECT_STREQ(t, "a: 1 2\nb: \n   c: x");
    sysmem_freeptr(t);
    object_free(d);
}

TEST_F(Console, QueueSizeChangeKeepsWaitingRecords)
{
    // Sizes below the floor are refused with an error: 9999 for the queue here, and 127 for the
    // dequeue size.
    EXPECT_NE(kivwindow_setqueuesize(9999), 0);
    EXPECT_NE(kivwindow_setdequeuesize(127), 0);
    ASSERT_EQ(kivwindow_setqueuesize(20000), 0);
    // Posted from another thread so that the records stay in the ring; a flood on the main thread
    // drains itself, as a later test shows.
    std::thread([] {
        for (int i = 0; i < 15000; i++)
            object_poststring(nullptr, 0, 7, std::to_string(i).c_str());
    }).join();
    EXPECT_EQ(kivwindow_waitingcount(), 15000);
    // This is also the size that the overflow tests count on, so the test leaves the queue as they
    // need it.
    ASSERT_EQ(kivwindow_setqueuesize(10000), 0); // they do not fit: drained first
    EXPECT_LT(kivwindow_waitingcount(), 10000);
    auto r = rows();
    ASSERT_EQ(r.size(), 15000u);
    // The rows drained during the resize and those drained afterwards must join without a gap or a
    // swap.
    for (int i = 0; i < 15000; i++)
        ASSERT_EQ(r[size_t(i)], std::to_string(i));
}

TEST_F(Console, MainThreadFloodDrainsItself)
{
    // More lines than the ring holds, yet none is lost: a post on the main thread can drain the
    // ring when it is full, which the posts of other threads in the flood test did not do.
    for (int i = 0; i < 12000; i++)
        object_poststring(nullptr, 0, 7, "m");
    service_main();
    EXPECT_EQ(kivwindow_getsize(), 12000);
}

namespace {

// Stands for a watchpoint: an object that posts on behalf of another, the one in its field.
struct watchobj {
    kiv_object ob;
    void *real;
};

// Gives the console a name to show in place of the class name.
void *watch_postname(watchobj *, kiv_symbol **name)
{
    *name = gensym("mywatch");
    return nullptr;
}

// Asked for lines of kind 4: it hands over the object really meant and the watchpoint's number,
// 17.
void *watch_info(watchobj *x, void **source, kiv_int32 *number)
{
    *source = x->real;
    *number = 17;
    return nullptr;
}

kiv_class *watch_class()
{
    // The class is built once, on the first call, and later calls return the same pointer;
    // registering it again on each call is avoided.
    static kiv_class *c = [] {
        kiv_class *k = class_new("consolewatch", nullptr, nullptr, sizeof(watchobj), nullptr, 0);
        class_addmethod(k, kmeth(watch_postname), "postname", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(watch_info), "info", KIV_A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

} // namespace

TEST_F(Console, PostNamesAndWatchpoints)
{
    auto *w = static_cast<watchobj *>(object_alloc(watch_class()));
    w->real = a;
    // The class exists for its name alone: the console shows "jpatcher" as "patcher".
    kiv_class *jp = class_new("jpatcher", nullptr, nullptr, sizeof(srcobj), nullptr, 0);
    void *patcher = object_alloc(jp);
    object_poststring(w, 0, 7, "named");
    object_poststring(patcher, 0, 7, "from a patcher");
    object_poststring(w, 4, 7, "watched"); // the watchpoint names its real source
    ASSERT_EQ(rows(), (std::vector<std::string>{"named", "from a patcher", "watched"}));
    EXPECT_STREQ(kivwindow_getmessage(0)->name->name, "mywatch");
    EXPECT_EQ(kivwindow_getmessage(0)->classname, gensym("consolewatch"));
    EXPECT_STREQ(kivwindow_getmessage(1)->name->name, "patcher");
    kivwindow_message *m = kivwindow_getmessage(2);
    // The posting object is replaced by a, and the name is taken from that real source, so it is
    // "consolesrc" and not "mywatch". The kind 4 is stored as 0 and the number goes to the
    // watchpoint field.
    EXPECT_EQ(m->source, a);
    EXPECT_EQ(m->kind, 0);
    EXPECT_EQ(m->watchpoint, 17);
    EXPECT_STREQ(m->name->name, "consolesrc");
    object_free(w);
    object_free(patcher);
}

TEST_F(Console, OverflowReportSkipsAFreedSource)
{
    void *gone = new_source();
    std::thread([gone] {
        // One post more than the 9999 the ring takes, so the last overflows and a report is queued
        // for the main thread.
        for (int i = 0; i < 10000; i++)
            object_poststring(gone, 0, 7, "x");
    }).join();
    // Freed before the queued report runs. A report would have to name this source, so it is left
    // out and only the 9999 lines remain.
    object_free(gone);
    service_main();
    EXPECT_EQ(kivwindow_getsize(), 9999);
    // The next episode arms a new report.
    std::thread([this] {
        for (int i = 0; i < 10000; i++)
            object_poststring(a, 0, 7, "y");
    }).join();
    service_main();
    // Two rounds of 9999 lines and one report, 19999 rows. Skipping the first report must not keep
    // the second from being made.
    ASSERT_EQ(kivwindow_getsize(), 9999 * 2 + 1);
    EXPECT_NE(std::string(kivwindow_getmessage(kivwindow_getsize() - 1)->text).find("Too many lines"),
              std::string::npos);
}

TEST_F(Console, StoreObjectAnswersByName)
{
    ASSERT_EQ(kivwindow_initclass(), 0);
    void *x = gensym("__kivwindow__")->thing;
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x, kivwindow_getobject());
    // The loop object is taken into the record when the line is posted. It is reset before the
    // drain, and the record still has b.
    ASSERT_EQ(object_attr_setobj(x, gensym("loop"), b), 0);
    object_poststring(a, 0, 7, "looped");
    ASSERT_EQ(object_attr_setobj(x, gensym("loop"), nullptr), 0);
    rows();
    EXPECT_EQ(kivwindow_getmessage(0)->loop, b);
    EXPECT_EQ(object_attr_getobj(x, gensym("loop")), nullptr);
    console_lines_clear();
    object_poststring(a, 1, 7, "first");
    object_poststring(nullptr, 0, 7, "second");
    rows();
    kiv_int32 count = -1;
    object_method(x, gensym("getsize"), &count);
    EXPECT_EQ(count, 2);
    kivwindow_message *rec = nullptr;
    // The loop variable starts with a pointer that is not null, so the null seen below must have
    // been written by the method.
    void *source = nullptr, *loop = &source;
    const char *name = nullptr, *text = nullptr;
    kiv_int32 kind = -1;
    object_method(x, gensym("getdata"), reinterpret_cast<void *>(kiv_atom_long(0)), &rec, &source, &loop, &name,
                  &text, &kind);
    EXPECT_EQ(source, a);
    EXPECT_EQ(loop, nullptr);
    EXPECT_STREQ(name, "consolesrc");
    EXPECT_STREQ(text, "first");
    EXPECT_EQ(kind, 1);
    // Set to something else than null for the same reason: the check below then shows that the
    // method wrote it.
    source = &count;
    object_method(x, gensym("getdata"), reinterpret_cast<void *>(kiv_atom_long(2)), &rec, &source, &loop, &name,
                  &text, &kind);
    EXPECT_EQ(source, nullptr); // index equal to the count: only a null source
    object_method(x, gensym("clear"));
    EXPECT_EQ(kivwindow_getsize(), 0);
}

// Posting for a long time: the oldest records go past the held limit, memory
// stays flat, the newest lines, their order and the counts stay right, and
// every line still reached the listener.
TEST_F(Console, AMillionPostsKeepTheStoreBounded)
{
    // Static and atomic: the listener is a plain function without captures, and the count is set
    // to 0 in case the test is repeated.
    static std::atomic<kiv_atom_long> heard{0};
    heard = 0;
    console_lines_setlistener([](void *, const kiv_console_line *, const char *) { heard.fetch_add(1); }, nullptr);
    const kiv_atom_long limit = kivwindow_getheldlimit();
    ASSERT_EQ(limit, 100000);
    const kiv_atom_long dropped0 = kivwindow_droppedcount();
    const kiv_uint32 problems0 = console_lines_problemcount();
    const kiv_atom_long posts = 1000000;
    kiv_atom_long blocks_mid = 0;
    char text[64];
    // All posts come from the main thread, which drains the ring itself, so a million lines pass
    // without an overflow.
    for (kiv_atom_long i = 0; i < posts; i++) {
        std::snprintf(text, sizeof text, "line %lld", static_cast<long long>(i));
        object_poststring(i % 4 == 0 ? b : a, i % 10 == 0 ? 1 : 0, 7, text);
        // Halfway the store has long reached its limit of 100000, so the block count taken here is
        // that of a full store and may serve as a bound for the end.
        if (i == posts / 2) {
            kivwindow_drainall();
            blocks_mid = sysmem_blockcount();
        }
    }
    kivwindow_drainall();
    console_lines_setlistener(nullptr, nullptr);
    EXPECT_EQ(heard.load(), posts);
    EXPECT_EQ(kivwindow_getsize(), limit);
    EXPECT_EQ(kivwindow_droppedcount() - dropped0, posts - limit);
    // flat: the second half of the posts made no more blocks than the first held
    EXPECT_LE(sysmem_blockcount(), blocks_mid + 100);
    // the newest lines, in order
    EXPECT_STREQ(kivwindow_getmessage(limit - 1)->text, "line 999999");
    EXPECT_STREQ(kivwindow_getmessage(0)->text, "line 900000");
    // counts of what is held (b posted every fourth line) and of every problem
    EXPECT_EQ(kivwindow_classcount(gensym("consolesrc")), limit);
    // The problem count, in contrast, keeps the dropped lines: every tenth post gives 100000,
    // though only 10000 of them are still held.
    EXPECT_EQ(console_lines_problemcount() - problems0, kiv_uint32(posts / 10));
    kivwindow_textbuffer buf{nullptr, 0, 0};
    kivwindow_getalltext(&buf);
    ASSERT_NE(buf.data, nullptr);
    EXPECT_NE(std::strstr(buf.data, "consolesrc: line 999999\r\n"), nullptr);
    EXPECT_EQ(std::strstr(buf.data, "consolesrc: line 899999\r\n"), nullptr);
    sysmem_freeptr(buf.data);
    // the read view shows the newest lines
    char last[64];
    ASSERT_EQ(console_lines_get(console_lines_count() - 1, nullptr, last, sizeof last), 0);
    EXPECT_STREQ(last, "line 999999");
    // Too small a limit is refused, and the one in force stays.
    EXPECT_NE(kivwindow_setheldlimit(10), 0) << "below the floor";
}

// Long lines: the store is capped by its text too (64 MB at first, settable
// as the record limit is), the oldest records dropped and counted; the
// records held, and the memory, stay within it.
TEST_F(Console, LongLinesKeepTheStoreWithinItsTextLimit)
{
    ASSERT_EQ(kivwindow_getheldbytes(), kiv_atom_long(64) << 20);
    struct Case {
        kiv_atom_long cap;  // 0: the default
        size_t line;        // bytes of each line
        kiv_atom_long posts;
    } cases[] = {
        {0, 32 * 1024, 4000},          // 125 MB posted
        {1 << 20, 32 * 1024, 1000},    // 31 MB posted, 1 MB held
        {2 << 20, 1 << 20, 40},        // 1 MB lines
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        kivwindow_clear();
        // The first case takes the limit in force, which was checked above to be 64 MB; the others
        // set their own.
        const kiv_atom_long cap = c.cap ? c.cap : kivwindow_getheldbytes();
        if (c.cap) {
            ASSERT_EQ(kivwindow_setheldbytes(c.cap), 0);
        }
        const kiv_atom_long dropped0 = kivwindow_droppedcount();
        const kiv_atom_long blocks0 = sysmem_blockcount();
        std::string text(c.line, 'k');
        for (kiv_atom_long i = 0; i < c.posts; i++) {
            const std::string n = std::to_string(i);
            // The number and its colon replace as many characters as they have, so the length
            // stays the same. For 12, "12:" takes the place of three letters. The limit can then
            // be checked to the byte.
            text.replace(0, n.size() + 1, n + ":");
            object_poststring(a, 0, 7, text.c_str());
            // Draining every 256 posts keeps long lines from piling up in the ring, where they
            // would take memory outside the store's limit.
            if (i % 256 == 0)
                kivwindow_drainall();
        }
        kivwindow_drainall();
        const kiv_atom_long held = kivwindow_getsize();
        // 64 MB over 32 KB gives 2048 lines, 1 MB over 32 KB gives 32, and 2 MB over 1 MB gives 2.
        // The terminating nulls are not counted, or one line fewer would fit.
        EXPECT_EQ(held, cap / kiv_atom_long(c.line)); // as many whole lines as fit
        EXPECT_LE(kivwindow_heldtextbytes(), cap);
        EXPECT_EQ(kivwindow_heldtextbytes(), held * kiv_atom_long(c.line));
        EXPECT_EQ(kivwindow_droppedcount() - dropped0, c.posts - held);
        // the newest lines, in order
        EXPECT_EQ(std::string(kivwindow_getmessage(held - 1)->text).substr(0, std::to_string(c.posts - 1).size() + 1),
                  std::to_string(c.posts - 1) + ":");
        // With lines numbered from 0, the number of dropped lines is the number of the oldest one
        // held: 4000 less 2048 gives 1952 in the first case.
        EXPECT_EQ(std::string(kivwindow_getmessage(0)->text).substr(0, std::to_string(c.posts - held).size() + 1),
                  std::to_string(c.posts - held) + ":");
        EXPECT_LE(sysmem_blockcount(), blocks0 + 2 * held + 100); // a record and its text each
    }
    // a line longer than the limit is still held, alone
    ASSERT_EQ(kivwindow_setheldbytes(1 << 20), 0);
    // 3 MB against a limit of 1 MB: everything older is dropped, but the newest line is never
    // dropped for its own size.
    object_poststring(a, 0, 7, std::string(3 << 20, 'x').c_str());
    kivwindow_drainall();
    EXPECT_EQ(kivwindow_getsize(), 1);
    EXPECT_NE(kivwindow_setheldbytes(1000), 0) << "below the floor";
    // Restores the first value, since the limit belongs to the store and would outlast this test.
    EXPECT_EQ(kivwindow_setheldbytes(kiv_atom_long(64) << 20), 0);
    kivwindow_clear();
    EXPECT_EQ(kivwindow_heldtextbytes(), 0);
}

namespace {

// The function to run inside the next "add" notification; null when there is none. It points to a
// local of the test, so it is reset before that local goes.
std::function<void()> *g_underdrain = nullptr;

void drain_client(void *, kiv_symbol *msg, kiv_atom_long)
{
    if (g_underdrain && msg == gensym("add")) {
        // The pointer is cleared before the call, so that another "add" raised by the function
        // cannot run it a second time.
        std::function<void()> *f = g_underdrain;
        g_underdrain = nullptr;
        (*f)();
    }
}

} // namespace

// The store's drain (its notifications run with the drain lock held) against
// a reader with the global section held, as a patcher's free reaches the
// store: both finish.
TEST_F(Console, TheDrainLockAndTheGlobalSectionInOneOrder)
{
    // Empties the ring, so that the line posted next is the one whose "add" runs the function.
    kivwindow_drainall();
    post("drained with a client"); // waiting in the ring
    // One side reads the store's size, the other drains and calls the given function from inside
    // the notification, with the drain lock held. If the two locks were taken in opposite orders,
    // each side could wait for the other forever.
    kivtest::both_orders_finish(
        "console store", [] { (void)kivwindow_getsize(); },
        [](const std::function<void()> &under) {
            // A copy of the test's own, because the global holds a pointer to a function that is
            // not const.
            std::function<void()> f = under;
            g_underdrain = &f;
            kivwindow_setclient(drain_client, nullptr);
            kivwindow_drainall();
            kivwindow_setclient(nullptr, nullptr);
            g_underdrain = nullptr;
        });
}

namespace {

// The same arrangement for the listener: set just before one post and used up by the first call.
std::function<void()> *g_inlistener = nullptr;

void lockorder_listener(void *, const kiv_console_line *, const char *)
{
    if (std::function<void()> *f = g_inlistener) {
        // Cleared first, as the function may post and so reach the listener again.
        g_inlistener = nullptr;
        (*f)();
    }
}

} // namespace

// A post whose listener enters the global section (it frees or sends)
// against a post made with the global section held: both finish.
TEST_F(Console, TheListenerLockAndTheGlobalSectionInOneOrder)
{
    // One side posts from within the global section, the other enters it from a listener that a
    // post has called. A listener lock held across the call and taken in the opposite order would
    // stop both.
    kivtest::both_orders_finish(
        "console listener", [] { post("posted inside the global section"); },
        [](const std::function<void()> &under) {
            std::function<void()> f = under;
            g_inlistener = &f;
            console_lines_setlistener(lockorder_listener, nullptr);
            post("posted to a listener");
            // The listener is removed before the local function it could reach goes out of scope.
            console_lines_setlistener(nullptr, nullptr);
            g_inlistener = nullptr;
        });
    // Moves the lines posted by both sides out of the ring, so that none is left waiting for a
    // later test.
    kivwindow_drainall();
}
