// Texture tests: making textures, setting attributes from text through their
// setters, reading them back as text, a recording table over the texture's
// GL calls, a support word cleared for a scope, matrices and their cells, a
// stand-in render that makes the root current, a stand-in matrix of chosen
// information, and the pixel probe (a textured quad drawn into a 64 x 64
// framebuffer and read back as BGRA bytes).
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
#include "glext_table.h"
#include "kiv_test_attr_text.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"
#include "texture.h"

namespace textest {

// Tests compare the returned pointers directly, as with info.type and sym("char"), and do not
// compare text.
inline kiv_symbol *sym(const char *s)
{
    return gensym(s);
}

// The kernel comes first, then the library, then the GL classes, each resting on the one before.
// Every test calls this, so the steps must bear repeating. A failed ASSERT leaves only this
// function.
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

// The 1 counts the arguments after it, here the name of the drawing context. Tests that need a
// context of their own pass its name, as the erase colour test does. The caller frees the texture.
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
        // A word is a number only when strtod used all of it. "320" and "-5" become longs, "0.9" a
        // float because of its point, and "nearest" a symbol, since strtod stops at its first
        // letter. Empty text gives no atoms at all.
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
    // An unknown attribute and one without a setter both answer -1, and nothing is called. The
    // object is passed on as it is, null included, because the tests of a missing object depend on
    // that.
    kiv_attr *a = attr_of(name);
    if (!a || !a->set)
        return -1;
    std::vector<kiv_atom> av = atoms(values);
    using Set = kiv_err (*)(void *, void *, kiv_atom_long, kiv_atom *);
    // No values are passed as a count of 0 with a null array, the form in which erase_color is
    // reset.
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
    // A double holds every 32-bit integer, enum and float exactly, so one list fits all calls.
    // Comparison is exact too: a recorded 0.1f equals 0.1f but not the double 0.1.
    std::vector<double> v;
    bool operator==(const Call &o) const { return fn == o.fn && v == o.v; }
};

// Each value is printed in hex and in decimal, since enums are easier to find in hex: 3042 prints
// as 0xbe2/3042. The hex half drops fractions, so 0.5 prints as 0x0/0.5.
inline std::ostream &operator<<(std::ostream &os, const Call &c)
{
    os << c.fn << "(";
    for (size_t i = 0; i < c.v.size(); i++)
        os << (i ? ", " : "") << "0x" << std::hex << long(c.v[i]) << std::dec << "/" << c.v[i];
    return os << ")";
}

inline std::vector<Call> &calls()
{
    // One list serves the whole process, because the table's functions are plain pointers and can
    // carry no state of their own.
    static std::vector<Call> c;
    return c;
}

inline void rec(const char *fn, std::vector<double> v)
{
    calls().push_back({fn, std::move(v)});
}

// The recording functions pass their calls on through this table. Going through the table in use
// would bring them back to themselves.
inline const trq_gl_texture_gl &plain()
{
    return trq_gl_texture_plain_gl();
}

// Passes every call on to GL when `through`, so GL's own errors stay real.
inline bool &through()
{
    // When this is false, calls are recorded and go no further.
    static bool t = true;
    return t;
}

