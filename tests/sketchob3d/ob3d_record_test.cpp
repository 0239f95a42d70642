// The 3-D object record: the option word's attribute lists with their flags
// and defaults, the special setters, the override word, bounds over
// matrices and chunks, and the point transforms.
#include "ob3d_test_util.h"

#include <kiv/kiv_linklist.h>

#include "gl_seams.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

using namespace ob3dtest;

namespace {

class Ob3dRecord : public ::testing::Test {
protected:
    void SetUp() override { ensure(); }
};

// kHidden is kUser with 0x300 added. The first two table rows have the 0x300 without the bits of
// kUser.
constexpr kiv_int32 kUser = 0x08040000, kHidden = 0x08040300;

// The attribute table as data: name, flags, default, and whether an option
// word has the attribute.
struct Entry {
    const char *name;
    kiv_int32 flags;
    // The default as value() prints it, so the comparison is one of text: "0.1" and "-0" have to
    // match to the letter.
    const char *value; // null: not compared here
    std::function<bool(kiv_int32)> in;
};

// True when the bit is clear. Most attribute groups are taken away by a set bit, so this is the
// usual test for their presence.
bool without(kiv_int32 w, kiv_int32 bit)
{
    return (w & bit) == 0;
}

std::vector<Entry> table()
{
    auto always = [](kiv_int32) { return true; };
    // Names a group that a set bit removes: no(0x8) is false for the word 0x8478F, whose bit 0x8
    // is set, so the texture attributes must be absent there. The bit is captured by value because
    // the inner function outlives this call.
    auto no = [](kiv_int32 bit) { return [bit](kiv_int32 w) { return without(w, bit); }; };
    // The opposite case, a group that exists only when its bit is set, such as the camera
    // attributes with 0x1000.
    auto only = [](kiv_int32 bit) { return [bit](kiv_int32 w) { return !without(w, bit); }; };
    return {
        {"texturecount", 0x300, "0", no(0x8)},
        {"scalefactor", 0x302, "1", always},
        {"rotate_order", kUser, "auto", only(0x2000)},
        {"drawto", kUser, "nothing", no(0x2000)},
        {"layer", kUser, "0", no(0x2000)},
        {"animmode", kUser, "parent", no(0x2000)},
        {"filterclass", kUser, "default", no(0x2000)},
        {"camera", kUser, "0 0 2", only(0x1000)},
        {"lookat", kUser, "0 0 0", only(0x1000)},
        {"up", kUser, "0 1 0", only(0x1000)},
        {"lens_angle", kUser, "45", only(0x1000)},
        {"near_clip", kUser, "0.1", only(0x1000)},
        {"far_clip", kUser, "100", only(0x1000)},
        {"ortho", kUser, "0", only(0x1000)},
        {"apply_transform", kHidden, "1", always},
        {"enable", kUser, "1", always},
        {"dest_dim", kUser, "1 1", always},
        {"position", kUser, "0 0 0", always},
        {"anchor", kUser, "0 0 0", always},
        {"quat", kUser, "0 0 0 1", no(0x1)},
        {"rotate", kUser, "0 0 0 1", no(0x1)},
        {"rotatexyz", kUser, "0 0 0", no(0x1)},
        {"scale", kUser, "1 1 1", no(0x1)},
        {"viewalign", kUser, "0", no(0x1)},
        {"transform_reset", kUser, "0", no(0x1)},
        {"gl_color", kUser, "0.5 0.5 0.5 1", no(0x4000)},
        {"color", kUser, "0.5 0.5 0.5 1", no(0x4000)},
        {"aux_color", kUser, "1 1 1 1", no(0x4000)},
        {"smooth_shading", kUser, "0", always},
        {"poly_mode", kUser, "0 0", no(0x2)},
        {"cull_face", kUser, "0", no(0x2)},
        {"point_size", kUser, "1", no(0x2)},
        {"line_width", kUser, "1", no(0x2)},
        {"depth_enable", kUser, "1", no(0x80)},
        {"depth_write", kUser, "1", no(0x80)},
        {"depth_clear", kUser, "0", no(0x80)},
        {"blend_mode", kUser, "6 7", no(0x4)},
        {"blend_enable", kUser, "0", no(0x4)},
        {"blend", kUser, "alphablend", no(0x4)},
        {"antialias", kUser, "0", no(0x100)},
        {"fog", kUser, "0", no(0x200)},
        {"fog_params", kUser, "0.5 0.5 0.5 0 1 1 100", no(0x200)},
        {"fog_color", kUser, "0.5 0.5 0.5 0", no(0x200)},
        {"fog_range", kUser, "1 100", no(0x200)},
        {"fog_density", kUser, "1", no(0x200)},
        {"light_global_ambient", kUser, "0 0 0 1", only(0x800)},
        {"light_ambient", kUser, "0 0 0 1", only(0x800)},
        {"light_diffuse", kUser, "1 1 1 1", only(0x800)},
        {"light_specular", kUser, "1 1 1 1", only(0x800)},
        {"light_position", kUser, "1 1 1 0", only(0x800)},
        {"two_sided", kUser, "1", no(0x400)},
        {"lighting_enable", kUser, "0", no(0x400)},
        {"shadow_caster", kUser, "1", no(0x400)},
        {"auto_material", kUser, "1", no(0x400)},
        {"shininess", kUser, "10", no(0x400)},
        {"mat_ambient", kUser, "0.5 0.5 0.5 1", no(0x400)},
        {"mat_diffuse", kUser, "0.5 0.5 0.5 1", no(0x400)},
        {"mat_specular", kUser, "0.5 0.5 0.5 1", no(0x400)},
        {"mat_emission", kUser, "0 0 0 1", no(0x400)},
        {"matfile", kUser, "nothing", no(0x400)},
        {"texture", kUser, "", no(0x8)},
        {"capture", kUser, "", no(0x8)},
        {"tex_map", kUser, "0", no(0x8)},
        {"tex_plane_s", kUser, "1 0 0 0", no(0x8)},
        {"tex_plane_t", kUser, "0 1 0 0", no(0x8)},
        {"texrotate", kUser, "0", no(0x8)},
        {"texzoom", kUser, "0.5 0.5", no(0x8)},
        {"texanchor", kUser, "0 0", no(0x8)},
        {"axes", kUser, "0", always},
        {"shader", kUser, "nothing", no(0x10000)},
        {"material", kUser, "nothing", no(0x10000)},
        {"inherit_poly", kUser, "0", always},
        {"inherit_depth", kUser, "0", always},
        {"inherit_fog", kUser, "0", always},
        {"inherit_color", kUser, "0", always},
        {"inherit_texture", kUser, "0", always},
        {"inherit_material", kUser, "0", always},
        {"inherit_transform", kUser, "0", always},
        {"inherit_all", kUser, "0", always},
        {"matrixoutput", kUser, "0", no(0x10)},
        {"automatic", kUser, "1", no(0x20)},
        {"name", kUser, nullptr, always},
        {"boundcalc", kUser, "0", no(0x80000)},
        {"bounds", kUser, "-1 -1 -1 1 1 1", no(0x80000)},
        {"aabb", kHidden, "0 0 0 0 0 0", no(0x80000)},
        {"drawbounds", kUser, "0", no(0x80000)},
        {"override", kHidden, "0", always},
        {"implicit_context", kHidden, "0", always},
    };
}

kiv_uint32 flags_of(kiv_class *c, const char *name)
{
    auto *a = static_cast<kiv_attr *>(class_attr_get(c, gensym(name)));
    // An absent attribute gives 0, the same as one without flags, so check_word tests for presence
    // before it compares flags.
    return a ? a->flags & ~kiv_uint32(KIV_ATTR_DIRTY) : 0; // a set value marks it changed
}

void check_word(const char *classname, kiv_int32 word, bool render)
{
    kiv_class *c = thing_class(classname, word, !render);
    Thing *x = make(c);
    ASSERT_NE(x, nullptr);
    int present = 0;
    for (const Entry &e : table()) {
        // A render class lacks depth_clear even when its word leaves bit 0x80 clear, so the word
        // alone does not decide this row.
        bool expected = e.in(word) && !(render && !std::strcmp(e.name, "depth_clear"));
        // Checks both directions: an attribute the word calls for must exist, and one it rules out
        // must not.
        EXPECT_EQ(class_attr_get(c, gensym(e.name)) != nullptr, expected) << classname << " " << e.name;
        if (!expected)
            continue;
        present++;
        EXPECT_EQ(flags_of(c, e.name), kiv_uint32(e.flags)) << classname << " " << e.name;
        // The name differs from object to object, so its row has no default to compare.
        if (e.value) {
            EXPECT_EQ(value(x, e.name), e.value) << classname << " " << e.name;
        }
    }
    // "anim" names the object's own node, hidden when the word has 0x2000
    EXPECT_EQ(flags_of(c, "anim"), kiv_uint32((word & 0x2000) ? kHidden : kUser)) << classname;
    // The attribute gives a symbol, and the registry turns it into the node. The checks below
    // follow the link back from the node to its object, and from the object's name to the object.
    void *node = trq_object_findregistered(trq_attr_getsym(x, gensym("anim")));
    ASSERT_NE(node, nullptr) << classname;
    EXPECT_EQ(trq_object_classname(node), gensym("trq_anim_node"));
    EXPECT_EQ(trq_object_method_imp(node, gensym("gettarget"), 0), static_cast<void *>(x));
    EXPECT_EQ(trq_object_findregistered(trq_attr_getsym(x, gensym("name"))), static_cast<void *>(x));
    // Guards the loop itself: if the conditions ruled out nearly every row, the checks above would
    // pass without having tested much.
    EXPECT_GT(present, 20);
    trq_object_free(x);
}

} // namespace

