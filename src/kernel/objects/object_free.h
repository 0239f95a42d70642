// Freeing objects from inside the kernel: freeobject's steps for containers
// that free the values they own, without the exported call (object_free's,
// and the steps both take, are in kernel/builtin.h).
#pragma once

#include "kernel/builtin.h"
#include "kernel/objects/class_private.h"
#include "kernel/objects/method_gen.h"
#include "kernel/objects/objlive.h"
#include "kernel/objects/pending.h"
#include "kernel/objects/registration_private.h"
#include "system/sysmem_slab.h"

#include <kiv/kiv_object.h>
#include <kiv/kiv_types.h>

#include <atomic>
#include <cstdint>

// (freeobject_if_valid is in kernel/builtin.h)
