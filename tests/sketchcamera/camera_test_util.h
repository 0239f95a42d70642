// What the camera and drawing tests share: a drawing test class whose
// instances keep a real 3-D object record, count their draws, record the GL
// state they see and may fill a quad or draw a chunk; a recorder of what an
// object notifies; cameras made by name; and the render fixture.
#pragma once

#include <GL/gl.h>

#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_notify.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../sketchcycle/atom_floats.h"
#include "../sketchcycle/cycle_test_util.h"
#include "camera.h"

namespace camtest {

using cycletest::sym;
using cycletest::word;

// What one draw of a thing saw.
struct Seen {
    int id = 0;
    bool lighting = false, depth_test = false, fog = false;
    float fog_start = 0, fog_end = 0;
    float colour[4] = {0, 0, 0, 0};
    float projection[16] = {}, modelview[16] = {};
    void *camera = nullptr; // the context's camera being drawn, or null
};

// One process-wide list that draws append to. It outlives a test, so SetUp empties it and tests
// clear it again before the pass they want to measure.
inline std::vector<Seen> &seen()
{
    static std::vector<Seen> s;
    return s;
}

// Run once by the next draw of the thing with that id.
inline std::map<int, std::function<void()>> &on_draw()
{
    static std::map<int, std::function<void()>> m;
    return m;
}

// Also the instance layout of the node and UI classes in the scene pass tests, which register
// thing_free as well. The offset of ob3d is what ob3d_setup is given, so the field can move but
// has to stay a plain pointer to the record.
struct Thing {
    kiv_object header;
    trq_ob3d *ob3d;
    kiv_int32 id;
    kiv_int32 quad;        // fill the unit quad at z 0
    trq_glchunk *chunk;    // drawn through the record when set
};

// Failure at either step yields null. When the record cannot be made, the half-built object is
// freed here, because the caller never sees it. A null drawto becomes the symbol "nothing".
inline void *thing_new(kiv_symbol *drawto)
{
    auto *x = static_cast<Thing *>(trq_object_alloc(trq_class_findbyname(sym("skcam_thing"))));
    if (!x)
        return nullptr;
    if (!ob3d_new(x, drawto ? drawto : sym("nothing"))) {
        trq_object_free(x);
        return nullptr;
    }
    return x;
}

inline void *thing_free(Thing *x)
{
    ob3d_free(x);
    return nullptr;
}

// A thing with a chunk hands it to the record and returns early, so it adds no Seen and runs no
// on_draw action. The other things record first and then run their action.
inline void *thing_ob3d_draw(Thing *x)
{
    if (x->chunk) {
        ob3d_draw_chunk(x->ob3d, x->chunk);
        return nullptr;
    }
    Seen s;
    s.id = x->id;
    if (trq_gl_scenegraph *sg = trq_gl_scenegraph_of_ob3d(x))
        s.camera = sg->current_camera;
    // GL may only be queried with a context current. Without one the Seen is still recorded, with
    // its GL fields left at false and zero.
    if (glcontext_getcurrent()) {
        s.lighting = glIsEnabled(GL_LIGHTING);
        s.depth_test = glIsEnabled(GL_DEPTH_TEST);
        s.fog = glIsEnabled(GL_FOG);
        glGetFloatv(GL_FOG_START, &s.fog_start);
        glGetFloatv(GL_FOG_END, &s.fog_end);
        glGetFloatv(GL_CURRENT_COLOR, s.colour);
        glGetFloatv(GL_PROJECTION_MATRIX, s.projection);
        glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview);
        if (x->quad) {
            glBegin(GL_QUADS);
            glVertex3f(-0.5f, -0.5f, 0);
            glVertex3f(0.5f, -0.5f, 0);
            glVertex3f(0.5f, 0.5f, 0);
            glVertex3f(-0.5f, 0.5f, 0);
            glEnd();
        }
    }
    // Recorded before the action below, so this draw is listed even when the action frees objects
    // or starts further draws.
    seen().push_back(s);
    auto it = on_draw().find(x->id);
    if (it != on_draw().end()) {
        // The function is copied out and its entry erased before the call. The action can then
        // register a new one for the same id, and a nested draw of this id does not run it again.
        auto action = it->second;
        on_draw().erase(it);
        action();
    }
    return nullptr;
}

// Each SetUp calls this, but the class is registered once for the process, hence the early return.
// The ASSERT macros need a void function, and a failure leaves only this function, so callers wrap
// it in ASSERT_NO_FATAL_FAILURE.
inline void ensure_thing_class()
{
    if (trq_class_findbyname(sym("skcam_thing")))
        return;
    kiv_class *c = trq_class_new("skcam_thing", reinterpret_cast<kiv_method>(&thing_new),
                                 reinterpret_cast<kiv_method>(&thing_free), sizeof(Thing), KIV_A_OPTSYM, 0);
    ASSERT_NE(c, nullptr);
    trq_class_addmethod(c, reinterpret_cast<kiv_method>(&thing_ob3d_draw), "ob3d_draw", KIV_A_CANT, 0);
    ASSERT_NE(ob3d_setup(c, offsetof(Thing, ob3d), 0), nullptr);
    ASSERT_EQ(trq_class_register(c), 0);
}

