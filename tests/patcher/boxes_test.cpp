// Box bookkeeping: ids that only go up and skip pasted ones, a box-id table
// that never answers a removed box, unique scripting names, nested marking
// passes, cords among boxes, box notifications from any thread, created
// objects, listeners and walks over subpatchers.
#include "patcher_test_util.h"

#include <kiv/kiv_systhread.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace ptest;

using Boxes = PatcherTest;

TEST_F(Boxes, IdsStartAtOneAndSkipPastedOnes)
{
    EXPECT_EQ(jpatcher_newboxid(p), S("obj-1"));
    void *q = kivtest::new_patcher();
    make_box(q, "obj-1"); // a pasted box that brought its id along
    EXPECT_EQ(jpatcher_newboxid(q), S("obj-2"));
    EXPECT_EQ(static_cast<kiv_patcher *>(q)->nextboxid, 3);
    // ids are never handed out twice, even after their box is gone
    kiv_symbol *third = jpatcher_newboxid(q);
    EXPECT_EQ(third, S("obj-3"));
    Box *b = make_box(q, third->name);
    freeobject(b);
    EXPECT_EQ(jpatcher_getboxbyid(q, S("obj-3")), nullptr);
    EXPECT_EQ(jpatcher_newboxid(q), S("obj-4"));
    freeobject(q);
}

TEST_F(Boxes, TheIdTableNeverAnswersARemovedBox)
{
    Box *a = make_box(p, "obj-1");
    Box *b = make_box(p, "obj-2");
    EXPECT_EQ(jpatcher_getboxbyid(p, S("obj-1")), a);
    Box *twin = make_box(nullptr, "obj-1");
    EXPECT_EQ(jpatcher_addbox(p, twin, nullptr), KIV_ERR_GENERIC); // taken
    freeobject(twin);
    jpatcher_removebox(p, a);
    EXPECT_EQ(jpatcher_getboxbyid(p, S("obj-1")), nullptr);
    EXPECT_EQ(jpatcher_get_count(p), 1);
    // a box of the same id may come back and is found again
    a->patcher = p;
    ASSERT_EQ(jpatcher_addbox(p, a, b), 0);
    EXPECT_EQ(jpatcher_getboxbyid(p, S("obj-1")), a);
    EXPECT_EQ(jpatcher_get_firstobject(p), a); // put before b
    EXPECT_EQ(jpatcher_get_lastobject(p), b);
    EXPECT_EQ(jpatcher_getboxbyid(p, nullptr), nullptr);
    EXPECT_EQ(jpatcher_getboxbyid(nullptr, S("obj-1")), nullptr);
}

TEST_F(Boxes, UniqueNamesTakeTheFirstFreeSuffix)
{
    Box *a = make_box(p, "obj-1"), *b = make_box(p, "obj-2");
    EXPECT_EQ(jpatcher_uniqueboxname(p, S("osc")), S("osc"));
    object_attr_setsym(a, S("varname"), S("osc"));
    object_attr_setsym(b, S("varname"), S("osc[1]"));
    EXPECT_EQ(jpatcher_getboxbyvarname(p, S("osc")), a);
    EXPECT_EQ(jpatcher_uniqueboxname(p, S("osc")), S("osc[2]"));
    // renaming takes the old name out of the table
    object_attr_setsym(a, S("varname"), S("lfo"));
    EXPECT_EQ(jpatcher_getboxbyvarname(p, S("osc")), nullptr);
    EXPECT_EQ(jpatcher_getboxbyvarname(p, S("lfo")), a);
    EXPECT_EQ(jpatcher_uniqueboxname(p, S("osc")), S("osc"));
    // a freed box leaves the name table
    jpatcher_deleteobj(p, b);
    EXPECT_EQ(jpatcher_getboxbyvarname(p, S("osc[1]")), nullptr);
    EXPECT_EQ(jpatcher_get_count(p), 1);
}

// Bases of every length a suffix still fits take it whole.
TEST_F(Boxes, UniqueNamesOfLongBasesTakeTheirSuffix)
{
    const size_t lengths[] = {1, 200, 229, 230, 231, 232, 233, 255, 256, 1000, 32760};
    int id = 0;
    for (size_t n : lengths) {
        SCOPED_TRACE(n);
        const std::string base(n, 'b');
        for (int k = 0; k < 3; k++) {
            const std::string want = k == 0 ? base : base + "[" + std::to_string(k) + "]";
            kiv_symbol *name = jpatcher_uniqueboxname(p, S(base.c_str()));
            EXPECT_EQ(name, S(want.c_str()));
            object_attr_setsym(make_box(p, ("obj-" + std::to_string(++id)).c_str()), S("varname"), name);
        }
    }
}

