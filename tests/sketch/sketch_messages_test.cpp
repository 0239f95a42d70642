// The sketch's method table and attributes, the direct-call methods, the
// accepted no-ops, and a "sketch_image" made from a sketch.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kiv_test_atoms.h"
#include "sketch_test_util.h"

using kivtest::Atoms;
using sketchtest::Sketch;

namespace {

// A method entry: name, argument-type code, and the earlier name whose
// function it shares (empty: a function of its own).
struct Row {
    const char *name;
    // Compared with the first type byte of the entry. The five rows with code 9 are the ones that
    // DirectCallMethodsAreNoMessages expects to be refused as typed messages.
    int code;
    // Must name a method the class has, since the test looks it up to compare function pointers:
    // "framecircle" must point at the function of "circle". An empty string skips the comparison.
    const char *shares;
};

// The order of the rows is part of the check: row i is compared with entry i + 2 of the class's
// list. A method added to the module needs its row at the same place, and the count of 104 in the
// test changes with it.
const Row kTable[] = {
    {"getsurface", 9, ""}, {"nofsaa", 9, ""}, {"swap", 9, ""}, {"patcherview", 9, ""}, {"leavecontext", 9, ""},
    {"default2d", 8, ""}, {"default3d", 8, ""}, {"ortho3d", 8, ""}, {"setcontext", 8, ""},
    {"restorecontext", 8, ""}, {"worldtoscreen", 14, ""}, {"screentoworld", 14, ""}, {"depthatpixel", 14, ""},
    {"move", 8, ""}, {"moveto", 8, ""}, {"point", 8, ""}, {"line", 8, ""}, {"lineto", 8, ""},
    {"linesegment", 8, ""}, {"quad", 8, ""}, {"framequad", 8, ""}, {"tri", 8, ""}, {"frametri", 8, ""},
    {"shapeorient", 8, ""}, {"shapeslice", 8, ""}, {"shapeprim", 8, ""}, {"circle", 8, ""},
    {"framecircle", 8, "circle"}, {"ellipse", 8, ""}, {"frameellipse", 8, "ellipse"}, {"sphere", 8, ""},
    {"cylinder", 8, ""}, {"torus", 8, ""}, {"cube", 8, ""}, {"plane", 8, ""}, {"roundedplane", 8, ""},
    {"text", 8, ""}, {"textalign", 8, ""}, {"gettextinfo", 14, ""}, {"font", 8, ""}, {"fontsize", 8, ""},
    {"beginstroke", 8, ""}, {"endstroke", 8, ""}, {"strokepoint", 8, ""}, {"strokeparam", 8, "strokepoint"},
    {"copypixels", 8, ""}, {"getpixel", 14, ""}, {"setpixel", 8, "getpixel"}, {"glbegin", 8, ""},
    {"glbindtexture", 8, ""}, {"glblendfunc", 8, ""}, {"glclear", 8, ""}, {"glclearcolor", 8, ""},
    {"glcleardepth", 8, ""}, {"glclipplane", 8, ""}, {"glcolor", 8, ""}, {"glcolormask", 8, ""},
    {"glcolormaterial", 8, ""}, {"glcullface", 8, ""}, {"gldepthmask", 8, ""}, {"gldepthrange", 8, ""},
    {"gldisable", 8, ""}, {"gledgeflag", 8, ""}, {"glenable", 8, ""}, {"glend", 8, ""}, {"glfinish", 8, ""},
    {"glflush", 8, ""}, {"glfog", 8, ""}, {"glfrustum", 8, ""}, {"glhint", 8, ""}, {"gllightmodel", 8, ""},
    {"gllight", 8, ""}, {"gllinestipple", 8, ""}, {"gllinewidth", 8, ""}, {"glloadidentity", 8, ""},
    {"glloadmatrix", 8, ""}, {"gllogicop", 8, ""}, {"glmaterial", 8, ""}, {"glmatrixmode", 8, ""},
    {"glmultmatrix", 8, ""}, {"glnormal", 8, ""}, {"glortho", 8, ""}, {"glpointsize", 8, ""},
    {"glpolygonmode", 8, ""}, {"glpolygonoffset", 8, ""}, {"glpopattrib", 8, ""}, {"glpopmatrix", 8, ""},
    {"glpushattrib", 8, ""}, {"glpushmatrix", 8, ""}, {"glrect", 8, ""}, {"glrotate", 8, ""},
    {"glscale", 8, ""}, {"glscissor", 8, ""}, {"glshademodel", 8, ""}, {"gltexcoord", 8, ""},
    {"gltexenv", 8, ""}, {"gltexgen", 8, ""}, {"gltexparameter", 8, ""}, {"gltranslate", 8, ""},
    {"glvertex", 8, ""}, {"glviewport", 8, ""}, {"glulookat", 8, ""}, {"gluortho2d", 8, ""},
    {"gluperspective", 8, ""},
};

// Loads the module on first use. The result is null if the load failed, so the tests check it or a
// sketch made from it before going on.
kiv_class *sketch_class_record()
{
    return sketchtest::loaded().c;
}

// The bytes of an object's record after its header and obex pointer.
std::vector<unsigned char> state_of(void *o)
{
    // Skips the header and one pointer, which relies on the obex pointer lying directly after the
    // header; the method table test checks that offset. The copy is of raw bytes, so a pointer
    // field counts by its address and a change in the memory behind it goes unseen.
    const size_t from = sizeof(kiv_object) + sizeof(void *);
    const size_t size = size_t(sketch_class_record()->c_size);
    const auto *p = static_cast<const unsigned char *>(o);
    return std::vector<unsigned char>(p + from, p + size);
}

// Reads an attribute of any length as integers. A failed read gives an empty vector, which then
// differs from any expected value that has elements.
std::vector<kiv_atom_long> longs(void *o, const char *attr)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    std::vector<kiv_atom_long> r;
    if (object_attr_getvalueof(o, gensym(attr), &ac, &av) == 0) {
        for (kiv_atom_long i = 0; i < ac; i++)
            r.push_back(atom_getlong(av + i));
        // The getter hands over the atom array, so it is released here once the values are copied.
        sysmem_freeptr(av);
    }
    return r;
}

} // namespace

