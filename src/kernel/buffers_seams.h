// Calls of the buffer, text and typed-call layer into layers not built yet
// (attributes, dictionaries, version texts, text substitution). Each is
// a minimal stand-in until its layer exists; buffers_seams.cpp holds them all.
#pragma once

#include <kiv/kiv_class.h>

#include <cstdint>

// object_attr_getvalueof: the attribute's value as new atoms. Until attributes
// exist: -1, nothing allocated.
kiv_err kiv_attr_getvalueof_seam(void *obj, kiv_symbol *attrname, kiv_atom_long *ac, kiv_atom **av);

// A dictionary-taking class (class flag 4) made from typed arguments
// (object_dictionary_fromnewargs and the "#D" binding). Until dictionaries
// exist: null.
void *kiv_object_new_dictionary_seam(kiv_class *c, kiv_atom_long ac, kiv_atom *av, long flags);

// The new-object dispatch of a constructor entry with typed arguments. Until the
// objects layer exports it: gimme constructors and constructors without codes.
void *kiv_object_new_dispatch_seam(kiv_class *c, kiv_messlist *ctor, kiv_atom_long ac, kiv_atom *av);

// The version parser of the files layer: major, minor, patch and the optional
// pre-release and build texts (empty when absent). False when the text is no version.
struct KivSemver {
    int64_t major = 0, minor = 0, patch = 0;
    char pre[128] = {0};
    char build[128] = {0};
};
bool kiv_semver_parse_seam(const char *text, KivSemver *out);
// Compares two optional version text parts: -1, 0 or 1 (as strcmp; absent is null).
int kiv_semver_compare_strings_seam(const char *a, const char *b, bool prerelease);

// string_substitute_text of the widget kit: a new sysmem text with every
// occurrence of find replaced by repl (letters case-free when nocase); null
// when memory fails.
char *kiv_string_substitute_text_seam(const char *text, const char *find, const char *repl, bool nocase);
