// The 3-D object draw on the pixel-buffer root, into matrix destinations:
// the root camera's projection, the state sequence (inheritance, the
// camera's override, unlit axes, no context), chunks given out as matrices,
// and a quad read back from the destination through the root camera and
// through a camera of the context.
#include <algorithm>
#include <cstring>

#include "camera_test_util.h"

using namespace camtest;
using cycletest::cell;
using cycletest::send;

namespace {

kiv_err draw(void *thing, const char *how)
{
    return kiv_err(trq_object_method_typed(thing, sym(how), 0, nullptr, nullptr));
}

// Returns copies in draw order, so the result stays valid when seen() is cleared or grows.
std::vector<Seen> seen_of(int id)
{
    std::vector<Seen> out;
    for (const Seen &s : seen())
        if (s.id == id)
            out.push_back(s);
    return out;
}

// The cells of a float32 matrix, plane by plane.
std::vector<float> cells(void *matrix)
{
    // Walks the first dimension only, which suits the one-row vertex matrices of a chunk. Plane p
    // of cell i lies at i * dimstride[0] + 4 * p bytes: with a stride of 12, cell 1 plane 2 is at
    // byte 20. A matrix without data gives an empty vector.
    trq_matrix_info info{};
    trq_object_method_imp(matrix, sym("getinfo"), 1, &info);
    const auto *data = static_cast<const char *>(trq_object_method_imp(matrix, sym("getdata"), 0));
    std::vector<float> out;
    for (kiv_int32 i = 0; data && i < info.dim[0]; i++)
        for (kiv_int32 p = 0; p < info.planecount; p++) {
            float v;
            std::memcpy(&v, data + size_t(i) * size_t(info.dimstride[0]) + 4 * size_t(p), 4);
            out.push_back(v);
        }
    return out;
}

// Copies the values as one block, so the cells must lie next to each other without padding and the
// matrix must hold at least that many floats. The tests give exactly planes times vertices values.
void fill(void *matrix, const std::vector<float> &values)
{
    auto *data = static_cast<char *>(trq_object_method_imp(matrix, sym("getdata"), 0));
    ASSERT_NE(data, nullptr);
    std::memcpy(data, values.data(), values.size() * sizeof(float));
}

// Element 0 is skipped and red, green and blue are read from 1, 2 and 3. A vector of another size
// is no match, so a cell that could not be read never counts as a colour.
bool is_colour(const std::vector<int> &c, int r, int g, int b)
{
    return c.size() == 4 && c[1] == r && c[2] == g && c[3] == b;
}

// Whether a pure red cell is in the column between the rows.
bool red_in_column(void *m, kiv_int32 x, kiv_int32 from, kiv_int32 to)
{
    // Both end rows are included. Scanning a few rows lets a thin line lie a row above or below
    // the exact centre.
    for (kiv_int32 y = from; y <= to; y++)
        if (is_colour(cell(m, x, y), 255, 0, 0))
            return true;
    return false;
}

} // namespace