TEST_F(Ob3dRecord, ANoScenegraphClassHasRotateOrderAndAHiddenAnimButNoDrawto)
{
    kiv_class *c = thing_class("sk8_noscene", 0x2000);
    EXPECT_NE(class_attr_get(c, gensym("rotate_order")), nullptr);
    EXPECT_EQ(flags_of(c, "anim"), kiv_uint32(kHidden));
    for (const char *gone : {"drawto", "layer", "animmode", "filterclass"})
        EXPECT_EQ(class_attr_get(c, gensym(gone)), nullptr) << gone;
    for (const char *gone : {"anim_move", "anim_turn", "anim_grow", "anim_reset", "update_node"})
        EXPECT_EQ(class_getmethod_object(c, gensym(gone)), nullptr) << gone;
    // This method stays although the other node commands go with the scenegraph bit.
    EXPECT_NE(class_getmethod_object(c, gensym("anim_resettointernal")), nullptr);
    // A class with the word 0 is the counterpart, showing that bit 0x2000 makes the difference in
    // each of these points.
    kiv_class *plain = thing_class("sk8_plain", 0);
    EXPECT_EQ(class_attr_get(plain, gensym("rotate_order")), nullptr);
    EXPECT_EQ(flags_of(plain, "anim"), kiv_uint32(kUser));
    EXPECT_NE(class_getmethod_object(plain, gensym("anim_move")), nullptr);
}