inline const trq_gl_texture_gl &recording_table()
{
    // The entries are matched by position, so they must keep the order of the members of
    // trq_gl_texture_gl. Entries of the same signature, such as Enable and Disable, could be
    // swapped without the compiler noticing. Adding a member there needs an entry at the same
    // place here.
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
            // Four floats are read for every vector call, so the pointer must lead to at least
            // four.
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
            // Only the count is recorded, as the names are not known yet. Without GL, made-up
            // names are handed out so that the texture has something to bind: two names would be
            // 100 and 101, and the next call starts at 100 again.
            rec("GenTextures", {double(n)});
            if (through())
                plain().GenTextures(n, names);
            else
                for (GLsizei i = 0; i < n; i++)
                    names[i] = GLuint(100 + i);
        },
        [](GLsizei n, const GLuint *names) {
            // The first name is read without a look at n, so there must be at least one.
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
            // Recorded as target, width, height, internal format, format, type. Level, border and
            // pixels are left out, and the order is not that of the GL call.
            rec("TexImage2D", {double(a), double(d), double(e), double(c), double(g), double(h)});
            if (through())
                plain().TexImage2D(a, b, c, d, e, f, g, h, p);
        },
        [](GLenum a, GLint b, GLint c, GLsizei d, GLint e, GLenum f, GLenum g, const void *p) {
            // Recorded as target, width, internal format, format, type.
            rec("TexImage1D", {double(a), double(d), double(c), double(f), double(g)});
            if (through())
                plain().TexImage1D(a, b, c, d, e, f, g, p);
        },
        [](GLenum a, GLint b, GLint c, GLsizei d, GLenum e, GLenum f, const void *p) {
            rec("TexSubImage1D", {double(a), double(c), double(d)});
            if (through())
                plain().TexSubImage1D(a, b, c, d, e, f, p);
        },
        [](GLenum a, GLint b, GLint c, GLint d, GLsizei e, GLsizei f, GLenum g, GLenum h, const void *p) {
            // Recorded as target, x and y offset, width, height: a 100 x 50 upload at (10, 10)
            // holds 10, 10, 100, 50 after the target.
            rec("TexSubImage2D", {double(a), double(c), double(d), double(e), double(f)});
            if (through())
                plain().TexSubImage2D(a, b, c, d, e, f, g, h, p);
        },
        [](GLenum a, GLint b, GLenum c, GLenum d, void *p) {
            rec("GetTexImage", {double(a), double(c), double(d)});
            if (through())
                plain().GetTexImage(a, b, c, d, p);
        },
        [](GLenum a, GLint b) {
            rec("PixelStorei", {double(a), double(b)});
            if (through())
                plain().PixelStorei(a, b);
        },
        [](GLenum a, GLint b, GLint c, GLsizei d, GLsizei e, GLsizei f, GLint g, GLenum h, GLenum i, const void *p) {
            // Recorded as target, width, height, depth and then the internal format, which GL
            // takes before the sizes.
            rec("TexImage3D", {double(a), double(d), double(e), double(f), double(c)});
            if (through())
                plain().TexImage3D(a, b, c, d, e, f, g, h, i, p);
        },
        [](GLenum a, GLint b, GLint c, GLint d, GLint e, GLsizei f, GLsizei g, GLsizei h, GLenum i, GLenum j,
           const void *p) {
            rec("TexSubImage3D", {double(a), double(c), double(d), double(e), double(f), double(g), double(h)});
            if (through())
                plain().TexSubImage3D(a, b, c, d, e, f, g, h, i, j, p);
        },
        [](GLenum a) {
            rec("ActiveTexture", {double(a)});
            if (through())
                plain().ActiveTexture(a);
        },
        [](GLenum a, GLint b, GLint c, GLint d, GLint e, GLsizei f) {
            // Recorded as target, offset in the texture, x and y in the framebuffer, width.
            rec("CopyTexSubImage1D", {double(a), double(c), double(d), double(e), double(f)});
            if (through())
                plain().CopyTexSubImage1D(a, b, c, d, e, f);
        },
        [](GLenum a, GLint b, GLint c, GLint d, GLint e, GLint f, GLsizei g, GLsizei h) {
            // The two offsets in the texture come before the x and y in the framebuffer; width and
            // height are last.
            rec("CopyTexSubImage2D", {double(a), double(c), double(d), double(e), double(f), double(g), double(h)});
            if (through())
                plain().CopyTexSubImage2D(a, b, c, d, e, f, g, h);
        },
        [](GLenum a, GLint b, GLenum c, GLint d, GLint e, GLsizei f, GLsizei g, GLint h) {
            // Recorded as target, internal format, width, height; the place in the framebuffer is
            // not kept.
            rec("CopyTexImage2D", {double(a), double(c), double(f), double(g)});
            if (through())
                plain().CopyTexImage2D(a, b, c, d, e, f, g, h);
        },
    };
    return t;
}

// The recording table in place for the scope, the record emptied.
struct Recording {
    // The table that was in use, put back at the end of the scope; it need not be the plain one.
    const trq_gl_texture_gl *before;
    // The list is emptied at the start and not at the end, so the calls can still be read after
    // the scope. A second recording inside this one would empty the record of both.
    Recording() : before(trq_gl_texture_set_glcalls(&recording_table())) { calls().clear(); }
    ~Recording() { trq_gl_texture_set_glcalls(before); }
    // A copy would put the old table back a second time, perhaps over a newer one.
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
            // The second value is the parameter name for the TexParameter, TexEnv and TexGen
            // calls. A call with fewer than two values, such as Enable, never matches once names
            // are given.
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
    // The old value is saved in the initializer list, before the body writes the new one. Scopes
    // on the same word undo each other correctly because they end in reverse order.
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
        // Without a record nothing is made current, and the tests check root.rec for null before
        // they go on.
        if (root.rec)
            glcontext_setcurrent(root.rec);
    }
};

// ---- matrices ----

