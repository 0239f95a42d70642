/* JSON text: the kernel classes "jsonreader" and "jsonwriter" (in "nobox"),
   made by name with object_new and driven with object_method.

   "jsonreader":
     "parse" (reader, text, kiv_atom *result) and "parse_len" (reader, text,
     length, kiv_atom *result): 0 with an object atom holding a new
     dictionary (top-level object) or atom array (top-level array), owned by
     the caller; -1 on any error. Parsed dictionaries are read-only.
     "errorstring" (reader, text, char *buffer): the last parse's error with
     its line, character and an excerpt of the text ("error: none" after a
     success), in a buffer of at least KIV_JSON_ERRORSTRING_SIZE bytes.
   "jsonwriter":
     "writedictionary" (writer, dict), "writeatomarray" (writer, array),
     "writeatom" (writer, const kiv_atom *): append the value's text; 0, or
     -1 when the value nests deeper than KIV_JSON_MAXDEPTH or contains itself
     (the output is then not to be used).
     "getoutput" (writer, kiv_handle *): the NUL-terminated text.
     "detachoutput" (writer, flag): non-zero leaves the handle to the caller. */
#ifndef KIV_JSON_H
#define KIV_JSON_H

#define KIV_JSON_ERRORSTRING_SIZE 1024
#define KIV_JSON_MAXDEPTH 1024

#endif
