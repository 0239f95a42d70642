// The interface definition file, themes, toolbar, control and command-group
// definitions: what the rooms above (the application, the windows) call.
#pragma once

#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_jmenu.h>

struct kiv_dictionary;
typedef struct kiv_toolbar kiv_toolbar;
typedef struct kiv_toolbaritem kiv_toolbaritem;
typedef struct kiv_toolbargroup kiv_toolbargroup;
typedef struct kiv_jcontrol kiv_jcontrol;

extern "C" {

// ---- the interface definition file ----

// Reads one interface file: 0 when read and processed (also when the file is
// neither JSON nor text: nothing is read); -1 when it or its folder cannot
// be found; the reader's error when it cannot be parsed; non-zero when it
// holds no "interface" dictionary.
KIV_EXPORT kiv_err jmenu_interface_fromfile(const char *name, short path);
// The "interface" dictionary of the last file read (kept for the run), or null.
KIV_EXPORT struct kiv_dictionary *jmenu_interface_get(void);
// The folder "interfaces": in the support folder, the application's folder,
// the support folder's "support", then along the search path; 0 when nowhere.
KIV_EXPORT short jmenu_interfacesfolder(void);

// ---- themes ----

// Registers "themecolor", lists the "themes" folder of the interfaces
// folder, reads "default.kivtheme" and defines the "colortheme" preference.
KIV_EXPORT void jcolor_loadthemes(short interfaces);
// Reads a theme file and applies its colours, then its style defaults: the
// reader's error; non-zero without "styledefaults" (colours applied); else 0.
KIV_EXPORT kiv_err jcolor_loadtheme(const char *name, short path);
// Writes every colour to a theme file of the folder: a bare name only
// (others refused with an error); -1 when there is nothing to write.
KIV_EXPORT kiv_err jcolor_savetheme(const char *name, short path);
// The theme names found, in folder order, and the current one.
KIV_EXPORT kiv_atom_long jcolor_getthemenames(kiv_symbol ***names);
KIV_EXPORT kiv_symbol *jcolor_getcurrenttheme(void);

// ---- toolbars, controls and command groups ----

KIV_EXPORT kiv_toolbar *toolbar_lookup(kiv_symbol *name);
KIV_EXPORT kiv_toolbargroup *toolbargroup_lookup(kiv_symbol *name);
KIV_EXPORT kiv_jcontrol *jcontrol_lookup(kiv_symbol *name);
// The command symbol of a control's enabler, or null (for callers that want
// the command a control follows rather than the definition).
KIV_EXPORT kiv_symbol *jcontrol_lookupcommand(kiv_symbol *name);
// The toolbar of a side (0 "toolbar", 1 "toptoolbar", 2 "lefttoolbar", 3
// "righttoolbar"): a name that is no group is the toolbar of side 0.
KIV_EXPORT kiv_toolbar *toolbargroup_gettoolbar(kiv_symbol *name, kiv_atom_long side);
KIV_EXPORT kiv_err toolbar_appenditem(kiv_toolbar *toolbar, kiv_symbol *name);
KIV_EXPORT kiv_atom_long toolbar_getitemcount(kiv_toolbar *toolbar);
KIV_EXPORT kiv_toolbaritem *toolbar_getitem(kiv_toolbar *toolbar, kiv_atom_long index);
KIV_EXPORT kiv_atom_long toolbar_getflags(kiv_toolbar *toolbar);
// An item's parts: its command, menu, control (each may be null).
KIV_EXPORT kiv_jcommand *toolbaritem_getcommand(kiv_toolbaritem *item);
KIV_EXPORT kiv_jmenu *toolbaritem_getmenu(kiv_toolbaritem *item);
KIV_EXPORT kiv_jcontrol *toolbaritem_getcontrol(kiv_toolbaritem *item);
KIV_EXPORT kiv_symbol *toolbaritem_getname(kiv_toolbaritem *item);
KIV_EXPORT kiv_symbol *toolbaritem_getlabel(kiv_toolbaritem *item);
// Asks the item's command "updatecommand": enabled (unchanged without an
// answer) and on state; nothing without a command.
KIV_EXPORT void toolbaritem_getstate(kiv_toolbaritem *item, void *target, kiv_atom_long *on, kiv_atom_long *enabled);
KIV_EXPORT void toolbaritem_click(kiv_toolbaritem *item, void *owner, void *target, kiv_atom_long openmenu,
                                  kiv_atom_long x, kiv_atom_long y);
// A control definition's fields.
struct kiv_jcontrol_info {
    kiv_symbol *id, *label, *classname, *updatemessage, *target, *extra, *enabler, *color;
    kiv_atom_long length, minlength, flags;
    double initial, min, max;
};
KIV_EXPORT kiv_err jcontrol_getinfo(kiv_jcontrol *control, struct kiv_jcontrol_info *info);
// A command's name (null for null).
KIV_EXPORT kiv_symbol *jcommand_getname(kiv_jcommand *command);
// A command's caption (the text its toolbar item shows while not toggled),
// null when it has none; setting null leaves it with none.
KIV_EXPORT kiv_symbol *jcommand_getcaption(kiv_jcommand *command);
KIV_EXPORT void jcommand_setcaption(kiv_jcommand *command, kiv_symbol *caption);
// A command group's command names: their count, and the names through names.
KIV_EXPORT kiv_atom_long jcommandgroup_getcommands(kiv_symbol *id, kiv_symbol ***names);
}