// A base at the longest name a symbol keeps gives its last characters up to
// the suffix, one or two digits long.
TEST_F(Boxes, UniqueNamesOfTheLongestBaseCutItForTheSuffix)
{
    const std::string base(32767, 'b');
    for (int k = 0; k < 12; k++) {
        SCOPED_TRACE(k);
        const std::string suffix = "[" + std::to_string(k) + "]";
        const std::string want = k == 0 ? base : base.substr(0, base.size() - suffix.size()) + suffix;
        kiv_symbol *name = jpatcher_uniqueboxname(p, S(base.c_str()));
        EXPECT_EQ(name, S(want.c_str()));
        object_attr_setsym(make_box(p, ("obj-" + std::to_string(k + 1)).c_str()), S("varname"), name);
    }
}

// Many boxes of one name: each asks for the first free suffix in turn, and a
// suffix that becomes free (a rename, a freed box) is handed out again first.
TEST_F(Boxes, UniqueNamesInALongRunComeBackToAFreedSuffix)
{
    std::vector<Box *> boxes;
    for (int i = 0; i < 40; i++) {
        Box *b = make_box(p, ("obj-" + std::to_string(i + 1)).c_str());
        kiv_symbol *name = jpatcher_uniqueboxname(p, S("dial"));
        EXPECT_EQ(name, i == 0 ? S("dial") : S(("dial[" + std::to_string(i) + "]").c_str()));
        object_attr_setsym(b, S("varname"), name);
        boxes.push_back(b);
    }
    // asked twice without taking it: the same name
    EXPECT_EQ(jpatcher_uniqueboxname(p, S("dial")), S("dial[40]"));
    EXPECT_EQ(jpatcher_uniqueboxname(p, S("dial")), S("dial[40]"));
    object_attr_setsym(boxes[12], S("varname"), S("other"));
    EXPECT_EQ(jpatcher_uniqueboxname(p, S("dial")), S("dial[12]"));
    object_attr_setsym(boxes[12], S("varname"), S("dial[12]"));
    EXPECT_EQ(jpatcher_uniqueboxname(p, S("dial")), S("dial[40]"));
    jpatcher_deleteobj(p, boxes[3]);
    EXPECT_EQ(jpatcher_uniqueboxname(p, S("dial")), S("dial[3]"));
    jpatcher_deleteobj(p, boxes[0]);
    EXPECT_EQ(jpatcher_uniqueboxname(p, S("dial")), S("dial"));
    // another base is walked on its own
    EXPECT_EQ(jpatcher_uniqueboxname(p, S("dial[5]")), S("dial[5][1]"));
    EXPECT_EQ(jpatcher_uniqueboxname(p, S("knob")), S("knob"));
    object_attr_setsym(make_box(p, "obj-98"), S("varname"), S("dial"));
    object_attr_setsym(make_box(p, "obj-97"), S("varname"), S("dial[3]"));
    EXPECT_EQ(jpatcher_uniqueboxname(p, S("dial")), S("dial[40]"));
    // a name taken behind the walk's back (a box that came with it) is skipped
    object_attr_setsym(make_box(p, "obj-99"), S("varname"), S("dial[40]"));
    EXPECT_EQ(jpatcher_uniqueboxname(p, S("dial")), S("dial[41]"));
}

