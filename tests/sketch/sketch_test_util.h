// Helpers of the sketch tests: the module, loaded once per test process by
// class name from a copy in a temporary folder on the search path, with what
// that first load registered and posted.
#pragma once

#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../files/files_test_util.h"
#include "kernel/objects/registry.h"

namespace sketchtest {

struct Loaded {
    kiv_class *found_in_nobox_first = nullptr; // a "nobox" lookup before any load
    kiv_class *c = nullptr;                    // the null-space lookup that loaded it
    short folder = 0;
    std::vector<std::string> lines;            // posted while it loaded, with the trace on
};

inline const Loaded &loaded()
{
    static filestest::TempDir dir; // kept until exit: the module stays loaded
    static const Loaded l = [] {
        Loaded r;
        kivtest::ensure_kernel();
        path_clearsearchpath();
        std::system(("mkdir -p '" + dir.dir() + "/ext' && cp '" KIV_SKETCH_MODULE "' '" + dir.dir() +
                     "/ext/sketch.kve64'")
                        .c_str());
        r.folder = dir.id("ext");
        path_addpath(r.folder, 0, 0);
        r.found_in_nobox_first = class_findbyname(gensym("nobox"), gensym("sketch"));
        filestest::Console con;
        class_registry_settrace(true);
        r.c = class_findbyname(nullptr, gensym("sketch"));
        class_registry_settrace(false);
        r.lines = con.lines();
        return r;
    }();
    return l;
}

// A new sketch made from code with the creation arguments, freed at the end.
struct Sketch {
    void *o = nullptr;
    explicit Sketch(std::vector<kiv_atom> args = {})
    {
        loaded();
        o = object_new_typed(nullptr, gensym("sketch"), kiv_atom_long(args.size()), args.data());
    }
    ~Sketch()
    {
        if (o)
            object_free(o);
    }
    Sketch(const Sketch &) = delete;
    Sketch &operator=(const Sketch &) = delete;
};

} // namespace sketchtest
