// Calls of the XML tree into parts that are not built yet (class attributes,
// the search path and collectives, file dialogs). Each is a minimal stand-in
// until its part takes its place; xmltree_seams.cpp holds them all.
#pragma once

#include <kiv/kiv_class.h>

#include <cstddef>

namespace kiv::xml {

// One offset attribute of a node class.
struct AttrDesc {
    const char *name;
    const char *type;  // "atom", "symbol", "object", "long"
    size_t offset;     // of the field in the record (unused when get is given)
    kiv_method get;    // custom getter, or null
    kiv_method set;    // custom setter, or null
};

// Adds the offset attributes to the class (class_addattr of the attribute
// layer). Until attributes exist: nothing.
void addattributes_pending(kiv_class *c, const AttrDesc *attrs, size_t count);

// Finds a file by name for "read" (name encoding fix, collectives, project,
// search path): the name to open and its path id. An existing file named by a
// full or relative path is taken as it is, with path id 0.
bool locatefile_pending(const char *name, char *found, size_t size, short *path);

// The open and save dialogs of the files layer; false when cancelled.
bool open_dialog_pending(char *name, size_t size, short *path);
bool saveas_dialog_pending(const char *defaultname, char *name, size_t size, short *path);

} // namespace kiv::xml
