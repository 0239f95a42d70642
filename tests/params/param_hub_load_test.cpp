// The hub of loaded documents: parameter boxes register at the parameter
// stage and the holder gathers once after it, a nested hub below the holder
// is purged (by "loadbang_start" or by the queued purge) in either free
// order, and a subpatcher's controller sets a parameter found by long name,
// undoably.
#include "../patcher/controller_test_util.h"

#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_parameter.h>
#include <kiv/kiv_qelem.h>

#include "params/param_hub.h"
#include "param_dial_doc.h"
#include "params/param_record.h"

namespace {

using dtest::box_json;
using dtest::document_json;
using dtest::patcher_json;
using ptest::S;

using paramtest::dial_class;

std::string dial_json(const std::string &id, const std::string &longname, double y = 10)
{
    return box_json(id, "phub_dial", 10, y,
                    ", \"saved_object_attributes\" : { \"parameter_enable\" : 1 }, "
                    "\"saved_attribute_attributes\" : { \"valueof\" : { \"parameter_longname\" : \"" +
                        longname + "\", \"parameter_type\" : 0, \"parameter_invisible\" : 0 } }");
}

using paramtest::object_of;

kiv_param_hub *hub_of(void *p)
{
    void *h = nullptr;
    object_obex_lookup(p, S("_parameter_hub"), &h);
    return static_cast<kiv_param_hub *>(h);
}

using ParamHubLoad = paramtest::DialDocTest;

} // namespace

TEST_F(ParamHubLoad, ALoadRegistersItsParametersAndGathersOnce)
{
    folder.write("dials.kivpat", document_json({dial_json("obj-1", "p"), dial_json("obj-2", "p", 40),
                                                dial_json("obj-3", "p", 70)},
                                               {}));
    p = folder.load("dials.kivpat");
    ASSERT_NE(p, nullptr);
    kiv_param_hub *h = hub_of(p);
    ASSERT_NE(h, nullptr);
    qelem_service();
    EXPECT_EQ(h->swaps, 1u); // once, after the parameter stage
    std::vector<std::string> names;
    for (const char *id : {"obj-1", "obj-2", "obj-3"}) {
        kiv_param_object *r = kiv::params::record_of(object_of(p, id));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->initialized, 1);
        names.push_back(r->longname->name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"p", "p[1]", "p[2]"}));
    EXPECT_EQ(kiv::params::param_hub_params(h, true).size(), 3u);
    EXPECT_EQ(reinterpret_cast<kiv_atom_long>(object_method(h, S("has_gathered"))), 1);
}

TEST_F(ParamHubLoad, ASubpatchersControllerSetsAParameterByLongNameUndoably)
{
    const std::string sub = patcher_json({dial_json("obj-1", "depth")}, {});
    load({box_json("obj-9", "p inner", 10, 100, ", \"patcher\" : " + sub)});
    jpatcher_sendloadbang(p);
    qelem_service();
    void *inner = object_of(p, "obj-9");
    ASSERT_NE(inner, nullptr);
    ASSERT_EQ(object_classname(inner), S("jpatcher"));
    kiv_param_object *r = kiv::params::record_of(object_of(inner, "obj-1"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(hub_of(inner), nullptr); // the hub is the holder's
    EXPECT_EQ(param_hub_findforobject(inner), hub_of(p));
    EXPECT_EQ(param_hub_findbyname(inner, S("depth")), r);
    void *subc = jpatcher_get_controller(inner);
    kiv_atom av[4], rv;
    atom_setsym(av, S("depth"));
    atom_setsym(av + 1, S("parameter_mmax"));
    atom_setlong(av + 2, 1);
    atom_setfloat(av + 3, 50);
    atom_setlong(&rv, -99);
    object_method_typed(subc, S("setparameterattr"), 4, av, &rv);
    EXPECT_EQ(atom_getlong(&rv), 0);
    EXPECT_EQ(r->mmax, 50);
    ASSERT_EQ(jpatchercontroller_undo(subc), 0);
    EXPECT_EQ(r->mmax, 127);
    atom_setsym(av, S("nothing"));
    object_method_typed(subc, S("setparameterattr"), 4, av, &rv);
    EXPECT_EQ(atom_getlong(&rv), -1);
}

TEST_F(ParamHubLoad, ANestedHubIsPurgedIntoTheHoldersHub)
{
    struct Row {
        bool by_loadbang; // else by the purge the holder's new hub queued
        bool holder_first;
    };
    const Row rows[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.by_loadbang);
        SCOPED_TRACE(row.holder_first);
        // with parameters the load makes the holder's hub; without, it is made below
        const std::string sub = patcher_json({row.by_loadbang ? dial_json("obj-1", "depth") : ""}, {});
        std::vector<std::string> boxes{box_json("obj-9", "p inner", 10, 100, ", \"patcher\" : " + sub)};
        if (row.by_loadbang)
            boxes.push_back(dial_json("obj-2", "level"));
        else
            boxes[0] = box_json("obj-9", "p inner", 10, 100, ", \"patcher\" : " + patcher_json({}, {}));
        load(boxes);
        jpatcher_sendloadbang(p);
        qelem_service();
        void *inner = object_of(p, "obj-9");
        ASSERT_NE(inner, nullptr);
        // a hub the subpatcher brought along from being a document of its own
        ASSERT_NE(kiv::params::params_hub_ensure(inner, true), nullptr);
        ASSERT_NE(kiv::params::name_table(inner), nullptr);
        if (row.by_loadbang) {
            ASSERT_NE(hub_of(p), nullptr);
            object_notify(p, S("loadbang_start"), nullptr);
        } else {
            // made while a load's context is open: that load's
            // "loadbang_start" has passed, so the purge is queued as well
            ASSERT_EQ(hub_of(p), nullptr);
            eventcontext_begin(KIV_EVENTCONTEXT_LOADING, 0, 0, p);
            void *made = kiv::params::params_hub_ensure(p, true);
            eventcontext_end();
            ASSERT_NE(made, nullptr);
            EXPECT_NE(hub_of(inner), nullptr); // queued
            qelem_service();
        }
        EXPECT_EQ(hub_of(inner), nullptr);
        EXPECT_EQ(kiv::params::name_table(inner), nullptr);
        EXPECT_NE(hub_of(p), nullptr);
        if (row.by_loadbang) {
            EXPECT_NE(param_hub_findbyname(p, S("depth")), nullptr);
        }
        if (!row.holder_first) {
            freeobject(jpatcher_getboxbyid(p, S("obj-9")));
            if (row.by_loadbang)
                freeobject(jpatcher_getboxbyid(p, S("obj-2")));
        }
        freeobject(p);
        p = nullptr;
        qelem_service();
    }
}
