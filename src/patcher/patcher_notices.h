// A patcher's first notice (obtrusive error) as the window's message bar reads
// it: the sender and owner only while they still live.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include <cstdint>
#include <string>

struct PatcherNotice {
    void *object = nullptr; // the sender, null when it is gone or there was none
    uint64_t serial = 0;    // its live-object serial
    void *owner = nullptr;
    kiv_atom_long param = 0;
    std::string message, linktext, hyperlink;
    kiv_symbol *dontshowid = nullptr;
};

// Fills out with the first notice of the patcher; false (out cleared) when it has none.
KIV_EXPORT bool jpatcher_firstnotice(void *patcher, PatcherNotice *out);
