// The receiver's set-up: one instance of "kiv" bound and registered, the
// object-creation receiver it shares with the kernel, the "dll" class, and
// the placeholder bound to "torrel" and "trq" until the video library loads.
#include "app_test_util.h"

#include <kiv/kiv_notify.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_receiver.h>

#include "../files/files_test_util.h"

using namespace apptest;

TEST_F(Receiver, OneReceiverBoundAndRegistered)
{
    void *x = app();
    EXPECT_EQ(x, app_receiver_get());
    EXPECT_EQ(object_classname(x), S("kiv"));
    EXPECT_EQ(kiv_setup(), 0); // a second call changes nothing
    EXPECT_EQ(app(), x);
    kiv_symbol *ns = nullptr, *name = nullptr;
    EXPECT_EQ(object_findregisteredbyptr(&ns, &name, x), 0);
    EXPECT_EQ(ns, S("nobox"));
    // the creator bound to "#N" is the kernel's one
    kiv_object *creator = S("#N")->thing;
    ASSERT_NE(creator, nullptr);
    EXPECT_NE(class_mess(object_class(creator), S("float")), nullptr);
    EXPECT_NE(S("g_kiv_newest")->thing, nullptr);
    EXPECT_NE(class_getifloaded(S("nobox"), S("dll")), nullptr);
}

TEST_F(Receiver, TorrelPlaceholderWithoutTheVideoLibrary)
{
    kiv_object *t = S("torrel")->thing;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(object_classname(t), S("torreldummy"));
    EXPECT_EQ(S("trq")->thing, t);
    // made by name it answers with the bound placeholder
    EXPECT_EQ(object_new(S("nobox"), S("torreldummy")), t);
    path_clearsearchpath();
    kivtest::ConsoleMark mark;
    kiv_atom a = kivtest::atom_long(3);
    typedmess(t, S("render_frame"), 1, &a);
    EXPECT_TRUE(mark.lines().empty()) << "dropped without a post";
    // a library file that does not bind "torrel"
    filestest::TempDir dir;
    dir.write("video/trq.matrix.kve64", "not a module");
    ASSERT_EQ(path_addpath(dir.id("video"), 0, 0), 0);
    typedmess(t, S("render_frame"), 1, &a);
    EXPECT_TRUE(mark.has("torreldummy: could not initialize Torrel"));
    EXPECT_EQ(S("torrel")->thing, t);
    path_clearsearchpath();
}
