/* The regular-expression object (class "kivpcre" in "nobox"): one compiled
   pattern (UTF-8, PCRE2 syntax) with an optional substitution template. It
   finds every non-overlapping match of a text and, with a template, builds
   the text with every match replaced. Its constructor and methods take C
   arguments and are reached by object_new / object_method or the functions
   below. One thread at a time uses an object; nothing is locked. */
#ifndef KIV_REGEXP_H
#define KIV_REGEXP_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

typedef struct kivpcre kivpcre;
struct kiv_atomarray;
struct kiv_string;

/* Numbered parts of one match: the whole match and up to 255 groups. */
#define KIVPCRE_MAXPARTS 256

/* Results of kivpcre_execute besides 0 and -1 (no pattern, no match): the
   negative error codes of PCRE2, among them these. */
#define KIVPCRE_ERR_MATCHLIMIT (-47) /* the match limit was reached */
#define KIVPCRE_ERR_DEPTHLIMIT (-53) /* the backtracking depth limit was reached */
#define KIVPCRE_ERR_HEAPLIMIT (-63)  /* backtracking memory ran out */
/* Backtracking bounds of every search, so that a hostile pattern fails in
   bounded time with one of the codes above. */
#define KIVPCRE_MATCH_LIMIT 10000000u
#define KIVPCRE_DEPTH_LIMIT 250000u

/* A new object; the pattern (may be null) is compiled as kivpcre_set does and
   the template (may be null) stored. Null when the object cannot be made. */
KIV_EXPORT kivpcre *kivpcre_new(const char *pattern, const char *substitution);
/* Method "set": compiles the pattern. On failure posts
   "PCRE compile error %s" for the object, keeps the old pattern and returns
   -1; 0 on success (the old pattern and its tables are released). */
KIV_EXPORT kiv_err kivpcre_set(kivpcre *x, const char *pattern);
/* Method "set_substitution_string": replaces the template (null: none). */
KIV_EXPORT kiv_err kivpcre_set_substitution_string(kivpcre *x, const char *text);
/* Method "execute": every match of the subject. 0 on success: *matches gets
   a new atom array (owning its objects) holding, for each match in order,
   the matched text as an atom (a number when it reads entirely as one, else
   a symbol) and, when the pattern has groups, an object atom with an array
   of the group texts; the caller frees it. With a template and a non-null
   `substituted`, *substituted gets a new string object with every match
   replaced by the expanded template ("%N" group N, "%%" a percent sign, "%0"
   nothing). -1 when no pattern is set or nothing matches, another negative
   code for a search error; the outputs are then null. */
KIV_EXPORT kiv_err kivpcre_execute(kivpcre *x, const char *subject, struct kiv_atomarray **matches,
                                   struct kiv_string **substituted);
/* Frees the object (object_free does the same). */
KIV_EXPORT void kivpcre_free(kivpcre *x);

/* Registers the class "kivpcre" with its methods "set",
   "set_substitution_string" and "execute". */
KIV_EXPORT void kivpcre_initclass(void);

KIV_END_DECLS

#endif
