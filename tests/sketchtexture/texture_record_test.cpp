// The texture's record: its defaults, the setters' edge cases, the inspector
// texts, a missing object, the erase colour that follows the drawing
// context, and freeing a texture that was never bound.
#include "scenegraph.h"
#include "texture_test_util.h"

using namespace textest;

namespace {

const trq_err kGeneric = TRQ_ERR_GENERIC, kInvalid = TRQ_ERR_INVALID_PTR;

struct Owner {
    // The header has to come first, because the object functions take a pointer to the whole
    // struct as a pointer to an object.
    kiv_object header;
    float erase_color[4];
};

// Makes the class on the first call and returns the same one afterwards. Objects are allocated
// from the returned class directly, so no lookup by name is needed.
kiv_class *owner_class()
{
    static kiv_class *c = [] {
        kiv_class *k = trq_class_new("texture_test_erase_owner", nullptr, nullptr, sizeof(Owner), KIV_A_CANT, 0);
        // The 8 counts the arguments that follow it and must change with them. With no getter or
        // setter given, the attribute reads and writes four floats straight at the offset of
        // erase_color in Owner, so the type, the count and the field have to stay in step.
        trq_class_addattr(k, trq_object_new_imp(sym("trq_attr_offset_array"), 8, "erase_color", sym("float32"),
                                                reinterpret_cast<void *>(4), reinterpret_cast<void *>(0x08040000),
                                                nullptr, nullptr, nullptr,
                                                reinterpret_cast<void *>(offsetof(Owner, erase_color))));
        return k;
    }();
    return c;
}

} // namespace

TEST(TextureRecord, NewTexturesHaveTheirDefaults)
{
    ensure();
    trq_gl_texture *x = make();
    ASSERT_NE(x, nullptr);
    const std::pair<const char *, const char *> rows[] = {
        {"dim", "256 256 0"},
        {"width", "256"},
        {"height", "256"},
        {"rectangle", "1"},
        {"adapt", "1"},
        {"flip", "1"},
        {"autoscale", "1"},
        {"autoclear", "1"},
        {"layer", "-999999"},
        {"automatic", "0"},
        {"type", "auto"},
        {"colormode", "auto"},
        {"apply", "modulate"},
        {"correction", "nicest"},
        {"wrap", "clampedge clampedge clampedge"},
        {"filter", "linear"},
        {"mipmap", "none"},
        {"texgen", ""},
        {"function", "replace replace"},
        {"source", "texture color texture color texture color"},
        {"operand", "color alpha color alpha color alpha"},
        {"weight", "1 1"},
        {"blendcolor", "0 0 0 1"},
        {"bordercolor", "0.5 0.5 0.5 1"},
        {"defaultimage", "checker"},
        {"capture_depthbits", "16"},
        {"capture_buffer", "color"},
        {"compare_mode", "none"},
        {"compare_func", "lequal"},
        {"texture_mode", "luminance"},
        {"erase_color", "0.2 0.2 0.2 1"},
        {"srcdimstart", "0 0 0"},
        {"srcdimend", "319 239 0"},
        {"dstdimend", "319 239 0"},
        {"usesrcdim", "0"},
        {"gltarget", "3553"},
        {"glid", "0"},
        {"capturing", "0"},
    };
    // Each attribute is read through its text form, so a list such as dim shows all its values,
    // the unused third dimension as 0 included.
    for (const auto &[name, expected] : rows)
        EXPECT_EQ(value(x, name), expected) << name;
    // The record marks "no GL name yet" with -1, while the glid attribute answers 0 for the same
    // state.
    EXPECT_EQ(x->texture_name, -1);
    EXPECT_EQ(x->data_pending, 1);
    EXPECT_EQ(x->erase_color_default, 1);
    EXPECT_EQ(x->cubemap_face, GL_TEXTURE_CUBE_MAP_POSITIVE_X);
    EXPECT_EQ(x->unpack_alignment, 1);
    EXPECT_EQ(x->unpack_row_length, 1);
    // Unlike the data matrix, which waits for the first bind, the sub-region matrix exists from
    // the start. Its 320 x 240 cells match the default range ends of 319 and 239, which are
    // inclusive.
    ASSERT_NE(x->subtex_matrix, nullptr);
    trq_matrix_info info{};
    trq_object_method_imp(x->subtex_matrix, sym("getinfo"), 1, &info);
    EXPECT_EQ(info.dimcount, 2);
    EXPECT_EQ(info.dim[0], 320);
    EXPECT_EQ(info.dim[1], 240);
    EXPECT_EQ(info.planecount, 4);
    EXPECT_EQ(info.type, sym("char"));
    EXPECT_EQ(info.flags, TRQ_MATRIX_FLAG_ENGINE);
    trq_gl_texture_info ti{};
    ASSERT_EQ(trq_gl_texture_getinfo(x, &ti), 0);
    EXPECT_EQ(ti.width, 256);
    EXPECT_EQ(ti.dimcount, 2);
    EXPECT_EQ(ti.colormode, sym("auto"));
    EXPECT_EQ(trq_gl_texture_getinfo(x, nullptr), kInvalid);
    trq_object_free(x);
}

