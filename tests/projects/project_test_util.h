// Helpers of the project tests: temporary project folders, a fixed clock,
// and projects made and freed around a test.
#pragma once

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "kiv_test_console.h"
#include "kiv_test_env.h"
#include "kiv_test_tempdir.h"
#include "projects/project.h"
#include "projects/project_seams.h"

namespace projtest {

// A fresh folder under the temporary folder, removed with its contents; a
// sub-folder whose id is asked for is made first.
class TempDir : public kivtest::TempDir {
public:
    TempDir() : kivtest::TempDir("kivproj") {}
    short id(const std::string &sub = "") const
    {
        if (!sub.empty())
            this->sub(sub);
        return kivtest::TempDir::id(sub);
    }
};

inline kiv_atom_long fixed_now()
{
    return 1700000000000; // 2023-11-14 22:13:20 UTC
}

inline kiv_atom_long fixed_offset()
{
    return 3600;
}

// A project made for a test (with the fixed clock) and freed after it.
struct Project {
    t_project *x = nullptr;
    Project(const char *name, short folder, kiv_atom_long flags = 1)
    {
        kivtest::ensure_kernel();
        static const ProjectClock clock{fixed_now, fixed_offset};
        project_setclock(&clock);
        x = project_new(gensym(name), folder, flags);
    }
    ~Project()
    {
        if (x)
            object_free(x);
    }
    Project(const Project &) = delete;
    Project &operator=(const Project &) = delete;
};

// The dictionary's JSON text.
inline std::string json(kiv_dictionary *d)
{
    kiv_handle h = nullptr;
    if (dictionary_tojson(d, &h) != 0 || !h)
        return {};
    std::string s = h->data;
    sysmem_freehandle(h);
    return s;
}

// An item added as the file reader would add it.
inline project_item *add(t_project *x, const char *name, const char *kind, int local = 0, int toplevel = 0,
                         short folder = 0)
{
    project_item *item = project_item_new(gensym(name), gensym(kind), local, toplevel, folder);
    if (item && project_additem(x, item) != 0) {
        project_item_free(nullptr, item);
        return nullptr;
    }
    return item;
}

// The names of a category's items, in list order.
inline std::vector<std::string> names(t_project *x, int category)
{
    std::vector<std::string> out;
    for (project_item *item : x->items[category])
        out.push_back(item->name->name);
    return out;
}

} // namespace projtest
