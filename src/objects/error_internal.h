// Internals of the error relay that tests look at.
#pragma once

#include <kiv/kiv_error.h>

KIV_BEGIN_DECLS
// Entries in the subscriber list, dead ones not yet dropped included.
KIV_EXPORT kiv_atom_long error_subscriber_entries(void);
// Registers the box class "error".
KIV_EXPORT void error_initclass(void);
KIV_END_DECLS

// Atoms of a relayed message, the name atom included.
constexpr kiv_atom_long kErrorRelayAtoms = 257;
