// The object box's routines: class-name completion, the forwarders and the
// box-view test; and the legacy creator's messages for the boxes made
// through it, tried on a stand-in creator class.
#include "objects_support.h"

#include <kiv/kiv_legacy.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_sysmem.h>

#include "objects/newobj_names.h"

#include <algorithm>
#include <cstring>

using namespace objtest;

namespace {

// These tests call the object box's routines directly, without a real box: complete() wraps the
// completion call, and sinks take the place of boxes for the forwarders and the box-view test. The
// last test sends class names as messages to the object bound to "#N" and checks the objects that
// come back.
struct NewObj : ObjectsTest {};

std::vector<std::string> complete(const char *text, kiv_atom_long mode)
{
    // All outputs start with values that the routine would not give, so an output it fails to
    // write shows up, also when there is no match.
    kiv_atom_long count = -99;
    auto *garbage = reinterpret_cast<kiv_symbol **>(intptr_t(16));
    kiv_symbol **names = garbage, **values = garbage;
    char flag = 5;
    newobj_completion(nullptr, S("box"), text, mode, &count, &names, &values, &flag);
    EXPECT_EQ(flag, 0);
    std::vector<std::string> out;
    if (count == 0) {
        EXPECT_EQ(names, nullptr) << text;
        EXPECT_EQ(values, nullptr) << text;
        return out;
    }
    for (kiv_atom_long i = 0; i < count; i++) {
        out.push_back(names[i]->name);
        EXPECT_EQ(values[i], S("object"));
    }
    // Both arrays belong to the caller, while the symbols in them do not; an empty answer has no
    // arrays to free.
    sysmem_freeptr(names);
    sysmem_freeptr(values);
    return out;
}

} // namespace

TEST_F(NewObj, CompletionByPrefixSorted)
{
    const std::vector<std::string> got = complete("sw", 0);
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
    EXPECT_NE(std::find(got.begin(), got.end(), "swap"), got.end());
    EXPECT_NE(std::find(got.begin(), got.end(), "switch"), got.end());
    for (const std::string &n : got)
        EXPECT_EQ(n.compare(0, 2, "sw"), 0) << n;
}

TEST_F(NewObj, CompletionInsideTheName)
{
    // Mode 1 finds the text past the start of a name: "swap" has "ap" at offset 2 and "fswap" at
    // 3, while a name that begins with "ap" is left to mode 0.
    const std::vector<std::string> got = complete("ap", 1);
    EXPECT_NE(std::find(got.begin(), got.end(), "swap"), got.end());
    EXPECT_NE(std::find(got.begin(), got.end(), "fswap"), got.end());
    for (const std::string &n : got) {
        EXPECT_NE(n.find("ap"), std::string::npos) << n;
        EXPECT_NE(n.compare(0, 2, "ap"), 0) << n;
    }
}

TEST_F(NewObj, NoMatchWritesAnEmptyAnswer)
{
    EXPECT_TRUE(complete("w", 1).empty()) << "one character finds no inner matches";
    EXPECT_TRUE(complete("objtest_no_such_class", 0).empty());
    EXPECT_TRUE(complete("sw", 2).empty()) << "mode 2 lists nothing";
}

TEST_F(NewObj, ForwardersAndBoxView)
{
    // No box holds an object yet: nothing is sent and nothing fails.
    Sink *box = make_sink(1);
    log().clear();
    newobj_forward_itemchosen(box, 3);
    newobj_forward_enumerate(box, nullptr, nullptr);
    newobj_forward_itemchosen(nullptr, 3);
    EXPECT_TRUE(log().empty());
    // The answer depends only on whether something is stored under "jboxview"; a null box counts
    // as having none.
    EXPECT_EQ(newobj_hasnoboxview(box), 1);
    object_obex_store(box, S("jboxview"), make_sink(2)); // the extension store frees it
    EXPECT_EQ(newobj_hasnoboxview(box), 0);
    EXPECT_EQ(newobj_hasnoboxview(nullptr), 1);
    freeobject(box);
}

TEST_F(NewObj, CreatorMessagesMakeTheirBoxes)
{
    void *n = S("#N")->thing; // the legacy creator
    ASSERT_NE(n, nullptr);
    kiv_atom f;
    atom_setfloat(&f, 2.5);
    // The creator takes the class name as the selector and returns the new object; "f" is a short
    // name that gives a float.
    void *fl = typedmess(n, S("f"), 1, &f);
    ASSERT_NE(fl, nullptr);
    EXPECT_EQ(object_classname(fl), S("float"));
    void *fl0 = typedmess(n, S("float"), 0, nullptr);
    ASSERT_NE(fl0, nullptr);
    kiv_atom three;
    atom_setlong(&three, 3);
    void *sw = typedmess(n, S("swap"), 1, &three);
    void *fsw = typedmess(n, S("fswap"), 0, nullptr);
    void *sn = typedmess(n, S("stripnote"), 0, nullptr);
    ASSERT_NE(sw, nullptr);
    ASSERT_NE(fsw, nullptr);
    ASSERT_NE(sn, nullptr);
    EXPECT_EQ(object_classname(sw), S("swap"));
    EXPECT_EQ(object_classname(fsw), S("fswap"));
    EXPECT_EQ(object_classname(sn), S("stripnote"));
    Sink *r = make_sink(0);
    // The sink is added so that a bang can show that the argument 2.5 reached the new object.
    outlet_add(outlet_nth(fl, 0), r);
    log().clear();
    typedmess(fl, S("bang"), 0, nullptr);
    EXPECT_EQ(log(), Lines{"0:float 2.5f"});
    for (void *o : {fl, fl0, sw, fsw, sn})
        freeobject(o);
    freeobject(r);
}
