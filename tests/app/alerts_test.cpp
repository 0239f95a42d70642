// Alert dialogs as callers see them: the buttons each call shows, the close
// box answering Cancel, bounded messages cut on a character boundary, the
// printed alert without a display, and notices from worker threads.
#include "app_test_util.h"

#include <kiv/kiv_alert.h>
#include <kiv/kiv_sched.h>

#include "app/startup/alert_private.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

struct Seen {
    std::vector<kiv_alert_record> records;
    int answer = 1;
};

int answer(const kiv_alert_record *r, void *arg)
{
    auto *s = static_cast<Seen *>(arg);
    s->records.push_back(*r);
    return s->answer;
}

class Alerts : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        alert_setanswerer(answer, &seen);
    }
    void TearDown() override { alert_setanswerer(nullptr, nullptr); }
    int buttons(size_t i) const
    {
        int n = 0;
        for (const char *b : {seen.records[i].button[0], seen.records[i].button[1], seen.records[i].button[2]})
            n += b[0] ? 1 : 0;
        return n;
    }
    Seen seen;
};

bool valid_utf8(const char *s)
{
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(s); *p;) {
        int len = *p < 0x80 ? 1 : (*p >> 5) == 6 ? 2 : (*p >> 4) == 14 ? 3 : (*p >> 3) == 30 ? 4 : 0;
        if (!len)
            return false;
        for (int i = 1; i < len; i++)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += len;
    }
    return true;
}

TEST_F(Alerts, EachCallShowsItsButtonsAndAnswersTheOneChosen)
{
    seen.answer = 2;
    EXPECT_EQ(advise("Replace %s?", "a.txt"), 2);
    EXPECT_STREQ(seen.records[0].message, "Replace a.txt?");
    EXPECT_STREQ(seen.records[0].button[0], "Yes");
    EXPECT_STREQ(seen.records[0].button[2], "Cancel");
    EXPECT_EQ(wind_advise(nullptr, "Save?"), 2);
    EXPECT_STREQ(seen.records[1].button[0], "&Save");
    EXPECT_STREQ(seen.records[1].button[1], "Do&n't Save");
    EXPECT_EQ(buttons(1), 3);
    // the next dialog alone loses its third button
    wind_nocancel();
    wind_advise(nullptr, "Save?");
    EXPECT_EQ(buttons(2), 2);
    wind_advise(nullptr, "Save?");
    EXPECT_EQ(buttons(3), 3);
    // hidden buttons, and an explanation passed through
    seen.answer = 1;
    EXPECT_EQ(advise_explain("Only this", "why", "OK", nullptr, ""), 1);
    EXPECT_EQ(buttons(4), 1);
    EXPECT_STREQ(seen.records[4].explanation, "why");
}

TEST_F(Alerts, TheCloseBoxAnswersCancelAndABoxWithoutCancelHasNone)
{
    seen.answer = KIV_ALERT_CLOSEBOX;
    EXPECT_EQ(wind_advise(nullptr, "Save changes?"), 3); // never "don't save"
    EXPECT_EQ(advise("Again?"), 3);
    // no close box without the third button: the first (safe) answer
    wind_nocancel();
    EXPECT_EQ(wind_advise(nullptr, "Save changes?"), 1);
    // an answer naming a hidden button is no answer either
    seen.answer = 3;
    wind_nocancel();
    EXPECT_EQ(wind_advise(nullptr, "Save changes?"), 1);
}

TEST_F(Alerts, LongMessagesAreCutToTheirFieldOnACharacterBoundary)
{
    std::string wide;
    for (int i = 0; i < 400; i++)
        wide += "\xC3\xA9"; // two bytes each
    for (const std::string &lead : {std::string(""), std::string("x")}) {
        seen.records.clear();
        advise("%s%s", lead.c_str(), wide.c_str());
        wind_advise(nullptr, "%s%s", lead.c_str(), wide.c_str());
        ouchstring("%s%s", lead.c_str(), wide.c_str());
        ASSERT_EQ(seen.records.size(), 3u);
        for (int i = 0; i < 2; i++) {
            const size_t n = std::strlen(seen.records[i].message);
            EXPECT_LE(n, 511u);
            EXPECT_GE(n, 510u);
            EXPECT_TRUE(valid_utf8(seen.records[i].message)) << lead;
        }
        EXPECT_LE(std::strlen(seen.records[2].message), 255u);
        EXPECT_TRUE(valid_utf8(seen.records[2].message));
    }
    advise(nullptr);
    EXPECT_STREQ(seen.records.back().message, "");
}

TEST_F(Alerts, WithoutADisplayAnAlertPrintsAndAnswersCancel)
{
    alert_setanswerer(nullptr, nullptr);
    const char *display = std::getenv("DISPLAY");
    const std::string kept = display ? display : "";
    unsetenv("DISPLAY");
    kivtest::ConsoleMark mark;
    EXPECT_EQ(wind_advise(nullptr, "Save changes to \"%s\"?", "a.kivpat"), 3);
    EXPECT_EQ(mark.count("Save changes to \"a.kivpat\"?"), 1);
    if (!kept.empty())
        setenv("DISPLAY", kept.c_str(), 1);
}

TEST_F(Alerts, TwoNoticesFromAWorkerShowOneAlertTheFirst)
{
    std::thread worker([] {
        ouchstring("first %d", 1);
        ouchstring("second %d", 2);
    });
    worker.join();
    EXPECT_TRUE(seen.records.empty()); // handed over, not shown on the worker
    for (int i = 0; i < 400 && seen.records.empty(); i++)
        mainthread_pump_run(5);
    for (int i = 0; i < 20; i++)
        mainthread_pump_run(5); // nothing more arrives
    ASSERT_EQ(seen.records.size(), 1u);
    EXPECT_STREQ(seen.records[0].message, "first 1");
    EXPECT_STREQ(seen.records[0].button[0], "OK");
    // once shown, the next worker notice goes through again
    std::thread([] { ouchstring("third"); }).join();
    for (int i = 0; i < 400 && seen.records.size() < 2; i++)
        mainthread_pump_run(5);
    ASSERT_EQ(seen.records.size(), 2u);
    EXPECT_STREQ(seen.records[1].message, "third");
}

// Each button of the toolkit's box is keyed by the letter after its "&"
// (Cancel keeps Escape).
TEST(AlertKeys, EachButtonIsKeyedByTheLetterAfterItsAmpersand)
{
    const struct {
        const char *text;
        int key;
    } cases[] = {{"&Save", 's'}, {"Do&n't Save", 'n'}, {"Cancel", 0}, {"end&", 0}, {"", 0}, {nullptr, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(alert_buttonkey(c.text), c.key) << (c.text ? c.text : "(null)");
}

} // namespace
