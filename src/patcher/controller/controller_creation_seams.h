// Stand-ins for recording the creation and removal of boxes, until the
// controller's own creating and removing commands take their place
// (controller_creation_seams.cpp).
#pragma once

#include "patcher/controller/jpatchercontroller.h"

struct kiv_linklist;

// Puts on list the invocations that make the boxes again as they are now,
// the boxes before their cords (at the front of the list when front).
void controller_recordrecreation_seam(kiv_jpatchercontroller *c, kiv_linklist *list, bool front,
                                      kiv_atom_long flags, kiv_atom_long ac, kiv_atom *av);
// The invocation that removes the boxes (named by reference), or null.
kiv_invocation *controller_recordremoval_seam(kiv_jpatchercontroller *c, kiv_atom_long ac, kiv_atom *av);
// Removes the boxes and their cords, recorded in the open transaction. 0, or -1.
kiv_atom_long controller_removeboxes_seam(kiv_jpatchercontroller *c, kiv_atom_long ac, kiv_atom *av);
// The steps after the patcher made the boxes it collected: select (16),
// bring to front (1), move to the paste point (4), and unless 512, the
// recording of their removal (undo) and recreation (redo). -1 when none.
kiv_atom_long controller_postcreation_seam(kiv_jpatchercontroller *c, kiv_atom_long flags);
// The stand-in messages the recorded invocations send.
void controller_creation_seams_register(struct kiv_class *k);
