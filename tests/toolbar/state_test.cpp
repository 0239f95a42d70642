// The title, month miniature and autosave controls.
#include "toolbar_test_util.h"

#include <cstring>

using namespace toolbartest;

namespace {

// Gives the text runs of the last paint, one per line, as text, a bar and the font name. The local
// buffer is copied into the returned string.
std::string draws(kiv_toolbar_test_host *h)
{
    char t[512];
    kiv_toolbar_test_title_draws(h, t, sizeof t);
    return t;
}

// An owner of a view's autosave state, logging what it is sent.
struct AutosaveOwner {
    kiv_object ob;
    // What owner_get answers. owner_set stores here too, so a later read gives back what the
    // control sent; a test may also change it behind the control's back.
    kiv_atom_long state;
    std::vector<std::string> *log;
};

void *owner_get(AutosaveOwner *x)
{
    x->log->push_back("get");
    return reinterpret_cast<void *>(kiv_ptr_int(x->state));
}

void *owner_set(AutosaveOwner *x, kiv_atom_long v)
{
    x->log->push_back("setautosavesnapshotstate " + std::to_string(v));
    x->state = v;
    return nullptr;
}

// Registers the two messages by which the control reads and writes the state. Each one leaves a
// different log entry, so a test can tell a read from a write.
kiv_class *owner_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("gtest_autosave_owner", nullptr, nullptr, sizeof(AutosaveOwner), nullptr, 0);
        class_addmethod(k, kmeth(owner_get), "getautosavesnapshotstate", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(owner_set), "setautosavesnapshotstate", KIV_A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

} // namespace

TEST(Title, TheFirstWordWithItsBlankIsBoldTheRestLight)
{
    start();
    struct Row {
        const char *title, *expected;
    };
    // Only the first blank splits the title: "a b c" gives "a " and "b c". A title without a blank
    // is all bold, and an empty one still makes one bold draw with no text.
    const Row rows[] = {{"Hello World", "Hello |Lato Bold\nWorld|Lato Light"},
                        {"Solo", "Solo|Lato Bold"},
                        {"a b c", "a |Lato Bold\nb c|Lato Light"},
                        {"", "|Lato Bold"}};
    for (const Row &r : rows) {
        Control c("toolbartitle", 200, 24);
        object_attr_setsym(c.view, S("title"), S(r.title));
        // The paint has to come before draws(), which reports what painting drew.
        Painted p(c.host, 200, 24);
        EXPECT_EQ(draws(c.host), r.expected) << r.title;
    }
    // a narrow control draws the first part only
    Control c("toolbartitle", 30, 24);
    object_attr_setsym(c.view, S("title"), S("Hello World"));
    Painted p(c.host, 30, 24);
    EXPECT_EQ(draws(c.host), "Hello |Lato Bold");
}

TEST(Title, ItsPatchersTitleChangeRepaintsIt)
{
    start();
    Control c("toolbartitle");
    // Compared as a difference, because creating the control may already have caused repaints. One
    // title change must add exactly one.
    const int before = kiv_toolbar_test_repaints(c.host);
    object_attr_setsym(c.patcher, S("title"), S("Renamed"));
    EXPECT_EQ(kiv_toolbar_test_repaints(c.host), before + 1);
}

TEST(Calendar, TheFirstColumnFollowsTheFirstDayOfTheWeek)
{
    start();
    // March 2026 starts on a Sunday, April 2026 on a Wednesday
    struct Row {
        int year, month, day, firstday, column, row;
    };
    // A firstday of 1 starts the week on Sunday and 2 on Monday. 31 March 2026 with Sunday first
    // lies 30 cells after the start: 30 % 7 is column 2 and 30 / 7 is row 4. 2 March with Monday
    // first has 6 empty cells and one day before it, so 7 cells: column 0, row 1.
    const Row rows[] = {{2026, 3, 1, 2, 6, 0}, {2026, 3, 1, 1, 0, 0}, {2026, 3, 2, 2, 0, 1},
                        {2026, 3, 31, 1, 2, 4}, {2026, 4, 1, 1, 3, 0}, {2026, 4, 1, 2, 2, 0},
                        {2026, 3, 1, 7, 0, 0}};
    for (const Row &r : rows) {
        // -1 is no valid cell, so a call that fills in nothing fails the checks.
        int col = -1, row = -1;
        kiv_toolbar_test_calendar_cell(r.year, r.month, r.day, r.firstday, &col, &row);
        EXPECT_EQ(col, r.column) << r.year << "-" << r.month << "-" << r.day << " first " << r.firstday;
        EXPECT_EQ(row, r.row) << r.year << "-" << r.month << "-" << r.day << " first " << r.firstday;
    }
}

TEST(Calendar, TheMiniatureMarksTodayInItsCell)
{
    start();
    for (int firstday : {1, 2}) {
        // Fixes today's date, so that the picture does not depend on the day the test runs.
        kiv_toolbar_test_calendar_set(2026, 3, 1, firstday);
        Control c("toolbarcalendar", 40, 40);
        Painted p(c.host, 40, 40);
        // cells are 2 x 3 at (cx - 10 + 3c, cy - 9 + 4r); the 1st is today
        const int col = firstday == 2 ? 6 : 0;
        // With Monday first the 1st is in column 6, so the pixel read is (28, 11); with Sunday
        // first it is (10, 11).
        const kiv_uint32 today = p.at(20 - 10 + 3 * col, 20 - 9);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(double((today >> shift) & 0xFF), double((kEnabledOn >> shift) & 0xFF), 2.0) << firstday;
        // Today is drawn in the "on" colour at 0.8 opacity, an alpha of 204. The small tolerances
        // here and above allow for rounding to 8 bits.
        EXPECT_NEAR(double(today >> 24), 0.8 * 255, 1.5) << firstday;
        const int other = firstday == 2 ? 0 : 6; // the 2nd's column: Monday first puts it in row 1
        // With Monday first this is row 1, pixel (10, 15), the 2nd; with Sunday first it is (28,
        // 11), the 7th. Neither is today, so the colour is opaque and can be compared exactly.
        EXPECT_EQ(p.at(20 - 10 + 3 * other, 20 - 9 + 4 * (firstday == 2 ? 1 : 0)), kEnabledOff) << firstday;
    }
    // The date is shared by the whole process, so it is put back to zeros for the tests that
    // follow.
    kiv_toolbar_test_calendar_set(0, 0, 0, 0);
}

TEST(Autosave, TheBoxSendsItsStateAndAnUpdateRereadsWithoutSending)
{
    start();
    Control c(nullptr, 160, 24);
    std::vector<std::string> log;
    auto *owner = static_cast<AutosaveOwner *>(object_alloc(owner_class()));
    owner->state = 0;
    owner->log = &log;
    object_attr_setobj(c.view, S("owner"), owner);
    // Created after the owner is set, so the first read already goes to it: one "get" and no
    // write.
    kiv_toolbar_test_control(c.host, "toolbarautosavesnapshot");
    EXPECT_EQ(log, std::vector<std::string>{"get"});
    EXPECT_EQ(kiv_toolbar_test_autosave_state(c.host), 0);
    log.clear();
    kiv_toolbar_test_autosave_click(c.host);
    EXPECT_EQ(log, std::vector<std::string>{"setautosavesnapshotstate 1"});
    EXPECT_EQ(kiv_toolbar_test_autosave_state(c.host), 1);
    log.clear();
    // Changed without telling the control, so the 0 expected below can only come from reading
    // again after the notification. Sending at that point would overwrite the owner's new state
    // with the old one.
    owner->state = 0;
    object_notify(owner, S("updateautosavesnapshotstate"), nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"get"}); // re-read, nothing sent
    EXPECT_EQ(kiv_toolbar_test_autosave_state(c.host), 0);
    // a new owner of the view is bound and read
    log.clear();
    auto *second = static_cast<AutosaveOwner *>(object_alloc(owner_class()));
    second->state = 1;
    second->log = &log;
    // The first owner is at 0 by now, so reading 1 proves that the control asked the second one.
    object_attr_setobj(c.view, S("owner"), second);
    EXPECT_EQ(log, std::vector<std::string>{"get"});
    EXPECT_EQ(kiv_toolbar_test_autosave_state(c.host), 1);
    // The control goes before both owners, and a fresh host takes its place for Control's
    // destructor to free.
    kiv_toolbar_test_host_free(c.host);
    c.host = kiv_toolbar_test_host_new(c.view, 1, 10, 10);
    freeobject(owner);
    freeobject(second);
}
