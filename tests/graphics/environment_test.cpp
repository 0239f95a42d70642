// The graphics tests' process: the kernel and the drawing interface started
// once, as the program's start-up does, and the toolkit ended at the end.
#include <gtest/gtest.h>

#include <kiv/kiv_sched.h>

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
    // The toolkit ends before the process exits: its timer thread, started
    // by any widget's timer, must not outlive the statics it waits on.
    void TearDown() override { mainthread_toolkit_end(); }
};

const ::testing::Environment *const g_environment =
    ::testing::AddGlobalTestEnvironment(new GraphicsEnvironment);

} // namespace
