// The 3-D object record: the class block, the option word's groups and the
// attribute table as data, the set-up, the generic accessors, the record's
// life (new, free, attach), the override word and the scenegraph's accessors.
#include "ob3d.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_sysmem.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "gl_symbols.h"
#include "ob3d_parts.h"
#include "scenegraph.h"

namespace ob3d {

// The symbols are interned once, on the first call, and shared from then on. The initialiser is
// positional: each entry must stand where its member stands in Syms, so a symbol inserted out of
// order would shift the ones after it without an error.
const Syms &S()
{
    static const Syms s{
        gensym("nothing"), gensym("none"), gensym(""), gensym("name"), gensym("drawto"), gensym("anim"),
        gensym("target"), gensym("set_type"), gensym("clone"), gensym("dirty"), gensym("update"), gensym("setup"),
        gensym("dest_closing"), gensym("render_ptr"), gensym("rebuild_geometry"), gensym("texture"),
        gensym("color"), gensym("gl_color"), gensym("mat_diffuse"), gensym("blend"), gensym("blend_mode"),
        gensym("lighting_enable"), gensym("auto_material"), gensym("fog"), gensym("shader"), gensym("material"),
        gensym("override"), gensym("get_cache"), gensym("vertex"), gensym("rotate_order"), gensym("rotatexyz"),
        gensym("position"), gensym("lookat"), gensym("up"), gensym("camera"), gensym("animmode"),
        gensym("parent"), gensym("local"), gensym("world"), gensym("getinfo"), gensym("getdata"), gensym("lock"),
        gensym("float32"), gensym("implicit_context"), gensym("trq_anim_node"), gensym("trq_gl_render_sketch"),
        gensym("trq_gl_node"), gensym("trq_gl_material"), gensym("trq_gl_shader"), gensym("worldtransform"),
        gensym("getanim"), gensym("gettarget"), gensym("ob3d_ui"), gensym("scalefactor"),
        gensym("get_description"), gensym("filename"), gensym("matfile"), gensym("shininess"),
        gensym("fog_params"), gensym("mat_emission"), gensym("mat_ambient"), gensym("mat_specular"),
        gensym("reset_generator"), gensym("diffuse_model"), gensym("specular_model"), gensym("heightmap_mode"),
        gensym("params"), gensym("textures"), gensym("param"), gensym("set_textures"), gensym("generate"),
        gensym("import_material"), gensym("hide_implicit"), gensym("trq.world"), gensym("trq_window"),
        gensym("trq.pwindow"), gensym("parentpatcher"), gensym("get_render_ptr"), gensym("auto"),
        gensym("default"), gensym("filterclass"), gensym("capture"), gensym("class_trq_matrix")};
    return s;
}

// The box wins once ob3d_attach has stored one; until then, or after an attach with a null box,
// the owning object is the target.
void *post_target(trq_ob3d *o)
{
    if (!o)
        return nullptr;
    return o->box ? o->box : o->owner;
}

} // namespace ob3d

