// What a 3-D object links to: material files by name and through the
// stand-in dialogs, animation nodes (attaching, refusing, adopting the
// render's node), and implicit drawing contexts found up the patchers.
#include "ob3d_test_util.h"

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_systime.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <fstream>
#include <map>
#include <vector>

#include "kiv_test_patcher.h"
#include "kiv_test_tempdir.h"

using namespace ob3dtest;

namespace {

class Ob3dLinks : public ::testing::Test {
protected:
    // Google Test calls SetUp before every test of the fixture, so ensure() runs once per test and
    // not once per program.
    void SetUp() override { ensure(); }
};

// The message's code, as other GL objects call it.
trq_err typed(void *x, const char *msg, const char *arg = nullptr)
{
    // The atom is filled just when there is an argument. Without one the call below passes a count
    // of 0 and a null array, so the unset atom is not read.
    kiv_atom a;
    if (arg)
        atom_setsym(&a, gensym(arg));
    kiv_symbol *s = gensym(msg);
    // The 3 counts the untyped arguments that follow: the message symbol, the atom count and the
    // atom array. The count is turned into a pointer so that all three travel at pointer size, and
    // the answer comes back as a pointer that is cast to the error code.
    return reinterpret_cast<trq_err>(trq_object_method_imp(x, s, 3, s, reinterpret_cast<void *>(kiv_ptr_int(arg ? 1 : 0)),
                                                           arg ? &a : nullptr));
}

// The keys of a dictionary file in the order the text has them.
std::vector<std::string> keys_in_file(const std::string &file, const std::vector<std::string> &keys)
{
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::pair<size_t, std::string>> found;
    for (const std::string &k : keys) {
        // The quotes on both sides keep a key from matching inside a longer one. A key the text
        // lacks is left out of the result, so comparing with the full list fails for a missing key
        // as well as for a wrong order.
        const size_t at = text.find("\"" + k + "\"");
        if (at != std::string::npos)
            found.push_back({at, k});
    }
    // Pairs compare by their first member, so this sorts by position in the text.
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (auto &f : found)
        out.push_back(f.second);
    return out;
}

std::vector<std::string> keys_of(kiv_dictionary *d)
{
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    dictionary_getkeys(d, &n, &keys);
    std::vector<std::string> out;
    for (kiv_atom_long i = 0; i < n; i++)
        out.push_back(keys[i]->name);
    // The names are copied into strings before the key array is given back.
    if (keys)
        dictionary_freekeys(d, n, keys);
    return out;
}

} // namespace

TEST_F(Ob3dLinks, MaterialsWithoutANameAnswer0AndChangeNothing)
{
    Thing *x = make(thing_class("sk8_mat_none", 0));
    set(x, "color", {0.1, 0.2, 0.3, 0.4});
    kivtest::ConsoleMark mark;
    EXPECT_EQ(typed(x, "export_material"), 0);
    EXPECT_EQ(typed(x, "import_material"), 0);
    // The symbol "nothing" counts as no name, just like a call without arguments.
    EXPECT_EQ(typed(x, "export_material", "nothing"), 0);
    EXPECT_EQ(value(x, "matfile"), "nothing");
    EXPECT_EQ(value(x, "color"), "0.1 0.2 0.3 0.4");
    // Binding a material switches lighting_enable from 0 to 1, so a 0 here shows that no import
    // took place.
    EXPECT_EQ(value(x, "lighting_enable"), "0");
    EXPECT_TRUE(mark.lines().empty());
    trq_object_free(x);
}