TEST(TextureRecord, SettersKeepTheirEdgeCases)
{
    ensure();
    struct Row {
        // A row gives the text for the setter, the result it answers, the attribute's text
        // afterwards, and whether the change asks for new storage.
        const char *attr, *values;
        trq_err result;
        const char *after;
        bool rebuild;
    };
    // Each row starts from the defaults. Dimensions that are given are raised to at least 1, so
    // "256 256 0" changes the third from 0 to 1 and rebuilds, while "256 256" changes nothing. A
    // priority of 0.9 is cut to 0, the value it had, and 2.7 to 2. A single weight is ignored. In
    // "add bogus" the good first value stays although the result is an error, and in
    // "oneminusalpha bogus color" the bad second one keeps its old value. "rectangle 5" is stored
    // as 1 and rebuilds even though it was 1 before.
    const Row rows[] = {
        {"dim", "320 240", 0, "320 240 0", true},
        {"dim", "0", 0, "1 0 0", true},
        {"dim", "-5 1 7", 0, "1 1 7", true},
        {"dim", "256 256", 0, "256 256 0", false},
        {"dim", "256 256 0", 0, "256 256 1", true},
        {"wrap", "repeat", 0, "repeat repeat repeat", true},
        {"wrap", "repeat clamp", 0, "repeat clamp clampedge", true},
        {"weight", "4", 0, "1 1", false},
        {"weight", "0", 0, "1 1", false},
        {"weight", "2 3", 0, "2 3", false},
        {"priority", "0.9", 0, "0", false},
        {"priority", "2.7", 0, "2", true},
        {"anisotropy", "7.8", 0, "7", true},
        {"function", "bogus", kGeneric, "replace replace", false},
        {"function", "add bogus", kGeneric, "add replace", false},
        {"source", "constant previous", 0, "constant previous texture color texture color", false},
        {"operand", "oneminusalpha bogus color", kGeneric, "oneminusalpha alpha color alpha color alpha", false},
        {"erase_color", "0.1 0.2 0.3 0.4 0.5 0.6", 0, "0.1 0.2 0.3 0.4", false},
        {"filter", "nearest", 0, "nearest", false},
        {"filter", "bogus", kGeneric, "linear", false},
        {"blendcolor", "1 0 0 1", 0, "1 0 0 1", false},
        {"bordercolor", "1 0 0 1", 0, "1 0 0 1", true},
        {"bordercolor", "0.5 0.5", 0, "0.5 0.5 0.5 1", false},
        {"mipmap", "trilinear", 0, "trilinear", true},
        {"mipmap", "bogus", kGeneric, "none", false},
        {"correction", "fastest", 0, "fastest", false},
        {"rectangle", "5", 0, "1", true},
        {"rectangle", "-1", 0, "0", true},
        {"type", "float32", 0, "float32", true},
        {"type", "auto", 0, "auto", false},
        {"texgen", "eyespace", 0, "eyespace", false},
        {"apply", "nonsense", 0, "nonsense", false},
        {"flip", "3", 0, "1", false},
    };
    for (const Row &r : rows) {
        // A new texture for each row keeps one row's values out of the next.
        trq_gl_texture *x = make();
        ASSERT_NE(x, nullptr);
        // The flags are cleared first, so one that is up afterwards was raised by the setter.
        x->rebuild = x->reset_pending = 0;
        EXPECT_EQ(call_setter(x, r.attr, r.values), kiv_err(r.result)) << r.attr << " " << r.values;
        EXPECT_EQ(value(x, r.attr), r.after) << r.attr << " " << r.values;
        // The two flags are taken as one result: a rebuild counts only when both are 1.
        EXPECT_EQ(x->rebuild == 1 && x->reset_pending == 1, r.rebuild) << r.attr << " " << r.values;
        trq_object_free(x);
    }
}

