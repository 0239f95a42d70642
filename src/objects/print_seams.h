// A call of the "print" box into a part not built yet: the console sidebar
// of a patcher view. It lives in print_seams.cpp.
#pragma once

// Has the console of a view's sidebar show only the object's lines.
void print_sidebar_show_seam(void *sidebar, void *object);
