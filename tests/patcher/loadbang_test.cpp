// Load and free notifications: the load notifications of a loaded document in
// their order, the deepest subpatcher first, each patcher once; the loadbang
// queue's order, its "clean", objects queued or freed during a delivery; the
// suspend counter; the loadbang and freebang boxes; documents loaded by name
// for their boxes, with arguments, and a document that holds itself refused.
#include "document_test_util.h"

#include <kiv/kiv_notify.h>

#include <algorithm>

#include "patcher/loadbang_queue.h"

using namespace dtest;
using kivtest::ConsoleMark;

namespace {

using Log = std::vector<std::string>;

// The order of this table is part of the expectations: stages_of and the nested loops of the later
// tests build their logs by walking it. "closebang" is left out although dtest_rec records it,
// because loading a document does not send it.
const char *const kStages[] = {"loadbang_start", "loadbang_parameter", "loadbang_pattr", "loadbang_internal",
                               "loadbang",       "loadbang_end",       "aftersnapshotrestore"};

// The ":0" is the inlet that rec_note prints. A box named "P" therefore yields seven entries, from
// "P:0 loadbang_start" to "P:0 aftersnapshotrestore", which is the whole trace of one complete
// delivery.
Log stages_of(const std::string &name)
{
    Log v;
    for (const char *s : kStages)
        v.push_back(name + ":0 " + s);
    return v;
}

// Joins the logs in argument order, so the order in which a test lists its patchers is the order
// it demands of the delivery.
Log concat(std::initializer_list<Log> parts)
{
    Log v;
    for (const Log &p : parts)
        v.insert(v.end(), p.begin(), p.end());
    return v;
}

struct Loadbangs : DocTest {
    void TearDown() override { qelem_service(); }
};

// The two levels list their boxes in opposite ways: the document has the subpatcher box before P,
// while s1 has it after S1. The same deepest-first result at both levels shows that depth decides
// between patchers, not the place of the subpatcher's box.
TEST_F(Loadbangs, TheDeepestSubpatcherHearsTheNotificationsFirstAndEachPatcherOnce)
{
    const std::string s2 = patcher_json({box_json("obj-1", "dtest_rec S2", 10, 10)}, {});
    const std::string s1 =
        patcher_json({box_json("obj-1", "dtest_rec S1", 10, 10), box_json("obj-2", "p s2", 10, 60, ", \"patcher\" : " + s2)}, {});
    folder.write("tree.kivpat", document_json({box_json("obj-1", "p s1", 10, 60, ", \"patcher\" : " + s1),
                                               box_json("obj-2", "dtest_rec P", 10, 10)},
                                              {}));
    void *p = folder.load("tree.kivpat");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(rec_log(), concat({stages_of("S2"), stages_of("S1"), stages_of("P")}));
    rec_log().clear();
    jpatcher_sendloadbang(p); // a new delivery: once each again
    EXPECT_EQ(rec_log(), concat({stages_of("S2"), stages_of("S1"), stages_of("P")}));
    rec_log().clear();
    object_method_typed(p, S("loadbang"), 0, nullptr, nullptr); // the message reaches only this patcher
    EXPECT_EQ(rec_log(), stages_of("P"));
    freeobject(p);
}

// A class of objects to attach to a patcher, hearing its notifications.
kiv_class *notified_class(const char *name, long size, kiv_method notify)
{
    // There is no constructor, so instances come from object_alloc and the test fills the fields
    // itself. Callers keep the result in a function static, which registers each class once
    // however often the test body runs.
    kiv_class *k = class_new(name, nullptr, nullptr, size, nullptr, 0);
    class_addmethod(k, notify, "notify", KIV_A_CANT, 0);
    class_register(S("nobox"), k);
    return k;
}

// An object attached to a patcher hears the notifications too.
struct Listener {
    kiv_object ob;
    Log *log;
};

// Only the message name is kept. The log pointer has to be set before the listener is attached,
// because a notification may come at any time after that and is written straight through it.
void *listener_notify(Listener *x, kiv_symbol *, kiv_symbol *msg, void *, void *)
{
    x->log->push_back(msg->name);
    return nullptr;
}

TEST_F(Loadbangs, AttachedObjectsHearTheNotificationsInOrder)
{
    static kiv_class *c = notified_class("dtest_listener", sizeof(Listener), kmeth(listener_notify));
    void *p = from_text(document_json({}, {}));
    auto *l = static_cast<Listener *>(object_alloc(c));
    Log log;
    l->log = &log;
    ASSERT_EQ(object_attach_byptr_register(l, p, S("nobox")), 0);
    jpatcher_sendloadbang(p);
    // The patcher's own notification for the fifth stage is "loadbang_loadbang", whereas a box
    // receives plain "loadbang". The other six names are the same for both, so kStages cannot be
    // used here.
    EXPECT_EQ(log, (Log{"loadbang_start", "loadbang_parameter", "loadbang_pattr", "loadbang_internal",
                        "loadbang_loadbang", "loadbang_end", "aftersnapshotrestore"}));
    // Detached while both objects are alive, so that freeing the patcher sends nothing to a
    // listener that is already gone.
    object_detach_byptr(l, p);
    freeobject(l);
    freeobject(p);
}

// ---- the queue ----

struct Queued {
    // The object carries its own queue link: next is stored and handed back by the getnextloadbang
    // and setnextloadbang methods and is not otherwise used by the tests. The last two fields let
    // a test change the queue from inside a delivery.
    kiv_object ob;
    const char *name;
    void *next;
    Log *log;
    // Points at the test's variable and not at the object, so the variable can be set to null when
    // the object is freed and a second loadbang frees nothing.
    Queued **free_on_loadbang; // frees this one (or a neighbour) from its loadbang
    Queued *queue_on_loadbang;
};

void *q_getnext(Queued *x, void **out)
{
    *out = x->next;
    return nullptr;
}

void *q_setnext(Queued *x, void *next)
{
    x->next = next;
    return nullptr;
}

// Logs first, then queues, then frees. The free has to come last because the victim may be x
// itself, after which none of its fields may be read.
void *q_loadbang(Queued *x)
{
    x->log->push_back(std::string(x->name) + " loadbang");
    if (x->queue_on_loadbang)
        loadbang_queueobject(x->queue_on_loadbang);
    if (x->free_on_loadbang && *x->free_on_loadbang) {
        // The victim is copied out and the test's variable cleared through x before the free,
        // since x may not exist afterwards.
        Queued *victim = *x->free_on_loadbang;
        *x->free_on_loadbang = nullptr;
        freeobject(victim);
    }
    return nullptr;
}

void *q_clean(Queued *x)
{
    x->log->push_back(std::string(x->name) + " clean");
    return nullptr;
}

// Leaving the queue on free is what keeps a delivery from reaching a dead object. It also runs for
// objects that are not queued, which is harmless because unqueueing such an object changes
// nothing.
void q_free(Queued *x)
{
    loadbang_unqueueobject(x);
}

Queued *make_queued(const char *name, Log *log)
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("dtest_queued", nullptr, kmeth(q_free), sizeof(Queued), nullptr, 0);
        class_addmethod(k, kmeth(q_getnext), "getnextloadbang", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(q_setnext), "setnextloadbang", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(q_loadbang), "loadbang", 0);
        class_addmethod(k, kmeth(q_clean), "clean", 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto *x = static_cast<Queued *>(object_alloc(c));
    x->name = name;
    x->log = log;
    return x;
}

// Also covers the empty queue and unqueueing: an object delivered once is no longer queued, so the
// third dequeue logs nothing, and A, queued again and taken out, is missing from the last log.
TEST_F(Loadbangs, TheQueueDeliversOldestFirstEachFollowedByClean)
{
    Log log;
    Queued *a = make_queued("A", &log), *b = make_queued("B", &log), *c = make_queued("C", &log),
           *d = make_queued("D", &log);
    for (Queued *x : {a, b, c})
        loadbang_queueobject(x);
    // B queues D in the middle of the first delivery. D is absent from that log and alone in the
    // second, so a delivery covers just the objects that were queued when it began.
    b->queue_on_loadbang = d; // waits for the next delivery
    loadbang_dequeue();
    EXPECT_EQ(log, (Log{"A loadbang", "A clean", "B loadbang", "B clean", "C loadbang", "C clean"}));
    log.clear();
    loadbang_dequeue();
    EXPECT_EQ(log, (Log{"D loadbang", "D clean"}));
    log.clear();
    loadbang_dequeue();
    EXPECT_TRUE(log.empty());
    // taking out what is not queued changes nothing; what is queued goes
    loadbang_unqueueobject(a);
    loadbang_queueobject(a);
    loadbang_queueobject(b);
    loadbang_unqueueobject(a);
    loadbang_dequeue();
    EXPECT_EQ(log, (Log{"B loadbang", "B clean"}));
    // B still has queue_on_loadbang set, so the last delivery has queued D once more. Freeing D
    // takes it out again through q_free, and nothing is left over for the next test.
    for (Queued *x : {a, b, c, d})
        freeobject(x);
}

// A frees itself and therefore gets no "clean". B frees C, which was still waiting, so C gets
// neither message, while B survives its own loadbang and is cleaned as usual.
TEST_F(Loadbangs, ObjectsFreedDuringADeliveryAreSkipped)
{
    Log log;
    Queued *a = make_queued("A", &log), *b = make_queued("B", &log), *c = make_queued("C", &log);
    Queued *self = a, *neighbour = c;
    a->free_on_loadbang = &self;      // frees itself
    b->free_on_loadbang = &neighbour; // frees the next one
    for (Queued *x : {a, b, c})
        loadbang_queueobject(x);
    loadbang_dequeue();
    EXPECT_EQ(log, (Log{"A loadbang", "B loadbang", "B clean"}));
    // Only B is left to free here; A and C were freed by the loadbangs.
    freeobject(b);
}

TEST_F(Loadbangs, AClearDuringADeliveryLeavesItRunning)
{
    Log log;
    Queued *a = make_queued("A", &log), *b = make_queued("B", &log);
    // Static because a member function of a local class cannot use the automatic variables of the
    // enclosing function.
    static void (*clear)() = loadbang_clearqueue;
    struct Clearing {
        static void *loadbang(Queued *x)
        {
            x->log->push_back("clearing");
            clear();
            return nullptr;
        }
    };
    // The method is added to this one object and hides the class's "loadbang" for it. B keeps
    // q_loadbang, and A still answers "clean" from the class.
    object_addmethod(a, kmeth(Clearing::loadbang), "loadbang", 0);
    loadbang_queueobject(a);
    loadbang_queueobject(b);
    loadbang_dequeue();
    // The clear is called while A is being delivered, yet A's "clean" and both of B's messages
    // still arrive: what the running delivery has already taken on is not affected.
    EXPECT_EQ(log, (Log{"clearing", "A clean", "B loadbang", "B clean"}));
    freeobject(a);
    freeobject(b);
}

TEST_F(Loadbangs, WhileSuspendedALoadSendsNothingUntilTheQueueIsResumed)
{
    folder.write("quiet.kivpat", document_json({box_json("obj-1", "dtest_rec Q", 10, 10)}, {}));
    loadbang_suspend();
    void *p = folder.load("quiet.kivpat");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(rec_log().empty());
    // Queued while the counter still holds deliveries back, so the stages can arrive no earlier
    // than loadbang_resume. The log must then hold Q's seven stages exactly once.
    loadbang_queueobject(p);
    // The patcher is made dirty before the resume, so that the zero read afterwards shows that
    // "clean" arrived.
    object_attr_setchar(p, S("dirty"), 1);
    object_method(p, S("dirty"));
    loadbang_resume();
    EXPECT_EQ(rec_log(), stages_of("Q"));
    EXPECT_EQ(jpatcher_get_dirty(p), 0); // "clean" after its loadbang
    freeobject(p);
}

// A box that deletes a box of its patcher (itself, when it names its own id)
// from its loadbang.
struct Killer {
    kiv_object ob;
    void *obex;
    kiv_symbol *target;
};

// Does nothing but log when the object has no patcher or the id is not found, so a repeated
// delivery after the target is gone is harmless.
void *killer_loadbang(Killer *x)
{
    void *p = nullptr;
    object_obex_lookup(x, S("#P"), &p);
    // Logged before the deletion, because a killer that names its own id may be gone once
    // jpatcher_deleteobj returns. Nothing of x is read after that call.
    rec_log().push_back(std::string("kill ") + x->target->name);
    if (void *b = p ? jpatcher_getboxbyid(p, x->target) : nullptr)
        jpatcher_deleteobj(p, b);
    return nullptr;
}

// A class of Killers deleting from the stage given.
template <int Tag>
kiv_class *killer_class_of(const char *name, const char *stage)
{
    // Each Tag has its own static class, and name and stage count only in the first call for that
    // Tag. A new name or stage therefore needs a new Tag, or the class made earlier is returned
    // unchanged.
    static kiv_class *c = nullptr;
    if (!c) {
        // The lambda captures nothing, since c is static, so the unary plus can turn it into the
        // plain function pointer that kmeth takes. It reads c when a box is made, by which time
        // class_new has returned.
        auto ctor = [](kiv_symbol *target) -> void * {
            auto *x = static_cast<Killer *>(object_alloc(c));
            if (x)
                x->target = target;
            return x;
        };
        c = class_new(name, kmeth(+ctor), nullptr, sizeof(Killer), nullptr, KIV_A_OPTSYM, 0);
        // Needed for killer_loadbang, which finds its patcher by looking up "#P" in the obex.
        class_obexoffset_set(c, offsetof(Killer, obex));
        class_addmethod(c, kmeth(killer_loadbang), stage, 0);
        class_register(S("box"), c);
    }
    return c;
}

kiv_class *killer_class()
{
    return killer_class_of<0>("dtest_killer", "loadbang");
}

// The pass runs obj-3, obj-2, obj-1. In the "loadbang" stage obj-3 deletes obj-1 before its turn,
// then obj-2 deletes itself. The victim has heard the four earlier stages by then, because the
// killers have a method for "loadbang" alone.
TEST_F(Loadbangs, BoxesFreedDuringThePatchersPassAreSkipped)
{
    // Called for its effect: the class must be registered before the load, since the document
    // names it only as text.
    killer_class();
    // the document lists the back box last: the pass meets the killers first
    folder.write("kill.kivpat", document_json({box_json("obj-1", "dtest_rec victim", 10, 10),
                                               box_json("obj-2", "dtest_killer obj-2", 10, 60),
                                               box_json("obj-3", "dtest_killer obj-1", 10, 110)},
                                              {}));
    void *p = folder.load("kill.kivpat");
    ASSERT_NE(p, nullptr);
    // the victim hears the stages before "loadbang", none after it
    EXPECT_EQ(rec_log(), (Log{"victim:0 loadbang_start", "victim:0 loadbang_parameter", "victim:0 loadbang_pattr",
                              "victim:0 loadbang_internal", "kill obj-1", "kill obj-2"}));
    EXPECT_EQ(jpatcher_getboxbyid(p, S("obj-1")), nullptr);
    EXPECT_EQ(jpatcher_getboxbyid(p, S("obj-2")), nullptr);
    EXPECT_NE(jpatcher_getboxbyid(p, S("obj-3")), nullptr);
    freeobject(p);
}

// A class taught a notification during the pass: boxes met after the lesson
// hear it, boxes met before do not; an object given a method of its own
// hears it alone.
struct Pupil {
    // Has no obex field, unlike Killer, because none of its methods looks up the patcher.
    kiv_object ob;
    kiv_symbol *name;
};

void *pupil_heard(Pupil *x)
{
    rec_log().push_back(std::string(x->name->name) + " internal");
    return nullptr;
}

// A box class of Pupils, one per tag, each remembering its argument.
template <int Tag>
kiv_class *named_class(const char *name)
{
    // One class for each Tag, with the name taken from the first call. The tests use separate Tags
    // so that a method added to one class cannot be heard by boxes of another.
    static kiv_class *c = nullptr;
    if (!c) {
        auto ctor = [](kiv_symbol *n) -> void * {
            auto *x = static_cast<Pupil *>(object_alloc(c));
            if (x)
                x->name = n;
            return x;
        };
        c = class_new(name, kmeth(+ctor), nullptr, sizeof(Pupil), nullptr, KIV_A_OPTSYM, 0);
        class_register(S("box"), c);
    }
    return c;
}

kiv_class *pupil_class()
{
    return named_class<0>("dtest_pupil");
}

void *teacher_internal(Pupil *x)
{
    rec_log().push_back(std::string(x->name->name) + " teaches");
    // The teacher hears this stage in each delivery, so the check keeps the method from being
    // added a second time.
    if (!class_getmethod_object(pupil_class(), S("loadbang_internal")))
        class_addmethod(pupil_class(), kmeth(pupil_heard), "loadbang_internal", 0);
    return nullptr;
}

// c, given the method for the selector when it has none yet.
kiv_class *taught(kiv_class *c, const char *selector, kiv_method m)
{
    // Makes the call repeatable: several tests ask for the same class, and only the first call
    // adds the method.
    if (!class_getmethod_object(c, S(selector)))
        class_addmethod(c, m, selector, 0);
    return c;
}

kiv_class *teacher_class()
{
    return taught(named_class<1>("dtest_teacher"), "loadbang_internal", kmeth(teacher_internal));
}

// In the first pass early1 and early2 are met while their class still has no method for the stage.
// The teacher then adds it, and late1 and late2 hear the same stage of the same pass.
TEST_F(Loadbangs, AMethodAddedDuringThePassIsHeardByTheBoxesMetAfterIt)
{
    pupil_class();
    teacher_class();
    // the pass meets the boxes from the last listed to the first
    folder.write("lesson.kivpat", document_json({box_json("obj-1", "dtest_pupil late2", 10, 10),
                                                 box_json("obj-2", "dtest_pupil late1", 10, 40),
                                                 box_json("obj-3", "dtest_teacher teacher", 10, 70),
                                                 box_json("obj-4", "dtest_pupil early2", 10, 100),
                                                 box_json("obj-5", "dtest_pupil early1", 10, 130)},
                                                {}));
    void *p = folder.load("lesson.kivpat");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(rec_log(), (Log{"teacher teaches", "late1 internal", "late2 internal"}));
    rec_log().clear();
    jpatcher_sendloadbang(p);
    // The class keeps the method, so in the second delivery all four pupils hear it, in the order
    // the pass meets them and with the teacher still in the middle.
    EXPECT_EQ(rec_log(), (Log{"early1 internal", "early2 internal", "teacher teaches", "late1 internal",
                              "late2 internal"}));
    freeobject(p);
}

TEST_F(Loadbangs, AnObjectGivenAMethodOfItsOwnHearsItAlone)
{
    named_class<2>("dtest_loner");
    folder.write("loners.kivpat", document_json({box_json("obj-1", "dtest_loner one", 10, 10),
                                                 box_json("obj-2", "dtest_loner two", 10, 40),
                                                 box_json("obj-3", "dtest_loner three", 10, 70)},
                                                {}));
    void *p = folder.load("loners.kivpat");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(rec_log(), Log{});
    // The method goes on the object inside the box, not on the box or the class, so boxes one and
    // three, of the same class, must stay silent.
    ASSERT_EQ(object_addmethod(jbox_get_object(box(p, "obj-2")), kmeth(pupil_heard), "loadbang_internal", 0), 0);
    jpatcher_sendloadbang(p);
    EXPECT_EQ(rec_log(), (Log{"two internal"}));
    freeobject(p);
}

// A class that hears "loadbang" alone, and an object attached to a patcher
// that, told "loadbang_internal", takes one box out of the patcher (keeping
// it) and makes another.
void *late_loadbang(Pupil *x)
{
    rec_log().push_back(std::string(x->name->name) + " loadbang");
    return nullptr;
}

kiv_class *late_class()
{
    // Hearing only "loadbang" makes these boxes useful for changes made in earlier stages:
    // whatever they log, or fail to log, was decided before their single stage came.
    return taught(named_class<3>("dtest_late"), "loadbang", kmeth(late_loadbang));
}

struct Swapper {
    kiv_object ob;
    void *patcher;
    void *taken; // the box taken out, still live
};

void *swapper_notify(Swapper *x, kiv_symbol *, kiv_symbol *msg, void *, void *)
{
    // The taken field doubles as a one-shot guard. It has to be null before the swapper is
    // attached, and once it is set a further delivery neither takes out a box nor makes another
    // newcomer.
    if (msg == S("loadbang_internal") && !x->taken) {
        x->taken = jpatcher_getboxbyid(x->patcher, S("obj-2"));
        jpatcher_removebox(x->patcher, x->taken);
        newobject_sprintf(x->patcher, "@kivclass newobj @text \"dtest_late newcomer\" @patching_rect 10 200 60 22");
    }
    return nullptr;
}

// The change happens at "loadbang_internal", one stage before the only one these boxes hear. The
// removed box must drop out at once, while the new box has to wait for the next delivery.
TEST_F(Loadbangs, WhatThePatchersOwnNotificationChangesIsSeenByTheStagesAfterIt)
{
    late_class();
    static kiv_class *c = notified_class("dtest_swapper", sizeof(Swapper), kmeth(swapper_notify));
    // the pass meets the box taken out first
    folder.write("swap.kivpat", document_json({box_json("obj-1", "dtest_late stays", 10, 10),
                                               box_json("obj-2", "dtest_late taken", 10, 60)},
                                              {}));
    void *p = folder.load("swap.kivpat");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(rec_log(), (Log{"taken loadbang", "stays loadbang"}));
    rec_log().clear();
    auto *x = static_cast<Swapper *>(object_alloc(c));
    x->patcher = p;
    x->taken = nullptr;
    ASSERT_EQ(object_attach_byptr_register(x, p, S("nobox")), 0);
    // the stages before "loadbang" reach no box; the box taken out, live and
    // with its object, hears nothing after, nor the box made meanwhile
    jpatcher_sendloadbang(p);
    EXPECT_EQ(rec_log(), (Log{"stays loadbang"}));
    ASSERT_NE(x->taken, nullptr);
    // The object is still good, so its silence comes from having left the patcher and not from
    // having been freed.
    EXPECT_FALSE(object_isnogood(jbox_get_object(x->taken)));
    object_detach_byptr(x, p);
    // The box is no longer in the patcher, so freeing the patcher would not free it; the test has
    // to do so.
    freeobject(x->taken);
    freeobject(x);
    rec_log().clear();
    jpatcher_sendloadbang(p);
    // The newcomer, added last, is met first, just as the boxes listed last in a document are.
    EXPECT_EQ(rec_log(), (Log{"newcomer loadbang", "stays loadbang"}));
    freeobject(p);
}

// An object attached to a patcher that, told the first notification, takes
// box obj-2 out of it: freed, or kept live with its object.
struct Taker {
    kiv_object ob;
    void *patcher;
    bool keep;
    void *kept;
};

void *taker_notify(Taker *x, kiv_symbol *, kiv_symbol *msg, void *, void *)
{
    if (msg == S("loadbang_start")) {
        // The lookup finds nothing once the box is out, so further deliveries leave the patcher as
        // it is.
        if (void *b = jpatcher_getboxbyid(x->patcher, S("obj-2"))) {
            jpatcher_removebox(x->patcher, b);
            // With keep set, the box passes to the test, which frees it through kept; otherwise it
            // is freed here, in the middle of the notification.
            if (x->keep)
                x->kept = b;
            else
                freeobject(b);
        }
    }
    return nullptr;
}

TEST_F(Loadbangs, ABoxTakenOutByThePatchersFirstNotificationHearsNoStage)
{
    static kiv_class *c = notified_class("dtest_taker", sizeof(Taker), kmeth(taker_notify));
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept" : "freed");
        folder.write("take.kivpat", document_json({box_json("obj-1", "dtest_rec stays", 10, 10),
                                                   box_json("obj-2", "dtest_rec taken", 10, 60)},
                                                  {}));
        void *p = folder.load("take.kivpat");
        ASSERT_NE(p, nullptr);
        Log both;
        // The expected log runs stage by stage and not box by box: both boxes hear one stage
        // before either hears the next, and "taken", listed last, comes first. That makes 14
        // entries.
        for (const char *stage : kStages)
            both.insert(both.end(), {std::string("taken:0 ") + stage, std::string("stays:0 ") + stage});
        EXPECT_EQ(rec_log(), both);
        rec_log().clear();
        auto *x = static_cast<Taker *>(object_alloc(c));
        x->patcher = p;
        x->keep = keep;
        x->kept = nullptr;
        ASSERT_EQ(object_attach_byptr_register(x, p, S("nobox")), 0);
        jpatcher_sendloadbang(p);
        // "taken" is missing even from "loadbang_start", so attached objects are notified of a
        // stage before the boxes hear it, and a box removed there is skipped in both the freed and
        // the kept case.
        EXPECT_EQ(rec_log(), stages_of("stays"));
        EXPECT_EQ(jpatcher_getboxbyid(p, S("obj-2")), nullptr);
        EXPECT_EQ(x->kept != nullptr, keep);
        object_detach_byptr(x, p);
        if (x->kept)
            freeobject(x->kept);
        freeobject(x);
        freeobject(p);
        rec_log().clear();
    }
}