TEST_F(CameraTest, TheRenderSetUpMakesARootCameraWhoseProjectionReachesGl)
{
    matrix("skcam_proj");
    trq_gl_render *r = render("skcam_proj");
    Thing *t = thing("skcam_proj", 1);
    ASSERT_NE(t, nullptr);
    // Gets the objects bound to the render. Its records are thrown away, so the counts below come
    // from one settled pass.
    ASSERT_EQ(send(r, "drawclients"), 0);
    seen().clear();
    ASSERT_EQ(send(r, "drawclients"), 0);
    ASSERT_EQ(seen_of(1).size(), 1u) << "drawn once through the whole state sequence";
    trq_gl_scenegraph *sg = trq_gl_render_getscenegraph(r);
    ASSERT_NE(sg, nullptr);
    void *root = sg->root_camera;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(trq_object_classname(root), sym("trq_gl_camera_sketch"));
    // The root camera is disabled, as the next check shows, and yet is the current one when no
    // other camera is in use. The current_camera field that Seen records is a different matter: in
    // the root's own pass the tests expect it to be null.
    EXPECT_EQ(trq_gl_scenegraph_current_camera(sg), root);
    EXPECT_EQ(trq_attr_getlong(root, sym("enable")), 0);
    EXPECT_EQ(trq_attr_getlong(root, sym("rootcam")), 1);
    EXPECT_EQ(trq_attr_getlong(root, sym("tripod")), 1);
    float want[16];
    // The expected lens is 45 degrees with clipping at 0.1 and 100. The aspect is that of the 64
    // by 48 destination, about 1.333.
    trq_mat4_perspective(want, 45, 64.0f / 48.0f, 0.1f, 100);
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(seen_of(1)[0].projection[i], want[i], 1e-4f) << i;
    float view[16];
    const float eye[3] = {0, 0, 2}, at[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    trq_mat4_look_at(view, eye, at, up);
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(seen_of(1)[0].modelview[i], view[i], 1e-5f) << "the eye at (0, 0, 2): " << i;
}

TEST_F(CameraTest, TheStateSequenceInheritsOverridesDrawsAxesUnlitAndNeedsAContext)
{
    void *m = matrix("skcam_state");
    trq_gl_render *r = render("skcam_state");
    // The layers make a draw before b, and that order matters: with inherit_all on, b is expected
    // to see the red colour and the disabled depth test that a was drawn with.
    Thing *a = thing("skcam_state", 1, 0), *b = thing("skcam_state", 2, 1);
    set(a, "color", {1, 0, 0, 1});
    set(a, "depth_enable", {0});
    set(b, "color", {0, 1, 0, 1});
    for (Thing *t : {a, b})
        set(t, "fog", {1});
    ASSERT_EQ(send(r, "drawclients"), 0);
    struct Row {
        const char *what;
        bool inherit;
        float green; // what b sees
        bool depth;
    };
    for (const Row &row : {Row{"own state", false, 1, true}, Row{"inherit_all", true, 0, false}}) {
        SCOPED_TRACE(row.what);
        set(b, "inherit_all", {row.inherit ? 1.0 : 0.0});
        seen().clear();
        ASSERT_EQ(send(r, "drawclients"), 0);
        ASSERT_EQ(seen_of(2).size(), 1u);
        const Seen sb = seen_of(2)[0];
        // With its own state b is green, so green 1 means red 0. Inheriting from a, green is 0 and
        // red must be 1.
        EXPECT_FLOAT_EQ(sb.colour[0], 1 - row.green);
        EXPECT_FLOAT_EQ(sb.colour[1], row.green);
        EXPECT_EQ(sb.depth_test, row.depth);
        EXPECT_FALSE(seen_of(1)[0].depth_test);
    }
    set(b, "inherit_all", {0});
    // the camera's override word: its fog range on every object it draws
    void *root = trq_gl_render_getscenegraph(r)->root_camera;
    ASSERT_NE(root, nullptr);
    struct FogRow {
        const char *what;
        std::vector<double> range; // set on the camera (none: the bit goes off)
        float start, end;
    };
    const FogRow fogs[] = {{"objects' own", {}, 1, 100}, {"the camera's", {2, 7}, 2, 7}, {"bit off", {}, 1, 100}};
    for (const FogRow &f : fogs) {
        SCOPED_TRACE(f.what);
        // The address tells the first row from the last, whose range is empty too. The first
        // leaves the camera untouched to show the default, whereas the last sends the empty list
        // and so clears a range that was set.
        if (&f != &fogs[0]) {
            ASSERT_EQ(set(root, "fog_range", f.range), 0);
        }
        EXPECT_EQ((ob3d_get(root)->override_bits & 0x800000) != 0, !f.range.empty());
        seen().clear();
        ASSERT_EQ(send(r, "drawclients"), 0);
        // One record each for a and b. The loop below then shows that the camera's range reaches
        // both of them, not just the first object drawn.
        ASSERT_EQ(seen().size(), 2u);
        for (const Seen &s : seen()) {
            EXPECT_TRUE(s.fog);
            EXPECT_FLOAT_EQ(s.fog_start, f.start) << s.id;
            EXPECT_FLOAT_EQ(s.fog_end, f.end) << s.id;
        }
    }
    // axes on a lit object are drawn unlit: its x axis reads pure red
    for (Thing *t : {a, b})
        set(t, "enable", {0});
    // With a and b disabled above, only this object can put colour into the destination. Any red
    // found below must come from its axes.
    Thing *lit = thing("skcam_state", 3, 2);
    set(lit, "lighting_enable", {1});
    // The round without axes is the control: column 45 has to be free of red there, so that the
    // red of the second round proves the axis. Each round erases first, and swaps before reading,
    // because the cells are read from the matrix.
    for (int axes : {0, 1}) {
        SCOPED_TRACE(axes);
        set(lit, "axes", {double(axes)});
        seen().clear();
        ASSERT_EQ(send(r, "erase"), 0);
        ASSERT_EQ(send(r, "drawclients"), 0);
        ASSERT_EQ(send(r, "swap"), 0);
        ASSERT_EQ(seen_of(3).size(), 1u);
        EXPECT_TRUE(seen_of(3)[0].lighting) << "the object itself is lit";
        // Column 45 is right of the centre column 32, and rows 20 to 27 surround the centre row
        // 24, where the x axis should run.
        EXPECT_EQ(red_in_column(m, 45, 20, 27), axes == 1);
        EXPECT_EQ(red_in_column(m, 20, 20, 27), false) << "the x axis runs to the right only";
    }
    // with no GL context current nothing is drawn
    seen().clear();
    // From here on the test has no current context, so this part has to come last. Both halves of
    // the draw are tried: the begin through drawimmediate, the end by a direct call. Neither may
    // leave a drawing owner behind.
    glcontext_setcurrent(nullptr);
    kivtest::ConsoleMark mark;
    // The method's result is an error code carried in a pointer, so it is compared with the code
    // widened by word().
    EXPECT_EQ(trq_object_method_imp(lit, sym("drawimmediate"), 0), word(TRQ_ERR_GENERIC));
    EXPECT_TRUE(mark.has("ob3d_draw_begin: no context"));
    EXPECT_TRUE(seen().empty());
    EXPECT_EQ(ob3d_draw_end(lit->ob3d, 0), TRQ_ERR_GENERIC);
    EXPECT_TRUE(mark.has("ob3d_draw_end: no context"));
    EXPECT_EQ(ob3d_drawing_owner(), nullptr);
}

TEST_F(CameraTest, MatrixOutputNotifiesTheChunkThenOneMessagePerChunkInOrder)
{
    // No matrix and no render are made for this context. With matrixoutput on, drawimmediate still
    // answers 0 and the result is seen through notifications alone.
    Thing *t = thing("skcam_chunks", 1);
    trq_glchunk *first = trq_glchunk_new(sym("tri_strip"), 3, 4, 0);
    // The last argument is the index count. With 6 this chunk has an index matrix, whose name
    // follows the vertex name in the message. The first chunk has 0 and its message goes straight
    // on to the primitive.
    trq_glchunk *second = trq_glchunk_new(sym("quads"), 5, 4, 6);
    ASSERT_TRUE(first && second);
    // Each flag bit adds one word to the message. Bit 2 alone gives "ignore_normals", and the four
    // bits of the second chunk give the four ignore words in the order listed below.
    first->m_flags = 2;
    second->m_flags = 1 | 2 | 4 | 8;
    first->next = second;
    t->chunk = first;
    set(t, "matrixoutput", {1});
    Recorder *heard = keep(listen_to(t));
    ASSERT_EQ(draw(t, "drawimmediate"), 0);
    // One "draw_chunk" for the whole chain, then one "typedmess" for each of the two linked
    // chunks.
    ASSERT_EQ(heard->heard->size(), 3u);
    EXPECT_EQ((*heard->heard)[0].message, "draw_chunk");
    ASSERT_NE(first->m_vertex_name, nullptr);
    ASSERT_NE(second->m_index_name, nullptr);
    EXPECT_EQ(trq_object_findregistered(first->m_vertex_name), first->m_vertex) << "registered under a unique name";
    const std::vector<std::string> one = {"matrixoutput", first->m_vertex_name->name, "tri_strip", "ignore_normals"};
    const std::vector<std::string> two = {"matrixoutput",    second->m_vertex_name->name, second->m_index_name->name,
                                          "quads",           "ignore_textures",           "ignore_normals",
                                          "ignore_colors",   "ignore_edges"};
    EXPECT_EQ((*heard->heard)[1].message, "typedmess");
    EXPECT_EQ((*heard->heard)[1].atoms, one);
    EXPECT_EQ((*heard->heard)[2].atoms, two);
    EXPECT_EQ(t->ob3d->outchunk, first);
    heard->heard->clear();
    ASSERT_EQ(draw(t, "drawimmediate"), 0);
    ASSERT_EQ(heard->heard->size(), 3u);
    EXPECT_EQ((*heard->heard)[1].atoms, one) << "the same names the next time";
    // The thing goes first because its record still points at the chunk as outchunk. It is then
    // taken out of the fixture's list, which would otherwise free it a second time.
    trq_object_free(t);
    made.erase(std::find(made.begin(), made.end(), static_cast<void *>(t)));
    trq_glchunk_delete(first);
}

TEST_F(CameraTest, MatrixOutputWithTransformMovesOnlyFloatPositionsOfACopyUnderItsPreviousNames)
{
    Thing *t = thing("skcam_moved", 1);
    set(t, "position", {1, 2, 3});
    set(t, "matrixoutput", {2});
    Recorder *heard = keep(listen_to(t));
    struct Row {
        const char *what;
        kiv_int32 planes;
        std::vector<float> in, out;
    };
    // The position (1, 2, 3) is added to the first three planes: (0, 0, 0) becomes (1, 2, 3) and
    // (1, 1, 1) becomes (2, 3, 4). Later planes, such as 7 and 8, pass through unchanged. With
    // fewer than three planes there is no full position to move, so the values stay as they are.
    const Row rows[] = {
        {"three planes", 3, {0, 0, 0, 1, 1, 1}, {1, 2, 3, 2, 3, 4}},
        {"five planes", 5, {0, 0, 0, 7, 8, 1, 1, 1, 9, 9}, {1, 2, 3, 7, 8, 2, 3, 4, 9, 9}},
        {"two planes: as it is", 2, {5, 6, 7, 8}, {5, 6, 7, 8}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        trq_glchunk *chunk = trq_glchunk_new(sym("points"), row.planes, 2, 0);
        ASSERT_NE(chunk, nullptr);
        fill(chunk->m_vertex, row.in);
        t->chunk = chunk;
        kiv_symbol *name = nullptr;
        // The first pass learns the name the copy was registered under. The second checks that the
        // name survives the next draw, so that a receiver can go on using it.
        for (int pass = 0; pass < 2; pass++) {
            heard->heard->clear();
            ASSERT_EQ(draw(t, "drawimmediate"), 0);
            // Fetched again after each draw, since the record may hold another copy by then. It
            // must differ from the chunk given, even in the two-plane row where no value changes.
            auto *copy = static_cast<trq_glchunk *>(t->ob3d->chunk);
            ASSERT_NE(copy, nullptr);
            ASSERT_NE(copy, chunk);
            EXPECT_EQ(cells(copy->m_vertex), row.out);
            EXPECT_EQ(cells(chunk->m_vertex), row.in) << "the chunk given stays as it was";
            ASSERT_EQ(heard->heard->size(), 2u);
            // Atom 0 is the word "matrixoutput" and atom 1 the vertex matrix name, so two atoms
            // must exist before the name is read.
            ASSERT_GE((*heard->heard)[1].atoms.size(), 2u);
            if (pass == 0)
                name = copy->m_vertex_name;
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(copy->m_vertex_name, name) << "registered again under the previous name";
            EXPECT_EQ((*heard->heard)[1].atoms[1], name->name);
            EXPECT_EQ(trq_object_findregistered(name), copy->m_vertex);
        }
        // The thing outlives the chunk, so its pointer is cleared before the chunk is deleted.
        t->chunk = nullptr;
        trq_glchunk_delete(chunk);
    }
}

TEST_F(CameraTest, AQuadThroughTheRootCameraOrACameraOfTheContextCoversTheCentreAndNotTheCorners)
{
    void *m = matrix("skcam_probe");
    trq_gl_render *r = render("skcam_probe");
    Thing *t = thing("skcam_probe", 1);
    t->quad = 1;
    set(t, "color", {1, 0, 0, 1});
    ASSERT_EQ(send(r, "drawclients"), 0); // binds
    auto check = [&](bool centre_covered, const char *what) {
        SCOPED_TRACE(what);
        // Cell (32, 24) is the middle of the 64 by 48 destination. The corners must still hold the
        // grey left by "erase", 51 in each colour.
        EXPECT_EQ(is_colour(cell(m, 32, 24), 255, 0, 0), centre_covered);
        for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 47}, {63, 47}})
            EXPECT_TRUE(is_colour(cell(m, x, y), 51, 51, 51)) << x << " " << y;
    };
    ASSERT_EQ(send(r, "erase"), 0);
    ASSERT_EQ(send(r, "drawclients"), 0);
    ASSERT_EQ(send(r, "swap"), 0);
    // Counts this pass and the binding pass above, as seen() is not cleared between them.
    EXPECT_EQ(seen_of(1).size(), 2u);
    check(true, "the root camera of the scenegraph's own pass");
    // At distance 2 the 45 degree lens shows 2 * tan(22.5°), about 0.83 units, above the centre in
    // 24 rows. Half a unit is then about 14.5 cells, and the quad spans columns 17.5 to 46.5: 20
    // is inside, 8 outside.
    EXPECT_TRUE(is_colour(cell(m, 20, 24), 255, 0, 0)) << "half a unit is about 14 cells at the default lens";
    EXPECT_FALSE(is_colour(cell(m, 8, 24), 255, 0, 0));
    // a camera of the context: the object drawn through the scene graph
    trq_gl_camera *cam = camera("skcam_probe");
    struct Row {
        double x;
        bool centre;
    };
    // With the camera 0.6 to the right, the quad appears about 17.4 cells further left, from
    // column 0.1 to 29.1. Column 32 is then free and column 20 covered. Its rows, about 9.5 to
    // 38.5, keep clear of the corners.
    for (const Row &row : {Row{0, true}, Row{0.6, false}}) {
        set(cam, "position", {row.x, 0, 2});
        ASSERT_EQ(send(r, "erase"), 0);
        // Enter and leave bracket a draw done by hand. The object is drawn in between, and the
        // swap that brings the picture into the matrix comes after leave.
        ASSERT_EQ(trq_gl_render_enter(r), 0);
        EXPECT_EQ(trq_gl_scenegraph_current_camera(trq_gl_render_getscenegraph(r)), cam);
        ASSERT_EQ(draw(t, "draw"), 0);
        ASSERT_EQ(trq_gl_render_leave(r), 0);
        ASSERT_EQ(send(r, "swap"), 0);
        check(row.centre, row.x == 0 ? "the camera at the root camera's place" : "the camera moved right");
        if (!row.centre) {
            EXPECT_TRUE(is_colour(cell(m, 20, 24), 255, 0, 0)) << "the quad seen to the left";
        }
    }
}

