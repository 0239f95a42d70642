// Event contexts: the pool of 256 and past it, nesting per thread, forgetting
// a freed object on every thread, and the reporter box.
#include "flow_support.h"

#include <kiv/kiv_eventcontext.h>

#include <atomic>
#include <thread>

using namespace flowtest;

namespace {

// Adds nothing to FlowTest but a suite name; the kernel start and the emptied log and console come
// from there.
struct EventContexts : FlowTest {};

} // namespace

TEST_F(EventContexts, PoolOf256ThenAllocated)
{
    std::vector<kiv_eventcontext *> held;
    // One more than the pool holds, so the last context must be allocated. The count of 256 below
    // also needs every pool record to be free at the start, so contexts left open elsewhere would
    // break it.
    for (int i = 0; i < 257; i++)
        held.push_back(eventcontext_new(KIV_EVENTCONTEXT_UI, KIV_EVENTVARIANT_MOUSE, 0, nullptr));
    int inpool = 0;
    for (auto *c : held)
        inpool += eventcontext_inpool(c);
    EXPECT_EQ(inpool, 256);
    kiv_eventcontext *extra = held.back();
    EXPECT_FALSE(eventcontext_inpool(extra));
    // inuse marks claimed pool records: it is 0 in an allocated context even while that is held,
    // and 1 in a claimed pool record, as checked further down.
    EXPECT_EQ(extra->inuse, 0u);
    EXPECT_EQ(extra->previous, nullptr);
    EXPECT_EQ(extra->kind, kiv_uint32(KIV_EVENTCONTEXT_UI));
    EXPECT_GT(extra->serial, held[0]->serial);
    eventcontext_release(extra); // freed
    // The pointer is dropped at once, so the loop at the end does not release the freed context a
    // second time.
    held.pop_back();
    // A released pool record is claimable again.
    kiv_eventcontext *slot = held[100];
    eventcontext_release(slot);
    EXPECT_EQ(slot->inuse, 0u);
    // Record 100 is the only free one while the other 255 are held, so the new context has to be
    // that very record.
    kiv_eventcontext *again = eventcontext_new(KIV_EVENTCONTEXT_MIDI, 0, 0, nullptr);
    EXPECT_EQ(again, slot);
    EXPECT_EQ(again->inuse, 1u);
    held[100] = again;
    for (auto *c : held)
        eventcontext_release(c);
    kiv_eventcontext *first = eventcontext_new(0, 0, 0, nullptr);
    EXPECT_TRUE(eventcontext_inpool(first));
    eventcontext_release(first);
}

TEST_F(EventContexts, NestingRestoresEachPrevious)
{
    // The test needs a thread with no current context, since the last check expects null again.
    ASSERT_EQ(eventcontext_get(), nullptr);
    eventcontext_end(); // nothing current: stays null
    EXPECT_EQ(eventcontext_get(), nullptr);
    kiv_eventcontext *a = eventcontext_begin(KIV_EVENTCONTEXT_LOADING, KIV_EVENTVARIANT_CONSTRUCTION, 0, nullptr);
    kiv_eventcontext *b = eventcontext_begin(KIV_EVENTCONTEXT_UI, KIV_EVENTVARIANT_COMMAND, 0, nullptr);
    EXPECT_EQ(eventcontext_get(), b);
    EXPECT_EQ(b->previous, a);
    // Starts as a non-null marker, so a null afterwards must have been stored by the thread. The
    // main thread's contexts a and b are not visible there.
    kiv_eventcontext *seen_there = reinterpret_cast<kiv_eventcontext *>(1);
    std::thread([&] { seen_there = eventcontext_get(); }).join();
    EXPECT_EQ(seen_there, nullptr);
    eventcontext_end();
    EXPECT_EQ(eventcontext_get(), a);
    // By hand: new, set (keeping the previous), get, set the previous, release.
    kiv_eventcontext *c = eventcontext_new(KIV_EVENTCONTEXT_SCHEDULER, 0, 0, nullptr);
    // eventcontext_set returns the context that was current before; storing it in previous does by
    // hand the linking that eventcontext_begin does itself.
    c->previous = eventcontext_set(c);
    EXPECT_EQ(eventcontext_get(), c);
    // The previous context is put back before c is released, so the current pointer never refers
    // to a released record.
    eventcontext_set(eventcontext_get()->previous);
    eventcontext_release(c);
    EXPECT_EQ(eventcontext_get(), a);
    eventcontext_end();
    EXPECT_EQ(eventcontext_get(), nullptr);
}