// Whatever was asked, taken, renamed or freed before, a unique name is the
// plain name while it is free, else its first free "[N]": checked after every
// step of each script against a walk from [1].
TEST_F(Boxes, AUniqueNameIsTheFirstFreeSuffixAfterAnySteps)
{
    enum Op { ask, take, take_at, rename_away, free_box };
    struct Step {
        Op op;
        int k; // the box (rename, free) or the suffix (take_at)
    };
    struct Script {
        const char *what;
        std::vector<Step> steps;
    };
    const std::vector<Script> scripts = {
        {"taken in turn", {{take, 0}, {take, 0}, {take, 0}, {take, 0}, {ask, 0}}},
        {"asked twice, then taken", {{take, 0}, {ask, 0}, {ask, 0}, {take, 0}, {ask, 0}, {take, 0}}},
        {"the next one taken behind the walk", {{take, 0}, {take, 0}, {take_at, 2}, {ask, 0}, {take, 0}}},
        {"asked, then taken behind the walk", {{take, 0}, {take, 0}, {ask, 0}, {take_at, 2}, {ask, 0}, {take, 0}}},
        {"a later one taken first", {{take, 0}, {take_at, 1}, {take_at, 3}, {ask, 0}, {take, 0}, {take, 0}}},
        {"renamed away in the middle", {{take, 0}, {take, 0}, {take, 0}, {rename_away, 1}, {ask, 0}, {take, 0}, {ask, 0}}},
        {"the first one freed", {{take, 0}, {take, 0}, {free_box, 0}, {ask, 0}, {take, 0}, {ask, 0}}},
        {"freed after asking", {{take, 0}, {take, 0}, {take, 0}, {ask, 0}, {free_box, 2}, {ask, 0}, {take, 0}}},
    };
    for (const Script &sc : scripts) {
        SCOPED_TRACE(sc.what);
        void *q = kivtest::new_patcher();
        std::vector<Box *> boxes; // in the order they took a name
        int made = 0;
        auto fresh_box = [&] { return make_box(q, ("obj-" + std::to_string(++made)).c_str()); };
        auto expected = [&] {
            if (!jpatcher_getboxbyvarname(q, S("fader")))
                return S("fader");
            for (int i = 1;; i++)
                if (kiv_symbol *s = S(("fader[" + std::to_string(i) + "]").c_str()); !jpatcher_getboxbyvarname(q, s))
                    return s;
        };
        for (size_t n = 0; n < sc.steps.size(); n++) {
            const Step &st = sc.steps[n];
            if (st.op == ask || st.op == take) {
                kiv_symbol *want = expected();
                kiv_symbol *got = jpatcher_uniqueboxname(q, S("fader"));
                EXPECT_EQ(got, want) << "step " << n;
                if (st.op == take) {
                    Box *b = fresh_box();
                    object_attr_setsym(b, S("varname"), got);
                    boxes.push_back(b);
                }
            } else if (st.op == take_at) {
                Box *b = fresh_box();
                object_attr_setsym(b, S("varname"), S(("fader[" + std::to_string(st.k) + "]").c_str()));
                boxes.push_back(b);
            } else if (st.op == rename_away) {
                object_attr_setsym(boxes[size_t(st.k)], S("varname"), S(("other" + std::to_string(n)).c_str()));
            } else {
                jpatcher_deleteobj(q, boxes[size_t(st.k)]);
            }
        }
        freeobject(q);
    }
}

// A name table that outgrows its slots moves into a bigger one: every name
// entered before, during and after the moves still finds its box, and names
// that leave (a rename, a freed box) leave the table that answers now.
TEST_F(Boxes, TheNameTableAnswersEveryNameAcrossItsGrowth)
{
    constexpr int kBoxes = 2100; // past two moves of the table
    std::vector<Box *> boxes;
    for (int i = 0; i < kBoxes; i++) {
        Box *b = make_box(p, ("obj-" + std::to_string(i + 1)).c_str());
        object_attr_setsym(b, S("varname"), S(("n" + std::to_string(i)).c_str()));
        boxes.push_back(b);
        // the first name stays found across every move
        ASSERT_EQ(jpatcher_getboxbyvarname(p, S("n0")), boxes[0]) << "after box " << i;
    }
    for (int i = 0; i < kBoxes; i++) {
        ASSERT_EQ(jpatcher_getboxbyvarname(p, S(("n" + std::to_string(i)).c_str())), boxes[size_t(i)]) << i;
    }
    struct Step {
        const char *what;
        int box;         // the box the step acts on
        const char *to;  // a new name, or null to free the box
        const char *gone; // the name that no longer answers
    };
    const Step steps[] = {
        {"rename an early one", 5, "early", "n5"},
        {"rename a late one", kBoxes - 1, "late", nullptr},
        {"free a middle one", 1000, nullptr, "n1000"},
        {"take a freed name", 6, "n1000", "n6"},
    };
    for (const Step &st : steps) {
        SCOPED_TRACE(st.what);
        Box *b = boxes[size_t(st.box)];
        if (st.to) {
            object_attr_setsym(b, S("varname"), S(st.to));
            EXPECT_EQ(jpatcher_getboxbyvarname(p, S(st.to)), b);
        } else {
            jpatcher_deleteobj(p, b);
        }
        if (st.gone) {
            EXPECT_EQ(jpatcher_getboxbyvarname(p, S(st.gone)), nullptr);
        }
    }
    EXPECT_EQ(jpatcher_getboxbyvarname(p, S(("n" + std::to_string(kBoxes - 1)).c_str())), nullptr);
    EXPECT_EQ(jpatcher_uniqueboxname(p, S("n7")), S("n7[1]"));
    EXPECT_EQ(jpatcher_uniqueboxname(p, S("n5")), S("n5"));
    EXPECT_EQ(jpatcher_get_count(p), kBoxes - 1);
}