TEST_F(Ob3dLinks, ExportWritesTheFileNameThenTheSevenStateValuesInOrder)
{
    kivtest::TempDir dir("sk8mat");
    Thing *x = make(thing_class("sk8_mat_export", 0));
    set(x, "color", {1, 0, 0, 1});
    set(x, "shininess", {42});
    // The export takes a full path, while the read below goes by bare file name and folder id.
    // Both must lead to the same file.
    const std::string file = dir.dir() + "/first.trqmtl";
    ASSERT_EQ(typed(x, "export_material", file.c_str()), 0);
    kiv_dictionary *d = nullptr;
    ASSERT_EQ(dictionary_read("first.trqmtl", dir.id(), &d), 0);
    ASSERT_NE(d, nullptr);
    const std::vector<std::string> order{"filename",    "color",        "mat_emission", "mat_ambient",
                                         "mat_diffuse", "mat_specular", "shininess",    "fog_params"};
    // The two checks complete each other: the size rules out additional keys, and the search
    // through the text proves the sequence, which a lookup by key could not show.
    EXPECT_EQ(keys_of(d).size(), order.size());
    EXPECT_EQ(keys_in_file(file, order), order);
    kiv_symbol *fn = nullptr;
    dictionary_getsym(d, gensym("filename"), &fn);
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(std::string(fn->name), file);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, gensym("fog_params"), &ac, &av), 0);
    // The seven values are the fog colour's four, the density and the two ends of the range, by
    // default 0.5 0.5 0.5 0, then 1, then 1 100.
    EXPECT_EQ(ac, 7);
    ASSERT_EQ(dictionary_getatoms(d, gensym("shininess"), &ac, &av), 0);
    // 42 differs from the default shininess of 10, so this proves that the object's own state was
    // written.
    EXPECT_DOUBLE_EQ(atom_getfloat(av), 42);
    object_free(d);

    // a folder that is not there: posted, 'EROR', nothing written
    kivtest::ConsoleMark mark;
    const std::string bad = dir.dir() + "/missing/folder/x.trqmtl";
    EXPECT_EQ(typed(x, "export_material", bad.c_str()), TRQ_ERR_GENERIC);
    EXPECT_TRUE(mark.has("unable to save Torrel material file"));
    // The file must not exist after the refusal, not even empty.
    EXPECT_FALSE(std::ifstream(bad).good());
    trq_object_free(x);
}

TEST_F(Ob3dLinks, ImportFindsNothingOffThePathAndMakesNoMaterialWithoutItsClass)
{
    kivtest::TempDir dir("sk8matin");
    path_clearsearchpath();
    path_addpath(dir.id(), 0, 0);
    Thing *x = make(thing_class("sk8_mat_import", 0));
    // The object still has its default colour here, so the file holds 0.5 0.5 0.5 1. The colour
    // check after the second import depends on that.
    ASSERT_EQ(typed(x, "export_material", (dir.dir() + "/found.trqmtl").c_str()), 0);
    path_clearsearchpath();
    path_addpath(dir.id(), 0, 0);

    kivtest::ConsoleMark quiet;
    EXPECT_EQ(typed(x, "import_material", "nowhere_sk8.trqmtl"), TRQ_ERR_GENERIC);
    EXPECT_TRUE(quiet.lines().empty()) << "a name not found is not posted";
    // A name that is not found does not reach matfile when the message does the import. Compare
    // the attribute at the end of this test, which keeps such a name.
    EXPECT_EQ(value(x, "matfile"), "nothing");

    set(x, "color", {0.2, 0.2, 0.2, 1});
    EXPECT_EQ(typed(x, "import_material", "found.trqmtl"), TRQ_ERR_GENERIC) << "no material class";
    // Once the file is found its name is kept, although the import then fails for want of a
    // material class.
    EXPECT_EQ(value(x, "matfile"), "found.trqmtl");
    // Had the import applied the file's state, this would read 0.5 0.5 0.5 1. The failure must
    // come before any state is touched, and the next checks say the same of lighting,
    // auto_material and the material flag.
    EXPECT_EQ(value(x, "color"), "0.2 0.2 0.2 1");
    EXPECT_EQ(value(x, "lighting_enable"), "0");
    EXPECT_EQ(value(x, "auto_material"), "1");
    EXPECT_EQ(value(x, "material"), "nothing");
    EXPECT_EQ(x->ob3d->material_flags & TRQ_OB3D_IMPORTED_MATERIAL, 0);

    // the attribute imports too, and keeps the name whatever the import says
    set_sym(x, "matfile", "nowhere_sk8.trqmtl");
    EXPECT_EQ(value(x, "matfile"), "nowhere_sk8.trqmtl");
    // The search path is shared by the whole process, so it is emptied again before the next test.
    path_clearsearchpath();
    trq_object_free(x);
}

