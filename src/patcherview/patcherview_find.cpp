// Find in a patcher: the view's find state, the search its queue runs (once
// per pass of the main loop), stepping through the matches, selecting them,
// going into a subpatcher with matches, and the find bar's messages. The
// bar is the find component of the frame that shows the view.
#include "patcherview/patcherview.h"
#include "patcherview/PatcherComponent.h"
#include "patcherview/patcherview_window.h"
#include "patcherframe/PatcherFrameComponent.h"
#include "patcher/patcher_shared.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_jpopupmenu.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_translation.h>

#include "kernel/builtin.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace kiv::patcherview {

// Holds what one view knows between searches. The run_find function refills both lists from the
// text in the bar, and the button handlers read them later, when boxes may already have been
// deleted. The struct is created on first use through state() and deleted by free_find().
struct FindState {
    char active_unlocked = 0, active_locked = 0;
    // the matching boxes with their serials, and the subpatchers that hold
    // matches (unique id, count); kept until the next search
    std::vector<std::pair<void *, uint64_t>> matches;
    std::vector<std::pair<kiv_symbol *, kiv_atom_long>> subpatchers;
    // An index into the list that live_matches() returns, not into matches itself, so it can point
    // at a different box once some matches have died. It is -1 until the first step.
    long current = -1;
};