namespace {

// An object following a patcher's scripting names: what it was told, in order.
struct Follower {
    kiv_object ob;
    std::vector<std::string> *log;
};

void *follower_named(Follower *f, kiv_symbol *name, void *)
{
    f->log->push_back(std::string("named ") + name->name);
    return nullptr;
}

void *follower_gone(Follower *f, kiv_symbol *name)
{
    f->log->push_back(std::string("gone ") + name->name);
    return nullptr;
}

void follower_free(Follower *f)
{
    delete f->log;
}

Follower *make_follower()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("ptest_follower", nullptr, kmeth(follower_free), sizeof(Follower), nullptr, 0);
        class_addmethod(k, kmeth(follower_named), "pvar_boxnamed", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(follower_gone), "pvar_namegone", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto *f = static_cast<Follower *>(object_alloc(c));
    f->log = new std::vector<std::string>;
    return f;
}

using Log = std::vector<std::string>;

} // namespace

// Followers of a patcher's names hear each name that appears or goes there,
// from the first one that joins until the last leaves, and nothing of
// another patcher's names.
TEST_F(Boxes, NameFollowersHearTheirPatchersNamesComeAndGo)
{
    Box *a = make_box(p, "obj-1");
    object_attr_setsym(a, S("varname"), S("before")); // no one follows yet
    Follower *f = make_follower(), *g = make_follower();
    object_method(p, S("addpvar"), f);
    object_attr_setsym(a, S("varname"), S("osc"));
    EXPECT_EQ(*f->log, (Log{"gone before", "named osc"}));
    f->log->clear();

    void *q = kivtest::new_patcher();
    object_method(q, S("addpvar"), g);
    Box *b = make_box(q, "obj-1");
    object_attr_setsym(b, S("varname"), S("lfo"));
    EXPECT_TRUE(f->log->empty());
    EXPECT_EQ(*g->log, (Log{"named lfo"}));
    g->log->clear();
    object_attr_setsym(b, S("varname"), S(""));
    EXPECT_EQ(*g->log, (Log{"gone lfo"}));
    g->log->clear();

    // the last follower of q leaves, then q goes: p's follower still hears
    object_method(q, S("deletepvar"), g);
    object_attr_setsym(b, S("varname"), S("quiet"));
    EXPECT_TRUE(g->log->empty());
    freeobject(q);
    jpatcher_deleteobj(p, a);
    EXPECT_EQ(*f->log, (Log{"gone osc"}));
    f->log->clear();

    // one leaves and joins again
    object_method(p, S("deletepvar"), f);
    Box *c = make_box(p, "obj-2");
    object_attr_setsym(c, S("varname"), S("unheard"));
    object_method(p, S("addpvar"), f);
    object_method(p, S("addpvar"), f); // (joins once)
    object_attr_setsym(c, S("varname"), S("heard"));
    EXPECT_EQ(*f->log, (Log{"gone unheard", "named heard"}));
    object_method(p, S("deletepvar"), f);
    freeobject(f);
    freeobject(g);
}

// Names asked from another thread while the main thread renames: each answer
// is the box or no one, and the last name is found once the renames end.
TEST_F(Boxes, NamesAskedFromAnotherThreadWhileRenamed)
{
    Box *a = make_box(p, "obj-1");
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread reader([&] {
        while (!done.load()) {
            for (const char *n : {"one", "two", "three"}) {
                void *held = jpatcher_getboxbyvarname(p, S(n));
                if (held && held != a)
                    wrong++;
            }
        }
    });
    for (int i = 0; i < 3000; i++)
        object_attr_setsym(a, S("varname"), S(i % 3 == 0 ? "one" : i % 3 == 1 ? "two" : "three"));
    done = true;
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(jpatcher_getboxbyvarname(p, S("three")), a); // (the 3000th)
    EXPECT_EQ(jpatcher_getboxbyvarname(p, S("one")), nullptr);
}

