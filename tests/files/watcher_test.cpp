// The folder watcher: "filechanged" on the main thread after a file changes.
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_symbol.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "files_test_util.h"

namespace {

// Tests that a file watcher sends "filechanged" to its owner once the watched file changes. The
// owner is a small registered class whose method counts the messages and keeps the last name and
// path. Messages arrive only while qelem_service runs on the test's thread, so each check first
// services the queue. A watcher must be started before it reports, and after a stop it stays
// silent.
struct Owner {
    kiv_object ob;
    int changed;
    char name[64];
    short path;
};

kiv_class *s_owner = nullptr;

void owner_filechanged(Owner *x, char *name, kiv_ptr_int path)
{
    x->changed++;
    // A longer name is cut to 63 characters and still ends in a zero.
    std::snprintf(x->name, sizeof x->name, "%s", name);
    x->path = short(path);
}

Owner *new_owner()
{
    // The class is made and registered once; later owners reuse it.
    if (!s_owner) {
        s_owner = class_new("filestest_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_addmethod(s_owner, reinterpret_cast<kiv_method>(owner_filechanged), "filechanged", KIV_A_CANT, 0);
        class_register(gensym("nobox"), s_owner);
    }
    auto *o = static_cast<Owner *>(object_alloc(s_owner));
    o->changed = 0;
    o->name[0] = '\0';
    o->path = 0;
    return o;
}

// Runs main-thread passes until the owner heard of a change (or a long time passed).
bool wait_changed(Owner *o, int want)
{
    // At most 2000 passes of 5 ms, about ten seconds, so a lost message fails the test and does
    // not hang it.
    for (int i = 0; i < 2000 && o->changed < want; i++) {
        qelem_service();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return o->changed >= want;
}

}  // namespace

TEST(FileWatcher, SendsFilechangedAfterAChange)
{
    kivtest::ensure_kernel();
    filestest::TempDir t;
    std::string file = t.write("watched.txt", "one");
    short p = t.id();
    Owner *o = new_owner();
    void *w = filewatcher_new(o, p, "watched.txt");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(object_classname(w), gensym("filewatcher"));
    ASSERT_EQ(filewatcher_start(w), 0);
    EXPECT_EQ(filewatcher_check(w), 0); // unchanged
    qelem_service();
    EXPECT_EQ(o->changed, 0);
    t.write("other.txt", "a neighbour changes"); // the folder wakes the watcher, the file is the same
    // The pause gives the watcher time to wake, so a wrong message would show up in the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    qelem_service();
    EXPECT_EQ(o->changed, 0);
    std::ofstream(file, std::ios::app) << " two";
    ASSERT_TRUE(wait_changed(o, 1));
    EXPECT_EQ(o->changed, 1);
    EXPECT_STREQ(o->name, "watched.txt");
    EXPECT_EQ(o->path, p);
    // stopped: no more news
    filewatcher_stop(w);
    std::ofstream(file, std::ios::app) << " three";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    qelem_service();
    EXPECT_EQ(o->changed, 1);
    // The watcher goes first, since it sends its messages to the owner.
    freeobject(w);
    freeobject(o);
}

TEST(FileWatcher, StartOnBadPathGivesMinusOne)
{
    kivtest::ensure_kernel();
    filestest::TempDir t;
    void *w = filewatcher_new(nullptr, -12345, "x.txt");
    ASSERT_NE(w, nullptr);
    // Creating a watcher on a bad path still gives an object; the error appears only at the start.
    EXPECT_EQ(filewatcher_start(w), -1);
    freeobject(w);
    w = filewatcher_new(nullptr, t.id(), "missing.txt"); // no date to read
    EXPECT_EQ(filewatcher_start(w), -1);
    freeobject(w);
    w = filewatcher_new(nullptr, 0, "x.txt");
    EXPECT_EQ(filewatcher_start(w), -1);
    freeobject(w);
}