TEST_F(Ob3dRecord, TheTextureCameraAndRenderWordsGiveTheTablesAttributesFlagsAndDefaults)
{
    // The low bits 0x78F remove the transform, polygon, blend, texture, depth, antialias, fog and
    // lighting groups, 0x4000 removes the colours and 0x80000 the bounds. Bit 0x2000 is clear, so
    // drawto and its group remain, and so do shader, matrixoutput and automatic.
    check_word("sk8_texture", 0x8478F, false);
    // Here bit 0x1 is clear, so quat, rotate and scale stay, while 0x10, 0x20 and 0x10000 also
    // take away matrixoutput, automatic and the shader pair.
    check_word("sk8_camera", 0x000D47BE, false);
    // The word is 0x80000, 0x2000, 0x1000, 0x800 and 0x8 together: camera, light and rotate_order
    // attributes are added, and the bounds, texture and drawto groups are gone.
    check_word("trq_gl_render_sketch", 0x83808, true);
    // Bits 0x1000 and 0x800 add the camera and light groups, and no removing bit is set. The rows
    // that need 0x2000, here rotate_order, are the ones still absent.
    check_word("sk8_everything", 0x1800, false);
}

TEST_F(Ob3dRecord, TheSetUpRegistersTheWordsMethodsAndTheClassBlock)
{
    struct Case {
        const char *cls;
        kiv_int32 word;
        // Whether the class should have the two material methods, trq_gl_texture and calcbounds,
        // in that order.
        bool material, texture, bounds;
    } cases[] = {{"sk8_m_all", 0, true, true, true},
                 {"sk8_m_nomat", 0x400, false, true, true},
                 {"sk8_m_notexmethod", 0x8000, true, false, true},
                 {"sk8_m_notex", 0x8, true, false, true},
                 {"sk8_m_nobounds", 0x80000, true, true, false}};
    for (const Case &k : cases) {
        kiv_class *c = thing_class(k.cls, k.word);
        EXPECT_EQ(class_getmethod_object(c, gensym("import_material")) != nullptr, k.material) << k.cls;
        EXPECT_EQ(class_getmethod_object(c, gensym("export_material")) != nullptr, k.material) << k.cls;
        EXPECT_EQ(class_getmethod_object(c, gensym("trq_gl_texture")) != nullptr, k.texture) << k.cls;
        EXPECT_EQ(class_getmethod_object(c, gensym("calcbounds")) != nullptr, k.bounds) << k.cls;
        trq_ob3d_classblock *b = ob3d_classblock(c);
        ASSERT_NE(b, nullptr);
        // The block remembers where in the object the record pointer lies, which lets shared code
        // find the record of any class. It has to match the struct's layout.
        EXPECT_EQ(b->offset, kiv_int32(offsetof(Thing, ob3d)));
        EXPECT_EQ(b->flags, k.word);
        Thing *x = make(c);
        EXPECT_EQ(trq_object_method_imp(x, gensym("this_is_the_trq_class3d"), 0), static_cast<void *>(b));
        // The offset is a number returned through a pointer-sized answer, so the expected value is
        // cast the same way.
        EXPECT_EQ(trq_object_method_imp(x, gensym("ob3d_get_offset"), 0),
                  reinterpret_cast<void *>(kiv_ptr_int(offsetof(Thing, ob3d))));
        EXPECT_EQ(trq_object_method_imp(x, gensym("ob3d_get"), 0), static_cast<void *>(x->ob3d));
        EXPECT_EQ(ob3d_get(x), x->ob3d);
        EXPECT_EQ(x->ob3d->owner, x);
        trq_object_free(x);
    }
    // Null goes in and null comes out, for the set-up without a class and for the lookup without
    // an object.
    EXPECT_EQ(ob3d_setup(nullptr, 16, 0), nullptr);
    EXPECT_EQ(ob3d_get(nullptr), nullptr);
}

