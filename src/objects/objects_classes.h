// The class-inits of the built-in object classes (each registers its
// classes once), and the constructors that the legacy creator calls.
#pragma once

#include <kiv/kiv_types.h>

void operators_initclass();
void print_initclass();
void abs_initclass();
void accum_initclass();
void active_initclass();
void bag_initclass();
void bangbang_initclass();
void change_initclass();
void closebang_initclass();
void expr_initclass();
void gate_initclass();
void grab_initclass();
void if_initclass();
void int_initclass();
void switch_initclass();
void stripnote_initclass();
void random_initclass();
void float_initclass();
void swap_initclass();
void route_initclass();
void select_initclass();
void pack_initclass();
void send_initclass();
void value_initclass();
void thispatcher_initclass();
void pcontrol_initclass();
void pvar_initclass();
void key_initclass();
// "menubar" with "mbitem" and "mbreceiver" (menubar.cpp).
void menubar_initclass();
// "loadbang" and "freebang" (loadbang.cpp).
void loadbang_initclass();
void freebang_initclass();

void *float_new(double f);
void *swap_new(kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void *fswap_new(kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void *stripnote_new();
void *select_new(kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void *thispatcher_new();
void *opened_new(kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
void *picture_new();