TEST_F(Ob3dLinks, ANodeAnotherObjectTargetsIsRefusedAndTheOwnNodeKept)
{
    kiv_class *c = thing_class("sk8_anim", 0);
    Thing *a = make(c), *b = make(c);
    void *node = trq_object_new_imp(gensym("trq_anim_node"), 0);
    kiv_symbol *nn = fresh("sk8node");
    // The anim attribute holds a name and not a pointer, so the node has to be registered before
    // an object can ask for it.
    ASSERT_EQ(trq_object_register(node, nn), 0);
    // Read before anything is attached, to be compared after the refusal.
    kiv_symbol *b_own = trq_attr_getsym(b, gensym("anim"));

    set(a, "position", {1, 2, 3});
    set_sym(a, "anim", nn->name);
    EXPECT_EQ(ob3d_anim_attach(a->ob3d), 0);
    EXPECT_EQ(trq_attr_getsym(a, gensym("anim")), nn);
    EXPECT_EQ(trq_object_method_imp(node, gensym("gettarget"), 0), static_cast<void *>(a));
    // The position set on the object beforehand is carried over to the node it attaches to.
    EXPECT_EQ(value(node, "position"), "1 2 3");
    EXPECT_EQ(ob3d_anim_attach(a->ob3d), 0) << "attached already";

    kivtest::ConsoleMark mark;
    set_sym(b, "anim", nn->name);
    EXPECT_EQ(ob3d_anim_attach(b->ob3d), TRQ_ERR_GENERIC);
    EXPECT_TRUE(mark.has("trq.anim.node does not allow multiple ob3d attachments"));
    EXPECT_EQ(trq_attr_getsym(b, gensym("anim")), b_own);
    // A refusal also drops the pending request. The attribute reads the object's own node again,
    // and the first object stays the target of the shared one.
    EXPECT_EQ(b->ob3d->anim_request, nullptr);
    EXPECT_EQ(trq_object_method_imp(node, gensym("gettarget"), 0), static_cast<void *>(a));

    struct Case {
        kiv_symbol *name;
        std::string text;
    } cases[] = {{fresh("sk8_nonode"), "not found"},
                 {trq_attr_getsym(a, gensym("name")), "exists and is not an trq.anim.node"}};
    for (const Case &k : cases) {
        // A new mark for each case keeps the text of an earlier message from satisfying this one.
        kivtest::ConsoleMark m;
        set_sym(b, "anim", k.name->name);
        EXPECT_EQ(ob3d_anim_attach(b->ob3d), TRQ_ERR_GENERIC);
        EXPECT_TRUE(m.has(k.text)) << k.text;
        EXPECT_TRUE(m.has(k.name->name));
    }

    // back to the own node: the external one is let go
    set_sym(a, "anim", "nothing");
    EXPECT_EQ(trq_object_method_imp(node, gensym("gettarget"), 0), nullptr);
    EXPECT_NE(trq_attr_getsym(a, gensym("anim")), nn);
    // The position outlives the change of node: the object reads 1 2 3 although the external node
    // no longer targets it.
    EXPECT_EQ(value(a, "position"), "1 2 3");
    trq_object_free(a);
    trq_object_free(b);
    // Attaching did not hand over ownership of the node, so the test that made it frees it.
    trq_object_free(node);
}

