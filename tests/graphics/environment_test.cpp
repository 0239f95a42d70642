// The graphics tests' process: the kernel and the drawing interface started
// once, as the program's start-up does.
#include <gtest/gtest.h>

#include "graphics/context/jgraphics_internal.h"
#include "kiv_test_env.h"

namespace {

class GraphicsEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        jgraphics_init();
    }
};

const ::testing::Environment *const g_environment =
    ::testing::AddGlobalTestEnvironment(new GraphicsEnvironment);

} // namespace