inline void *matrix(const char *type, kiv_int32 planes, std::vector<kiv_int32> dims)
{
    // The number of dims becomes the dimcount, so {320, 240} makes a 2-D matrix. The list must not
    // be longer than info.dim. The caller frees the matrix.
    trq_matrix_info info;
    trq_matrix_info_default(&info);
    info.type = sym(type);
    info.planecount = planes;
    info.dimcount = kiv_int32(dims.size());
    for (size_t i = 0; i < dims.size(); i++)
        info.dim[i] = dims[i];
    return trq_object_new_imp(sym("trq_matrix"), 1, &info);
}

inline trq_matrix_info info_of(void *m)
{
    // Starts from zeros, so a field that is not filled in reads as 0.
    trq_matrix_info info{};
    trq_object_method_imp(m, sym("getinfo"), 1, &info);
    return info;
}

// The bytes of cell (x, y).
inline unsigned char *cell(void *m, kiv_int32 x, kiv_int32 y)
{
    // The strides are asked for and not assumed, as rows may be padded. With strides of 4 and 256,
    // cell (32, 1) starts at byte 32 * 4 + 256 = 384. Nothing checks the range, so x and y must
    // lie inside the matrix.
    const trq_matrix_info info = info_of(m);
    auto *data = static_cast<unsigned char *>(trq_object_method_imp(m, sym("getdata"), 0));
    return data + size_t(x) * size_t(info.dimstride[0]) + size_t(y) * size_t(info.dimstride[1]);
}

// For float32 matrices only. x and y still count cells, and the planes of the cell follow as f[0],
// f[1] and so on.
inline float *fcell(void *m, kiv_int32 x, kiv_int32 y)
{
    return reinterpret_cast<float *>(cell(m, x, y));
}

// A char ARGB matrix: `inside` in the top-left quadrant, `outside` elsewhere.
inline void *quadrant_matrix(kiv_int32 w, kiv_int32 h, std::vector<unsigned char> inside,
                             std::vector<unsigned char> outside)
{
    void *m = matrix("char", 4, {w, h});
    for (kiv_int32 y = 0; y < h; y++)
        for (kiv_int32 x = 0; x < w; x++) {
            // The halves are whole-number divisions: at 8 x 8 the inside cells have x and y from 0
            // to 3. The colours must have no more than the four bytes of a cell, or they would run
            // into the next one.
            const auto &c = x < w / 2 && y < h / 2 ? inside : outside;
            std::copy(c.begin(), c.end(), cell(m, x, y));
        }
    return m;
}

// Calls the class's method for a message with atoms; its result ('EROR'
// when the class has none).
inline trq_err send(void *x, const char *selector, std::vector<kiv_atom> av)
{
    using Message = trq_err (*)(void *, kiv_symbol *, kiv_atom_long, kiv_atom *);
    // The method is called with the object, the message name, a count and atoms, so only messages
    // declared that way may be sent from here. "clear", which the tests send without arguments,
    // goes through trq_object_method_imp.
    kiv_method f = trq_object_getmethod(x, sym(selector));
    if (!f)
        return TRQ_ERR_GENERIC;
    return reinterpret_cast<Message>(f)(x, sym(selector), kiv_atom_long(av.size()), av.empty() ? nullptr : av.data());
}

inline kiv_atom obj_atom(void *o)
{
    kiv_atom a;
    atom_setobj(&a, o);
    return a;
}

// ---- a stand-in render: "setup" makes the root current, and counts ----

struct Render {
    kiv_object header;
    // Borrowed from the root context and not freed with the render.
    glcontext *rec;
    int setups;
};

inline void *render_setup(Render *r)
{
    // Counted before the context is made current, so an attempt that fails counts as well. The
    // error code is returned as a pointer, the form a method's result has here.
    r->setups++;
    return reinterpret_cast<void *>(glcontext_setcurrent(r->rec) ? trq_err(0) : TRQ_ERR_GENERIC);
}

inline kiv_class *render_class()
{
    // Built and registered on the first call only, so the name is registered once however many
    // renders are made.
    static kiv_class *c = [] {
        kiv_class *k = trq_class_new("texture_test_render", nullptr, nullptr, sizeof(Render), KIV_A_CANT, 0);
        trq_class_addmethod(k, reinterpret_cast<kiv_method>(&render_setup), "setup", KIV_A_CANT, 0);
        trq_class_register(k);
        return k;
    }();
    return c;
}

