// The plain-value rules of top-level windows: the cascade slots, the dirty
// mark in a title, the window's size limits from its chrome, and the shift
// that brings a title bar back onto a display.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kiv::windows {

inline constexpr int kNoSlot = 127;
inline constexpr int kCascadeSlots = 6;
inline constexpr int kCascadeStep = 25;
inline constexpr int kMinContent = 50;
inline constexpr int kMaxContent = 32768;
inline constexpr int kMenuBarHeight = 24;

// Takes the slot with the fewest windows (lowest index on a tie) and counts
// the window in it.
int cascade_take();
// Gives a slot back (nothing for kNoSlot); the slot becomes kNoSlot.
void cascade_release(int &slot);
// The number of windows holding a slot.
int cascade_count(int slot);
// The top-left corner of a slot on a display whose usable area starts at
// (x, y), for a window whose frame border is (left, top).
void cascade_position(int slot, int x, int y, int left, int top, int &outx, int &outy);

// The title with the dirty mark: "*" appended when dirty, else the name up
// to its last "*" (the whole name without one).
std::string title_with_dirty_mark(const std::string &name, bool dirty);

struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};
struct Border {
    int top = 0, left = 0, bottom = 0, right = 0;
};

// The window's limits: the content's limits plus the chrome around it.
void window_limits(const Border &chrome, int &minw, int &minh, int &maxw, int &maxh);

// The shift that brings the title bar (the window less its frame border,
// titleheight high) onto one of the usable areas; (0, 0) when it lies
// wholly on them.
void shift_onto_displays(const Box &window, const Border &frame, int titleheight, const std::vector<Box> &areas,
                         int &dx, int &dy);

} // namespace kiv::windows