namespace {

using namespace ob3d;

// The cast drops the argument list, so the compiler no longer checks it: the type code given when
// the method is registered has to fit the function's real parameters.
template <typename F> kiv_method meth(F f)
{
    return reinterpret_cast<kiv_method>(f);
}

// ---- class blocks ----

struct Ob3dClass {
    // The key: compared by pointer, so one class has one entry.
    kiv_class *c;
    trq_ob3d_classblock *block;
};

// A fixed array, so entries keep their place while readers walk it. The 65th class gets no block
// and its set-up returns null.
constexpr int kMaxClasses = 64;
Ob3dClass g_classes[kMaxClasses];
// Entries below this count are complete. It is raised only after an entry has been written, which
// lets block_of read without a lock.
std::atomic<int> g_count{0};

// Finds the block by a linear walk; null means that the class was not set up. The acquire load
// pairs with the release store in block_for, so each entry it sees is fully written.
trq_ob3d_classblock *block_of(kiv_class *c)
{
    const int n = g_count.load(std::memory_order_acquire);
    for (int i = 0; i < n; i++)
        if (g_classes[i].c == c)
            return g_classes[i].block;
    return nullptr;
}

// Finds or appends, so setting up a class twice reuses its block. Readers may run alongside, but
// the append itself expects one caller at a time, because the count is read and then stored in two
// steps.
trq_ob3d_classblock *block_for(kiv_class *c)
{
    if (trq_ob3d_classblock *b = block_of(c))
        return b;
    const int n = g_count.load(std::memory_order_acquire);
    if (n == kMaxClasses)
        return nullptr;
    auto *b = static_cast<trq_ob3d_classblock *>(sysmem_newptrclear(sizeof(trq_ob3d_classblock)));
    if (!b)
        return nullptr;
    // The entry goes in before the count is raised; the other way round a reader could meet a
    // half-written entry.
    g_classes[n] = {c, b};
    g_count.store(n + 1, std::memory_order_release);
    return b;
}

// ---- the option word's groups ----

struct Group {
    // The bit of the option word that decides for all the names in the group.
    kiv_int32 bit;
    bool adds; // the group is there only with the bit
    std::initializer_list<const char *> names;
};

// A name in no group is present whatever the word says. TRQ_OB3D_NO_SCENEGRAPH has two rows on
// purpose: with the bit set, drawto, layer, animmode and filterclass go and rotate_order comes in;
// with it clear, the reverse.
const Group kGroups[] = {
    {TRQ_OB3D_NO_TRANSFORM, false, {"quat", "rotate", "rotatexyz", "scale", "viewalign", "transform_reset"}},
    {TRQ_OB3D_NO_POLY, false, {"poly_mode", "cull_face", "point_size", "line_width"}},
    {TRQ_OB3D_NO_BLEND, false, {"blend_mode", "blend_enable", "blend"}},
    {TRQ_OB3D_NO_TEXTURE,
     false,
     {"texturecount", "texture", "capture", "tex_map", "tex_plane_s", "tex_plane_t", "texrotate", "texzoom",
      "texanchor"}},
    {TRQ_OB3D_NO_MATRIXOUTPUT, false, {"matrixoutput"}},
    {TRQ_OB3D_NO_AUTOMATIC, false, {"automatic"}},
    {TRQ_OB3D_NO_DEPTH, false, {"depth_enable", "depth_write", "depth_clear"}},
    {TRQ_OB3D_NO_ANTIALIAS, false, {"antialias"}},
    {TRQ_OB3D_NO_FOG, false, {"fog", "fog_params", "fog_color", "fog_range", "fog_density"}},
    {TRQ_OB3D_NO_LIGHTING_MATERIAL,
     false,
     {"two_sided", "lighting_enable", "shadow_caster", "auto_material", "shininess", "mat_ambient", "mat_diffuse",
      "mat_specular", "mat_emission", "matfile"}},
    {TRQ_OB3D_IS_LIGHT,
     true,
     {"light_global_ambient", "light_ambient", "light_diffuse", "light_specular", "light_position"}},
    {TRQ_OB3D_CAMERA_VIEW, true, {"camera", "lookat", "up", "lens_angle", "near_clip", "far_clip", "ortho"}},
    {TRQ_OB3D_NO_SCENEGRAPH, false, {"drawto", "layer", "animmode", "filterclass"}},
    {TRQ_OB3D_NO_SCENEGRAPH, true, {"rotate_order"}},
    {TRQ_OB3D_NO_COLOR, false, {"gl_color", "color", "aux_color"}},
    {TRQ_OB3D_NO_SHADER, false, {"shader", "material"}},
    {TRQ_OB3D_NO_BOUNDS, false, {"boundcalc", "bounds", "aabb", "drawbounds"}},
};

// A name is refused when its bit and the group's sense disagree. With TRQ_OB3D_NO_FOG set, "fog"
// gives true != false and is dropped; with TRQ_OB3D_IS_LIGHT clear, "light_diffuse" gives false !=
// true and is dropped too.
bool in_word(const char *name, kiv_int32 word)
{
    for (const Group &g : kGroups)
        for (const char *n : g.names)
            if (std::strcmp(n, name) == 0 && ((word & g.bit) != 0) != g.adds)
                return false;
    return true;
}

// ---- the attribute table ----

constexpr kiv_int32 kUser = 0x08040000, kHidden = 0x08040300;

// The three storage kinds of the table: 32-bit integer, 32-bit float and symbol pointer. type_name
// turns them into the type names that the accessors compare.
enum class T { L, F, S };

// One attribute as data. ob3d_setup filters the rows by the option word, and make_attr and
// add_attr_attrs turn what is left into class attributes.
struct Row {
    const char *name;
    T type;
    int size;            // 1: a single value
    // Counted in bytes from the start of the trq_ob3d record, not of the owning object. The
    // generic accessors refuse 0, so a row with offset 0 must bring both its own setter and its
    // own getter, as "position" does.
    size_t offset;
    // Where the record keeps the number of values in use, for arrays of varying length such as
    // "texture".
    size_t countoffset;  // 0: none
    kiv_int32 flags;
    kiv_attr_setter set; // null: the generic one
    kiv_attr_getter get;
    const char *label;   // null: none
    const char *style;   // "onoff", "rgba", "enum", "enumindex" or null
    const char *values;  // the enum's values
    bool basic;
    bool category;
};

#define OFF(f) offsetof(trq_ob3d, f)

// Some rows share storage. "gl_color" and "color" are the same four floats, and the fog rows are
// windows into fog_params: colour at floats 0 to 3, density at 4, range at 5 and 6. "dest_dim"
// reads two integers from dest_width on, so dest_height must follow it directly in the record.
const Row kRows[] = {
    {"texturecount", T::L, 1, OFF(texturecount), 0, 0x300, nullptr, nullptr, nullptr, nullptr, nullptr, false, true},
    {"scalefactor", T::F, 1, OFF(scalefactor), 0, 0x302, nullptr, get_scalefactor, nullptr, nullptr, nullptr, false,
     true},
    {"rotate_order", T::S, 1, OFF(rotate_order), 0, kUser, nullptr, nullptr, "Rotate Order", "enum",
     "auto xyz xzy yxz yzx zxy zyx", false, true},
    {"anim", T::S, 1, OFF(anim), 0, kUser, set_anim, nullptr, "Anim", nullptr, nullptr, false, true},
    {"drawto", T::S, 1, OFF(drawto), 0, kUser, set_drawto, nullptr, "Drawto", nullptr, nullptr, true, true},
    {"layer", T::L, 1, OFF(layer), 0, kUser, set_layer, nullptr, "Layer", nullptr, nullptr, true, true},
    {"animmode", T::S, 1, OFF(animmode), 0, kUser, nullptr, nullptr, "Anim Mode", "enum", "local parent world",
     false, true},
    {"filterclass", T::S, 1, OFF(filterclass), 0, kUser, set_filterclass, nullptr, "Filterclass", nullptr, nullptr,
     false, true},
    {"camera", T::F, 3, OFF(camera), 0, kUser, set_camera_group, nullptr, "Camera", nullptr, nullptr, true, true},
    {"lookat", T::F, 3, OFF(lookat), 0, kUser, set_camera_group, nullptr, "Lookat", nullptr, nullptr, false, true},
    {"up", T::F, 3, OFF(up), 0, kUser, set_camera_group, nullptr, "Up", nullptr, nullptr, false, true},
    {"lens_angle", T::F, 1, OFF(lens_angle), 0, kUser, nullptr, nullptr, "Lens Angle", nullptr, nullptr, false, true},
    {"near_clip", T::F, 1, OFF(near_clip), 0, kUser, nullptr, nullptr, "Near Clip", nullptr, nullptr, false, true},
    {"far_clip", T::F, 1, OFF(far_clip), 0, kUser, nullptr, nullptr, "Far Clip", nullptr, nullptr, false, true},
    {"ortho", T::L, 1, OFF(ortho), 0, kUser, nullptr, nullptr, "Ortho", "enumindex", "Off Ortho Ortho-Scaled",
     false, true},
    {"apply_transform", T::L, 1, OFF(apply_transform), 0, kHidden, nullptr, nullptr, "Apply Transform", nullptr,
     nullptr, false, true},
    {"enable", T::L, 1, OFF(enable), 0, kUser, nullptr, nullptr, "Enable", "onoff", nullptr, true, true},
    {"dest_dim", T::L, 2, OFF(dest_width), 0, kUser, nullptr, nullptr, "Dest Dim", nullptr, nullptr, false, true},
    {"position", T::F, 3, 0, 0, kUser, set_node_attr, get_node_attr, "Position", nullptr, nullptr, true, true},
    {"anchor", T::F, 3, 0, 0, kUser, set_node_attr, get_node_attr, "Anchor", nullptr, nullptr, false, true},
    {"quat", T::F, 4, 0, 0, kUser, set_node_attr, get_node_attr, "Quat", nullptr, nullptr, false, true},
    {"rotate", T::F, 4, 0, 0, kUser, set_node_attr, get_node_attr, "Rotate", nullptr, nullptr, true, true},
    {"rotatexyz", T::F, 3, 0, 0, kUser, set_rotatexyz, get_node_attr, "Rotate XYZ", nullptr, nullptr, false, true},
    {"scale", T::F, 3, 0, 0, kUser, set_node_attr, get_node_attr, "Scale", nullptr, nullptr, true, true},
    {"viewalign", T::L, 1, OFF(viewalign), 0, kUser, nullptr, nullptr, "View Align", "onoff", nullptr, false, true},
    {"transform_reset", T::L, 1, OFF(transform_reset), 0, kUser, nullptr, nullptr, "Transform Reset", "enumindex",
     "Off \"Orthographic (Aspect Preserve)\" \"Orthographic (Normalize Both Axes)\" \"Perspective (Aspect "
     "Preserve)\" \"Perspective (Normalize Both Axes)\"",
     false, true},
    {"gl_color", T::F, 4, OFF(color), 0, kUser, set_gl_color, nullptr, "Color", "rgba", nullptr, true, true},
    {"color", T::F, 4, OFF(color), 0, kUser, set_color, nullptr, nullptr, "rgba", nullptr, false, true},
    {"aux_color", T::F, 4, OFF(aux_color), 0, kUser, nullptr, nullptr, "Aux Color", "rgba", nullptr, false, true},
    {"smooth_shading", T::L, 1, OFF(smooth_shading), 0, kUser, nullptr, nullptr, "Smooth Shading", "onoff", nullptr,
     false, true},
    {"poly_mode", T::L, 2, OFF(poly_mode), 0, kUser, nullptr, nullptr, "Poly Mode", nullptr, nullptr, false, true},
    {"cull_face", T::L, 1, OFF(cull_face), 0, kUser, nullptr, nullptr, "Cull Face", "enumindex", "Off Back Front",
     false, true},
    {"point_size", T::F, 1, OFF(point_size), 0, kUser, nullptr, nullptr, "Point Size", nullptr, nullptr, false, true},
    {"line_width", T::F, 1, OFF(line_width), 0, kUser, nullptr, nullptr, "Line Width", nullptr, nullptr, false, true},
    {"depth_enable", T::L, 1, OFF(depth_enable), 0, kUser, nullptr, nullptr, "Depth Enable", "onoff", nullptr, true,
     true},
    {"depth_write", T::L, 1, OFF(depth_write), 0, kUser, nullptr, nullptr, "Depth Write", "onoff", nullptr, false,
     true},
    {"depth_clear", T::L, 1, OFF(depth_clear), 0, kUser, nullptr, nullptr, "Depth Clear", "onoff", nullptr, false,
     true},
    {"blend_mode", T::L, 2, OFF(blend_mode), 0, kUser, set_blend_mode, nullptr, "Blend Mode", nullptr, nullptr, false,
     true},
    {"blend_enable", T::L, 1, OFF(blend_enable), 0, kUser, nullptr, nullptr, "Blend Enable", "onoff", nullptr, true,
     true},
    {"blend", T::S, 1, OFF(blend), 0, kUser, set_blend, nullptr, "Blend", "enum",
     "add multiply screen exclusion colorblend alphablend coloradd alphaadd", true, true},
    {"antialias", T::L, 1, OFF(antialias), 0, kUser, nullptr, nullptr, "Antialias", "onoff", nullptr, false, true},
    {"fog", T::L, 1, OFF(fog), 0, kUser, nullptr, nullptr, "Fog", "onoff", nullptr, false, true},
    {"fog_params", T::F, 7, OFF(fog_params), 0, kUser, nullptr, nullptr, "Fog Params", nullptr, nullptr, false, true},
    {"fog_color", T::F, 4, OFF(fog_params), 0, kUser, nullptr, nullptr, "Fog Color", "rgba", nullptr, false, true},
    {"fog_range", T::F, 2, OFF(fog_params) + 5 * sizeof(float), 0, kUser, nullptr, nullptr, "Fog Range", nullptr,
     nullptr, false, true},
    {"fog_density", T::F, 1, OFF(fog_params) + 4 * sizeof(float), 0, kUser, nullptr, nullptr, "Fog Density", nullptr,
     nullptr, false, true},
    {"light_global_ambient", T::F, 4, OFF(light_global_ambient), 0, kUser, nullptr, nullptr, "Light Global Ambient",
     "rgba", nullptr, false, false},
    {"light_ambient", T::F, 4, OFF(light_ambient), 0, kUser, nullptr, nullptr, "Light Ambient", "rgba", nullptr,
     false, false},
    {"light_diffuse", T::F, 4, OFF(light_diffuse), 0, kUser, nullptr, nullptr, "Light Diffuse", "rgba", nullptr, true,
     false},
    {"light_specular", T::F, 4, OFF(light_specular), 0, kUser, nullptr, nullptr, "Light Specular", "rgba", nullptr,
     true, false},
    {"light_position", T::F, 4, OFF(light_position), 0, kUser, nullptr, nullptr, "Light Position", nullptr, nullptr,
     true, false},
    {"two_sided", T::L, 1, OFF(two_sided), 0, kUser, nullptr, nullptr, "Two Sided Lighting", "onoff", nullptr, false,
     true},
    {"lighting_enable", T::L, 1, OFF(lighting_enable), 0, kUser, nullptr, nullptr, "Lighting Enable", "onoff", nullptr,
     false, true},
    {"shadow_caster", T::L, 1, OFF(shadow_caster), 0, kUser, nullptr, nullptr, "Shadow Caster", "onoff", nullptr,
     false, true},
    {"auto_material", T::L, 1, OFF(auto_material), 0, kUser, nullptr, nullptr, "Auto Material", "onoff", nullptr,
     false, true},
    {"shininess", T::F, 1, OFF(shininess), 0, kUser, set_shininess, nullptr, "Shininess", nullptr, nullptr, false,
     true},
    {"mat_ambient", T::F, 4, OFF(mat_ambient), 0, kUser, nullptr, nullptr, "Mat Ambient", "rgba", nullptr, false,
     true},
    {"mat_diffuse", T::F, 4, OFF(mat_diffuse), 0, kUser, nullptr, nullptr, "Mat Diffuse", "rgba", nullptr, false,
     true},
    {"mat_specular", T::F, 4, OFF(mat_specular), 0, kUser, nullptr, nullptr, "Mat Specular", "rgba", nullptr, false,
     true},
    {"mat_emission", T::F, 4, OFF(mat_emission), 0, kUser, nullptr, nullptr, "Mat Emission", "rgba", nullptr, false,
     true},
    {"matfile", T::S, 1, OFF(matfile), 0, kUser, set_matfile, nullptr, "Mat File", nullptr, nullptr, false, true},
    {"texture", T::S, TRQ_OB3D_MAX_TEXTURES, OFF(texture), OFF(texture_count), kUser, set_texture, nullptr, "Texture",
     nullptr, nullptr, false, true},
    {"capture", T::S, TRQ_OB3D_MAX_TEXTURES, OFF(capture), OFF(capture_count), kUser, set_capture, nullptr, "Capture",
     nullptr, nullptr, false, true},
    {"tex_map", T::L, 1, OFF(tex_map), 0, kUser, nullptr, nullptr, "Tex Map", "enumindex",
     "Off \"Object Plane\" \"Sphere Map\" \"Eye Plane\"", false, true},
    {"tex_plane_s", T::F, 4, OFF(tex_plane_s), 0, kUser, nullptr, nullptr, "Tex Plane S", nullptr, nullptr, false,
     true},
    {"tex_plane_t", T::F, 4, OFF(tex_plane_t), 0, kUser, nullptr, nullptr, "Tex Plane T", nullptr, nullptr, false,
     true},
    {"texrotate", T::F, 1, OFF(texrotate), 0, kUser, set_texplanes, nullptr, "Tex Rotate", nullptr, nullptr, false,
     true},
    {"texzoom", T::F, 2, OFF(texzoom), 0, kUser, set_texplanes, nullptr, "Tex Zoom", nullptr, nullptr, false, true},
    {"texanchor", T::F, 2, OFF(texanchor), 0, kUser, set_texplanes, nullptr, "Tex Anchor", nullptr, nullptr, false,
     true},
    {"axes", T::L, 1, OFF(axes), 0, kUser, nullptr, nullptr, "Axes", "onoff", nullptr, false, true},
    {"shader", T::S, 1, OFF(shader), 0, kUser, set_shader, nullptr, "Shader", nullptr, nullptr, false, true},
    {"material", T::S, 1, OFF(material), 0, kUser, set_material, nullptr, "Material", nullptr, nullptr, false, true},
    {"inherit_poly", T::L, 1, OFF(inherit_poly), 0, kUser, nullptr, nullptr, "Inherit Poly", "onoff", nullptr, false,
     true},
    {"inherit_depth", T::L, 1, OFF(inherit_depth), 0, kUser, nullptr, nullptr, "Inherit Depth", "onoff", nullptr,
     false, true},
    {"inherit_fog", T::L, 1, OFF(inherit_fog), 0, kUser, nullptr, nullptr, "Inherit Fog", "onoff", nullptr, false,
     true},
    {"inherit_color", T::L, 1, OFF(inherit_color), 0, kUser, nullptr, nullptr, "Inherit Color", "onoff", nullptr,
     false, true},
    {"inherit_texture", T::L, 1, OFF(inherit_texture), 0, kUser, nullptr, nullptr, "Inherit Texture", "onoff", nullptr,
     false, true},
    {"inherit_material", T::L, 1, OFF(inherit_material), 0, kUser, nullptr, nullptr, "Inherit Material", "onoff",
     nullptr, false, true},
    {"inherit_transform", T::L, 1, OFF(inherit_transform), 0, kUser, nullptr, nullptr, "Inherit Transform", "onoff",
     nullptr, false, true},
    {"inherit_all", T::L, 1, OFF(inherit_all), 0, kUser, nullptr, nullptr, "Inherit All", "onoff", nullptr, false,
     true},
    {"matrixoutput", T::L, 1, OFF(matrixoutput), 0, kUser, nullptr, nullptr, "Matrix Output", "enumindex",
     "Off On \"On With Transform\"", false, false},
    {"automatic", T::L, 1, OFF(automatic), 0, kUser, nullptr, nullptr, "Automatic", "onoff", nullptr, false, true},
    {"name", T::S, 1, OFF(name), 0, kUser, set_name, nullptr, "Name", nullptr, nullptr, false, true},
    {"boundcalc", T::L, 1, OFF(boundcalc), 0, kUser, set_boundcalc, nullptr, "Bound Calc", "onoff", nullptr, false,
     true},
    {"bounds", T::F, 6, OFF(bounds), 0, kUser, set_bounds, nullptr, "Bounds", nullptr, nullptr, false, true},
    {"aabb", T::F, 6, OFF(aabb), 0, kHidden, nullptr, nullptr, "AABB", nullptr, nullptr, false, true},
    {"drawbounds", T::L, 1, OFF(drawbounds), 0, kUser, nullptr, nullptr, "Draw Bounds", "onoff", nullptr, false, true},
    {"override", T::L, 1, OFF(override_bits), 0, kHidden, nullptr, nullptr, nullptr, nullptr, nullptr, false, true},
    {"implicit_context", T::L, 1, OFF(implicit_context), 0, kHidden, nullptr, nullptr, nullptr, nullptr, nullptr,
     false, true},
};

#undef OFF

// These strings are what read_value and write_value test for; a spelling they don't know would be
// handled as an object pointer.
const char *type_name(T t)
{
    return t == T::L ? "long" : t == T::F ? "float32" : "symbol";
}

// A single value becomes an offset attribute with six arguments, anything larger an offset array
// with eight, which also carries the size and the count's offset. The argument order is fixed by
// the attribute classes, and the number must match what is passed.
void *make_attr(const Row &r, kiv_int32 flags)
{
    // A row without an accessor gets the generic one, which finds its storage through the
    // attribute's own offset.
    kiv_method get = meth(r.get ? r.get : generic_get), set = meth(r.set ? r.set : generic_set);
    // Integers are widened to pointer size, so that each argument of the untyped call has the same
    // width.
    auto word = [](kiv_atom_long v) { return reinterpret_cast<void *>(kiv_ptr_int(v)); };
    if (r.size == 1)
        return trq_object_new_imp(gensym("trq_attr_offset"), 6, r.name, gensym(type_name(r.type)), word(flags),
                                  get, set, word(kiv_atom_long(r.offset)));
    return trq_object_new_imp(gensym("trq_attr_offset_array"), 8, r.name, gensym(type_name(r.type)), word(r.size),
                              word(flags), get, set, word(kiv_atom_long(r.countoffset)),
                              word(kiv_atom_long(r.offset)));
}

// Works by class and name, so the attribute must already have been added to the class. Null texts
// and false flags simply leave their property out.
void add_attr_attrs(kiv_class *c, const Row &r)
{
    kiv_symbol *symtype = gensym("symbol");
    if (r.label)
        class_attr_addattr_format(c, r.name, "label", symtype, 0, "s", gensym(r.label));
    if (r.style)
        class_attr_addattr_format(c, r.name, "style", symtype, 0, "s", gensym(r.style));
    // Parsed, not formatted, because the string holds several values; the quotes inside it keep a
    // choice with spaces, such as "On With Transform", in one piece.
    if (r.values)
        class_attr_addattr_parse(c, r.name, "enumvals", gensym("atom"), 0, r.values);
    if (r.category)
        class_attr_addattr_format(c, r.name, "category", symtype, 0, "s", gensym("OB3D"));
    if (r.basic)
        class_attr_addattr_parse(c, r.name, "basic", gensym("long"), 0, "1");
}

// ---- generic accessors ----

struct Place {
    // Where an attribute's values lie inside one record, as place_of worked it out for the generic
    // accessors.
    char *base;   // the first value
    // Null when the attribute has a fixed number of values.
    kiv_int32 *count;
    // The capacity in values, not bytes.
    kiv_atom_long size;
    kiv_symbol *type;
};

// Turns an object and an attribute into a checked memory range of the record. It fails for an
// object without a record, for a missing attribute and for a range outside the record. The size
// and type may already be filled in by then, so a caller must not use the Place after false.
bool place_of(void *x, void *attr, Place &p)
{
    trq_ob3d *o = ob3d_get(x);
    if (!o || !attr)
        return false;
    const auto off = reinterpret_cast<kiv_ptr_int>(trq_object_method_imp(attr, trq_gl_syms().getoffset, 0));
    const auto countoff =
        reinterpret_cast<kiv_ptr_int>(trq_object_method_imp(attr, trq_gl_syms().getoffsetcount, 0));
    p.size = reinterpret_cast<kiv_ptr_int>(trq_object_method_imp(attr, gensym("getsize"), 0));
    p.type = static_cast<kiv_attr *>(attr)->type;
    // Zero marks an attribute with no storage of its own in the record, which only its own
    // accessors can serve.
    if (off <= 0 || kiv_atom_long(off) >= kiv_atom_long(sizeof(trq_ob3d)) || p.size < 1)
        return false;
    const kiv_atom_long elem = attribute_type_size(p.type);
    // The whole array has to fit, not just its first value: four float32 values need 16 bytes from
    // the offset on.
    if (elem <= 0 || kiv_atom_long(off) + elem * p.size > kiv_atom_long(sizeof(trq_ob3d)))
        return false;
    p.base = reinterpret_cast<char *>(o) + off;
    // The count is a 4-byte integer and must fit as well. Without a usable count offset the
    // attribute is treated as fixed in size.
    p.count = countoff > 0 && kiv_atom_long(countoff) + 4 <= kiv_atom_long(sizeof(trq_ob3d))
                  ? reinterpret_cast<kiv_int32 *>(reinterpret_cast<char *>(o) + countoff)
                  : nullptr;
    return true;
}

// Picks the layout by the type's name. "long" takes 4 bytes in the record, although the atom holds
// a wider integer, so the steps are 4 bytes apart. The copies go through memcpy, which needs no
// particular alignment of the storage.
void read_value(const Place &p, kiv_atom_long i, kiv_atom *a)
{
    const char *t = p.type->name;
    if (!std::strcmp(t, "long") || !std::strcmp(t, "int32")) {
        kiv_int32 v;
        std::memcpy(&v, p.base + 4 * i, 4);
        atom_setlong(a, v);
    } else if (!std::strcmp(t, "atom_long")) {
        kiv_atom_long v;
        std::memcpy(&v, p.base + 8 * i, 8);
        atom_setlong(a, v);
    } else if (!std::strcmp(t, "char")) {
        // Read as unsigned, so a stored byte of 0xFF comes out as 255 and not as -1.
        atom_setlong(a, static_cast<unsigned char>(p.base[i]));
    } else if (!std::strcmp(t, "float32")) {
        float v;
        std::memcpy(&v, p.base + 4 * i, 4);
        atom_setfloat(a, v);
    } else if (!std::strcmp(t, "float64")) {
        double v;
        std::memcpy(&v, p.base + 8 * i, 8);
        atom_setfloat(a, v);
    } else if (!std::strcmp(t, "symbol")) {
        kiv_symbol *v;
        std::memcpy(&v, p.base + sizeof v * i, sizeof v);
        // A cleared slot holds a null symbol; it is reported as the empty one, so that whoever
        // reads the atom can use its name.
        atom_setsym(a, v ? v : S().empty);
    } else if (!std::strcmp(t, "atom")) {
        std::memcpy(a, p.base + sizeof(kiv_atom) * i, sizeof(kiv_atom));
    } else {
        // Any type name not listed above is taken to be an object pointer.
        void *v;
        std::memcpy(&v, p.base + sizeof v * i, sizeof v);
        atom_setobj(a, v);
    }
}

// The mirror of read_value: both must agree on type names and widths, or a value would not survive
// a round trip. Wider input is narrowed to the slot, so an integer keeps 32 bits and a double is
// rounded to float.
void write_value(const Place &p, kiv_atom_long i, const kiv_atom *a)
{
    const char *t = p.type->name;
    if (!std::strcmp(t, "long") || !std::strcmp(t, "int32")) {
        const auto v = kiv_int32(atom_getlong(a));
        std::memcpy(p.base + 4 * i, &v, 4);
    } else if (!std::strcmp(t, "atom_long")) {
        const kiv_atom_long v = atom_getlong(a);
        std::memcpy(p.base + 8 * i, &v, 8);
    } else if (!std::strcmp(t, "char")) {
        // Only the low eight bits are kept: 300 is stored as 44, and read_value gives back 44.
        p.base[i] = char(atom_getlong(a));
    } else if (!std::strcmp(t, "float32")) {
        const auto v = float(atom_getfloat(a));
        std::memcpy(p.base + 4 * i, &v, 4);
    } else if (!std::strcmp(t, "float64")) {
        const double v = atom_getfloat(a);
        std::memcpy(p.base + 8 * i, &v, 8);
    } else if (!std::strcmp(t, "symbol")) {
        kiv_symbol *v = atom_getsym(a);
        std::memcpy(p.base + sizeof v * i, &v, sizeof v);
    } else if (!std::strcmp(t, "atom")) {
        std::memcpy(p.base + sizeof(kiv_atom) * i, a, sizeof(kiv_atom));
    } else {
        void *v = atom_getobj(a);
        std::memcpy(p.base + sizeof v * i, &v, sizeof v);
    }
}

// All-zero bytes serve each stored kind: they are 0, 0.0 or a null pointer, and read_value shows a
// null symbol as the empty one.
void zero_value(const Place &p, kiv_atom_long i)
{
    const kiv_atom_long elem = attribute_type_size(p.type);
    std::memset(p.base + elem * i, 0, size_t(elem));
}

// ---- methods ----

void *m_this_is_the_trq_class3d(void *x)
{
    // Doubles as a test: the answer is non-null only for an object whose class went through
    // ob3d_setup.
    return x ? block_of(object_class(x)) : nullptr;
}

// Zero means that the class has no block. It can't be mistaken for a real offset, since ob3d_setup
// refuses any that falls inside the object header.
void *m_get_offset(void *x)
{
    trq_ob3d_classblock *b = x ? block_of(object_class(x)) : nullptr;
    return reinterpret_cast<void *>(kiv_ptr_int(b ? b->offset : 0));
}

void *m_ob3d_get(void *x)
{
    return ob3d_get(x);
}

void *m_ob3d_attach(void *x, void *box, void *outlet)
{
    return reinterpret_cast<void *>(ob3d_attach(x, box, outlet));
}

// Passes the message on to the texture attribute, so it takes the same path through that
// attribute's setter as a direct change. Any failure is reported as the one generic code.
void *m_trq_gl_texture(void *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    return reinterpret_cast<void *>(trq_err(object_attr_setvalueof(x, S().texture, ac, av) ? TRQ_ERR_GENERIC : 0));
}

void *m_do_ob3d_ui(void *x, void *a, void *b)
{
    trq_ob3d *o = ob3d_get(x);
    if (!o)
        return reinterpret_cast<void *>(TRQ_ERR_INVALID_PTR);
    // Kept in the record before the object's own ob3d_ui method runs, so the method already finds
    // them there.
    o->ui_args[0] = a;
    o->ui_args[1] = b;
    return trq_object_method_imp(x, S().ob3d_ui, 2, a, b);
}

// Only stores the pointer; ob3d_free does not release it. An object without a record is passed
// over in silence.
void *m_render_ptr(void *x, void *render)
{
    if (trq_ob3d *o = ob3d_get(x))
        o->render_ptr = render;
    return nullptr;
}

void *m_get_render_ptr(void *x)
{
    trq_ob3d *o = ob3d_get(x);
    return o ? o->render_ptr : nullptr;
}

// Answers outchunk, which is a different field from the chunk that ob3d_free deletes.
void *m_get_chunk(void *x)
{
    trq_ob3d *o = ob3d_get(x);
    return o ? o->outchunk : nullptr;
}

void *m_getpatcher(void *x)
{
    trq_ob3d *o = ob3d_get(x);
    return o ? o->patcher : nullptr;
}

void *m_release_implicit(void *x)
{
    return reinterpret_cast<void *>(ob3d_release_implicit(x));
}

void *m_calcbounds_entry(void *x, void *matrices, void *chunk)
{
    return reinterpret_cast<void *>(m_calcbounds(x, matrices, chunk));
}

// The conversion works in place, so it runs on a copy: the input stays as it was, the output is
// written only on success, and both pointers may name the same array.
void *m_world_to_screen(void *x, float *world, float *screen)
{
    if (!world || !screen)
        return reinterpret_cast<void *>(TRQ_ERR_INVALID_PTR);
    float p[3] = {world[0], world[1], world[2]};
    const trq_err r = ob3d_world_to_screen_at(x, p);
    if (r == 0)
        std::memcpy(screen, p, sizeof p);
    return reinterpret_cast<void *>(r);
}

// Follows the same pattern as m_world_to_screen: a local copy, and no write to the output when the
// conversion fails.
void *m_screen_to_world(void *x, float *screen, float *world)
{
    if (!world || !screen)
        return reinterpret_cast<void *>(TRQ_ERR_INVALID_PTR);
    float p[3] = {screen[0], screen[1], screen[2]};
    const trq_err r = ob3d_screen_to_world_at(x, p);
    if (r == 0)
        std::memcpy(world, p, sizeof p);
    return reinterpret_cast<void *>(r);
}

// Adds the method unless the class has its own of that name.
void add_method(kiv_class *c, kiv_method m, const char *name, int type)
{
    // The first registration wins, so a class must add its own version before it calls ob3d_setup.
    // The same test keeps a repeated set-up from adding a method twice.
    if (class_getmethod_object(c, gensym(name)))
        return;
    trq_class_addmethod(c, m, name, type, 0);
    // The method object is looked up again by name, because the property goes on that object and
    // not on the class.
    if (type == KIV_A_DEFER_LOW)
        if (void *mo = class_getmethod_object(c, gensym(name)))
            object_addattr_parse(mo, "groupreference", gensym("long"), 0, "1");
}

void fill3(float *v, float a, float b, float c)
{
    v[0] = a, v[1] = b, v[2] = c;
}

void fill4(float *v, float a, float b, float c, float d)
{
    v[0] = a, v[1] = b, v[2] = c, v[3] = d;
}

// The table's defaults.
void defaults(trq_ob3d *o)
{
    // Runs on a record that ob3d_new has just cleared, so only values other than zero or null need
    // a line, with a few zeros written for the sake of whole vectors. The fields are assigned
    // directly and no attribute setter runs, which matters because the object is not fully built
    // yet.
    o->scalefactor = 1;
    o->rotate_order = S().auto_;
    o->drawto = S().nothing;
    o->animmode = S().parent;
    o->filterclass = S().default_;
    // The default view stands two units up the z axis, looks at the origin with y upward, and
    // clips from 0.1 to 100.
    fill3(o->camera, 0, 0, 2);
    fill3(o->lookat, 0, 0, 0);
    fill3(o->up, 0, 1, 0);
    o->lens_angle = 45, o->near_clip = 0.1f, o->far_clip = 100;
    o->apply_transform = 1;
    o->enable = 1;
    o->dest_width = o->dest_height = 1;
    fill4(o->color, 0.5f, 0.5f, 0.5f, 1);
    fill4(o->aux_color, 1, 1, 1, 1);
    o->point_size = o->line_width = 1;
    o->depth_enable = o->depth_write = 1;
    o->blend_mode[0] = 6, o->blend_mode[1] = 7;
    o->blend = gensym("alphablend");
    // Laid out as the fog rows of the table expect: a grey colour with alpha 0, then density 1,
    // then a range from 1 to 100.
    const float fog[7] = {0.5f, 0.5f, 0.5f, 0, 1, 1, 100};
    std::memcpy(o->fog_params, fog, sizeof fog);
    fill4(o->light_global_ambient, 0, 0, 0, 1);
    fill4(o->light_ambient, 0, 0, 0, 1);
    fill4(o->light_diffuse, 1, 1, 1, 1);
    fill4(o->light_specular, 1, 1, 1, 1);
    // In OpenGL's convention a fourth component of 0 makes this a direction rather than a point.
    fill4(o->light_position, 1, 1, 1, 0);
    o->two_sided = 1, o->shadow_caster = 1, o->auto_material = 1;
    o->shininess = 10;
    fill4(o->mat_ambient, 0.5f, 0.5f, 0.5f, 1);
    fill4(o->mat_diffuse, 0.5f, 0.5f, 0.5f, 1);
    fill4(o->mat_specular, 0.5f, 0.5f, 0.5f, 1);
    fill4(o->mat_emission, 0, 0, 0, 1);
    o->matfile = S().nothing;
    fill4(o->tex_plane_s, 1, 0, 0, 0);
    fill4(o->tex_plane_t, 0, 1, 0, 0);
    o->texzoom[0] = o->texzoom[1] = 0.5f;
    o->shader = o->material = S().nothing;
    o->automatic = 1;
    // The low corner first, then the high one: a cube of side 2 around the origin.
    const float bounds[6] = {-1, -1, -1, 1, 1, 1};
    std::memcpy(o->bounds, bounds, sizeof bounds);
    // The cleared memory would be an all-zero matrix, which collapses every point, so the identity
    // has to be set explicitly.
    trq_mat4_identity(o->worldtransform);
}

struct OverrideBit {
    const char *name;
    kiv_int32 bit;
};

// Each name has a bit of its own, so that overrides can be set and cleared independently in one
// word. The fog parts are separate from fog_params here, although they share its storage.
const OverrideBit kOverride[] = {
    {"color", 0x1},           {"smooth_shading", 0x2}, {"poly_mode", 0x4},         {"cull_face", 0x8},
    {"point_size", 0x10},     {"line_width", 0x20},    {"depth_enable", 0x40},     {"depth_clear", 0x80},
    {"blend_mode", 0x100},    {"blend_enable", 0x200}, {"antialias", 0x400},       {"two_sided", 0x800},
    {"lighting_enable", 0x1000}, {"auto_material", 0x2000}, {"shininess", 0x4000}, {"mat_ambient", 0x8000},
    {"mat_diffuse", 0x10000}, {"mat_specular", 0x20000}, {"mat_emission", 0x40000}, {"axes", 0x80000},
    {"fog_params", 0x100000}, {"fog_color", 0x200000}, {"fog_density", 0x400000}, {"fog_range", 0x800000},
    {"depth_write", 0x1000000},
};

} // namespace