TEST_F(Loadbangs, ABoxItsIdNoLongerFindsHearsNoStage)
{
    const char *const ids[] = {"obj-1", "obj-2", "obj-3"};
    const char *const names[] = {"one", "two", "three"};
    // Each position in the pass is tried in turn, first, middle and last, so losing a box must not
    // cost its neighbours a stage.
    for (int lost = 0; lost < 3; lost++) {
        SCOPED_TRACE(ids[lost]);
        folder.write("lost.kivpat", document_json({box_json("obj-1", "dtest_rec one", 10, 10),
                                                   box_json("obj-2", "dtest_rec two", 10, 60),
                                                   box_json("obj-3", "dtest_rec three", 10, 110)},
                                                  {}));
        void *p = folder.load("lost.kivpat");
        ASSERT_NE(p, nullptr);
        rec_log().clear();
        // the box keeps its place in the patcher under its first id
        auto *b = static_cast<kiv_jbox *>(box(p, ids[lost]));
        ASSERT_NE(b, nullptr);
        // Written straight into the field, so the patcher is not told and a lookup by the new id
        // finds no box. The box itself, its object and its place in the list stay as they were.
        b->b_id = S("elsewhere");
        jpatcher_sendloadbang(p);
        Log heard;
        // Counts down because the pass meets the last listed box first. With lost at 1 each stage
        // gives "three" and then "one", 14 entries in all.
        for (const char *stage : kStages)
            for (int i = 2; i >= 0; i--)
                if (i != lost)
                    heard.push_back(std::string(names[i]) + ":0 " + stage);
        EXPECT_EQ(rec_log(), heard);
        // The first id is put back before the patcher is freed, so the box is taken down under the
        // id it is filed under.
        b->b_id = S(ids[lost]);
        freeobject(p);
        rec_log().clear();
    }
}

