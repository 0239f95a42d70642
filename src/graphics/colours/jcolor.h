// Interface colours by name: the one colour table (also the notifier that
// announces every change), its entries, links from object attributes to
// colours (reached by the colour they link), and the dictionary of every
// colour.
#pragma once

#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_object.h>

struct kiv_dictionary;

// A colour entry ("jcolor"); bit 0 of flags marks an entry with only the
// first colour. Entries live for the run: a new entry of a present name
// takes the old one's place by changing it in place.
struct kiv_jcolor {
    kiv_object ob;
    kiv_symbol *name;
    kiv_jrgba oncolor;
    kiv_jrgba offcolor;
    kiv_uint32 flags;
    kiv_symbol *label;    // interned texts, null when absent
    kiv_symbol *category;
};

enum { KIV_JCOLOR_SINGLE = 1 };

extern "C" {

// Registers "jcolor" and "jcolorlistener" and makes the table; a second call does nothing.
KIV_EXPORT void jcolor_init(void);
// The table object listeners attach to (made on first use).
KIV_EXPORT void *jcolor_table(void);
// The symbol of the table's change notice; its data is the colour's name.
KIV_EXPORT kiv_symbol *jcolor_changednotice(void);

KIV_EXPORT kiv_jcolor *jcolor_lookupentry(kiv_symbol *name);
// -1 for a name not in the table; else 0 with the first colour and (for a
// two-colour entry) the second.
KIV_EXPORT kiv_err jcolor_getcolor(kiv_symbol *name, kiv_jrgba *on, kiv_jrgba *off);
// Makes (or changes in place) the entry of that name; every component is
// limited to 0 ... 1 (not finite: 0). A null off colour makes it single-coloured.
KIV_EXPORT kiv_jcolor *jcolor_new(kiv_symbol *name, const kiv_jrgba *on, const kiv_jrgba *off, kiv_uint32 flags,
                                  const char *label, const char *category);
// Sets the first colour (limited as above) and announces the change, when the entry exists.
KIV_EXPORT void jcolor_setcolor(kiv_symbol *name, const kiv_jrgba *c);
// Announces a change of the colour: first to the attributes linked to it,
// then to every object attached to the table.
KIV_EXPORT void jcolor_announce(kiv_symbol *name);
// A colour from a list: fewer than 3 numbers give opaque black, 3 an alpha
// of 1, beyond 4 only 4 count; a float as is, a whole number / 255.
KIV_EXPORT void jcolor_fromatoms(kiv_atom_long ac, const kiv_atom *av, kiv_jrgba *c);
// Reads one colour element ("id", "oncolor", "offcolor", "flags", "label",
// "category"), enters it and announces it: the entry, or null without "id".
KIV_EXPORT kiv_jcolor *jcolor_fromdictionary(struct kiv_dictionary *d);

// Links the object's attribute to the colour: set at once when the colour
// exists, and again at every change of it.
KIV_EXPORT kiv_err jcolor_linkcolor(void *object, kiv_symbol *colorname, kiv_symbol *attrname);

// Every colour ("colors", sorted by name) and the default style's colours
// ("styledefaults"): a new dictionary, or null when the table is empty.
KIV_EXPORT struct kiv_dictionary *jcolor_getcolorsdictionary(void *unused);
// Writes that dictionary to the file: 0, -1 when it cannot be made, else the writer's error.
KIV_EXPORT kiv_err jcolor_exportcolors(const char *filename, short path);
}