namespace ob3d {

// Reads any attribute that has storage in the record. With no buffer, or a count of zero or less,
// it allocates one and keeps no pointer to it, so freeing it falls to the caller. With a buffer,
// the incoming count is its capacity. On return the count is the number of atoms written.
kiv_err generic_get(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av)
{
    Place p;
    if (!ac || !av)
        return KIV_ERR_INVALID_PTR;
    if (!place_of(x, attr, p))
        return KIV_ERR_GENERIC;
    kiv_atom_long n = p.size;
    // The stored count is clamped to the array's capacity, so a stray value can't lead the loop
    // past the end.
    if (p.count)
        n = std::clamp<kiv_atom_long>(*p.count, 0, p.size);
    // At least one atom is allocated even when there are no values, so an empty array still gives
    // a valid pointer together with a count of 0.
    if (*ac <= 0 || !*av) {
        *av = static_cast<kiv_atom *>(sysmem_newptr(std::max<kiv_atom_long>(n, 1) * kiv_atom_long(sizeof(kiv_atom))));
        if (!*av)
            return KIV_ERR_OUT_OF_MEM;
    } else {
        // Values that don't fit the caller's buffer are dropped: four values and room for three
        // give three.
        n = std::min(n, *ac);
    }
    for (kiv_atom_long i = 0; i < n; i++)
        read_value(p, i, *av + i);
    *ac = n;
    return 0;
}

// Writes any attribute that has storage in the record. Surplus atoms are ignored. What happens to
// missing ones depends on the attribute: a counted array gets shorter, while a fixed one is filled
// up with zeros.
kiv_err generic_set(void *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    Place p;
    if (ac < 0 || (ac > 0 && !av))
        return KIV_ERR_INVALID_PTR;
    if (!place_of(x, attr, p))
        return KIV_ERR_GENERIC;
    const kiv_atom_long n = std::min(ac, p.size);
    for (kiv_atom_long i = 0; i < n; i++)
        write_value(p, i, av + i);
    // With a count, slots past the new length keep their old contents, but generic_get no longer
    // reaches them. Without one the rest is cleared: "aux_color" set to 1 0 0 becomes 1 0 0 0, so
    // the alpha turns to 0 and does not keep its default of 1.
    if (p.count)
        *p.count = kiv_int32(n);
    else
        for (kiv_atom_long i = n; i < p.size; i++)
            zero_value(p, i);
    return 0;
}

} // namespace ob3d

