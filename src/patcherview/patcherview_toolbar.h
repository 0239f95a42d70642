// The patcher view's toolbar side: painting over toolbar icons (the toolbar
// items call paint_over_icon, or send the view "paintovericon") and which
// commands a patcher's toolbars show.
#pragma once

#include <kiv/kiv_class.h>
#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

struct t_patcherview;
namespace juce {
class Graphics;
}

namespace kiv::patcherview {

void add_toolbar_methods(kiv_class *c);
// A badge (a ringed dot top right) in the named theme colour, and the scan
// progress bar (percent of 100) near the bottom.
KIV_EXPORT void draw_badge(juce::Graphics &g, int width, int height, const char *colourName);
KIV_EXPORT void draw_progress(juce::Graphics &g, int width, int height, double percent);
// What the view paints over the icon of a command's toolbar item of that
// size, in an active window: the console and package badges, the scan's
// progress (which also sets the "browser_plugin" caption).
KIV_EXPORT void paint_over_icon(t_patcherview *v, kiv_symbol *cmd, juce::Graphics &g, int width, int height);
// Whether the view's toolbars show the command: by the command groups of the
// patcher's kind and context, then (lists not 0) by the patcher's own lists.
KIV_EXPORT bool toolbar_command_visible(t_patcherview *v, kiv_symbol *name, kiv_atom_long lists);

} // namespace kiv::patcherview
