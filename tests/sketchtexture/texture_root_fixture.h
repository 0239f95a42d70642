// The fixture of the texture tests that run on the pixel-buffer root: the
// kernel and the GL classes ready, then the root made current.
#pragma once

#include "texture_test_util.h"

#include <gtest/gtest.h>

#include <optional>

namespace textest {

struct OnRoot : ::testing::Test {
    std::optional<Root> root;
    void SetUp() override
    {
        ensure();
        root.emplace();
        ASSERT_NE(root->root.rec, nullptr);
    }
};

} // namespace textest
