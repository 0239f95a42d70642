// What the frame's message bar does with a patcher's first notice: what it
// shows, a click on the message (the sender is tinged while it still lives)
// and a click on a "kiv:" link (sent to the application object).
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

#include <string>

// The bar's contents for a patcher: empty message when the bar is hidden.
struct FrameMessageBarText {
    std::string id; // the sender's class name, empty without a live sender
    std::string message, linktext, hyperlink;
    kiv_symbol *dontshowid = nullptr;
};
KIV_EXPORT FrameMessageBarText frame_messagebar_text(void *patcher);

// A click on the message: false when the notice has no live sender.
KIV_EXPORT bool frame_messagebar_click(void *view, void *patcher);

// A link clicked: "kiv:" and atoms send the first (a symbol) to the
// application object with the others; true when a message was sent.
KIV_EXPORT bool frame_messagebar_link(const char *link);

// Marks an object for the user in a view (the view is null when the
// sender's own patcher is to reveal it first). Does nothing until the
// tinge of a sender is built; tests may replace it.
using FrameTingeSeam = void (*)(void *view, void *sender, bool reveal);
KIV_EXPORT void frame_set_tinge_seam(FrameTingeSeam seam);
