// Toolbar captions on a real display: hidden when made, shown as a temporary
// window that takes no clicks or keys on the first tick, and gone once the
// mouse has left its item.
#include <gtest/gtest.h>

#include <kiv/kiv_geometry.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "ui/floating/floating.h"
#include "ui/floating/floating_testing.h"
#include "x11_session.h"

namespace {

TEST(OnScreenCaption, AHiddenCaptionShowsOnItsFirstTickAndGoesWhenTheMouseLeaves)
{
    caption_classinit();
    void *x = object_new(gensym("nobox"), gensym("caption"));
    ASSERT_NE(x, nullptr);
    xsession::move_pointer(410, 310);
    kiv_rect item{400, 300, 30, 30};
    object_method(x, gensym("show"), nullptr, &item, const_cast<char *>("Grid"), nullptr, nullptr,
                  reinterpret_cast<void *>(1), reinterpret_cast<void *>(0));
    auto s = kiv_floating_test_caption_state(nullptr, x);
    ASSERT_TRUE(s.exists);
    EXPECT_FALSE(s.visible);
    EXPECT_FALSE(s.ondesktop);

    kiv_floating_test_caption_tick(nullptr, x);
    s = kiv_floating_test_caption_state(nullptr, x);
    EXPECT_TRUE(s.visible);
    EXPECT_TRUE(s.ondesktop);
    const int flags = 2 | 4 | 0x400; // temporary, ignores clicks and keys
    EXPECT_EQ(s.styleflags & flags, flags);
    EXPECT_EQ(s.timerms, 250);
    EXPECT_EQ(s.y, 330);

    // the mouse rests on the item: the caption stays
    kiv_floating_test_caption_tick(nullptr, x);
    EXPECT_TRUE(kiv_floating_test_caption_state(nullptr, x).exists);

    // the mouse left: the owner hides (and deletes) its caption
    xsession::move_pointer(5, 5);
    kiv_floating_test_caption_tick(nullptr, x);
    EXPECT_FALSE(kiv_floating_test_caption_state(nullptr, x).exists);
    object_free(x);
}

} // namespace
