// Stand-ins for the patcher view calls of the named boxes; see
// named_box_seams.h.
#include "objects/named_box_seams.h"

// No views yet: no box to place.
void named_box_insert_seam(void *, const char *, kiv_rect)
{
}