namespace {

kiv_symbol *S(const char *s) { return gensym(s); }

FindState &state(t_patcherview *v)
{
    // Created on demand, so a view that has never searched has a null find. Code that just wants
    // to look, such as live_matches() and m_find_active(), tests v->find itself and creates
    // nothing.
    if (!v->find)
        v->find = new FindState;
    return *v->find;
}

kiv::patcherframe::PatcherFrameComponent *frame(t_patcherview *v)
{
    // The cast gives null when the view has no frame or its frame is of another class, so callers
    // must test the result, as bar() does.
    return dynamic_cast<kiv::patcherframe::PatcherFrameComponent *>(frame_of(v));
}

kiv::graphics::FindComponent *bar(t_patcherview *v)
{
    auto *f = frame(v);
    return f ? f->getFindBar() : nullptr;
}

void *live_master(t_patcherview *v)
{
    return v->findmaster && object_islive(v->findmaster, v->findmaster_serial) ? v->findmaster : nullptr;
}

// The matches that are still boxes of this view's patcher.
std::vector<void *> live_matches(t_patcherview *v)
{
    // A stored pointer may outlive its box. The serial recorded by run_find() tells the original
    // box from a later object at the same address, and the patcher test drops a box that lives on
    // in another patcher. The order of matches is kept, which step() relies on.
    std::vector<void *> out;
    if (!v->find)
        return out;
    for (auto &[box, serial] : v->find->matches)
        if (object_islive(box, serial) && jbox_get_patcher(box) == v->patcher)
            out.push_back(box);
    return out;
}

void select_boxes(t_patcherview *v, const std::vector<void *> &boxes)
{
    // The selection goes through the view's "selectedboxes" attribute as a list of object atoms
    // and replaces the selection as a whole. An empty list would clear it, which is why step() and
    // m_findselectallclicked() return early when there are no matches.
    std::vector<kiv_atom> a(boxes.size());
    for (size_t i = 0; i < boxes.size(); i++)
        atom_setobj(&a[i], boxes[i]);
    object_attr_setvalueof(v, S("selectedboxes"), kiv_atom_long(a.size()), a.data());
    if (v->component)
        v->component->scrollToSelection(true);
}

const char *tr(const char *text)
{
    return str_tr(text);
}

// Opening the bar for the view, or for its find master when locked.
void open_bar(t_patcherview *v, const juce::String *text)
{
    auto *f = frame(v);
    if (!f || !f->getFindBar())
        return;
    void *target = v;
    if (v->locked) {
        void *m = live_master(v);
        if (!m || !zgetfn(m, S("showfind")) || !object_method(m, S("showfind")))
            return;
        target = m;
    }
    kiv::graphics::FindComponent *b = f->getFindBar();
    b->setShowSelectAll(object_method(target, S("find_enableselectall")) != nullptr);
    f->showFindBar(true, text ? *text : b->getSearchText());
    b->setOwner(target);
    b->focusSearchField(true);
    FindState &s = state(v);
    s.active_unlocked = 1;
    if (v->locked)
        s.active_locked = 1;
}

void step(t_patcherview *v, int by)
{
    // Dead matches are filtered out first, so i counts live boxes and the wrap uses their number
    // rather than the number found by the search.
    const std::vector<void *> boxes = live_matches(v);
    FindState &s = state(v);
    const long n = long(boxes.size());
    if (n == 0)
        return;
    // With three live matches and current at -1, a step of 1 gives 0 and selects the first box,
    // while a step of -1 gives -2 and wraps to 2, the last. From 2, a step of 1 gives 3 and wraps
    // to 0.
    long i = s.current + by;
    // The upper test also catches an index left over from a longer list: with current at 7 and
    // three boxes now, either direction lands on 0 instead of reading past the end.
    if (i >= n || (by > 0 && i < 0))
        i = 0;
    if (i < 0)
        i = n - 1;
    s.current = i;
    select_boxes(v, {boxes[size_t(i)]});
    if (v->component)
        v->component->grabKeyboardFocus();
}

// The rectangle covering the boxes in this view; false when it is empty.
bool cover(t_patcherview *v, const std::vector<void *> &boxes, kiv_rect &out)
{
    // The union is kept as edges, not as sizes. Boxes at (10, 10) of 20 x 20 and at (50, 5) of 10
    // x 10 give the edges 10, 5, 60, 30, and so a rectangle at (10, 5) of 50 x 25.
    bool any = false;
    double l = 0, t = 0, r = 0, b = 0;
    for (void *box : boxes) {
        kiv_rect x{};
        // A box without a rectangle in this view is passed over. The any flag lets the first
        // usable box set the edges; starting the minimum from zero would stretch the result to the
        // origin.
        if (jbox_get_rect_for_view(box, v, &x) != 0)
            continue;
        if (!any) {
            l = x.x, t = x.y, r = x.x + x.width, b = x.y + x.height;
            any = true;
        } else {
            l = std::min(l, x.x), t = std::min(t, x.y);
            r = std::max(r, x.x + x.width), b = std::max(b, x.y + x.height);
        }
    }
    out = kiv_rect{l, t, r - l, b - t};
    return any && out.width > 0 && out.height > 0;
}

// "tinge": boxes (box id symbols or objects in boxes), what to send them
// ("tingeaction"), and the flags scroll, animated and stay. A box that
// answers nonzero draws its own highlight.
void *tinge(t_patcherview *v, kiv_atom_long ac, kiv_atom *av, kiv_atom_long actc, kiv_atom *actv,
              kiv_atom_long scroll, kiv_atom_long animated, kiv_atom_long stay)
{
    // Collects the boxes that leave their highlight to the view, then draws one highlight over
    // their common rectangle. Entries that lead to no box of this patcher are skipped without
    // failing the rest.
    std::vector<void *> boxes;
    for (kiv_atom_long i = 0; i < ac && av; i++) {
        void *box = nullptr;
        if (av[i].type == KIV_A_SYM)
            box = jpatcher_getboxbyid(v->patcher, av[i].w.s);
        else if (av[i].type == KIV_A_OBJ && av[i].w.o && !object_isnogood(av[i].w.o)) {
            // The object may be a box of this patcher itself. Otherwise its box is looked up under
            // "#B", and the patcher test below then rejects a box that belongs elsewhere or a
            // lookup that found none.
            void *o = av[i].w.o;
            if (jbox_get_patcher(o) == v->patcher)
                box = o;
            else
                object_obex_lookup(o, S("#B"), &box);
        }
        if (!box || jbox_get_patcher(box) != v->patcher)
            continue;
        if (actc > 0 && actv && zgetfn(box, S("tingeaction"))) {
            kiv_atom rv;
            // The answer starts at zero, so a box that sets no return value counts as not having
            // drawn its own highlight and stays in the list.
            atom_setlong(&rv, 0);
            object_method_typed(box, S("tingeaction"), actc, actv, &rv);
            if (atom_getlong(&rv) != 0)
                continue;
        }
        boxes.push_back(box);
    }
    kiv_rect r{};
    // Nothing is drawn when the covered area is empty, which includes the case where every box
    // drew its own highlight.
    if (!v->component || !cover(v, boxes, r))
        return nullptr;
    void *answer = v->component->addTinge(r, scroll != 0, animated != 0, stay != 0);
    // The answer of addTinge() is passed on when scrolling was asked for; otherwise the caller
    // gets null even though a highlight was added.
    return scroll ? answer : nullptr;
}

// ---- the bar's messages ----

void *m_executefind(t_patcherview *v, kiv_symbol *text)
{
    if (v->locked)
        return nullptr;
    // The text has to reach the bar before the search is queued, because run_find() reads it from
    // the bar and knows nothing of this argument. A null symbol searches for the empty string,
    // which finds nothing.
    const juce::String t = juce::String::fromUTF8(text ? text->name : "");
    open_bar(v, &t);
    schedule_find(v);
    return nullptr;
}

void *m_schedule(t_patcherview *v)
{
    schedule_find(v);
    return nullptr;
}

void *m_findreturnkeypressed(t_patcherview *v)
{
    // This queues a fresh search, while the loop below works on the matches the previous one left.
    // Each match gets a highlight of its own; a single call with all of them would tinge one large
    // rectangle around them.
    schedule_find(v);
    for (void *box : live_matches(v)) {
        kiv_atom a;
        atom_setobj(&a, box);
        tinge(v, 1, &a, 0, nullptr, 1, 1, 0);
    }
    return nullptr;
}

void *m_findnextclicked(t_patcherview *v)
{
    step(v, 1);
    return nullptr;
}

void *m_findprevclicked(t_patcherview *v)
{
    step(v, -1);
    return nullptr;
}

void *m_findselectallclicked(t_patcherview *v)
{
    const std::vector<void *> boxes = live_matches(v);
    if (boxes.empty())
        return nullptr;
    select_boxes(v, boxes);
    if (!v->component)
        return nullptr;
    // Focus goes to the content when it is on screen, since a component that is not showing cannot
    // take keyboard focus; the view's component is the fallback.
    juce::Component *content = v->component->content.get();
    if (content && content->isShowing())
        content->grabKeyboardFocus();
    else
        v->component->grabKeyboardFocus();
    return nullptr;
}

void *m_findresults1clicked(t_patcherview *, double, double)
{
    return nullptr;
}

// The view of the subpatcher's tab when this view's frame shows the
// subpatcher on a tab, that tab then selected; else null.
void *tab_view_selected(t_patcherview *v, void *subpatcher)
{
    auto *f = frame(v);
    kiv::patcherframe::PatcherTabbedComponent *tabs = f ? f->getTabs() : nullptr;
    if (!tabs)
        return nullptr;
    // The first tab whose view shows the subpatcher wins. When there is none, the current tab
    // stays as it was and the caller opens a window instead.
    for (int i = 0; i < tabs->getNumTabs(); i++) {
        void *tv = tabs->getViewForTab(i);
        if (t_patcherview *t = view_cast(tv); t && t->patcher == subpatcher) {
            tabs->setCurrentTabIndex(i);
            return tv;
        }
    }
    return nullptr;
}

// Into a subpatcher with matches: its own view (a tab of this frame, else
// its window), unlocked, searching for the same text.
void *m_findresults2clicked(t_patcherview *v, double x, double y)
{
    if (!v->find || v->find->subpatchers.empty())
        return nullptr;
    const auto subs = v->find->subpatchers; // a modal menu may run the queue
    size_t pick = 0;
    if (subs.size() > 1) {
        kiv_jpopupmenu *menu = jpopupmenu_create();
        for (size_t i = 0; i < subs.size(); i++) {
            // The search stored ids, not pointers, so a subpatcher closed since then gives null
            // here. It is still listed, under the name of its id, so the item numbers stay in step
            // with subs.
            void *sp = patcher_fromid(subs[i].first);
            char *label = nullptr;
            if (sp)
                jpatcher_getdisplaylabel(sp, &label);
            char text[512];
            std::snprintf(text, sizeof text, "%s (%lld match%s)", label ? label : subs[i].first->name,
                          static_cast<long long>(subs[i].second), subs[i].second == 1 ? "" : "es");
            // The label is allocated for this call and has to be released after its text is copied
            // into the item.
            if (label)
                sysmem_freeptr(label);
            jpopupmenu_additem(menu, kiv_atom_long(i + 1), text, nullptr, 0, 0, nullptr);
        }
        // Items are numbered from 1, so choosing the second one returns 2 and picks subs[1]. An
        // answer outside 1 to subs.size(), such as 0, leaves everything as it is.
        const kiv_atom_long chosen = jpopupmenu_popup(menu, kiv_pt{std::round(x), std::round(y)}, 0);
        jpopupmenu_destroy(menu);
        if (chosen < 1 || size_t(chosen) > subs.size())
            return nullptr;
        pick = size_t(chosen - 1);
    }
    // The view may have been freed while the menu was open, so it is checked again before it is
    // used.
    if (!view_cast(v))
        return nullptr;
    void *sp = patcher_fromid(subs[pick].first);
    if (!sp)
        return nullptr;
    // Read before the tab or window changes, because the search text belongs to this view's bar
    // and the subpatcher's view may have a bar of its own.
    const juce::String text = bar(v) ? bar(v)->getSearchText() : juce::String();
    void *view = tab_view_selected(v, sp);
    if (!view) {
        object_method(sp, S("vis"));
        view = jpatcher_get_firstview(sp);
    }
    if (!view || object_isnogood(view))
        return nullptr;
    if (t_patcherview *sv = view_cast(view)) {
        // Unlocking comes first: m_executefind() returns at once for a locked view, and the search
        // would never be queued.
        set_locked(sv, 0);
        m_executefind(sv, gensym(text.toRawUTF8()));
    }
    return nullptr;
}

void *m_finddoneclicked(t_patcherview *v)
{
    FindState &s = state(v);
    s.active_unlocked = 0;
    if (v->locked)
        s.active_locked = 0;
    if (auto *f = frame(v); f && f->getFindBar())
        f->showFindBar(false, f->getFindBar()->getSearchText());
    return nullptr;
}

void *answer(long n)
{
    // Methods return void *, so small integers travel inside the pointer value; callers must
    // convert them back and never follow them.
    return reinterpret_cast<void *>(kiv_ptr_int(n));
}

void *m_find_active(t_patcherview *v)
{
    if (!v->find)
        return answer(0);
    return answer(v->locked ? v->find->active_locked : v->find->active_unlocked);
}

void *m_find_enableselectall(t_patcherview *)
{
    return answer(1);
}

void *m_getfindtext(t_patcherview *v, char **out)
{
    if (!out)
        return nullptr;
    // The caller receives a new copy and has to free it with sysmem_freeptr(). Without a bar it is
    // an empty string, not null; *out is null if the allocation fails.
    const std::string t = bar(v) ? bar(v)->getSearchText().toStdString() : std::string();
    *out = static_cast<char *>(sysmem_newptr(kiv_atom_long(t.size() + 1)));
    if (*out)
        std::memcpy(*out, t.c_str(), t.size() + 1);
    return nullptr;
}

void *m_setfindtext(t_patcherview *v, const char *text)
{
    if (auto *b = bar(v))
        if (juce::TextEditor *e = b->searchField().getTextEditor())
            e->setText(juce::String::fromUTF8(text ? text : ""), false);
    return nullptr;
}

void *m_getfindflags(t_patcherview *v)
{
    auto *b = bar(v);
    return answer(b ? b->getFindFlags() : 65535);
}

void *m_setfindflags(t_patcherview *v, kiv_atom_long flags)
{
    if (auto *b = bar(v))
        b->setFindFlags(int(flags));
    return nullptr;
}

void *m_setfindresult1text(t_patcherview *v, const char *text)
{
    if (auto *b = bar(v)) {
        b->setTopResultsText(juce::String::fromUTF8(text ? text : ""));
        b->repaint();
    }
    return nullptr;
}

void *m_setfindresult2text(t_patcherview *v, const char *text)
{
    if (auto *b = bar(v)) {
        b->setSubpatcherResultsText(juce::String::fromUTF8(text ? text : ""));
        b->repaint();
    }
    return nullptr;
}

void *m_setfindenablement(t_patcherview *v, kiv_atom_long on)
{
    if (auto *b = bar(v))
        b->setResultButtonsEnabled(on != 0);
    return nullptr;
}

} // namespace