TEST_F(Boxes, BoxPathsWalkIntoSubpatchers)
{
    Box *outer = make_box(p, "obj-1");
    object_attr_setsym(outer, S("varname"), S("voice"));
    void *sub = kivtest::new_patcher(p);
    static_cast<Inner *>(outer->inner)->sub = sub;
    Box *inner = make_box(sub, "obj-1");
    object_attr_setsym(inner, S("varname"), S("osc"));
    EXPECT_EQ(jpatcher_resolvebox_boxpath(p, S("voice::osc")), inner);
    EXPECT_EQ(jpatcher_resolveobj_boxpath(p, S("voice::osc")), inner->inner);
    EXPECT_EQ(jpatcher_resolvebox_boxpath(p, S("voice::nothing")), nullptr);
    EXPECT_EQ(jpatcher_resolvebox_boxpath(p, S("voice")), outer);
    EXPECT_EQ(jpatcher_objectbox(inner->inner), inner);
}

TEST_F(Boxes, NestedMarkingPassesUseBitsOneAndTwo)
{
    Box *a = make_box(p, "obj-1"), *b = make_box(p, "obj-2");
    kivtest::ConsoleMark mark;
    kiv_atom atoms[2];
    atom_setsym(&atoms[0], S("obj-1"));
    atom_setobj(&atoms[1], b);
    jpatcher_box_marktemp(p, 2, atoms); // no pass open
    EXPECT_EQ(mark.count("jpatcher_box_marktemp: not inside jpatcher_box_pushtemp!"), 1);
    EXPECT_EQ(jpatcher_box_ismarked(p, a), 0);

    jpatcher_box_pushtemp(p);
    EXPECT_EQ(jpatcher_box_markbit(p), 1u);
    jpatcher_box_marktemp(p, 1, atoms);
    EXPECT_EQ(jpatcher_box_ismarked(p, a), 1);
    EXPECT_EQ(jpatcher_box_ismarked(p, b), 0);
    jpatcher_box_pushtemp(p);
    EXPECT_EQ(jpatcher_box_markbit(p), 2u);
    EXPECT_EQ(jpatcher_box_ismarked(p, a), 0); // the inner pass starts clear
    jpatcher_box_marktemp(p, 1, atoms + 1);
    EXPECT_EQ(jpatcher_box_ismarked(p, b), 1);
    jpatcher_box_pop(p);
    EXPECT_EQ(jpatcher_box_ismarked(p, a), 1); // the outer pass kept its bit
    EXPECT_EQ(jpatcher_box_ismarked(p, b), 0);
    jpatcher_box_pop(p);
    EXPECT_EQ(jpatcher_box_markbit(p), 0u);
}

TEST_F(Boxes, IdsNamesAndMarksHoldWhileBoxesGoInAnyOrder)
{
    constexpr int n = 40;
    std::vector<Box *> boxes;
    for (int i = 1; i <= n; i++) {
        const std::string id = "obj-" + std::to_string(i);
        boxes.push_back(make_box(p, id.c_str()));
        object_attr_setsym(boxes.back(), S("varname"), S(("part-" + std::to_string(i)).c_str()));
    }
    std::vector<int> order;
    for (int i = 0; i < n; i += 2)
        order.push_back(i);
    std::mt19937 rng{7};
    std::shuffle(order.begin(), order.end(), rng);
    std::vector<bool> gone(n, false);
    // each step: one box goes, then every box is asked for by id, by name
    // and for a mark of a pass that marks every third one left
    for (int victim : order) {
        jpatcher_deleteobj(p, boxes[size_t(victim)]);
        gone[size_t(victim)] = true;
        jpatcher_box_pushtemp(p);
        int left = 0;
        for (int i = 0; i < n; i++) {
            if (gone[size_t(i)])
                continue;
            if (left++ % 3 == 0) {
                kiv_atom a;
                atom_setobj(&a, boxes[size_t(i)]);
                jpatcher_box_marktemp(p, 1, &a);
            }
        }
        left = 0;
        for (int i = 0; i < n; i++) {
            const std::string id = "obj-" + std::to_string(i + 1), name = "part-" + std::to_string(i + 1);
            void *want = gone[size_t(i)] ? nullptr : boxes[size_t(i)];
            ASSERT_EQ(jpatcher_getboxbyid(p, S(id.c_str())), want) << victim << " " << i;
            ASSERT_EQ(jpatcher_getboxbyvarname(p, S(name.c_str())), want) << victim << " " << i;
            if (!gone[size_t(i)]) {
                EXPECT_EQ(jpatcher_box_ismarked(p, boxes[size_t(i)]), left % 3 == 0 ? 1 : 0) << victim << " " << i;
                left++;
            }
        }
        jpatcher_box_pop(p);
    }
    EXPECT_EQ(jpatcher_get_count(p), n / 2);
}

