// Pictures of other objects in a sketch: a sketch_image bound as the
// private texture, and copypixels from sketches, images, freed objects and
// objects of other classes, with the GL state put back after a copy.
#include "draw_test_util.h"

#include <kiv/kiv_class.h>

using namespace objtest;

namespace {

using SketchPixels = SketchTest;

// Object atoms for send(): kept beside the numbers.
void send_obj(t_sketch *x, const char *message, void *o, const std::vector<double> &rest = {})
{
    // The object takes the first atom and the numbers follow it, so with no numbers the message
    // still has one argument.
    std::vector<kiv_atom> av(1 + rest.size());
    atom_setobj(&av[0], o);
    // The numbers go out as integers and lose any fraction, which suits the whole pixel positions
    // sent here.
    for (size_t i = 0; i < rest.size(); i++)
        atom_setlong(&av[i + 1], kiv_atom_long(rest[i]));
    object_method_typed(x, sym(message), kiv_atom_long(av.size()), av.data(), nullptr);
}

// Records the GL calls made while the message runs. An empty answer means that the object turned
// the message down before drawing or binding anything.
std::vector<SketchGlCall> record_obj(t_sketch *x, const char *message, void *o, const std::vector<double> &rest = {})
{
    sketch_glrecord_start();
    send_obj(x, message, o, rest);
    return sketch_glrecord_stop();
}

// The caller owns the image and releases it with object_free.
void *image_of(std::vector<kiv_atom_long> size)
{
    std::vector<kiv_atom> a = longs(size);
    return object_new_typed(sym("nobox"), sym("sketch_image"), kiv_atom_long(a.size()), a.data());
}

// A 2 x 2 image: red, green on top; blue, yellow below.
void *four_colours()
{
    void *image = image_of({2, 2});
    // Position x, y first, then red, green, blue, alpha: {1, 0, 0, 1, 0, 1} is green at the top
    // right.
    const double px[4][6] = {{0, 0, 1, 0, 0, 1}, {1, 0, 0, 1, 0, 1}, {0, 1, 0, 0, 1, 1}, {1, 1, 1, 1, 0, 1}};
    for (const auto &p : px) {
        kiv_atom av[6];
        for (int i = 0; i < 6; i++)
            atom_setfloat(&av[i], p[i]);
        object_method_typed(image, sym("setpixel"), 6, av, nullptr);
    }
    return image;
}

// As getsurface answers them: premultiplied, so 255 comes back 254.
const std::vector<int> kRedPx = {0, 0, 254, 255}, kGreenPx = {0, 254, 0, 255}, kBluePx = {254, 0, 0, 255},
                       kYellowPx = {0, 254, 254, 255};

// A quad over the whole view, texture coordinates 0 .. side, t 0 on top (the
// texture's own transform scales them to its texels).
void textured_quad(t_sketch *x, double side)
{
    // White, so that a texture environment which multiplies by the current colour leaves the
    // texels as they are. The colour goes back to black at the end.
    send(x, "glcolor", {1.0, 1.0, 1.0});
    send(x, "glbegin", {"quads"});
    const double corners[4][4] = {{0, 0, -1, 1}, {side, 0, 1, 1}, {side, side, 1, -1}, {0, side, -1, -1}};
    for (const auto &c : corners) {
        send(x, "gltexcoord", {c[0], c[1]});
        send(x, "glvertex", {c[2], c[3]});
    }
    send(x, "glend");
    send(x, "glcolor", {0.0, 0.0, 0.0});
}

// Counts the matrices on the texture stack. A bind pushes the texture's transform and its unbind
// pops it, so a bind left open shows as a growing depth.
GLint texture_depth()
{
    GLint d = 0;
    glGetIntegerv(GL_TEXTURE_STACK_DEPTH, &d);
    return d;
}

TEST_F(SketchPixels, AnImageIsBoundThroughThePrivateTexture)
{
    // The counter has to exist before the sketches: their two targets' textures are then part of
    // the baseline that made_count gives below.
    CountTextures count;
    RecordGuard guard;
    t_sketch *x = sketch({32, 32}), *other = sketch({8, 8});
    set(x, "fsaa", {0});
    send(x, "default2d");
    void *image = four_colours();
    ASSERT_NE(image, nullptr);
    const int made = made_count(); // the two targets' own

    // not an image, or an image without a surface: nothing at all
    void *sizeless = image_of({2, 2});
    {
        kivtest::ConsoleMark mark;
        kiv_atom size;
        // A negative size costs the image its surface, as the ASSERT after this block confirms.
        // The object itself stays valid, which makes it a proper image with nothing to bind.
        atom_setlong(&size, -3);
        object_attr_setvalueof(sizeless, sym("size"), 1, &size);
    }
    ASSERT_EQ(object_method(sizeless, sym("getsurface")), nullptr);
    for (void *o : {sizeless, static_cast<void *>(other)})
        EXPECT_TRUE(record_obj(x, "glbindtexture", o).empty());
    EXPECT_TRUE(record(x, "glbindtexture", {5.0}).empty());
    EXPECT_TRUE(record(x, "glbindtexture").empty());
    EXPECT_EQ(x->texture, nullptr);
    EXPECT_EQ(made_count(), made);

    const GLint depth = texture_depth();
    send_obj(x, "glbindtexture", image);
    ASSERT_NE(x->texture, nullptr);
    EXPECT_EQ(made_count(), made + 1);
    EXPECT_NE(x->boundtex_id, 0);
    // The sketch keeps copies of the texture's id and name, and the next bind finds the old
    // texture by that name to unbind it.
    EXPECT_EQ(x->boundtex_id, trq_attr_getlong(x->texture, sym("glid")));
    EXPECT_EQ(x->boundtex_name, trq_attr_getsym(x->texture, sym("name")));
    EXPECT_EQ(trq_attr_getlong(x->texture, sym("flip")), 0);
    EXPECT_EQ(texture_depth(), depth + 1) << "bound: its transform pushed";

    // again: the same texture, the previous one unbound by its name first
    void *first = x->texture;
    const kiv_int32 id = x->boundtex_id;
    trq_attr_setsym(x->texture, sym("filter"), sym("nearest")); // for exact probes
    send_obj(x, "glbindtexture", image);
    EXPECT_EQ(x->texture, first);
    EXPECT_EQ(x->boundtex_id, id);
    EXPECT_EQ(made_count(), made + 1);
    // A second bind without the unbind would push another transform and give depth + 2.
    EXPECT_EQ(texture_depth(), depth + 1) << "unbound before it was bound again";

    textured_quad(x, 1);
    kiv_jsurface *s = getsurface(x);
    ASSERT_NE(s, nullptr);
    // Each texel covers a 16 x 16 quarter of the view, and the probes sit in the middle of the
    // quarters, at 8 and 24.
    EXPECT_EQ(surface_bytes(s, 8, 8), kRedPx);
    EXPECT_EQ(surface_bytes(s, 24, 8), kGreenPx);
    EXPECT_EQ(surface_bytes(s, 8, 24), kBluePx);
    EXPECT_EQ(surface_bytes(s, 24, 24), kYellowPx);
    // a refused one changes nothing
    send_obj(x, "glbindtexture", sizeless);
    EXPECT_EQ(x->boundtex_id, id);
    EXPECT_EQ(texture_depth(), depth + 1);

    // a copy of the image uses the same private texture
    send(x, "default2d");
    // The 2 x 2 picture lands on columns 3 and 4 and rows 5 and 6. The white probes at (5, 5) and
    // (2, 4) lie just outside, so a stretched or shifted copy fails.
    send_obj(x, "copypixels", image, {3, 5});
    EXPECT_EQ(x->texture, first);
    EXPECT_EQ(made_count(), made + 1);
    s = getsurface(x);
    EXPECT_EQ(surface_bytes(s, 3, 5), kRedPx);
    EXPECT_EQ(surface_bytes(s, 4, 5), kGreenPx);
    EXPECT_EQ(surface_bytes(s, 3, 6), kBluePx);
    EXPECT_EQ(surface_bytes(s, 4, 6), kYellowPx);
    EXPECT_EQ(surface_bytes(s, 5, 5), kWhite);
    EXPECT_EQ(surface_bytes(s, 2, 4), kWhite);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    object_free(image);
    object_free(sizeless);
}

// ---- copies from sketches ----

// A source of 100 x 50 with a red block at its top-left corner (10 x 10).
t_sketch *marked_source(t_sketch *src)
{
    // The block is 0.4 wide in a view of 4 units over 100 pixels and 0.4 high in one of 2 units
    // over 50, which makes 10 pixels each way.
    send(src, "default2d");
    send(src, "glcolor", {1.0, 0.0, 0.0});
    // x runs -2 .. 2 and y -1 .. 1 over 100 x 50 pixels
    send(src, "glrect", {-2.0, 1.0, -1.6, 0.6});
    send(src, "glcolor", {0.0, 0.0, 0.0});
    return src;
}

TEST_F(SketchPixels, ASketchsPictureLandsUprightAtThePosition)
{
    // Positions count in sketch pixels whether or not the source is doubled, so both kinds share
    // their probes. Width and height 0 mean the whole picture. From (5, 5) inside the block only
    // five red pixels remain each way: (2, 2) is red and (7, 7) is white.
    struct Row {
        const char *name;
        kiv_atom_long source_fsaa;
        std::vector<double> rest; // destination x, y, source x, y, width, height
        std::pair<int, int> red, white;
    } const rows[] = {
        {"only the source", 0, {}, {2, 2}, {50, 25}},
        {"only the source, doubled", 1, {}, {2, 2}, {50, 25}},
        {"width and height 0", 0, {0, 0, 0, 0, 0, 0}, {8, 8}, {12, 12}},
        {"moved", 0, {50, 20, 0, 0, 20, 20}, {55, 25}, {2, 2}},
        {"moved, doubled", 1, {50, 20, 0, 0, 20, 20}, {55, 25}, {2, 2}},
        {"negative source coordinates", 0, {50, 20, -5, -5, 20, 20}, {55, 25}, {75, 45}},
        {"from inside the block", 1, {0, 0, 5, 5, 10, 10}, {2, 2}, {7, 7}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        t_sketch *src = sketch({100, 50});
        set(src, "fsaa", {r.source_fsaa});
        marked_source(src);
        t_sketch *x = sketch({100, 50});
        set(x, "fsaa", {0});
        send(x, "default2d");
        send_obj(x, "copypixels", src, r.rest);
        kiv_jsurface *s = getsurface(x);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(surface_bytes(s, r.red.first, r.red.second), kRed) << "the corner";
        EXPECT_EQ(surface_bytes(s, r.white.first, r.white.second), kWhite);
        EXPECT_EQ(surface_bytes(s, 97, 2), kWhite) << "upright: nothing at the top right";
        EXPECT_EQ(surface_bytes(s, 2, 47), kWhite) << "nor at the bottom left";
        drop(x);
        drop(src);
    }
}

// GL writes as many values as the query has, whatever the vector's length, so n must cover them: 4
// for a colour, 16 for a matrix.
std::vector<float> floats(GLenum what, int n)
{
    std::vector<float> v(size_t(n), -1.0f);
    glGetFloatv(what, v.data());
    return v;
}

// The GL state a copy must leave as it was.
struct Snapshot {
    std::vector<int> caps;
    std::vector<float> colour, modelview, projection, texture;
    GLint mode;
    Snapshot()
    {
        // Both texture targets are listed, since binding a rectangle texture turns on a different
        // one from GL_TEXTURE_2D.
        for (GLenum c : {GL_DEPTH_TEST, GL_LIGHTING, GL_FOG, GL_TEXTURE_2D, GL_TEXTURE_RECTANGLE, GL_BLEND})
            caps.push_back(glIsEnabled(c));
        // These queries read the top of each stack without switching the matrix mode, so taking a
        // snapshot does not disturb the mode it records.
        colour = floats(GL_CURRENT_COLOR, 4);
        modelview = floats(GL_MODELVIEW_MATRIX, 16);
        projection = floats(GL_PROJECTION_MATRIX, 16);
        texture = floats(GL_TEXTURE_MATRIX, 16);
        glGetIntegerv(GL_MATRIX_MODE, &mode);
    }
    // Floats are compared exactly: a state that was saved and restored returns with the same bits,
    // and a tolerance would hide a recomputed matrix.
    bool operator==(const Snapshot &o) const
    {
        return caps == o.caps && colour == o.colour && modelview == o.modelview && projection == o.projection &&
               texture == o.texture && mode == o.mode;
    }
};

TEST_F(SketchPixels, ACopyPutsTheStateBack)
{
    t_sketch *src = sketch({100, 50});
    marked_source(src);
    t_sketch *x = sketch({100, 50});
    send(x, "default3d");
    // The second pass turns every switch the other way. A copy that left a fixed state behind
    // instead of the earlier one could match one pass but not both.
    for (int on : {1, 0}) {
        SCOPED_TRACE(on);
        for (const char *cap : {"depth_test", "lighting", "fog"})
            send(x, on ? "glenable" : "gldisable", {cap});
        send(x, on ? "gldisable" : "glenable", {"texture"});
        // A colour that is neither the usual black nor white, so one left over from the copy's own
        // drawing shows up.
        glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
        const Snapshot before;
        send_obj(x, "copypixels", src);
        const Snapshot after;
        // The parts are compared one by one first so that a failure names what changed; the whole
        // snapshot then covers the matrices and their mode.
        EXPECT_EQ(after.caps, before.caps) << "the rectangle target the bind enabled is off again";
        EXPECT_EQ(after.colour, before.colour);
        EXPECT_TRUE(after == before);
        EXPECT_EQ(sketch_target_getcurrent(), x->target) << "the remembered target";
    }
    send(x, "gldisable", {"texture"});
    send(x, "default2d");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SketchPixels, ACopyFromNothingUsableDrawsNothing)
{
    RecordGuard guard;
    t_sketch *x = sketch({32, 32});
    send(x, "default2d");
    const Snapshot before;

    // a sketch that lost its target
    t_sketch *untargeted = sketch({16, 16});
    // The release routine takes the target but leaves the object alive, so this source passes as a
    // sketch and must be refused for having no target.
    sketch_free(untargeted);
    ASSERT_EQ(untargeted->target, nullptr);
    t_sketch *elsewhere = sketch({8, 8});
    // freed objects' atoms (nothing is made after them)
    t_sketch *gone = sketch({16, 16});
    drop(gone);
    void *image = image_of({4, 4});
    // From here both pointers dangle and serve only as atom values. A new object could take over
    // such an address and turn the refused source into a live one.
    object_free(image);
    for (void *o : {static_cast<void *>(gone), image, static_cast<void *>(untargeted)}) {
        // Each source is tried with the sketch's own target current and with another one, since a
        // refusal must not switch targets either.
        for (sketch_target *current : {x->target, elsewhere->target}) {
            sketch_target_makecurrent(current);
            EXPECT_TRUE(record_obj(x, "copypixels", o).empty());
            EXPECT_EQ(sketch_target_getcurrent(), current) << "the remembered target";
        }
    }
    EXPECT_TRUE(record(x, "copypixels", {3.0}).empty());
    EXPECT_TRUE(record(x, "copypixels").empty());
    // The loop ends with the other sketch's target current. The snapshot reads whichever context
    // is current, so this sketch's own must be back before the comparison.
    sketch_setcontext(x, nullptr, 0, nullptr);
    EXPECT_TRUE(Snapshot() == before);
    kiv_jsurface *s = getsurface(x);
    // With fsaa on, the 32 x 32 sketch gives a 64 x 64 surface, so 63 is its last row and column.
    for (auto [px, py] : {std::pair{0, 0}, {32, 32}, {63, 63}})
        EXPECT_EQ(surface_bytes(s, px, py), kWhite);
}

// ---- another class of the same name ----

struct Lookalike {
    // The object header comes first, so a pointer to the record also serves as a pointer to the
    // object.
    kiv_object ob;
    kiv_jsurface *surface;
    int asked;
};

// Registered at the first run and kept for the life of the process, so a repeated test does not
// register the name twice.
kiv_class *g_lookalike = nullptr;

// Hands out the surface but keeps ownership, and counts the calls so the test can see how often it
// was asked.
void *lookalike_getsurface(Lookalike *x)
{
    x->asked++;
    return x->surface;
}

void *lookalike_new()
{
    auto *x = static_cast<Lookalike *>(object_alloc(g_lookalike));
    x->surface = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 4, 4);
    x->asked = 0;
    kiv_int32 stride = 0, ps = 0;
    // Pixels are written between lock and unlock, and rows are stepped by the stride that the lock
    // returns, not by 4 * 4 bytes.
    unsigned char *d = jgraphics_image_surface_lockpixels(x->surface, 0, 0, 4, 4, &stride, &ps);
    for (int y = 0; y < 4; y++)
        for (int i = 0; i < 4; i++) {
            unsigned char *p = d + y * stride + i * 4;
            p[0] = 255, p[1] = 0, p[2] = 0, p[3] = 255; // blue
        }
    jgraphics_image_surface_unlockpixels(x->surface, d);
    return x;
}

void lookalike_free(Lookalike *x)
{
    jgraphics_surface_destroy(x->surface);
}

TEST_F(SketchPixels, AnotherClassNamedSketchIsOnlyAskedForItsSurface)
{
    if (!g_lookalike) {
        g_lookalike = class_new("sketch", reinterpret_cast<kiv_method>(lookalike_new),
                                reinterpret_cast<kiv_method>(lookalike_free), sizeof(Lookalike), nullptr, 0);
        class_addmethod(g_lookalike, reinterpret_cast<kiv_method>(lookalike_getsurface), "getsurface", KIV_A_CANT, 0);
        ASSERT_EQ(class_register(sym("box"), g_lookalike), 0);
    }
    auto *look = static_cast<Lookalike *>(object_new_typed(sym("box"), sym("sketch"), 0, nullptr));
    ASSERT_NE(look, nullptr);
    // The class name matches while the record is laid out differently. Treating it as a t_sketch
    // would read a target from memory that holds something else.
    ASSERT_EQ(object_classname(look), sym("sketch"));
    t_sketch *x = sketch({32, 32});
    set(x, "fsaa", {0});
    send(x, "default2d");
    send_obj(x, "copypixels", look, {0, 0, 0, 0, 16, 16});
    // One call to the method is the only contact: the surface is neither fetched twice nor
    // skipped.
    EXPECT_EQ(look->asked, 1);
    kiv_jsurface *s = getsurface(x);
    // The source is only 4 x 4, yet (8, 8) is blue: the picture fills the 16 x 16 area asked for,
    // and (24, 24) beyond it stays white. Blue reads 254 because the sketch's own premultiply pass
    // ran over it.
    EXPECT_EQ(surface_bytes(s, 8, 8), kBluePx);
    EXPECT_EQ(surface_bytes(s, 24, 24), kWhite);
    object_free(look);
}

} // namespace