// A render over the record, given to the texture; freed with the object.
struct GivenRender {
    Render *r;
    GivenRender(trq_gl_texture *x, glcontext *rec)
        : r(static_cast<Render *>(trq_object_alloc(render_class())))
    {
        // The record is filled in before the texture gets the render, since a "setup" may follow
        // at any time after that. The count is not set here; a test sets it to 0 before it counts.
        r->rec = rec;
        trq_object_method_imp(x, sym("render_ptr"), 1, r);
    }
    // The texture must not use the render after this point, so tests free the texture first.
    ~GivenRender() { trq_object_free(r); }
    GivenRender(const GivenRender &) = delete;
    GivenRender &operator=(const GivenRender &) = delete;
};

// ---- a stand-in matrix: answers as a matrix with the information it is
// given, over cells of its own; records what it is asked to take ----

struct FakeMatrix {
    kiv_object header;
    trq_matrix_info info;
    // The vectors are held by pointer because the object's memory comes from trq_object_alloc,
    // which runs no C++ constructors. fake_matrix makes them and fake_free deletes them.
    std::vector<unsigned char> *cells;
    std::vector<trq_matrix_copy_info> *copies;
    std::vector<trq_matrix_info> *shapes;
};

inline void *fake_is_matrix(FakeMatrix *)
{
    return reinterpret_cast<void *>(kiv_ptr_int(1));
}
inline void *fake_getinfo(FakeMatrix *m, trq_matrix_info *out)
{
    *out = m->info;
    return nullptr;
}
inline void *fake_getdata(FakeMatrix *m)
{
    return m->cells->data();
}
inline void *fake_lock(FakeMatrix *, void *)
{
    return nullptr;
}
inline void *fake_setinfo(FakeMatrix *m, trq_matrix_info *in)
{
    m->shapes->push_back(*in);
    return nullptr;
}
// Logs how the copy was asked for and moves no cells, so tests look at the plane map and flags and
// not at the bytes.
inline void *fake_frommatrix(FakeMatrix *m, void *, trq_matrix_copy_info *copy)
{
    m->copies->push_back(*copy);
    return nullptr;
}
inline void fake_free(FakeMatrix *m)
{
    delete m->cells;
    delete m->copies;
    delete m->shapes;
}

inline kiv_class *fake_matrix_class()
{
    static kiv_class *c = [] {
        kiv_class *k = trq_class_new("texture_test_matrix", nullptr, reinterpret_cast<kiv_method>(&fake_free),
                                     sizeof(FakeMatrix), KIV_A_CANT, 0);
        // Both "setinfo" and "setinfo_ex" lead to the same function, so a new shape is logged once
        // whichever of them is sent. fake_free is given to the class itself, to run when an object
        // is freed.
        auto add = [k](auto f, const char *name) {
            trq_class_addmethod(k, reinterpret_cast<kiv_method>(f), name, KIV_A_CANT, 0);
        };
        add(&fake_is_matrix, "class_trq_matrix");
        add(&fake_getinfo, "getinfo");
        add(&fake_getdata, "getdata");
        add(&fake_lock, "lock");
        add(&fake_setinfo, "setinfo");
        add(&fake_setinfo, "setinfo_ex");
        add(&fake_frommatrix, "frommatrix");
        trq_class_register(k);
        return k;
    }();
    return c;
}

// The size in bytes has to cover the cells that info describes, as nothing here checks it: 16 x 16
// cells of four char planes need 1024. The cells start as zeros.
inline FakeMatrix *fake_matrix(const trq_matrix_info &info, size_t bytes)
{
    auto *m = static_cast<FakeMatrix *>(trq_object_alloc(fake_matrix_class()));
    m->info = info;
    m->cells = new std::vector<unsigned char>(bytes);
    m->copies = new std::vector<trq_matrix_copy_info>;
    m->shapes = new std::vector<trq_matrix_info>;
    return m;
}

// ---- the pixel probe ----

#define TEXTEST_GLX(n) glext_proc<glext_slot::n>()

