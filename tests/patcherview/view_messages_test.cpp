// The patcher view's remaining messages: a box showing or hiding its view,
// the queued refreshes and what schedules them, the commands table, the
// questions it passes to its owner, progress, drags and the disabled state,
// and its menus.
#include "../patcher/document_test_util.h"
#include "new_view.h"
#include "view_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_jpopupmenu.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_receiver.h>
#include <kiv/kiv_sysmem.h>

#include "boxes/boxview.h"
#include "files/dialogs_testing.h"
#include "graphics/graphics_testing.h"
#include "patcherview/patcherview_init.h"

#include <string>
#include <vector>

using namespace dtest;

// Both hooks return running counts that are not reset between tests, so a test has to take the
// difference between two readings; an absolute value would depend on which views were refreshed
// earlier in the process.
extern "C" long kiv_patcherview_test_refreshes(void);
extern "C" long kiv_patcherview_test_finds(void);
extern "C" void kiv_patcherview_test_modal(void *view, int which);
// Fills the four int flags from the view's surface; the box is passed because the progress state
// is asked for one particular box.
extern "C" void kiv_patcherview_test_surfacestate(void *view, void *box, int *progress, int *dragging, int *target,
                                                  int *disabled);

namespace {

using vtest::new_view;

// Counts only the refreshes that f causes. Building a view can leave work in the system queue, so
// the queue is emptied before the first reading; it is emptied again after f because a refresh is
// queued and does not run inside the call that asks for it. Each loop goes on until a pass
// services nothing, so work queued by queued work is included too. Two "commandupdate" messages
// inside f therefore come back as 1.
long refreshes_after(const std::function<void()> &f)
{
    while (sysqelem_service() > 0) {
    }
    const long before = kiv_patcherview_test_refreshes();
    f();
    while (sysqelem_service() > 0) {
    }
    return kiv_patcherview_test_refreshes() - before;
}

struct Messages : DocTest {
    // The order of keep calls is the order of dependence: a patcher is kept before the views on
    // it, and an owner before the view it owns. Freeing from the back then takes a view away while
    // its patcher and owner still exist.
    std::vector<void *> owned; // freed last to first
    void TearDown() override
    {
        for (auto it = owned.rbegin(); it != owned.rend(); ++it)
            if (!object_isnogood(*it))
                freeobject(*it);
    }
    // Hands its argument back, so that a creation can be wrapped where it stands and the object is
    // registered before any assertion can leave the test.
    void *keep(void *o)
    {
        owned.push_back(o);
        return o;
    }
};

// Follows a loaded bpatcher of 120 by 90 through hide, show and hide. The box keeps one size for
// each state and swaps them at the switch, so the second hide has to bring back 120 by 0 and must
// not take over the shown height of 90.
TEST_F(Messages, ABoxHidingItsViewTakesItsOtherSizeAndMakesItsComponentAgain)
{
    const std::string contents = patcher_json({box_json("obj-1", "+ 21", 10, 10)}, {});
    void *p = keep(from_text(document_json({"{ \"box\" : { \"id\" : \"obj-1\", \"kivclass\" : \"bpatcher\", "
                                            "\"patching_rect\" : [ 10.0, 60.0, 120.0, 90.0 ], \"embed\" : 1, "
                                            "\"patcher\" : " +
                                                contents + " } }"},
                                           {})));
    kiv_jbox *b = box(p, "obj-1");
    void *v = keep(new_view(p));
    ASSERT_NE(jboxview_getcontainedview(b, v), nullptr);
    struct Case {
        long visibility;
        bool contained;
        double width, height;
    } cases[] = {
        {0, false, 120, 0},  // never hidden before: the width stays, height 0
        {1, true, 120, 90},  // shown again at its shown size
        {0, false, 120, 0},  // hidden again at its hidden size
    };
    // (the embedded patcher box sends no notice of its own: as a box of
    // another view class would, the test sends it)
    for (const Case &c : cases) {
        // Setting the attribute and sending the notice are two steps, and the order matters: the
        // view gets only the message name and the box, so the new visibility has to be in the box
        // by the time the notice arrives.
        object_attr_setlong(b, S("viewvisibility"), c.visibility);
        kiv_atom a[2];
        atom_setsym(&a[0], S("viewvisibilitychanged"));
        atom_setobj(&a[1], b);
        object_method_typed(v, S("boxnotify"), 2, a, nullptr);
        EXPECT_EQ(jboxview_getcontainedview(b, v) != nullptr, c.contained) << c.visibility;
        EXPECT_DOUBLE_EQ(b->b_patching_rect.width, c.width) << c.visibility;
        EXPECT_DOUBLE_EQ(b->b_patching_rect.height, c.height) << c.visibility;
        // Nothing in this test selects the box, so the selection expected here comes from the
        // handling of the notice, and it has to hold after hiding as well as after showing.
        EXPECT_TRUE(patcherview_isboxselected(v, b)) << c.visibility;
    }
}

// The counterpart of the loaded box above: this one is created while two views are already open,
// so the size it is made with is remembered for the hidden state too. Hiding it gives 120 by 90,
// where the loaded box drops to height 0.
TEST_F(Messages, ANewBoxShowingItsViewRemembersItsSizeForWhenTheViewIsHidden)
{
    void *p = keep(from_text(document_json({box_json("obj-1", "+ 1", 10, 10)}, {})));
    void *v = keep(new_view(p));
    void *second = keep(new_view(p));
    const std::string record = "{ \"box\" : { \"id\" : \"obj-2\", \"kivclass\" : \"bpatcher\", "
                               "\"patching_rect\" : [ 10.0, 60.0, 120.0, 90.0 ], \"embed\" : 1, \"patcher\" : " +
                               patcher_json({box_json("obj-1", "+ 21", 10, 10)}, {}) + " } }";
    kiv_dictionary *d = dictionary_new();
    ASSERT_EQ(dictionary_parsejson(d, kiv_atom_long(record.size()), record.c_str()), 0);
    auto *b = static_cast<kiv_jbox *>(newobject_fromdictionary(p, d));
    // The dictionary stays the caller's after the box is made from it, and is freed before the
    // assertion so that a failed creation does not leak it.
    freeobject(d);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(jboxview_getcontainedview(b, v), nullptr);
    ASSERT_NE(jboxview_getcontainedview(b, second), nullptr);
    struct Case {
        long visibility;
        double width, height;
    } cases[] = {
        {0, 120, 90}, // hidden: the size it was made with (a loaded box gets height 0)
        {1, 120, 90}, // shown again
    };
    for (const Case &c : cases) {
        object_attr_setlong(b, S("viewvisibility"), c.visibility);
        kiv_atom a[2];
        atom_setsym(&a[0], S("viewvisibilitychanged"));
        atom_setobj(&a[1], b);
        // Both views get the notice for the same change, but the size belongs to the one box they
        // share. Handling the change a second time must still leave the box at 120 by 90.
        for (void *view : {v, second})
            object_method_typed(view, S("boxnotify"), 2, a, nullptr);
        EXPECT_DOUBLE_EQ(b->b_patching_rect.width, c.width) << c.visibility;
        EXPECT_DOUBLE_EQ(b->b_patching_rect.height, c.height) << c.visibility;
    }
}

// Takes the triggers one by one and expects one refresh from each, so a trigger that is lost or
// queued twice shows up at its own line.
TEST_F(Messages, RefreshesAreQueuedOnceByWhatChangesTheToolbarAndTheMenus)
{
    void *p = keep(from_text(document_json({box_json("obj-1", "+ 1", 10, 10)}, {})));
    void *v = keep(new_view(p));
    EXPECT_EQ(refreshes_after([&] {
                  object_method(v, S("commandupdate"));
                  object_method(v, S("commandupdate"));
              }),
              1)
        << "queued once";
    kiv_atom one;
    atom_setobj(&one, box(p, "obj-1"));
    EXPECT_EQ(refreshes_after([&] { object_attr_setvalueof(v, S("selectedboxes"), 1, &one); }), 1);
    // The end of a transaction reaches the view as a notification with the patcher as its sender;
    // it asks for a refresh even though no box or selection has changed here.
    EXPECT_EQ(refreshes_after([&] { object_method(v, S("notify"), S("x"), S("endtransaction"), p, nullptr); }), 1);
    // the console's state: only a change of "holds messages" counts
    void *console = p;
    // The data pointer is read as a yes or no. From "no messages", 1 is a change and gives a
    // refresh, a second 1 is no change and gives 0, null is a change back, and a pointer with all
    // bits set counts as yes just as 1 does. The rows depend on each other, so their order must be
    // kept.
    struct Case {
        void *data;
        long refreshes;
    } cases[] = {
        {reinterpret_cast<void *>(1), 1},
        {reinterpret_cast<void *>(1), 0},
        {nullptr, 1},
        {reinterpret_cast<void *>(~uintptr_t(0)), 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(refreshes_after([&] { object_method(v, S("notify"), S("x"), S("kivwindow_updated"), console, c.data); }),
                  c.refreshes)
            << c.data;
    // a new box also queues the find results
    while (qelem_service() > 0) {
    }
    // The find results are serviced from the ordinary queue, while refreshes_after empties the
    // system queue; that is why this part drains with qelem_service and does its own subtraction.
    // The count is read after the drain, so finds queued by the earlier steps are left out.
    const long finds = kiv_patcherview_test_finds();
    newobject_sprintf(p, "@kivclass newobj @text \"+ 2\" @patching_rect 100 100 40 22");
    while (qelem_service() > 0) {
    }
    EXPECT_EQ(kiv_patcherview_test_finds() - finds, 1);
}

// Walks the commands through three states: nothing selected, one box selected, and locked. "paste"
// is tested only under the lock, since it does not depend on a selection.
TEST_F(Messages, TheClipboardCommandsFollowTheSelectionAndTheLock)
{
    void *p = keep(from_text(document_json({box_json("obj-1", "+ 1", 10, 10), box_json("obj-2", "+ 2", 10, 60)},
                                           {line_json("obj-1", 0, "obj-2", 0)})));
    void *v = keep(new_view(p));
    for (const char *cmd : {"copy", "cut", "copycompressed", "dup", "clr", "transform_object"})
        EXPECT_EQ(object_commandenabled(v, S(cmd)), 0) << cmd << ": nothing selected";
    EXPECT_EQ(object_commandenabled(v, S("showmappings")), 0);
    kiv_atom one;
    atom_setobj(&one, box(p, "obj-1"));
    // Setting "selectedboxes" replaces the whole selection, here with obj-1 alone. The atom holds
    // the box pointer and is used again further down, which is valid as long as "clr" has not yet
    // removed that box.
    object_attr_setvalueof(v, S("selectedboxes"), 1, &one);
    for (const char *cmd : {"copy", "cut", "copycompressed", "dup", "clr", "transform_object"})
        EXPECT_EQ(object_commandenabled(v, S(cmd)), 1) << cmd;
    patcherview_set_locked(v, 1);
    for (const char *cmd : {"copy", "dup", "clr", "paste"})
        EXPECT_EQ(object_commandenabled(v, S(cmd)), 0) << cmd << ": locked";
    patcherview_set_locked(v, 0); // (locking let the selection go)
    object_attr_setvalueof(v, S("selectedboxes"), 1, &one);
    // copy succeeds; dup makes a box; clr removes the selection and its cords
    kiv_atom rv;
    // The -7 is there to be overwritten: reading 0 afterwards shows that "copy" stored its result,
    // which a value starting at 0 could not show.
    atom_setlong(&rv, -7);
    EXPECT_EQ(object_handlecommand(v, S("copy"), 0, nullptr, &rv), 0);
    EXPECT_EQ(atom_getlong(&rv), 0);
    object_handlecommand(v, S("dup"), 0, nullptr, &rv);
    // Two loaded boxes and one duplicate make 3.
    EXPECT_EQ(ids_in_order(p).size(), 3u);
    // The selection is set to obj-1 again so that "clr" has a known target whatever "dup" left
    // selected. The only cord runs from obj-1 to obj-2, so removing obj-1 must bring the line
    // count to 0 although obj-2 stays.
    object_attr_setvalueof(v, S("selectedboxes"), 1, &one);
    object_handlecommand(v, S("clr"), 0, nullptr, &rv);
    EXPECT_EQ(box(p, "obj-1"), nullptr);
    EXPECT_EQ(line_count(p), 0);
}

// The selection stays the same throughout, so a command that turns off can do so only because of
// the modal state.
TEST_F(Messages, AModalComponentElsewhereTurnsTheClipboardCommandsOff)
{
    void *p = keep(from_text(document_json({box_json("obj-1", "+ 1", 10, 10)}, {})));
    void *v = keep(new_view(p));
    kiv_atom one;
    atom_setobj(&one, box(p, "obj-1"));
    object_attr_setvalueof(v, S("selectedboxes"), 1, &one);
    struct Row {
        int modal; // 0 none, 1 a component elsewhere, 2 the view's own surface
        // The last row goes back to no modal component, which shows that the answer is worked out
        // from the present state: a command turned off by row two must not remain off.
        int enabled;
    } rows[] = {{0, 1}, {1, 0}, {2, 1}, {0, 1}};
    for (const Row &r : rows) {
        kiv_patcherview_test_modal(v, r.modal);
        for (const char *cmd : {"copy", "cut", "copycompressed", "dup", "clr"})
            EXPECT_EQ(object_commandenabled(v, S(cmd)), r.enabled) << cmd << " with modal " << r.modal;
        EXPECT_EQ(object_commandenabled(v, S("transform_object")), 1) << "not a clipboard command";
    }
    // Ends with no modal component set, whatever the last row of the table is, since the view is
    // freed after the body and other tests use the same hook.
    kiv_patcherview_test_modal(v, 0);
}

// An owner that answers file drags and the view's rectangle.
struct DragOwner {
    kiv_object ob;
    void *lastview;
    long drops;
    // The rectangle last handed to owner_setrect, copied so that it can be examined after the
    // caller's own has gone.
    kiv_rect set;
};

// The non-null result tells the view that the owner has answered; the numbers go back through r.
// They are fixed, so a view that reports 10, 20, 300, 200 must have asked its owner.
void *owner_getrect(DragOwner *, void *, kiv_rect *r)
{
    *r = kiv_rect{10, 20, 300, 200};
    return reinterpret_cast<void *>(1);
}

void *owner_setrect(DragOwner *o, void *, kiv_rect *r)
{
    o->set = *r;
    return reinterpret_cast<void *>(1);
}

void *owner_dropfiles(DragOwner *o, void *view, kiv_pt *, void *)
{
    o->lastview = view;
    o->drops++;
    return nullptr;
}

// The initialiser of the static runs once per process, so the class is registered a single time
// however many tests ask for it. It has no "windowrect" method on purpose: the test needs one
// question that the owner leaves unanswered.
kiv_class *dragowner_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("pvtest_dragowner", nullptr, nullptr, sizeof(DragOwner), nullptr, 0);
        class_addmethod(k, kmeth(owner_dropfiles), "dropfiles", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(owner_getrect), "getrect", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(owner_setrect), "setrect", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// Compares two views of one patcher, one without an owner and one held by a DragOwner, so each
// difference in their answers comes from the owner.
TEST_F(Messages, TheOwnerAnswersFileDragsAndRectanglesAndTheViewTheFileTypes)
{
    void *p = keep(from_text(document_json({box_json("obj-1", "+ 1", 10, 10)}, {})));
    auto *owner = static_cast<DragOwner *>(keep(object_alloc(dragowner_class())));
    void *plain = keep(new_view(p));
    void *held = keep(new_view(p, owner));
    // A view is interested in a file drag when its owner has a "dropfiles" method. With no owner
    // the answer is null, and a drop sent anyway must not reach this owner's counter.
    EXPECT_EQ(object_method(plain, S("isinterestedinfiledrag")), nullptr);
    EXPECT_EQ(object_method(held, S("isinterestedinfiledrag")), reinterpret_cast<void *>(1));
    kiv_pt at{5, 5};
    object_method(plain, S("dropfiles"), &at, nullptr);
    EXPECT_EQ(owner->drops, 0);
    object_method(held, S("dropfiles"), &at, nullptr);
    EXPECT_EQ(owner->drops, 1);
    EXPECT_EQ(owner->lastview, held);
    // the owner answers "rect"; "windowrect" it does not answer
    using vtest::numbers;
    EXPECT_EQ(numbers(held, "rect"), (std::vector<double>{10, 20, 300, 200}));
    EXPECT_NE(numbers(held, "windowrect"), (std::vector<double>{10, 20, 300, 200}));
    EXPECT_NE(numbers(plain, "rect"), (std::vector<double>{10, 20, 300, 200}));
    kiv_atom four[4];
    // Gives 5, 10, 15, 20, four different values, so x being 5 and height being 20 proves that the
    // order x, y, width, height is kept on the way to the owner.
    for (int i = 0; i < 4; i++)
        atom_setfloat(&four[i], 5.0 * (i + 1));
    ASSERT_EQ(object_attr_setvalueof(held, S("rect"), 4, four), 0);
    EXPECT_DOUBLE_EQ(owner->set.x, 5);
    EXPECT_DOUBLE_EQ(owner->set.height, 20);
    kiv_uint32 type = 0;
    object_method(plain, S("getdeftype"), &type);
    EXPECT_EQ(type, jpatcher_getfiletype(p));
    // as the window asks it for Save As: a count and a new list it frees
    kiv_atom_long count = 0;
    kiv_uint32 *types = nullptr;
    object_method(plain, S("gettypelist"), &count, &types);
    ASSERT_EQ(count, 1);
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(types[0], jpatcher_getfiletype(p));
    sysmem_freeptr(types);
    // With nowhere to put the count and the list, the message answers -1 instead of writing
    // through the null pointers.
    EXPECT_EQ(object_method(plain, S("gettypelist"), nullptr, nullptr), reinterpret_cast<void *>(kiv_ptr_int(-1)));
}

// Turns all four states on, reads them together, then turns them off and reads again, so a state
// that cannot be cleared is found as well as one that is never set.
TEST_F(Messages, ProgressDragsTheDropTargetAndTheDisabledStateReachTheSurface)
{
    void *p = keep(from_text(document_json({box_json("obj-1", "+ 1", 10, 10)}, {})));
    void *v = keep(new_view(p));
    void *b = box(p, "obj-1");
    int progress = 0, dragging = 0, target = 0, disabled = 0;
    // Progress is passed by address, so this variable has to outlive the call that starts it;
    // "stopprogress" comes before the end of the function.
    double value = 0.5;
    object_method(v, S("startprogress"), b, &value);
    object_method(v, S("dragactive"), reinterpret_cast<void *>(1));
    kiv_atom a[3];
    // The arguments of "showtarget" are an on or off flag and then a position. To hide the target
    // only the flag is changed, and the old position of 30, 40 is sent along.
    atom_setlong(&a[0], 1);
    atom_setfloat(&a[1], 30);
    atom_setfloat(&a[2], 40);
    object_method_typed(v, S("showtarget"), 3, a, nullptr);
    object_method(v, S("disableui"), reinterpret_cast<void *>(1));
    kiv_patcherview_test_surfacestate(v, b, &progress, &dragging, &target, &disabled);
    EXPECT_EQ(progress, 1);
    EXPECT_EQ(dragging, 1);
    EXPECT_EQ(target, 1);
    EXPECT_EQ(disabled, 1);
    object_method(v, S("stopprogress"), b);
    object_method(v, S("dragactive"), nullptr);
    atom_setlong(&a[0], 0);
    object_method_typed(v, S("showtarget"), 3, a, nullptr);
    object_method(v, S("disableui"), nullptr);
    kiv_patcherview_test_surfacestate(v, b, &progress, &dragging, &target, &disabled);
    // The flags are 0 or 1, so a sum of 0 means that every one of them is off.
    EXPECT_EQ(progress + dragging + target + disabled, 0);
}

// Nests three patchers, the document, "outer" and "inner", and asks for the parents from both ends
// of the chain.
TEST_F(Messages, TheParentsAndGeneralHelpMenusAndTheReferenceLabel)
{
    void *p = keep(from_text(document_json({box_json("obj-1", "p outer", 10, 10)}, {})));
    void *outer = jbox_get_object(box(p, "obj-1"));
    ASSERT_TRUE(jpatcher_is_patcher(outer));
    void *b = newobject_sprintf(outer, "@kivclass newobj @text \"p inner\" @patching_rect 10 10 60 22");
    ASSERT_NE(b, nullptr);
    void *inner = jbox_get_object(b);
    ASSERT_TRUE(jpatcher_is_patcher(inner));
    void *v = keep(new_view(inner));
    kiv_jpopupmenu *m = jpopupmenu_create();
    object_method(v, S("listparents"), m);
    std::vector<kiv_graphics_test_popup_item> items(8);
    const int n = kiv_graphics_test_popup_items(m, -1, items.data(), int(items.size()));
    // The view on "inner" has two parents, listed from the outermost inwards: the document is item
    // 0 and "outer" is item 1. The ids start at 1, one above the index.
    ASSERT_EQ(n, 2);
    EXPECT_EQ(items[0].id, 1);
    EXPECT_STREQ(items[1].text, "outer");
    jpopupmenu_destroy(m);
    // the top-level patcher has no parents
    void *top = keep(new_view(p));
    m = jpopupmenu_create();
    object_method(top, S("listparents"), m);
    EXPECT_EQ(kiv_graphics_test_popup_items(m, -1, items.data(), int(items.size())), 0);
    jpopupmenu_destroy(m);

    // the general help of a box: one item per entry, each with its own id
    helpcategory_add(KIV_HELPCATEGORY_CLASSNAME, S("jpatcher"), S("pvtestcategory"));
    for (const char *t : {"pvtest help one", "pvtest help two"}) {
        // Entries are found in two steps, from the class name to a category and from there to its
        // items and texts. Items and texts are two lists matched by position, so each entry must
        // be added to both in the same round. The box asked about holds a patcher, whose class
        // name is jpatcher.
        helpcategory_add(KIV_HELPCATEGORY_ITEMS, S("pvtestcategory"), S(t));
        helpcategory_add(KIV_HELPCATEGORY_TEXTS, S("pvtestcategory"), S(t));
    }
    m = jpopupmenu_create();
    object_method(top, S("listboxgeneralhelp"), box(p, "obj-1"), m);
    ASSERT_EQ(kiv_graphics_test_popup_items(m, -1, items.data(), int(items.size())), 2);
    EXPECT_STREQ(items[0].text, "pvtest help one");
    EXPECT_STREQ(items[1].text, "pvtest help two");
    EXPECT_NE(items[0].id, items[1].id);
    jpopupmenu_destroy(m);

    // (the reference label's table: view_reference_test.cpp)
    EXPECT_EQ(object_method(top, S("reference_enable"), S("reference")), reinterpret_cast<void *>(1));
}

} // namespace

extern "C" int kiv_patcherview_test_modetime(void *view, int animate, int shift, int *gliding);

namespace {

// The document asks for 300 as its animation time and gives the box a different presentation
// rectangle, so there would be something to animate. The view is not on a display, and that alone
// must bring the time to 0, with or without the animate and shift arguments.
TEST_F(Messages, ASwitchOfAViewNotShowingTakesNoTimeAndAnimatesNothing)
{
    void *p = keep(from_text(document_json(
        {box_json("obj-1", "+ 1", 10, 10, ", \"presentation\" : 1, \"presentation_rect\" : [ 200.0, 200.0, 60.0, 22.0 ]")},
        {}, ", \"boxanimatetime\" : 300")));
    void *v = keep(new_view(p));
    object_attr_setchar(v, S("presentation"), 1);
    for (int animate : {0, 1})
        for (int shift : {0, 1}) {
            // Starts at -1 so that the 0 expected below can only have been written by the call.
            int gliding = -1;
            EXPECT_EQ(kiv_patcherview_test_modetime(v, animate, shift, &gliding), 0) << animate << shift;
            EXPECT_EQ(gliding, 0);
        }
}

} // namespace

namespace {

// The patcher is loaded from a file because the proposal needs a name: pvexportdoc.kivpat has its
// extension replaced and becomes pvexportdoc.png, in the folder the document came from.
TEST_F(Messages, ANamelessExportAsksTheSaveDialogWithThePatchersNameAndWritesNothingWhenCancelled)
{
    folder.write("pvexportdoc.kivpat", document_json({box_json("obj-1", "+ 1", 10, 10)}, {}));
    void *p = keep(folder.load("pvexportdoc.kivpat"));
    ASSERT_NE(p, nullptr);
    void *v = keep(new_view(p));
    // An empty name and a null one must both lead to the dialog.
    for (const char *name : {"", static_cast<const char *>(nullptr)}) {
        // A cancelled dialog is not an error, so the export still returns 0; the empty file
        // contents checked below are what shows that nothing was written.
        EXPECT_EQ(patcherview_exportimage(v, name, 96, nullptr), 0);
        char proposed[600] = "";
        EXPECT_EQ(kiv_files_test_saveas_proposed(proposed, int(sizeof proposed)), folder.id);
        EXPECT_STREQ(proposed, "pvexportdoc.png");
        EXPECT_EQ(folder.bytes("pvexportdoc.png"), "") << "the dialog was cancelled: nothing written";
    }
}

} // namespace