// Unlike block_of, this accepts a null class.
trq_ob3d_classblock *ob3d_classblock(kiv_class *c)
{
    return c ? block_of(c) : nullptr;
}

// Prepares a class for carrying a record: it notes where in the object the record pointer lives,
// adds the shared methods, then adds the attributes that the option word leaves in. It returns the
// class block, or null for bad arguments or when no block can be had. It has to run before
// ob3d_new is called for any object of the class.
void *ob3d_setup(kiv_class *c, kiv_atom_long offset, kiv_atom_long flags)
{
    // The pointer's slot must lie behind the object header and wholly inside the object. With
    // 8-byte pointers and a c_size of 200, offset 192 is accepted and 193 is refused.
    if (!c || offset < kiv_atom_long(sizeof(kiv_object)) || offset + kiv_atom_long(sizeof(void *)) > c->c_size)
        return nullptr;
    trq_ob3d_classblock *b = block_for(c);
    if (!b)
        return nullptr;
    b->offset = kiv_int32(offset);
    b->flags = kiv_int32(flags);
    const auto word = kiv_int32(flags);
    static kiv_symbol *const interned[] = {gensym("texture"), gensym("ob3d_get_offset"), gensym("target"),
                                           gensym("worldtransform"), gensym("default"), gensym("rotate_order"),
                                           gensym("camera")};
    (void)interned;

    add_method(c, meth(m_this_is_the_trq_class3d), "this_is_the_trq_class3d", KIV_A_CANT);
    add_method(c, meth(m_get_offset), "ob3d_get_offset", KIV_A_CANT);
    add_method(c, meth(m_ob3d_get), "ob3d_get", KIV_A_CANT);
    add_method(c, meth(m_ob3d_attach), "ob3d_attach", KIV_A_CANT);
    add_method(c, meth(m_chunk_notify), "ob3d_chunk_notify", KIV_A_CANT);
    add_draw_methods(c, &add_method);
    // Importing and exporting a material goes with the material attributes, which the same bit
    // removes.
    if (!(word & TRQ_OB3D_NO_LIGHTING_MATERIAL)) {
        add_method(c, meth(m_import_material), "import_material", KIV_A_DEFER_LOW);
        add_method(c, meth(m_export_material), "export_material", KIV_A_DEFER_LOW);
    }
    // Either bit drops the message. It forwards to the texture attribute, which is absent under
    // TRQ_OB3D_NO_TEXTURE; the other bit removes the message alone and leaves the attribute.
    if (!(word & (TRQ_OB3D_NO_TEXTURE_METHOD | TRQ_OB3D_NO_TEXTURE)))
        add_method(c, meth(m_trq_gl_texture), "trq_gl_texture", KIV_A_DEFER_LOW);
    add_method(c, meth(m_do_ob3d_ui), "do_ob3d_ui", KIV_A_CANT);
    add_method(c, meth(m_render_ptr), "render_ptr", KIV_A_CANT);
    add_method(c, meth(m_get_render_ptr), "get_render_ptr", KIV_A_CANT);
    add_method(c, meth(m_get_chunk), "get_chunk", KIV_A_CANT);
    add_method(c, meth(m_getpatcher), "getpatcher", KIV_A_CANT);
    add_method(c, meth(m_release_implicit), "release_implicit", KIV_A_CANT);
    if (!(word & TRQ_OB3D_NO_BOUNDS))
        add_method(c, meth(m_calcbounds_entry), "calcbounds", KIV_A_CANT);
    // Five messages share one handler. They are left out together when the class takes no part in
    // a scenegraph.
    if (!(word & TRQ_OB3D_NO_SCENEGRAPH))
        for (const char *n : {"anim_move", "anim_turn", "anim_grow", "anim_reset", "update_node"})
            add_method(c, meth(m_anim_command), n, KIV_A_DEFER_LOW);
    add_method(c, meth(m_anim_resettointernal), "anim_resettointernal", KIV_A_CANT);
    add_method(c, meth(m_world_to_screen), "world_to_screen", KIV_A_CANT);
    add_method(c, meth(m_screen_to_world), "screen_to_world", KIV_A_CANT);

    const bool render = c->c_sym == S().trq_gl_render_sketch;
    for (const Row &r : kRows) {
        // The render class is the one exception to the option word: it gets no "depth_clear" from
        // this table.
        if (!in_word(r.name, word) || (render && !std::strcmp(r.name, "depth_clear")))
            continue;
        kiv_int32 f = r.flags;
        // "anim" belongs to no group, so it stays without a scenegraph but changes to the hidden
        // flags.
        if (!std::strcmp(r.name, "anim") && (word & TRQ_OB3D_NO_SCENEGRAPH))
            f = kHidden;
        // An attribute that the class already has is kept, whether it is the class's own or came
        // from ob3d_state_attributes.
        if (class_attr_get(c, gensym(r.name)))
            continue;
        void *a = make_attr(r, f);
        // One attribute that can't be made or added is skipped and the set-up goes on. The
        // properties are added only after this, because they need the attribute in place.
        if (!a || trq_class_addattr(c, a) != 0)
            continue;
        add_attr_attrs(c, r);
    }
    return b;
}