// A Killer that deletes a box of its patcher's parent.
void *parent_killer_loadbang(Killer *x)
{
    // Works one level up: the target id is looked up in the parent, so the killer's own box stays.
    // In a patcher without a parent it only logs.
    void *p = nullptr;
    object_obex_lookup(x, S("#P"), &p);
    void *parent = p ? jpatcher_get_parentpatcher(p) : nullptr;
    rec_log().push_back(std::string("kill parent's ") + x->target->name);
    if (void *b = parent ? jpatcher_getboxbyid(parent, x->target) : nullptr)
        jpatcher_deleteobj(parent, b);
    return nullptr;
}

TEST_F(Loadbangs, ABoxASubpatcherDeletesFromItsParentHearsNothing)
{
    static kiv_class *c = [] {
        kiv_class *k = killer_class_of<2>("dtest_parentkiller", "loadbang_start");
        // killer_class_of has already bound killer_loadbang to this selector. Adding the selector
        // again puts the parent version in its place, as the "kill parent's" entry in the log
        // confirms.
        class_addmethod(k, kmeth(parent_killer_loadbang), "loadbang_start", 0);
        return k;
    }();
    ASSERT_NE(c, nullptr);
    const std::string sub = patcher_json({box_json("obj-1", "dtest_parentkiller obj-2", 10, 10)}, {});
    // the parent's pass meets the victim first
    folder.write("parentkill.kivpat", document_json({box_json("obj-1", "dtest_rec survivor", 10, 10),
                                                     box_json("obj-2", "dtest_rec victim", 10, 60),
                                                     box_json("obj-3", "p sub", 10, 110, ", \"patcher\" : " + sub)},
                                                    {}));
    void *p = folder.load("parentkill.kivpat");
    ASSERT_NE(p, nullptr);
    // The subpatcher is served before its parent, so the victim is gone before the parent's first
    // stage and logs nothing, while the survivor hears all seven stages.
    EXPECT_EQ(rec_log(), concat({Log{"kill parent's obj-2"}, stages_of("survivor")}));
    EXPECT_EQ(jpatcher_getboxbyid(p, S("obj-2")), nullptr);
    freeobject(p);
}

