// The patcher view's toolbar side: the badges and the plug-in scan's
// progress painted over toolbar icons, which commands a patcher's toolbars
// show, the toolbars' layout, rebuild and repaint; and the view's small
// window messages (raw save, focus, a popup menu).
#include "patcherview/patcherview.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_translation.h>

#include "files/files_shared.h"
#include "kernel/builtin.h"
#include "graphics/lookandfeel/KivLookAndFeel.h"
#include "patcher/patcher_shared.h"
#include "patcherframe/PatcherFrameComponent.h"
#include "patcherview/PatcherComponent.h"
#include "patcherview/patcherview_mapping.h"
#include "patcherview/patcherview_toolbar.h"
#include "patcherview/patcherview_window.h"
#include "ui/menus/interface.h"

#include <cstdint>
#include <string>

namespace kiv::patcherview {

namespace {

// Names become symbols here, and the comparisons below are by pointer, never by text.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// Alpha bytes from a fraction, as the toolkit's colours take them.
juce::uint8 alpha_of(double fraction)
{
    // The cast truncates, and a factor just under 256 keeps 1.0 inside a byte: 0.8 gives 204, 0.9
    // gives 230 and 1.0 gives 255, where a factor of 256 would overflow.
    return juce::uint8(fraction * 255.996);
}

// The "browser_plugin" caption held while a scan shows its progress.
struct SavedCaption {
    // A separate flag is needed because a null caption is a possible value to hold.
    bool held = false;
    kiv_symbol *caption = nullptr;
};

// One copy serves all views, because the caption belongs to the command and not to a view:
// whichever view paints first during a scan saves it, and whichever paints first after the scan
// restores it.
SavedCaption &saved_caption()
{
    static SavedCaption s;
    return s;
}

kiv_symbol *translated(const char *text)
{
    return translation_iscurrent() ? symbol_tr(S(text)) : S(text);
}

// The console badge: messages in the console while its drawer tab is not the
// one open.
void paint_console_badge(t_patcherview *v, juce::Graphics &g, int w, int h)
{
    if (!v->consolemessages)
        return;
    // The badge needs a definite answer: the tab state call must return 1 and leave open at 0.
    // With another return value the state of the tab is unknown and nothing is painted.
    long open = 0;
    if (patcherview_drawertabstate(v, nullptr, translated("Kiv"), &open, 0) != 1 || open)
        return;
    draw_badge(g, w, h, v->consoleerror ? "toolbar_badge" : "toolbar_enabled_off");
}

// The plug-in scan's progress: a bar below 99 per cent, with the scan's
// message as the command's caption; at 99 or more (and for any negative
// answer, read unsigned) the caption the scan replaced comes back.
void paint_scan_progress(juce::Graphics &g, int w, int h)
{
    kiv_object *app = S("kiv")->thing;
    kiv_jcommand *c = jcommand_lookup(S("browser_plugin"));
    if (!app || !c)
        return;
    const auto percent = kiv_atom_long(reinterpret_cast<kiv_ptr_int>(object_method(app, S("vstscan_getprogress"))));
    SavedCaption &saved = saved_caption();
    // At 98 the bar is still drawn; 99 ends the progress, and so does -1, which becomes a huge
    // number once cast to unsigned.
    if (static_cast<uint64_t>(percent) >= 99) {
        // (with no copy held the interface file's caption stays)
        if (saved.held)
            jcommand_setcaption(c, saved.caption);
        // Dropping the copy makes a repaint after the scan leave the caption alone, and lets the
        // next scan save the caption that stands then.
        saved = {};
        return;
    }
    // Saved on the first paint of a scan only, and before the caption is set below. A later save
    // would keep the scan's own message as the caption to restore.
    if (!saved.held)
        saved = {true, jcommand_getcaption(c)};
    jcommand_setcaption(c, static_cast<kiv_symbol *>(object_method(app, S("vstscan_gettooltip"))));
    draw_progress(g, w, h, double(percent));
}

// The message form of paint_over_icon. The test for an active window is made here, so a direct
// caller of paint_over_icon has to make it itself.
void *m_paintovericon(t_patcherview *v, kiv_symbol *cmd, kiv_atom_long active, kiv_atom_long, juce::Graphics *g,
                      kiv_atom_long w, kiv_atom_long h)
{
    if (!active || !g || !cmd)
        return nullptr;
    paint_over_icon(v, cmd, *g, int(w), int(h));
    return nullptr;
}

// ---- which commands the toolbars show ----

bool in_group(const char *group, kiv_symbol *name)
{
    kiv_symbol **names = nullptr;
    const kiv_atom_long n = jcommandgroup_getcommands(S(group), &names);
    // Testing names as well as the count keeps a group that fills in no array from being read;
    // such a group contains nothing.
    for (kiv_atom_long i = 0; i < n && names; i++)
        if (names[i] == name)
            return true;
    return false;
}

bool in_list(kiv_linklist *l, kiv_symbol *name)
{
    for (void *item : list_items(l))
        if (item == name)
            return true;
    return false;
}

// The class name is asked last, after null and bad objects have been turned away, so callers can
// pass whatever a lookup gave them.
bool owner_class(void *owner, const char *name)
{
    return owner && !object_isnogood(owner) && object_classname(owner) == S(name);
}

// What decides a patcher's toolbar commands: its kind and its context.
struct PatcherFacts {
    bool readonly = false, codegen = false, exporter = false, project = false, device = false;
    kiv_symbol *classnamespace = nullptr;
};

// Anything that is not a patcher gets the default facts, all false, so only the
// "patchereditor_hidden" group can then hide a command and no context group shows it again.
PatcherFacts facts_of(void *patcher)
{
    PatcherFacts f;
    kiv_patcher *p = patcher_cast(patcher);
    if (!p)
        return f;
    // An abstraction opened for editing counts as an ordinary patcher.
    f.readonly = p->abstraction && !p->editedabstraction;
    void *owner = zgetfn(patcher, S("getassoc")) ? object_method(patcher, S("getassoc")) : nullptr;
    f.codegen = owner_class(owner, "plexa.patcher");
    f.exporter = owner_class(owner, "quixpatcher");
    f.project = p->project && !object_isnogood(p->project);
    if (void *hub = jpatcher_get_hubholder(patcher)) {
        void *plug = nullptr;
        // A lookup result of 0 means found; only then is plug read and its class compared.
        f.device = object_obex_lookup(hub, S("##plugdevice##"), &plug) == 0 && owner_class(plug, "liveowner");
    }
    f.classnamespace = p->classnamespace;
    return f;
}

void *m_toolbarcommandvisible(t_patcherview *v, kiv_jcommand *command, kiv_atom_long lists)
{
    static kiv_symbol *const sel = S("toolbarcommandvisible");
    // A live owner that has the method decides alone, and the groups and lists below are not
    // consulted. The serial is checked first because the owner may be gone while the view still
    // holds its pointer.
    if (v->owner && object_islive(v->owner, v->owner_serial) && zgetfn(v->owner, sel))
        return object_method(v->owner, sel, command, reinterpret_cast<void *>(kiv_ptr_int(lists)));
    return reinterpret_cast<void *>(kiv_ptr_int(toolbar_command_visible(v, jcommand_getname(command), lists) ? 1 : 0));
}

// ---- the toolbars ----

kiv::patcherframe::PatcherFrameComponent *frame(t_patcherview *v)
{
    // frame_of may answer the frame of another view in the same window, so these toolbar messages
    // also work from a view that has no frame itself. The result is null when there is no frame or
    // the component is of another type.
    return dynamic_cast<kiv::patcherframe::PatcherFrameComponent *>(frame_of(v));
}

void *m_updatevisibletoolbarcommands(t_patcherview *v)
{
    if (auto *f = frame(v))
        for (int side = 0; side < 4; side++)
            if (auto *t = f->getToolbar(side))
                t->rebuildItems(); // the visible commands are asked again
    return nullptr;
}

void *m_refreshtoolbars(t_patcherview *v)
{
    // Nothing happens while the view's toolbars are switched off. The layout runs after the
    // refresh so that it places the refreshed toolbars.
    if (auto *f = v->toolbarvisible ? frame(v) : nullptr) {
        f->refreshToolbars();
        f->resized();
    }
    return nullptr;
}

void *m_invalidatetoolbar(t_patcherview *v)
{
    invalidate_frame_toolbars(v);
    return nullptr;
}

// Stands behind "toolbarclick" and "atbclick", so the view has those methods but does nothing on
// them.
void *m_nothing(t_patcherview *)
{
    return nullptr;
}

// ---- the window's small questions ----

// "rawsave" (out: flag): the owner's raw save when it has one, else -1.
void *m_rawsave(t_patcherview *v, kiv_atom_long *flag)
{
    static kiv_symbol *const sel = S("rawsave");
    // On -1 the flag is left as the caller set it; it becomes 1 only when the owner's method is
    // about to run.
    if (!v->owner || !object_islive(v->owner, v->owner_serial) || !zgetfn(v->owner, sel))
        return reinterpret_cast<void *>(kiv_ptr_int(-1));
    if (flag)
        *flag = 1;
    return object_method(v->owner, sel);
}

void *m_hasfocus(t_patcherview *v)
{
    // The argument true counts focus in a child of the surface as well, such as a text editor
    // inside it.
    const bool has = v->component && v->component->hasKeyboardFocus(true);
    return reinterpret_cast<void *>(kiv_ptr_int(has ? 1 : 0));
}

// "popupmenu" (menu, x, y): over the window's own object, else the view.
void *m_popupmenu(t_patcherview *v, kiv_jmenu *menu, kiv_atom_long x, kiv_atom_long y)
{
    if (!menu)
        return nullptr;
    void *w = live_window(v);
    void *wind = w && zgetfn(w, S("getwind")) ? object_method(w, S("getwind")) : nullptr;
    void *owner = wind && !object_isnogood(wind) ? wind : v;
    return reinterpret_cast<void *>(kiv_ptr_int(jmenu_popup(menu, owner, nullptr, x, y)));
}

} // namespace

void draw_badge(juce::Graphics &g, int width, int height, const char *colourName)
{
    // Both sides of the rectangle come from the width, so the badge stays round on an icon that is
    // not square. For 30 by 20 it starts at 18, 2 and is 9.9 across.
    const juce::Rectangle<float> r(0.6f * float(width), 0.1f * float(height), 0.33f * float(width),
                                   0.33f * float(width));
    g.setColour(kiv::graphics::theme_colour(colourName));
    g.fillEllipse(r);
    g.setColour(kiv::graphics::theme_colour("toolbar_background_active"));
    g.drawEllipse(r, 1.0f);
}

void draw_progress(juce::Graphics &g, int width, int height, double percent)
{
    const juce::Rectangle<float> r(0.1f * float(width), 0.725f * float(height), 0.8f * float(width), 4.0f);
    g.setColour(juce::Colour(0xFF87CEEBu).withAlpha(alpha_of(0.8)));
    g.fillRoundedRectangle(r, 2.0f);
    g.setColour(juce::Colour(0xFF00FFFFu).withAlpha(alpha_of(0.9)));
    // The fill is a share of the track, which is 0.8 of the width: at width 40 and 50 per cent it
    // covers 16 of 32. The percent is not clamped here; paint_scan_progress passes values below
    // 99.
    g.fillRoundedRectangle(r.withWidth(float(0.8 * width * percent / 100.0)), 2.0f);
}

void paint_over_icon(t_patcherview *v, kiv_symbol *cmd, juce::Graphics &g, int width, int height)
{
    if (!v || !cmd)
        return;
    if (cmd == S("openkivwindowsidebar"))
        paint_console_badge(v, g, width, height);
    else if (cmd == S("packagemanager")) {
        if (kiv::files::package_indicator())
            draw_badge(g, width, height, "toolbar_enabled_on");
    } else if (cmd == S("browser_plugin"))
        paint_scan_progress(g, width, height);
}

// Works in three steps: the hiding groups, the context groups that undo the hiding, then the
// patcher's lists. A command in "readonlypatcher_hidden" and "projecteditor" is hidden by the
// first step in a read-only abstraction, but shown again when that belongs to a project.
bool toolbar_command_visible(t_patcherview *v, kiv_symbol *name, kiv_atom_long lists)
{
    if (!v || !name)
        return false;
    const PatcherFacts f = facts_of(v->patcher);
    bool hidden = in_group("patchereditor_hidden", name);
    if (!hidden && f.readonly)
        hidden = in_group("readonlypatcher_hidden", name);
    if (!hidden && f.codegen)
        hidden = in_group("plexaeditor_hidden", name);
    if (!hidden && f.exporter)
        hidden = in_group("quixpatcher_hidden", name);
    // the context's own group shows a hidden command again
    if (hidden && f.readonly)
        hidden = !in_group("readonlypatcher", name);
    if (hidden && f.project)
        hidden = !in_group("projecteditor", name);
    if (hidden && f.device)
        hidden = !in_group("liveeditor", name);
    if (hidden && f.codegen) {
        // The class namespace picks the group; without one the name is just the prefix,
        // "plexaeditor_".
        const std::string group =
            std::string("plexaeditor_") + (f.classnamespace && f.classnamespace->name ? f.classnamespace->name : "");
        hidden = !in_group(group.c_str(), name);
    }
    if (hidden && f.exporter)
        hidden = !in_group("quixpatcher", name);
    // With lists 0 the answer rests on the groups alone, so a command that is merely excluded by
    // default still counts as visible.
    if (!lists)
        return !hidden;
    if (!hidden && !(f.codegen && f.exporter) && in_group("default_excluded", name))
        hidden = true;
    // Exclusions are looked up for shown commands and additions for hidden ones. A command in
    // "default_excluded" therefore appears once the patcher adds it, and an addition also brings
    // back one that the hiding groups removed.
    if (!hidden)
        return !in_list(jpatcher_get_toolbarexclusions(v->patcher), name);
    return in_list(jpatcher_get_toolbaradditions(v->patcher), name);
}

void add_toolbar_methods(kiv_class *c)
{
    struct Method {
        const char *name;
        kiv_method fn;
    } methods[] = {
        {"paintovericon", kmeth(m_paintovericon)},
        {"toolbarcommandvisible", kmeth(m_toolbarcommandvisible)},
        {"updatevisibletoolbarcommands", kmeth(m_updatevisibletoolbarcommands)},
        {"refreshtoolbars", kmeth(m_refreshtoolbars)},
        {"invalidatetoolbar", kmeth(m_invalidatetoolbar)},
        {"toolbarclick", kmeth(m_nothing)},
        {"atbclick", kmeth(m_nothing)},
        {"rawsave", kmeth(m_rawsave)},
        {"hasfocus", kmeth(m_hasfocus)},
        {"popupmenu", kmeth(m_popupmenu)},
    };
    for (const Method &m : methods)
        class_addmethod(c, m.fn, m.name, KIV_A_CANT, 0);
}

} // namespace kiv::patcherview
