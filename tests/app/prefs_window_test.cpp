// The preferences window's side of the receiver: the inspector's answers,
// the settings folder shown through the "workspace" stand-in, and the
// preference editors' submenu and its opening.
#include "app_test_util.h"

#include <kiv/kiv_callforms.h>
#include <kiv/kiv_geometry.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_sysmenu.h>

#include "app/prefs/prefs_window.h"
#include "kiv_test_tempdir.h"
#include "../../outside/workspace/workspace_standin.h"

#include <cstdlib>
#include <string>

namespace {

using namespace apptest;

TEST(PrefsWindow, TheInspectorsAnswers)
{
    kivtest::ensure_kernel();
    kiv_rect r{};
    // The rectangle comes back through the pointer, so r starts zeroed and a message that did
    // nothing would fail both size checks.
    object_method(app(), S("inspector_rect"), &r);
    EXPECT_EQ(r.width, 640);
    EXPECT_EQ(r.height, 360);
    EXPECT_EQ(static_cast<kiv_symbol *>(object_method(app(), S("inspector_title"))), S("Preferences"));
    EXPECT_EQ(static_cast<kiv_symbol *>(object_method(app(), S("inspector_clueclass"))), S("kiv"));
    EXPECT_EQ(static_cast<kiv_symbol *>(object_method(app(), S("inspector_toolbarid"))), S("preferenceswindow"));
    kiv_symbol *f[3] = {nullptr, nullptr, nullptr};
    // The three outputs receive names of attributes, not a font, a size and a face themselves.
    object_method(app(), S("inspector_fontattr"), &f[0], &f[1], &f[2]);
    EXPECT_EQ(f[0], S("default_fontname"));
    EXPECT_EQ(f[1], S("default_fontsize"));
    EXPECT_EQ(f[2], S("default_fontface"));
    // The message's untyped result carries a plain number, so it is cast back from a pointer
    // before comparing.
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(app(), S("command_enable"), S("showprefsfolder"))), 1);
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(app(), S("command_enable"), S("other"))), 0);
    kiv_atom rv{};
    object_method_typed(app(), S("inspector_getcommontabname"), 0, nullptr, &rv);
    EXPECT_EQ(atom_getsym(&rv), S("Patching"));
}

TEST(PrefsWindow, TheSettingsFolderIsShownByTheWorkspace)
{
    kivtest::ensure_kernel();
    if (class_getifloaded(S("nobox"), S("workspace")) && workspace_standin_classinit() != 0)
        GTEST_SKIP() << "another \"workspace\" class is registered in this process";
    workspace_standin_classinit();
    // a settings folder of the test's own, whatever earlier tests left
    kivtest::TempDir t("kivprefsfolder");
    const char *was = std::getenv("XDG_CONFIG_HOME");
    // The text is copied because setenv may invalidate what getenv returned; afterwards the old
    // pointer is tested for null but not read.
    const std::string saved = was ? was : "";
    setenv("XDG_CONFIG_HOME", t.dir().c_str(), 1);
    kiv_atom rv{};
    object_method_typed(app(), S("showprefsfolder"), 0, nullptr, &rv);
    const std::string last = kiv_workspace_test_last();
    EXPECT_EQ(last, "revealinfinder " + t.dir() + "/Kiv");
    if (was)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

TEST(PrefsWindow, EditorsLeaveAudioStatusOutAndOpenByItem)
{
    kivtest::ensure_kernel();
    prefeditors_test_forget();
    kivtest::ConsoleMark m;
    send("editor", "x 4400 0"); // before any menu was built
    // The console shows the command number in hexadecimal: 4400 is 4096 + 304, which is 0x1130.
    EXPECT_EQ(m.lines(), std::vector<std::string>({"prefeditors_fromcmd cmd 1130"}));
    kivtest::TempDir t("kivprefeditors");
    t.write("Colors.kivpat", "{ \"patcher\": { \"boxes\": [], \"lines\": [] } }");
    t.write("Audio Status.kivpat", "{ \"patcher\": { \"boxes\": [], \"lines\": [] } }");
    prefeditors_test_setfolder(t.id());
    jmenu_init();
    kiv_jcommand *c = jcommand_new(S("editors_testcmd"), S("Editors"), S("editors_nobody"), nullptr, nullptr, nullptr,
                                   nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                   nullptr);
    kiv_jmenu *menu = jmenu_new(S("editors_testmenu"), S("E"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                0, 0, 0, nullptr);
    prefeditors_listmenu(menu, c);
    // The folder holds two patcher files and one becomes an item, the other being Audio Status.
    ASSERT_EQ(jmenu_getitemcount(menu), 1);
    char text[KIV_SYSMENU_TEXTMAX] = {0};
    sysmenu_gettext(jmenu_getnative(menu), 1, text);
    EXPECT_EQ(std::string(text).find("Audio Status"), std::string::npos) << text;
    // Items count from 1. The command number is read back from the native item, so this opens the
    // editor by the same number a menu choice would carry.
    void *x = prefeditors_fromcmd(sysmenu_cmdid_get(jmenu_getnative(menu), 1));
    ASSERT_NE(x, nullptr);
    freeobject(x);
    freeobject(menu);
    // The editors' folder and menu records outlast the test body, so they are dropped here as they
    // were at the start.
    prefeditors_test_forget();
}

} // namespace
