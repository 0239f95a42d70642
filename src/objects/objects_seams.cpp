// Stand-ins for the object box's services to the built-in objects; see
// objects_seams.h.
#include "objects/objects_seams.h"

bool objects_box_text_seam(void *, char *text, size_t size)
{
    if (text && size)
        text[0] = 0;
    return false;
}
