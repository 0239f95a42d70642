// The tabs a patcher shows its subpatchers on: one tab object per subpatcher
// whose "showontab" is set, in the order they joined, and the patcher's own
// tab first while "showrootpatcherontab" is set and it has others. A tab
// object ("jpatchertab") has "tabpatcher" (the patcher it shows) and
// "tabname" (that patcher's title, else its name, else "Untitled"). Main
// thread only.
#pragma once

#include <kiv/kiv_export.h>

#include <vector>

// The patcher's tab objects in order; none for a patcher without tabs.
KIV_EXPORT std::vector<void *> jpatcher_tabs(void *patcher);
// The patcher whose tabs show this one, or null.
KIV_EXPORT void *jpatcher_tabowner(void *patcher);