TEST_F(Ob3dLinks, AdoptionGivesTheTopmostNodeTheRendersAndStopsOnNodesNamingEachOther)
{
    kiv_class *c = thing_class("sk8_adopt", 0);
    kiv_class *rc = thing_class("sk8_adopt_render", 0x83808);
    Thing *render = make(rc), *p = make(c), *q = make(c);
    kiv_symbol *ctx = fresh("sk8adopt");
    trq_gl_scenegraph *sg = trq_gl_scenegraph_get(ctx);
    ASSERT_NE(sg, nullptr);
    // The owner is set by hand, which makes the render's node available for adoption without
    // anything being drawn.
    sg->owner = render;
    sg->owner_kind = 1;
    void *rn = trq_object_findregistered(trq_attr_getsym(render, gensym("anim")));
    void *pn = trq_object_findregistered(trq_attr_getsym(p, gensym("anim")));
    void *qn = trq_object_findregistered(trq_attr_getsym(q, gensym("anim")));

    // p's node under q's, then q's under p's: the library refuses the loop
    EXPECT_EQ(trq_object_method_imp(pn, gensym("anim"), 1, qn), nullptr);
    kivtest::ConsoleMark mark;
    EXPECT_NE(trq_object_method_imp(qn, gensym("anim"), 1, pn), nullptr);
    EXPECT_EQ(ob3d_anim_adopt(p->ob3d, sg), 0);
    // Adoption walks up from p's node to q's, which has no parent yet, and hangs that one under
    // the render's node. The chain is then p, q, render, and p's node keeps q's as its direct
    // parent.
    EXPECT_EQ(trq_object_method_imp(qn, gensym("getanim"), 0), rn) << "the topmost node adopts the render's";
    EXPECT_EQ(ob3d_anim_adopt(q->ob3d, sg), 0);
    EXPECT_EQ(ob3d_anim_adopt(p->ob3d, sg), 0) << "reaches the render's node: nothing changes";
    EXPECT_EQ(trq_object_method_imp(pn, gensym("getanim"), 0), qn);

    // the world transform is the parents' times the node's own
    set(render, "position", {1, 0, 0});
    set(q, "position", {0, 2, 0});
    set(p, "position", {0, 0, 3});
    float m[16];
    ASSERT_EQ(trq_object_method_imp(pn, gensym("worldtransform"), 1, m), nullptr);
    // Each object moves along an axis of its own, so each element of the translation in m[12] to
    // m[14] tells of one link: 1 from the render, 2 from q and 3 from p. A broken link would leave
    // a 0.
    EXPECT_FLOAT_EQ(m[12], 1);
    EXPECT_FLOAT_EQ(m[13], 2);
    EXPECT_FLOAT_EQ(m[14], 3);

    // a local object is never adopted
    Thing *l = make(c);
    // The mode has to be set before the adoption is tried, since that is when it is looked at.
    set_sym(l, "animmode", "local");
    void *ln = trq_object_findregistered(trq_attr_getsym(l, gensym("anim")));
    EXPECT_EQ(ob3d_anim_adopt(l->ob3d, sg), 0);
    EXPECT_EQ(trq_object_method_imp(ln, gensym("getanim"), 0), nullptr);

    // the commands go to the node
    kiv_atom d[3];
    atom_setfloat(d, 1), atom_setfloat(d + 1, 1), atom_setfloat(d + 2, 1);
    EXPECT_EQ(trq_object_method_typed(l, gensym("anim_move"), 3, d, nullptr), 0);
    EXPECT_EQ(value(l, "position"), "1 1 1");
    EXPECT_EQ(trq_object_method_typed(l, gensym("anim_grow"), 3, d, nullptr), 0);
    EXPECT_EQ(trq_object_method_typed(l, gensym("anim_reset"), 0, nullptr, nullptr), 0);
    EXPECT_EQ(value(l, "position"), "0 0 0");

    // The scenegraph outlives the render freed below, so the pointer is cleared first and not left
    // dangling.
    sg->owner = nullptr;
    sg->owner_kind = 0;
    for (Thing *t : {l, p, q, render})
        trq_object_free(t);
}

