// The file dialogs on a real display, answered through the dialog's own
// components: the save dialog shows the proposed name in its folder under
// the prompt, what is typed is written (a nameless image export, a
// patcher's Save As), Cancel writes nothing; the open dialog gives the
// chosen file's name, folder and type, the folder dialog the folder.
#include <gtest/gtest.h>

#include "../patcher/document_test_util.h"
#include "patcherview/patcherview_init.h"
#include "ui/dialogs/file_dialogs_testing.h"
#include "ui/windows/jwind.h"
#include "x11_session.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>

#include <filesystem>
#include <string>

using namespace dtest;

namespace {

constexpr kiv_uint32 kPng = KIV_FOURCC('P', 'N', 'G', ' ');

struct Shown {
    bool seen = false;
    std::string title, folder, name;
    int lists = 0; // 1: a.png, 2: a.txt
};

Shown shown()
{
    char title[600] = "", folder[600] = "", name[600] = "";
    Shown s;
    s.seen = kiv_dialogs_test_file_shown(title, folder, name, 600, &s.lists) != 0;
    s.title = title, s.folder = folder, s.name = name;
    return s;
}

struct OnScreenFileDialogs : DocTest {
    void *p = nullptr, *v = nullptr;
    void SetUp() override
    {
        DocTest::SetUp();
        ASSERT_TRUE(xsession::open());
        patcherview_classinit();
        jwind_setdisablequitonlastwindowclosed(1);
        dialog_suppress_set(0);
        // as the application's file types define it
        fileformat_define(".png", kPng, 0, S("imagefile"), nullptr);
    }
    // A document of one box in the folder and a view of it (windowless
    // unless a window is asked for).
    void open(const std::string &file, bool window)
    {
        folder.write(file, document_json({box_json("obj-1", "+ 1", 10, 10)}, {}));
        p = folder.load(file);
        ASSERT_NE(p, nullptr);
        kiv_atom a[2];
        atom_setobj(&a[0], p);
        atom_setsym(&a[1], S(""));
        v = object_new_typed(S("nobox"), S("patcherview"), window ? 1 : 2, a);
        ASSERT_NE(v, nullptr);
    }
    bool exists(const std::string &name) const { return std::filesystem::exists(folder.tmp.dir() + "/" + name); }
    void TearDown() override
    {
        saveas_promptset("");
        if (v)
            freeobject(v);
        if (p)
            freeobject(p);
        DocTest::TearDown();
    }
};

TEST_F(OnScreenFileDialogs, ANamelessExportShowsTheDialogAndWritesTheTypedNameCancelWritesNothing)
{
    open("shotdoc.kivpat", false);
    kiv_rect area{0, 0, 100, 60};
    saveas_promptset("Save the Picture");
    kiv_dialogs_test_file_next(1, "shot.png");
    EXPECT_EQ(patcherview_exportimage(v, "", 96, &area), 1);
    Shown s = shown();
    ASSERT_TRUE(s.seen);
    EXPECT_EQ(s.title, "Save the Picture");
    EXPECT_EQ(s.name, "shotdoc.png") << "the patcher's name, as a picture";
    EXPECT_EQ(s.folder, folder.tmp.dir()) << "the patcher's folder";
    EXPECT_EQ(s.lists, 1) << "pictures only";
    EXPECT_EQ(folder.bytes("shot.png").substr(1, 3), "PNG");
    EXPECT_FALSE(exists("shotdoc.png"));
    // typed without its extension: the type's is added
    kiv_dialogs_test_file_next(1, "bare");
    EXPECT_EQ(patcherview_exportimage(v, nullptr, 96, &area), 1);
    EXPECT_EQ(folder.bytes("bare.png").substr(1, 3), "PNG");
    // typed, then cancelled
    kiv_dialogs_test_file_next(0, "never.png");
    EXPECT_EQ(patcherview_exportimage(v, nullptr, 96, &area), 0);
    EXPECT_TRUE(shown().seen);
    EXPECT_FALSE(exists("never.png"));
    EXPECT_FALSE(exists("shotdoc.png"));
}

TEST_F(OnScreenFileDialogs, SaveAsInAPatchersWindowWritesTheTypedFileCancelWritesNothing)
{
    open("tune.kivpat", true);
    void *w = nullptr;
    object_method(v, S("getholder"), &w);
    ASSERT_NE(w, nullptr);
    saveasdialog_setdocumentfolderpref(1); // dialogs start in the document's folder
    kiv_dialogs_test_file_next(0, "lost.kivpat");
    EXPECT_EQ(intptr_t(object_method(w, S("saveas"))), -1) << "cancelled";
    Shown s = shown();
    ASSERT_TRUE(s.seen);
    EXPECT_EQ(s.name, "tune.kivpat");
    EXPECT_EQ(s.folder, folder.tmp.dir()) << "the document's folder";
    EXPECT_FALSE(exists("lost.kivpat"));
    kiv_dialogs_test_file_next(1, "tune2.kivpat");
    EXPECT_EQ(intptr_t(object_method(w, S("saveas"))), 0);
    EXPECT_TRUE(shown().seen);
    EXPECT_NE(folder.bytes("tune2.kivpat").find("\"patcher\""), std::string::npos);
    saveasdialog_setdocumentfolderpref(0);
    saveasdialog_pathset(0, 1);
}

TEST_F(OnScreenFileDialogs, TheOpenDialogGivesTheChosenFilesNameFolderAndType)
{
    folder.write("picture.png", "\x89PNG\r\n\x1a\n");
    folder.write("notes.txt", "text");
    saveasdialog_pathset(folder.id, 1);
    const kiv_uint32 types[1] = {kPng};
    struct Row {
        const char *typed;
        int confirm;
        kiv_err result;
        const char *name;
    } rows[] = {
        {"picture.png", 1, 0, "picture.png"},
        {"notes.txt", 0, -1, ""},
    };
    for (const Row &r : rows) {
        char name[KIV_FILENAME_MAX] = "";
        short path = 0;
        kiv_uint32 type = 0;
        kiv_dialogs_test_file_next(r.confirm, r.typed);
        EXPECT_EQ(open_dialog(name, &path, &type, types, 1) == 0 ? 0 : -1, r.result) << r.typed;
        const Shown s = shown();
        EXPECT_TRUE(s.seen);
        EXPECT_EQ(s.title, "Open");
        EXPECT_EQ(s.folder, folder.tmp.dir()) << "the start folder";
        EXPECT_EQ(s.lists, 1);
        EXPECT_STREQ(name, r.name);
        if (r.result == 0) {
            EXPECT_EQ(path, folder.id);
            EXPECT_EQ(type, kPng);
        }
    }
    // the folder dialog: its start folder, chosen as it stands
    short chosen = 0;
    kiv_dialogs_test_file_next(1, nullptr);
    EXPECT_EQ(getfolder(&chosen), 0);
    EXPECT_TRUE(shown().seen);
    EXPECT_EQ(chosen, folder.id);
    // suppressed: cancelled at once, nothing shown
    dialog_suppress_set(1);
    kiv_dialogs_test_file_next(1, "picture.png");
    char name[KIV_FILENAME_MAX] = "";
    short path = 0;
    EXPECT_NE(open_dialog(name, &path, nullptr, types, 1), 0);
    dialog_suppress_set(0);
    EXPECT_FALSE(xsession::run_until([] { return shown().seen; }, 300)) << "no dialog showed";
    kiv_dialogs_test_file_next(-1, nullptr);
    saveasdialog_pathset(0, 1);
}

} // namespace
