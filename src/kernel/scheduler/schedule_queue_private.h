// Kernel-internal view of the schedule queues.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_types.h>

// The queue clock's function: delivers at most 32 items; returns the number
// delivered.
extern "C" KIV_EXPORT kiv_atom_long schedule_queue_drain(kiv_schedqueue *q);
