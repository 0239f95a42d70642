// Calls of the "print" box into parts not built yet: the bubble shown at a
// box (the widget kit's popup) and the console sidebar of a patcher view.
// All of them live in print_seams.cpp.
#pragma once

// A bubble holder, shown with text at the box in the view, and freed.
void *print_bubble_new_seam();
void print_bubble_show_seam(void *bubble, void *box, void *view, const char *text);
void print_bubble_free_seam(void *bubble);
// Has the console of a view's sidebar show only the object's lines.
void print_sidebar_show_seam(void *sidebar, void *object);
