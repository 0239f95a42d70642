// The onscreen tests' process: the kernel and the drawing interface started
// once, on a real X display (Xvfb in CI).
#include <gtest/gtest.h>

#include "graphics/context/jgraphics_internal.h"
#include "graphics/input/jinput_internal.h"
#include "kiv_test_env.h"
#include "x11_session.h"

namespace {

class OnScreenEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        jgraphics_init();
        ASSERT_TRUE(xsession::open()) << "these tests need an X display (DISPLAY)";
        ASSERT_TRUE(kiv::graphics::toolkit_has_display());
    }
};

const ::testing::Environment *const g_environment =
    ::testing::AddGlobalTestEnvironment(new OnScreenEnvironment);

} // namespace
