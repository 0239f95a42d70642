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

#include <cstring>

namespace {

using dtest::box_json;
using dtest::document_json;
using dtest::patcher_json;
using ptest::S;

using paramtest::dial_class;

// Builds the JSON of one dial box whose saved attributes switch parameter mode on and carry the
// wanted long name. The name is pasted in without escaping, so it must hold no quote or backslash.
// A caller that puts several dials in one patcher passes different y values so that they do not
// overlap.
std::string dial_json(const std::string &id, const std::string &longname, double y = 10)
{
    return box_json(id, "phub_dial", 10, y,
                    ", \"saved_object_attributes\" : { \"parameter_enable\" : 1 }, "
                    "\"saved_attribute_attributes\" : { \"valueof\" : { \"parameter_longname\" : \"" +
                        longname + "\", \"parameter_type\" : 0, \"parameter_invisible\" : 0 } }");
}

using paramtest::object_of;

// Asks the extension store of p itself and does not climb to a parent, so a subpatcher that shares
// its holder's hub answers null here. A failed lookup leaves h null, which is how the tests tell
// "no hub" from a hub.
kiv_param_hub *hub_of(void *p)
{
    void *h = nullptr;
    object_obex_lookup(p, S("_parameter_hub"), &h);
    return static_cast<kiv_param_hub *>(h);
}

using ParamHubLoad = paramtest::DialDocTest;

} // namespace

// All three dials ask for the same long name "p", so the load has to make the names unique while
// it registers them, and must still gather one time and not once per dial.
TEST_F(ParamHubLoad, ALoadRegistersItsParametersAndGathersOnce)
{
    folder.write("dials.kivpat", document_json({dial_json("obj-1", "p"), dial_json("obj-2", "p", 40),
                                                dial_json("obj-3", "p", 70)},
                                               {}));
    p = folder.load("dials.kivpat");
    ASSERT_NE(p, nullptr);
    kiv_param_hub *h = hub_of(p);
    ASSERT_NE(h, nullptr);
    // Gathering may wait in the queue, so the queue is drained before the swap counter is read. A
    // second swap still pending would otherwise go unnoticed.
    qelem_service();
    EXPECT_EQ(h->swaps, 1u); // once, after the parameter stage
    std::vector<std::string> names;
    for (const char *id : {"obj-1", "obj-2", "obj-3"}) {
        kiv_param_object *r = kiv::params::record_of(object_of(p, id));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->initialized, 1);
        names.push_back(r->longname->name);
    }
    // Which dial wins the plain name is left open, so the names are sorted before they are
    // compared. The text order is "p", "p[1]", "p[2]".
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"p", "p[1]", "p[2]"}));
    EXPECT_EQ(kiv::params::param_hub_params(h, true).size(), 3u);
    EXPECT_EQ(reinterpret_cast<kiv_atom_long>(object_method(h, S("has_gathered"))), 1);
}

// The dial sits in a patcher inside box obj-9 while the hub belongs to the outer patcher p. A
// change made through the inner patcher's controller therefore has to find its record in the
// holder's hub and land on an undo history that the same controller can step back.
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
    // The answer is preset to -99, a value neither outcome gives, so a method that leaves rv
    // untouched cannot pass for the success value 0.
    atom_setlong(&rv, -99);
    object_method_typed(subc, S("setparameterattr"), 4, av, &rv);
    EXPECT_EQ(atom_getlong(&rv), 0);
    EXPECT_EQ(r->mmax, 50);
    // One undo has to bring back 127, the maximum the record had before the call changed it to 50.
    ASSERT_EQ(jpatchercontroller_undo(subc), 0);
    EXPECT_EQ(r->mmax, 127);
    // Only the long name is replaced and the other three atoms stay as they were. As rv still
    // holds 0 from the call before, the -1 must come from this call.
    atom_setsym(av, S("nothing"));
    object_method_typed(subc, S("setparameterattr"), 4, av, &rv);
    EXPECT_EQ(atom_getlong(&rv), -1);
}