// The search of the view's queue.
void run_find(t_patcherview *v)
{
    // The view is checked again because the search runs later than the request. A locked view
    // keeps the results of its last search.
    if (!view_cast(v) || v->locked)
        return;
    kiv::graphics::FindComponent *b = bar(v);
    FindState &s = state(v);
    // Cleared before the bar and the text are looked at, so an empty search field also drops the
    // old matches, and the labels then read as no matches.
    s.matches.clear();
    s.subpatchers.clear();
    const std::string text = b ? b->getSearchText().toStdString() : std::string();
    const kiv_atom_long flags = b ? b->getFindFlags() : 65535;
    kiv_atom_long count = 0, subcount = 0;
    kiv_atom *matches = nullptr, *subs = nullptr;
    // The patcher's "find" fills in the counts and two arrays. They start as zero and null, so a
    // skipped call, or one that sets nothing, leaves the loops below with nothing to do.
    if (b && !text.empty()) // nothing to search for: no walk of the boxes
        object_method(v->patcher, S("find"), const_cast<char *>(text.c_str()),
                      reinterpret_cast<void *>(kiv_ptr_int(flags)), &count, &matches, &subcount, &subs);
    for (kiv_atom_long i = 0; i < count && matches; i++)
        if (void *box = atom_getobj(&matches[i]))
            s.matches.emplace_back(box, object_serial(box));
    // The array holds pairs, so subcount is half its length: entry 1 has its id at index 2 and its
    // number of matches at index 3.
    for (kiv_atom_long i = 0; i < subcount && subs; i++)
        if (kiv_symbol *id = atom_getsym(&subs[2 * i]))
            s.subpatchers.emplace_back(id, atom_getlong(&subs[2 * i + 1]));
    // Both arrays belong to this function once "find" returns. They are freed before the test for
    // the bar, so that the early return cannot leak them.
    if (matches)
        sysmem_freeptr(matches);
    if (subs)
        sysmem_freeptr(subs);
    if (!b)
        return;
    const long n = long(s.matches.size());
    b->setResultButtonsEnabled(n > 0);
    char first[128], second[128] = "";
    std::snprintf(first, sizeof first, "%ld %s", n, tr(n == 1 ? "match" : "matches"));
    // One subpatcher shows its number of matches, several show how many subpatchers there are: a
    // single entry with 4 gives "(4 in a subpatcher)", entries with 4 and 2 give "(2 subpatchers
    // have matches)". With none, second stays empty and wipes the old label.
    if (s.subpatchers.size() == 1)
        snprintf_tr(second, sizeof second, "(%lld in a subpatcher)", static_cast<long long>(s.subpatchers[0].second));
    else if (s.subpatchers.size() > 1)
        snprintf_tr(second, sizeof second, "(%ld subpatchers have matches)", long(s.subpatchers.size()));
    b->setTopResultsText(juce::String::fromUTF8(first));
    b->setSubpatcherResultsText(juce::String::fromUTF8(second));
    b->repaint();
}

