// Mapping mode on a patcher view: "mappingenabled" by source, making a box
// mappable as one undo step, and the mapping context item's label.
#include "../patcher/patcher_test_util.h"

#include <kiv/kiv_attr.h>

#include "patcher/controller/jpatchercontroller.h"
#include "patcher/undo/undomanager.h"
#include "patcherview/patcherview_init.h"
#include "patcherview/patcherview_window.h"

#include <cstring>

using namespace ptest;

namespace {

struct Mapping : PatcherTest {
    void *view = nullptr;
    void SetUp() override
    {
        PatcherTest::SetUp();
        patcherview_classinit();
        kiv_atom a[2];
        atom_setobj(&a[0], p);
        atom_setsym(&a[1], S(""));
        view = object_new_typed(S("nobox"), S("patcherview"), 2, a);
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override
    {
        freeobject(view);
        PatcherTest::TearDown();
    }
};

} // namespace

TEST_F(Mapping, TheModeBySource)
{
    struct Case {
        long on;
        const char *source;
        long mode;
    };
    const Case cases[] = {{1, "midi", 1}, {1, "key", 2}, {1, "other", 0}, {0, "midi", 0}, {0, "key", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.source) + (c.on ? " on" : " off"));
        kiv_atom a[2];
        atom_setlong(&a[0], c.on);
        atom_setsym(&a[1], S(c.source));
        object_method_typed(view, S("mappingenabled"), 2, a, nullptr);
        EXPECT_EQ(object_attr_getlong(view, S("ismappingenabled")), c.mode);
    }
}

TEST_F(Mapping, MakingABoxMappableIsOneUndoStep)
{
    Box *b = make_box(p, "obj-1");
    void *c = jpatcher_get_controller(p);
    ASSERT_NE(c, nullptr);
    kiv_undomanager *m = jpatchercontroller_getundomanager(c);
    const kiv_atom_long before = linklist_getsize(m->undo);
    patcherview_setboxmappable(view, S("midi"), b, 1);
    EXPECT_EQ(b->parameter_enable, 1);
    EXPECT_EQ(linklist_getsize(m->undo), before + 1);
    patcherview_setboxmappable(view, S("midi"), b, 1); // already on: nothing
    EXPECT_EQ(linklist_getsize(m->undo), before + 1);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(b->parameter_enable, 0);
}

TEST_F(Mapping, TheContextItemByParameterStatus)
{
    struct Case {
        long status;
        const char *label;
        int enabled;
    };
    const Case cases[] = {
        {3, "Disable for Mapping", 1}, {2, "Enable for Mapping", 1}, {1, "Enable for Mapping", 0},
        {0, "Enable for Mapping", 0}};
    for (const Case &c : cases) {
        int enabled = -1;
        EXPECT_STREQ(patcherview_mappingitem(c.status, &enabled), c.label);
        EXPECT_EQ(enabled, c.enabled);
    }
}
