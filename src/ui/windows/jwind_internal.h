// The window object "jwind" as its own files see it: the instance record,
// the operations the window list and the window messages share, and the
// class-inits of its three files.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_types.h>

#include <cstdint>

namespace kiv::windows {

class KivTopLevelWindow;

constexpr int kPendingFlags = 20;

struct t_jwind {
    kiv_object ob;
    KivTopLevelWindow *topwindow;
    void *assoc;
    void *commandtarget;
    kiv_int32 refcount;
    kiv_symbol *pendingflags[kPendingFlags];
    kiv_atom pendingrect[4];
    kiv_int32 pendingflagcount;
    void *repaintqelem;
    char pendingrectkind;
    char hasmenu;
    char active;
    kiv_int32 contentconstraint[4];
    // the window's style as the attributes set it
    char floating, notitle, zoom, closable, minimisable, hud;
    char making;      // the window is being made (its style is read then)
    char batch;       // a batch of changes is open: rebuilds wait
    char rebuildwanted;
    kiv_int32 rebuilds; // rebuilds done
    kiv_int32 minsize[2]; // the content's minimum width and height (50 unless constrained)
    uint64_t assocserial;
};

// A live jwind, or null.
t_jwind *jwind_cast(void *x);
bool jwind_live(t_jwind *x);
// Whether the assoc is set and still the object it was.
bool jwind_assoc_live(t_jwind *x);
// Rebuilds the native window, or marks it wanted while a batch is open.
void jwind_rebuild(t_jwind *x);
void jwind_begin_batch(t_jwind *x);
void jwind_end_batch(t_jwind *x);
// The close protocol: 0 closed or hidden, -1 refused or cancelled.
long jwind_close(t_jwind *x);
// An attribute of the jwind as a whole number (0 when unreadable).
long jwind_getlong(t_jwind *x, const char *name);
void jwind_setlong(t_jwind *x, const char *name, long v);
// The window's size limits (minimum width, height, maximum width, height).
void jwind_limits(t_jwind *x, int *out);
void jwind_setlimits(t_jwind *x, const int *limits);

// The jwind of a toolkit top-level window, or null.
t_jwind *jwind_of_window(void *toplevel);

// Class-inits of the list and message files, called by the class's own.
void jwind_list_register(kiv_class *c);
void jwind_messages_register(kiv_class *c);

} // namespace kiv::windows
