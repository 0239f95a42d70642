// The object palette's data: one entry per object class read from
// "obj-qlookup.json" (and the packages' own files), the palette categories
// built from it with a badge per category, the category filter the object
// browser runs, and the element labels read from "kivelements.json". All
// tables live until the process ends and are used on the main thread only,
// except the element table, which any thread reads.
#pragma once

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS

// Flag bits of an object entry's "flags".
enum {
    OBJDATA_FLAG_PALETTE = 1, // the entry has a "palette"
    OBJDATA_FLAG_PROVIDED = 2, // a provider's name (filter runs only)
    OBJDATA_FLAG_AUDIO = 8,   // a category it is listed under names audio
    OBJDATA_FLAG_VIDEO = 16   // a category it is listed under names video
};

// Options of a filter run.
enum { OBJDATA_FILTER_PROVIDERS = 2 };

// A category: its name and its object entries (dictionaries, not owned), in
// ascending order of "name" compared without regard to case.
typedef struct kiv_objcategory {
    kiv_symbol *name;
    kiv_linklist *entries;
} kiv_objcategory;

// Called for each candidate: non-zero accepts it. digest may be null.
typedef long (*objdata_filter_fn)(void *context, kiv_symbol *name, kiv_symbol *digest, kiv_atom_long flags,
                                  kiv_symbol *kind);

// The interfaces folder the palette's files are read from, 0 when none.
KIV_EXPORT short objdata_interfacesfolder(void);
// Reads the object data and builds the categories once: 0, or -1 when the
// interfaces folder or its "obj-qlookup.json" is missing (later calls give
// the first call's result).
KIV_EXPORT kiv_err objdata_init(void);
// The object data (class name -> entry), or null while none is loaded.
KIV_EXPORT kiv_dictionary *objdata_get(void);
// The category table (category symbol -> kiv_objcategory *), or null.
KIV_EXPORT kiv_hashtab *objdata_categories(void);

// A new table (category symbol -> kiv_objcategory *) of the entries the
// filter accepts, freed with objdata_freecategories; null when no object
// data is loaded. With OBJDATA_FILTER_PROVIDERS each provider object is asked
// "execute" and "getlabel" for names of its own.
KIV_EXPORT kiv_hashtab *objdata_filtercategories(objdata_filter_fn fn, void *context, long options,
                                                 long providercount, void **providers);
KIV_EXPORT void objdata_freecategories(kiv_hashtab *categories);
// Whether a goes before b: "Basic" before every other, else the names in
// byte order; a strict order (never a before itself).
KIV_EXPORT int objdata_categoryorder(const kiv_objcategory *a, const kiv_objcategory *b);

// 1 when the category lists an entry of that name, else 0.
KIV_EXPORT long objdata_ismemberofcategory(kiv_symbol *objectname, kiv_symbol *category);
// The badge stored for the category ("setbadgeforcategory"), or null.
KIV_EXPORT kiv_symbol *objdata_getcategorybadge(kiv_symbol *category);
// "addobjecttocategory": a listed object joins a listed category.
KIV_EXPORT void objdata_addobjecttocategory(kiv_symbol *objectname, kiv_symbol *category);

// Reads "kivelements.json" once and installs its labels for
// interfaces_lookup; 0, or -1 without an interfaces folder.
KIV_EXPORT kiv_err objdata_elements_init(void);

// Registers "obc_objectinfo" (name space "nobox").
KIV_EXPORT kiv_err obc_objectinfo_classinit(void);
// A new "obc_objectinfo" for an entry of the object data and a drag role
// (null: "object"), or null.
KIV_EXPORT void *obc_objectinfo_new(kiv_dictionary *entry, kiv_symbol *dragrole);

KIV_END_DECLS
