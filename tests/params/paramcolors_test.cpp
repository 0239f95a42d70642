// Parameter colours: the fixed palette (indexes outside it, negative ones
// too), current colours that a host replaces, named defaults following them,
// and the debug line for a named default whose colour is missing.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_paramcolors.h>
#include <kiv/kiv_symbol.h>

#include "kiv_test_env.h"
#include <kiv/kiv_attr.h>
#include <kiv/kiv_style.h>
#include <kiv/kiv_sysmem.h>

#include "settings/defaults.h"

#include <string>

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

struct ParamColors : ::testing::Test {
    void SetUp() override { kivtest::ensure_kernel(); }
};

// A class with a "bgcolor" that the object defaults define.
struct Knob {
    kiv_object ob;
    double bgcolor[4];
};

kiv_class *test_class(const char *name)
{
    kiv_class *c = class_new(name, nullptr, nullptr, sizeof(Knob), nullptr, 0);
    class_addattr(c, attr_offset_array_new("bgcolor", S("float64"), 4, 0, nullptr, nullptr, 0,
                                           offsetof(Knob, bgcolor)));
    class_attr_addattr_parse(c, "bgcolor", "defaultname", S("symbol"), 0, "bgcolor");
    class_register(S("nobox"), c);
    return c;
}

// A named default's colour as its keeper holds it: the object defaults'
// "<class>_<attr>", or the parameter style's default of the attribute.
kiv_err nameddefault_value(kiv_symbol *key, double v[4])
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    kiv_err e = KIV_ERR_GENERIC;
    void *defaults = patcher_defaults_global();
    if (object_attr_get(defaults, key)) {
        e = object_attr_getvalueof(defaults, key, &ac, &av);
    } else if (void *g = S("param_global_instance")->thing) {
        auto *style = static_cast<kiv_style *>(object_method(g, S("getstyleoverride")));
        e = style ? style_getvalue(style, key, key, S("default"), &ac, &av, nullptr) : KIV_ERR_GENERIC;
    }
    if (e == 0 && ac >= 4)
        for (int i = 0; i < 4; i++)
            v[i] = atom_getfloat(av + i);
    else
        e = KIV_ERR_GENERIC;
    sysmem_freeptr(av);
    return e;
}

void *global()
{
    return S("param_global_instance")->thing;
}

} // namespace

TEST_F(ParamColors, ThePaletteAndIndexesOutsideIt)
{
    EXPECT_EQ(live_default_color_count(), 42);
    kiv_jrgba c{};
    live_default_color_rgba(&c, 6);
    EXPECT_EQ(c.red, 1.0);
    EXPECT_EQ(c.green, 181 / 255.0);
    EXPECT_EQ(live_default_color_symbol(41), S("lcd_control_fg_zombie"));
    EXPECT_STREQ(live_default_color_rgbastring(0), "0.529412 0.529412 0.529412 1.000000");
    for (kiv_atom_long bad : {kiv_atom_long(42), kiv_atom_long(-1), kiv_atom_long(-100000)}) {
        c = kiv_jrgba{9, 9, 9, 9};
        live_default_color_rgba(&c, bad);
        EXPECT_EQ(c.red + c.green + c.blue + c.alpha, 0.0) << bad;
        EXPECT_EQ(live_default_color_symbol(bad), S("")) << bad;
        EXPECT_STREQ(live_default_color_rgbastring(bad), "") << bad;
    }
    ASSERT_NE(global(), nullptr); // made by the patcher class's named defaults at start-up
    EXPECT_EQ(object_method(global(), S("index_to_colorname"), reinterpret_cast<void *>(3)), S("control_fg"));
    EXPECT_EQ(object_method(global(), S("index_to_colorname"), reinterpret_cast<void *>(-1)), nullptr);
    EXPECT_EQ(object_method(global(), S("index_to_colorname"), reinterpret_cast<void *>(42)), nullptr);
    EXPECT_EQ(reinterpret_cast<kiv_ptr_int>(object_method(global(), S("colorname_to_index"), S("surface_frame"))), 25);
    EXPECT_EQ(reinterpret_cast<kiv_ptr_int>(object_method(global(), S("colorname_to_index"), S("nope"))), -1);
}

TEST_F(ParamColors, CurrentColoursAndNamedDefaultsFollowAHost)
{
    kiv_jrgba c{};
    EXPECT_EQ(object_parameter_color_get(nullptr, S("value_arc"), &c), 0); // never changed: its default
    EXPECT_EQ(c.blue, 1.0);
    c = kiv_jrgba{7, 7, 7, 7};
    EXPECT_EQ(object_parameter_color_get(nullptr, S("no_such_colour"), &c), KIV_ERR_GENERIC);
    EXPECT_EQ(c.red, 7);
    EXPECT_EQ(c.alpha, 1.0);

    kiv_class *k = test_class("ptest_knob");
    class_parameter_register_default_color(k, S("bgcolor"), S("surface_bg"));
    param_global_initializecolors();
    double v[4] = {};
    ASSERT_EQ(nameddefault_value(S("ptest_knob_bgcolor"), v), 0);
    EXPECT_EQ(v[0], 135 / 255.0);

    // a host's scheme: three numbers give alpha 1; the named default follows
    kiv_dictionary *scheme = dictionary_new();
    kiv_atom av[3];
    for (int i = 0; i < 3; i++)
        atom_setfloat(av + i, 0.5);
    dictionary_appendatoms(scheme, S("surface_bg"), 3, av);
    object_method(global(), S("colors_changed"), scheme);
    freeobject(scheme);
    ASSERT_EQ(object_parameter_color_get(nullptr, S("surface_bg"), &c), 0);
    EXPECT_EQ(c.red, 0.5);
    EXPECT_EQ(c.alpha, 1.0);
    ASSERT_EQ(nameddefault_value(S("ptest_knob_bgcolor"), v), 0);
    EXPECT_EQ(v[1], 0.5);
    EXPECT_EQ(v[3], 1.0);
    // back to the palette
    param_global_initializecolors();
    ASSERT_EQ(nameddefault_value(S("ptest_knob_bgcolor"), v), 0);
    EXPECT_EQ(v[1], 135 / 255.0);
    // the patcher's own named defaults: one the object defaults define
    // (default_plcolor has a plain default, so no defaults entry keeps it)
    ASSERT_EQ(nameddefault_value(S("jpatcher_locked_iocolor"), v), 0);
    EXPECT_EQ(v[0], 80 / 255.0); // contrast_frame
    EXPECT_EQ(v[3], 1.0);
    ASSERT_EQ(nameddefault_value(S("locked_bgcolor"), v), 0); // kept by the style
    EXPECT_EQ(v[0], 135 / 255.0);                               // surface_bg
    class_free(k);
}