// ---- what an object notifies ----

struct Heard {
    std::string message;
    std::vector<std::string> atoms; // the atom array's atoms, as text
};

struct Recorder {
    kiv_object header;
    // Held by pointer because instances come from trq_object_alloc, which runs no C++
    // constructors. listen_to creates it and recorder_free deletes it.
    std::vector<Heard> *heard;
};

inline std::string text_of(const kiv_atom &a)
{
    if (a.type == KIV_A_SYM)
        return atom_getsym(&a)->name;
    if (a.type == KIV_A_LONG)
        return std::to_string(atom_getlong(&a));
    return std::to_string(atom_getfloat(&a));
}

// Keeps "draw_chunk" and "typedmess" and drops other notifications, so tests can count entries
// exactly. Atoms are stored as text, which stays comparable after the sender's array is gone. A
// "draw_chunk" entry has an empty atom list.
inline void *recorder_notify(Recorder *x, kiv_symbol *, kiv_symbol *msg, void *, void *data)
{
    Heard h{msg ? msg->name : "", {}};
    if (msg == sym("typedmess") && data) {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        atomarray_getatoms(static_cast<kiv_atomarray *>(data), &ac, &av);
        for (kiv_atom_long i = 0; i < ac; i++)
            h.atoms.push_back(text_of(av[i]));
    }
    if (msg == sym("draw_chunk") || msg == sym("typedmess"))
        x->heard->push_back(h);
    return nullptr;
}

inline void *recorder_free(Recorder *x)
{
    delete x->heard;
    return nullptr;
}

inline Recorder *listen_to(void *object)
{
    // The static initialiser builds the class on the first call and reuses it afterwards. It has
    // no constructor method, so instances are made with trq_object_alloc and completed by hand
    // below.
    static kiv_class *c = [] {
        kiv_class *k = trq_class_new("skcam_recorder", nullptr, reinterpret_cast<kiv_method>(&recorder_free),
                                     sizeof(Recorder), KIV_A_CANT, 0);
        trq_class_addmethod(k, reinterpret_cast<kiv_method>(&recorder_notify), "notify", KIV_A_CANT, 0);
        return k;
    }();
    auto *x = static_cast<Recorder *>(trq_object_alloc(c));
    // Created before the registration, so that a notification arriving from then on has a vector
    // to go into.
    x->heard = new std::vector<Heard>;
    EXPECT_EQ(object_attach_byptr_register(x, object, sym("torrel")), 0);
    return x;
}

// ---- atoms and answers ----

using cycletest::floats_of;

inline std::vector<float> float_attr(void *x, const char *name, int n)
{
    // The filler is a value no test expects, so an attribute that writes nothing, or too few
    // values, shows up as -12345 and cannot pass for zero.
    std::vector<float> v(size_t(n), -12345.0f);
    trq_attr_getfloat_array(x, sym(name), n, v.data());
    return v;
}

inline std::vector<kiv_atom_long> long_attr(void *x, const char *name, int n)
{
    std::vector<kiv_atom_long> v(size_t(n), -12345);
    trq_attr_getlong_array(x, sym(name), n, v.data());
    return v;
}

// The values travel as float atoms, even for on/off attributes. An empty list sends zero atoms,
// which the fog test uses to take the camera's fog_range away again.
inline kiv_err set(void *x, const char *name, std::vector<double> values)
{
    std::vector<kiv_atom> atoms(values.size());
    for (size_t i = 0; i < values.size(); i++)
        atom_setfloat(&atoms[i], values[i]);
    return object_attr_setvalueof(x, sym(name), kiv_atom_long(atoms.size()), atoms.data());
}

inline kiv_err set_sym(void *x, const char *name, const char *value)
{
    kiv_atom a;
    atom_setsym(&a, sym(value));
    return object_attr_setvalueof(x, sym(name), 1, &a);
}

inline bool finite(const std::vector<float> &v)
{
    for (float f : v)
        if (!std::isfinite(f))
            return false;
    return true;
}

// ---- the fixture ----

class CameraTest : public cycletest::CycleTest {
protected:
    void SetUp() override
    {
        cycletest::CycleTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(ensure_thing_class());
        seen().clear();
        on_draw().clear();
    }
    trq_gl_camera *camera(kiv_symbol *drawto)
    {
        return keep(static_cast<trq_gl_camera *>(trq_object_new_imp(sym("trq_gl_camera_sketch"), 1, drawto)));
    }
    trq_gl_camera *camera(const char *drawto) { return camera(sym(drawto)); }
    Thing *thing(const char *drawto, kiv_int32 id, kiv_int32 layer = 0)
    {
        auto *t = keep(static_cast<Thing *>(trq_object_new_imp(sym("skcam_thing"), 1, sym(drawto))));
        // A failed creation is passed on as null for the test to assert on. The id is written
        // straight into the struct, while the layer goes through its attribute setter.
        if (t) {
            t->id = id;
            trq_attr_setlong(t, sym("layer"), layer);
        }
        return t;
    }
};

} // namespace camtest
