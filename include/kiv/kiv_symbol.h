/* Symbols: interned names, one record per text, compared by pointer and never freed. */
#ifndef KIV_SYMBOL_H
#define KIV_SYMBOL_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

/* The unique symbol of a text. A text of 32767 characters or more is cut to its first
   32767. With contexts in use, a name "---x" (fourth character not '-') becomes the
   three context digits followed by "x". A null name gives the empty symbol. Returns
   null only when memory is exhausted. Builds the table on first use if start-up has
   not. Any thread. */
KIV_EXPORT kiv_symbol *gensym(const char *name);

/* Builds the symbol table and fills the common-symbol table; later calls do nothing. */
KIV_EXPORT void symboltable_init(void);

/* Posts "<n> static symbols" and returns the static slots plus the run-time symbols. */
KIV_EXPORT kiv_atom_long symboltable_count(void);

/* 1 when a's text sorts before b's or equals it (unsigned bytes), else 0. This is not a
   strict order: do not hand it to a sort that needs one. */
KIV_EXPORT int symbol_compare(kiv_symbol *a, kiv_symbol *b);

/* Context numbering of "---" names. utils_usecontext turns it on or off and returns the
   previous setting. utils_setcontext stores the last three decimal digits of n (the
   first argument is unused); utils_getcontextnumber reads them back as a number. */
KIV_EXPORT int utils_usecontext(int flag);
KIV_EXPORT int utils_contextinuse(void);
KIV_EXPORT void utils_setcontext(void *unused, kiv_atom_long n);
KIV_EXPORT int utils_getcontextnumber(void);

/* The well-known compiled-in symbols, valid before start-up. */
KIV_EXPORT kiv_symbol *kiv_sym_int(void);
KIV_EXPORT kiv_symbol *kiv_sym_float(void);
KIV_EXPORT kiv_symbol *kiv_sym_bang(void);
KIV_EXPORT kiv_symbol *kiv_sym_list(void);
KIV_EXPORT kiv_symbol *kiv_sym_set(void);
KIV_EXPORT kiv_symbol *kiv_sym_in1(void);
KIV_EXPORT kiv_symbol *kiv_sym_in2(void);
KIV_EXPORT kiv_symbol *kiv_sym_ft1(void);
KIV_EXPORT kiv_symbol *kiv_sym_assist(void);
KIV_EXPORT kiv_symbol *kiv_sym_anything(void);
KIV_EXPORT kiv_symbol *kiv_sym_dblclick(void);
KIV_EXPORT kiv_symbol *kiv_sym_update(void);
KIV_EXPORT kiv_symbol *kiv_sym_symbol(void);
KIV_EXPORT kiv_symbol *kiv_sym_monitor(void);
KIV_EXPORT kiv_symbol *kiv_sym_empty(void); /* the empty symbol: "no symbol" throughout */
KIV_EXPORT kiv_symbol *kiv_sym_a(void);
KIV_EXPORT kiv_symbol *kiv_sym_b(void);
KIV_EXPORT kiv_symbol *kiv_sym_c(void);
KIV_EXPORT kiv_symbol *kiv_sym_d(void);
KIV_EXPORT kiv_symbol *kiv_sym_e(void);
KIV_EXPORT kiv_symbol *kiv_sym_f(void);

KIV_END_DECLS

#endif
