// The info class: the support record's words as read-only attributes, the
// driver's strings, "glget" of the implementation limits, and the renderer
// report.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include <cstring>

#include "gl_context.h"
#include "glsupport.h"

namespace {

// One instance per info object. The header stays first because the object system handles the
// instance as a kiv_object.
struct Info {
    kiv_object header;
    // The name a drawing context is registered under. It is looked up again at each use, so no
    // pointer to that context is kept that could outlive it.
    kiv_symbol *name;
    // Borrowed from trq_gl_support_get; info_free drops the pointer without releasing the record.
    trq_gl_support *support;
    // The GL context that was current before the last setup, for disable to put back. There is one
    // slot, so setup and disable go in pairs and do not nest: a second setup would overwrite the
    // first one's saved context.
    glcontext *previous;
};

// The attribute names of the words, 0 where a word has none.
const char *const kWordNames[TRQ_GL_SUPPORT_WORDS] = {
    nullptr, "color_buffer_float", "color_float_pixels", "color_red_bits", "color_green_bits",
    "color_blue_bits", "color_alpha_bits", "color_index_bits", "accum_red_bits", "accum_green_bits",
    "accum_blue_bits", "accum_alpha_bits", "stencil_bits", "depth_bits", "aux_buffers", "multitexture",
    "multisample", "multisample_buffers", "multisample_samples", "light_count", "texture_units",
    "texture_image_units", "texture_max_size", "texture_3d", "texture_cubemap", "texture_depth",
    "texture_shadow", "texture_float", "texture_env", "texture_env_add", "texture_env_combine",
    "texture_env_crossbar", "texture_env_dot3", "texture_env_target", "texture_border_clamp",
    "texture_mirrored_repeat", "texture_anisotropic", "texture_max_anisotropy", "texture_rect",
    "texture_rect_target", "texture_rect_uniform", "texture_compression", "texture_compression_s3tc",
    "texture_compression_vtc", "texture_range", "client_storage", "pixel_float16", "pixel_float32",
    "pixel_float_target", "pbo", "fbo", "vbo", "pbuffer", "pbuffer_float", "pbuffer_float_target",
    "pbuffer_rtt", "pbuffer_rtt_rect", "pbuffer_rtt_rect_target", "pbuffer_rtt_depth",
    "shader_objects_glsl_arb", "vertex_shader_glsl_arb", "fragment_shader_glsl_arb",
    "shading_language_support_glsl_arb", "vertex_program_arb", "fragment_program_arb", "vertex_program_nv",
    "vertex_program_nv_version", "fragment_program_nv", "fragment_program_nv_version",
    "fragment_program_shadow", nullptr, nullptr, nullptr, nullptr, nullptr, "version_major", "version_minor",
    "version_release", nullptr, nullptr};

// A limit's report key and its GL enum. An enum that yields two values or a float also needs a
// case in limit_kind, since being listed in a table only makes it a single integer.
struct Limit {
    const char *name;
    GLenum e;
};

const Limit kFramebuffers[] = {{"MAX_COLOR_ATTACHMENTS_EXT", 0x8CDF}, {"MAX_RENDERBUFFER_SIZE_EXT", 0x84E8},
                               {"MAX_VIEWPORT_DIMS", 0x0D3A}, {"MAX_DRAW_BUFFERS_ARB", 0x8824},
                               {"SUBPIXEL_BITS", 0x0D50}};
const Limit kPointsLines[] = {{"ALIASED_LINE_WIDTH_RANGE", 0x846E}, {"ALIASED_POINT_SIZE_RANGE", 0x846D},
                              {"SMOOTH_LINE_WIDTH_GRANULARITY", 0x0B23}, {"SMOOTH_LINE_WIDTH_RANGE", 0x0B22},
                              {"SMOOTH_POINT_SIZE_GRANULARITY", 0x0B13}, {"SMOOTH_POINT_SIZE_RANGE", 0x0B12}};
const Limit kStacks[] = {{"MAX_ATTRIB_STACK_DEPTH", 0x0D35},        {"MAX_CLIENT_ATTRIB_STACK_DEPTH", 0x0D3B},
                         {"MAX_COLOR_MATRIX_STACK_DEPTH", 0x80B3},  {"MAX_MODELVIEW_STACK_DEPTH", 0x0D36},
                         {"MAX_NAME_STACK_DEPTH", 0x0D37},          {"MAX_PROGRAM_MATRIX_STACK_DEPTH_ARB", 0x862E},
                         {"MAX_PROJECTION_STACK_DEPTH", 0x0D38},    {"MAX_TEXTURE_STACK_DEPTH", 0x0D39}};
// All of these are read as one integer, so a limit the driver keeps as a float, such as the LOD
// bias, is rounded to the nearest whole number.
const Limit kTextures[] = {{"MAX_3D_TEXTURE_SIZE", 0x8073},        {"MAX_CUBE_MAP_TEXTURE_SIZE", 0x851C},
                           {"MAX_RECTANGLE_TEXTURE_SIZE_EXT", 0x84F8}, {"MAX_TEXTURE_SIZE", 0x0D33},
                           {"MAX_TEXTURE_LOD_BIAS", 0x84FD},       {"MAX_TEXTURE_MAX_ANISOTROPY_EXT", 0x84FF},
                           {"MAX_TEXTURE_UNITS", 0x84E2}};
const Limit kShaders[] = {{"MAX_COMBINED_TEXTURE_IMAGE_UNITS_ARB", 0x8B4D},
                          {"MAX_FRAGMENT_UNIFORM_COMPONENTS_ARB", 0x8B49},
                          {"MAX_TEXTURE_COORDS_ARB", 0x8871},
                          {"MAX_TEXTURE_IMAGE_UNITS_ARB", 0x8872},
                          {"MAX_VERTEX_ATTRIBS_ARB", 0x8869},
                          {"MAX_VERTEX_TEXTURE_IMAGE_UNITS_ARB", 0x8B4C},
                          {"MAX_VERTEX_UNIFORM_COMPONENTS_ARB", 0x8B4A}};

struct Group {
    const char *name;
    const Limit *limits;
    size_t count;
};

// Serves two purposes: the sections of the renderer report, and the list of enums that limit_kind
// accepts as single integers. A new table has to be entered here to have either effect.
const Group kGroups[] = {{"Framebuffers", kFramebuffers, std::size(kFramebuffers)},
                         {"Points and Lines", kPointsLines, std::size(kPointsLines)},
                         {"Stacks", kStacks, std::size(kStacks)},
                         {"Textures", kTextures, std::size(kTextures)},
                         {"Shaders", kShaders, std::size(kShaders)}};

kiv_class *g_class = nullptr;
// Filled once in trq_gl_info_classinit and only read afterwards; "depth_bits", for example, maps
// to 13, its index in kWordNames.
kiv_hashtab *g_words = nullptr; // attribute name -> word position

// 0 not a limit, 1 one integer, 2 two integers, 3 one float.
int limit_kind(GLenum e)
{
    // The special cases must come before the table search. Their enums are in the tables too and
    // would be found there as kind 1, and glGetIntegerv would then write two integers into room
    // for one. So 0x0D3A gives 2, 0x0B13 gives 3, 0x0D33 gives 1 and an unlisted enum 0.
    switch (e) {
    case GL_MAX_VIEWPORT_DIMS:
    case GL_ALIASED_POINT_SIZE_RANGE:
    case GL_ALIASED_LINE_WIDTH_RANGE:
    case GL_SMOOTH_POINT_SIZE_RANGE:
    case GL_SMOOTH_LINE_WIDTH_RANGE:
        return 2;
    case GL_SMOOTH_POINT_SIZE_GRANULARITY:
    case GL_SMOOTH_LINE_WIDTH_GRANULARITY:
        return 3;
    default:
        break;
    }
    for (const Group &g : kGroups)
        for (size_t i = 0; i < g.count; i++)
            if (g.limits[i].e == e)
                return 1;
    return 0;
}

// The limit's values as a new atom array, or null.
void *limit_array(GLenum e)
{
    // Two atoms are enough for the largest kind.
    kiv_atom a[2];
    switch (limit_kind(e)) {
    case 1: {
        GLint v = 0;
        glGetIntegerv(e, &v);
        trq_atom_setlong(&a[0], v);
        return atomarray_new(1, a);
    }
    case 2: {
        // The width and point size ranges also come through here, so fractional ends are rounded
        // to integers.
        GLint v[2] = {0, 0};
        glGetIntegerv(e, v);
        trq_atom_setlong(&a[0], v[0]);
        trq_atom_setlong(&a[1], v[1]);
        return atomarray_new(2, a);
    }
    case 3: {
        GLfloat f = 0;
        glGetFloatv(e, &f);
        trq_atom_setfloat(&a[0], f);
        return atomarray_new(1, a);
    }
    default:
        return nullptr;
    }
}

// Null when the name is missing or empty, or when nothing is registered under it; callers must
// test for that before sending make_current.
void *context_object(Info *x)
{
    return x->name && x->name->name[0] ? trq_object_findregistered(x->name) : nullptr;
}

// Makes the named context current and fills the support record from its extension string. The
// context stays current on return, also when a step after make_current fails, until previous is
// put back.
trq_err info_setup(Info *x, kiv_symbol *, long, kiv_atom *)
{
    void *ctx = context_object(x);
    if (!ctx)
        return TRQ_ERR_GENERIC;
    // Has to be read before make_current, or it would save the context being switched to. With no
    // context object the function has already returned and previous keeps its old value.
    x->previous = glcontext_getcurrent();
    trq_object_method_imp(ctx, gensym("make_current"), 0);
    const char *ext = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
    // The string is null when no GL context is current, and also in core profile contexts, which
    // no longer offer the single extension string.
    if (!ext)
        return TRQ_ERR_GENERIC;
    return trq_gl_support_init(x->support, ext);
}

trq_err info_disable(Info *x, kiv_symbol *, long, kiv_atom *)
{
    glcontext_setcurrent(x->previous);
    return 0;
}

// Replaces a null driver string, so that gensym gets a real string and the report always has the
// key.
kiv_symbol *string_or_invalid(GLenum e)
{
    const char *s = reinterpret_cast<const char *>(glGetString(e));
    return gensym(s ? s : "<invalid>");
}

// Fills the caller's dictionary in nested levels: "OpenGL Limits", then a group such as
// "Textures", then "MAX_TEXTURE_SIZE" with its atom array. All GL reads happen between setup and
// the restoring of the previous context.
trq_err info_query_renderers(Info *x, kiv_dictionary *d)
{
    if (!d)
        return TRQ_ERR_INVALID_PTR;
    const trq_err e = info_setup(x, nullptr, 0, nullptr);
    if (e) {
        // Setup saved previous only if the context object was found. Without one there was no
        // switch, and restoring would use a value left from an earlier call.
        if (context_object(x))
            glcontext_setcurrent(x->previous);
        return e;
    }
    dictionary_appendsym(d, gensym("Renderer"), string_or_invalid(GL_RENDERER));
    dictionary_appendsym(d, gensym("Vendor Name"), string_or_invalid(GL_VENDOR));
    dictionary_appendsym(d, gensym("Version"), string_or_invalid(GL_VERSION));
    dictionary_appendsym(d, gensym("GLSL Version"), string_or_invalid(GL_SHADING_LANGUAGE_VERSION));
    kiv_dictionary *limits = dictionary_new();
    for (const Group &g : kGroups) {
        kiv_dictionary *gd = dictionary_new();
        // A limit whose array can't be made is left out of its group, and the report goes on.
        for (size_t i = 0; i < g.count; i++)
            if (void *arr = limit_array(g.limits[i].e))
                dictionary_appendatomarray(gd, gensym(g.limits[i].name), arr);
        dictionary_appenddictionary(limits, gensym(g.name), gd);
    }
    dictionary_appenddictionary(d, gensym("OpenGL Limits"), limits);
    glcontext_setcurrent(x->previous);
    return 0;
}

// Takes the enum as a number: 3379 (0x0D33) returns an array of one atom, 3386 (0x0D3A) one of
// two. It makes no context current itself, so the values come from the one current at the call.
trq_err info_glget(Info *, kiv_symbol *, long ac, kiv_atom *av, kiv_atom *rv)
{
    if (ac != 1 || !av || !rv)
        return TRQ_ERR_GENERIC;
    void *arr = limit_array(GLenum(trq_atom_getlong(av)));
    if (!arr)
        return TRQ_ERR_GENERIC;
    // The new array is handed to the caller through rv and not released here.
    trq_atom_setobj(rv, arr);
    return 0;
}

// One atom for a getter: the caller's, else a new one.
trq_err answer(kiv_atom_long *ac, kiv_atom **av)
{
    if (!ac || !av)
        return TRQ_ERR_INVALID_PTR;
    // A buffer the caller brings is used if it has room for one atom. Otherwise *av is replaced by
    // new memory, which nothing here frees. Either way the count becomes 1, even if the caller
    // offered more.
    if (!*av || *ac < 1) {
        *av = static_cast<kiv_atom *>(trq_getbytes(sizeof(kiv_atom)));
        if (!*av)
            return TRQ_ERR_OUT_OF_MEMORY;
    }
    *ac = 1;
    return 0;
}

// The one getter behind all the word attributes: it asks the attribute for its name and finds the
// word's position through g_words. It makes no GL call, so it returns what the shared record holds
// at that moment.
kiv_err get_word(Info *x, void *attr, kiv_atom_long *ac, kiv_atom **av)
{
    if (trq_err e = answer(ac, av))
        return kiv_err(e);
    auto *name = static_cast<kiv_symbol *>(trq_object_method_imp(attr, gensym("getname"), 0));
    // Starts at -1 so that a lookup that stores nothing still fails the range test below. Any
    // failure answers 0 rather than an error.
    kiv_atom_long pos = -1;
    if (!name || !g_words || hashtab_lookuplong(g_words, name, &pos) != 0 || pos < 0 ||
        pos >= TRQ_GL_SUPPORT_WORDS || !x->support)
        trq_atom_setlong(*av, 0);
    else
        trq_atom_setlong(*av, x->support->word[pos]);
    return 0;
}

// A driver string read in the context's own GL context.
kiv_symbol *context_string(Info *x, int which)
{
    void *ctx = context_object(x);
    if (!ctx)
        return gensym("");
    // Kept in a local and not in x->previous, so reading an attribute between setup and disable
    // doesn't disturb the context saved there.
    glcontext *before = glcontext_getcurrent();
    trq_object_method_imp(ctx, gensym("make_current"), 0);
    const GLubyte *s = nullptr;
    switch (which) {
    case 0: s = glGetString(GL_VENDOR); break;
    case 1: s = glGetString(GL_RENDERER); break;
    case 2: s = glGetString(GL_VERSION); break;
    case 3: s = gluGetString(GLU_VERSION); break;
    default: s = glGetString(GL_SHADING_LANGUAGE_VERSION); break;
    }
    // Interned while the context that owns the driver's string is still current.
    kiv_symbol *r = gensym(s ? reinterpret_cast<const char *>(s) : "");
    glcontext_setcurrent(before);
    return r;
}

// Which is fixed at compile time, so each string attribute gets its own function with the plain
// getter signature; 0 is the vendor and 4 falls to the default case, the GLSL version.
template <int Which>
kiv_err get_string(Info *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (trq_err e = answer(ac, av))
        return kiv_err(e);
    trq_atom_setsym(*av, context_string(x, Which));
    return 0;
}

void *info_new(kiv_symbol *name)
{
    auto *x = static_cast<Info *>(g_class ? trq_object_alloc(g_class) : nullptr);
    if (!x)
        return nullptr;
    x->name = name ? name : gensym("");
    x->support = trq_gl_support_get();
    x->previous = nullptr;
    return x;
}

void *info_free(Info *x)
{
    x->support = nullptr;
    return nullptr;
}

// Casts any function to the one pointer type that registration takes. The compiler no longer
// checks signatures after this, so each must fit the type it is registered with.
kiv_method meth(auto f)
{
    return reinterpret_cast<kiv_method>(f);
}

void *readonly_attr(const char *name, const char *type, kiv_method get)
{
    // The 6 counts the arguments after it and must change with them. Flags and offset are widened
    // to pointer size because they travel as variable arguments. The offset is the same for every
    // attribute, as the getters here work out their value without it.
    return trq_object_new_imp(gensym("trq_attr_offset"), 6, name, gensym(type),
                              reinterpret_cast<void *>(kiv_ptr_int(0x202)), get, nullptr,
                              reinterpret_cast<void *>(offsetof(Info, name)));
}

} // namespace

