// The console badge over the console's toolbar icon: drawn while the
// console holds messages (in the error colour for an error) and the drawer
// is not open on the console's tab.
#include "../patcher/document_test_util.h"
#include "../patcherview/new_view.h"

#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_patcher.h>

#include "patcherframe/drawercontroller.h"
#include "patcherview/patcherview.h"
#include "patcherview/patcherview_init.h"
#include "ui/menus/interface.h"
#include "ui/windows/jwind.h"

#include <cstdint>
#include <utility>
#include <vector>

using namespace dtest;
using vtest::new_view;

// Declared by hand with C linkage, so the parameter types here must match the definition: the
// linker compares only the name and would not report a difference.
extern "C" void kiv_patcherview_test_paintovericon(void *view, const char *cmd, long active, int width, int height,
                                                   uint32_t background, uint32_t *pixels);

namespace {

// Each entry is a different pure colour, so one pixel tells which was used: [0,1,0,1] reads back
// as 0xFF00FF00 and [1,0,0,1] as 0xFFFF0000. Blue is expected in no row, so picking the wrong
// entry shows up as a failure.
const char *kColours = R"({"interface":{"colors":[
  {"id":"toolbar_badge","oncolor":[1.0,0.0,0.0,1.0]},
  {"id":"toolbar_enabled_off","oncolor":[0.0,1.0,0.0,1.0]},
  {"id":"toolbar_background_active","oncolor":[0.0,0.0,1.0,1.0]}]}})";

// Every tab's panel: a view of a patcher of its own.
std::vector<std::pair<void *, void *>> g_panels;

// The controller calls this as its view maker. Both objects stay owned by the test and are
// recorded in g_panels, because the view needs its patcher for as long as it lives.
void *panel(void *, kiv_symbol *, const char *)
{
    void *p = kivtest::new_patcher();
    void *v = new_view(p);
    g_panels.push_back({p, v});
    return v;
}

struct ConsoleBadge : DocTest {
    void *p = nullptr;
    t_patcherview *view = nullptr;
    void SetUp() override
    {
        DocTest::SetUp();
        patcherview_classinit();
        jmenu_init();
        folder.write("cbtest.json", kColours);
        ASSERT_EQ(jmenu_interface_fromfile("cbtest.json", folder.id), 0);
        jwind_setdisablequitonlastwindowclosed(1);
        drawercontroller_classinit();
        drawercontroller_set_viewmaker(panel);
        p = from_text(document_json({box_json("obj-1", "+ 1", 10, 10)}, {}));
        ASSERT_NE(p, nullptr);
        object_method(p, S("vis"));
        view = static_cast<t_patcherview *>(jpatcher_get_firstview(p));
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->drawercontroller, nullptr);
    }
    void TearDown() override
    {
        if (p)
            freeobject(p);
        drawercontroller_set_viewmaker(nullptr);
        // Each view goes before the patcher it was made on. The list is global, so without the
        // clear below the next test would free the same objects again.
        for (auto &[tp, tv] : g_panels) {
            freeobject(tv);
            freeobject(tp);
        }
        g_panels.clear();
        qelem_service();
    }
    // The colour at the badge's middle, else the background.
    uint32_t badge()
    {
        // With a 40 by 40 image the sample is row int(10.6) = 10 and column int(30.6) = 30, which
        // is px[430]. Changing the size moves the sample along with it, since both are fractions
        // of the image.
        constexpr int w = 40, h = 40;
        std::vector<uint32_t> px(w * h);
        kiv_patcherview_test_paintovericon(view, "openkivwindowsidebar", 1, w, h, 0xFF000000, px.data());
        return px[size_t(int(0.265 * h)) * w + size_t(int(0.765 * w))];
    }
};

TEST_F(ConsoleBadge, ItShowsWhileTheConsoleHoldsMessagesAndItsTabIsNotOpen)
{
    const struct {
        const char *name;
        char messages, error;
        bool consoleOpen;
        uint32_t colour;
    } rows[] = {
        {"no messages", 0, 0, false, 0xFF000000},
        {"messages", 1, 0, false, 0xFF00FF00},
        {"an error among them", 1, 1, false, 0xFFFF0000},
        {"the console's tab open", 1, 1, true, 0xFF000000},
        {"the tab open, no messages", 0, 0, true, 0xFF000000},
    };
    // The rows share one view and nothing closes the drawer again, so rows that need the console
    // closed must come before the first one that opens it.
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        view->consolemessages = r.messages;
        view->consoleerror = r.error;
        if (r.consoleOpen)
            showConsole(view->drawercontroller);
        EXPECT_EQ(badge(), r.colour);
    }
}

} // namespace
