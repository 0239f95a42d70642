// Box paths across nested and multiply hosted patchers, long paths, and the
// tests of plug-in host, device and embedded patcher boxes.
#include "box_test_util.h"

#include "boxes/box_path.h"

#include <string>

using namespace btest;

namespace {

// Builds an object box whose id the test chooses, so that the path it expects is known. make_from
// clones the record, so the dictionary here stays this function's own and is freed once the box
// exists.
kiv_jbox *with_id(void *p, const std::string &text, const std::string &id)
{
    kiv_dictionary *box = dictionary_new();
    dictionary_appendsym(box, S("kivclass"), S("newobj"));
    dictionary_appendstring(box, S("text"), text.c_str());
    dictionary_appendsym(box, S("id"), S(id.c_str()));
    auto *b = static_cast<kiv_jbox *>(make_from(p, box));
    freeobject(box);
    return b;
}

// "btest_host": hosts one patcher several times; its "getindex" answers 3.
struct Host {
    kiv_object ob;
    void *obex;
    void *inner;
};

// Declared ahead because host_new allocates from the class while host_class registers host_new.
kiv_class *host_class();

void *host_new()
{
    auto *x = static_cast<Host *>(object_alloc(host_class()));
    x->inner = kivtest::new_patcher();
    // Ties the inner patcher to its host. The path test relies on this to reach the host's box
    // from a box inside the patcher.
    object_method(x->inner, S("setassoc"), x);
    return x;
}

void host_free(Host *x)
{
    // The host made the inner patcher itself, so it goes with the host.
    if (x->inner)
        freeobject(x->inner);
}

// The answer becomes the index after the host's id: host box obj-5 and answer 3 give "obj-5.3".
void *host_getindex(Host *, void *)
{
    return reinterpret_cast<void *>(3);
}

kiv_class *host_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("btest_host", kmeth(host_new), kmeth(host_free), sizeof(Host), nullptr, 0);
        class_obexoffset_set(k, offsetof(Host, obex));
        class_addmethod(k, kmeth(host_getindex), "getindex", KIV_A_CANT, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

struct Kind {
    kiv_object ob;
};

void *kind_new(kiv_symbol *s, kiv_atom_long, kiv_atom *);

kiv_class *kind_class(const char *name)
{
    // Looks the name up first, so calling again returns the registered class instead of
    // registering a second one under the same name.
    kiv_class *c = class_findbyname(S("box"), S(name));
    if (!c) {
        c = class_new(name, kmeth(kind_new), nullptr, sizeof(Kind), nullptr, KIV_A_GIMME, 0);
        class_register(S("box"), c);
    }
    return c;
}

void *kind_new(kiv_symbol *s, kiv_atom_long, kiv_atom *)
{
    // One constructor serves several classes: the symbol it is called with picks the class to
    // allocate, "vst~" giving the "vst~" class.
    return object_alloc(kind_class(s->name));
}

} // namespace

TEST_F(BoxTest, BoxPathsNameEveryHoldingBox)
{
    // BoxTest::SetUp does not register this class, so it has to happen before a box with the text
    // "btest_host" is made.
    host_class();
    kiv_jbox *top = with_id(p, "btest_counter", "obj-7");
    EXPECT_STREQ(jbox_get_boxpath(top)->name, "obj-7");
    kiv_jbox *sub = with_id(p, "p voice", "obj-2");
    kiv_jbox *inner = with_id(jbox_get_object(sub), "btest_counter", "obj-7");
    EXPECT_STREQ(jbox_get_boxpath(inner)->name, "obj-2::obj-7");
    kiv_jbox *host = with_id(p, "btest_host", "obj-5");
    auto *h = static_cast<Host *>(jbox_get_object(host));
    ASSERT_NE(h, nullptr);
    kiv_jbox *hosted = with_id(h->inner, "btest_counter", "obj-7");
    // The same id obj-7 appears at three places and the holding boxes tell them apart: alone at
    // the top, after "obj-2::" in the subpatcher, after "obj-5.3::" in the hosted one.
    EXPECT_STREQ(jbox_get_boxpath(hosted)->name, "obj-5.3::obj-7");
    EXPECT_EQ(jbox_get_boxpath(nullptr), S(""));
}

TEST_F(BoxTest, ALongBoxPathIsNeverCut)
{
    const std::string outer(1500, 'a'), own(1500, 'b');
    kiv_jbox *sub = with_id(p, "p deep", outer);
    kiv_jbox *inner = with_id(jbox_get_object(sub), "btest_counter", own);
    const std::string path = jbox_get_boxpath(inner)->name;
    // 1500 bytes of outer id, 2 of "::" and 1500 of own id make 3002.
    EXPECT_EQ(path.size(), 3002u);
    EXPECT_EQ(path, outer + "::" + own);
    // another box whose path shares the first 2047 bytes keeps a path of its own
    kiv_jbox *other = with_id(jbox_get_object(sub), "btest_counter", own + "c");
    // The two paths differ only in one added last byte, so a path cut anywhere before it would
    // give both boxes the same symbol.
    EXPECT_NE(jbox_get_boxpath(other), jbox_get_boxpath(inner));
}

TEST_F(BoxTest, PluginHostDeviceAndEmbeddedPatcherBoxes)
{
    // The rows below create boxes by these names, so the classes must exist before the loop.
    for (const char *n : {"vst~", "kiv~", "akvd~"})
        kind_class(n);
    struct Row {
        const char *text;
        int host, device, embedded;
    } rows[] = {
        {"vst~", 1, 0, 0}, {"kiv~", 0, 1, 0}, {"akvd~", 0, 1, 0}, {"btest_counter", 0, 0, 0}, {"p sub", 0, 0, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        kiv_jbox *b = newobj(p, r.text);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(jbox_ispluginhost(b), r.host);
        EXPECT_EQ(jbox_isdevice(b), r.device);
        EXPECT_EQ(jbox_isembeddedpatcher(b), r.embedded);
    }
    kiv_dictionary *rec = dictionary_sprintf("@kivclass bpatcher @embed 1");
    void *bp = make_from(p, rec);
    freeobject(rec);
    ASSERT_NE(bp, nullptr);
    EXPECT_EQ(jbox_isembeddedpatcher(bp), 1); // holding its patcher
    EXPECT_EQ(jbox_isdevice(bp), 0);
    object_attr_setchar(bp, S("embed"), 0); // empty now: the box is its own object
    EXPECT_EQ(jbox_isembeddedpatcher(bp), 1);
}
