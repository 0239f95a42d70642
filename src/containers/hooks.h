// What the containers ask of the rooms above them. A hook starts as the
// containers' answer while the room that gives it has not started; that room
// fills it at start-up (kernel_init fills them before the kernel's list runs).
// Hooks are read without a lock: each is filled before any thread but the
// starting one can ask it.
#pragma once

#include <kiv/kiv_types.h>

#include <cstddef>

struct kiv_dictionary;

namespace kiv {

struct ContainerHooks {
    // The patcher: whether x is one (the current patcher "#P" gives the
    // prototypes of the dictionaries made while it is built); the document
    // being loaded, or null; and whether a document's dictionaries are in the
    // modern-UI form (null: the one being loaded; 1 when there is none).
    kiv_atom_long (*is_patcher)(void *x);
    kiv_dictionary *(*loading_document)();
    kiv_atom_long (*dictionary_modernui)(kiv_dictionary *d);
    // The files layer: the full name of a file in a folder into buf (size
    // bytes), 0; non-zero when it has none.
    kiv_err (*file_fullname)(short path, const char *name, char *buf, size_t size);
    // The "yaml" class (in "nobox") of the outside YAML library, registered
    // when the dictionaries first read or write YAML: 0, non-zero when it
    // cannot be.
    kiv_err (*yaml_classinit)();
    // Debug statistics: a whole-number statistic published on the debug
    // object while it exists and debug statistics are on.
    void (*debug_statistic)(const char *name, kiv_atom_long value);
};

extern ContainerHooks container_hooks;

} // namespace kiv
