// Texture tests: making textures, setting attributes from text through their
// setters, reading them back as text, a recording table over the texture's
// plain GL calls, and a support word cleared for a scope.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <trqlib/trqlib.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "../sketchgl/sketchgl_test_util.h"
#include "gl_context.h"
#include "kiv_test_attr_text.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"
#include "texture.h"

namespace textest {

inline kiv_symbol *sym(const char *s)
{
    return gensym(s);
}

inline void ensure()
{
    kivtest::ensure_kernel();
    ASSERT_EQ(trq_init(), 0);
    trq_gl_classes_init();
}

inline kiv_class *texture_class()
{
    return trq_class_findbyname(sym("trq_gl_texture_sketch"));
}

inline trq_gl_texture *make(const char *drawto = "texture_test_ctx")
{
    return static_cast<trq_gl_texture *>(trq_object_new_imp(sym("trq_gl_texture_sketch"), 1, sym(drawto)));
}

// Atoms from text: whole numbers as longs, other numbers as floats, the rest
// as symbols.
inline std::vector<kiv_atom> atoms(const std::string &text)
{
    std::vector<kiv_atom> out;
    std::istringstream in(text);
    std::string w;
    while (in >> w) {
        kiv_atom a;
        char *end = nullptr;
        const double v = std::strtod(w.c_str(), &end);
        if (end && *end == 0 && w.find('.') == std::string::npos)
            atom_setlong(&a, kiv_atom_long(v));
        else if (end && *end == 0)
            atom_setfloat(&a, v);
        else
            atom_setsym(&a, sym(w.c_str()));
        out.push_back(a);
    }
    return out;
}

inline kiv_attr *attr_of(const char *name)
{
    return static_cast<kiv_attr *>(class_attr_get(texture_class(), sym(name)));
}

// The attribute's own setter called with the values: its result.
inline kiv_err call_setter(void *x, const char *name, const std::string &values)
{
    kiv_attr *a = attr_of(name);
    if (!a || !a->set)
        return -1;
    std::vector<kiv_atom> av = atoms(values);
    using Set = kiv_err (*)(void *, void *, kiv_atom_long, kiv_atom *);
    return reinterpret_cast<Set>(a->set)(x, a, kiv_atom_long(av.size()), av.empty() ? nullptr : av.data());
}

// The attribute's value as text: numbers with %g, one space between values.
inline std::string value(void *x, const char *name)
{
    return kivtest::attr_text(x, name);
}

// ---- recording the texture's GL calls ----

struct Call {
    std::string fn;
    std::vector<double> v;
    bool operator==(const Call &o) const { return fn == o.fn && v == o.v; }
};

inline std::ostream &operator<<(std::ostream &os, const Call &c)
{
    os << c.fn << "(";
    for (size_t i = 0; i < c.v.size(); i++)
        os << (i ? ", " : "") << "0x" << std::hex << long(c.v[i]) << std::dec << "/" << c.v[i];
    return os << ")";
}

inline std::vector<Call> &calls()
{
    static std::vector<Call> c;
    return c;
}

inline void rec(const char *fn, std::vector<double> v)
{
    calls().push_back({fn, std::move(v)});
}

inline const trq_gl_texture_gl &plain()
{
    return trq_gl_texture_plain_gl();
}

// Passes every call on to GL when `through`, so GL's own errors stay real.
inline bool &through()
{
    static bool t = true;
    return t;
}

inline const trq_gl_texture_gl &recording_table()
{
    static const trq_gl_texture_gl t = {
        [](GLenum a, GLenum b, GLint c) {
            rec("TexParameteri", {double(a), double(b), double(c)});
            if (through())
                plain().TexParameteri(a, b, c);
        },
        [](GLenum a, GLenum b, GLfloat c) {
            rec("TexParameterf", {double(a), double(b), double(c)});
            if (through())
                plain().TexParameterf(a, b, c);
        },
        [](GLenum a, GLenum b, const GLfloat *c) {
            rec("TexParameterfv", {double(a), double(b), c[0], c[1], c[2], c[3]});
            if (through())
                plain().TexParameterfv(a, b, c);
        },
        [](GLenum a, GLenum b, GLint c) {
            rec("TexEnvi", {double(a), double(b), double(c)});
            if (through())
                plain().TexEnvi(a, b, c);
        },
        [](GLenum a, GLenum b, const GLfloat *c) {
            rec("TexEnvfv", {double(a), double(b), c[0], c[1], c[2], c[3]});
            if (through())
                plain().TexEnvfv(a, b, c);
        },
        [](GLenum a, GLenum b, GLint c) {
            rec("TexGeni", {double(a), double(b), double(c)});
            if (through())
                plain().TexGeni(a, b, c);
        },
        [](GLenum a, GLenum b, const GLfloat *c) {
            rec("TexGenfv", {double(a), double(b), c[0], c[1], c[2], c[3]});
            if (through())
                plain().TexGenfv(a, b, c);
        },
        [](GLenum a) {
            rec("Enable", {double(a)});
            if (through())
                plain().Enable(a);
        },
        [](GLenum a) {
            rec("Disable", {double(a)});
            if (through())
                plain().Disable(a);
        },
        [](GLenum a, GLenum b) {
            rec("Hint", {double(a), double(b)});
            if (through())
                plain().Hint(a, b);
        },
        [](GLenum a) {
            rec("MatrixMode", {double(a)});
            if (through())
                plain().MatrixMode(a);
        },
        [] {
            rec("PushMatrix", {});
            if (through())
                plain().PushMatrix();
        },
        [] {
            rec("PopMatrix", {});
            if (through())
                plain().PopMatrix();
        },
        [] {
            rec("LoadIdentity", {});
            if (through())
                plain().LoadIdentity();
        },
        [](GLfloat a, GLfloat b, GLfloat c) {
            rec("Scalef", {a, b, c});
            if (through())
                plain().Scalef(a, b, c);
        },
        [](GLfloat a, GLfloat b, GLfloat c) {
            rec("Translatef", {a, b, c});
            if (through())
                plain().Translatef(a, b, c);
        },
        [](GLfloat a, GLfloat b, GLfloat c, GLfloat d) {
            rec("Rotatef", {a, b, c, d});
            if (through())
                plain().Rotatef(a, b, c, d);
        },
        [](GLsizei n, GLuint *names) {
            rec("GenTextures", {double(n)});
            if (through())
                plain().GenTextures(n, names);
            else
                for (GLsizei i = 0; i < n; i++)
                    names[i] = GLuint(100 + i);
        },
        [](GLsizei n, const GLuint *names) {
            rec("DeleteTextures", {double(n), double(names[0])});
            if (through())
                plain().DeleteTextures(n, names);
        },
        [](GLenum a, GLuint b) {
            rec("BindTexture", {double(a), double(b)});
            if (through())
                plain().BindTexture(a, b);
        },
        [](GLenum a, GLint b, GLint c, GLsizei d, GLsizei e, GLint f, GLenum g, GLenum h, const void *p) {
            rec("TexImage2D", {double(a), double(d), double(e)});
            if (through())
                plain().TexImage2D(a, b, c, d, e, f, g, h, p);
        },
    };
    return t;
}

// The recording table in place for the scope, the record emptied.
struct Recording {
    const trq_gl_texture_gl *before;
    Recording() : before(trq_gl_texture_set_glcalls(&recording_table())) { calls().clear(); }
    ~Recording() { trq_gl_texture_set_glcalls(before); }
    Recording(const Recording &) = delete;
    Recording &operator=(const Recording &) = delete;
};

// The calls of that function (all when fn is null) whose second value, when
// `pname` is given, is one of them.
inline std::vector<Call> recorded(const char *fn, std::vector<double> pnames = {})
{
    std::vector<Call> out;
    for (const Call &c : calls()) {
        if (fn && c.fn != fn)
            continue;
        if (!pnames.empty()) {
            bool hit = false;
            for (double p : pnames)
                hit = hit || (c.v.size() > 1 && c.v[1] == p);
            if (!hit)
                continue;
        }
        out.push_back(c);
    }
    return out;
}

// One word of the process's support record set for the scope, then restored.
struct SupportWord {
    int word;
    kiv_int32 was;
    SupportWord(int w, kiv_int32 v) : word(w), was(trq_gl_support_get()->word[w]) { trq_gl_support_get()->word[w] = v; }
    ~SupportWord() { trq_gl_support_get()->word[word] = was; }
    SupportWord(const SupportWord &) = delete;
    SupportWord &operator=(const SupportWord &) = delete;
};

// The pixel-buffer root made current for the scope.
struct Root {
    gltest::RootContext root;
    Root()
    {
        if (root.rec)
            glcontext_setcurrent(root.rec);
    }
};

} // namespace textest