TEST(SketchMessages, MethodTableInRegistrationOrder)
{
    kiv_class *c = sketch_class_record();
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->c_messlist, nullptr);
    ASSERT_EQ(c->c_messlist[1].m_sym, gensym("classname"));
    // Entry 1 was just checked to be "classname", so the module's own methods start at index 2.
    kiv_messlist *m = c->c_messlist + 2;
    const size_t rows = sizeof kTable / sizeof kTable[0];
    EXPECT_EQ(rows, 104u);
    for (size_t i = 0; i < rows; i++, m++) {
        const Row &r = kTable[i];
        // Stops the test when the list is too short, before the name is read through a null symbol
        // and the walk goes past the end.
        ASSERT_NE(m->m_sym, nullptr) << "the list ends before " << r.name;
        EXPECT_STREQ(m->m_sym->name, r.name) << "entry " << i;
        // The code is stored in a char; going through unsigned char keeps the comparison free of
        // sign extension.
        EXPECT_EQ(int(static_cast<unsigned char>(m->m_type[0])), r.code) << r.name;
        // A zero second byte means that each method declares a single argument type.
        EXPECT_EQ(m->m_type[1], 0) << r.name;
        EXPECT_NE(m->m_fun, nullptr) << r.name;
        if (*r.shares) {
            kiv_messlist *first = class_mess(c, gensym(r.shares));
            ASSERT_NE(first, nullptr) << r.shares;
            EXPECT_EQ(m->m_fun, first->m_fun) << r.name << " shares the function of " << r.shares;
        }
    }
    // The loop leaves m just behind the last row, where a null symbol must end the list, so a
    // method missing from the table is noticed. The name in the message is read only when the
    // check fails, that is, when the symbol is not null.
    EXPECT_EQ(m->m_sym, nullptr) << "after the table: " << m->m_sym->name;
    EXPECT_EQ(c->c_newmess.m_type[0], KIV_A_GIMME);
    EXPECT_EQ(c->c_obexoffset, kiv_int32(sizeof(kiv_object)));
}

TEST(SketchMessages, FiveLongAttributes)
{
    kiv_class *c = sketch_class_record();
    ASSERT_NE(c, nullptr);
    // The expected values are those of a sketch made with no arguments, so a changed default must
    // be changed here too. "size" is the one attribute with two values.
    struct {
        const char *name;
        std::vector<kiv_atom_long> value; // of a sketch made without arguments
    } const attrs[] = {{"size", {32, 32}}, {"fsaa", {1}}, {"depthbuffer", {1}}, {"quality", {0}}, {"defaultmode", {0}}};
    Sketch x;
    ASSERT_NE(x.o, nullptr);
    for (const auto &a : attrs) {
        auto *attr = static_cast<kiv_attr *>(class_attr_get(c, gensym(a.name)));
        ASSERT_NE(attr, nullptr) << a.name;
        EXPECT_EQ(attr->type, gensym("long")) << a.name;
        EXPECT_EQ(attr->flags, 0u) << a.name;
        EXPECT_NE(attr->set, nullptr) << a.name << " has a setter of its own";
        EXPECT_EQ(longs(x.o, a.name), a.value) << a.name;
    }
    EXPECT_EQ(class_attr_get(c, gensym("nosuchattribute")), nullptr);
}