TEST_F(Boxes, ABoxThatJoinsAgainIsKeptOnceUnderItsLastId)
{
    Box *a = make_box(p, "obj-1"), *b = make_box(p, "obj-2");
    // the same box joins again under another id without having left
    a->id = S("obj-3");
    ASSERT_EQ(jpatcher_addbox(p, a, nullptr), 0);
    EXPECT_EQ(jpatcher_getboxbyid(p, S("obj-3")), a);
    jpatcher_box_pushtemp(p);
    kiv_atom at;
    atom_setobj(&at, a);
    jpatcher_box_marktemp(p, 1, &at);
    EXPECT_EQ(jpatcher_box_ismarked(p, a), 1);
    EXPECT_EQ(jpatcher_box_ismarked(p, b), 0);
    jpatcher_box_pop(p);
    // its removal takes out the id it joined under last
    jpatcher_removebox(p, a);
    EXPECT_EQ(jpatcher_getboxbyid(p, S("obj-3")), nullptr);
    EXPECT_EQ(jpatcher_getboxbyid(p, S("obj-2")), b);
    EXPECT_EQ(jpatcher_box_ismarked(p, a), 0);
    jpatcher_removebox(p, a); // (it was in the list twice)
    EXPECT_EQ(jpatcher_get_count(p), 1);
    EXPECT_EQ(jpatcher_getboxbyid(p, S("obj-1")), a); // its first id was not its entry's
    a->patcher = nullptr;
    jpatcher_removebox(p, b);
    b->patcher = nullptr;
    freeobject(a);
    freeobject(b);
}