TEST_F(Ob3dRecord, TheSpecialSettersKeepTheirOddValues)
{
    Thing *x = make(thing_class("sk8_setters", 0));
    ASSERT_NE(x, nullptr);
    // The rows run in order on one object, so a row may build on those before it. "screen" sets
    // blend_mode to 4 1, and the unknown name "bogus" then reads back as "nothing" while the mode
    // stays 4 1. Moving or removing a row can therefore change what later ones expect.
    struct Row {
        const char *attr;
        // Short lists are deliberate: values not given become 0, so colour 1 0 0 reads 1 0 0 0
        // although the default alpha is 1, and blend_mode 4 reads 4 0.
        std::vector<double> in;
        const char *sym; // a symbol value instead of numbers
        // The attribute read may differ from the one set, which tests side effects: color also
        // changes mat_diffuse, and material turns lighting and fog on and auto_material off.
        const char *read;
        const char *expect;
    } rows[] = {
        {"color", {1, 0, 0}, nullptr, "color", "1 0 0 0"},
        {"color", {1, 0, 0}, nullptr, "mat_diffuse", "1 0 0 0"},
        {"gl_color", {0.25, 0.5, 0.75, 1}, nullptr, "color", "0.25 0.5 0.75 1"},
        {"blend_mode", {1, 1}, nullptr, "blend", "add"},
        {"blend_mode", {5, 5}, nullptr, "blend", "nothing"},
        {"blend_mode", {2, 0}, nullptr, "blend", "multiply"},
        {"blend_mode", {4}, nullptr, "blend_mode", "4 0"},
        {"blend", {}, "screen", "blend_mode", "4 1"},
        {"blend", {}, "bogus", "blend", "nothing"},
        {"blend", {}, "bogus", "blend_mode", "4 1"},
        {"shininess", {300}, nullptr, "shininess", "255"},
        {"shininess", {-4}, nullptr, "shininess", "0"},
        {"filterclass", {}, "nothing", "filterclass", "default"},
        {"boundcalc", {5}, nullptr, "boundcalc", "1"},
        {"bounds", {1, 2, 3}, nullptr, "bounds", "1 2 3 0 0 0"},
        {"texzoom", {1, 1}, nullptr, "tex_plane_s", "0.5 -0 0 0"},
        {"texanchor", {0.25, 0.75}, nullptr, "tex_plane_t", "0 0.5 0 0.75"},
        {"shader", {}, "myshader", "shader", "myshader"},
        {"material", {}, "mymat", "lighting_enable", "1"},
        {"material", {}, "mymat", "auto_material", "0"},
        {"material", {}, "mymat", "fog", "1"},
        {"position", {1, 2, 3}, nullptr, "position", "1 2 3"},
        {"scale", {2, 2, 2}, nullptr, "scale", "2 2 2"},
    };
    // The texture rows show state carried along. The default zoom 0.5 gives a plane factor of 1
    // and zoom 1 gives 0.5. The later texanchor row sets the offset 0.75 and still finds that 0.5,
    // so tex_plane_t reads 0 0.5 0 0.75.
    for (const Row &r : rows) {
        if (r.sym)
            set_sym(x, r.attr, r.sym);
        else {
            // Room for eight values, and the longest row has four. A longer row needs a larger
            // array.
            kiv_atom av[8];
            int n = 0;
            for (double v : r.in)
                atom_setfloat(av + n++, v);
            // The real count is passed, so the setter itself has to fill in or clamp, as with
            // shininess, where 300 becomes 255 and -4 becomes 0.
            object_attr_setvalueof(x, gensym(r.attr), n, av);
        }
        EXPECT_EQ(value(x, r.read), r.expect) << r.attr << " -> " << r.read;
    }
    // Left behind by the shader and material rows: each sets its own bit, and the second must not
    // clear the first.
    EXPECT_EQ(x->ob3d->material_flags & (TRQ_OB3D_SHADER_BOUND | TRQ_OB3D_MATERIAL_BOUND),
              TRQ_OB3D_SHADER_BOUND | TRQ_OB3D_MATERIAL_BOUND);
    // Raised by the bounds row above, without any calculation over matrices.
    EXPECT_EQ(x->ob3d->bounds_changed, 1);
    // the node keeps the transform: its own attribute reads the same
    void *node = trq_object_findregistered(trq_attr_getsym(x, gensym("anim")));
    EXPECT_EQ(value(node, "position"), "1 2 3");
    trq_object_free(x);
}

