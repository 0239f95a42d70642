// A minimal stand-in for the outside box class "comment": a text box.
#pragma once

#include <kiv/kiv_types.h>

// Registers "comment" in the "box" name space (once).
kiv_err comment_classinit();
