// Editing transactions, undo and redo, attribute and rectangle commands, the
// undo log and the recovery of unsaved edits through the workspace.
#include "patcher_test_util.h"

#include "../files/files_test_util.h"

#include <kiv/kiv_interfaces.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_path.h>

#include "patcher/kivworkspace.h"
#include "patcher/controller/controller_seams.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/undo/undomanager.h"

#include <cstdlib>
#include <sys/stat.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using ptest::S;

// Every run writes its logs into a data folder of its own.
const std::string &data_home()
{
    // Both statics are set up once, in this order, because the second reads the folder made by the
    // first. The folder has to stay for the whole run, since the environment variable keeps naming
    // it.
    static filestest::TempDir dir;
    static bool set = [] { return setenv("XDG_DATA_HOME", dir.dir().c_str(), 1) == 0; }();
    EXPECT_TRUE(set);
    return dir.dir();
}

std::string log_folder()
{
    // Just the path is built here; the folder may not exist yet, so the tests that put files into
    // it directly create it first.
    return data_home() + "/Kiv/Undo Logs";
}

std::vector<std::string> logs()
{
    // A folder that does not exist gives an empty list, as iterating over it would throw.
    // Directory order is unspecified, so the names are sorted to let two listings be compared with
    // ==.
    std::vector<std::string> out;
    if (std::filesystem::exists(log_folder()))
        for (const auto &e : std::filesystem::directory_iterator(log_folder()))
            out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// A message target that writes down what reaches it, and can edit while it runs.
struct Probe {
    kiv_object ob;
    // Held by pointer because object_alloc runs no C++ constructor; make_probe creates the vector
    // and probe_free deletes it.
    std::vector<long> *marks;
    void *controller; // when set: "mark" also sends a "setattr" to it
    void *box;
    // The controller's open transaction as it stood right after the nested "setattr"; null means
    // none was open.
    kiv_undoable_command *seen_transaction;
};

void *probe_mark(Probe *p, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // A call without arguments is noted as -1, apart from the positive numbers the tests send.
    p->marks->push_back(ac ? long(atom_getlong(av)) : -1);
    if (p->controller) {
        // Sends a real command from inside a running one: "hidden" is set to 1 on "obj-1". The
        // controller's transaction is then noted, to show whether the nested command opened one.
        kiv_atom box, v;
        atom_setsym(&box, S("obj-1"));
        atom_setlong(&v, 1);
        jpatchercontroller_sendsetattr(p->controller, 1, &box, S("hidden"), -1, 1, &v);
        p->seen_transaction = static_cast<kiv_jpatchercontroller *>(p->controller)->transaction;
    }
    return nullptr;
}

void probe_free(Probe *p)
{
    delete p->marks;
}

Probe *make_probe()
{
    // Registered once for the process; later calls just allocate a probe and give it an empty
    // vector.
    static kiv_class *c = [] {
        kiv_class *k = class_new("undotest_probe", nullptr, kmeth(probe_free), sizeof(Probe), nullptr, 0);
        class_addmethod(k, kmeth(probe_mark), "mark", KIV_A_GIMME, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto *p = static_cast<Probe *>(object_alloc(c));
    p->marks = new std::vector<long>;
    return p;
}

// Builds the message "mark n" for the probe. Callers put the result into a command's do or undo
// list and do not free it themselves.
kiv_invocation *mark(Probe *p, long n)
{
    kiv_atom a;
    atom_setlong(&a, n);
    return invocation_new(p, S("mark"), 1, &a);
}

// Gives each test a patcher with one box, "obj-1", at a known rectangle. The controller and its
// undo manager are borrowed from the patcher, so the tests must not free them.
struct UndoTest : ptest::PatcherTest {
    void *c = nullptr;
    kiv_undomanager *m = nullptr;
    ptest::Box *box = nullptr;

    void SetUp() override
    {
        // Comes before the base class makes a patcher, so the data folder is already redirected
        // when the controller first needs a log path.
        data_home();
        controller_pref_setcrashrecovery_seam(nullptr);
        PatcherTest::SetUp();
        c = jpatcher_get_controller(p);
        ASSERT_NE(controller_cast(c), nullptr);
        m = jpatchercontroller_getundomanager(c);
        box = ptest::make_box(p, "obj-1");
        // The tests measure against these numbers: undoing a move has to bring back x 10 and width
        // 30.
        set_rect(box, 10, 20, 30, 40);
    }
    void TearDown() override
    {
        PatcherTest::TearDown();
        // A test may leave the preference at "Never"; clearing it here keeps that from reaching
        // the next one.
        controller_pref_setcrashrecovery_seam(nullptr);
    }

    // Writes the fields directly, past the controller, so that no undo entry comes of it.
    static void set_rect(ptest::Box *b, double x, double y, double w, double h)
    {
        b->patching_rect[0] = x, b->patching_rect[1] = y, b->patching_rect[2] = w, b->patching_rect[3] = h;
    }
    kiv_atom box_atom() const
    {
        kiv_atom a;
        atom_setsym(&a, S("obj-1"));
        return a;
    }
    // Goes through the controller, so outside a transaction each call commits one entry with the
    // next serial number. Inside one it is recorded into the open command.
    kiv_atom_long set_fontsize(double v)
    {
        kiv_atom t = box_atom(), a;
        atom_setfloat(&a, v);
        return jpatchercontroller_sendsetattr(c, 1, &t, S("fontsize"), -1, 1, &a);
    }
    // With flags 1 the command opens its own transaction; with 0 it records into the caller's, if
    // one is open. The y of 5 and height of 20 are the same in each call, so tests check x and
    // width.
    kiv_atom_long set_boxrect(double x, double w, kiv_int32 flags = 1)
    {
        kiv_atom t = box_atom();
        kiv_rect r{x, 5, w, 20};
        return jpatchercontroller_sendsetboxrect(c, flags, &t, S("patching_rect"), &r);
    }
    kiv_int32 undo_size() const { return linklist_getsize(m->undo); }
    kiv_int32 redo_size() const { return linklist_getsize(m->redo); }
    // Index 0 is the newest entry, the one the next undo takes.
    kiv_undoable_command *top() const { return static_cast<kiv_undoable_command *>(linklist_getindex(m->undo, 0)); }
};

// ---- transactions ----

TEST_F(UndoTest, CommandAndMenuTransactionsTakeTheirLabels)
{
    jmenu_init();
    jcommand_new(S("undotest_align"), S("Align"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr,
                 nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    kiv_jmenu *menu = jmenu_new(S("undotest_arrange"), S("Arrange"), nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, 0, 0, 0, nullptr);
    // A command alone gives its label, a menu and a command give both labels with a space between,
    // and a command nobody registered gives an empty name.
    const struct {
        kiv_symbol *menu, *command;
        const char *name;
    } rows[] = {{nullptr, S("undotest_align"), "Align"},
                {S("undotest_arrange"), S("undotest_align"), "Arrange Align"},
                {nullptr, S("undotest_nolabel"), ""}};
    double size = 12;
    for (const auto &r : rows) {
        ASSERT_EQ(r.menu ? jpatchercontroller_beginmenutransaction(c, r.menu, r.command)
                         : jpatchercontroller_begincommandtransaction(c, r.command),
                  0);
        // The size grows with each row, so each transaction holds a real change and commits an
        // entry whose name can be read.
        EXPECT_EQ(set_fontsize(size++), 0);
        EXPECT_EQ(jpatchercontroller_endtransaction(c), 0);
        EXPECT_STREQ(undomanager_topundoname(m), r.name);
    }
    object_free(menu);
}

TEST_F(UndoTest, NestingKeepsTheFirstNameAndCommitsOnce)
{
    // Begins are counted: two begins need two ends. The second begin just raises the depth, so its
    // name "B" is dropped and "A" names the entry.
    ASSERT_EQ(jpatchercontroller_begintransactionname(c, "A"), 0);
    ASSERT_EQ(jpatchercontroller_begintransactionname(c, "B"), 0);
    EXPECT_EQ(set_fontsize(14), 0);
    EXPECT_EQ(jpatchercontroller_endtransaction(c), 0);
    EXPECT_EQ(undo_size(), 0) << "the inner close commits nothing";
    EXPECT_EQ(jpatchercontroller_endtransaction(c), 0);
    ASSERT_EQ(undo_size(), 1);
    EXPECT_STREQ(undomanager_topundoname(m), "A");
    // With the depth back at zero, ending, cancelling and renaming each answer -1 instead of
    // touching the committed entry.
    EXPECT_EQ(jpatchercontroller_endtransaction(c), -1) << "nothing open";
    EXPECT_EQ(jpatchercontroller_canceltransaction(c, 1), -1);
    EXPECT_EQ(jpatchercontroller_renametransaction(c, S("x")), -1);
}

TEST_F(UndoTest, CancelWithRevertRunsTheUndoListInListOrder)
{
    Probe *probe = make_probe();
    jpatchercontroller_begintransactionname(c, "outer");
    jpatchercontroller_begintransactionname(c, "inner");
    // Read from the struct after both begins. The nested begin works on the same command, so the
    // marks added here belong to the outer transaction.
    auto *t = static_cast<kiv_jpatchercontroller *>(c)->transaction;
    // Each addition goes to the front, so adding 1, 2, 3 gives the list 3, 2, 1. Running it from
    // the front takes back the latest change first.
    undoable_command_addundo(t, mark(probe, 1));
    undoable_command_addundo(t, mark(probe, 2));
    undoable_command_addundo(t, mark(probe, 3));
    EXPECT_EQ(jpatchercontroller_canceltransaction(c, 1), 0);
    EXPECT_TRUE(probe->marks->empty()) << "an inner cancel only lowers the depth";
    EXPECT_EQ(jpatchercontroller_canceltransaction(c, 1), 0);
    EXPECT_EQ(*probe->marks, (std::vector<long>{3, 2, 1}));
    // The revert runs the undo side without committing, so neither stack gains an entry.
    EXPECT_EQ(undo_size(), 0);
    EXPECT_EQ(redo_size(), 0);
    freeobject(probe);
}

TEST_F(UndoTest, ACommandRunDuringUndoOrRedoRecordsNothing)
{
    Probe *probe = make_probe();
    probe->controller = c;
    jpatchercontroller_begintransactionname(c, "probe");
    auto *t = static_cast<kiv_jpatchercontroller *>(c)->transaction;
    // The undo side marks 1 and the do side marks 2. Ending the transaction commits both without
    // running either, which is why the marks below are exactly 1, 2: one from the undo and one
    // from the redo.
    undoable_command_addundo(t, mark(probe, 1));
    linklist_append(t->dolist, mark(probe, 2));
    jpatchercontroller_endtransaction(c);
    ASSERT_EQ(undo_size(), 1);
    for (bool undo : {true, false}) {
        // A value that is not null and is not dereferenced. Finding null afterwards proves that
        // the probe ran and saw no open transaction.
        probe->seen_transaction = reinterpret_cast<kiv_undoable_command *>(1);
        EXPECT_EQ(undo ? jpatchercontroller_undo(c) : jpatchercontroller_redo(c), 0);
        EXPECT_EQ(probe->seen_transaction, nullptr) << "no transaction opened in replay";
        // The entry just moves from one stack to the other, so the sizes add up to 1 both times.
        EXPECT_EQ(undo_size() + redo_size(), 1) << "and nothing committed";
    }
    EXPECT_EQ(*probe->marks, (std::vector<long>{1, 2}));
    EXPECT_EQ(box->hidden, 1) << "the replayed command still changed the box";
    freeobject(probe);
}

TEST_F(UndoTest, ATransactionOfOnlyUndoInvocationsLeavesTheDocumentAsBefore)
{
    // Setting the saved serial to the top one makes the patcher count as unchanged, so a dirty
    // flag at the end could come just from this transaction.
    jpatcher_setsavedserial(p, jpatchercontroller_topserialnumber(c));
    ASSERT_FALSE(jpatcher_get_dirty(p));
    kiv_atom t = box_atom();
    jpatchercontroller_begintransactionname(c, "half");
    // Records the undo side alone, and has to run before the change: it stores the value the
    // attribute has now, 0.
    ASSERT_EQ(jpatchercontroller_recordsetattr(c, 0, 1, &t, S("hidden")), 0);
    box->hidden = 1; // the change the command made before it failed
    // A command with undo steps and an empty do list could not be redone, so the end runs the undo
    // steps and commits nothing.
    EXPECT_EQ(jpatchercontroller_endtransaction(c), 0);
    EXPECT_EQ(box->hidden, 0) << "the applied half is taken back";
    EXPECT_EQ(undo_size(), 0);
    EXPECT_FALSE(jpatcher_get_dirty(p));
}

TEST_F(UndoTest, FinishDropsWithoutRunningAndEndsOtherwise)
{
    Probe *probe = make_probe();
    jpatchercontroller_begintransactionname(c, "f");
    undoable_command_addundo(static_cast<kiv_jpatchercontroller *>(c)->transaction, mark(probe, 1));
    // With 1 the open command is thrown away: its undo steps do not run, unlike a cancel with
    // revert, and the controller's pointer goes back to null.
    EXPECT_EQ(jpatchercontroller_finishtransaction(c, 1), 0);
    EXPECT_TRUE(probe->marks->empty());
    EXPECT_EQ(static_cast<kiv_jpatchercontroller *>(c)->transaction, nullptr);
    jpatchercontroller_begintransactionname(c, "g");
    set_fontsize(9);
    // With 0 it works like an ordinary end and commits the entry.
    EXPECT_EQ(jpatchercontroller_finishtransaction(c, 0), 0);
    EXPECT_EQ(undo_size(), 1);
    freeobject(probe);
}

TEST_F(UndoTest, MenuTransactionNamesWithoutTablesAreEmpty)
{
    // Neither name has a label, so the transaction still opens but under an empty name. A
    // transaction begun by key, below, falls back to the key itself.
    EXPECT_EQ(jpatchercontroller_beginmenutransaction(c, S("nomenu"), S("nocommand")), 0);
    EXPECT_STREQ(static_cast<kiv_jpatchercontroller *>(c)->transaction->name, "");
    jpatchercontroller_canceltransaction(c, 0);
    EXPECT_EQ(jpatchercontroller_begintransaction(c, S("setboxrect")), 0);
    EXPECT_STREQ(static_cast<kiv_jpatchercontroller *>(c)->transaction->name, "setboxrect")
        << "without an element table the key names the transaction";
    jpatchercontroller_canceltransaction(c, 0);
}

// ---- merging ----

TEST_F(UndoTest, TwoAttributeChangesInOneTransactionGiveOneEntry)
{
    // Set directly, as the value the undo must return to.
    box->fontsize = 12;
    jpatchercontroller_begintransactionname(c, "font");
    set_fontsize(14);
    // This change merges into the previous one: the undo side keeps the first old value, 12, and
    // the do side takes the last new one, 18. Neither undo nor redo passes through 14.
    set_fontsize(18);
    jpatchercontroller_endtransaction(c);
    ASSERT_EQ(undo_size(), 1);
    EXPECT_EQ(linklist_getsize(top()->dolist), 1);
    EXPECT_EQ(linklist_getsize(top()->undolist), 1);
    EXPECT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(box->fontsize, 12);
    EXPECT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(box->fontsize, 18);
}

TEST_F(UndoTest, TwoBoxRectanglesInOneTransactionGiveOneEntry)
{
    jpatchercontroller_begintransactionname(c, "drag");
    EXPECT_EQ(set_boxrect(50, 60), 0);
    // Merged like the attribute changes: undo goes back to x 10 and width 30 from SetUp, redo to
    // 70 and 80, and the rectangle at 50 is skipped.
    EXPECT_EQ(set_boxrect(70, 80), 0);
    jpatchercontroller_endtransaction(c);
    ASSERT_EQ(undo_size(), 1);
    EXPECT_EQ(linklist_getsize(top()->dolist), 1);
    EXPECT_EQ(linklist_getsize(top()->undolist), 1);
    jpatchercontroller_undo(c);
    EXPECT_EQ(box->patching_rect[0], 10);
    EXPECT_EQ(box->patching_rect[2], 30);
    jpatchercontroller_redo(c);
    EXPECT_EQ(box->patching_rect[0], 70);
    EXPECT_EQ(box->patching_rect[2], 80);
}

TEST_F(UndoTest, SetBoxRectWithoutItsOwnTransactionNeedsTheCallers)
{
    EXPECT_EQ(set_boxrect(50, 60, 0), 0);
    EXPECT_EQ(box->patching_rect[0], 50) << "the box still moves";
    EXPECT_EQ(undo_size(), 0) << "with nothing open there is nothing to record into";
}

TEST_F(UndoTest, RecordBoxGeometryUndoesTheFontSizeThenTheRectangle)
{
    // The box is changed first and recorded afterwards, so the old rectangle and old font size
    // have to be handed in. The do side takes what the box holds now, 18 and a width of 300.
    box->fontsize = 18;
    set_rect(box, 1, 2, 300, 400);
    kiv_rect before{10, 20, 30, 40};
    jpatchercontroller_begintransactionname(c, "resize");
    ASSERT_EQ(jpatchercontroller_recordboxgeometry(c, box, S("patching_rect"), &before, 12), 0);
    jpatchercontroller_endtransaction(c);
    ASSERT_EQ(undo_size(), 1);
    // The order is part of the contract: the font size is put back first and the rectangle last,
    // so the rectangle has the final word on the box's size.
    auto *u0 = static_cast<kiv_invocation *>(linklist_getindex(top()->undolist, 0));
    auto *u1 = static_cast<kiv_invocation *>(linklist_getindex(top()->undolist, 1));
    EXPECT_EQ(u0->selector, S("setattr"));
    EXPECT_EQ(u1->selector, S("setboxrect"));
    jpatchercontroller_undo(c);
    EXPECT_EQ(box->fontsize, 12);
    EXPECT_EQ(box->patching_rect[2], 30);
    jpatchercontroller_redo(c);
    EXPECT_EQ(box->fontsize, 18);
    EXPECT_EQ(box->patching_rect[2], 300);
}

TEST_F(UndoTest, RecordingWithMergingKeepsFirstUndoAndLastDo)
{
    // flag 1: the do side takes the new contents, the undo side keeps the first
    Probe *probe = make_probe();
    kiv_undoable_command *cmd = undoable_command_new("merge");
    // These callbacks declare any two invocations equal and give them the same key, so each
    // addition after the first is a merge.
    auto same = [](kiv_invocation *, kiv_invocation *) -> kiv_atom_long { return 1; };
    auto key = [](kiv_invocation *) -> kiv_atom_long { return 7; };
    // The do side is offered 1, 2, 3 and keeps 3; the undo side is offered 10, 20, 30 and keeps
    // 10.
    for (long v : {1L, 2L, 3L}) {
        undoable_command_addinvocation(cmd, cmd->dolist, 1, mark(probe, v), same, key);
        undoable_command_addinvocation(cmd, cmd->undolist, 1, mark(probe, v * 10), same, key);
    }
    EXPECT_EQ(linklist_getsize(cmd->dolist), 1);
    EXPECT_EQ(linklist_getsize(cmd->undolist), 1);
    undoable_command_runredo(cmd);
    undoable_command_runundo(cmd);
    EXPECT_EQ(*probe->marks, (std::vector<long>{3, 10}));
    // The command goes before the probe, because its invocations still point at the probe.
    freeobject(cmd);
    freeobject(probe);
}

// ---- the other attribute commands ----

TEST_F(UndoTest, PatcherAttributeChangesMergeAndUndo)
{
    kiv_atom v[2];
    jpatchercontroller_begintransactionname(c, "grid");
    // Two changes of one attribute inside one transaction, so they merge into a single step on
    // each side.
    for (double g : {20.0, 30.0}) {
        atom_setfloat(v, g);
        atom_setfloat(v + 1, g);
        EXPECT_EQ(jpatchercontroller_sendsetpatcherattr(c, S("gridsize"), 2, v), 0);
    }
    jpatchercontroller_endtransaction(c);
    ASSERT_EQ(undo_size(), 1);
    EXPECT_EQ(linklist_getsize(top()->undolist), 1);
    EXPECT_EQ(linklist_getsize(top()->dolist), 1);
    double x = 0, y = 0;
    jpatchercontroller_undo(c);
    jpatcher_get_gridsize(p, &x, &y);
    // 15 is the grid size before the transaction. An answer of 20 would mean that the second
    // change had replaced the first undo value.
    EXPECT_EQ(x, 15);
    jpatchercontroller_redo(c);
    jpatcher_get_gridsize(p, &x, &y);
    EXPECT_EQ(y, 30);
}

TEST_F(UndoTest, ShowOnAShownBoxStillMakesAnEntry)
{
    kiv_atom t = box_atom();
    kiv_atom rv;
    // The typed call puts the command's own result into rv, so both the call and the command are
    // checked for 0.
    EXPECT_EQ(object_method_typed(c, S("show"), 1, &t, &rv), 0);
    EXPECT_EQ(atom_getlong(&rv), 0);
    EXPECT_EQ(undo_size(), 1) << "the do side always records";
    EXPECT_EQ(object_method_typed(c, S("hide"), 1, &t, &rv), 0);
    EXPECT_EQ(box->hidden, 1);
    // The newest entry is the hide, so this undo makes the box visible again and leaves the entry
    // of the show on the stack.
    jpatchercontroller_undo(c);
    EXPECT_EQ(box->hidden, 0);
}

TEST_F(UndoTest, RefusedCommandsChangeAndRecordNothing)
{
    // A selector with arguments the controller must refuse with -1, before it changes the box or
    // opens an entry.
    struct Case {
        const char *selector;
        std::vector<kiv_atom> args;
    };
    kiv_atom id = box_atom(), one, neg;
    atom_setlong(&one, 1);
    atom_setlong(&neg, -1);
    kiv_atom attr;
    atom_setsym(&attr, S("hidden"));
    const Case cases[] = {
        {"setattr", {attr, one, one}},             // fewer than 4 atoms
        {"setattr", {attr, one, neg, id}},         // n below 0
        {"setattr", {attr, one, one, one}},        // no target after the value
        {"setpatcherattr", {attr}},                // fewer than 2
        {"setparameterattr", {attr, attr, one}},   // no parameter hub
        {"setglobalattr", {attr, attr, one, one}}, // nothing bound to the name
        {"setboxrect", {attr, one, id}},           // fewer than 7
        {"moveboxes", {attr, one, id}},            // fewer than 4
        {"sizeboxes", {}},
    };
    for (const Case &k : cases) {
        std::vector<kiv_atom> av = k.args;
        kiv_atom rv;
        // Preset to 0, so a -1 has to come from the command itself.
        atom_setlong(&rv, 0);
        // For the case without arguments the count is 0 and data() may be null, so the command has
        // to check the count before it reads an atom.
        object_method_typed(c, S(k.selector), kiv_atom_long(av.size()), av.data(), &rv);
        EXPECT_EQ(atom_getlong(&rv), -1) << k.selector;
    }
    EXPECT_EQ(box->hidden, 0);
    EXPECT_EQ(undo_size(), 0);
}

TEST_F(UndoTest, GlobalAttributeChangesAreNotUndoable)
{
    kiv_symbol *name = S("undotest_bound");
    // Binds the symbol to the box, since the command finds its target through the name's thing
    // field. The atoms that follow are the name, the attribute, a value count of 1 and the value.
    name->thing = reinterpret_cast<kiv_object *>(box);
    kiv_atom av[4];
    atom_setsym(av, name);
    atom_setsym(av + 1, S("fontsize"));
    atom_setlong(av + 2, 1);
    atom_setfloat(av + 3, 33);
    kiv_atom rv;
    object_method_typed(c, S("setglobalattr"), 4, av, &rv);
    // Symbols outlive the test, so the binding is removed before the box goes; otherwise the name
    // would point at a dead object.
    name->thing = nullptr;
    EXPECT_EQ(atom_getlong(&rv), 0);
    EXPECT_EQ(box->fontsize, 33);
    EXPECT_EQ(undo_size(), 0);
}

TEST_F(UndoTest, MoveBoxesMovesWithoutAnEntry)
{
    kiv_atom av[4];
    // The arguments are the rectangle attribute, the x and y distances and then the targets. From
    // 10, 20 the move by 5, -5 ends at 15, 15. One distance is a long and the other a float; both
    // are accepted.
    atom_setsym(av, S("patching_rect"));
    atom_setlong(av + 1, 5);
    atom_setfloat(av + 2, -5);
    av[3] = box_atom();
    kiv_atom rv;
    object_method_typed(c, S("moveboxes"), 4, av, &rv);
    EXPECT_EQ(atom_getlong(&rv), 0);
    EXPECT_EQ(box->patching_rect[0], 15);
    EXPECT_EQ(box->patching_rect[1], 15);
    EXPECT_EQ(undo_size(), 0);
}

TEST_F(UndoTest, CategoriesAndNamesOfTheTopEntries)
{
    // Empty stacks answer with an empty name and the empty symbol, so callers need no null check
    // here.
    EXPECT_STREQ(undomanager_topundoname(m), "");
    EXPECT_EQ(undomanager_topredocategory(m), S(""));
    jpatchercontroller_begintransactionname(c, "snap");
    // Category and new name are set on the open command and stay with the entry, also when an undo
    // moves it to the redo stack.
    undoable_command_setcategory(static_cast<kiv_jpatchercontroller *>(c)->transaction, S("snapshotlist"));
    jpatchercontroller_renametransaction(c, S("renamed"));
    set_fontsize(2);
    jpatchercontroller_endtransaction(c);
    EXPECT_STREQ(undomanager_topundoname(m), "renamed");
    EXPECT_EQ(undomanager_topundocategory(m), S("snapshotlist"));
    jpatchercontroller_undo(c);
    EXPECT_STREQ(undomanager_topredoname(m), "renamed");
    EXPECT_EQ(undomanager_topredocategory(m), S("snapshotlist"));
    EXPECT_EQ(jpatchercontroller_undo(c), -1) << "an empty stack";
}

TEST_F(UndoTest, ADocumentsUndoEntryReachesItsManager)
{
    filestest::TempDir dir;
    // The stack holds one command record and the bare number 3. The command's serial, 6, and the
    // saved one, 4, differ so that they cannot be mistaken for each other.
    dir.write("withundo.kivpat",
              "{ \"patcher\" : { \"boxes\" : [ ], \"lines\" : [ ], \"undo\" : { \"savedserialnumber\" : 4, "
              "\"undostack\" : [ { \"name\" : \"moved\", \"serialnumber\" : 6, \"do_invocations\" : [ { "
              "\"message\" : \"setattr\", \"arguments\" : [ \"hidden\", -1, 1, 1, \"obj-1\" ] } ] }, 3 ] } } }");
    void *q = jpatcher_load_namespace("withundo.kivpat", dir.id(), 0, nullptr, nullptr);
    ASSERT_NE(q, nullptr);
    kiv_undomanager *qm = jpatchercontroller_getundomanager(jpatcher_get_controller(q));
    ASSERT_EQ(linklist_getsize(qm->undo), 1) << "items that are no records are skipped";
    EXPECT_STREQ(undomanager_topundoname(qm), "moved");
    EXPECT_EQ(undomanager_topserialnumber(qm), 6);
    EXPECT_EQ(qm->savedserial, 4);
    auto *inv = static_cast<kiv_invocation *>(
        linklist_getindex(static_cast<kiv_undoable_command *>(linklist_getindex(qm->undo, 0))->dolist, 0));
    // The file names no target: an invocation read from it is aimed at the controller of the
    // patcher being loaded.
    EXPECT_EQ(inv->target, jpatcher_get_controller(q));
    ASSERT_EQ(inv->ac, 5);
    EXPECT_EQ(inv->av[4].type, KIV_A_SYM) << "strings read as symbols";
    freeobject(q);
}

TEST_F(UndoTest, AValueThatCannotBeOwnedIsNotRecorded)
{
    // the box's "patcher" attribute holds the live patcher, which has no clone
    kiv_atom t = box_atom();
    jpatchercontroller_begintransactionname(c, "object value");
    // The call still answers 0: a value that cannot be kept is skipped, not reported as an error,
    // and no undo step is added.
    EXPECT_EQ(jpatchercontroller_recordsetattr(c, 0, 1, &t, S("patcher")), 0);
    EXPECT_EQ(linklist_getsize(static_cast<kiv_jpatchercontroller *>(c)->transaction->undolist), 0);
    jpatchercontroller_canceltransaction(c, 1);
    // The patcher is still a live object, so neither the attempt to record it nor the cancel has
    // freed it.
    EXPECT_FALSE(object_isnogood(p));
}

// ---- serial numbers ----

TEST_F(UndoTest, SerialNumbersAfterAnUndoAndANewCommit)
{
    EXPECT_EQ(jpatchercontroller_topserialnumber(c), 0);
    m->savedserial = 7;
    EXPECT_EQ(jpatchercontroller_topserialnumber(c), 7) << "an empty stack answers the saved serial";
    m->savedserial = 0;
    // Two commits take serials 1 and 2. After the undo the next commit takes 3 and does not reuse
    // 2, so a serial names one state, and the undone command is dropped from the redo stack.
    set_fontsize(1);
    set_fontsize(2);
    jpatchercontroller_undo(c);
    set_fontsize(3);
    EXPECT_EQ(jpatchercontroller_topserialnumber(c), 3);
    EXPECT_EQ(redo_size(), 0);
    jpatchercontroller_undo(c);
    // A redo brings the command back under its old serial, 3; it does not hand out a new one.
    jpatchercontroller_redo(c);
    EXPECT_EQ(jpatchercontroller_topserialnumber(c), 3);
}

// ---- the log and recovery ----

struct RecoveryTest : UndoTest {
    // The log written now, as text ("" when none).
    std::string written()
    {
        // The log is written by queued work, so the queue has to run before the file shows the
        // latest edit. Some tests call this just for that effect and drop the text.
        qelem_service();
        char full[KIV_PATH_MAX];
        jpatchercontroller_logfilename(c, full, sizeof full);
        return full[0] ? ptest::slurp(full) : std::string();
    }
    // What an abnormal end leaves: a copy of the log the controller holds.
    std::string crash_copy(const char *name)
    {
        // A copy is needed because the controller replaces and deletes its own log; the copy stays
        // as it was when taken.
        char full[KIV_PATH_MAX];
        jpatchercontroller_logfilename(c, full, sizeof full);
        EXPECT_NE(full[0], 0);
        const std::string to = log_folder() + "/" + name;
        std::filesystem::copy_file(full, to, std::filesystem::copy_options::overwrite_existing);
        return to;
    }
    // The document as its file holds it, restored from a workspace entry.
    void *restore(double fontsize, const std::string &log, int64_t saved, ptest::Box **out)
    {
        // Stands for the saved document opened again. The box must have the same id, "obj-1",
        // because the logged commands name their targets by it.
        void *q = kivtest::new_patcher();
        ptest::Box *b = ptest::make_box(q, "obj-1");
        b->fontsize = fontsize;
        // The entry holds the log's path and the serial the document was saved at, which tells the
        // restore which commands the file already contains.
        kiv_dictionary *d = dictionary_new();
        dictionary_appendsym(d, S("logfilename"), S(log.c_str()));
        dictionary_appendlong(d, S("savedserialnumber"), saved);
        // The workspace keeps this dictionary and hands the same one out again, so it is not freed
        // here. The caller frees the returned patcher, which also owns the box passed out.
        EXPECT_EQ(kivworkspace_setdata(kivworkspace_get(), S("undotest"), d), 0);
        EXPECT_EQ(jpatcher_workspacerestore(q, S("undotest"), 1), 0);
        *out = b;
        return q;
    }
    // Edits 1 to 5 of the font size, saved at 5, then two undos.
    void five_saved_two_undone()
    {
        // Leaves the font size at 3, serials 3, 2, 1 to undo and 4, 5 to redo. The saved serial,
        // 5, then lies above the top one.
        box->fontsize = 0;
        for (double v : {1, 2, 3, 4, 5})
            set_fontsize(v);
        jpatcher_setsavedserial(p, 5);
        jpatchercontroller_undo(c);
        jpatchercontroller_undo(c);
    }
    static std::vector<int64_t> serials(kiv_linklist *l)
    {
        // Serials in list order from the front, so the command that would be undone or redone next
        // comes first.
        std::vector<int64_t> v;
        for (kiv_int32 i = 0, n = linklist_getsize(l); i < n; i++)
            v.push_back(static_cast<kiv_undoable_command *>(linklist_getindex(l, i))->serial);
        return v;
    }
};

TEST_F(RecoveryTest, SavedAtZeroThenThreeEditsAreRestored)
{
    box->fontsize = 10;
    for (double v : {11, 12, 13})
        set_fontsize(v);
    // Saved at 0 with three commits, the unsaved commands are 1 to 3, all on the undo stack, so
    // the log has no redo part.
    const std::string text = written();
    EXPECT_NE(text.find("\"undostack\""), std::string::npos);
    EXPECT_EQ(text.find("\"redostack\""), std::string::npos);
    const std::string log = crash_copy("crash-a.log");
    ptest::Box *b = nullptr;
    kivtest::ConsoleMark console;
    // Starts from 10, as the file would hold it, and replays the three edits up to 13.
    void *q = restore(10, log, 0, &b);
    kiv_undomanager *qm = jpatchercontroller_getundomanager(jpatcher_get_controller(q));
    EXPECT_EQ(b->fontsize, 13);
    EXPECT_EQ(serials(qm->undo), (std::vector<int64_t>{3, 2, 1}));
    EXPECT_TRUE(jpatcher_get_dirty(q));
    // without a window the notice goes to the console
    EXPECT_EQ(console.count("Unsaved changes were restored! Revert or undo to rollback."), 1);
    // The replayed commands are ordinary undo entries: one undo leads from 13 to 12.
    jpatchercontroller_undo(jpatcher_get_controller(q));
    EXPECT_EQ(b->fontsize, 12);
    freeobject(q);
    // Runs work still queued after the patcher is gone, so it does not spill into the next test.
    qelem_service();
}

TEST_F(RecoveryTest, SavedAtFiveAfterTwoUndosRestoresTheUndoneState)
{
    five_saved_two_undone();
    const std::string text = written();
    // The steps between the saved state and the present one are the two undone commands, so just
    // the redo part is written.
    EXPECT_EQ(text.find("\"undostack\""), std::string::npos);
    EXPECT_NE(text.find("\"redostack\""), std::string::npos);
    const std::string log = crash_copy("crash-b.log");
    ptest::Box *b = nullptr;
    kivtest::ConsoleMark console;
    // The document opens with the saved value 5. Restoring undoes 5 and then 4 on it, which leaves
    // 3, and puts both on the redo stack with 4 first.
    void *q = restore(5, log, 5, &b);
    void *qc = jpatcher_get_controller(q);
    kiv_undomanager *qm = jpatchercontroller_getundomanager(qc);
    EXPECT_EQ(b->fontsize, 3) << "5 and then 4 undone on the saved document";
    EXPECT_EQ(serials(qm->redo), (std::vector<int64_t>{4, 5}));
    EXPECT_TRUE(jpatcher_get_dirty(q)) << "the document lies below its saved state";
    EXPECT_EQ(console.count("Unsaved changes were restored!"), 1);
    jpatchercontroller_redo(qc);
    jpatchercontroller_redo(qc);
    EXPECT_EQ(b->fontsize, 5);
    EXPECT_FALSE(jpatcher_get_dirty(q)) << "back at the saved state";
    freeobject(q);
    qelem_service();
}

TEST_F(RecoveryTest, SavedEditsAreNeverAppliedTwice)
{
    box->fontsize = 0;
    for (double v : {1, 2, 3})
        set_fontsize(v);
    jpatcher_setsavedserial(p, 3);
    // These two edits come after the save, so they are the part the log has to bring back; 1 to 3
    // are already in the file.
    set_fontsize(4);
    set_fontsize(5);
    written();
    const std::string log = crash_copy("crash-c.log");
    ptest::Box *b = nullptr;
    void *q = restore(3, log, 3, &b);
    kiv_undomanager *qm = jpatchercontroller_getundomanager(jpatcher_get_controller(q));
    // Serials 1 to 3 are absent from the restored stack, so undo cannot go back past the state the
    // file was opened in.
    EXPECT_EQ(serials(qm->undo), (std::vector<int64_t>{5, 4})) << "only the edits after the save";
    EXPECT_EQ(b->fontsize, 5);
    freeobject(q);
    qelem_service();
}

TEST_F(RecoveryTest, ABranchBelowTheSavedStateRestoresNothingWrong)
{
    five_saved_two_undone();
    written();
    const std::string log = crash_copy("crash-d.log");
    // A new commit empties the redo stack. The saved serial, 5, is then on neither stack, and no
    // run of undos or redos leads from the file to this state.
    set_fontsize(30); // frees 4 and 5: the way back to the saved state
    EXPECT_EQ(written(), "") << "no log while the saved state is out of reach";
    EXPECT_TRUE(jpatcher_get_dirty(p));
    // a later save makes the log come back
    jpatcher_setsavedserial(p, jpatchercontroller_topserialnumber(c));
    set_fontsize(31);
    EXPECT_NE(written(), "");
}

TEST_F(RecoveryTest, NeverWritesNothing)
{
    // The listing is compared as a whole afterwards, because other tests leave copies in the same
    // folder.
    const std::vector<std::string> before = logs();
    controller_pref_setcrashrecovery_seam(S("Never"));
    set_fontsize(3);
    set_fontsize(4);
    EXPECT_EQ(written(), "");
    EXPECT_EQ(logs(), before);
}

TEST_F(RecoveryTest, LogIsDeletedBackAtTheSavedState)
{
    set_fontsize(3);
    EXPECT_NE(written(), "");
    char full[KIV_PATH_MAX];
    jpatchercontroller_logfilename(c, full, sizeof full);
    // Taken while the log exists; once it is deleted the controller answers an empty name.
    const std::string name = full;
    // The one edit is undone, so the top serial is 0 again, equal to the saved one, and there is
    // nothing left to recover.
    jpatchercontroller_undo(c);
    EXPECT_EQ(written(), "");
    EXPECT_FALSE(std::filesystem::exists(name));
    const std::string base = std::filesystem::path(name).filename().string();
    // Looks for names that begin with the log's name, which also catches a side file made by
    // adding a suffix to it. rfind with position 0 answers 0 just for such a prefix.
    for (const std::string &f : logs())
        EXPECT_NE(f.rfind(base, 0), 0u) << "nothing of it left behind: " << f;
}

TEST_F(RecoveryTest, FreeingThePatcherDeletesItsLog)
{
    // A patcher of the test's own, as the one from SetUp lives until TearDown and its log could
    // not be checked after the free.
    void *q = kivtest::new_patcher();
    void *qc = jpatcher_get_controller(q);
    // Makes the log file at once, without an edit or a run of the queue.
    jpatchercontroller_createlogfile(qc);
    char full[KIV_PATH_MAX];
    jpatchercontroller_logfilename(qc, full, sizeof full);
    ASSERT_TRUE(std::filesystem::exists(full));
    freeobject(q);
    EXPECT_FALSE(std::filesystem::exists(full));
}

TEST_F(RecoveryTest, TheLogIsReplacedNotWrittenInPlace)
{
    set_fontsize(3);
    written();
    char full[KIV_PATH_MAX];
    jpatchercontroller_logfilename(c, full, sizeof full);
    // The inode tells the files apart: writing in place would keep it, while moving a finished new
    // file over the old one changes it. A reader then finds either the old text or the new one,
    // not half of each.
    struct stat before {};
    ASSERT_EQ(stat(full, &before), 0);
    set_fontsize(4);
    const std::string text = written();
    struct stat after {};
    ASSERT_EQ(stat(full, &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino) << "a new file took the old one's place";
    // The text read back has to parse as complete JSON.
    kiv_dictionary *d = dictionary_new();
    EXPECT_EQ(dictionary_parsejson(d, kiv_atom_long(text.size()), text.c_str()), 0);
    freeobject(d);
}

TEST_F(RecoveryTest, LogNamesInOneSecondGetNumbers)
{
    std::vector<void *> patchers;
    std::vector<std::string> names;
    // Names carry the time to the second, so the clock may tick between the three patchers. Up to
    // five attempts are made to get them within one second.
    for (int attempt = 0; attempt < 5; attempt++) {
        names.clear();
        for (int i = 0; i < 3; i++) {
            void *q = kivtest::new_patcher();
            patchers.push_back(q);
            void *qc = jpatcher_get_controller(q);
            jpatchercontroller_createlogfile(qc);
            names.push_back(static_cast<kiv_jpatchercontroller *>(qc)->logname);
        }
        // The first 25 characters are "stack-" (6), the day (10), "_" (1) and the time (8). Equal
        // prefixes mean the same second.
        if (names[0].substr(0, 25) == names[2].substr(0, 25))
            break; // all three within one second
        // Freeing the patchers of a failed attempt also deletes their logs, so the next attempt
        // does not meet their names.
        for (void *q : patchers)
            freeobject(q);
        patchers.clear();
    }
    ASSERT_EQ(names.size(), 3u);
    // Just the length is compared, since the time differs from run to run. The first log gets no
    // number and the following ones get [1] and [2].
    EXPECT_EQ(names[0].size(), std::string("stack-2026-01-02_03-04-05.log").size());
    EXPECT_EQ(names[1], names[0].substr(0, 25) + "[1].log");
    EXPECT_EQ(names[2], names[0].substr(0, 25) + "[2].log");
    for (void *q : patchers)
        freeobject(q);
}

TEST_F(RecoveryTest, ALogNameOutsideTheLogFolderIsIgnored)
{
    filestest::TempDir elsewhere;
    const std::string outside = elsewhere.write("stack-outside.log", "{}");
    // A full path outside the log folder is refused, which shows as logpath staying 0.
    jpatchercontroller_setlogfile(c, outside.c_str());
    EXPECT_EQ(static_cast<kiv_jpatchercontroller *>(c)->logpath, 0);
    std::filesystem::create_directories(log_folder());
    const std::string link = log_folder() + "/linked.log";
    // Removes a link left from before, since create_symlink throws when the name is taken.
    std::filesystem::remove(link);
    std::filesystem::create_symlink(outside, link);
    // The path itself lies in the folder, so comparing its text is not enough; the link has to be
    // followed to see that it leads out.
    jpatchercontroller_setlogfile(c, link.c_str());
    EXPECT_EQ(static_cast<kiv_jpatchercontroller *>(c)->logpath, 0) << "a link out of the folder";
    jpatchercontroller_setlogfile(c, "../elsewhere.log");
    EXPECT_EQ(static_cast<kiv_jpatchercontroller *>(c)->logpath, 0);
    // Removing a symbolic link leaves its target alone, so the check below is about what the
    // controller did.
    std::filesystem::remove(link);
    EXPECT_TRUE(std::filesystem::exists(outside)) << "never deleted";
    const std::string inside = log_folder() + "/inside.log";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // controller looks at it.
    std::ofstream(inside) << "{}";
    // A bare name is looked up in the log folder; this one exists there and is accepted.
    jpatchercontroller_setlogfile(c, "inside.log");
    EXPECT_NE(static_cast<kiv_jpatchercontroller *>(c)->logpath, 0);
    EXPECT_STREQ(static_cast<kiv_jpatchercontroller *>(c)->logname, "inside.log");
}

TEST_F(RecoveryTest, AHistoryLeadingBackToTheSavedStateGetsNoNotice)
{
    box->fontsize = 0;
    set_fontsize(1);
    written();
    // The log still counts edit 1 as unsaved, because it was written before the save.
    const std::string log = crash_copy("crash-e.log");
    ptest::Box *b = nullptr;
    kivtest::ConsoleMark console;
    // The file already holds 1 and the workspace entry says saved at 1. The restored history ends
    // at that same serial, so the patcher is not dirty and no notice is due.
    void *q = restore(1, log, 1, &b); // the edit was saved after the log was written
    EXPECT_EQ(b->fontsize, 1);
    EXPECT_EQ(console.count("Unsaved changes were restored!"), 0);
    EXPECT_FALSE(jpatcher_get_dirty(q));
    freeobject(q);
    qelem_service();
}

TEST_F(RecoveryTest, AnUnreadableLogLeavesTheDocumentAsOpened)
{
    const std::string log = log_folder() + "/broken.log";
    std::filesystem::create_directories(log_folder());
    // Text cut off in the middle of an array, so parsing fails. The box has to keep its 4 and the
    // undo stack has to stay empty.
    std::ofstream(log) << "{\"undo\": [";
    ptest::Box *b = nullptr;
    void *q = restore(4, log, 0, &b);
    EXPECT_EQ(b->fontsize, 4);
    EXPECT_FALSE(undomanager_canundo(jpatchercontroller_getundomanager(jpatcher_get_controller(q))));
    freeobject(q);
    qelem_service();
}

TEST_F(UndoTest, ReadStackSkipsWhatIsNoCommandRecord)
{
    kiv_atom av[3];
    atom_setlong(av, 3);
    atom_setsym(av + 1, S("x"));
    atom_setfloat(av + 2, 1.5);
    // A long, a symbol and a float are each skipped. The result is an empty list, not null, and so
    // is the result for no atoms at all.
    kiv_linklist *l = undomanager_readstack(m, 3, av);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(linklist_getsize(l), 0);
    freeobject(l);
    l = undomanager_readstack(m, 0, nullptr);
    ASSERT_NE(l, nullptr);
    freeobject(l);
}

// The unsaved commands lie above the saved serial number and at or below
// the top one (or the other way round after undos): low open, high closed.
TEST_F(RecoveryTest, UnsavedCommandsTakeTheOpenLowAndClosedHighBound)
{
    for (double v : {1, 2, 3, 4})
        set_fontsize(v); // serials 1 ... 4
    struct Case {
        // Undos made before this row is checked. They add up, since the rows share one manager:
        // the last row makes none but still starts at top 2, left by the row before.
        int undos;
        int64_t saved;
        bool redo;
        std::vector<int64_t> want;
    } cases[] = {
        {0, 1, false, {4, 3, 2}}, // the low bound itself is saved
        {0, 0, false, {4, 3, 2, 1}},
        {2, 4, true, {3, 4}}, // top 2, saved 4: the high bound counts
        {0, 3, true, {3}},
    };
    for (const Case &k : cases) {
        for (int i = 0; i < k.undos; i++)
            jpatchercontroller_undo(c);
        jpatcher_setsavedserial(p, k.saved);
        kiv_linklist *l = undomanager_unsavedcommands(m, k.redo ? m->redo : m->undo);
        ASSERT_NE(l, nullptr) << k.saved;
        // With top 4 and saved 1 the answer is 4, 3, 2. With top 2 and saved 4 it is 3, 4. In
        // both, the command nearest the present state comes first.
        EXPECT_EQ(serials(l), k.want) << k.saved;
        // Lets go of the list alone: its commands still belong to the manager's stacks, which the
        // next row uses.
        linklist_chuck(l);
    }
    jpatcher_setsavedserial(p, 2); // equal to the top: nothing unsaved
    // With nothing between the two serials the answer is null, not an empty list, so callers have
    // to check for it.
    EXPECT_EQ(undomanager_unsavedcommands(m, m->undo), nullptr);
}

TEST_F(RecoveryTest, ASavedSerialNumberTooHighReplaysNothing)
{
    box->fontsize = 10;
    set_fontsize(11);
    set_fontsize(12);
    (void)written();
    const std::string log = crash_copy("crash-high.log");
    std::string text = ptest::slurp(log);
    // Has to match the writer's spacing exactly; the assertion below stops the test if the text is
    // not found, before replace is given a bad position.
    const std::string key = "\"savedserialnumber\" : 0";
    const size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos) << text;
    // The new number lies far above serials 1 and 2 in the log, so no command there can lead to or
    // from it. The restore has to refuse the log as a whole.
    text.replace(at, key.size(), "\"savedserialnumber\" : 4611686018427387904");
    // Closed at the end of the statement, so the restore reads the changed text in full.
    std::ofstream(log, std::ios::trunc) << text;
    ptest::Box *b = nullptr;
    kivtest::ConsoleMark console;
    void *q = restore(10, log, 0, &b);
    EXPECT_EQ(b->fontsize, 10);
    EXPECT_FALSE(undomanager_canundo(jpatchercontroller_getundomanager(jpatcher_get_controller(q))));
    EXPECT_EQ(console.count("out of range"), 1);
    freeobject(q);
    qelem_service();
}

TEST_F(UndoTest, ReadStackTakesDictionariesOnly)
{
    kiv_dictionary *command = dictionary_new();
    dictionary_appendstring(command, S("name"), "Change");
    dictionary_appendlong(command, S("serialnumber"), 7);
    kiv_dictionary *gone = dictionary_new();
    kiv_atom av[3];
    // One usable record, one number and one object that is freed before the read; just the first
    // may produce a command.
    atom_setobj(av, command);
    atom_setlong(av + 1, 42);
    atom_setobj(av + 2, gone);
    freeobject(gone); // a freed object is asked about, never read
    kiv_linklist *l = undomanager_readstack(m, 3, av);
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(linklist_getsize(l), 1);
    EXPECT_EQ(static_cast<kiv_undoable_command *>(linklist_getindex(l, 0))->serial, 7);
    // The list and the source dictionary are freed separately: the command read from the record is
    // an object of its own.
    freeobject(l);
    freeobject(command);
}

// ---- the workspace and the element table ----

TEST(Workspace, DataKeysAndRestoringState)
{
    // These tests have no fixture to start the kernel, so they do it themselves before touching
    // symbols or objects.
    kivtest::ensure_kernel();
    kiv_workspace *w = kivworkspace_get();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(kivworkspace_datakey(S("foo")), S("kivworkspacedata-foo"));
    kiv_dictionary *d = dictionary_new();
    EXPECT_EQ(kivworkspace_setdata(w, S("doc"), d), 0);
    kiv_dictionary *out = nullptr;
    EXPECT_EQ(kivworkspace_getdata(w, S("doc"), &out), 0);
    EXPECT_EQ(out, d);
    kivworkspace_deletedata(w, S("doc"));
    // After the delete the out pointer is set to null; it does not keep the dictionary from the
    // earlier call.
    kivworkspace_getdata(w, S("doc"), &out);
    EXPECT_EQ(out, nullptr);
    // Preset to 1 to show that the call writes the flag also when the answer is no. A null flag
    // pointer is accepted as well, further down.
    char flag = 1;
    EXPECT_FALSE(kivworkspace_isrestoring(w, &flag));
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(kivworkspace_restoring(w, 1), 1);
    EXPECT_TRUE(kivworkspace_isrestoring(w, nullptr));
    EXPECT_EQ(kivworkspace_restoring(w, 0), -1);
    // Starting to quit sets the quitting mark and takes a snapshot. Writing the snapshot ends that
    // state again: the mark is cleared and the snapshot pointer is null.
    kivworkspace_beginquit();
    EXPECT_EQ(w->quitting, 1);
    EXPECT_NE(w->snapshot, nullptr);
    kivworkspace_writesnapshot(w);
    EXPECT_EQ(w->quitting, 0);
    EXPECT_EQ(w->snapshot, nullptr);
    EXPECT_EQ(kivworkspace_write(w), -1);
}

TEST(ElementTable, LookupAnswersLabelsOrTheElementsOwnName)
{
    kivtest::ensure_kernel();
    const char *text = nullptr;
    // The out text is set on failure too, to the element's own name, so a caller can show it
    // without looking at the result.
    EXPECT_EQ(interfaces_lookup(S("transactions"), S("setboxrect"), &text), -1);
    EXPECT_STREQ(text, "setboxrect");
    kiv_hashtab *table = hashtab_new(0), *tx = hashtab_new(0);
    // Stored without ownership, so freeing the outer table leaves the inner one alone and the test
    // frees both itself.
    hashtab_storeflags(table, S("transactions"), tx, KIV_HT_NOFREE);
    hashtab_storesym(tx, S("setboxrect"), S("Move Box"));
    hashtab_storesym(tx, S("blank"), S(""));
    interfaces_setelementtable(table);
    EXPECT_EQ(interfaces_lookup(S("transactions"), S("setboxrect"), &text), 0);
    EXPECT_STREQ(text, "Move Box");
    EXPECT_EQ(interfaces_lookup(S("transactions"), S("blank"), &text), -1) << "no label counts as absent";
    EXPECT_STREQ(text, "blank");
    EXPECT_EQ(interfaces_lookup(S("dates"), S("setboxrect"), &text), -1);
    EXPECT_STREQ(text, "setboxrect");
    // Takes the table out of use before it is freed, so that a later lookup does not reach a dead
    // one.
    interfaces_setelementtable(nullptr);
    freeobject(tx);
    freeobject(table);
}

TEST(ElementTable, SkipObject)
{
    struct Case {
        const char *text;
        // Offset just past the closing brace of the first object. In the first row that object is
        // 15 characters long and the text after the comma is left unread; in the second, braces
        // inside quotes are not counted.
        long end; // -1: none
    } cases[] = {
        {"{\"a\": {\"b\": 1}}, {\"c\": 2}", 15},
        {"{\"x\": \"}{\"}", 11},
        {"{\"q\": \"a\\\"}\"}", 11}, // the escaped quote ends the string
        {" {}", -1},
        {"{{}", -1},
        {"", -1},
    };
    for (const Case &k : cases) {
        const char *end = json_skipobject(k.text);
        // A negative offset stands for a null answer: the text does not begin with a brace, the
        // braces do not balance, or there is no text.
        if (k.end < 0)
            EXPECT_EQ(end, nullptr) << k.text;
        else
            EXPECT_EQ(end ? end - k.text : -1, k.end) << k.text;
    }
    EXPECT_EQ(json_skipobject(nullptr), nullptr);
}

} // namespace
