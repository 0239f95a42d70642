// Helpers of the device-window tests (also used with a display): a stand-in
// for the patcher view a device window shows (its "zoomfactor", which refuses
// a zoom that is not positive and finite as the view does, its
// "windowrect", its component, and the messages it gets), and direct calls
// of a device window's methods.
#pragma once

#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "kiv_test_env.h"
#include "ui/windows/windows_testing.h"

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

namespace livetest {

inline kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// Stands in for the view and records the calls it gets. The two vectors are pointers because
// object_alloc runs no constructors; make_assoc creates them and assoc_free deletes them.
struct Assoc {
    kiv_object ob;
    float zoomfactor;
    int zoomsets;
    int refusedzooms;
    // How many values of windowrect the attribute gives out; make_assoc sets it to 4.
    kiv_atom_long rectcount;
    double windowrect[4];
    int closes;
    std::vector<std::pair<double, double>> *scrolls;
    void *component;    // what "getcomponent" answers
    void *eventparam;   // the last "seteventcontextparam"
    std::vector<kiv_atom_long> *activates;
};

// Each call raises exactly one of the two counters, so a test can tell an accepted zoom from a
// refused one. A refused zoom leaves zoomfactor as it was.
inline kiv_err assoc_setzoom(Assoc *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    // A set without a value counts as 0 and is refused.
    const double v = ac ? atom_getfloat(av) : 0;
    // Written as !(v > 0) so that NaN, for which each comparison is false, is refused too;
    // isfinite catches infinity.
    if (!(v > 0) || !std::isfinite(v)) {
        x->refusedzooms++;
        return KIV_ERR_GENERIC;
    }
    x->zoomfactor = float(v);
    x->zoomsets++;
    return KIV_ERR_NONE;
}

inline void *assoc_close(Assoc *x)
{
    x->closes++;
    return nullptr;
}

inline kiv_err assoc_scrollto(Assoc *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // A message with fewer than two numbers is not recorded, yet answers no error.
    if (ac >= 2)
        x->scrolls->emplace_back(atom_getfloat(av), atom_getfloat(av + 1));
    return KIV_ERR_NONE;
}

// The component goes out through the pointer, which must not be null; the returned null says
// nothing about it.
inline void *assoc_getcomponent(Assoc *x, void **out)
{
    *out = x->component;
    return nullptr;
}

inline void *assoc_seteventcontextparam(Assoc *x, void *p)
{
    x->eventparam = p;
    return nullptr;
}

inline void *assoc_activate(Assoc *x, kiv_atom_long v)
{
    x->activates->push_back(v);
    return nullptr;
}

inline void assoc_free(Assoc *x)
{
    delete x->scrolls;
    delete x->activates;
}

inline kiv_class *assoc_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("livetest_view", nullptr, kmeth(assoc_free), sizeof(Assoc), nullptr, 0);
        // The setter is replaced so zooms can be refused and counted; with no getter given, reads
        // take the field at the offset.
        class_addattr(k, attr_offset_new("zoomfactor", S("float32"), 0, nullptr, kmeth(assoc_setzoom),
                                         offsetof(Assoc, zoomfactor)));
        class_addattr(k, attr_offset_array_new("windowrect", S("float64"), 4, 0, nullptr, nullptr,
                                               offsetof(Assoc, rectcount), offsetof(Assoc, windowrect)));
        class_addmethod(k, kmeth(assoc_close), "close", 0);
        class_addmethod(k, kmeth(assoc_scrollto), "scrollto", KIV_A_GIMME, 0);
        class_addmethod(k, kmeth(assoc_getcomponent), "getcomponent", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(assoc_seteventcontextparam), "seteventcontextparam", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(assoc_activate), "activate", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

inline Assoc *make_assoc()
{
    auto *x = static_cast<Assoc *>(object_alloc(assoc_class()));
    // Without this count the "windowrect" attribute would have no values to give.
    x->rectcount = 4;
    x->scrolls = new std::vector<std::pair<double, double>>;
    x->activates = new std::vector<kiv_atom_long>;
    return x;
}

// The result is null when creation fails. The caller frees both objects, normally the device
// window before its view.
inline void *make_livewind(Assoc *view)
{
    kiv_atom a;
    atom_setobj(&a, view);
    return object_new_typed(S("nobox"), S("livewind"), 1, &a);
}

// The tests pass eight numbers, two rectangles of x, y, width and height; the length of the list
// is handed on as it is.
inline void set_rects(void *w, std::initializer_list<kiv_atom_long> v)
{
    const std::vector<kiv_atom_long> values(v);
    object_attr_setlong_array(w, S("devicerects"), kiv_atom_long(values.size()), values.data());
}

// A direct call of a device window's method.
template <class R, class... A>
R call(void *w, const char *name, A... args)
{
    using Fn = R (*)(void *, A...);
    // Nothing converts or checks the arguments through this cast: R and the argument types must be
    // those of the method, and w must have a method of that name.
    auto fn = reinterpret_cast<Fn>(object_getmethod(w, S(name)));
    return fn(w, args...);
}

// Each test must free its device windows before it ends, because the count is shared by the whole
// process and one left over would also upset the next test.
struct LiveWind : ::testing::Test {
    void SetUp() override { kivtest::ensure_kernel(); }
    void TearDown() override { EXPECT_EQ(kiv_windows_test_livewind_count(), 0) << "every device window freed"; }
};

} // namespace livetest