// Gives a class the drawing-state attributes with the caller's setters in place of the table's.
// Labels and styles are not added here, and attributes already present are kept. It returns 0 even
// if some attribute could not be made.
trq_err ob3d_state_attributes(kiv_class *c, kiv_method setter, kiv_method array_setter)
{
    if (!c)
        return TRQ_ERR_INVALID_PTR;
    static const char *const names[] = {
        "color",        "smooth_shading", "poly_mode",     "cull_face",   "point_size",   "line_width",
        "depth_enable", "depth_write",    "depth_clear",   "blend_mode",  "blend_enable", "antialias",
        "two_sided",    "lighting_enable", "auto_material", "shininess",   "mat_ambient",  "mat_diffuse",
        "mat_specular", "mat_emission",   "fog_params",    "fog_color",   "fog_range",    "fog_density"};
    for (const char *n : names)
        for (const Row &r : kRows)
            if (!std::strcmp(r.name, n)) {
                Row copy = r;
                // Falls back to generic_get, which reads the object's record. On a class that was
                // not passed to ob3d_setup such a read fails with a generic error.
                copy.get = nullptr;
                // Chosen by size: "point_size" with one value takes the plain setter, "fog_range"
                // with two takes the array setter. A null setter ends up as generic_set in
                // make_attr.
                copy.set = reinterpret_cast<kiv_attr_setter>(r.size == 1 ? setter : array_setter);
                if (class_attr_get(c, gensym(n)))
                    break;
                if (void *a = make_attr(copy, r.flags))
                    trq_class_addattr(c, a);
                break;
            }
    return 0;
}

