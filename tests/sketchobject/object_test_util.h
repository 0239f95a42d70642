// What the sketch object's tests share: the class registered from the
// engine's library, sketches made from code in "nobox", a count of the
// textures made and freed, the target matrix's size, and a fixture whose
// first sketch owns the root target.
#pragma once

#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <trqlib/trqlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gl_context.h"
#include "gl_view.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"
#include "ob3d.h"
#include "sketch.h"
#include "sketch_symbols.h"
#include "sketch_target.h"
#include "texture.h"

namespace objtest {

inline kiv_symbol *sym(const char *s)
{
    return gensym(s);
}

// The class, registered as the module's entry point registers it.
inline void ensure_class()
{
    // The kernel comes up before the library, and the names are fetched before the class is set
    // up. A failed ASSERT returns from this function alone, so SetUp wraps the call in
    // ASSERT_NO_FATAL_FAILURE to stop there too.
    kivtest::ensure_kernel();
    ASSERT_EQ(trq_init(), 0);
    sketch_common_fetch();
    sketch_symbols_init();
    ASSERT_EQ(sketch_class_init(), 0);
}

inline std::vector<kiv_atom> longs(std::vector<kiv_atom_long> v)
{
    std::vector<kiv_atom> a(v.size());
    for (size_t i = 0; i < v.size(); i++)
        atom_setlong(&a[i], v[i]);
    return a;
}

// The caller owns the result: hand it to the fixture's keep, or free it with object_free. With no
// arguments a null pointer goes out beside the count of 0.
inline t_sketch *make(std::vector<kiv_atom_long> args = {})
{
    std::vector<kiv_atom> a = longs(args);
    return static_cast<t_sketch *>(
        object_new_typed(sym("nobox"), sym("sketch"), kiv_atom_long(a.size()), a.empty() ? nullptr : a.data()));
}

// The error code is dropped, so a test of a refused value has to read the attribute back with get.
inline void set(t_sketch *x, const char *attr, std::vector<kiv_atom_long> v)
{
    std::vector<kiv_atom> a = longs(v);
    object_attr_setvalueof(x, sym(attr), kiv_atom_long(a.size()), a.data());
}

// The null pointer and zero count ask the attribute to allocate the array, which is freed here
// once copied. A failed read and an attribute without values both come back as an empty vector.
inline std::vector<kiv_atom_long> get(void *x, const char *attr)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    std::vector<kiv_atom_long> r;
    if (object_attr_getvalueof(x, sym(attr), &ac, &av) == 0 && av) {
        for (kiv_atom_long i = 0; i < ac; i++)
            r.push_back(atom_getlong(av + i));
        sysmem_freeptr(av);
    }
    return r;
}

// The target matrix's width and height (empty with no target).
inline std::vector<kiv_atom_long> target_dim(const t_sketch *x)
{
    if (!x->target)
        return {};
    // The zeros are what a caller sees if the matrix fills in nothing.
    kiv_atom_long v[2] = {0, 0};
    trq_attr_getlong_array(x->target->matrix, sym("dim"), 2, v);
    return {v[0], v[1]};
}

inline std::vector<kiv_atom_long> texture_dim(void *texture)
{
    kiv_atom_long v[3] = {0, 0, 0};
    trq_attr_getlong_array(texture, sym("dim"), 3, v);
    return {v[0], v[1]};
}

// ---- textures made and freed ----

struct TextureLife {
    // Kept as an identity to compare. After the texture is freed this address must not be
    // followed.
    void *texture;
    // Above zero for a texture made, below zero for one freed; the counts and the search look at
    // the sign alone.
    int change;
    void *render; // the render the texture knew when it was freed
};

// One list for the whole test program, since an inline function's static is shared by the files
// that include it.
inline std::vector<TextureLife> &lives()
{
    static std::vector<TextureLife> v;
    return v;
}

inline void count_texture(trq_gl_texture *x, int change)
{
    trq_ob3d *o = ob3d_get(x);
    lives().push_back({x, change, o ? o->render_ptr : nullptr});
}

inline int made_count()
{
    return int(std::count_if(lives().begin(), lives().end(), [](const TextureLife &l) { return l.change > 0; }));
}

inline int freed_count()
{
    return int(std::count_if(lives().begin(), lives().end(), [](const TextureLife &l) { return l.change < 0; }));
}

// Answers the earliest free noted at that address. The pointer reaches into the list, so it goes
// stale once another texture is noted or the list is cleared.
inline const TextureLife *freed(void *texture)
{
    for (const TextureLife &l : lives())
        if (l.texture == texture && l.change < 0)
            return &l;
    return nullptr;
}

// Counts for as long as it lives, then puts the earlier hook back. The list starts empty, so a
// second counter made inside the first also wipes what the first had noted. Copying is barred
// because a copy would restore the hook a second time.
struct CountTextures {
    trq_gl_texture_life_fn prev;
    CountTextures() : prev(trq_gl_texture_set_life_hook(&count_texture)) { lives().clear(); }
    ~CountTextures() { trq_gl_texture_set_life_hook(prev); }
    CountTextures(const CountTextures &) = delete;
    CountTextures &operator=(const CountTextures &) = delete;
};

// ---- the fixture ----

class SketchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ensure_class());
        if (with_root) {
            // Marked before the root is made, so root_posts holds what its creation wrote to the
            // console.
            kivtest::ConsoleMark mark;
            root = keep(make({64, 64, 1}));
            root_posts = mark.lines();
            ASSERT_NE(root, nullptr);
            ASSERT_NE(root->target, nullptr);
        }
    }
    void TearDown() override
    {
        // Runs even after a failed SetUp, and skips the nulls left by drop or by a sketch that
        // could not be made. The sketches go first, in the order they were made, and the GL root
        // last, after no context is current.
        for (t_sketch *x : made)
            if (x)
                object_free(x);
        made.clear();
        glcontext_setcurrent(nullptr);
        trq_gl_root_free();
    }
    t_sketch *keep(t_sketch *x)
    {
        made.push_back(x);
        return x;
    }
    t_sketch *sketch(std::vector<kiv_atom_long> args = {})
    {
        return keep(make(args));
    }
    // Frees one the fixture made, before the end of the test.
    void drop(t_sketch *x)
    {
        auto it = std::find(made.begin(), made.end(), x);
        // A sketch the fixture does not hold fails here and is not freed.
        ASSERT_NE(it, made.end());
        *it = nullptr;
        object_free(x);
    }
    // Read in SetUp, so a derived fixture can clear it in its constructor.
    bool with_root = true;
    t_sketch *root = nullptr;
    std::vector<std::string> root_posts;
    std::vector<t_sketch *> made;
};

} // namespace objtest
