// The embedded patcher box "bpatcher": its record and what the box room and
// its tests read of it.
#pragma once

#include <kiv/kiv_jbox.h>

struct kiv_bpatcher {
    kiv_jbox box;
    kiv_symbol *name;      // the patcher file; "<none>" when empty
    void *contained;       // the patcher shown, or null
    kiv_uint32 argc;
    kiv_atom args[256];
    void *prev_stacked;    // what "#BP" was bound to before this box
    kiv_uint32 ready;      // notifications wait for the end of construction
    double bgcolor[4];
    unsigned short loaded_from_file;
    short path;
    char embed;
    char has_patcher;
    kiv_uint32 filetype;
    void *extracted_outer; // the outer patcher an extraction keeps alive
    char extract;
};

// The most atoms "args" keeps.
constexpr kiv_uint32 kBpatcherMaxArgs = 256;

kiv_err bpatcher_classinit();
// The ten atoms a patcher loaded into the box gets: the loader's next
// instance number, then the first nine arguments, the missing ones 0.
KIV_EXPORT void bpatcher_argvector(kiv_bpatcher *x, kiv_atom out[10]);