TEST_F(Ob3dRecord, ASecondObjectNamedLikeTheFirstIsRefusedAndKeepsNoBinding)
{
    kiv_class *c = thing_class("sk8_names", 0);
    Thing *a = make(c), *b = make(c);
    kiv_symbol *name = fresh("sk8_one");
    ASSERT_EQ(set_sym(a, "name", name->name), 0);
    EXPECT_EQ(trq_object_findregistered(name), static_cast<void *>(a));
    // Taken before the refused call, since this is the name the object must still have afterwards.
    kiv_symbol *before = trq_attr_getsym(b, gensym("name"));
    kivtest::ConsoleMark mark;
    set_sym(b, "name", name->name);
    EXPECT_TRUE(mark.has(std::string("name ") + name->name + " already in use. ob3d does not allow multiple bindings"));
    EXPECT_EQ(trq_attr_getsym(b, gensym("name")), before);
    EXPECT_EQ(trq_object_findregistered(name), static_cast<void *>(a));
    // The refusal must leave the registry whole in both directions: the old name still finds the
    // second object, and the object still finds its old name.
    EXPECT_EQ(trq_object_findregistered(before), static_cast<void *>(b));
    EXPECT_EQ(trq_object_findregisteredbyptr(b), before);
    // a free name is taken, the old one let go
    kiv_symbol *other = fresh("sk8_two");
    EXPECT_EQ(set_sym(b, "name", other->name), 0);
    EXPECT_EQ(trq_object_findregistered(other), static_cast<void *>(b));
    // Renaming moves the registration, so the old name no longer finds anything.
    EXPECT_EQ(trq_object_findregistered(before), nullptr);
    trq_object_free(a);
    trq_object_free(b);
}

TEST_F(Ob3dRecord, DrawtoJoinsTheNamedContextAndNothingWaitsForAnImplicitOne)
{
    kiv_class *c = thing_class("sk8_drawto", 0);
    kiv_symbol *ctx = fresh("sk8ctx");
    Thing *x = make(c, ctx->name);
    ASSERT_NE(x, nullptr);
    trq_gl_scenegraph *sg = trq_gl_scenegraph_get(ctx);
    ASSERT_NE(sg, nullptr);
    // Making the object with a context name is enough to join it, with no separate attach call.
    EXPECT_EQ(trq_gl_scenegraph_of_ob3d(x), sg);
    EXPECT_EQ(x->ob3d->bindsym, trq_gl_scenegraph_bindsym(ctx));
    EXPECT_EQ(x->ob3d->implicit, 0);
    // Objects from elsewhere may be waiting too, so the test compares with this count and not with
    // a fixed number.
    const kiv_atom_long waiting = ob3d_implicit_waiting();
    set_sym(x, "drawto", "nothing");
    EXPECT_EQ(x->ob3d->bindsym, nullptr);
    EXPECT_EQ(ob3d_implicit_waiting(), waiting + 1);
    set_sym(x, "drawto", ctx->name);
    EXPECT_EQ(ob3d_implicit_waiting(), waiting);
    // After leaving and joining again the context lists one client, so leaving took the old entry
    // out and joining added no duplicate.
    EXPECT_EQ(linklist_getsize(trq_gl_scenegraph_get(ctx)->clients->main), 1);
    trq_object_free(x);
}

