// Stand-ins for the parts the patcher calls before they exist; see patcher_seams.h.
#include "patcher/patcher_seams.h"

#include <initializer_list>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "patcher/patcher_private.h"

// No debugging switch yet: off.
bool loadbang_debugging_seam()
{
    return false;
}
