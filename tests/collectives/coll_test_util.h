// Helpers of the collective tests: collectives written in memory by the
// writer under test, their bytes on disk, hand-made chunks, and what a
// collective holds.
#pragma once

#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysfile.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_xpcoll.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../files/files_test_util.h"
#include "collectives/xpcoll.h"

namespace colltest {

inline kiv_uint32 fourcc(const char *s)
{
    return KIV_FOURCC(s[0], s[1], s[2], s[3]);
}

struct Entry {
    std::string name;
    std::string type = "TEXT";
    std::string data;
    kiv_uint32 flags = 0;
    kiv_uint32 restype = 0;
    kiv_uint32 resid = 0;
};

inline kiv_handle handle_of(const std::string &bytes)
{
    kiv_handle h = sysmem_newhandle(kiv_atom_long(bytes.size()));
    if (h && !bytes.empty())
        std::memcpy(h->data, bytes.data(), bytes.size());
    return h;
}

// The bytes of a collective holding the entries, written by the writer.
inline std::string build(const std::vector<Entry> &entries)
{
    kiv_handle file = sysmem_newhandle(0);
    kiv_filehandle fh = nullptr;
    EXPECT_EQ(sysfile_openhandle(file, 0, &fh), 0);
    kiv_xpcoll *x = xpcoll_makeonfile(gensym("built.kvf"), kXpcollInMemory, fh);
    EXPECT_NE(x, nullptr);
    if (!x)
        return {};
    for (const Entry &e : entries) {
        kiv_handle h = handle_of(e.data);
        EXPECT_NE(xpcoll_addhandle(x, h, e.name.empty() ? nullptr : gensym(e.name.c_str()), fourcc(e.type.c_str()),
                                   e.restype, e.resid, e.flags, 0),
                  nullptr);
        sysmem_freehandle(h);
    }
    EXPECT_EQ(xpcoll_writedirectory(x), 0);
    std::string bytes(file->data, size_t(file->size));
    freeobject(x);
    return bytes;
}

// A collective in memory over a copy of the bytes, referenced once by the
// caller (null when it fails).
inline kiv_xpcoll *open_bytes(const std::string &bytes, const char *name = "mem.kvf")
{
    char *block = static_cast<char *>(sysmem_newptr(kiv_atom_long(bytes.size() ? bytes.size() : 1)));
    std::memcpy(block, bytes.data(), bytes.size());
    kiv_filehandle fh = nullptr;
    sysfile_openptrsize(block, kiv_ptr_int(bytes.size()), 0, &fh);
    kiv_xpcoll *x = xpcoll_opensysfile(name, KIV_TYPE_COLLECTIVE, fh, 0, 0, nullptr);
    if (!x)
        sysfile_close(fh);
    xpcoll_reference(x);
    return x;
}

inline std::vector<kiv_xpcentry *> entries(kiv_xpcoll *x)
{
    std::vector<kiv_xpcentry *> v;
    for (kiv_int32 i = 0; i < linklist_getsize(x->entries); i++)
        v.push_back(static_cast<kiv_xpcentry *>(linklist_getindex(x->entries, i)));
    return v;
}

// The whole of an open file.
inline std::string read_all(kiv_filehandle f)
{
    kiv_ptr_int size = 0;
    sysfile_geteof(f, &size);
    std::string s(size_t(size), '\0');
    sysfile_setpos(f, KIV_SYSFILE_FROMSTART, 0);
    kiv_ptr_int n = size;
    sysfile_read(f, &n, s.data());
    s.resize(size_t(n));
    return s;
}

// Hand-made chunks.
inline std::string u32(kiv_uint32 v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; i++)
        s[size_t(i)] = char((v >> (24 - 8 * i)) & 0xFF);
    return s;
}

inline std::string chunk(const char *code, const std::string &contents)
{
    return std::string(code, 4) + u32(kiv_uint32(8 + contents.size())) + contents;
}

inline std::string number(const char *code, kiv_uint32 v)
{
    return chunk(code, u32(v));
}

// A header, the data, then the directory chunk given.
inline std::string file_of(const std::string &data, const std::string &dlst)
{
    return std::string("kv@c", 4) + u32(16) + u32(0) + u32(kiv_uint32(16 + data.size())) + data + dlst;
}

inline void start()
{
    kivtest::ensure_kernel();
    static bool once = [] {
        xpcoll_init();
        return true;
    }();
    (void)once;
}

}  // namespace colltest
