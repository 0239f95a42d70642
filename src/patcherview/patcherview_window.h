// The view's side of its window's frame: the drawer controller it keeps and
// the drawer messages.
#pragma once

#include <kiv/kiv_class.h>

struct t_patcherview;

namespace kiv::patcherview {

void add_window_methods(kiv_class *c);
// Frees what the window side made for the view.
void free_window_parts(t_patcherview *v);

} // namespace kiv::patcherview