namespace {

// A kernel box class standing for a context definer or a holder of a
// subpatcher, with a "name" attribute and a library object it may carry.
struct Boxed {
    // The kernel's header has to come first, since the kernel treats a pointer to the box as a
    // pointer to its object.
    kiv_object ob;
    void *obex;
    kiv_symbol *name;
    // Both sub and lib are owned by the box and freed with it in boxed_free, so a test that fills
    // them must not free them itself.
    void *sub;
    void *lib;
};

std::map<kiv_symbol *, kiv_class *> &boxed_classes()
{
    static std::map<kiv_symbol *, kiv_class *> made;
    return made;
}

void *boxed_new(kiv_symbol *s, short, kiv_atom *)
{
    // One constructor serves all these classes. It receives the name the box was made under and
    // finds the class by it, which works because equal names share one symbol.
    auto it = boxed_classes().find(s);
    return it == boxed_classes().end() ? nullptr : object_alloc(it->second);
}

void *boxed_free(Boxed *x)
{
    if (x->sub)
        object_free(x->sub);
    if (x->lib)
        trq_object_free(x->lib);
    return nullptr;
}

void *boxed_subpatcher(Boxed *x, kiv_atom_long index, void *)
{
    // Index 0 is the one index with an answer, so a walk that counts upwards gets null at 1 and
    // ends.
    return index == 0 ? x->sub : nullptr;
}

kiv_class *boxed_class(const char *name)
{
    auto &made = boxed_classes();
    // Tests in one process share class names such as sk8_holder, so a class is made and registered
    // once and then reused.
    if (made.count(gensym(name)))
        return made[gensym(name)];
    kiv_class *c = class_new(name, reinterpret_cast<kiv_method>(&boxed_new), reinterpret_cast<kiv_method>(&boxed_free),
                             sizeof(Boxed), nullptr, KIV_A_GIMME, 0);
    // Tells the kernel where the box keeps its obex, through which a library object is later tied
    // to the box.
    class_obexoffset_set(c, offsetof(Boxed, obex));
    class_addmethod(c, reinterpret_cast<kiv_method>(&boxed_subpatcher), "subpatcher", KIV_A_CANT, 0);
    class_addattr(c, attr_offset_new("name", gensym("symbol"), 0, nullptr, nullptr, offsetof(Boxed, name)));
    class_register(gensym("box"), c);
    // Must be recorded before the first box is made, because boxed_new looks here and answers null
    // for an unknown name.
    made[gensym(name)] = c;
    return c;
}

Boxed *add_box(void *patcher, const char *cls, const char *name = nullptr)
{
    boxed_class(cls);
    void *box = newobject_sprintf(patcher, "@kivclass newobj @text \"%s\" @patching_rect 10 10 60 20", cls);
    // An ASSERT needs a function returning void, so this only records the failure, and the code
    // below has to cope with a null box.
    EXPECT_NE(box, nullptr) << cls;
    auto *x = static_cast<Boxed *>(box ? jbox_get_object(box) : nullptr);
    if (x && name)
        x->name = gensym(name);
    return x;
}

// An object made while the patcher loads.
Thing *make_in(void *patcher, kiv_class *c, const char *drawto = "nothing")
{
    kiv_symbol *loading = gensym("#P");
    // The symbol's thing names the patcher being loaded. It is swapped just while the object is
    // made, and restored so that later objects do not land in this patcher.
    kiv_object *saved = loading->thing;
    loading->thing = static_cast<kiv_object *>(patcher);
    Thing *x = make(c, drawto);
    loading->thing = saved;
    return x;
}

// The scan's clock, stepped by the test.
double g_clock = 100000;
void step(double ms)
{
    g_clock += ms;
    systimer_settime(g_clock);
}

} // namespace

