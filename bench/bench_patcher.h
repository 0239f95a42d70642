// Shared set-up of the editing benchmarks: a data folder of their own (the
// undo logs go there, not into the user's), a document text of boxes joined
// in a chain of cords, and a patcher made from such a text.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace benchutil {

// Points the data folder at a fresh temporary folder, once per program.
inline void private_data_home()
{
    static const bool done = [] {
        char tmpl[] = "/tmp/kiveditbench.XXXXXX";
        return mkdtemp(tmpl) && setenv("XDG_DATA_HOME", tmpl, 1) == 0;
    }();
    (void)done;
}

// A patcher dictionary of n "+ i" object boxes, 40 to a row of the given
// height, box i's outlet 0 joined to box i+1's inlet 0.
inline std::string chain_json(int n, int rowheight)
{
    std::string boxes, lines;
    for (int i = 1; i <= n; i++) {
        const std::string id = "obj-" + std::to_string(i);
        boxes += std::string(i > 1 ? ", " : "") + "{ \"box\" : { \"id\" : \"" + id +
                 "\", \"kivclass\" : \"newobj\", \"patching_rect\" : [ " + std::to_string((i % 40) * 70) + ", " +
                 std::to_string((i / 40) * rowheight) + ", 60.0, 22.0 ], \"text\" : \"+ " + std::to_string(i) +
                 "\" } }";
        if (i > 1)
            lines += std::string(i > 2 ? ", " : "") + "{ \"patchline\" : { \"source\" : [ \"obj-" +
                     std::to_string(i - 1) + "\", 0 ], \"destination\" : [ \"" + id + "\", 0 ] } }";
    }
    return "{ \"fileversion\" : 1, \"boxes\" : [ " + boxes + " ], \"lines\" : [ " + lines + " ] }";
}

// A patcher made from a document text ({ "patcher" : ... }).
inline void *patcher_from_document(const std::string &json)
{
    kiv_dictionary *d = dictionary_new();
    dictionary_parsejson(d, kiv_atom_long(json.size()), json.c_str());
    void *doc = nullptr;
    dictionary_getdictionary(d, gensym("patcher"), &doc);
    kiv_atom a;
    atom_setobj(&a, doc);
    void *p = object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a);
    freeobject(d);
    return p;
}

} // namespace benchutil
