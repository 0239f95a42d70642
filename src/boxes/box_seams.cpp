// Stand-ins for what the box layer asks of the font layer and the views: a
// fixed-metric text measurer, a factor of 1.0 for old font sizes, no
// visible views, no group frames, drops with no menu, and the
// kernel's clocks for the animators. See box_seams.h.
#include "boxes/box_seams.h"

#include <kiv/kiv_clock.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_systhread.h>
#include <kiv/kiv_systime.h>

#include <algorithm>
#include <cstring>

namespace kiv::boxes {

namespace {

// Characters of UTF-8 text (continuation bytes do not count).
size_t chars(const char *s, size_t n)
{
    size_t c = 0;
    // The top two bits of a continuation byte are 10, so masking with 0xC0 leaves 0x80. The bytes
    // C3 A9 (one accented letter) therefore count as 1.
    for (size_t i = 0; i < n; i++)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            c++;
    return c;
}

FixedMetricMeasurer g_fixed;
TextMeasurer *g_measurer = &g_fixed;

class UnitFontMetrics final : public FontMetrics {
public:
    double height_to_points(const FontSpec &) override { return 1.0; }
};
UnitFontMetrics g_unit;
FontMetrics *g_fontmetrics = &g_unit;

// No window shows a patcher yet.
class NoViews final : public BoxViews {
public:
    long visible_views(void *) override { return 0; }
    void request_redraw(void *patcher) override { jpatcher_redrawsoon(patcher); }
};
NoViews g_noviews;
BoxViews *g_views = &g_noviews;


} // namespace

// Size 12 gives a width of 6 and a height of 14.4; measure builds all its results from these two
// numbers.
void FixedMetricMeasurer::charsize(const FontSpec &font, double *width, double *height)
{
    *width = font.size * 0.5;
    *height = font.size * 1.2;
}

// Fills each line word by word and keeps the widest. At size 10 a character is 5 wide: "one two
// three" wrapped at 30 breaks before "two" (7 characters need 35) and before "three" (9 need 45),
// giving 3 lines, width 25 and height 36.
void FixedMetricMeasurer::measure(const FontSpec &font, const char *text, double wrap, double *width,
                                  double *height, long *lines)
{
    double cw = 0, lh = 0;
    charsize(font, &cw, &lh);
    if (!text)
        text = "";
    long n = 0;
    double widest = 0;
    const char *p = text;
    for (;;) {
        // one paragraph up to a line feed
        const char *end = std::strchr(p, '\n');
        size_t plen = end ? size_t(end - p) : std::strlen(p);
        size_t line = 0; // characters on the current line
        bool any = false;
        // The bound is <= so that an empty paragraph still gets one pass with an empty word, and a
        // trailing blank yields a last empty word that adds the blank's width if it fits.
        for (size_t i = 0; i <= plen;) {
            size_t j = i;
            while (j < plen && p[j] != ' ')
                j++;
            size_t word = chars(p + i, j - i);
            // A flag is needed because line can be 0 after a leading blank: the first word is
            // taken without a width test, and later ones pay for the blank before them.
            if (!any) {
                line = word;
                any = true;
            } else if (double(line + 1 + word) * cw <= wrap) {
                line += 1 + word;
            } else {
                // The line is closed without the blank at the break, which adds to neither line's
                // width.
                widest = std::max(widest, double(line) * cw);
                n++;
                line = word;
            }
            i = j + 1;
        }
        // The paragraph's last line is still open here. A text ending in a line feed goes round
        // once more and counts an empty line, so "a" plus a line feed has 2 lines.
        widest = std::max(widest, double(line) * cw);
        n++;
        if (!end)
            break;
        p = end + 1;
    }
    *width = widest;
    *height = double(n) * lh;
    *lines = n;
}

TextMeasurer &text_measurer()
{
    return *g_measurer;
}

void set_text_measurer(TextMeasurer *m)
{
    // Only the pointer is kept, so the caller's object must outlive its installation; the other
    // setters here work the same way.
    g_measurer = m ? m : &g_fixed;
}

FontMetrics &font_metrics()
{
    return *g_fontmetrics;
}

void set_font_metrics(FontMetrics *m)
{
    g_fontmetrics = m ? m : &g_unit;
}

BoxViews &box_views()
{
    return *g_views;
}

void set_box_views(BoxViews *v)
{
    g_views = v ? v : &g_noviews;
}

bool box_views_none()
{
    // Compares identity, not behaviour: an installed object that reports 0 visible views still
    // makes this false.
    return g_views == &g_noviews;
}

namespace {

class NoTinge final : public BoxTinge {
public:
    void tinge(void *, kiv_atom_long, void **, int) override {}
};
NoTinge g_notinge;
BoxTinge *g_tinge = &g_notinge;

} // namespace

BoxTinge &box_tinge()
{
    return *g_tinge;
}

void set_box_tinge(BoxTinge *t)
{
    g_tinge = t ? t : &g_notinge;
}

namespace {

class NoSources final : public CompletionSources {
public:
    // All three outputs are written, so a caller never reads stale pointers or has arrays to free.
    void namespace_names(void *, kiv_symbol *, const char *, kiv_atom_long, kiv_atom_long *count, kiv_symbol ***names,
                         kiv_symbol ***kinds) override
    {
        *count = 0;
        *names = *kinds = nullptr;
    }
    std::vector<std::pair<kiv_symbol *, kiv_atom_long>> history(kiv_symbol *, const char *) override { return {}; }
    void history_add(kiv_symbol *, kiv_symbol *, kiv_symbol *) override {}
};
NoSources g_nosources;
CompletionSources *g_sources = &g_nosources;

} // namespace

CompletionSources &completion_sources()
{
    return *g_sources;
}

void set_completion_sources(CompletionSources *c)
{
    g_sources = c ? c : &g_nosources;
}

namespace {

GroupFrames g_noframes;
GroupFrames *g_frames = &g_noframes;

} // namespace

GroupFrames &group_frames()
{
    return *g_frames;
}

void set_group_frames(GroupFrames *f)
{
    g_frames = f ? f : &g_noframes;
}


namespace {

// A clock; off the main thread it hands the tick to a queue element.
struct KernelTimer {
    void (*tick)(void *);
    void *arg;
    kiv_clock *clock;
    kiv_qelem *qelem;
};

// Clock callback: ticks at once on the main thread, else leaves the tick to kernel_timer_queued.
void kernel_timer_fired(void *x)
{
    auto *t = static_cast<KernelTimer *>(x);
    if (systhread_ismainthread())
        t->tick(t->arg);
    else
        qelem_set(t->qelem);
}

void kernel_timer_queued(void *x)
{
    auto *t = static_cast<KernelTimer *>(x);
    t->tick(t->arg);
}

class ClockAnimatorTimer final : public AnimatorTimer {
public:
    double now_ms() override { return systimer_gettime_precise(); }
    void *make(void *owner, void (*tick)(void *), void *arg) override
    {
        // The record comes first because the clock and the queue element both take it as their
        // callback argument.
        auto *t = new KernelTimer{tick, arg, nullptr, nullptr};
        t->clock = clock_new_withscheduler(t, kernel_timer_fired, scheduler_fromobject(owner));
        t->qelem = qelem_new(t, kernel_timer_queued);
        return t;
    }
    void set(void *timer, double ms) override { clock_fdelay2(static_cast<KernelTimer *>(timer)->clock, ms, 0.0); }
    void free(void *timer) override
    {
        auto *t = static_cast<KernelTimer *>(timer);
        // The clock goes first, since its callback uses the queue element; the record goes last,
        // since both callbacks read it.
        if (t->clock)
            clock_free(t->clock);
        if (t->qelem)
            qelem_free(t->qelem);
        delete t;
    }
};

ClockAnimatorTimer g_clocktimer;
AnimatorTimer *g_timer = &g_clocktimer;

class NoDropChoice final : public DropChoice {
public:
    bool alt_held() override { return false; }
    void raise_first_window() override {}
    // Item ids start at 1, so 0 reads as a dismissed menu.
    int choose(const std::vector<DropChoiceItem> &, int, int) override { return 0; }
};

NoDropChoice g_nochoice;
DropChoice *g_choice = &g_nochoice;

} // namespace

AnimatorTimer &animator_timer()
{
    return *g_timer;
}

void set_animator_timer(AnimatorTimer *t)
{
    // Handles belong to the implementation that made them: set and free cast them to its own
    // record, so a timer must not be passed to a different one after a swap.
    g_timer = t ? t : &g_clocktimer;
}

DropChoice &drop_choice()
{
    return *g_choice;
}

void set_drop_choice(DropChoice *c)
{
    g_choice = c ? c : &g_nochoice;
}

namespace {
BoxContextMenu g_contextmenu = nullptr;
} // namespace

BoxContextMenu box_contextmenu()
{
    return g_contextmenu;
}

void set_box_contextmenu(BoxContextMenu fn)
{
    g_contextmenu = fn;
}

} // namespace kiv::boxes