void free_find(t_patcherview *v)
{
    delete v->find;
    // Reset so that a later call of state() makes a new struct instead of using the deleted one.
    v->find = nullptr;
}

kiv_err findmaster_set(t_patcherview *v, void *, kiv_atom_long ac, kiv_atom *av)
{
    // An empty list or an object that is no longer good clears the master. The serial is stored
    // with the pointer, so that a later check can notice that the object has gone.
    void *m = ac > 0 && av ? atom_getobj(av) : nullptr;
    v->findmaster = m && !object_isnogood(m) ? m : nullptr;
    v->findmaster_serial = v->findmaster ? object_serial(v->findmaster) : 0;
    return 0;
}

void add_find_methods(kiv_class *c)
{
    struct Method {
        const char *name;
        kiv_method fn;
        int type;
    } methods[] = {
        {"executefind", kmeth(m_executefind), KIV_A_SYM},
        {"updatefind", kmeth(m_schedule), 0},
        {"findtextchanged", kmeth(m_schedule), 0},
        {"findreturnkeypressed", kmeth(m_findreturnkeypressed), 0},
        {"findnextclicked", kmeth(m_findnextclicked), 0},
        {"findprevclicked", kmeth(m_findprevclicked), 0},
        {"findselectallclicked", kmeth(m_findselectallclicked), 0},
        {"findresults1clicked", kmeth(m_findresults1clicked), KIV_A_CANT},
        {"findresults2clicked", kmeth(m_findresults2clicked), KIV_A_CANT},
        {"finddoneclicked", kmeth(m_finddoneclicked), 0},
        {"find_active", kmeth(m_find_active), KIV_A_CANT},
        {"find_enableselectall", kmeth(m_find_enableselectall), KIV_A_CANT},
        {"getfindtext", kmeth(m_getfindtext), KIV_A_CANT},
        {"setfindtext", kmeth(m_setfindtext), KIV_A_CANT},
        {"getfindflags", kmeth(m_getfindflags), KIV_A_CANT},
        {"setfindflags", kmeth(m_setfindflags), KIV_A_CANT},
        {"setfindresult1text", kmeth(m_setfindresult1text), KIV_A_CANT},
        {"setfindresult2text", kmeth(m_setfindresult2text), KIV_A_CANT},
        {"setfindenablement", kmeth(m_setfindenablement), KIV_A_CANT},
        {"tinge", kmeth(tinge), KIV_A_CANT},
    };
    // For an entry of type 0 that value itself ends the argument list, and the method takes no
    // arguments.
    for (const Method &m : methods)
        class_addmethod(c, m.fn, m.name, m.type, 0);
}

} // namespace kiv::patcherview

