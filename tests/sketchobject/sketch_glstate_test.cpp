// The gl and glu commands: every word of every table with its default, the
// colour, mask and blend rows, the FSAA doubling, the matrix commands on the
// object's matrix state, and binding a sketch_image picture as a texture.
#include "draw_test_util.h"

#include "matrixstate.h"

#include <functional>

using namespace objtest;

namespace {

using SketchGl = SketchTest;

// One message with its arguments and the text it should produce. The runner joins several calls
// with "; " and leaves out glEnd, so expected has to be written in that same form.
struct Row {
    const char *message;
    std::vector<Arg> args;
    std::string expected; // the one call made; empty for none
};

// Builds the expected text of a GL call from its name and numbers. The tests compare these strings
// with what texts() gives for a recorded message, so an enum is passed in as a plain double.
std::string gl(const char *name, std::vector<double> args = {})
{
    return call(name, args);
}

// Rows for each word of a table sent as the only argument (or after fixed
// arguments), each expected as the call made of its value.
void add_words(std::vector<Row> &rows, const char *message, std::vector<Arg> before,
               std::vector<std::pair<const char *, GLenum>> words, std::vector<Arg> after,
               const std::function<std::string(GLenum)> &expected)
{
    // The word goes between the two fixed lists. With before {"front"}, the word "ambient" and
    // after {0.5}, the row sends glmaterial front ambient 0.5.
    for (const auto &[word, value] : words) {
        // A fresh copy for each word, because before is used again on the next turn and must not
        // keep the last word.
        std::vector<Arg> args = before;
        args.push_back(word);
        args.insert(args.end(), after.begin(), after.end());
        rows.push_back({message, args, expected(value)});
    }
}

// All rows are built first and then played in order on one sketch. GL state therefore carries over
// from row to row, and rows that change something lasting are arranged or undone with that in
// mind.
TEST_F(SketchGl, EveryWordOfEveryTableAndItsDefault)
{
    std::vector<Row> rows;
    // Shared by the word rows and the two default rows, so all of them are held to the same form
    // of call.
    auto begin = [](GLenum v) { return gl("glBegin", {double(v)}); };
    add_words(rows, "glbegin", {},
              {{"points", GL_POINTS},
               {"lines", GL_LINES},
               {"line_loop", GL_LINE_LOOP},
               {"line_strip", GL_LINE_STRIP},
               {"triangles", GL_TRIANGLES},
               {"tri_strip", GL_TRIANGLE_STRIP},
               {"triangle_strip", GL_TRIANGLE_STRIP},
               {"tri_grid", GL_TRIANGLE_STRIP},
               {"tri_fan", GL_TRIANGLE_FAN},
               {"triangle_fan", GL_TRIANGLE_FAN},
               {"quads", GL_QUADS},
               {"quad_strip", GL_QUAD_STRIP},
               {"quad_grid", GL_QUAD_STRIP},
               {"polygon", GL_POLYGON},
               {"wobble", GL_LINES}},
              {}, begin);
    // No argument gives GL_LINES, the same as an unknown word.
    rows.push_back({"glbegin", {}, begin(GL_LINES)});
    // A number is not read as a primitive here. 4 is GL_TRIANGLES in GL's own headers, yet the row
    // expects GL_LINES.
    rows.push_back({"glbegin", {4.0}, begin(GL_LINES)});

    // The order matters: the loop below uses each position as the number that selects the factor.
    // The unknown word has to stay last, at index 11, where that loop does not reach it.
    const std::vector<std::pair<const char *, GLenum>> factors = {{"zero", GL_ZERO},
                                                                  {"one", GL_ONE},
                                                                  {"dst_color", GL_DST_COLOR},
                                                                  {"src_color", GL_SRC_COLOR},
                                                                  {"one_minus_dst_color", GL_ONE_MINUS_DST_COLOR},
                                                                  {"one_minus_src_color", GL_ONE_MINUS_SRC_COLOR},
                                                                  {"src_alpha", GL_SRC_ALPHA},
                                                                  {"one_minus_src_alpha", GL_ONE_MINUS_SRC_ALPHA},
                                                                  {"dst_alpha", GL_DST_ALPHA},
                                                                  {"one_minus_dst_alpha", GL_ONE_MINUS_DST_ALPHA},
                                                                  {"src_alpha_saturate", GL_SRC_ALPHA_SATURATE},
                                                                  {"wobble", GL_ZERO}};
    // Only the first factor varies; the second is fixed at "one", so a mix-up of source and
    // destination would show.
    add_words(rows, "glblendfunc", {}, factors, {"one"},
              [](GLenum v) { return gl("glBlendFunc", {double(v), GL_ONE}); });
    // Numbers 0 to 10 pick a factor by position for both arguments. For example 6, 6 gives
    // GL_SRC_ALPHA twice, because "src_alpha" is the seventh entry.
    for (size_t n = 0; n < 11; n++)
        rows.push_back({"glblendfunc", {double(n), double(n)},
                        gl("glBlendFunc", {double(factors[n].second), double(factors[n].second)})});
    // One past the end and one below the start both fall to GL_ZERO, like an unknown word.
    rows.push_back({"glblendfunc", {11.0, -1.0}, gl("glBlendFunc", {GL_ZERO, GL_ZERO})});
    // A missing factor is not treated like an unknown one: with no arguments the pair is source
    // alpha and one minus source alpha, not zero and zero.
    rows.push_back({"glblendfunc", {}, gl("glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA})});
    // Numbers and words can be mixed, since each argument is looked up by itself.
    rows.push_back({"glblendfunc", {1.0, "src_alpha"}, gl("glBlendFunc", {GL_ONE, GL_SRC_ALPHA})});
    // A single argument sets the source factor and leaves the destination at its own default.
    rows.push_back({"glblendfunc", {"dst_alpha"}, gl("glBlendFunc", {GL_DST_ALPHA, GL_ONE_MINUS_SRC_ALPHA})});

    // The trailing "color" shows that only the first argument counts: "depth" "color" clears depth
    // alone. An unknown word clears colour and depth together.
    add_words(rows, "glclear", {},
              {{"color", GL_COLOR_BUFFER_BIT},
               {"depth", GL_DEPTH_BUFFER_BIT},
               {"stencil", GL_STENCIL_BUFFER_BIT},
               {"accum", GL_ACCUM_BUFFER_BIT},
               {"wobble", GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}},
              {"color"}, [](GLenum v) { return gl("glClear", {double(v)}); });
    // No argument means the same pair of bits as an unknown word.
    rows.push_back({"glclear", {}, gl("glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT})});

    // There is no unknown word in this table because enabling has no default to fall back on; that
    // case is in the rows after the loop.
    const std::vector<std::pair<const char *, GLenum>> caps = {
        {"fog", GL_FOG},
        {"lighting", GL_LIGHTING},
        {"texture", GL_TEXTURE_2D},
        {"line_stipple", GL_LINE_STIPPLE},
        {"polygon_stipple", GL_POLYGON_STIPPLE},
        {"cull_face", GL_CULL_FACE},
        {"alpha_test", GL_ALPHA_TEST},
        {"blend", GL_BLEND},
        {"index_logic_op", GL_INDEX_LOGIC_OP},
        {"color_logic_op", GL_COLOR_LOGIC_OP},
        {"dither", GL_DITHER},
        {"stencil_test", GL_STENCIL_TEST},
        {"depth_test", GL_DEPTH_TEST},
        {"clip_plane0", GL_CLIP_PLANE0},
        {"clip_plane1", GL_CLIP_PLANE1},
        {"clip_plane2", GL_CLIP_PLANE2},
        {"clip_plane3", GL_CLIP_PLANE3},
        {"clip_plane4", GL_CLIP_PLANE4},
        {"clip_plane5", GL_CLIP_PLANE5},
        {"light0", GL_LIGHT0},
        {"light1", GL_LIGHT1},
        {"light2", GL_LIGHT2},
        {"light3", GL_LIGHT3},
        {"light4", GL_LIGHT4},
        {"light5", GL_LIGHT5},
        {"light6", GL_LIGHT6},
        {"light7", GL_LIGHT7},
        {"texture_gen_s", GL_TEXTURE_GEN_S},
        {"texture_gen_t", GL_TEXTURE_GEN_T},
        {"texture_gen_r", GL_TEXTURE_GEN_R},
        {"texture_gen_q", GL_TEXTURE_GEN_Q},
        {"point_smooth", GL_POINT_SMOOTH},
        {"line_smooth", GL_LINE_SMOOTH},
        {"polygon_smooth", GL_POLYGON_SMOOTH},
        {"scissor_test", GL_SCISSOR_TEST},
        {"color_material", GL_COLOR_MATERIAL},
        {"normalize", GL_NORMALIZE},
        {"auto_normal", GL_AUTO_NORMAL},
        {"polygon_offset_point", GL_POLYGON_OFFSET_POINT},
        {"polygon_offset_line", GL_POLYGON_OFFSET_LINE},
        {"polygon_offset_fill", GL_POLYGON_OFFSET_FILL}};
    for (const auto &[word, value] : caps) {
        // each turned on and straight off again
        rows.push_back({"glenable", {word}, gl("glEnable", {double(value)})});
        rows.push_back({"gldisable", {word}, gl("glDisable", {double(value)})});
    }
    // An empty expected text means that no GL call may be made. An unknown word, a missing
    // argument and a number are all ignored: 3 does not select "line_stipple", although that is
    // entry 3 of the table.
    for (const char *m : {"glenable", "gldisable"}) {
        rows.push_back({m, {"wobble"}, ""});
        rows.push_back({m, {}, ""});
        rows.push_back({m, {3.0}, ""});
    }

    auto cull = [](GLenum v) { return gl("glCullFace", {double(v)}); };
    add_words(rows, "glcullface", {},
              {{"front", GL_FRONT}, {"back", GL_BACK}, {"front_and_back", GL_FRONT_AND_BACK}, {"wobble", GL_BACK}}, {},
              cull);
    // The numbers do not follow the order of the words: 1 is back, 2 is front and 3 is both. 0 and
    // 7 lie outside that range and fall to GL_BACK.
    for (auto [n, v] : std::vector<std::pair<double, GLenum>>{
             {2, GL_FRONT}, {1, GL_BACK}, {3, GL_FRONT_AND_BACK}, {0, GL_BACK}, {7, GL_BACK}})
        rows.push_back({"glcullface", {n}, cull(v)});
    rows.push_back({"glcullface", {}, cull(GL_BACK)});

    // material faces and parameters, through glmaterial and glcolormaterial
    const std::vector<std::pair<const char *, GLenum>> params = {{"ambient", GL_AMBIENT},
                                                                 {"diffuse", GL_DIFFUSE},
                                                                 {"specular", GL_SPECULAR},
                                                                 {"emission", GL_EMISSION},
                                                                 {"shininess", GL_SHININESS},
                                                                 {"ambient_and_diffuse", GL_AMBIENT_AND_DIFFUSE},
                                                                 {"wobble", GL_AMBIENT_AND_DIFFUSE}};
    // One value is given and four are sent, so 0.5 arrives as 0.5, 0, 0, 0.
    add_words(rows, "glmaterial", {"front"}, params, {0.5},
              [](GLenum v) { return gl("glMaterialfv", {GL_FRONT, double(v), 0.5, 0, 0, 0}); });
    // The same parameter table serves here. What is checked is the call made, not whether GL
    // accepts it: GL refuses GL_SHININESS for glColorMaterial, and the error is drained by the
    // runner below.
    add_words(rows, "glcolormaterial", {"back"}, params, {},
              [](GLenum v) { return gl("glColorMaterial", {GL_BACK, double(v)}); });
    rows.push_back({"glcolormaterial", {}, gl("glColorMaterial", {GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE})});
    // Material faces have a default of their own. 1 and 2 mean back and front as in glcullface,
    // but 0, 3 and an unknown word all mean both faces, where glcullface takes 0 as back.
    for (auto [face, v] : std::vector<std::pair<Arg, GLenum>>{{"front", GL_FRONT},
                                                              {"back", GL_BACK},
                                                              {"front_and_back", GL_FRONT_AND_BACK},
                                                              {"wobble", GL_FRONT_AND_BACK},
                                                              {2.0, GL_FRONT},
                                                              {1.0, GL_BACK},
                                                              {0.0, GL_FRONT_AND_BACK},
                                                              {3.0, GL_FRONT_AND_BACK}}) {
        rows.push_back({"glmaterial", {face, "diffuse", 1.0, 0.5, 0.25, 1.0},
                        gl("glMaterialfv", {double(v), GL_DIFFUSE, 1, 0.5, 0.25, 1})});
        // glpolygonmode reads its face by the same words and numbers as glmaterial, so each face
        // goes through both.
        rows.push_back({"glpolygonmode", {face, "line"}, gl("glPolygonMode", {double(v), GL_LINE})});
    }
    // With nothing given, the face, the parameter and all four values take their defaults, and the
    // values are 0.
    rows.push_back({"glmaterial", {}, gl("glMaterialfv", {GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, 0, 0, 0, 0})});

    // Numbers 0, 1 and 2 stand for fill, line and point; 5 and an unknown word fall to GL_FILL.
    for (auto [mode, v] : std::vector<std::pair<Arg, GLenum>>{{"fill", GL_FILL},
                                                              {"line", GL_LINE},
                                                              {"point", GL_POINT},
                                                              {"wobble", GL_FILL},
                                                              {0.0, GL_FILL},
                                                              {1.0, GL_LINE},
                                                              {2.0, GL_POINT},
                                                              {5.0, GL_FILL}})
        rows.push_back({"glpolygonmode", {"front", mode}, gl("glPolygonMode", {GL_FRONT, double(v)})});
    rows.push_back({"glpolygonmode", {}, gl("glPolygonMode", {GL_FRONT_AND_BACK, GL_FILL})});

    // light1 is used rather than light0 because light0 is the fallback; a light that was not
    // understood would show at once. The values 1, 2 are padded to 1, 2, 0, 0.
    add_words(rows, "gllight", {"light1"},
              {{"ambient", GL_AMBIENT},
               {"diffuse", GL_DIFFUSE},
               {"specular", GL_SPECULAR},
               {"position", GL_POSITION},
               {"spot_direction", GL_SPOT_DIRECTION},
               {"spot_exponent", GL_SPOT_EXPONENT},
               {"spot_cutoff", GL_SPOT_CUTOFF},
               {"constant_attenuation", GL_CONSTANT_ATTENUATION},
               {"linear_attenuation", GL_LINEAR_ATTENUATION},
               {"quadratic_attenuation", GL_QUADRATIC_ATTENUATION},
               {"wobble", GL_AMBIENT}},
              {1.0, 2.0}, [](GLenum v) { return gl("glLightfv", {GL_LIGHT1, double(v), 1, 2, 0, 0}); });
    const char *const lights[8] = {"light0", "light1", "light2", "light3", "light4", "light5", "light6", "light7"};
    // GL numbers its lights consecutively, so GL_LIGHT0 + i is the enum for both "light3" and the
    // number 3.
    for (int i = 0; i < 8; i++) {
        // A parameter without values still makes the call, with four zeros, which changes the
        // light in GL. Light 0 gets its values back at the end of the test.
        rows.push_back({"gllight", {lights[i], "diffuse"},
                        gl("glLightfv", {double(GL_LIGHT0 + i), GL_DIFFUSE, 0, 0, 0, 0})});
        rows.push_back({"gllight", {double(i), "diffuse"},
                        gl("glLightfv", {double(GL_LIGHT0 + i), GL_DIFFUSE, 0, 0, 0, 0})});
    }
    // Numbers outside 0 to 7 and words outside the table fall to light 0 and are not dropped.
    for (Arg other : {Arg(8.0), Arg(-1.0), Arg("light8"), Arg("wobble")})
        rows.push_back({"gllight", {other, "specular"}, gl("glLightfv", {GL_LIGHT0, GL_SPECULAR, 0, 0, 0, 0})});
    rows.push_back({"gllight", {}, gl("glLightfv", {GL_LIGHT0, GL_AMBIENT, 0, 0, 0, 0})});

    // An unknown word is taken as the ambient parameter, and the single value is padded with zeros
    // as for lights.
    add_words(rows, "gllightmodel", {},
              {{"ambient", GL_LIGHT_MODEL_AMBIENT},
               {"local_viewer", GL_LIGHT_MODEL_LOCAL_VIEWER},
               {"two_side", GL_LIGHT_MODEL_TWO_SIDE},
               {"wobble", GL_LIGHT_MODEL_AMBIENT}},
              {0.25}, [](GLenum v) { return gl("glLightModelfv", {double(v), 0.25, 0, 0, 0}); });

    // The words are matched exactly as spelled here: "and_inverse" gives GL_AND_REVERSE, while
    // "and_inverted" is not in the table and falls to GL_COPY.
    add_words(rows, "gllogicop", {},
              {{"clear", GL_CLEAR},
               {"and", GL_AND},
               {"and_inverse", GL_AND_REVERSE},
               {"copy", GL_COPY},
               {"noop", GL_NOOP},
               {"xor", GL_XOR},
               {"or", GL_OR},
               {"nor", GL_NOR},
               {"equiv", GL_EQUIV},
               {"invert", GL_INVERT},
               {"or_reverse", GL_OR_REVERSE},
               {"copy_inverted", GL_COPY_INVERTED},
               {"or_inverted", GL_OR_INVERTED},
               {"nand", GL_NAND},
               {"set", GL_SET},
               {"and_inverted", GL_COPY}},
              {}, [](GLenum v) { return gl("glLogicOp", {double(v)}); });
    rows.push_back({"gllogicop", {}, gl("glLogicOp", {GL_COPY})});

    // An unknown target is passed on as 0 instead of being replaced by a default. GL refuses it
    // with an error, but the call is still made and recorded.
    add_words(rows, "glhint", {},
              {{"perspective_correction", GL_PERSPECTIVE_CORRECTION_HINT},
               {"point_smooth", GL_POINT_SMOOTH_HINT},
               {"line_smooth", GL_LINE_SMOOTH_HINT},
               {"polygon_smooth", GL_POLYGON_SMOOTH_HINT},
               {"fog", GL_FOG_HINT},
               {"wobble", 0}},
              {"fastest"}, [](GLenum v) { return gl("glHint", {double(v), GL_FASTEST}); });
    // The second word behaves the same way: an unknown hint is sent as 0.
    add_words(rows, "glhint", {"fog"},
              {{"dont_care", GL_DONT_CARE}, {"nicest", GL_NICEST}, {"fastest", GL_FASTEST}, {"wobble", 0}}, {},
              [](GLenum v) { return gl("glHint", {GL_FOG_HINT, double(v)}); });
    // Both missing arguments are sent as 0, like unknown words, so this call also leaves a GL
    // error behind.
    rows.push_back({"glhint", {}, gl("glHint", {0, 0})});

    const char *const planes[6] = {"clip_plane0", "clip_plane1", "clip_plane2",
                                   "clip_plane3", "clip_plane4", "clip_plane5"};
    for (int i = 0; i < 6; i++) {
        // The clip plane enums are consecutive, so one value serves the word and the number forms.
        const double plane = GL_CLIP_PLANE0 + i;
        // The plane equation has four coefficients; the two not given are 0.
        rows.push_back({"glclipplane", {planes[i], 1.0, 2.0}, gl("glClipPlane", {plane, 1, 2, 0, 0})});
        // Five coefficients are sent on purpose. The fifth, 9, must not reach the call.
        rows.push_back({"glclipplane", {double(i), 0.5, 0.0, 0.0, 1.0, 9.0}, gl("glClipPlane", {plane, 0.5, 0, 0, 1})});
    }
    // Anything outside the six planes falls to plane 0, and with no coefficients its equation is
    // all zeros.
    for (Arg other : {Arg(6.0), Arg("clip_plane6"), Arg("wobble")})
        rows.push_back({"glclipplane", {other}, gl("glClipPlane", {GL_CLIP_PLANE0, 0, 0, 0, 0})});

    // For numbers, 0 is flat and anything else is smooth, negative values included. An unknown
    // word is flat.
    for (auto [mode, v] : std::vector<std::pair<Arg, GLenum>>{
             {"smooth", GL_SMOOTH}, {"flat", GL_FLAT}, {1.0, GL_SMOOTH}, {-2.0, GL_SMOOTH}, {0.0, GL_FLAT}, {"wobble", GL_FLAT}})
        rows.push_back({"glshademodel", {mode}, gl("glShadeModel", {double(v)})});
    rows.push_back({"glshademodel", {}, gl("glShadeModel", {GL_FLAT})});

    // the texture environment, generation and parameters
    add_words(rows, "gltexenv", {"mode"},
              {{"modulate", GL_MODULATE}, {"decal", GL_DECAL}, {"blend", GL_BLEND}, {"replace", GL_REPLACE},
               {"wobble", GL_MODULATE}},
              {}, [](GLenum v) { return gl("glTexEnvfv", {GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, double(v), 0, 0, 0}); });
    // An unknown parameter word is read as "mode", and the word after it is still looked up, so
    // this gives GL_DECAL.
    rows.push_back({"gltexenv", {"wobble", "decal"}, gl("glTexEnvfv", {GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL, 0, 0, 0})});
    // A missing mode gives the same GL_MODULATE as an unknown one.
    rows.push_back({"gltexenv", {"mode"}, gl("glTexEnvfv", {GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE, 0, 0, 0})});
    rows.push_back({"gltexenv", {}, gl("glTexEnvfv", {GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE, 0, 0, 0})});
    // "color" is the parameter that takes numbers; they are padded to four with zeros.
    rows.push_back({"gltexenv", {"color", 0.5, 0.25}, gl("glTexEnvfv", {GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, 0.5, 0.25, 0, 0})});

    // An unknown word and a number out of range differ here: "wobble" becomes GL_S, while 4 is
    // sent on as 0.
    for (auto [coord, v] : std::vector<std::pair<Arg, GLenum>>{{"s", GL_S},
                                                               {"t", GL_T},
                                                               {"r", GL_R},
                                                               {"q", GL_Q},
                                                               {"wobble", GL_S},
                                                               {0.0, GL_S},
                                                               {1.0, GL_T},
                                                               {2.0, GL_R},
                                                               {3.0, GL_Q},
                                                               {4.0, 0}})
        rows.push_back({"gltexgen", {coord, "eye_plane", 1.0}, gl("glTexGenfv", {double(v), GL_EYE_PLANE, 1, 0, 0, 0})});
    // The plane parameters can be chosen by number too, 1 for the object plane and 2 for the eye
    // plane.
    for (auto [param, v] : std::vector<std::pair<Arg, GLenum>>{{"object_plane", GL_OBJECT_PLANE},
                                                               {"eye_plane", GL_EYE_PLANE},
                                                               {1.0, GL_OBJECT_PLANE},
                                                               {2.0, GL_EYE_PLANE}})
        rows.push_back({"gltexgen", {"t", param, 1.0, 2.0}, gl("glTexGenfv", {GL_T, double(v), 1, 2, 0, 0})});
    // 0 and 1 both mean object linear, so sphere map is 2 and eye linear is 3. Other numbers and
    // unknown words fall to object linear.
    for (auto [mode, v] : std::vector<std::pair<Arg, GLenum>>{{"object_linear", GL_OBJECT_LINEAR},
                                                              {"sphere_map", GL_SPHERE_MAP},
                                                              {"eye_linear", GL_EYE_LINEAR},
                                                              {"wobble", GL_OBJECT_LINEAR},
                                                              {0.0, GL_OBJECT_LINEAR},
                                                              {1.0, GL_OBJECT_LINEAR},
                                                              {2.0, GL_SPHERE_MAP},
                                                              {3.0, GL_EYE_LINEAR},
                                                              {9.0, GL_OBJECT_LINEAR}}) {
        rows.push_back({"gltexgen", {"s", "texture_gen_mode", mode},
                        gl("glTexGenfv", {GL_S, GL_TEXTURE_GEN_MODE, double(v), 0, 0, 0})});
        // An unknown parameter word, and the number 0 in the next row, both count as
        // "texture_gen_mode", so the whole mode table is tried through all three forms.
        rows.push_back({"gltexgen", {"s", "wobble", mode}, gl("glTexGenfv", {GL_S, GL_TEXTURE_GEN_MODE, double(v), 0, 0, 0})});
        rows.push_back({"gltexgen", {"s", 0.0, mode}, gl("glTexGenfv", {GL_S, GL_TEXTURE_GEN_MODE, double(v), 0, 0, 0})});
    }
    // A missing mode is sent as 0, whereas an unknown mode word above becomes GL_OBJECT_LINEAR.
    rows.push_back({"gltexgen", {"r", "texture_gen_mode"}, gl("glTexGenfv", {GL_R, GL_TEXTURE_GEN_MODE, 0, 0, 0, 0})});
    rows.push_back({"gltexgen", {}, gl("glTexGenfv", {GL_S, GL_TEXTURE_GEN_MODE, 0, 0, 0, 0})});

    // An unknown parameter goes out as 0 with the value intact; the call is not skipped.
    add_words(rows, "gltexparameter", {},
              {{"mag_filter", GL_TEXTURE_MAG_FILTER},
               {"min_filter", GL_TEXTURE_MIN_FILTER},
               {"wrap_s", GL_TEXTURE_WRAP_S},
               {"wrap_t", GL_TEXTURE_WRAP_T},
               {"wobble", 0}},
              {"linear"}, [](GLenum v) { return gl("glTexParameteri", {GL_TEXTURE_2D, double(v), GL_LINEAR}); });
    // An unknown value is likewise sent as 0. The texture target is always GL_TEXTURE_2D in these
    // rows.
    add_words(rows, "gltexparameter", {"wrap_s"},
              {{"nearest", GL_NEAREST}, {"linear", GL_LINEAR}, {"clamp", GL_CLAMP}, {"repeat", GL_REPEAT}, {"wobble", 0}},
              {}, [](GLenum v) { return gl("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, double(v)}); });
    // Without a value no call is made at all, unlike an unknown value, which is sent as 0.
    rows.push_back({"gltexparameter", {"min_filter"}, ""});
    rows.push_back({"gltexparameter", {}, ""});
    // The border colour needs four floats, so it goes through glTexParameterfv, padded with zeros,
    // and not through the integer call used for the other parameters.
    rows.push_back({"gltexparameter", {"border_color", 1.0, 0.5},
                    gl("glTexParameterfv", {GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, 1, 0.5, 0, 0})});

    // the fog: its mode, and the density for the two exponential ones
    rows.push_back({"glfog", {}, gl("glFogi", {GL_FOG_MODE, GL_LINEAR})});
    // The density is ignored in linear mode: there is no glFogf call even though 0.5 is given.
    rows.push_back({"glfog", {"linear", 0.5}, gl("glFogi", {GL_FOG_MODE, GL_LINEAR})});
    rows.push_back({"glfog", {"wobble", 0.5}, gl("glFogi", {GL_FOG_MODE, GL_LINEAR})});
    // Two calls come from one message, so their texts are joined with "; " exactly as the runner
    // joins them. The mode comes first.
    rows.push_back({"glfog", {"exp", 0.5}, gl("glFogi", {GL_FOG_MODE, GL_EXP}) + "; " + gl("glFogf", {GL_FOG_DENSITY, 0.5})});
    // A density left out is still sent, as 0.
    rows.push_back({"glfog", {"exp2"}, gl("glFogi", {GL_FOG_MODE, GL_EXP2}) + "; " + gl("glFogf", {GL_FOG_DENSITY, 0})});

    // the other defaults
    rows.push_back({"gllinestipple", {}, gl("glLineStipple", {1, 240})});
    // Both numbers are passed through unchanged when given; 1 and 240 in the row before are the
    // defaults.
    rows.push_back({"gllinestipple", {3.0, 65535.0}, gl("glLineStipple", {3, 65535})});
    rows.push_back({"glpushattrib", {}, gl("glPushAttrib", {0x000FFFFF})});
    // It has to follow the push row, or GL's attribute stack would underflow. Together the two
    // leave the stack as they found it.
    rows.push_back({"glpopattrib", {}, gl("glPopAttrib")});
    rows.push_back({"gldepthrange", {}, gl("glDepthRange", {0, 0})});
    rows.push_back({"gldepthrange", {0.0, 1.0}, gl("glDepthRange", {0, 1})});
    // A missing flag is 0, which turns depth writes off in GL until the next row turns them on
    // again.
    rows.push_back({"gldepthmask", {}, gl("glDepthMask", {0})});
    // Any non-zero number becomes 1, so 5 does not pass through as 5.
    rows.push_back({"gldepthmask", {5.0}, gl("glDepthMask", {1})});
    rows.push_back({"gledgeflag", {1.0}, gl("glEdgeFlag", {1})});
    rows.push_back({"glcleardepth", {0.25}, gl("glClearDepth", {0.25})});
    rows.push_back({"glcleardepth", {}, gl("glClearDepth", {0})});
    // Kept as the last of the three because 1 is GL's initial clear depth, and the row before
    // leaves it at 0.
    rows.push_back({"glcleardepth", {1.0}, gl("glClearDepth", {1})});
    rows.push_back({"glpolygonoffset", {1.0, 2.0}, gl("glPolygonOffset", {1, 2})});
    // The fourth corner value is missing and is sent as 0.
    rows.push_back({"glrect", {0.0, 0.0, 0.5}, gl("glRectf", {0, 0, 0.5, 0})});

    RecordGuard guard;
    t_sketch *x = sketch({16, 16});
    set(x, "fsaa", {0});
    send(x, "default2d");
    for (const Row &r : rows) {
        // This text only names the row when it fails. An Arg holds a word, a double or a
        // kiv_atom_long, and each is printed in its own way.
        std::string args;
        for (const Arg &a : r.args)
            args += " " + (std::holds_alternative<const char *>(a) ? std::string(std::get<const char *>(a))
                           : std::holds_alternative<double>(a)   ? std::to_string(std::get<double>(a))
                                                                  : std::to_string(std::get<kiv_atom_long>(a)));
        SCOPED_TRACE(r.message + args);
        const std::vector<std::string> calls = texts(record(x, r.message, r.args));
        // The calls are joined in the order made. glEnd is skipped so that closing a block does
        // not count against a row.
        std::string joined;
        for (const std::string &c : calls)
            if (c != "glEnd")
                joined += (joined.empty() ? "" : "; ") + c;
        EXPECT_EQ(joined, r.expected);
        // The glbegin rows leave a block open. It must be closed before the error loop, because
        // glGetError is itself not allowed between glBegin and glEnd.
        if (x->inbegin)
            send(x, "glend");
        // Some rows send values GL refuses, such as glhint with 0. GL can hold more than one error
        // flag, hence the loop; one left over would fail a later test that expects GL_NO_ERROR.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    // Guards against a table or loop that quietly stops adding rows, which would otherwise let the
    // test pass while checking little.
    EXPECT_GT(rows.size(), 300u);
    // GL's own defaults back for the tests that follow in this context
    send(x, "gllight", {"light0", "diffuse", 1.0, 1.0, 1.0, 1.0});
    send(x, "gllight", {"light0", "specular", 1.0, 1.0, 1.0, 1.0});
    // The row without arguments left light 0's ambient at four zeros; GL's own default has alpha
    // 1.
    send(x, "gllight", {"light0", "ambient", 0.0, 0.0, 0.0, 1.0});
    send(x, "gllightmodel", {"ambient", 0.2, 0.2, 0.2, 1.0});
    send(x, "glmaterial", {"front_and_back", "specular", 0.0, 0.0, 0.0, 1.0});
    send(x, "glmaterial", {"front_and_back", "emission", 0.0, 0.0, 0.0, 1.0});
    // No value is needed: missing values are sent as 0, and 0 is GL's default shininess.
    send(x, "glmaterial", {"front_and_back", "shininess"});
    // The last hint row that GL accepts leaves fog at GL_FASTEST.
    send(x, "glhint", {"fog", "dont_care"});
    send(x, "default2d");
}

// What GL keeps matches what the commands set.
TEST_F(SketchGl, GlKeepsWhatTheCommandsSet)
{
    RecordGuard guard;
    t_sketch *x = sketch({16, 16});
    send(x, "default2d");
    // Starts from -1 so that a query GL refuses, which writes nothing, cannot pass for a real
    // value.
    auto integer = [](GLenum what) {
        GLint v = -1;
        glGetIntegerv(what, &v);
        return v;
    };
    send(x, "glblendfunc");
    EXPECT_EQ(integer(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(integer(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    send(x, "glblendfunc", {1.0, "src_alpha"});
    EXPECT_EQ(integer(GL_BLEND_SRC), GL_ONE);
    EXPECT_EQ(integer(GL_BLEND_DST), GL_SRC_ALPHA);
    send(x, "glhint", {"perspective_correction", "nicest"});
    EXPECT_EQ(integer(GL_PERSPECTIVE_CORRECTION_HINT), GL_NICEST);

    send(x, "glcolormask", {1.0, 1.0, 1.0});
    // 9 is neither GL_TRUE nor GL_FALSE, so an entry the query did not write would show in the
    // comparison.
    GLboolean mask[4] = {9, 9, 9, 9};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(std::vector<int>(mask, mask + 4), (std::vector<int>{1, 1, 1, 0})) << "alpha writes off";
    // Alpha writes go back on, since the mask belongs to the context and would affect later
    // drawing.
    send(x, "glcolormask", {1.0, 1.0, 1.0, 1.0});

    EXPECT_TRUE(record(x, "glenable", {"wobble"}).empty());
    send(x, "glenable", {"cull_face"});
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE), GL_TRUE);
    send(x, "gldisable", {"cull_face"});
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE), GL_FALSE);

    send(x, "gllinestipple");
    EXPECT_EQ(integer(GL_LINE_STIPPLE_REPEAT), 1);
    EXPECT_EQ(integer(GL_LINE_STIPPLE_PATTERN), 240);
    send(x, "glfog", {"exp2", 0.5});
    EXPECT_EQ(integer(GL_FOG_MODE), GL_EXP2);
    // The density is read as a float, because an integer query would round 0.5.
    GLfloat density = 0;
    glGetFloatv(GL_FOG_DENSITY, &density);
    EXPECT_EQ(density, 0.5f);
    // Without arguments the mode returns to linear, although exp2 was set just before.
    send(x, "glfog");
    EXPECT_EQ(integer(GL_FOG_MODE), GL_LINEAR);
    // Taken once at the end, this covers every command above, because GL keeps an error flag until
    // it is read.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// n must be at least the number of values GL writes for what: 4 for a colour, 16 for a matrix. Too
// small a number would let glGetFloatv write past the vector. Entries not written stay at -1.
std::vector<float> gl_floats(GLenum what, int n = 4)
{
    std::vector<float> v(size_t(n), -1.0f);
    glGetFloatv(what, v.data());
    return v;
}

// Reads one face of the material. GL writes four values for a colour such as GL_AMBIENT; any it
// does not write stay at -1.
std::vector<float> material(GLenum face, GLenum what)
{
    GLfloat v[4] = {-1, -1, -1, -1};
    glGetMaterialfv(face, what, v);
    return {v[0], v[1], v[2], v[3]};
}

TEST_F(SketchGl, ColourSetsGlTheStoredColourAndTheMaterial)
{
    t_sketch *x = sketch({16, 16});
    send(x, "default3d");
    // Three numbers are enough: the missing alpha becomes 1, not 0 as in the padded commands of
    // the table test.
    send(x, "glcolor", {1.0, 0.0, 0.0});
    const std::vector<float> red = {1, 0, 0, 1};
    EXPECT_EQ(gl_floats(GL_CURRENT_COLOR), red);
    EXPECT_EQ(std::vector<float>(x->color, x->color + 4), red);
    // One glcolor has to reach both the ambient and the diffuse material of both faces, so that
    // lit shapes take the colour too.
    for (GLenum face : {GL_FRONT, GL_BACK}) {
        EXPECT_EQ(material(face, GL_AMBIENT), red);
        EXPECT_EQ(material(face, GL_DIFFUSE), red);
    }
    // This sets GL's clear colour and also its current colour, so after it GL's current colour and
    // x->color differ until the next glcolor.
    send(x, "glclearcolor", {0.0, 0.0, 1.0});
    EXPECT_EQ(gl_floats(GL_CURRENT_COLOR), (std::vector<float>{0, 0, 1, 1}));
    EXPECT_EQ(gl_floats(GL_COLOR_CLEAR_VALUE), (std::vector<float>{0, 0, 1, 1}));
    EXPECT_EQ(std::vector<float>(x->color, x->color + 4), red) << "the stored colour stays";
    // A given alpha is kept in x->color as it is.
    send(x, "glcolor", {0.0, 1.0, 0.0, 0.5});
    EXPECT_EQ(std::vector<float>(x->color, x->color + 4), (std::vector<float>{0, 1, 0, 0.5f}));
    send(x, "glcolor", {0.0, 0.0, 0.0, 1.0});
}

TEST_F(SketchGl, BeginVertexAndTheOpenBlock)
{
    RecordGuard guard;
    t_sketch *x = sketch({16, 16});
    EXPECT_EQ(texts(record(x, "glbegin")), (std::vector<std::string>{gl("glBegin", {GL_LINES})}));
    // inbegin mirrors whether a GL block is open; the following messages rely on it to decide
    // whether a glEnd is due.
    EXPECT_EQ(x->inbegin, 1);
    // GL does not allow nested blocks, so a second glbegin first closes the open one.
    EXPECT_EQ(texts(record(x, "glbegin", {"triangles"})),
              (std::vector<std::string>{"glEnd", gl("glBegin", {GL_TRIANGLES})}));
    // Repeating the same primitive also closes and reopens the block, so it starts a new shape and
    // does not continue the old one.
    EXPECT_EQ(texts(record(x, "glbegin", {"triangles"})),
              (std::vector<std::string>{"glEnd", gl("glBegin", {GL_TRIANGLES})}));
    // The missing z is 0, and the vertex also moves the object's pen, checked on the next line.
    EXPECT_EQ(texts(record(x, "glvertex", {1.0, 2.0})), (std::vector<std::string>{gl("glVertex3fv", {1, 2, 0})}));
    EXPECT_EQ(pen(x), (std::vector<float>{1, 2, 0}));
    EXPECT_EQ(texts(record(x, "glnormal", {0.0, 1.0})), (std::vector<std::string>{gl("glNormal3fv", {0, 1, 0})}));
    EXPECT_EQ(texts(record(x, "gltexcoord", {0.5})), (std::vector<std::string>{gl("glTexCoord2fv", {0.5, 0})}));
    EXPECT_EQ(x->inbegin, 1) << "state commands leave the block open";
    EXPECT_EQ(texts(record(x, "glend")), (std::vector<std::string>{"glEnd"}));
    EXPECT_EQ(x->inbegin, 0);
    EXPECT_TRUE(record(x, "glend").empty()) << "no block, no glEnd";
    // GL does not allow glFinish or glFlush inside a block, so each must send glEnd first and
    // clear inbegin.
    for (const char *m : {"glfinish", "glflush"}) {
        send(x, "glbegin", {"points"});
        EXPECT_EQ(texts(record(x, m)),
                  (std::vector<std::string>{"glEnd", std::string(m) == "glfinish" ? "glFinish" : "glFlush"}));
        EXPECT_EQ(x->inbegin, 0);
    }
    // a user's block ended by a drawing command
    send(x, "glbegin", {"lines"});
    send(x, "point");
    EXPECT_EQ(x->inbegin, 0);
    // Reading the error is valid only because the block is closed by now.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SketchGl, FsaaDoublesWidthsSizesAndTheViewportButNotTheScissor)
{
    RecordGuard guard;
    t_sketch *x = sketch({100, 50});
    // On first and off second, so the second pass shows that the doubling goes away again and does
    // not build up.
    for (int fsaa : {1, 0}) {
        SCOPED_TRACE(fsaa);
        set(x, "fsaa", {fsaa});
        // The factor expected on line widths, point sizes and the viewport: 3 becomes 6 with fsaa
        // on and stays 3 with it off.
        const double k = fsaa ? 2 : 1;
        EXPECT_EQ(texts(record(x, "gllinewidth", {3.0})), (std::vector<std::string>{gl("glLineWidth", {3 * k})}));
        EXPECT_EQ(texts(record(x, "glpointsize", {3.0})), (std::vector<std::string>{gl("glPointSize", {3 * k})}));
        EXPECT_EQ(texts(record(x, "glviewport", {0.0, 0.0, 100.0, 50.0})),
                  (std::vector<std::string>{gl("glViewport", {0, 0, 100 * k, 50 * k})}));
        // The scissor numbers carry no factor; they must be the same in both passes.
        EXPECT_EQ(texts(record(x, "glscissor", {1.0, 2.0, 30.0, 40.0})),
                  (std::vector<std::string>{gl("glScissor", {1, 2, 30, 40})}));
        // GL itself must hold the doubled viewport: 200 by 100 with fsaa on, 100 by 50 with it
        // off.
        GLint vp[4];
        glGetIntegerv(GL_VIEWPORT, vp);
        EXPECT_EQ(std::vector<GLint>(vp, vp + 4), (std::vector<GLint>{0, 0, GLint(100 * k), GLint(50 * k)}));
        GLfloat lw = 0;
        glGetFloatv(GL_LINE_WIDTH, &lw);
        EXPECT_EQ(lw, float(3 * k));
    }
}

// GL returns matrices column by column, so entries 0, 5 and 10 are the diagonal and 12 to 14 the
// translation.
std::vector<float> projection()
{
    return gl_floats(GL_PROJECTION_MATRIX, 16);
}

std::vector<float> modelview()
{
    return gl_floats(GL_MODELVIEW_MATRIX, 16);
}

// The matrix commands change x->mstate, and most then load the result into GL. The steps build on
// each other: each expected matrix depends on what the previous commands left on the stacks.
TEST_F(SketchGl, MatrixCommandsWorkOnTheMatrixStateAndReload)
{
    RecordGuard guard;
    t_sketch *x = sketch({16, 16});
    send(x, "default2d");
    // the orthographic matrix multiplies the top, as GL's own does
    send(x, "glmatrixmode", {"projection"});
    // Needed because gluortho2d multiplies: only on top of the identity is the result the plain
    // orthographic matrix.
    send(x, "glloadidentity");
    // Set to modelview on purpose, so the check after gluortho2d shows that the command itself
    // switches to projection.
    send(x, "glmatrixmode", {"modelview"});
    send(x, "gluortho2d", {0.0, 100.0, 0.0, 100.0});
    EXPECT_EQ(x->mstate->mode, sym("projection"));
    std::vector<float> p = projection();
    // 2 / (right - left), with left 0 and right 100.
    EXPECT_FLOAT_EQ(p[0], 2.0f / 100);
    // -2 / (far - near), where far - near is 100 - (-1) = 101.
    EXPECT_FLOAT_EQ(p[10], -2.0f / 101) << "near -1, far 100";
    // -(far + near) / (far - near), which is -(100 - 1) / 101.
    EXPECT_FLOAT_EQ(p[14], -99.0f / 101);
    const std::vector<float> view_before = modelview();
    send(x, "gltranslate", {1.0, 0.0, 0.0});
    // The translation is multiplied on the right, so moving x by 1 adds one scaled unit: -1 + 0.02
    // = -0.98.
    EXPECT_FLOAT_EQ(projection()[12], p[12] + p[0]) << "the projection moved";
    EXPECT_EQ(modelview(), view_before) << "not the modelview";
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_PROJECTION);

    send(x, "glmatrixmode", {"modelview"});
    send(x, "glloadidentity");
    send(x, "glscale", {2.0, 2.0});
    std::vector<float> m = modelview();
    EXPECT_EQ(m[0], 2.0f);
    EXPECT_EQ(m[5], 2.0f);
    EXPECT_EQ(m[10], 0.0f) << "a missing factor is 0";

    // A short list fills the matrix from the front over the identity: only entry 0 becomes 2, and
    // the rest of the diagonal stays 1.
    send(x, "glloadmatrix", {2.0});
    EXPECT_EQ(modelview(), (std::vector<float>{2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    // The six numbers put 0.5 in entry 0 and 3 in entry 5, with the identity elsewhere. Multiplied
    // with the loaded matrix this gives 2 * 0.5 = 1 and 1 * 3 = 3.
    const std::vector<std::string> calls = texts(record(x, "glmultmatrix", {0.5, 0.0, 0.0, 0.0, 0.0, 3.0}));
    // The reload starts by selecting GL's matrix mode, because glmatrixmode alone does not tell
    // GL.
    EXPECT_EQ(calls.front(), gl("glMatrixMode", {GL_MODELVIEW}));
    EXPECT_EQ(modelview(), (std::vector<float>{1, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));

    // push and pop balance, and only the state changes until the next reload
    EXPECT_TRUE(record(x, "glpushmatrix").empty());
    send(x, "glrotate", {90.0, 0.0, 0.0, 1.0});
    // The top has 3 on its y axis, and a quarter turn about z sends x to y, so entry 1 becomes 3.
    EXPECT_NEAR(modelview()[1], 3.0f, 1e-6) << "turned";
    EXPECT_TRUE(record(x, "glpopmatrix").empty());
    // The pop made no GL call, so GL still holds the turned matrix. A translation without
    // arguments moves by 0 and serves only to load the restored top.
    send(x, "gltranslate");
    EXPECT_EQ(modelview(), (std::vector<float>{1, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    for (int i = 0; i < 5; i++)
        send(x, "glpushmatrix");
    for (int i = 0; i < 5; i++)
        send(x, "glpopmatrix");
    send(x, "glloadidentity");
    EXPECT_EQ(modelview(), (std::vector<float>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    // popping past the bottom is harmless
    for (int i = 0; i < 3; i++)
        send(x, "glpopmatrix");
    send(x, "glloadidentity");

    // the mode words and numbers; an unknown one is the modelview
    struct ModeRow {
        // What is sent, the mode word the matrix state must keep for it, and the GL mode the next
        // reload must select.
        Arg arg;
        const char *mode;
        GLenum gl_mode;
    } const modes[] = {{"projection", "projection", GL_PROJECTION}, {"texture", "texture", GL_TEXTURE},
                       {"modelview", "modelview", GL_MODELVIEW},   {1.0, "projection", GL_PROJECTION},
                       {2.0, "texture", GL_TEXTURE},               {0.0, "modelview", GL_MODELVIEW},
                       {7.0, "modelview", GL_MODELVIEW},           {"wobble", "modelview", GL_MODELVIEW}};
    for (const ModeRow &r : modes) {
        // The mode change itself stays in the matrix state; the glloadidentity below carries it to
        // GL.
        EXPECT_TRUE(record(x, "glmatrixmode", {r.arg}).empty()) << "no GL call";
        EXPECT_EQ(x->mstate->mode, sym(r.mode));
        const std::vector<std::string> c = texts(record(x, "glloadidentity"));
        // Stops here if nothing was recorded, since front() on an empty vector is undefined.
        ASSERT_FALSE(c.empty());
        EXPECT_EQ(c.front(), gl("glMatrixMode", {double(r.gl_mode)}));
    }
    send(x, "glmatrixmode");
    EXPECT_EQ(x->mstate->mode, sym("modelview"));

    send(x, "glortho", {-1.0, 1.0, -1.0, 1.0, 0.0, 10.0});
    // The mode was modelview before, so glortho switched it, as gluortho2d did.
    EXPECT_EQ(x->mstate->mode, sym("projection"));
    send(x, "glulookat", {0.0, 0.0, 5.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0});
    EXPECT_EQ(x->mstate->mode, sym("modelview"));
    // The modelview was the identity, and an eye at z = 5 looking at the origin moves the scene
    // back by 5.
    EXPECT_FLOAT_EQ(modelview()[14], -5.0f);
    send(x, "gluperspective", {45.0, 1.0, 0.1, 100.0});
    EXPECT_EQ(x->mstate->mode, sym("projection"));
    // The -1 in entry 11 marks a perspective matrix. It also survives multiplication onto the
    // orthographic matrix from glortho, whose bottom row is 0, 0, 0, 1.
    EXPECT_EQ(projection()[11], -1.0f);
    // glfrustum works on GL's matrix only
    const std::vector<float> state_top(trq_gl_matrixstate_projection(x->mstate),
                                       trq_gl_matrixstate_projection(x->mstate) + 16);
    // The values were copied into state_top before this call, because comparing through the
    // pointer alone would compare the state with itself.
    send(x, "glfrustum", {-1.0, 1.0, -1.0, 1.0, 1.0, 10.0});
    EXPECT_EQ(std::vector<float>(trq_gl_matrixstate_projection(x->mstate),
                                 trq_gl_matrixstate_projection(x->mstate) + 16),
              state_top);
    // Sets the view up again after glfrustum, which left GL's matrix different from the one in the
    // matrix state.
    send(x, "default2d");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