// The same deletion from an earlier stage.
kiv_class *early_killer_class()
{
    return killer_class_of<1>("dtest_earlykiller", "loadbang_pattr");
}

// The victim is the first of its class that the pass meets, and it is deleted two stages before
// the one its class hears. The survivor shows that the class is still served when its first box
// has gone.
TEST_F(Loadbangs, ABoxDeletedInAnEarlierStageLeavesTheOthersOfItsClassHearingTheLaterOnes)
{
    late_class();
    early_killer_class();
    // met first: obj-3, the first of its class
    folder.write("early.kivpat", document_json({box_json("obj-1", "dtest_late survivor", 10, 10),
                                                box_json("obj-2", "dtest_earlykiller obj-3", 10, 60),
                                                box_json("obj-3", "dtest_late victim", 10, 110)},
                                               {}));
    void *p = folder.load("early.kivpat");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(rec_log(), (Log{"kill obj-3", "survivor loadbang"}));
    freeobject(p);
}

// ---- the boxes ----

TEST_F(Loadbangs, LoadbangAndFreebangBoxesBang)
{
    folder.write("bangs.kivpat",
                 document_json({box_json("obj-1", "loadbang", 10, 10), box_json("obj-2", "freebang", 100, 10),
                                box_json("obj-3", "dtest_rec L", 10, 60), box_json("obj-4", "dtest_rec F", 100, 60)},
                               {line_json("obj-1", 0, "obj-3", 0), line_json("obj-2", 0, "obj-4", 0)}));
    void *p = folder.load("bangs.kivpat");
    ASSERT_NE(p, nullptr);
    // Besides the bang, both dtest_rec boxes have logged their seven stages, so the bangs are
    // searched for and the whole log is not compared.
    Log after_load = rec_log();
    EXPECT_NE(std::find(after_load.begin(), after_load.end(), "L:0 bang"), after_load.end());
    EXPECT_EQ(std::find(after_load.begin(), after_load.end(), "F:0 bang"), after_load.end());
    rec_log().clear();
    // A double click makes the loadbang box bang again, outside any delivery, so here the log
    // holds that one entry.
    object_method(jbox_get_object(box(p, "obj-1")), S("dblclick"));
    EXPECT_EQ(rec_log(), (Log{"L:0 bang"}));
    char text[512] = "";
    object_method(jbox_get_object(box(p, "obj-2")), S("assist"), nullptr, reinterpret_cast<void *>(1), nullptr, text);
    EXPECT_STREQ(text, " Sends bang When Patcher Is Freed");
    rec_log().clear();
    freeobject(p);
    // The log is a static outside the patcher and can be read after the free. The entry also shows
    // that the cord and the receiving box still work when the freebang box fires.
    EXPECT_NE(std::find(rec_log().begin(), rec_log().end(), "F:0 bang"), rec_log().end());
}