TEST_F(Ob3dRecord, AttachingNamesTheBoxAndFreeingLetsTheNamesGo)
{
    kiv_class *c = thing_class("sk8_attach", 0);
    Thing *x = make(c);
    // The box is itself a library object, made with 0x2000 so that it has no drawto of its own.
    Thing *box = make(thing_class("sk8_attach_box", 0x2000));
    // Only the address of this variable matters, as the record merely has to keep it.
    int outlet = 0;
    EXPECT_EQ(gl_ob3d_owner(x), nullptr);
    EXPECT_EQ(trq_object_method_imp(x, gensym("ob3d_attach"), 2, box, &outlet), nullptr);
    EXPECT_EQ(x->ob3d->box, static_cast<void *>(box));
    EXPECT_EQ(x->ob3d->outlet, static_cast<void *>(&outlet));
    EXPECT_EQ(gl_ob3d_owner(x), static_cast<void *>(box)) << "errors of the object go to its box";
    // Both symbols are read while the object still exists. They are needed after it is freed, to
    // look for leftovers in the registry.
    kiv_symbol *name = trq_attr_getsym(x, gensym("name"));
    kiv_symbol *node = trq_attr_getsym(x, gensym("anim"));
    trq_object_free(x);
    EXPECT_EQ(trq_object_findregistered(name), nullptr);
    // The object's own node goes with the object, so its name is let go too.
    EXPECT_EQ(trq_object_findregistered(node), nullptr);
    // Freeing the attached object leaves the box alone, so the box is freed separately.
    trq_object_free(box);
}

TEST_F(Ob3dRecord, StateAttributesTakeTheGivenSetters)
{
    // Static, because the lambdas below capture nothing and so convert to plain function pointers.
    // The plus sign forces that conversion.
    static int singles = 0, arrays = 0;
    auto single = +[](void *, void *, kiv_atom_long, kiv_atom *) -> kiv_err { return singles++, 0; };
    auto array = +[](void *, void *, kiv_atom_long, kiv_atom *) -> kiv_err { return arrays++, 0; };
    // A bare class without ob3d_setup, so every attribute found below was added by
    // ob3d_state_attributes.
    kiv_class *c = trq_class_new("sk8_statecam", nullptr, nullptr, sizeof(Thing), KIV_A_CANT, 0);
    ASSERT_EQ(ob3d_state_attributes(c, reinterpret_cast<kiv_method>(single), reinterpret_cast<kiv_method>(array)), 0);
    for (const char *n : {"color", "smooth_shading", "poly_mode", "depth_write", "blend_mode", "shininess",
                          "mat_emission", "fog_params", "fog_color", "fog_range", "fog_density"})
        EXPECT_NE(class_attr_get(c, gensym(n)), nullptr) << n;
    // Just the drawing state is added, not the attributes that tie an object to a context.
    EXPECT_EQ(class_attr_get(c, gensym("drawto")), nullptr);
    auto *a = static_cast<kiv_attr *>(class_attr_get(c, gensym("shininess")));
    auto *b = static_cast<kiv_attr *>(class_attr_get(c, gensym("color")));
    // An attribute with a single value takes the first setter and one with several values the
    // second, as shininess and color show.
    EXPECT_EQ(a->set, reinterpret_cast<kiv_method>(single));
    EXPECT_EQ(b->set, reinterpret_cast<kiv_method>(array));
    class_free(c);
}