TEST(TextureRecord, SettersWithoutAnObjectAnswerInvalidPointerAndModeIsUndocumented)
{
    ensure();
    const char *with_setters[] = {"dim",        "adapt",       "type",       "colormode",  "file",
                                  "compress",   "mode",        "apply",      "rectangle",  "correction",
                                  "filter",     "mipmap",      "texgen",     "wrap",       "function",
                                  "weight",     "offset",      "source",     "operand",    "bordercolor",
                                  "blendcolor", "anisotropy",  "priority",   "flip",       "debug",
                                  "autoscale",  "capture_buffer", "capture_source", "erase_color"};
    // The null object has to be refused before the values are looked at, so every setter is tried
    // with values and with none. An attribute without a setter would answer -1 from call_setter.
    for (const char *name : with_setters) {
        ASSERT_NE(attr_of(name), nullptr) << name;
        EXPECT_EQ(call_setter(nullptr, name, "1 2 3 4"), kiv_err(kInvalid)) << name;
        EXPECT_EQ(call_setter(nullptr, name, ""), kiv_err(kInvalid)) << name;
    }
    EXPECT_EQ(object_attr_getlong(class_attr_get(texture_class(), sym("mode")), sym("undocumented")), 1);
    EXPECT_EQ(attr_of("mode")->flags, 0x8000100u);
    // (a create touches dim, which marks the attribute dirty)
    EXPECT_EQ(attr_of("dim")->flags & ~kiv_uint32(KIV_ATTR_DIRTY), 0x8040000u);
    EXPECT_EQ(attr_of("gltarget")->flags, 0x300u);
    // "mode" takes anything and keeps nothing
    trq_gl_texture *x = make();
    EXPECT_EQ(call_setter(x, "mode", "whatever"), 0);
    EXPECT_EQ(value(x, "mode"), "");
    trq_object_free(x);
}

TEST(TextureRecord, InspectorTextsAreAttachedAsWritten)
{
    ensure();
    struct Row {
        const char *attr, *name, *text;
    };
    // The texts are compared letter by letter, so the spellings "Mimap" and, further down,
    // "addisgned" are part of what is expected: a change to them in the class needs the same
    // change here.
    const Row rows[] = {
        {"dim", "label", "Dim"},
        {"bordercolor", "label", "Border Color"},
        {"usedstdim", "label", "Use Destdim"},
        {"mipmap", "label", "Mimap"},
        {"dstdimstart", "label", "Dstdimstart"},
        {"adapt", "style", "onoff"},
        {"erase_color", "style", "rgba"},
        {"texture_mode", "style", "enum"},
    };
    for (const Row &r : rows)
        EXPECT_STREQ(object_attr_getsym(attr_of(r.attr), sym(r.name))->name, r.text) << r.attr << " " << r.name;
    kiv_symbol *vals[16] = {};
    const kiv_atom_long n = object_attr_getsym_array(attr_of("function"), sym("enumvals"), 16, vals);
    // The array has room for 16 and 8 are expected; the ASSERT makes sure that index 3 was filled
    // before it is read.
    ASSERT_EQ(n, 8);
    EXPECT_EQ(vals[3], sym("addisgned"));
    EXPECT_EQ(object_attr_getlong(attr_of("type"), sym("basic")), 1);
    EXPECT_EQ(object_attr_getlong(attr_of("apply"), sym("basic")), 0);
}

