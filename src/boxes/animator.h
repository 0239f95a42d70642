// The patcher animator (jpatcheranimator.cpp): an object asks to be animated
// for a duration and is sent "animate" (argument, fraction, done) about every
// 33 ms, last with 1.0 and done 1.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

extern "C" {
// The patcher's animator, made on first use and kept as long as the patcher.
KIV_EXPORT void *jpatcher_getanimator(void *patcher);
KIV_EXPORT void *jpatcheranimator_new(void *patcher);
KIV_EXPORT void jpatcheranimator_free(void *animator);
KIV_EXPORT void jpatcheranimator_add(void *animator, void *object, void *argument, double duration);
// -1 when the entry animates the object (the test its animations are pruned with).
KIV_EXPORT kiv_atom_long jpatcheranimator_matchobject(void *entry, void *object);
// Removes every animation of the object; no call is made for them.
KIV_EXPORT void jpatcheranimator_cancel(void *animator, void *object);
KIV_EXPORT kiv_atom_long jpatcheranimator_stepentry(void *entry, void *animator);
KIV_EXPORT void jpatcheranimator_tick(void *animator);
// The running animations.
KIV_EXPORT kiv_atom_long jpatcheranimator_count(void *animator);
KIV_EXPORT kiv_err jpatcheranimator_initclass(void);
}