TEST_F(Ob3dRecord, TheOverrideWordSetsAndClearsEachStatesBit)
{
    Thing *x = make(thing_class("sk8_override", 0));
    struct Row {
        const char *name;
        kiv_int32 bit;
    } rows[] = {{"color", 0x1},          {"poly_mode", 0x4},       {"depth_clear", 0x80},
                {"lighting_enable", 0x1000}, {"mat_emission", 0x40000}, {"fog_range", 0x800000},
                {"depth_write", 0x1000000}};
    // Collects the bits set so far, so each step also proves that the earlier ones survive. After
    // the last row it is 0x1841085, which the override attribute prints in decimal as 25432197.
    kiv_int32 all = 0;
    for (const Row &r : rows) {
        // The value 2 still sets just the state's own bit, so the argument works as on or off.
        EXPECT_EQ(ob3d_state_override(x, gensym(r.name), 2), 0);
        all |= r.bit;
        EXPECT_EQ(x->ob3d->override_bits, all) << r.name;
    }
    EXPECT_EQ(value(x, "override"), std::to_string(all));
    // Zero clears one bit and leaves the others, which takes the word from 0x1841085 to 0x1841081.
    ob3d_state_override(x, gensym("poly_mode"), 0);
    EXPECT_EQ(x->ob3d->override_bits, all & ~0x4);
    ob3d_state_override(x, gensym("enable"), 1); // no bit
    EXPECT_EQ(x->ob3d->override_bits, all & ~0x4);
    // A null object answers an error code before any record is touched.
    EXPECT_EQ(ob3d_state_override(nullptr, gensym("color"), 1), TRQ_ERR_INVALID_PTR);
    trq_object_free(x);
}

namespace {

void *matrix(const char *type, kiv_int32 planes, kiv_int32 w, kiv_int32 h)
{
    trq_matrix_info info{};
    // The defaults are filled in first, and the lines below then replace what the test cares
    // about. In the other order the defaults would overwrite the request.
    trq_matrix_info_default(&info);
    info.type = gensym(type);
    info.planecount = planes;
    info.dimcount = 2;
    info.dim[0] = w;
    info.dim[1] = h;
    return trq_object_new_imp(gensym("trq_matrix"), 1, &info);
}

std::string bounds_of(Thing *x)
{
    // Six numbers as text, the three minima and then the three maxima.
    return value(x, "bounds");
}

} // namespace

TEST_F(Ob3dRecord, BoundsReadOnlyFloatMatricesAndCountMissingPlanesAsZero)
{
    Thing *x = make(thing_class("sk8_bounds", 0));
    void *two = matrix("float32", 2, 2, 2);
    ASSERT_NE(two, nullptr);
    auto *cells = static_cast<float *>(trq_object_method_imp(two, gensym("getdata"), 0));
    // Four cells of two planes: (1, 2), (-3, 4), (5, -6) and (0.5, 0.5). x runs from -3 to 5 and y
    // from -6 to 4, which gives the expected "-3 -6 0 5 4 0".
    const float v[8] = {1, 2, -3, 4, 5, -6, 0.5f, 0.5f};
    // The copy treats the cells as one unbroken run. A row here is two cells of two floats, 16
    // bytes. Another size would have to take the matrix's row stride into account.
    std::memcpy(cells, v, sizeof v);
    void *chars = matrix("char", 4, 3, 3);
    void *one_plane = matrix("float32", 1, 3, 1);
    auto *p = static_cast<float *>(trq_object_method_imp(one_plane, gensym("getdata"), 0));
    // With one plane only x is read: -8 to 7, while y and z count as 0.
    p[0] = 7, p[1] = -8, p[2] = 2;

    struct Case {
        std::vector<void *> list;
        const char *expect;
    } cases[] = {
        {{two}, "-3 -6 0 5 4 0"},      // z: the missing plane counts 0
        {{chars}, "-1 -1 -1 -1 -1 -1"}, // nothing read
        {{one_plane}, "-8 0 0 7 0 0"},
        {{chars, two}, "-3 -6 0 5 4 0"}, // the char matrix is skipped
        {{}, "-1 -1 -1 -1 -1 -1"},
    };
    // Each case starts from bounds of 9, so a list with nothing readable must visibly replace them
    // with -1 throughout, not keep the old values.
    for (const Case &k : cases) {
        set(x, "bounds", {9, 9, 9, 9, 9, 9});
        // Setting the bounds attribute raises this flag itself. It is lowered here so that the
        // check after the call shows that calcbounds raised it.
        x->ob3d->bounds_changed = 0;
        kiv_linklist *l = linklist_new();
        // The list must not own the matrices, because freeing it after each case would otherwise
        // free ones that later cases use again.
        linklist_flags(l, KIV_LL_NOFREE);
        for (void *m : k.list)
            linklist_append(l, m);
        EXPECT_EQ(trq_object_method_imp(x, gensym("calcbounds"), 2, l, nullptr), nullptr);
        EXPECT_EQ(bounds_of(x), k.expect) << k.list.size();
        EXPECT_EQ(x->ob3d->bounds_changed, 1);
        object_free(l);
    }

    // a chunk's float vertices, the first three components
    trq_glchunk *chunk = trq_glchunk_new(gensym("triangles"), 5, 2, 0);
    ASSERT_NE(chunk, nullptr);
    auto *vert = static_cast<float *>(trq_object_method_imp(chunk->m_vertex, gensym("getdata"), 0));
    // Two vertices of five components. The 50s and 60s lie beyond the third component, and would
    // show up as maxima if they were read.
    const float verts[10] = {1, 1, 1, 50, 50, -2, 3, 0.5f, 60, 60};
    std::memcpy(vert, verts, sizeof verts);
    ob3d_calcbounds(x, nullptr, chunk);
    EXPECT_EQ(bounds_of(x), "-2 0 0 1 3 1");
    trq_glchunk_delete(chunk);

    // a class without the bounds group leaves its record alone
    Thing *nob = make(thing_class("sk8_nobounds", 0x80000));
    // Compared with the value after the call. The matrix passed has x down to -3, so a calculation
    // that did run would move this minimum.
    const float before = nob->ob3d->bounds[0];
    kiv_linklist *l = linklist_new();
    linklist_flags(l, KIV_LL_NOFREE);
    linklist_append(l, two);
    // Answers 0 and not an error, although nothing is calculated for such a class.
    EXPECT_EQ(ob3d_calcbounds(nob, l, nullptr), 0);
    EXPECT_EQ(nob->ob3d->bounds[0], before);
    object_free(l);
    trq_object_free(nob);
    trq_object_free(two);
    trq_object_free(chars);
    trq_object_free(one_plane);
    trq_object_free(x);
}