// Runs the four combinations of how the nested hub is purged and which side is freed first. Both
// ways must end alike: the inner patcher has neither hub nor name table, and the holder keeps its
// hub.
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
        // Without parameters, sub was built from a list holding one empty string, which is not an
        // empty list. The row that needs a subpatcher without boxes therefore replaces entry 0
        // with one built from patcher_json({}, {}).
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
        // Hub and name table are both checked before the purge, so that finding them null
        // afterwards shows they were taken away and not merely absent all along.
        ASSERT_NE(kiv::params::name_table(inner), nullptr);
        if (row.by_loadbang) {
            ASSERT_NE(hub_of(p), nullptr);
            // The purge happens inside this notification. The checks below follow without a
            // qelem_service() in this branch, so a purge that was merely queued would fail them.
            object_notify(p, S("loadbang_start"), nullptr);
        } else {
            // made while a load's context is open: that load's
            // "loadbang_start" has passed, so the purge is queued as well
            ASSERT_EQ(hub_of(p), nullptr);
            eventcontext_begin(KIV_EVENTCONTEXT_LOADING, 0, 0, p);
            void *made = kiv::params::params_hub_ensure(p, true);
            // The context is closed before the assertion, because a failing ASSERT_NE returns from
            // the test at once and would leave the loading context open for the tests that follow.
            eventcontext_end();
            ASSERT_NE(made, nullptr);
            EXPECT_NE(hub_of(inner), nullptr); // queued
            qelem_service();
        }
        EXPECT_EQ(hub_of(inner), nullptr);
        EXPECT_EQ(kiv::params::name_table(inner), nullptr);
        EXPECT_NE(hub_of(p), nullptr);
        if (row.by_loadbang) {
            // The dial inside the subpatcher must still be found by name from the holder after the
            // nested hub is gone. The other rows have no dial to ask for.
            EXPECT_NE(param_hub_findbyname(p, S("depth")), nullptr);
        }
        // In the rows that do not free the holder first, the boxes go while the holder and its hub
        // still live. Box obj-2 exists only when the row was built with parameters.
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

// With a dial the holder has a hub, and a second loadbang purges the hub given to the inner
// patcher. Without one the holder has no hub, nobody purges, and the nested hub stays. That is why
// both checks compare with dials.
TEST_F(ParamHubLoad, ALoadbangAgainStartsTheLoadOfAHubTheHolderHasAlready)
{
    for (bool dials : {true, false}) {
        SCOPED_TRACE(dials);
        std::vector<std::string> boxes{box_json("obj-9", "p inner", 10, 100, ", \"patcher\" : " + patcher_json({}, {}))};
        if (dials)
            boxes.push_back(dial_json("obj-2", "level"));
        load(boxes);
        jpatcher_sendloadbang(p);
        qelem_service();
        void *inner = object_of(p, "obj-9");
        ASSERT_NE(inner, nullptr);
        EXPECT_EQ(hub_of(p) != nullptr, dials);
        ASSERT_NE(kiv::params::params_hub_ensure(inner, true), nullptr);
        // Runs whatever making the nested hub has queued, so that it is over before the second
        // loadbang starts.
        qelem_service();
        // the holder's hub, when there is one, purges the nested hub at the start
        jpatcher_sendloadbang(p);
        qelem_service();
        EXPECT_EQ(hub_of(inner) == nullptr, dials);
        EXPECT_EQ(hub_of(p) != nullptr, dials);
        if (dials) {
            kiv_param_hub *h = hub_of(p);
            EXPECT_EQ(h->inload, 0); // the pattr stage ended the load
            kiv_param_object *r = kiv::params::record_of(object_of(p, "obj-2"));
            ASSERT_NE(r, nullptr);
            // The second loadbang must not register the dial anew. Its record stays initialized
            // and keeps "level", where a second registration beside the first could have ended as
            // "level[1]".
            EXPECT_EQ(r->initialized, 1);
            EXPECT_STREQ(r->longname->name, "level");
            EXPECT_EQ(param_hub_findbyname(p, S("level")), r);
        }
        freeobject(p);
        p = nullptr;
        qelem_service();
    }
}

