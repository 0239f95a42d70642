// What the object category box needs of the object palette's data: the
// category query, the category order and the object-info objects. The
// palette's data fills it at start-up; until then "performfilter" posts an
// error and changes nothing.
#pragma once

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_symbol.h>

struct ObcPaletteData {
    // A new table from category names to lists (linklists) of entry
    // dictionaries, each with "name" and "digest"; null when nothing matches.
    // The box frees it (and its lists and dictionaries) with object_free.
    kiv_hashtab *(*query)(void *a, void *b, void *c, void *d, void *e);
    // Nonzero when category a sorts before category b (a strict order).
    int (*before)(kiv_symbol *a, kiv_symbol *b);
    // A new "obc_objectinfo" for one entry (its name, the drag role
    // "object", its digest and the dictionary), or null.
    void *(*objectinfo_new)(kiv_dictionary *entry);
    // The entry list a table value holds (null: the value is the list).
    kiv_linklist *(*entries)(void *value);
    // Frees the query's table (null: object_free).
    void (*release)(kiv_hashtab *table);
};

// Installs the palette's data (null: none). The box reads it on each rebuild;
// its class-init installs the object palette's own data when none is set.
void obc_set_palette_data(const ObcPaletteData *data);