TEST_F(CameraTest, DrawrawSkipsTheStateSequenceAndADisabledObjectDrawsNothing)
{
    matrix("skcam_messages");
    trq_gl_render *r = render("skcam_messages");
    Thing *t = thing("skcam_messages", 1);
    set(t, "color", {1, 0, 0, 1});
    ASSERT_EQ(send(r, "drawclients"), 0);
    struct Row {
        const char *message;
        bool enabled;
        size_t draws;
        float red; // the colour the object saw, when drawn
    };
    // The red column tells whose colour was in force. With "drawraw" the object's red is not
    // applied and the blue set by hand shows (red 0, blue 1). The other messages apply it first
    // (red 1, blue 0). A disabled object still answers 0, so only the count reveals that nothing
    // was drawn.
    const Row rows[] = {{"drawraw", true, 1, 0},      {"drawimmediate", true, 1, 1}, {"draw", true, 1, 1},
                        {"drawimmediate", false, 0, 0}, {"draw", false, 0, 0}};
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.message) + (row.enabled ? "" : ", disabled"));
        set(t, "enable", {row.enabled ? 1.0 : 0.0});
        ASSERT_EQ(trq_gl_render_enter(r), 0);
        // Set after enter, with the render's context current, so that it is the colour a raw draw
        // finds.
        glColor4f(0, 0, 1, 1);
        seen().clear();
        EXPECT_EQ(draw(t, row.message), 0);
        ASSERT_EQ(seen().size(), row.draws);
        if (row.draws) {
            EXPECT_FLOAT_EQ(seen()[0].colour[0], row.red);
            EXPECT_FLOAT_EQ(seen()[0].colour[2], 1 - row.red);
        }
        EXPECT_EQ(ob3d_drawing_owner(), nullptr) << "no box: the owner is never set";
        trq_gl_render_leave(r);
    }
}