TEST_F(Ob3dRecord, ProjectionAndUnprojectionAreInverseAndDegenerateCasesAnswerError)
{
    float id[16], persp[16];
    trq_mat4_identity(id);
    trq_mat4_perspective(persp, 45, 1, 0.1f, 100);
    // Origin 0 0, width 200 and height 100. The different sides reveal a mix-up of x and y.
    const float vp[4] = {0, 0, 200, 100};
    struct Case {
        // All points have negative z between the near plane at 0.1 and the far plane at 100, since
        // the projection looks down the negative z axis.
        float world[3];
    } cases[] = {{{0, 0, -5}}, {{1, -1, -3}}, {{-2, 0.5f, -10}}};
    for (const Case &k : cases) {
        float win[3], back[3];
        ASSERT_EQ(ob3d_project(k.world, id, persp, vp, win), 0);
        ASSERT_EQ(ob3d_unproject(win, id, persp, vp, back), 0);
        // The way back inverts the matrices in floating point, so the result is compared with a
        // tolerance.
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(back[i], k.world[i], 1e-3) << i;
    }
    // Filled with 9 so that the check after the failing call can see that the output was set to 0
    // all the same.
    float win[3] = {9, 9, 9};
    const float origin[3] = {0, 0, 0};
    // For this projection w is -z, so a point at the eye has w 0 and cannot be divided.
    EXPECT_EQ(ob3d_project(origin, id, persp, vp, win), TRQ_ERR_GENERIC) << "w is exactly 0";
    EXPECT_EQ(win[0], 0);
    // A missing matrix is answered with the same error as a point that cannot be projected.
    EXPECT_EQ(ob3d_project(origin, nullptr, persp, vp, win), TRQ_ERR_GENERIC);
    const float centre[3] = {0, 0, 0.5f};
    float out[3];
    ASSERT_EQ(ob3d_project(centre, id, id, vp, out), 0);
    // With identity matrices the point passes unchanged into the -1 to 1 range, and each
    // coordinate is then mapped by (v + 1) / 2: x gives 0.5 * 200 = 100, y gives 0.5 * 100 = 50,
    // and z gives (0.5 + 1) / 2 = 0.75.
    EXPECT_FLOAT_EQ(out[0], 100);
    EXPECT_FLOAT_EQ(out[1], 50);
    EXPECT_FLOAT_EQ(out[2], 0.75f);

    // without a drawing context the object's conversions answer 'EROR'
    Thing *x = make(thing_class("sk8_points", 0));
    float pt[3] = {1, 2, 3}, res[3];
    // The error code comes back through the pointer-sized answer, so the expected code is cast to
    // a pointer for the comparison.
    EXPECT_EQ(trq_object_method_imp(x, gensym("world_to_screen"), 2, pt, res),
              reinterpret_cast<void *>(TRQ_ERR_GENERIC));
    trq_object_free(x);
}