// ---- documents loaded by name ----

struct ByName : Loadbangs {
    void add_to_search_path() { ASSERT_EQ(path_addpath(folder.id, 0, 0), 0); }
    void TearDown() override
    {
        // The folder leaves the search path while it still exists: it is a member of the fixture
        // and is destroyed only after TearDown.
        path_removefromsearchpath(nullptr, folder.id, 0);
        Loadbangs::TearDown();
    }
};

// The argument 7 in the box text replaces #1 in the file, so the inner box becomes "+ 7". The int
// 1 sent to src is logged and passed on, the abstraction adds 7, and sink logs 8.
TEST_F(ByName, ABoxLoadsThePatcherFileOfItsNameWithItsArguments)
{
    folder.write("dtestadder.kivpat",
                 document_json({"{ \"box\" : { \"id\" : \"obj-1\", \"kivclass\" : \"inlet\", \"patching_rect\" : [ 20.0, 20.0, 30.0, 30.0 ] } }",
                                box_json("obj-2", "+ #1", 20, 60),
                                "{ \"box\" : { \"id\" : \"obj-3\", \"kivclass\" : \"outlet\", \"patching_rect\" : [ 20.0, 120.0, 30.0, 30.0 ] } }"},
                               {line_json("obj-1", 0, "obj-2", 0), line_json("obj-2", 0, "obj-3", 0)}));
    add_to_search_path();
    void *p = from_text(document_json({box_json("obj-1", "dtest_rec src", 10, 10), box_json("obj-2", "dtestadder 7", 10, 60),
                                       box_json("obj-3", "dtest_rec sink", 10, 120)},
                                      {line_json("obj-1", 0, "obj-2", 0), line_json("obj-2", 0, "obj-3", 0)}));
    ASSERT_NE(p, nullptr);
    void *inner = jbox_get_object(box(p, "obj-2"));
    ASSERT_TRUE(jpatcher_is_patcher(inner));
    EXPECT_EQ(jpatcher_get_filename(inner), S("dtestadder.kivpat"));
    rec_log().clear();
    kiv_atom a;
    atom_setlong(&a, 1);
    object_method_typed(jbox_get_object(box(p, "obj-1")), S("int"), 1, &a, nullptr);
    EXPECT_EQ(rec_log(), (Log{"src:0 int 1", "sink:0 int 8"}));
    // an abstraction is its own file's: its box writes no copy of it
    kiv_dictionary *d = dictionary_new();
    object_method(p, S("appendtodictionary"), d);
    const std::string text = [&] {
        kiv_handle h = nullptr;
        dictionary_tojson(d, &h);
        std::string s = h && h->data ? h->data : "";
        if (h)
            sysmem_freehandle(h);
        return s;
    }();
    // Looks for the text of the box inside the file, which would show up here if the abstraction's
    // contents had been written into the parent.
    EXPECT_EQ(text.find("+ #1"), std::string::npos);
    freeobject(d);
    freeobject(p);
}

