// What the render object's tests share: matrices registered under a name and
// read cell by cell, renders made from atoms, a count of presentations, an
// observer that counts what an object tells, a stand-in patcher that answers
// "getfreed", and a fixture that frees what it made.
#pragma once

#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <trqlib/trqlib.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../sketchscene/scene_test_util.h"
#include "gl_context.h"
#include "gl_present.h"
#include "gl_view.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"
#include "render.h"

namespace cycletest {

inline kiv_symbol *sym(const char *s)
{
    return gensym(s);
}

inline void *word(kiv_atom_long v)
{
    return reinterpret_cast<void *>(kiv_ptr_int(v));
}

// ---- presentations ----

inline int &presented()
{
    static int n = 0;
    return n;
}

inline void count_present(glcontext *)
{
    presented()++;
}

struct CountPresents {
    trq_gl_present_fn prev;
    CountPresents() : prev(trq_gl_set_present_hook(&count_present)) { presented() = 0; }
    ~CountPresents() { trq_gl_set_present_hook(prev); }
    CountPresents(const CountPresents &) = delete;
    CountPresents &operator=(const CountPresents &) = delete;
};

// ---- an observer: counts each message it is told, and may act on one ----

struct Observer {
    kiv_object header;
    std::map<std::string, int> *told;
    std::map<std::string, std::function<void()>> *on;
};

inline void *observer_notify(Observer *x, kiv_symbol *, kiv_symbol *msg, void *, void *)
{
    if (!msg)
        return nullptr;
    (*x->told)[msg->name]++;
    auto it = x->on->find(msg->name);
    if (it != x->on->end())
        it->second();
    return nullptr;
}

inline void *observer_free(Observer *x)
{
    delete x->told;
    delete x->on;
    return nullptr;
}

inline kiv_class *observer_class()
{
    static kiv_class *c = [] {
        kiv_class *k = trq_class_new("cycletest_observer", nullptr, reinterpret_cast<kiv_method>(&observer_free),
                                     sizeof(Observer), KIV_A_CANT, 0);
        trq_class_addmethod(k, reinterpret_cast<kiv_method>(&observer_notify), "notify", KIV_A_CANT, 0);
        return k;
    }();
    return c;
}

// An observer attached to the object (registered for it when it is not).
inline Observer *observe(void *object)
{
    auto *x = static_cast<Observer *>(trq_object_alloc(observer_class()));
    x->told = new std::map<std::string, int>;
    x->on = new std::map<std::string, std::function<void()>>;
    EXPECT_EQ(object_attach_byptr_register(x, object, sym("torrel")), 0);
    return x;
}

// ---- a stand-in patcher: "getfreed" writes its flag as the patcher does ----

struct Patcher {
    kiv_object header;
    char freeing;
};

inline void *patcher_getfreed(Patcher *x, char *flag)
{
    if (flag)
        *flag = x->freeing;
    return nullptr;
}

inline kiv_class *patcher_class()
{
    static kiv_class *c = [] {
        kiv_class *k = trq_class_new("cycletest_patcher", nullptr, nullptr, sizeof(Patcher), KIV_A_CANT, 0);
        trq_class_addmethod(k, reinterpret_cast<kiv_method>(&patcher_getfreed), "getfreed", KIV_A_CANT, 0);
        return k;
    }();
    return c;
}

// "#P" names the patcher for the scope, as while a patcher loads.
struct Loading {
    kiv_symbol *p = gensym("#P");
    kiv_object *was;
    explicit Loading(void *patcher) : was(p->thing) { p->thing = static_cast<kiv_object *>(patcher); }
    ~Loading() { p->thing = was; }
    Loading(const Loading &) = delete;
    Loading &operator=(const Loading &) = delete;
};

// ---- matrices ----

inline void *make_matrix(kiv_symbol *name, kiv_int32 width, kiv_int32 height)
{
    trq_matrix_info info{};
    trq_matrix_info_default(&info);
    info.dim[0] = width;
    info.dim[1] = height;
    void *m = trq_object_new_imp(sym("trq_matrix"), 1, &info);
    EXPECT_NE(m, nullptr);
    EXPECT_EQ(trq_object_register(m, name), 0);
    return m;
}

// The cell's four planes (alpha, red, green, blue).
inline std::vector<int> cell(void *matrix, kiv_int32 x, kiv_int32 y)
{
    trq_matrix_info info{};
    trq_object_method_imp(matrix, sym("getinfo"), 1, &info);
    auto *data = static_cast<unsigned char *>(trq_object_method_imp(matrix, sym("getdata"), 0));
    if (!data)
        return {};
    const unsigned char *c = data + size_t(y) * size_t(info.dimstride[1]) + size_t(x) * size_t(info.dimstride[0]);
    return {c[0], c[1], c[2], c[3]};
}

// ---- renders ----

inline trq_gl_render *make_render(kiv_symbol *dest, kiv_atom_long deferred = -1)
{
    kiv_atom av[2];
    atom_setsym(&av[0], dest);
    atom_setlong(&av[1], deferred);
    return static_cast<trq_gl_render *>(
        trq_gl_render_new(sym("trq_gl_render_sketch"), deferred < 0 ? 1 : 2, av));
}

// A public message with atoms.
inline trq_err send(void *x, const char *msg, std::vector<kiv_atom> atoms = {})
{
    return trq_object_method_typed(x, sym(msg), kiv_atom_long(atoms.size()), atoms.empty() ? nullptr : atoms.data(),
                                   nullptr);
}

inline kiv_atom along(kiv_atom_long v)
{
    kiv_atom a;
    atom_setlong(&a, v);
    return a;
}

inline kiv_atom afloat(double v)
{
    kiv_atom a;
    atom_setfloat(&a, v);
    return a;
}

inline kiv_atom asym(const char *s)
{
    kiv_atom a;
    atom_setsym(&a, sym(s));
    return a;
}

inline kiv_err set_drawto(void *render, std::vector<kiv_atom> atoms)
{
    return object_attr_setvalueof(render, sym("drawto"), kiv_atom_long(atoms.size()),
                                  atoms.empty() ? nullptr : atoms.data());
}

// ---- the fixture: the kernel, the engine's classes, the hidden root ----

class CycleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(scenetest::ensure_classes());
        observer_class();
        patcher_class();
        ASSERT_NE(trq_gl_root_view(), nullptr);
        scenetest::drawn() = {};
    }
    void TearDown() override
    {
        // renders first (they free their own views), then what they drew into
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            trq_object_free(*it);
        made.clear();
        glcontext_setcurrent(nullptr);
        trq_gl_root_free();
    }
    template <typename T> T *keep(T *x)
    {
        made.push_back(x);
        return x;
    }
    void *matrix(const char *name, kiv_int32 w = 64, kiv_int32 h = 48)
    {
        return keep(make_matrix(sym(name), w, h));
    }
    void *matrix(kiv_symbol *name, kiv_int32 w = 64, kiv_int32 h = 48)
    {
        return keep(make_matrix(name, w, h));
    }
    trq_gl_render *render(const char *dest, kiv_atom_long deferred = -1)
    {
        return keep(make_render(sym(dest), deferred));
    }
    scenetest::Client *client(const char *dest, kiv_int32 layer, kiv_int32 id)
    {
        return keep(scenetest::make_client(sym(dest), layer, id));
    }
    std::vector<void *> made;
};

} // namespace cycletest
