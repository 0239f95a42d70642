// The keyboard focus as a window's patcher view sees it on a real display:
// an edited box's editor takes the focus back when the view shows again, and
// the clipboard commands follow a focused box or a text editor elsewhere.
#include <gtest/gtest.h>

#include "../patcher/document_test_util.h"
#include "patcherview/focus_testing.h"
#include "patcherview/patcherview_init.h"
#include "patcherview/patcherview_testing.h"
#include "patcherview/window_steps_testing.h"
#include "ui/windows/jwind.h"
#include "x11_session.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_sysmem.h>

#include "patcher/clipboard_seams.h"

#include <iterator>
#include <string>

using namespace dtest;

namespace {

void *make(void *p)
{
    kiv_atom a;
    atom_setobj(&a, p);
    return object_new_typed(S("nobox"), S("patcherview"), 1, &a);
}

void *holder(void *v)
{
    void *h = nullptr;
    object_method(v, S("getholder"), &h);
    return h;
}

unsigned long native(void *w)
{
    return reinterpret_cast<unsigned long>(object_method(w, S("getsyswind")));
}

bool shown(void *v)
{
    void *w = holder(v);
    object_method(v, S("vis"));
    return w && xsession::run_until([w] { return native(w) && xsession::viewable(native(w)); });
}

void settle()
{
    xsession::run_until([] { return false; }, 200);
}

kiv_atom_long selected_boxes(void *v)
{
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    object_attr_getvalueof(v, S("selectedboxes"), &n, &av);
    sysmem_freeptr(av);
    return n;
}

// ---- boxes that take the focus and decide the clipboard commands ----

// "vfocus_asker" answers "menuitem_enable" (copy and paste yes, cut and
// clear no) and keeps its focus unlocked; "vfocus_cutter" has only a "bcut"
// method.
struct Pad {
    kiv_jbox box;
};

void *pad_enable(Pad *, kiv_symbol *cmd)
{
    const bool yes = cmd == S("bcopy") || cmd == S("bpaste");
    return reinterpret_cast<void *>(kiv_ptr_int(yes ? 1 : 0));
}

void *pad_yes(Pad *)
{
    return reinterpret_cast<void *>(1);
}

void *pad_nothing(Pad *, void *)
{
    return nullptr;
}

void pad_free(Pad *x)
{
    jbox_free(&x->box);
}

void *pad_new(kiv_symbol *name, kiv_atom_long ac, kiv_atom *av);

kiv_class *pad_class(const char *name)
{
    kiv_class *k = class_new(name, kmeth(pad_new), kmeth(pad_free), sizeof(Pad), nullptr, KIV_A_GIMME, 0);
    k->c_flags |= KIV_CLASS_DICTIONARY;
    jbox_initclass(k, 0);
    return k;
}

kiv_class *asker_class()
{
    static kiv_class *c = [] {
        kiv_class *k = pad_class("vfocus_asker");
        class_addmethod(k, kmeth(pad_enable), "menuitem_enable", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(pad_yes), "unlockedinteraction_continuousfocus", KIV_A_CANT, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

kiv_class *cutter_class()
{
    static kiv_class *c = [] {
        kiv_class *k = pad_class("vfocus_cutter");
        class_addmethod(k, kmeth(pad_nothing), "bcut", KIV_A_CANT, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

void *pad_new(kiv_symbol *name, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !atomisdictionary(av))
        return nullptr;
    kiv_class *c = name == S("vfocus_asker") ? asker_class() : cutter_class();
    auto *x = static_cast<Pad *>(object_alloc(c));
    jbox_new(&x->box, 0, ac, av);
    x->box.b_object = x;
    attr_dictionary_process(x, reinterpret_cast<kiv_dictionary *>(atom_getobj(av)));
    jbox_ready(&x->box);
    return x;
}

std::string pad_json(const std::string &id, const char *kivclass, double x, double y)
{
    return "{ \"box\" : { \"id\" : \"" + id + "\", \"kivclass\" : \"" + kivclass + "\", \"patching_rect\" : [ " +
           std::to_string(x) + ", " + std::to_string(y) + ", 40.0, 30.0 ] } }";
}

struct OnScreenViewFocus : DocTest {
    void SetUp() override
    {
        DocTest::SetUp();
        patcherview_classinit();
        asker_class();
        cutter_class();
        jwind_setdisablequitonlastwindowclosed(1);
        ASSERT_TRUE(xsession::open());
    }
    void TearDown() override
    {
        kiv_viewfocus_test_foreign_editor(0);
        clipboard_store_seam(nullptr, 0);
        DocTest::TearDown();
    }
};

} // namespace

// Editing opened while the view was hidden: showing it again hands the open
// editor the focus (not the default focus box), and the selection goes.
TEST_F(OnScreenViewFocus, ShowingAgainHandsTheEditedBoxsEditorTheFocusAndClearsTheSelection)
{
    void *p = from_text(document_json({box_json("obj-1", "+ 1", 40, 40), box_json("obj-2", "+ 2", 40, 90)}, {}));
    ASSERT_NE(p, nullptr);
    object_attr_setlong(p, S("locked"), 0);
    void *v = make(p);
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(shown(v));
    object_method(v, S("invis"));
    settle();
    ASSERT_EQ(kiv_viewwin_test_edit(v, dtest::box(p, "obj-1")), 0);
    EXPECT_EQ(kiv_viewfocus_test_editor_focused(v), 0) << "hidden: nothing takes the focus";
    kiv_atom other;
    atom_setobj(&other, dtest::box(p, "obj-2"));
    kiv_patcherview_test_select(v, 1, &other);
    ASSERT_EQ(selected_boxes(v), 1);
    object_attr_setsym(p, S("defaultfocusbox"), S("obj-2"));
    ASSERT_TRUE(shown(v));
    settle();
    EXPECT_EQ(object_attr_getobj(v, S("editbox")), jbox_get_object(dtest::box(p, "obj-1"))) << "still edited";
    EXPECT_EQ(kiv_viewfocus_test_editor_focused(v), 1) << kiv_viewwin_test_focusname();
    EXPECT_EQ(selected_boxes(v), 0) << "the selection was cleared";
    freeobject(v);
    freeobject(p);
}

// A focused box decides the clipboard commands through "menuitem_enable" or
// its own box-level methods; unlocked only with a continuous focus. A text
// editor of another window with the focus turns them all off.
TEST_F(OnScreenViewFocus, AFocusedBoxDecidesTheClipboardCommandsAndAForeignEditorTurnsThemOff)
{
    void *p = from_text(document_json({pad_json("ask", "vfocus_asker", 40, 40), pad_json("cut", "vfocus_cutter", 40, 120),
                                       box_json("obj-1", "+ 1", 160, 40)},
                                      {}));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(dtest::box(p, "ask"), nullptr);
    ASSERT_NE(dtest::box(p, "cut"), nullptr);
    clipboard_store_seam(nullptr, 0);
    void *v = make(p);
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(shown(v));
    settle();
    const char *commands[] = {"copy", "cut", "copycompressed", "clr", "paste", "dup"};
    struct Row {
        const char *focus; // the box given the focus; null: the foreign editor
        int locked;
        int enabled[6];
    } rows[] = {
        {"ask", 1, {1, 0, 0, 0, 1, 0}},
        {"ask", 0, {1, 0, 0, 0, 1, 0}},
        {"cut", 1, {0, 1, 0, 0, 0, 0}},
        {"cut", 0, {1, 1, 1, 1, 0, 1}}, // no continuous focus: the selection decides
        {nullptr, 0, {0, 0, 0, 0, 0, 0}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << (r.focus ? r.focus : "foreign editor") << " locked " << r.locked);
        kiv_viewfocus_test_foreign_editor(0);
        patcherview_set_locked(v, r.locked);
        settle();
        kiv_atom one;
        atom_setobj(&one, dtest::box(p, "obj-1"));
        if (!r.locked)
            kiv_patcherview_test_select(v, 1, &one);
        if (r.focus) {
            ASSERT_EQ(kiv_viewfocus_test_focus_box(v, dtest::box(p, r.focus)), 1);
        } else {
            const std::string json = "{ \"boxes\" : [ ] }";
            clipboard_store_seam(json.c_str(), json.size());
            EXPECT_EQ(object_commandenabled(v, S("paste")), 1) << "patcher data, before";
            ASSERT_TRUE(xsession::run_until([] { return kiv_viewfocus_test_foreign_editor(1) == 1; }, 3000));
        }
        for (size_t i = 0; i < std::size(commands); i++)
            EXPECT_EQ(object_commandenabled(v, S(commands[i])), r.enabled[i]) << commands[i];
    }
    kiv_viewfocus_test_foreign_editor(0);
    freeobject(v);
    freeobject(p);
}
