// Stand-ins for the parts the "print" box calls before they exist; see
// print_seams.h.
#include "objects/print_seams.h"

// No windows yet: there is no bubble to show.
void *print_bubble_new_seam()
{
    return nullptr;
}

void print_bubble_show_seam(void *, void *, void *, const char *)
{
}

void print_bubble_free_seam(void *)
{
}

// No console sidebar yet.
void print_sidebar_show_seam(void *, void *)
{
}