TEST(TextureRecord, TheEraseColourFollowsTheContextUntilSetWithValues)
{
    ensure();
    // The same name is given to make() below, which is what ties the texture to this context and
    // so to its owner.
    trq_gl_scenegraph *sg = trq_gl_scenegraph_get(sym("texture_erase_ctx"));
    ASSERT_NE(sg, nullptr);
    auto *owner = static_cast<Owner *>(trq_object_alloc(owner_class()));
    ASSERT_NE(owner, nullptr);
    const float theirs[4] = {0.9f, 0.8f, 0.7f, 0.6f};
    std::copy(theirs, theirs + 4, owner->erase_color);
    sg->owner = owner;
    trq_gl_texture *x = make("texture_erase_ctx");
    ASSERT_NE(x, nullptr);
    struct Row {
        const char *values;
        float expected[4];
    };
    // The rows run in order on one texture and build on each other. A new texture answers the
    // owner's colour; six values set the first four; an empty set goes back to the owner; and "1"
    // then replaces only the first value, while 0.2 0.3 0.4 return from the earlier set, which the
    // empty one did not erase.
    const Row rows[] = {
        {nullptr, {0.9f, 0.8f, 0.7f, 0.6f}},
        {"0.1 0.2 0.3 0.4 0.5 0.6", {0.1f, 0.2f, 0.3f, 0.4f}},
        {"", {0.9f, 0.8f, 0.7f, 0.6f}},
        {"1", {1.f, 0.2f, 0.3f, 0.4f}},
    };
    for (const Row &r : rows) {
        if (r.values) {
            ASSERT_EQ(call_setter(x, "erase_color", r.values), 0);
        }
        // The -1 values are not a colour used here, so an output that was never written shows up.
        float out[4] = {-1, -1, -1, -1};
        ASSERT_EQ(trq_gl_texture_erase_color(x, out), 0);
        for (int i = 0; i < 4; i++)
            EXPECT_FLOAT_EQ(out[i], r.expected[i]) << (r.values ? r.values : "(new)") << " " << i;
    }
    // without an owner the values are left as they are
    sg->owner = nullptr;
    // The empty set makes the texture follow its context again, which now has no owner to ask, so
    // the output must keep its -1 values.
    ASSERT_EQ(call_setter(x, "erase_color", ""), 0);
    float out[4] = {-1, -1, -1, -1};
    trq_gl_texture_erase_color(x, out);
    EXPECT_FLOAT_EQ(out[0], -1.f);
    trq_object_free(x);
    // The context's owner was set to null above, so the context holds no pointer to this object
    // when it goes.
    trq_object_free(owner);
}

TEST(TextureRecord, FreeingATextureNeverBoundMakesNoGlCall)
{
    ensure();
    Root root;
    ASSERT_NE(root.root.rec, nullptr);
    {
        Recording recording;
        trq_gl_texture *x = make();
        ASSERT_NE(x, nullptr);
        // The setters only change the record, so neither they nor the free should reach GL.
        call_setter(x, "dim", "64 32");
        call_setter(x, "wrap", "repeat");
        trq_object_free(x);
        EXPECT_TRUE(calls().empty()) << calls().front();
    }
    {
        // a bound one deletes its texture name when freed
        trq_gl_texture *x = make();
        ASSERT_EQ(trq_gl_texture_bind(x, sym("bind"), 0, nullptr), 0);
        // The name is read while the texture exists, to compare it with the one deleted.
        const double name = x->texture_name;
        trq_gl_texture_unbind(x, sym("unbind"), 0, nullptr);
        // The recording begins after bind and unbind, so what it holds comes from the free alone.
        Recording recording;
        trq_object_free(x);
        // The target is the rectangle one because a new texture has rectangle at 1. DeleteTextures
        // is recorded with its count and its first name.
        EXPECT_EQ(calls(), (std::vector<Call>{{"Disable", {GL_TEXTURE_RECTANGLE}}, {"DeleteTextures", {1, name}}}));
    }
}

TEST(TextureRecord, TheAttachedMatrixIsLeftOnRebuildingModifiedOrFree)
{
    ensure();
    struct Row {
        const char *message;
        bool left;
    };
    // The first three messages make the texture let go of the name; a changed attribute of the
    // matrix does not, so that row also covers freeing a texture that is still attached.
    const Row rows[] = {{"rebuilding", true}, {"modified", true}, {"free", true}, {"attr_modified", false}};
    for (const Row &r : rows) {
        trq_matrix_info info{};
        trq_matrix_info_default(&info);
        void *matrix = trq_object_new_imp(sym("trq_matrix"), 1, &info);
        ASSERT_NE(matrix, nullptr);
        // A unique name for each row keeps the registrations apart.
        kiv_symbol *name = trq_symbol_unique();
        ASSERT_EQ(trq_object_register(matrix, name), 0);
        trq_gl_texture *x = make();
        ASSERT_EQ(trq_object_attach(name, x), matrix);
        // The test attaches the texture itself, so it also has to fill in the name that the
        // texture compares and clears.
        x->attached_matrix = name;
        ASSERT_EQ(trq_object_notify(matrix, sym(r.message), nullptr), 0);
        EXPECT_EQ(x->attached_matrix == sym(""), r.left) << r.message;
        // a texture still attached leaves the matrix when freed
        trq_object_free(x);
        // In the last row the texture was still attached when it was freed; a notification that
        // still answers 0 shows that the matrix can go on without it.
        EXPECT_EQ(trq_object_notify(matrix, sym("modified"), nullptr), 0) << r.message;
        trq_object_free(matrix);
    }
}
