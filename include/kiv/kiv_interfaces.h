/* Display labels of interface elements (undo transaction names, date names
   ...) from the element table, and the end of a JSON object in a text. */
#ifndef KIV_INTERFACES_H
#define KIV_INTERFACES_H

#include "kiv_hashtab.h"
#include "kiv_symbol.h"
#include "kiv_types.h"

KIV_BEGIN_DECLS

/* The label of an element of a category: 0 with *text the label's text, or
   -1 with *text the element's own text when the table, the category or the
   element is missing. */
KIV_EXPORT long interfaces_lookup(kiv_symbol *category, kiv_symbol *element, const char **text);
/* Installs the element table (category symbol -> hash table of element
   symbol -> label symbol), owned by the caller; null removes it. */
KIV_EXPORT void interfaces_setelementtable(kiv_hashtab *table);
/* Just past the closing brace of the object that starts the text, or null
   when the text does not start with "{" or ends first. Quotes switch
   strings on and off; a backslash escapes nothing. */
KIV_EXPORT const char *json_skipobject(const char *text);

KIV_END_DECLS

#endif
