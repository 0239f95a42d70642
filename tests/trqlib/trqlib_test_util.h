// Helpers of the video library's tests: the kernel and the library started
// once, and the test classes, registered in "torrel" once per process.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <trqlib/trqlib.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kiv_test_env.h"

namespace trqtest {

inline kiv_symbol *S(const char *t)
{
    return gensym(t);
}

// Casts a function pointer to kiv_method, the type the class calls take. The compiler no longer
// checks the signature, so the argument types registered beside it must fit the function.
template <typename F> kiv_method M(F f)
{
    return reinterpret_cast<kiv_method>(f);
}

// Carries an integer in a pointer-sized argument: W(3) is a pointer whose value is 3, read back
// with a cast to intptr_t. Narrow values such as the int flag words are widened on the way.
template <typename T> void *W(T v)
{
    return reinterpret_cast<void *>(v);
}

// The six flag words the engine gives its attributes, one attribute each.
constexpr kiv_atom_long kFlagWords[] = {0x08040000, 0x08040302, 0x202, 0x08040300, 0x300, 0x302};
constexpr int kFlagCount = int(sizeof kFlagWords / sizeof kFlagWords[0]);

// "trqtest_thing": fields behind attributes, and a count of plain calls.
struct Thing {
    kiv_object ob;
    kiv_int32 value;
    double level;
    kiv_symbol *label;
    float vec[3];
    // The length field of list: its offset goes to the list attribute in make_classes. vec has no
    // such field and gets 0 in that place.
    kiv_int32 count;
    kiv_int32 list[4];
    kiv_int32 flagged[kFlagCount];
    kiv_int32 calls;
};

// "trqtest_view": answers what a host lacks.
struct View {
    kiv_object ob;
    kiv_int32 base;
    kiv_int32 depth;
    // Owned: view_new allocates it and view_free deletes it, since the object is raw memory from
    // trq_object_alloc and no C++ constructor runs.
    std::vector<kiv_atom> *poked; // the atoms of the last "poke"
};

// "trqtest_host": a field holding a view, declared as an interface.
struct Host {
    kiv_object ob;
    kiv_int32 own;
    // Borrowed: the host class is registered without a free function, so nothing here frees the
    // view along with its host.
    View *view;
};

// "trqtest_twofaced": two interfaces, a thing's first, then a view's.
struct TwoFaced {
    kiv_object ob;
    Thing *thing;
    View *view;
};

// "trqtest_client": what reached its "notify".
struct Heard {
    kiv_symbol *name, *message;
    void *sender, *data;
};
struct Client {
    kiv_object ob;
    std::vector<Heard> *heard;
};

namespace detail {

inline void *thing_new(kiv_symbol *label);
inline void *view_new(void *base);
inline void *host_new(void *view);
inline void *client_new();

// The registered classes by index: 0 thing, 1 view, 2 host, 3 client, 4 twofaced. Returned by
// reference so make_classes can store into it; an entry is null until its class is registered.
inline kiv_class *&slot(int i)
{
    static kiv_class *c[5] = {};
    return c[i];
}

// Eight plain arguments, summed.
inline void *thing_sum8(Thing *x, void *a, void *b, void *c, void *d, void *e, void *f, void *g, void *h)
{
    x->calls++;
    intptr_t sum = 0;
    // The pointers are added as signed integers, so W(1) to W(8) return W(36), and a negative
    // argument lowers the sum.
    for (void *p : {a, b, c, d, e, f, g, h})
        sum += reinterpret_cast<intptr_t>(p);
    return W(sum);
}

inline void *view_answer(View *x, void *arg)
{
    return W(intptr_t(x->base) + reinterpret_cast<intptr_t>(arg));
}

// The typed form of view_answer: it reads the first atom, writes the sum to rv and returns 0, so
// base 40 and atom 2 give 42. Without an argument or a place for the result it returns an error
// and writes nothing.
inline trq_err view_answer_typed(View *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    if (ac < 1 || !rv)
        return TRQ_ERR_GENERIC;
    trq_atom_setlong(rv, x->base + trq_atom_getlong(av));
    return 0;
}

inline void view_poke(View *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // Replaces the earlier atoms with copies, so av may go away after the call; an ac of 0 leaves
    // the vector empty.
    x->poked->assign(av, av + ac);
}

inline void view_free(View *x)
{
    delete x->poked;
}

inline void *host_own(Host *x)
{
    return W(intptr_t(x->own));
}

inline void *client_notify(Client *x, kiv_symbol *name, kiv_symbol *message, void *sender, void *data)
{
    x->heard->push_back(Heard{name, message, sender, data});
    return nullptr;
}

inline void client_free(Client *x)
{
    delete x->heard;
}

inline void *make_attr(const char *name, const char *type, kiv_atom_long flags, size_t offset)
{
    return trq_object_new_imp(S("trq_attr_offset"), 6, name, S(type), W(flags), nullptr, nullptr, W(offset));
}

// A failed ASSERT returns from add alone: make_classes carries on with the next attribute, and the
// test is marked failed.
inline void add(kiv_class *c, void *attr)
{
    ASSERT_NE(attr, nullptr);
    ASSERT_EQ(trq_class_addattr(c, attr), 0);
}

// Order matters here: a class must be registered before one that names it as an interface. The
// host finds the view class by name, and twofaced uses the pointers t and v.
inline void make_classes()
{
    kiv_class *t = trq_class_new("trqtest_thing", M(thing_new), nullptr, sizeof(Thing), KIV_A_OPTSYM, 0);
    ASSERT_NE(t, nullptr);
    trq_class_addmethod(t, M(thing_sum8), "sum8", KIV_A_CANT, 0);
    trq_class_addmethod(t, M(trq_object_register), "register", KIV_A_CANT, 0);
    add(t, make_attr("value", "long", 0x08040000, offsetof(Thing, value)));
    void *level = make_attr("level", "float64", 0x08040000, offsetof(Thing, level));
    trq_attr_addfilterset_clip(level, 0.0, 1.0, 1, 1);
    add(t, level);
    add(t, make_attr("label", "symbol", 0x08040000, offsetof(Thing, label)));
    add(t, trq_object_new_imp(S("trq_attr_offset_array"), 8, "vec", S("float32"), W(3), W(0x08040000), nullptr,
                              nullptr, W(0), W(offsetof(Thing, vec))));
    add(t, trq_object_new_imp(S("trq_attr_offset_array"), 8, "list", S("long"), W(4), W(0x08040000), nullptr,
                              nullptr, W(offsetof(Thing, count)), W(offsetof(Thing, list))));
    for (int i = 0; i < kFlagCount; i++) {
        std::string name = "flagged" + std::to_string(i);
        // Element i lies i * 4 bytes into flagged, so flagged2 has flag word 0x202 and an offset 8
        // bytes past the array's start.
        add(t, make_attr(name.c_str(), "long", kFlagWords[i], offsetof(Thing, flagged) + i * sizeof(kiv_int32)));
    }
    ASSERT_EQ(trq_class_register(t), 0);
    slot(0) = t;

    kiv_class *v = trq_class_new("trqtest_view", M(view_new), M(view_free), sizeof(View), KIV_A_CANT, 0);
    ASSERT_NE(v, nullptr);
    trq_class_addmethod(v, M(view_answer), "answer", KIV_A_CANT, 0);
    trq_class_addtypedwrapper(v, M(view_answer_typed), "answer", KIV_A_GIMMEBACK, 0);
    trq_class_addmethod(v, M(view_poke), "poke", KIV_A_DEFER_LOW, 0);
    add(v, make_attr("depth", "long", 0x08040000, offsetof(View, depth)));
    ASSERT_EQ(trq_class_register(v), 0);
    slot(1) = v;

    kiv_class *h = trq_class_new("trqtest_host", M(host_new), nullptr, sizeof(Host), KIV_A_CANT, 0);
    ASSERT_NE(h, nullptr);
    trq_class_addmethod(h, M(host_own), "own", KIV_A_CANT, 0);
    ASSERT_EQ(trq_class_addinterface(h, trq_class_findbyname(S("trqtest_view")), offsetof(Host, view), 0), 0);
    add(h, make_attr("ownvalue", "long", 0x08040000, offsetof(Host, own)));
    ASSERT_EQ(trq_class_register(h), 0);
    slot(2) = h;

    kiv_class *two = trq_class_new("trqtest_twofaced", M(trq_object_alloc), nullptr, sizeof(TwoFaced), KIV_A_CANT, 0);
    ASSERT_NE(two, nullptr);
    ASSERT_EQ(trq_class_addinterface(two, t, offsetof(TwoFaced, thing), 0), 0);
    ASSERT_EQ(trq_class_addinterface(two, v, offsetof(TwoFaced, view), 0), 0);
    ASSERT_EQ(trq_class_register(two), 0);
    slot(4) = two;

    kiv_class *c = trq_class_new("trqtest_client", M(client_new), M(client_free), sizeof(Client), KIV_A_CANT, 0);
    ASSERT_NE(c, nullptr);
    trq_class_addmethod(c, M(client_notify), "notify", KIV_A_CANT, 0);
    ASSERT_EQ(trq_class_register(c), 0);
    // Stored last, so a filled slot 3 tells start() that no ASSERT of this function returned
    // early.
    slot(3) = c;
}

inline void *thing_new(kiv_symbol *label)
{
    auto *x = static_cast<Thing *>(trq_object_alloc(slot(0)));
    if (x)
        x->label = label;
    return x;
}

inline void *view_new(void *base)
{
    auto *x = static_cast<View *>(trq_object_alloc(slot(1)));
    if (x) {
        x->base = kiv_int32(reinterpret_cast<intptr_t>(base));
        x->poked = new std::vector<kiv_atom>;
    }
    return x;
}

inline void *host_new(void *view)
{
    auto *x = static_cast<Host *>(trq_object_alloc(slot(2)));
    if (x)
        x->view = static_cast<View *>(view);
    return x;
}

inline void *client_new()
{
    auto *x = static_cast<Client *>(trq_object_alloc(slot(3)));
    if (x)
        x->heard = new std::vector<Heard>;
    return x;
}

} // namespace detail

inline kiv_class *thing_class()
{
    return detail::slot(0);
}

inline void start()
{
    kivtest::ensure_kernel();
    ASSERT_EQ(trq_init(), 0);
    static bool made = false;
    if (!made) {
        // Set before the attempt, so the classes are made at most once per process. If that
        // failed, later calls do not register the names again but stop at the slot check below.
        made = true;
        detail::make_classes();
    }
    ASSERT_NE(detail::slot(3), nullptr) << "the test classes could not be made";
}

inline Thing *new_thing(const char *label = "thing")
{
    return static_cast<Thing *>(trq_object_new_imp(S("trqtest_thing"), 1, S(label)));
}

inline View *new_view(kiv_int32 base)
{
    return static_cast<View *>(trq_object_new_imp(S("trqtest_view"), 1, W(intptr_t(base))));
}

inline Host *new_host(View *view)
{
    return static_cast<Host *>(trq_object_new_imp(S("trqtest_host"), 1, view));
}

inline TwoFaced *new_twofaced(Thing *thing, View *view)
{
    // Allocated straight from the class, not by name with arguments: the registered constructor is
    // trq_object_alloc itself and would not fill the two fields.
    auto *x = static_cast<TwoFaced *>(trq_object_alloc(detail::slot(4)));
    if (x) {
        x->thing = thing;
        x->view = view;
    }
    return x;
}

inline Client *new_client()
{
    return static_cast<Client *>(trq_object_new_imp(S("trqtest_client"), 0));
}

} // namespace trqtest