// The way from an object to its record: find the class block, then read the pointer at the block's
// offset inside the object. The result is null for a class that was not set up, and after
// ob3d_free has cleared the slot, so callers have to test it.
trq_ob3d *ob3d_get(void *x)
{
    if (!x)
        return nullptr;
    trq_ob3d_classblock *b = block_of(object_class(x));
    if (!b || b->offset == 0)
        return nullptr;
    return *reinterpret_cast<trq_ob3d **>(static_cast<char *>(x) + b->offset);
}

// Asks the object by message, not through its record, so a class with its own get_render_ptr is
// respected. The result of the render object's setup is handed back as the error code.
trq_err ob3d_set_context(void *x)
{
    if (!x)
        return TRQ_ERR_GENERIC;
    void *render = trq_object_method_imp(x, S().get_render_ptr, 0);
    // The stored pointer may have outlived its object, so it is tested before setup is sent to it.
    if (!render || object_isnogood(render) || !trq_object_getmethod(render, S().setup))
        return TRQ_ERR_GENERIC;
    return reinterpret_cast<trq_err>(trq_object_method_imp(render, S().setup, 0));
}

trq_ob3d *ob3d_record_of(void *x)
{
    return ob3d_get(x);
}

// Builds the record and returns the object itself, not the record. The order matters: the record
// is hooked into the object and given its defaults first, because the attribute setters called
// further down look it up through ob3d_get.
void *ob3d_new(void *x, kiv_symbol *drawto)
{
    if (!x)
        return nullptr;
    trq_ob3d_classblock *b = block_of(object_class(x));
    if (!b || b->offset == 0)
        return nullptr;
    auto *o = static_cast<trq_ob3d *>(sysmem_newptrclear(sizeof(trq_ob3d)));
    if (!o)
        return nullptr;
    *reinterpret_cast<trq_ob3d **>(static_cast<char *>(x) + b->offset) = o;
    o->owner = x;
    o->classblock = b;
    // Copied from the class, so a later change to the block's flags does not reach objects that
    // already exist.
    o->flags = b->flags;
    defaults(o);
    // The node belongs to the record and is freed in ob3d_free. If it can't be made, the object
    // carries on without one and "anim" stays null.
    o->own_node = trq_object_new_imp(S().trq_anim_node, 0);
    if (o->own_node) {
        trq_object_method_imp(o->own_node, S().target, 1, x);
        trq_object_method_imp(o->own_node, S().set_type, 1, trq_object_classname(x));
        kiv_symbol *node_name = trq_symbol_unique();
        // The name goes into "anim" only when registration worked, so that it can be looked up to
        // find this node.
        if (trq_object_register(o->own_node, node_name) == 0)
            o->anim = node_name;
    }
    kiv_symbol *loading = gensym("#P");
    // Read at this moment only: the patcher is whatever the symbol is bound to while the object is
    // being created, so a later call could find another one or none.
    o->patcher = loading->thing;
    o->ui = trq_object_getmethod(x, S().ob3d_ui) ? 1 : 0;
    kiv_symbol *unique = trq_symbol_unique();
    kiv_atom a;
    atom_setsym(&a, unique);
    // Set through the attribute, so that set_name does its part. The test after it covers a setter
    // that left no name behind, and the record then takes the unique symbol directly.
    object_attr_setvalueof(x, S().name, 1, &a);
    if (!o->name || o->name == S().empty)
        o->name = unique;
    // A given destination goes through the drawto setter. Without one the object waits for an
    // implicit destination, except for a render sketch, which gets neither.
    if (named(drawto)) {
        atom_setsym(&a, drawto);
        object_attr_setvalueof(x, S().drawto, 1, &a);
    } else if (object_class(x)->c_sym != S().trq_gl_render_sketch) {
        ob3d_implicit_wait(x);
        o->implicit = 1;
    }
    return x;
}