// ---- for the tests ----

// Gives a view with no window a frame of its own (freed with the view).
extern "C" KIV_EXPORT void *kiv_patcherview_test_give_frame(void *view)
{
    t_patcherview *v = kiv::patcherview::view_cast(view);
    if (!v)
        return nullptr;
    // An existing frame is kept, so repeated calls return the same one.
    if (!v->framecomponent)
        v->framecomponent = new kiv::patcherframe::PatcherFrameComponent(v);
    return v->framecomponent;
}

// The find bar's two labels, whether its result buttons are enabled and
// whether it is shown; 0 without a bar.
extern "C" KIV_EXPORT int kiv_patcherview_test_find_bar(void *view, char *top, char *sub, int size, int *enabled,
                                                        int *shown)
{
    t_patcherview *v = kiv::patcherview::view_cast(view);
    auto *f = v ? dynamic_cast<kiv::patcherframe::PatcherFrameComponent *>(kiv::patcherview::frame_of(v)) : nullptr;
    kiv::graphics::FindComponent *b = f ? f->getFindBar() : nullptr;
    if (!b)
        return 0;
    if (top && size > 0)
        std::snprintf(top, size_t(size), "%s", b->topResults().getText().toRawUTF8());
    if (sub && size > 0)
        std::snprintf(sub, size_t(size), "%s", b->subpatcherResults().getText().toRawUTF8());
    // The next button stands for the whole group, which run_find() enables and disables together.
    if (enabled)
        *enabled = b->nextButton().isEnabled() ? 1 : 0;
    if (shown)
        *shown = f->findBarContainer() && f->findBarContainer()->isShown() ? 1 : 0;
    return 1;
}