namespace {

// What the listeners below heard, one line per notice: "who message detail".
std::vector<std::string> g_heard;

// The type behind data depends on the message: an attribute for "attr_modified", a symbol for
// "rename", and for "param_modify" an array of pointers whose element 1 is the attribute's name. A
// rename that carries p[1] gives "owner rename p[1]". With null data or another message the line
// ends after the message.
std::string notice_line(const char *who, kiv_symbol *msg, void *data)
{
    std::string line = std::string(who) + " " + msg->name;
    if (msg == S("attr_modified") && data)
        line += std::string(" ") + static_cast<kiv_attr *>(data)->name->name;
    else if (msg == S("rename") && data)
        line += std::string(" ") + static_cast<kiv_symbol *>(data)->name;
    else if (msg == S("param_modify") && data)
        line += std::string(" ") + static_cast<kiv_symbol **>(data)[1]->name;
    return line;
}

// The notices of a name: a rename, and a name attribute that changed.
bool logged(kiv_symbol *msg, void *data)
{
    // Changes of other attributes are dropped, so the expected lists need not follow them. An
    // attribute notice with null data falls through to the last return and is dropped as well,
    // while a rename passes whatever its data is.
    if (msg == S("attr_modified") && data) {
        kiv_symbol *a = static_cast<kiv_attr *>(data)->name;
        return a == S("parameter_longname") || a == S("parameter_shortname");
    }
    if (msg == S("param_modify") && data) {
        kiv_symbol *a = static_cast<kiv_symbol **>(data)[1];
        return a == S("parameter_longname") || a == S("parameter_shortname");
    }
    return msg == S("rename");
}

// A dial that hears its record.
void *heardial_notify(paramtest::Dial *, kiv_symbol *, kiv_symbol *msg, void *, void *data)
{
    if (logged(msg, data))
        g_heard.push_back(notice_line("owner", msg, data));
    return nullptr;
}

// Declared ahead because the two need each other: heardial_class() hands this constructor to
// class_new, and the constructor allocates from heardial_class().
void *heardial_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av);

// Shares the struct, the free method and the value methods of paramtest::Dial and differs by its
// "notify" method. The static local registers the class on the first call, and later calls return
// the same pointer.
kiv_class *heardial_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("phub_heardial", kmeth(heardial_new), kmeth(paramtest::dial_free),
                                 sizeof(paramtest::Dial), nullptr, KIV_A_GIMME, 0);
        class_obexoffset_set(k, kiv_int32(offsetof(paramtest::Dial, obex)));
        class_addmethod(k, kmeth(paramtest::dial_getvalueof), "getvalueof", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(paramtest::dial_setvalueof), "setvalueof", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(heardial_notify), "notify", KIV_A_CANT, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

void *heardial_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    auto *x = static_cast<paramtest::Dial *>(object_alloc(heardial_class()));
    if (x)
        attr_args_process(x, short(ac), av);
    return x;
}

// A listener attached to a record or a hub.
struct Ear {
    kiv_object ob;
    // Only the pointer is kept, so the text must outlive the ear. The callers pass string
    // literals.
    const char *who;
};

void *ear_notify(Ear *x, kiv_symbol *, kiv_symbol *msg, void *, void *data)
{
    if (logged(msg, data))
        g_heard.push_back(notice_line(x->who, msg, data));
    return nullptr;
}

Ear *ear_new(const char *who)
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("phub_ear", nullptr, nullptr, sizeof(Ear), nullptr, 0);
        class_addmethod(k, kmeth(ear_notify), "notify", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto *e = static_cast<Ear *>(object_alloc(c));
    e->who = who;
    return e;
}

} // namespace