// Undoes the links from other objects first, while the record and its name can still be used, then
// clears the slot and frees the memory last. With the slot cleared, a second call finds no record
// and returns at once.
void ob3d_free(void *x)
{
    trq_ob3d *o = ob3d_get(x);
    if (!o)
        return;
    if (trq_object_classname(x) == S().trq_gl_node)
        if (kiv_symbol *b = trq_gl_scenegraph_bindsym(o->name))
            trq_gl_scenegraph_release_if_idle(b);
    // Applies only while the requested node is still the one in use. The node belongs to someone
    // else, so it is not freed; its target is cleared only if it still points at this object,
    // which leaves a node that was given another target alone.
    if (o->anim_request && o->anim == o->anim_request) {
        void *node = trq_object_findregistered(o->anim_request);
        if (is_anim_node(node) && trq_object_method_imp(node, S().gettarget, 0) == x)
            trq_object_method_imp(node, S().target, 1, nullptr);
    }
    if (o->own_node)
        trq_object_free(o->own_node);
    o->own_node = nullptr;
    // The client is identified by the record's address, so it has to be removed before the record
    // is freed.
    if (o->bindsym)
        trq_gl_scenegraph_client_remove(o, o->bindsym);
    o->bindsym = nullptr;
    if (o->chunk)
        trq_glchunk_delete(static_cast<trq_glchunk *>(o->chunk));
    if (o->material_object)
        trq_object_free(o->material_object);
    // The counterpart of the attach in ob3d_attach, made with the name the record holds now.
    if (o->box && o->name)
        trq_object_detach(o->name, o->box);
    // Another object may be registered under the same name; only this object's own registration is
    // removed.
    if (trq_object_findregistered(o->name) == x)
        trq_object_unregister(x);
    // Done before the slot is cleared, so ob3d_get still finds the record during this call.
    ob3d_implicit_remove(x);
    *reinterpret_cast<trq_ob3d **>(static_cast<char *>(x) + o->classblock->offset) = nullptr;
    sysmem_freeptr(o);
}