TEST_F(ByName, ADocumentThatHoldsItselfIsRefused)
{
    folder.write("dtestselfy.kivpat", document_json({box_json("obj-1", "dtestselfy", 10, 10)}, {}));
    folder.write("dtestping.kivpat", document_json({box_json("obj-1", "dtestpong", 10, 10)}, {}));
    folder.write("dtestpong.kivpat", document_json({box_json("obj-1", "dtestping", 10, 10)}, {}));
    add_to_search_path();
    // Covers both forms of the loop: dtestselfy names itself directly, and dtestping comes back to
    // itself through dtestpong.
    for (const char *name : {"dtestselfy", "dtestping"}) {
        SCOPED_TRACE(name);
        ConsoleMark mark;
        const std::string file = std::string(name) + ".kivpat";
        void *p = folder.load(file);
        ASSERT_NE(p, nullptr);
        // Exactly one complaint, and it names the file loaded first. The load as a whole still
        // succeeds, and only the box that closes the loop is refused.
        EXPECT_EQ(mark.count(file + ": this document is already being loaded"), 1) << ::testing::PrintToString(mark.lines());
        // the box that asked for it again is a placeholder, one level down at most
        kiv_jbox *b = box(p, "obj-1");
        void *inner = jbox_get_object(b);
        // For dtestselfy the top box is itself the placeholder. For dtestping the top box holds
        // the dtestpong patcher, and the placeholder is the box inside that.
        kiv_jbox *asking = jpatcher_is_patcher(inner) ? box(inner, "obj-1") : b;
        EXPECT_EQ(asking->b_placeholder, 1);
        freeobject(p);
    }
}

} // namespace

TEST_F(Loadbangs, CloseBangReachesEveryBoxAndTheBoxesOfSubpatchers)
{
    const std::string s1 = patcher_json({box_json("obj-1", "dtest_rec S1", 10, 10)}, {});
    folder.write("closing.kivpat", document_json({box_json("obj-1", "p s1", 10, 60, ", \"patcher\" : " + s1),
                                                  box_json("obj-2", "dtest_rec P", 10, 10)},
                                                 {}));
    void *p = folder.load("closing.kivpat");
    ASSERT_NE(p, nullptr);
    rec_log().clear();
    object_method(p, S("closebang"));
    Log got = rec_log();
    // Sorted because only the set of receivers is checked, not the order between a patcher and its
    // subpatcher. A box reached twice would still fail the comparison.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (Log{"P:0 closebang", "S1:0 closebang"}));
    freeobject(p);
}
