// Helpers of the files tests: temporary folders and the console lines posted
// since a mark.
#pragma once

#include <kiv/kiv_console.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_path.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "kiv_test_console.h"
#include "kiv_test_env.h"
#include "kiv_test_tempdir.h"

namespace filestest {

// A fresh folder under the temporary folder, removed with its contents.
class TempDir : public kivtest::TempDir {
public:
    TempDir() : kivtest::TempDir("kivfiles") {}
};

// Console lines posted since the mark.
using Console = kivtest::ConsoleMark;

// The path ids a list of path ids holds, in order.
inline std::vector<short> path_ids(kiv_linklist *l)
{
    std::vector<short> r;
    for (kiv_int32 i = 0; i < linklist_getsize(l); i++)
        r.push_back(short(reinterpret_cast<kiv_ptr_int>(linklist_getindex(l, i))));
    return r;
}

}  // namespace filestest
