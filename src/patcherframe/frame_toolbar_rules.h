// The patcher toolbars' plain rules: sizes, special item ids, the pinned
// preference, caption text and timing, the hot zone and the hover reveal's
// timeline (driven by a clock the caller gives, so tests can use their own).
#pragma once

#include "patcherframe/frame_layout.h"

#include <kiv/kiv_export.h>

#include <cstdint>
#include <string>

inline constexpr int kToolbarThickness = 34;
inline constexpr int kToolbarSlideMs = 250;
inline constexpr int kToolbarHotZoneMargin = 4;
inline constexpr int kToolbarRevealMs = 150;
inline constexpr int kToolbarHideMs = 400;
inline constexpr int kToolbarCaptionMs = 500;
inline constexpr int kToolbarCaptionQuickMs = 250;
inline constexpr int kToolbarLongPressMs = 600;

// Item ids that are no definition index.
enum ToolbarSpecialId {
    kToolbarSeparatorId = -1,
    kToolbarFixedSpacerId = -2,
    kToolbarFlexibleSpacerId = -3,
    kToolbarSpacerId = -100,
    kToolbarMarginId = -101
};

struct ToolbarItemSizes {
    int preferred = 0, minimum = 0, maximum = 0;
};

// The special id of a definition's name ("-", " ", "--", ":"), else 0.
KIV_EXPORT int toolbar_special_id(const char *name);
// The small spacer's sizes for a toolbar thickness (on a palette or not).
KIV_EXPORT ToolbarItemSizes toolbar_spacer_sizes(int thickness, bool onPalette);
// A button item's sizes: the first definition is wider.
KIV_EXPORT ToolbarItemSizes toolbar_button_sizes(int id);
// The bit a side's unpinned toolbar sets in the saved mask (bottom 8, top 2,
// left 1, right 4).
KIV_EXPORT int toolbar_unpinned_bit(int side);
// The side's pinned attribute name.
KIV_EXPORT const char *toolbar_pinned_attribute(int side);
// The pinned preference: the side's attribute (1 pin, 2 unpin; anything
// else, or hasValue false, goes to the mask saved when last hidden).
KIV_EXPORT bool toolbar_pinned_preference(bool hasValue, long value, long unpinnedMask, int side);
// A caption's text: the label, then the key in parentheses inside thin spaces.
KIV_EXPORT std::string toolbar_caption_text(const std::string &label, const std::string &key);
// Whether a caption shows at once: within the quick delay of the last dismissal.
KIV_EXPORT bool toolbar_caption_at_once(int64_t now, int64_t lastDismissal);
// A toolbar's target rectangle in the frame for its shown state.
KIV_EXPORT FrameRect toolbar_target_bounds(const FrameRect &content, int side, int w, int h, bool shown,
                                           int upperBarHeight);
// The hot zone: the target rectangle grown by the margin, the top toolbar's
// stretched over the bars below it, clipped to the content grown by 4.
KIV_EXPORT FrameRect toolbar_hot_zone(const FrameRect &target, int side, bool shown, int margin, int upperBarHeight,
                                      int upperBarsTotal, const FrameRect &content);

// The hover reveal's one timer: armed to show or to hide at a time.
struct KIV_EXPORT ToolbarRevealTimeline {
    enum Action { none = 0, show = 1, hide = 2 };
    Action armed = none;
    int64_t due = 0;

    bool running() const { return armed != none; }
    void stop() { armed = none; }
    // A mouse move or enter: in the zone arms a show (unless a button is
    // down or it runs); a shown toolbar stops the timer. Outside, a shown
    // toolbar arms a hide unless the timer runs or keepShown (the focus is
    // inside). The delay armed, or 0.
    int check(bool inZone, bool shown, bool buttonDown, bool keepShown, int64_t now);
    // The action due at now, taking it off the timer; none before its time.
    Action fire(int64_t now);
};
