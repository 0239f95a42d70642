// The font panel: one panel for the application that changes the font of
// whatever the front window edits (its client's font targets), the client
// interface window classes take, and the recent and favourite font lists.
#pragma once

#include <kiv/kiv_types.h>

#include <string>

struct kiv_class;
struct kiv_dictionary;

extern "C" {

// The panel, made on first use (its class registered, the font lists read).
KIV_EXPORT void *fontpanel_getpanel(void);
// Gives a window class the font-panel client interface.
KIV_EXPORT void fontpanel_addclientattrs(struct kiv_class *c);
// Sets (and reads) a client's font name, size and face; the panel refreshes
// when that client is its own.
KIV_EXPORT void fontpanel_client_setfont(void *client, kiv_symbol *name, double size, kiv_int32 face);
KIV_EXPORT void fontpanel_client_getfont(void *client, kiv_symbol **name, double *size, kiv_int32 *face);
// Adds a non-empty name not listed yet.
KIV_EXPORT void fontpanel_addrecentfont(kiv_symbol *name);
KIV_EXPORT void fontpanel_addfavoritefont(kiv_symbol *name);
// With 0 the recent fonts; otherwise a fresh copy without the fonts not
// installed (the panel keeps it).
KIV_EXPORT struct kiv_dictionary *fontpanel_getrecentfonts(kiv_int32 available);
KIV_EXPORT struct kiv_dictionary *fontpanel_getfavoritefonts(void);
// Writes both font files into the settings folder (at quit): 0, or the
// first error.
KIV_EXPORT kiv_err fontpanel_writefiles(void);
// Opens the panel (the event window's request).
KIV_EXPORT void fontpanel_choosefont(void);
}

namespace kiv::floating {

// The targets' common font: the first target's values and the mixed bits
// (1 name, 2 face, 4 size) of those that differ.
struct CommonFont {
    kiv_symbol *name = nullptr;
    kiv_int32 face = 0;
    double size = 0;
    bool fixedwidth = false;
    double colour[4] = {0, 0, 0, 1};
    int mixed = 0;
    int count = 0;
};

CommonFont fontpanel_common(void *panel);
// The panel's client, or null.
void *fontpanel_client(void *panel);
// The size text as the panel shows it: "%f" without trailing zeros and point.
std::string fontpanel_size_text(double size);
// The size read locale-free from the size box: false unless finite and > 0.
bool fontpanel_size_parse(const std::string &text, double &size);
// A size typed into the size box: set on the receiver (and so on the
// targets) when it reads as a size that differs from the common one by more
// than 0.05; true when it was set.
bool fontpanel_type_size(void *panel, const std::string &text);
// The panel's window (made, shown and refreshed) and its removal.
void fontpanel_window_show(void *panel);
void fontpanel_window_refresh(void *panel);
void fontpanel_window_close();

} // namespace kiv::floating
