// The toolbar, toolbar-item, toolbar-group, control and command-group
// records, and the interface file's readers the toolbar file shares.
#pragma once

#include "ui/menus/interface.h"

#include <kiv/kiv_object.h>

#include <string>
#include <vector>

struct kiv_dictionary;

struct kiv_toolbaritem {
    kiv_object ob;
    kiv_symbol *name;
    kiv_jcommand *command;
    kiv_jmenu *menu;
    kiv_jcontrol *control;
    kiv_symbol *dragrole;
};

struct kiv_toolbar {
    kiv_object ob;
    kiv_symbol *id;
    std::vector<kiv_toolbaritem *> *items;
    kiv_atom_long flags;
};

struct kiv_toolbargroup {
    kiv_object ob;
    kiv_symbol *id;
    kiv_symbol *sides[4]; // "toolbar", "toptoolbar", "lefttoolbar", "righttoolbar"
};

struct kiv_jcontrol {
    kiv_object ob;
    kiv_symbol *id, *label, *classname, *updatemessage, *target, *extra;
    kiv_atom_long length, minlength;
    double initial, min, max;
    kiv_symbol *enabler;
    kiv_jcommand *enablercommand; // looked up on first use
    kiv_symbol *color;
    kiv_atom_long flags;
};

struct kiv_jcommandgroup {
    kiv_object ob;
    kiv_symbol *id;
    std::vector<kiv_symbol *> *commands;
};

namespace kiv::menus {

// A list of names of an element: key + "_runtime" (an array only), key +
// "_runtime_windows", the key, key + "_windows"; the first present wins.
std::vector<kiv_symbol *> interface_names(kiv_dictionary *d, const std::string &key);
kiv_symbol *interface_sym(kiv_dictionary *d, const char *key);
kiv_atom_long interface_long(kiv_dictionary *d, const char *key, kiv_atom_long fallback);
double interface_float(kiv_dictionary *d, const char *key, double fallback);

// The readers of the file's elements (toolbar.cpp); each enters its object
// in its table by name, replacing an earlier one.
void control_fromdictionary(kiv_dictionary *d);
void commandgroup_fromdictionary(kiv_dictionary *d);
void toolbar_fromdictionary(kiv_dictionary *d);
void toolbargroup_fromdictionary(kiv_dictionary *d);

kiv_err toolbar_classinit();

} // namespace kiv::menus
