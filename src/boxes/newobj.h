// The object box record and the calls between the object box's files.
#pragma once

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_jbox.h>

#include "containers/record_out.h"

struct kiv_newobj {
    kiv_jbox box;      // its text atoms are the box text
    double bgcolor[4]; // the fill colour
};

// The "valueof" settings of an object box's record, lent to the parameter
// record made for its inner object while the restore sets the object's
// parameter mode: read in place and never changed; the record that reads
// them sets read. Per thread, the innermost lending first.
struct NewobjLentSettings {
    void *owner;
    kiv_dictionary *settings;
    bool read;
    NewobjLentSettings *outer;
};
extern constinit __attribute__((tls_model("initial-exec"))) thread_local NewobjLentSettings *newobj_lent_settings;

kiv_class *newobj_class();
// Registers "newobj" and its alias "newex".
kiv_err newobj_classinit();
// The text field's margins: 4 each side, 6 above and below when the patcher
// makes tall object boxes.
void newobj_updatetextmargins(kiv_newobj *x, void *patcher);
// The end of editing: keep, re-create or replace the object (newobj_save.cpp).
void newobj_enter(kiv_newobj *x);
// The inner object's saved state: written into the box record, and restored
// when the box is made again.
void newobj_jsave(kiv_newobj *x, kiv::dict::RecordOut &d);
// The class's "jsave": newobj_jsave into d.
void *newobj_m_jsave(kiv_newobj *x, kiv_dictionary *d);
void newobj_restore(kiv_newobj *x, kiv_dictionary *d);
KIV_BEGIN_DECLS
// A load through a class name space is running (UI class names typed into
// object boxes then stay object boxes).
KIV_EXPORT void newobj_namespaceload(int delta);
KIV_END_DECLS
// The substitution table of first words, and the application's
// "definesubstitution" name text...
kiv_hashtab *newobj_substitutions();
void newobj_definesubstitution(kiv_atom_long ac, kiv_atom *av);
