// The patcher's answers to the lower rooms' hooks.
#pragma once

// Fills the kernel's and the containers' hooks that the patcher answers (start-up).
void patcher_fill_hooks();