TEST_F(Boxes, CordsAmongBoxesAndOfABox)
{
    Box *a = make_box(p, "obj-1"), *b = make_box(p, "obj-2"), *c = make_box(p, "obj-3");
    Line *ab = make_line(p, a, 0, b, 0);
    Line *bc = make_line(p, b, 0, c, 1);
    kiv_atom two[2];
    atom_setobj(&two[0], a);
    atom_setsym(&two[1], S("obj-2"));
    kiv_atom_long n = -1;
    kiv_atom *lines = nullptr;
    ASSERT_EQ(jpatcher_getlinesbetween(p, 2, two, &n, &lines), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(lines[0].w.o, static_cast<void *>(ab));
    sysmem_freeptr(lines);
    EXPECT_EQ(jpatcher_getlinesbetween(p, 2, two, &n, nullptr), KIV_ERR_GENERIC);
    EXPECT_EQ(jpatcher_findline(p, b, 0, c, 1), bc);
    EXPECT_EQ(jpatcher_findline(p, b, 0, c, 0), nullptr);
    EXPECT_EQ(jpatcher_get_firstline(p), bc); // newest first

    // "baglines": one read-only {"patchline": record} per cord of the box
    kiv_atom_long bc_n = 0;
    kiv_atom *bags = nullptr;
    ASSERT_EQ(jpatcher_box_pushtemp_collect(p, b, &bc_n, &bags), 0);
    ASSERT_EQ(bc_n, 2);
    for (kiv_atom_long i = 0; i < bc_n; i++) {
        auto *d = reinterpret_cast<kiv_dictionary *>(bags[i].w.o);
        void *record = nullptr;
        ASSERT_EQ(dictionary_getdictionary(d, S("patchline"), &record), 0);
        EXPECT_EQ(dictionary_hasentry(static_cast<kiv_dictionary *>(record), S("source")), 1);
        freeobject(d);
    }
    sysmem_freeptr(bags);
    EXPECT_EQ(jpatcher_box_markbit(p), 0u);
    Box *lonely = make_box(p, "obj-4");
    ASSERT_EQ(jpatcher_box_pushtemp_collect(p, lonely, &bc_n, &bags), 0);
    EXPECT_EQ(bc_n, 0);
    EXPECT_EQ(bags, nullptr);
    EXPECT_EQ(jpatcher_restorelines(p, -1, nullptr), KIV_ERR_GENERIC);
    kiv_atom junk;
    atom_setlong(&junk, 3);
    EXPECT_EQ(jpatcher_restorelines(p, 1, &junk), 0); // skipped

    // freeing a box takes its cords along
    jpatcher_deleteobj(p, b);
    EXPECT_EQ(jpatcher_get_firstline(p), nullptr);
}

TEST_F(Boxes, BoxMarkPassMarksMovedBoxesInsteadOfUpdatingCords)
{
    Box *a = make_box(p, "obj-1"), *b = make_box(p, "obj-2");
    jpatcher_beginboxmark(p);
    jpatcher_sendboxnotify(p, a, S("patching_rect"));
    EXPECT_EQ(jpatcher_box_ismarked(p, a), 1);
    EXPECT_EQ(jpatcher_box_ismarked(p, b), 0);
    jpatcher_endboxmark(p);
    EXPECT_EQ(jpatcher_box_markbit(p), 0u);
    jpatcher_sendboxnotify(p, a, S("patching_rect"));
    EXPECT_EQ(jpatcher_box_ismarked(p, a), 0);
}

TEST_F(Boxes, NotificationsReachTheViewsAndComeBackFromOtherThreads)
{
    View *v = make_view(p);
    Box *a = make_box(p, "obj-1");
    jpatcher_sendboxnotify(p, a, S("hint"));
    EXPECT_EQ(*v->log, (std::vector<std::string>{"boxnotify hint"}));
    v->log->clear();
    std::thread([this, a] { jpatcher_sendboxnotify(p, a, S("color")); }).join();
    EXPECT_TRUE(v->log->empty()); // not yet: it waits for the main thread
    qelem_service();
    EXPECT_EQ(*v->log, (std::vector<std::string>{"boxnotify color"}));

    // a box freed before the call runs: the call is dropped
    v->log->clear();
    Box *b = make_box(p, "obj-2");
    std::thread([this, b] { jpatcher_sendboxnotify(p, b, S("color")); }).join();
    jpatcher_removebox(p, b);
    b->patcher = nullptr;
    freeobject(b);
    qelem_service();
    EXPECT_TRUE(v->log->empty());

    // a patcher freed before the call runs: dropped as well
    void *q = kivtest::new_patcher();
    View *w = make_view(q);
    Box *c = make_box(q, "obj-1");
    std::thread([q, c] { jpatcher_sendboxnotify(q, c, S("color")); }).join();
    freeobject(q);
    qelem_service();
    EXPECT_EQ(*w->log, (std::vector<std::string>{"patchernotify free"})); // and no "boxnotify color"
    w->patcher = nullptr;
    freeobject(w);
    freeobject(v);
}

TEST_F(Boxes, CreatedObjectsAndListeners)
{
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    EXPECT_EQ(jpatcher_getcreatedobjects(p, &n, &av), KIV_ERR_GENERIC);
    jpatcher_begincreatedobjects(p);
    EXPECT_EQ(jpatcher_getcreatedobjects(p, &n, &av), KIV_ERR_GENERIC); // empty
    Box *a = make_box(p, "obj-1"), *b = make_box(p, "obj-2");
    linklist_append(static_cast<kiv_patcher *>(p)->created, a);
    linklist_append(static_cast<kiv_patcher *>(p)->created, b);
    jpatcher_deleteobj(p, a); // a freed box leaves the list
    ASSERT_EQ(jpatcher_getcreatedobjects(p, &n, &av), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(av[0].w.o, static_cast<void *>(b));
    sysmem_freeptr(av);
    jpatcher_clearcreatedobjects(p);
    EXPECT_EQ(jpatcher_get_count(p), 1); // the boxes stay

    Box *listener = make_box(nullptr, "obj-9", true);
    EXPECT_GE(jpatcher_addboxlistener(p, listener), 0);
    EXPECT_NE(static_cast<kiv_patcher *>(p)->listeners, nullptr);
    jpatcher_removeboxlistener(p, listener);
    EXPECT_EQ(static_cast<kiv_patcher *>(p)->listeners, nullptr); // freed with its last listener
    freeobject(listener);

    ASSERT_EQ(jpatcher_allboxes(p, &n, &av), 0);
    EXPECT_EQ(n, 1);
    sysmem_freeptr(av);
    EXPECT_EQ(jpatcher_allboxes(p, &n, nullptr), KIV_ERR_GENERIC);
}

TEST_F(Boxes, PasteIdMapHoldsOnlyWhilePasting)
{
    EXPECT_EQ(jpatcher_mapboxid(p, S("obj-5")), S("obj-5"));
    EXPECT_EQ(jpatcher_setboxidmapping(p, S("obj-5"), S("obj-9")), 0);
    EXPECT_EQ(jpatcher_mapboxid(p, S("obj-5")), S("obj-5"));
    jpatcher_beginboxidmap(p);
    EXPECT_EQ(jpatcher_setboxidmapping(p, S("obj-5"), S("obj-9")), 0);
    EXPECT_EQ(jpatcher_mapboxid(p, S("obj-5")), S("obj-9"));
    EXPECT_EQ(jpatcher_mapboxid(p, S("obj-6")), S("obj-6"));
    jpatcher_endboxidmap(p);
    EXPECT_EQ(jpatcher_mapboxid(p, S("obj-5")), S("obj-5"));
}

namespace {
std::vector<void *> g_seen;
kiv_atom_long seen(void *x, void *)
{
    g_seen.push_back(x);
    return 0;
}
kiv_atom_long stop_at_sub(void *x, void *arg)
{
    g_seen.push_back(x);
    return x == arg ? 7 : 0;
}
kiv_atom_long seen_box(void *box, kiv_atom_long a, kiv_atom_long b, void *, kiv_atom_long c)
{
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 0);
    g_seen.push_back(box);
    return 0;
}
} // namespace

TEST_F(Boxes, WalksOverBoxesAndSubpatchers)
{
    Box *a = make_box(p, "obj-1"), *bare = make_box(p, "obj-2", true);
    void *sub = kivtest::new_patcher(p);
    static_cast<Inner *>(a->inner)->sub = sub;
    Box *deep = make_box(sub, "obj-1");

    g_seen.clear();
    kiv_atom_long r = -1;
    jpatcher_traverse(p, seen, nullptr, &r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g_seen, (std::vector<void *>{p, sub}));
    g_seen.clear();
    jpatcher_traverse_flags(p, seen, nullptr, &r, 2);
    EXPECT_EQ(g_seen, (std::vector<void *>{sub, p})); // after their subpatchers
    g_seen.clear();
    jpatcher_traverse(p, stop_at_sub, sub, &r);
    EXPECT_EQ(r, 7);

    g_seen.clear();
    jpatcher_iterate(p, seen, nullptr, 0, &r);
    EXPECT_EQ(g_seen, (std::vector<void *>{a->inner, bare}));
    g_seen.clear();
    jpatcher_iterate(p, seen, nullptr, 2 | 4, &r);
    EXPECT_EQ(g_seen, (std::vector<void *>{a})); // boxes, skipping those without an object
    g_seen.clear();
    jpatcher_iterate(p, seen, nullptr, 1 | 16, &r);
    EXPECT_EQ(g_seen, (std::vector<void *>{p, a->inner, deep->inner, bare}));
    g_seen.clear();
    EXPECT_EQ(jpatcher_iterateboxes(p, seen_box, nullptr), 0);
    EXPECT_EQ(g_seen, (std::vector<void *>{a, bare}));

    // a box whose object is itself a patcher with that file
    void *abstraction = kivtest::new_patcher(p);
    static_cast<kiv_patcher *>(abstraction)->filename = S("voice.kivpat");
    Box *holder = make_box(nullptr, "obj-3", true);
    holder->patcher = p;
    holder->jb.b_object = abstraction;
    ASSERT_EQ(jpatcher_addbox(p, holder, nullptr), 0);
    EXPECT_EQ(jpatcher_findsubpatcherbyfilename(p, S("voice.kivpat")), abstraction);
    EXPECT_EQ(jpatcher_findsubpatcherbyfilename(p, S("other.kivpat")), nullptr);
    jpatcher_deleteobj(p, holder);
    freeobject(abstraction);

    // a direct-call method sent by name is refused by the typed dispatch
    kivtest::ConsoleMark mark;
    g_seen.clear();
    typedmess(p, S("traverse"), 0, nullptr);
    EXPECT_EQ(mark.count("\"traverse\""), 1);
    EXPECT_TRUE(g_seen.empty());
}