TEST_F(EventContexts, FreedObjectIsForgottenOnEveryThread)
{
    Rec *x = make_rec(1);
    // Same thread: freeobject clears the field.
    kiv_eventcontext *c = eventcontext_begin(KIV_EVENTCONTEXT_UI, 0, 0, x);
    EXPECT_EQ(eventcontext_getobject(c), x);
    EXPECT_EQ(c->object_serial, object_serial(x));
    // The context is still open here, so its field can be read after the object is gone.
    freeobject(x);
    EXPECT_EQ(c->object, nullptr);
    EXPECT_EQ(eventcontext_getobject(c), nullptr);
    eventcontext_end();
    // Another thread holds a context naming y while y is freed here.
    Rec *y = make_rec(2);
    // Orders the two threads: 1 means the other thread has its context open and has read y, 2
    // means y has been freed. The join then makes both plain result variables readable here.
    std::atomic<int> stage{0};
    void *seen_before = nullptr, *seen_after = reinterpret_cast<void *>(1);
    std::thread t([&] {
        kiv_eventcontext *d = eventcontext_begin(KIV_EVENTCONTEXT_AUDIO, 0, 0, y);
        seen_before = eventcontext_getobject(d);
        stage.store(1);
        while (stage.load() != 2)
            std::this_thread::yield();
        seen_after = eventcontext_getobject(eventcontext_get());
        eventcontext_end();
    });
    while (stage.load() != 1)
        std::this_thread::yield();
    freeobject(y);
    stage.store(2);
    t.join();
    EXPECT_EQ(seen_before, y);
    EXPECT_EQ(seen_after, nullptr);
}

TEST_F(EventContexts, ReporterDescribesTheCurrentContext)
{
    kiv_class *rc = class_findbyname(S("box"), S("eventreporter"));
    ASSERT_NE(rc, nullptr);
    using ctor = void *(*)(kiv_symbol *, kiv_atom_long, kiv_atom *);
    // Calls the box's constructor directly through the class record, with no arguments and no
    // patcher.
    void *rep = fn_as<ctor>(rc->c_newmess.m_fun)(S("eventreporter"), 0, nullptr);
    ASSERT_NE(rep, nullptr);
    Rec *sink = make_rec(5), *target = make_rec(6);
    // The sink has id 5, hence the "5:" before each expected line. The target is a recorder too,
    // so its class name flowtest_all appears in the first case.
    ASSERT_EQ(outlet_add(outlet_nth(rep, 0), sink), 0);
    // Detail is passed on as a number. Kind 12 and variant 4096 have no name of their own and come
    // out as class_other and variant_other.
    struct Case {
        kiv_uint32 kind, variant, detail;
        bool with_object;
        const char *expected;
    } cases[] = {
        {2, 512, 0, true, "5:event class_ui variant_mouse 0 flowtest_all <none> <none>"},
        {8, 1025, 3, false, "5:event class_loading variant_loadbang 3 <none> <none> <none>"},
        {12, 4096, 0, false, "5:event class_other variant_other 0 <none> <none> <none>"},
        {6, 1027, 0, false, "5:event class_audio variant_akvd 0 <none> <none> <none>"},
    };
    for (auto &c : cases) {
        log().clear();
        eventcontext_begin(c.kind, c.variant, c.detail, c.with_object ? target : nullptr);
        typedmess(rep, S("bang"), 0, nullptr);
        eventcontext_end();
        EXPECT_EQ(log(), (std::vector<std::string>{c.expected}));
    }
    log().clear();
    console_lines_clear();
    Atoms any("whatever 1");
    // The text gives two atoms; the pointer skips the first, the selector, so one argument is
    // passed. A message other than bang is reported as well.
    typedmess(rep, S("whatever"), 1, any.data() + 1);
    EXPECT_EQ(log(), (std::vector<std::string>{"5:event <none> <none> 0 <none> <none> <none>"}));
    bool posted = false;
    for (auto &l : console())
        posted |= l.find("no event context") != std::string::npos;
    EXPECT_TRUE(posted);
    freeobject(rep);
    freeobject(sink);
    freeobject(target);
}