// A registration's renames reach every listener as they always did; where
// nobody would act on them they are left out, and the names, the dirty
// marks and the record's extension store end as they end when heard.
TEST_F(ParamHubLoad, RegistrationTellsItsListenersOfRenamesAndLeavesTheSameRecords)
{
    // Registers the class before a document that names "phub_heardial" is loaded. Nothing else
    // here would have made it by then.
    heardial_class();
    struct Row {
        const char *what;
        const char *cls;
        bool hub_ear, record_ear;
        std::vector<std::string> load_heard, rename_heard;
    };
    // each box is named "p"; after the load the one named "p[1]" is renamed
    // "q", then "p" again (which is taken)
    std::vector<std::string> owner_load(6, "owner attr_modified parameter_longname"); // the making
    // A rename notice carries the name being left. Of three dials asking for "p" one keeps it,
    // which gives a lone short name line. The other two each give a long name change, "rename p"
    // and a short name line. With the six lines of the making that is 6 + 1 + 2 * 3 = 13.
    for (const char *line : {"owner attr_modified parameter_shortname", "owner attr_modified parameter_longname",
                             "owner rename p", "owner attr_modified parameter_shortname",
                             "owner attr_modified parameter_longname", "owner rename p",
                             "owner attr_modified parameter_shortname"})
        owner_load.push_back(line);
    auto renames = [](const std::string &who) {
        return std::vector<std::string>{who + " rename p[1]", who + " attr_modified parameter_longname",
                                        who + " attr_modified parameter_longname", who + " rename q",
                                        who + " attr_modified parameter_longname"};
    };
    // The hub's client hears no rename, just one "param_modify" for each of the three long name
    // changes that renames() lists. The hub and record ears are attached after the load, so their
    // load lists are empty.
    const Row rows[] = {
        {"nobody hears", "phub_dial", false, false, {}, {}},
        {"the owners hear", "phub_heardial", false, false, owner_load, renames("owner")},
        {"the hub has a client", "phub_dial", true, false, {},
         {"hub param_modify parameter_longname", "hub param_modify parameter_longname",
          "hub param_modify parameter_longname"}},
        {"the record has a client", "phub_dial", false, true, {}, renames("record")},
    };
    // per record, by name: "name longname-dirty shortname-dirty old_longname-kept"
    std::vector<std::vector<std::string>> outcomes;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::string> boxes;
        for (int i = 1; i <= 3; i++)
            boxes.push_back(box_json("obj-" + std::to_string(i), row.cls, 10, 30.0 * i,
                                     ", \"saved_object_attributes\" : { \"parameter_enable\" : 1 }, "
                                     "\"saved_attribute_attributes\" : { \"valueof\" : { \"parameter_longname\" : "
                                     "\"p\", \"parameter_type\" : 0, \"parameter_invisible\" : 0 } }"));
        folder.write("heard.kivpat", document_json(boxes, {}));
        g_heard.clear();
        p = folder.load("heard.kivpat");
        ASSERT_NE(p, nullptr);
        qelem_service();
        EXPECT_EQ(g_heard, row.load_heard);
        kiv_param_hub *h = hub_of(p);
        ASSERT_NE(h, nullptr);
        std::vector<kiv_param_object *> rs;
        // The record is looked up by its name because the box that got "p[1]" is not fixed.
        // Symbols are unique per text, so comparing pointers is enough.
        kiv_param_object *renamed = nullptr;
        for (const char *id : {"obj-1", "obj-2", "obj-3"}) {
            rs.push_back(kiv::params::record_of(object_of(p, id)));
            ASSERT_NE(rs.back(), nullptr);
            if (rs.back()->longname == S("p[1]"))
                renamed = rs.back();
        }
        ASSERT_NE(renamed, nullptr);
        Ear *hub_ear = row.hub_ear ? ear_new("hub") : nullptr;
        Ear *record_ear = row.record_ear ? ear_new("record") : nullptr;
        if (hub_ear)
            object_attach_byptr_register(hub_ear, h, S("nobox"));
        if (record_ear)
            object_attach_byptr_register(record_ear, renamed, S("nobox"));
        // Drops the lines of the load, so that the second comparison sees the two renames alone.
        g_heard.clear();
        object_attr_setsym(renamed, S("parameter_longname"), S("q"));
        // "p" belongs to another record by now, so this one gets a free name from the same base.
        // The final names are p, p[2] and p[3]. As p and p[2] were not touched, this record ends
        // as p[3].
        object_attr_setsym(renamed, S("parameter_longname"), S("p"));
        qelem_service();
        EXPECT_EQ(g_heard, row.rename_heard);
        std::vector<std::string> o;
        for (kiv_param_object *r : rs) {
            std::string line = r->longname->name;
            for (const char *a : {"parameter_longname", "parameter_shortname"}) {
                auto *attr = static_cast<kiv_attr *>(object_attr_get(r, S(a)));
                ASSERT_NE(attr, nullptr);
                line += (attr->flags & KIV_ATTR_DIRTY) ? " dirty" : " clean";
            }
            void *old = nullptr;
            line += object_obex_lookup(r, S("old_longname"), &old) == 0 && old ? " old" : " -";
            o.push_back(line);
        }
        // Sorting makes the outcome independent of which box took which name, so the rows can be
        // compared line by line.
        std::sort(o.begin(), o.end());
        outcomes.push_back(o);
        // The ears let go while the hub and the record still exist, since freeing the patcher ends
        // the hub. The ears themselves are freed after that.
        if (hub_ear)
            object_detach_byptr(hub_ear, h);
        if (record_ear)
            object_detach_byptr(record_ear, renamed);
        freeobject(p);
        p = nullptr;
        qelem_service();
        for (Ear *e : {hub_ear, record_ear})
            if (e)
                freeobject(e);
    }
    // the records end alike whoever heard
    for (size_t i = 1; i < outcomes.size(); i++) {
        SCOPED_TRACE(rows[i].what);
        EXPECT_EQ(outcomes[i], outcomes[0]);
    }
    EXPECT_EQ(outcomes[0], (std::vector<std::string>{"p dirty dirty old", "p[2] dirty dirty -", "p[3] dirty dirty -"}));
}

