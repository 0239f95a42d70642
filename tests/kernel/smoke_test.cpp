/*
 * Pins the atom layout: sixteen bytes, with w at byte 8.
 */
#include <gtest/gtest.h>
#include <kiv/kiv_types.h>

TEST(Types, AtomIsSixteenBytes)
{
    EXPECT_EQ(sizeof(kiv_atom), 16u);
    EXPECT_EQ(offsetof(kiv_atom, w), 8u);
}
