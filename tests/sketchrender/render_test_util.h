// A minimal test texture of the engine's texture class name, made but not
// registered (the engine registers the real class): a bare GL texture with
// its facts, capture record and readback; it counts "bind" and "unbind", records "begin_capture" and "end_capture", and
// has "capturing", "shader_bound" and "drawto". Also the pixel-buffer root
// made current, and a lookup that counts calls of chosen entry points.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <trqlib/trqlib.h>

#include <atomic>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "../sketchgl/sketchgl_test_util.h"
#include "fbo.h"
#include "gl_context.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"
#include "readback.h"
#include "texture_facts.h"

namespace rendertest {

inline kiv_symbol *sym(const char *s)
{
    return gensym(s);
}

struct Tex {
    kiv_object header;
    trq_gl_texture_facts facts;
    trq_gl_capture_record record;
    kiv_atom_long capturing, shader_bound;
    kiv_symbol *drawto;
    int binds, unbinds, begins, ends;
    long last_unit;
    std::vector<kiv_atom> *further; // what the last "begin_capture" passed on
};

inline void *tex_facts(Tex *x, trq_gl_texture_facts *out)
{
    *out = x->facts;
    out->capture = &x->record;
    return nullptr;
}

inline void *tex_bind(Tex *x, kiv_symbol *, long ac, kiv_atom *av)
{
    x->binds++;
    x->last_unit = ac > 0 ? long(atom_getlong(av)) : -1;
    glBindTexture(x->facts.target, x->facts.name);
    return nullptr;
}

inline void *tex_unbind(Tex *x, kiv_symbol *, long, kiv_atom *)
{
    x->unbinds++;
    glBindTexture(x->facts.target, 0);
    return nullptr;
}

inline void *tex_begin(Tex *x, void *count, kiv_atom *atoms)
{
    x->begins++;
    x->further->clear();
    for (kiv_ptr_int i = 0; i < reinterpret_cast<kiv_ptr_int>(count); i++)
        x->further->push_back(atoms[i]);
    return nullptr;
}

inline void *tex_end(Tex *x)
{
    x->ends++;
    return nullptr;
}

inline void *tex_free(Tex *x)
{
    if (x->facts.readback)
        trq_object_free(x->facts.readback);
    trq_gl_renderbuffer_free(x->record.renderbuffer);
    if (x->facts.name && glcontext_getcurrent())
        glDeleteTextures(1, &x->facts.name);
    delete x->further;
    return nullptr;
}

inline void *tex_attr(const char *name, const char *type, size_t offset)
{
    return trq_object_new_imp(sym("trq_attr_offset"), 6, name, sym(type), reinterpret_cast<void *>(0x08040000),
                              nullptr, nullptr, reinterpret_cast<void *>(offset));
}

inline kiv_class *tex_class()
{
    static kiv_class *c = [] {
        kiv_class *k = trq_class_new("trq_gl_texture_sketch", nullptr, reinterpret_cast<kiv_method>(&tex_free),
                                     sizeof(Tex), KIV_A_CANT, 0);
        trq_class_addmethod(k, reinterpret_cast<kiv_method>(&tex_facts), "get_texture_facts", KIV_A_CANT, 0);
        trq_class_addmethod(k, reinterpret_cast<kiv_method>(&tex_bind), "bind", KIV_A_GIMME, 0);
        trq_class_addmethod(k, reinterpret_cast<kiv_method>(&tex_unbind), "unbind", KIV_A_GIMME, 0);
        trq_class_addmethod(k, reinterpret_cast<kiv_method>(&tex_begin), "begin_capture", KIV_A_CANT, 0);
        trq_class_addmethod(k, reinterpret_cast<kiv_method>(&tex_end), "end_capture", KIV_A_CANT, 0);
        trq_class_addattr(k, tex_attr("capturing", "long", offsetof(Tex, capturing)));
        trq_class_addattr(k, tex_attr("shader_bound", "long", offsetof(Tex, shader_bound)));
        trq_class_addattr(k, tex_attr("drawto", "symbol", offsetof(Tex, drawto)));
        return k;
    }();
    return c;
}

struct TexShape {
    kiv_int32 width = 64, height = 32;
    GLenum target = GL_TEXTURE_2D;
    GLenum format = GL_BGRA, internal = GL_RGBA8, type = GL_UNSIGNED_BYTE;
    bool storage = true;
    kiv_int32 autoclear = 1;
    float erase[4] = {0.2f, 0.2f, 0.2f, 1.0f};
};

// A texture with GL storage (unless told not), unregistered.
inline Tex *make_texture(const TexShape &shape = {})
{
    auto *x = static_cast<Tex *>(trq_object_alloc(tex_class()));
    if (!x)
        return nullptr;
    x->further = new std::vector<kiv_atom>;
    x->drawto = sym("nothing");
    trq_gl_texture_facts &f = x->facts;
    f.target = shape.target;
    f.format = shape.format;
    f.internal = shape.internal;
    f.type = shape.type;
    f.width = shape.width;
    f.height = shape.height;
    f.autoclear = shape.autoclear;
    for (int i = 0; i < 4; i++)
        f.erase[i] = shape.erase[i];
    glGenTextures(1, &f.name);
    glBindTexture(shape.target, f.name);
    if (shape.storage) {
        glTexParameteri(shape.target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(shape.target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(shape.target, 0, GLint(shape.internal), shape.width, shape.height, 0, shape.format, shape.type,
                     nullptr);
    }
    glBindTexture(shape.target, 0);
    return x;
}

// Gives the texture a readback set up in mode fbo.
inline trq_gl_readback *give_readback(Tex *x)
{
    auto *rb = trq_gl_readback_new(sym("trq_gl_readback_sketch"));
    if (!rb)
        return nullptr;
    EXPECT_EQ(trq_gl_readback_setup(rb, TRQ_GL_READBACK_FBO, x), 0);
    x->facts.readback = rb;
    return rb;
}

// The texture's pixels as 8-bit RGBA, bottom row first.
inline std::vector<unsigned char> pixels_of(Tex *x)
{
    std::vector<unsigned char> out(size_t(x->facts.width) * size_t(x->facts.height) * 4);
    glBindTexture(x->facts.target, x->facts.name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(x->facts.target, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindTexture(x->facts.target, 0);
    return out;
}

inline void ensure()
{
    kivtest::ensure_kernel();
    ASSERT_EQ(trq_init(), 0);
    trq_gl_classes_init();
    tex_class();
}

// Counts the calls of named entry points made through the extension table;
// install it before the context is made, so its table binds through it.
struct Counts {
    std::map<std::string, int> calls;
};

inline Counts &counts()
{
    static Counts c;
    return c;
}

inline void *real(const char *name)
{
    static std::map<std::string, void *> found;
    auto it = found.find(name);
    if (it != found.end())
        return it->second;
    void *f = glext_lookup_driver(name);
    found[name] = f;
    return f;
}

inline void counting_bind_renderbuffer(GLenum target, GLuint name)
{
    counts().calls["glBindRenderbufferEXT"]++;
    reinterpret_cast<void (*)(GLenum, GLuint)>(real("glBindRenderbufferEXT"))(target, name);
}

inline void counting_draw_buffers(GLsizei n, const GLenum *bufs)
{
    counts().calls["glDrawBuffersARB"]++;
    counts().calls["glDrawBuffersARB count"] = int(n);
    reinterpret_cast<void (*)(GLsizei, const GLenum *)>(real("glDrawBuffersARB"))(n, bufs);
}

inline void *counting_lookup(const char *name)
{
    const std::string n = name;
    if (n == "glBindRenderbufferEXT")
        return reinterpret_cast<void *>(&counting_bind_renderbuffer);
    if (n == "glDrawBuffersARB")
        return reinterpret_cast<void *>(&counting_draw_buffers);
    return glext_lookup_driver(name);
}

// The counting lookup in place for the scope.
struct CountingLookup {
    glext_lookup_fn prev;
    CountingLookup() : prev(glext_setlookup(&counting_lookup)) { counts().calls.clear(); }
    ~CountingLookup() { glext_setlookup(prev); }
    CountingLookup(const CountingLookup &) = delete;
    CountingLookup &operator=(const CountingLookup &) = delete;
};

// The pixel-buffer root made current for the scope, with the counting lookup.
struct Root {
    CountingLookup lookup;
    gltest::RootContext root;
    Root()
    {
        if (root.rec)
            glcontext_setcurrent(root.rec);
    }
};

inline int count(const char *name)
{
    return counts().calls[name];
}

// A test on the pixel-buffer root, made current; frees what it made at the end.
class RootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensure();
        ASSERT_NE(root.root.rec, nullptr);
        ASSERT_EQ(glcontext_getcurrent(), root.root.rec);
    }
    void TearDown() override
    {
        for (void *x : made)
            trq_object_free(x);
    }
    Tex *texture(const TexShape &shape = {})
    {
        Tex *t = make_texture(shape);
        made.push_back(t);
        return t;
    }
    Root root;
    std::vector<void *> made;
};

} // namespace rendertest