// Takes the name afresh from the attribute before it ties the box to it. A null box skips the tie
// but is still stored, which sends post_target back to the owner.
trq_err ob3d_attach(void *x, void *box, void *outlet)
{
    trq_ob3d *o = ob3d_get(x);
    if (!o)
        return TRQ_ERR_INVALID_PTR;
    o->name = trq_attr_getsym(x, S().name);
    if (box && o->name)
        trq_object_attach(o->name, box);
    o->box = box;
    o->outlet = outlet;
    return 0;
}

// Matches by name and gives 0 for null or for a name outside the table: "shininess" gives 0x4000,
// "position" gives 0.
kiv_int32 ob3d_override_bit(kiv_symbol *attr)
{
    if (!attr)
        return 0;
    for (const OverrideBit &b : kOverride)
        if (!std::strcmp(b.name, attr->name))
            return b.bit;
    return 0;
}

// A set with values marks the attribute as overridden, and one without values takes the mark away:
// "shininess" with one value turns 0 into 0x4000, and with none back into 0. An unknown attribute
// has bit 0, which leaves the word as it is and still returns 0.
trq_err ob3d_state_override(void *x, kiv_symbol *attr, kiv_atom_long count)
{
    trq_ob3d *o = ob3d_get(x);
    if (!o)
        return TRQ_ERR_INVALID_PTR;
    const kiv_int32 bit = ob3d_override_bit(attr);
    if (count)
        o->override_bits |= bit;
    else
        o->override_bits &= ~bit;
    return 0;
}

void *trq_ob3d_owner(trq_ob3d *ob3d)
{
    return ob3d ? ob3d->owner : nullptr;
}

// Needs both a name that isn't empty and at least one capture; the name pointer is tested before
// its first character is read.
kiv_int32 trq_ob3d_is_capturing(trq_ob3d *ob3d)
{
    return ob3d && ob3d->capture_name && ob3d->capture_name->name[0] && ob3d->capture_count > 0 ? 1 : 0;
}

// Does not touch dest_changed; a caller that wants the change noticed has to set that flag itself.
void trq_ob3d_set_dest_dim(trq_ob3d *ob3d, kiv_int32 width, kiv_int32 height)
{
    if (ob3d) {
        ob3d->dest_width = width;
        ob3d->dest_height = height;
    }
}

void trq_ob3d_set_render_ptr(trq_ob3d *ob3d, void *render)
{
    if (ob3d)
        ob3d->render_ptr = render;
}

// Reading leaves the flag as it is, so it stays up until trq_ob3d_set_dest_changed clears it. A
// null record counts as unchanged.
kiv_int32 trq_ob3d_get_dest_changed(trq_ob3d *ob3d)
{
    return ob3d ? ob3d->dest_changed : 0;
}

void trq_ob3d_set_dest_changed(trq_ob3d *ob3d, kiv_int32 value)
{
    if (ob3d)
        ob3d->dest_changed = value;
}
