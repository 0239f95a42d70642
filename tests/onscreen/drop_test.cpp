// A drop with Alt held on a real display: before its choice menu shows, the
// program's titled window comes to the front, over an untitled one.
#include <gtest/gtest.h>

#include "boxes/box_seams.h"
#include "boxes/jdrag.h"
#include "kiv_test_env.h"
#include "ui/drop/drop_choice.h"
#include "x11_session.h"

#include <kiv/kiv_symbol.h>

extern "C" {
void *kiv_drop_test_window_new(int titled, int x, int y, int width, int height);
unsigned long kiv_drop_test_window_xid(void *window);
void kiv_drop_test_window_free(void *window);
}

namespace {

// The toolkit's side, with Alt held and the menu dismissed once it was asked.
struct AltHeld final : kiv::boxes::DropChoice {
    unsigned long titled = 0, top_at_menu = 0;
    bool alt_held() override { return true; }
    void raise_first_window() override { toolkit_drop_choice().raise_first_window(); }
    int choose(const std::vector<kiv::boxes::DropChoiceItem> &, int, int) override
    {
        xsession::run_until([&] { return xsession::pointer_window() == titled; }, 3000);
        top_at_menu = xsession::pointer_window();
        return 0;
    }
};

TEST(OnScreenDrop, AltBringsTheTitledWindowToTheFrontBeforeTheMenu)
{
    kivtest::ensure_kernel();
    ASSERT_TRUE(xsession::open());
    void *titled = kiv_drop_test_window_new(1, 100, 100, 200, 150);
    ASSERT_TRUE(xsession::run_until([&] { return xsession::viewable(kiv_drop_test_window_xid(titled)); }));
    void *floating = kiv_drop_test_window_new(0, 150, 120, 200, 150);
    ASSERT_TRUE(xsession::run_until([&] { return xsession::viewable(kiv_drop_test_window_xid(floating)); }));
    xsession::move_pointer(200, 180); // over both
    ASSERT_TRUE(xsession::run_until(
        [&] { return xsession::pointer_window() == kiv_drop_test_window_xid(floating); }, 3000));

    AltHeld choice;
    choice.titled = kiv_drop_test_window_xid(titled);
    kiv::boxes::set_drop_choice(&choice);
    kiv_jdrag *drag = jdrag_reset();
    for (const char *d : {"one", "two"})
        jdrag_add(drag, nullptr, gensym("heard"), d, nullptr);
    jdrag_process_drop(drag, nullptr, nullptr, nullptr, nullptr, 0, 0);
    kiv::boxes::set_drop_choice(&toolkit_drop_choice());
    EXPECT_EQ(choice.top_at_menu, choice.titled);
    jdrag_reset();
    kiv_drop_test_window_free(floating);
    kiv_drop_test_window_free(titled);
    xsession::move_pointer(5, 5);
}

} // namespace
