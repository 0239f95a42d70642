// The stand-in for the part the "print" box calls before it exists; see
// print_seams.h.
#include "objects/print_seams.h"

// No console sidebar yet.
void print_sidebar_show_seam(void *, void *)
{
}