TEST_F(Ob3dLinks, AnObjectInASubpatcherFindsTheWorldOneLevelUpAndScansAreSpaced)
{
    void *top = kivtest::new_patcher();
    ASSERT_NE(top, nullptr);
    kiv_symbol *world = fresh("sk8world");
    add_box(top, "trq.world", world->name);
    Boxed *holder = add_box(top, "sk8_holder");
    ASSERT_NE(holder, nullptr);
    holder->sub = kivtest::new_patcher(top);
    ASSERT_EQ(jpatcher_get_parentpatcher(holder->sub), top);

    kiv_class *c = thing_class("sk8_implicit", 0);
    Thing *x = make_in(holder->sub, c);
    ASSERT_EQ(x->ob3d->patcher, holder->sub);
    // Far more than the 15 ms spacing, whatever an earlier test left behind.
    step(1000);
    EXPECT_EQ(ob3d_implicit_scan(), 1);
    EXPECT_EQ(trq_attr_getsym(x, gensym("drawto")), world);
    EXPECT_EQ(value(x, "implicit_context"), "1");
    EXPECT_EQ(x->ob3d->implicit, 1);

    Thing *y = make_in(holder->sub, c);
    step(5);
    EXPECT_EQ(ob3d_implicit_scan(), 0) << "within 15 ms of the last scan";
    EXPECT_EQ(trq_attr_getsym(y, gensym("drawto")), gensym("nothing"));
    // This makes 19 ms since the scan that ran and 14 ms since the one that was turned away. The
    // scan works now, so a refused scan does not restart the interval.
    step(14);
    EXPECT_EQ(ob3d_implicit_scan(), 1);
    EXPECT_EQ(trq_attr_getsym(y, gensym("drawto")), world);

    // released, it waits again; a hand-set context is never released
    EXPECT_EQ(trq_object_method_imp(y, gensym("release_implicit"), 0), nullptr);
    EXPECT_EQ(trq_attr_getsym(y, gensym("drawto")), gensym("nothing"));
    set_sym(x, "drawto", "mine");
    // The hand-set name cleared the implicit state, so the release finds nothing to let go.
    ob3d_release_implicit(x);
    EXPECT_EQ(trq_attr_getsym(x, gensym("drawto")), gensym("mine"));

    trq_object_free(x);
    trq_object_free(y);
    // Freed last, because the objects' records point at the subpatcher, which goes together with
    // the holder's box.
    object_free(top);
}

TEST_F(Ob3dLinks, AHandSetDrawtoSurvivesANodeNamePushDown)
{
    void *top = kivtest::new_patcher();
    kiv_class *c = thing_class("sk8_pushed", 0);
    Boxed *free_one = add_box(top, "trq.gl.sk8thing");
    Boxed *hand_set = add_box(top, "trq.gl.sk8thing");
    Boxed *not_gl = add_box(top, "sk8_other");
    Boxed *holder = add_box(top, "sk8_holder");
    holder->sub = kivtest::new_patcher(top);
    Boxed *deeper = add_box(holder->sub, "trq.gl.sk8thing");
    Boxed *fenced_holder = add_box(top, "sk8_holder");
    fenced_holder->sub = kivtest::new_patcher(top);
    add_box(fenced_holder->sub, "trq.world", "inner_world");
    // This box has the right class prefix, but its patcher holds a trq.world, which fences it off
    // from a name pushed from above.
    Boxed *fenced = add_box(fenced_holder->sub, "trq.gl.sk8thing");
    for (Boxed *b : {free_one, hand_set, not_gl, deeper, fenced}) {
        ASSERT_NE(b, nullptr);
        b->lib = make(c);
        // Ties the library object to its box, so that a search over boxes can get from one to the
        // other.
        ASSERT_EQ(kiv_trq_obex_trqob_set(b, b->lib), 0);
    }
    set_sym(hand_set->lib, "drawto", "by_hand");
    kiv_symbol *node = fresh("sk8nodectx");
    ob3d_implicit_pushdown(top, nullptr, node);
    EXPECT_EQ(trq_attr_getsym(free_one->lib, gensym("drawto")), node);
    EXPECT_EQ(value(free_one->lib, "implicit_context"), "1");
    EXPECT_EQ(trq_attr_getsym(hand_set->lib, gensym("drawto")), gensym("by_hand"));
    EXPECT_EQ(value(hand_set->lib, "implicit_context"), "0");
    EXPECT_EQ(trq_attr_getsym(not_gl->lib, gensym("drawto")), gensym("nothing")) << "not a trq.gl. box";
    EXPECT_EQ(trq_attr_getsym(deeper->lib, gensym("drawto")), node) << "subpatchers are searched";
    EXPECT_EQ(trq_attr_getsym(fenced->lib, gensym("drawto")), gensym("nothing")) << "a world of its own";
    // The boxes go with the patcher and free their subpatchers and library objects, so nothing is
    // freed one by one here.
    object_free(top);
}