void trq_gl_info_classinit()
{
    if (g_class)
        return;
    // If this fails g_class stays null, so info_new returns null and a later call tries again.
    kiv_class *c = trq_class_new("trq_gl_info_sketch", meth(&info_new), meth(&info_free), sizeof(Info),
                                 KIV_A_CANT, 0);
    if (!c)
        return;
    trq_class_addmethod(c, meth(&info_setup), "setup", KIV_A_DEFER_LOW, 0);
    trq_class_addmethod(c, meth(&info_disable), "disable", KIV_A_DEFER_LOW, 0);
    trq_class_addmethod(c, meth(&info_query_renderers), "query_renderers", KIV_A_CANT, 0);
    trq_class_addmethod(c, meth(&info_glget), "glget", KIV_A_GIMMEBACK, 0);
    g_words = hashtab_new(0);
    // Positions without a name get neither a table entry nor an attribute. Name and position are
    // stored together, so get_word finds every attribute made here.
    for (int i = 0; i < TRQ_GL_SUPPORT_WORDS; i++)
        if (kWordNames[i]) {
            hashtab_storelong(g_words, gensym(kWordNames[i]), i);
            trq_class_addattr(c, readonly_attr(kWordNames[i], "long", meth(&get_word)));
        }
    trq_class_addattr(c, readonly_attr("vendor", "symbol", meth(&get_string<0>)));
    trq_class_addattr(c, readonly_attr("renderer", "symbol", meth(&get_string<1>)));
    trq_class_addattr(c, readonly_attr("version", "symbol", meth(&get_string<2>)));
    trq_class_addattr(c, readonly_attr("glu_version", "symbol", meth(&get_string<3>)));
    trq_class_addattr(c, readonly_attr("glsl_version", "symbol", meth(&get_string<4>)));
    trq_class_register(c);
    // Set last, so that info_new can't create objects of a class still being built.
    g_class = c;
}
