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

namespace {

kiv_atom_long scan_percent(kiv_atom_long arg)
{
    return arg == 0 ? 42 : -9;
}

kiv_symbol *scan_message(kiv_atom_long arg)
{
    return gensym(arg == 0 ? "Scanning" : "wrong argument");
}

} // namespace

TEST_F(Receiver, ThePluginScanAnswersFromItsBoundRoutinesElseMinusOneAndNone)
{
    kiv_symbol *percent = S("##setplugpath_vstscan_percent##"), *message = S("##setplugpath_vstscan_progressmsg##");
    const auto progress = [] {
        return kiv_atom_long(reinterpret_cast<kiv_ptr_int>(object_method(app(), S("vstscan_getprogress"))));
    };
    const auto tooltip = [] { return static_cast<kiv_symbol *>(object_method(app(), S("vstscan_gettooltip"))); };
    ASSERT_EQ(percent->thing, nullptr) << "the program binds neither";
    ASSERT_EQ(message->thing, nullptr);
    EXPECT_EQ(progress(), -1);
    EXPECT_EQ(tooltip(), nullptr);
    percent->thing = reinterpret_cast<kiv_object *>(reinterpret_cast<void *>(&scan_percent));
    message->thing = reinterpret_cast<kiv_object *>(reinterpret_cast<void *>(&scan_message));
    EXPECT_EQ(progress(), 42);
    EXPECT_EQ(tooltip(), S("Scanning"));
    percent->thing = nullptr;
    message->thing = nullptr;
    EXPECT_EQ(progress(), -1);
}
