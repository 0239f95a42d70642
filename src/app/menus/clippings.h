// The snippets and clippings submenus: the packages' "clippings" and
// "snippets" folders (the user's own snippets first among the latter), one
// submenu per folder, filtered by the kind of file the menu pastes.
#pragma once

#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS
struct kiv_hashtab;
// Which kind's cache a listing makes anew.
enum { KIV_CLIPPINGS_BOX = 0, KIV_CLIPPINGS_DSP = 1, KIV_CLIPPINGS_TRQ = 2 };
// Lists the folders into the menu: each folder's submenu (made once, kept
// under its key) is filled anew, its entries recorded in the cache.
KIV_EXPORT void clippings_buildmenu(kiv_jmenu *menu, kiv_jcommand *command, struct kiv_hashtab **cache,
                                    kiv_jmenu_filefilter filter, kiv_symbol *kind);
// "listclippings_box", "listclippings_dsp.plexa", "listclippings_trq.plexa".
KIV_EXPORT void clippings_list(int kind, kiv_jmenu *menu, kiv_jcommand *command);
// The kinds' filters: non-zero leaves the file out.
KIV_EXPORT kiv_atom_long clippings_boxfilter(kiv_uint32 type, const char *name, short path);
KIV_EXPORT kiv_atom_long clippings_dspfilter(kiv_uint32 type, const char *name, short path);
KIV_EXPORT kiv_atom_long clippings_trqfilter(kiv_uint32 type, const char *name, short path);
// A snippet file's kind: its patcher's "snippetinfo" "type", or the empty
// symbol when any of these is missing.
KIV_EXPORT kiv_symbol *snippet_getkind(const char *name, short path);
// A kind's cache (tests), and forgetting the caches (tests).
KIV_EXPORT struct kiv_hashtab *clippings_test_cache(int kind);
KIV_EXPORT void clippings_test_forget(void);
KIV_END_DECLS