TEST_F(ParamHubLoad, AListenerBesideTheHubHearsEveryStageOfALoadbang)
{
    struct Ear {
        kiv_object ob;
        void *obex;
        // Points to a vector local to one turn of the loop below, so the ear has to be detached
        // and freed before that turn ends.
        std::vector<kiv_symbol *> *heard;
    };
    static kiv_class *c = [] {
        kiv_class *k = class_new("phub_stage_ear", nullptr, nullptr, sizeof(Ear), nullptr, 0);
        class_obexoffset_set(k, kiv_int32(offsetof(Ear, obex)));
        class_addmethod(k,
                        kmeth(+[](Ear *x, kiv_symbol *, kiv_symbol *msg, void *, void *) -> void * {
                            // The first 8 characters are exactly "loadbang", so all stages pass
                            // whatever follows the prefix. Other notices of the patcher are
                            // ignored.
                            if (std::strncmp(msg->name, "loadbang", 8) == 0 || msg == gensym("aftersnapshotrestore"))
                                x->heard->push_back(msg);
                            return nullptr;
                        }),
                        "notify", KIV_A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    // with and without parameters: the hub and its records hear the stages too
    for (bool dials : {true, false}) {
        SCOPED_TRACE(dials);
        load(dials ? std::vector<std::string>{dial_json("obj-1", "p"), dial_json("obj-2", "p", 40)}
                   : std::vector<std::string>{});
        std::vector<kiv_symbol *> heard;
        auto *ear = static_cast<Ear *>(object_alloc(c));
        ear->heard = &heard;
        ASSERT_EQ(object_attach_byptr_register(ear, p, S("nobox")), 0);
        jpatcher_sendloadbang(p);
        qelem_service();
        std::vector<std::string> names;
        for (kiv_symbol *s : heard)
            names.push_back(s->name);
        // Comparing the whole list fixes the order of the stages and also that each was heard
        // once, with nothing between them that passes the filter.
        EXPECT_EQ(names, (std::vector<std::string>{"loadbang_start", "loadbang_parameter", "loadbang_pattr",
                                                    "loadbang_internal", "loadbang_loadbang", "loadbang_end",
                                                    "aftersnapshotrestore"}));
        object_detach_byptr(ear, p);
        freeobject(ear);
        EXPECT_EQ(hub_of(p) != nullptr, dials);
        for (const char *id : {"obj-1", "obj-2"}) {
            if (dials) {
                EXPECT_EQ(kiv::params::record_of(object_of(p, id))->initialized, 1);
            }
        }
        freeobject(p);
        p = nullptr;
    }
}