TEST(SketchMessages, DirectCallMethodsAreNoMessages)
{
    Sketch x;
    ASSERT_NE(x.o, nullptr);
    kiv_class *c = sketch_class_record();
    for (const char *name : {"getsurface", "nofsaa", "swap", "patcherview", "leavecontext"}) {
        kiv_atom rv{};
        kiv_atom one = kivtest::atom_long(1);
        // Tried with no argument and with one, so that the refusal does not hinge on the argument
        // count.
        EXPECT_NE(object_method_typed(x.o, gensym(name), 0, nullptr, &rv), 0) << name;
        EXPECT_NE(object_method_typed(x.o, gensym(name), 1, &one, &rv), 0) << name;
        EXPECT_EQ(rv.type, KIV_A_END) << name;
        // the function a direct call reaches is the table's
        EXPECT_EQ(zgetfn(x.o, gensym(name)), class_mess(c, gensym(name))->m_fun) << name;
    }
    // typed messages left the object alone; the direct calls act
    EXPECT_EQ(object_attr_getlong(x.o, gensym("fsaa")), 1);
    // A direct call passes the argument as a pointer-sized word, not as an atom. The sense is
    // inverted: 1 turns "fsaa" to 0, and null turns it back to 1.
    object_method(x.o, gensym("nofsaa"), reinterpret_cast<void *>(kiv_ptr_int(1)));
    EXPECT_EQ(object_attr_getlong(x.o, gensym("fsaa")), 0);
    object_method(x.o, gensym("nofsaa"), nullptr);
    EXPECT_EQ(object_attr_getlong(x.o, gensym("fsaa")), 1);
    EXPECT_EQ(object_method(x.o, gensym("getsurface")), nullptr); // no picture yet
    // These three calls have no result to compare; the test asks only that they return on a sketch
    // that has not drawn.
    object_method(x.o, gensym("swap"));
    object_method(x.o, gensym("leavecontext"));
    object_method(x.o, gensym("patcherview"), x.o);
}

TEST(SketchMessages, AcceptedNoOpsChangeNothing)
{
    // 40 by 50 differs from the default 32 by 32, so a call that reset the size would show.
    Sketch x(Atoms("40 50").v);
    ASSERT_NE(x.o, nullptr);
    const std::vector<unsigned char> before = state_of(x.o);
    struct {
        const char *name;
        const char *args;
    } const calls[] = {{"restorecontext", ""}, {"restorecontext", "1 2 3 four 5.5"}, {"getpixel", ""},
                       {"getpixel", "3 4"}, {"getpixel", "x 1.5 -7 1000000"}, {"setpixel", ""},
                       {"setpixel", "3 4 1. 0. 0. 1."}, {"setpixel", "a b c"}};
    filestest::Console con;
    for (const auto &k : calls) {
        // An empty string gives a call without arguments. The other rows mix symbols, floats, a
        // negative and a very large number, since these methods must accept whatever they are
        // given.
        Atoms a(k.args);
        kiv_atom rv{};
        EXPECT_EQ(object_method_typed(x.o, gensym(k.name), kiv_atom_long(a.v.size()), a.v.data(), &rv), 0)
            << k.name << " " << k.args;
        EXPECT_EQ(rv.type, KIV_A_END) << k.name << " " << k.args << " answers nothing";
        // Compared after each call and not once at the end, so that a failure names the call that
        // changed the state.
        EXPECT_EQ(state_of(x.o), before) << k.name << " " << k.args;
    }
    EXPECT_TRUE(con.lines().empty()) << con.lines()[0];
    EXPECT_EQ(longs(x.o, "size"), (std::vector<kiv_atom_long>{40, 50}));
}

TEST(SketchMessages, ImageMadeFromASketchTakesItsWhiteFrame)
{
    Sketch x(Atoms("64 64 1").v);
    ASSERT_NE(x.o, nullptr);
    kiv_atom src = kivtest::atom_obj(x.o);
    // The sketch goes in as an object atom, the only creation argument. It stays owned by x, which
    // frees it at the end of the test, after the image has been freed.
    void *img = object_new_typed(gensym("nobox"), gensym("sketch_image"), 1, &src);
    ASSERT_NE(img, nullptr);
    auto *s = static_cast<kiv_jsurface *>(object_method(img, gensym("getsurface")));
    ASSERT_NE(s, nullptr);
    const kiv_int32 w = jgraphics_image_surface_get_width(s), h = jgraphics_image_surface_get_height(s);
    EXPECT_EQ(w, 64) << "the picture, halved from the FSAA target";
    EXPECT_EQ(h, 64);
    kiv_int32 stride = 0, ps = 0;
    const unsigned char *d = jgraphics_image_surface_lockpixels_readonly(s, 0, 0, w, h, &stride, &ps);
    ASSERT_NE(d, nullptr);
    int off = 0;
    for (kiv_int32 y = 0; y < h; y++)
        for (kiv_int32 px = 0; px < w; px++) {
            // Rows are stride bytes apart and a pixel takes four bytes, so pixel (3, 2) starts at
            // 2 * stride + 12.
            const unsigned char *p = d + y * stride + px * 4;
            // The comparison yields 0 or 1, so a pixel counts once however many of its bytes
            // differ. One total is reported in place of up to 4096 separate failures.
            off += p[0] != 254 || p[1] != 254 || p[2] != 254 || p[3] != 255;
        }
    // Released before the check and before the image is freed, as the pointer d belongs to the
    // lock.
    jgraphics_image_surface_unlockpixels_readonly(s, d);
    EXPECT_EQ(off, 0) << "pixels other than the set-up's white, premultiplied";
    object_free(img);
}