// A 64 x 64 framebuffer with a colour renderbuffer (and a depth one when
// asked), bound for the scope.
struct Probe {
    static constexpr int kSide = 64;
    // A 0 means not made; the destructor uses this to tell whether there is a depth buffer to
    // delete.
    GLuint fbo = 0, colour = 0, depth = 0;
    GLint before = 0;
    GLint viewport[4] = {};
    explicit Probe(bool with_depth = false)
    {
        // The binding and the viewport are read before anything is changed, so the destructor can
        // put back what was there. A context must be current by now.
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &before);
        glGetIntegerv(GL_VIEWPORT, viewport);
        TEXTEST_GLX(glGenFramebuffersEXT)(1, &fbo);
        TEXTEST_GLX(glBindFramebufferEXT)(GL_FRAMEBUFFER_EXT, fbo);
        TEXTEST_GLX(glGenRenderbuffersEXT)(1, &colour);
        TEXTEST_GLX(glBindRenderbufferEXT)(GL_RENDERBUFFER_EXT, colour);
        TEXTEST_GLX(glRenderbufferStorageEXT)(GL_RENDERBUFFER_EXT, GL_RGBA8, kSide, kSide);
        TEXTEST_GLX(glFramebufferRenderbufferEXT)(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                                  colour);
        if (with_depth) {
            TEXTEST_GLX(glGenRenderbuffersEXT)(1, &depth);
            TEXTEST_GLX(glBindRenderbufferEXT)(GL_RENDERBUFFER_EXT, depth);
            TEXTEST_GLX(glRenderbufferStorageEXT)(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, kSide, kSide);
            TEXTEST_GLX(glFramebufferRenderbufferEXT)(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                                                      GL_RENDERBUFFER_EXT, depth);
        }
        // The buffers stay attached to the framebuffer after this; only the general binding is
        // cleared.
        TEXTEST_GLX(glBindRenderbufferEXT)(GL_RENDERBUFFER_EXT, 0);
        glViewport(0, 0, kSide, kSide);
    }
    ~Probe()
    {
        // The earlier framebuffer is bound again before this one is deleted, so drawing goes back
        // to where it was and not to the default framebuffer.
        TEXTEST_GLX(glBindFramebufferEXT)(GL_FRAMEBUFFER_EXT, GLuint(before));
        TEXTEST_GLX(glDeleteRenderbuffersEXT)(1, &colour);
        if (depth)
            TEXTEST_GLX(glDeleteRenderbuffersEXT)(1, &depth);
        TEXTEST_GLX(glDeleteFramebuffersEXT)(1, &fbo);
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }
    Probe(const Probe &) = delete;
    Probe &operator=(const Probe &) = delete;
    bool complete() const
    {
        // The status is that of the framebuffer bound now, so the probe's own must still be bound.
        return TEXTEST_GLX(glCheckFramebufferStatusEXT)(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
    }
    // The texture drawn over the whole framebuffer (bound, a quad, unbound);
    // the bind's result.
    trq_err draw(trq_gl_texture *x)
    {
        // Cleared to transparent black, so a pixel the quad missed reads 0 0 0 0 and differs from
        // any opaque colour. After a failed bind the whole framebuffer reads that way.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        // With both matrices at identity, the quad from -1 to 1 covers the viewport exactly.
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
        glDisable(GL_BLEND);
        // By default the texture is multiplied by the current colour, so white leaves its values
        // as they are. Depth test, lighting and blending are off for the same reason.
        glColor4f(1, 1, 1, 1);
        const trq_err e = trq_gl_texture_bind(x, sym("bind"), 0, nullptr);
        if (e == 0) {
            trq_gl_texture_draw_quad(x, -1, -1, 1, 1);
            trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
        }
        return e;
    }
    // Red into the top-left quadrant over a blue rest, at window depth 0.5
    // over a cleared depth of 1.
    static void draw_red_top_left()
    {
        glClearColor(0, 0, 1, 1);
        glClearDepth(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Texturing left on by an earlier bind would colour the quad from a texture.
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_RECTANGLE);
        glDisable(GL_LIGHTING);
        // GL writes no depth while the depth test is off, so it has to be on even though the quad
        // covers nothing. 0.5 is less than the cleared 1, so the quad passes.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glColor4f(1, 0, 0, 1);
        glBegin(GL_QUADS);
        // GL's y axis points up, so x from -1 to 0 and y from 0 to 1 is the top-left quadrant.
        glVertex3f(-1, 0, 0);
        glVertex3f(0, 0, 0);
        glVertex3f(0, 1, 0);
        glVertex3f(-1, 1, 0);
        glEnd();
        glDisable(GL_DEPTH_TEST);
    }
    // BGRA bytes of the framebuffer, row 0 at the bottom.
    std::vector<unsigned char> pixels() const
    {
        std::vector<unsigned char> px(size_t(kSide) * kSide * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kSide, kSide, GL_BGRA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }
    // Pixel (x, y) counted from the top-left, as BGRA.
    static std::vector<int> at(const std::vector<unsigned char> &px, int x, int y)
    {
        // Row 0 of the data is the bottom one, so y is turned over. For (8, 8) the row is 64 - 1 -
        // 8 = 55 and the pixel starts at byte (55 * 64 + 8) * 4 = 14112. x and y must be from 0 to
        // 63.
        const unsigned char *p = px.data() + (size_t(kSide - 1 - y) * kSide + size_t(x)) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

} // namespace textest
