// What the drawing tests share: messages sent with number or word
// arguments, the GL calls a message makes as the recorder notes them, each
// call as one line of text, and the recorded primitives split into blocks of
// vertices with the normal and texture coordinate current at each.
#pragma once

#include "picture_test_util.h"

#include "sketch_glrecord.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <variant>

namespace objtest {

using Arg = std::variant<double, const char *, kiv_atom_long>;

inline std::vector<kiv_atom> atoms(const std::vector<Arg> &args)
{
    std::vector<kiv_atom> av(args.size());
    for (size_t i = 0; i < args.size(); i++) {
        if (const double *d = std::get_if<double>(&args[i]))
            atom_setfloat(&av[i], *d);
        else if (const kiv_atom_long *l = std::get_if<kiv_atom_long>(&args[i]))
            atom_setlong(&av[i], *l);
        else
            atom_setsym(&av[i], sym(std::get<const char *>(args[i])));
    }
    return av;
}

inline void send(t_sketch *x, const char *message, const std::vector<Arg> &args = {})
{
    std::vector<kiv_atom> av = atoms(args);
    object_method_typed(x, sym(message), kiv_atom_long(av.size()), av.empty() ? nullptr : av.data(), nullptr);
}

// The calls one message makes.
inline std::vector<SketchGlCall> record(t_sketch *x, const char *message, const std::vector<Arg> &args = {})
{
    sketch_glrecord_start();
    send(x, message, args);
    return sketch_glrecord_stop();
}

// A call as text: its name and arguments, e.g. "glVertex3fv 1 2 3" (a
// negative zero written as 0).
inline std::string text_of(const SketchGlCall &c)
{
    std::string s = c.name;
    for (double a : c.args) {
        char b[32];
        std::snprintf(b, sizeof b, " %g", a == 0 ? 0.0 : a);
        s += b;
    }
    return s;
}

inline std::vector<std::string> texts(const std::vector<SketchGlCall> &calls)
{
    std::vector<std::string> out;
    for (const SketchGlCall &c : calls)
        out.push_back(text_of(c));
    return out;
}

inline std::string call(const char *name, std::vector<double> args = {})
{
    return text_of({name, args});
}

using V3 = std::array<double, 3>;

struct Vertex {
    V3 pos, normal;
    std::array<double, 2> tex;
    bool has_tex;
};

struct Block {
    GLenum mode;
    std::vector<Vertex> v;
};

inline bool is(const SketchGlCall &c, const char *name)
{
    return std::string(c.name) == name;
}

// The glBegin ... glEnd blocks of the calls, in order.
inline std::vector<Block> blocks(const std::vector<SketchGlCall> &calls)
{
    std::vector<Block> out;
    V3 normal = {0, 0, 1};
    std::array<double, 2> tex = {0, 0};
    bool has_tex = false, open = false;
    for (const SketchGlCall &c : calls) {
        if (is(c, "glBegin")) {
            out.push_back({GLenum(c.args[0]), {}});
            open = true;
        } else if (is(c, "glEnd")) {
            open = false;
        } else if (is(c, "glNormal3f") || is(c, "glNormal3fv")) {
            normal = {c.args[0], c.args[1], c.args[2]};
        } else if (is(c, "glTexCoord2f")) {
            tex = {c.args[0], c.args[1]};
            has_tex = true;
        } else if ((is(c, "glVertex3f") || is(c, "glVertex3fv")) && open) {
            out.back().v.push_back({{c.args[0], c.args[1], c.args[2]}, normal, tex, has_tex});
        }
    }
    return out;
}

inline std::vector<Vertex> all_vertices(const std::vector<Block> &bs)
{
    std::vector<Vertex> out;
    for (const Block &b : bs)
        out.insert(out.end(), b.v.begin(), b.v.end());
    return out;
}

inline bool all_finite(const std::vector<SketchGlCall> &calls)
{
    for (const SketchGlCall &c : calls)
        for (double a : c.args)
            if (!std::isfinite(a))
                return false;
    return true;
}

inline double dist(const V3 &a, const V3 &b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

inline double length(const V3 &a)
{
    return dist(a, {0, 0, 0});
}

inline std::vector<float> pen(const t_sketch *x)
{
    return {x->pen[0], x->pen[1], x->pen[2]};
}

// Recording is turned off again when a test ends early.
struct RecordGuard {
    ~RecordGuard() { sketch_glrecord_stop(); }
};

} // namespace objtest
