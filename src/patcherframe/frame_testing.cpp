// The tests' entry points into the patcher frame; see frame_testing.h.
#include "patcherframe/frame_testing.h"

#include "patcherframe/PatcherFrameComponent.h"
#include "patcherframe/frame_tabs.h"
#include "graphics/lookandfeel/program_lookandfeel.h"

#include <algorithm>
#include <map>
#include <vector>
#include <string>

using kiv::patcherframe::PatcherFrameComponent;

// State of one frame test, made by kiv_frame_test_new and deleted by kiv_frame_test_free. It owns
// the frame and the panel that kiv_frame_test_drawer puts into the drawer.
struct kiv_frame_test {
    std::unique_ptr<PatcherFrameComponent> frame;
    juce::Component panel;
    // per width: the bounds of each component the layout places
    std::map<int, std::vector<juce::Rectangle<int>>> recorded;
    // Borrowed pointers, filled once by the first kiv_frame_test_resizes. Entry k belongs to
    // rectangle k of every vector in recorded, so the order must not change after the first
    // recording.
    std::vector<juce::Component *> placed;
};

namespace {

// Builds a mouse event in c's own coordinates, with y fixed at 1. The press position travels along
// with each event, so a handler reads x - down_x as the distance dragged. A press or drag carries
// the left button, a release carries no button.
juce::MouseEvent mouse(juce::Component &c, float x, float down_x, bool down)
{
    juce::MouseInputSource src = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(src, {x, 1}, down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(), 1.0f,
                            0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, {down_x, 1}, now, 1, false);
}

} // namespace

kiv_frame_test *kiv_frame_test_new(void *view, int w, int h, int screen_right)
{
    auto *t = new kiv_frame_test;
    t->frame = std::make_unique<PatcherFrameComponent>(view);
    // Set before setBounds, so that a layout made by the first resize already works with the
    // test's screen area and not the real one.
    t->frame->setUsableAreaForTesting({0, 0, screen_right, 1024});
    t->frame->setBounds(0, 0, w, h);
    return t;
}

int kiv_frame_test_clickscreen(kiv_frame_test *t, void *caller, const int *flags, int *bounds, int *reached,
                               int *old_gone)
{
    // A SafePointer turns null when its component is deleted. Comparing plain addresses would not
    // do, since a new screen may get the old one's address. Without an earlier screen it is null
    // from the start, so old_gone then reads 1 too.
    juce::Component::SafePointer<juce::Component> old(t->frame->getClickScreen());
    if (caller && flags)
        t->frame->showClickScreen(caller, flags[0], flags[1], flags[2], flags[3]);
    kiv::patcherframe::PatcherFrameClickScreenComponent *c = t->frame->getClickScreen();
    // Without a click screen the out values stay untouched.
    if (!c)
        return 0;
    const juce::Rectangle<int> r = c->getBounds();
    if (bounds) {
        bounds[0] = r.getX();
        bounds[1] = r.getY();
        bounds[2] = r.getWidth();
        bounds[3] = r.getHeight();
    }
    if (reached) {
        // the toolkit finds components only in a visible tree
        const bool was = t->frame->isVisible();
        t->frame->setVisible(true);
        *reached = t->frame->getComponentAt(r.getCentre()) == c ? 1 : 0;
        // The visible flag goes back to what it was, so that the hit test leaves no trace for
        // later steps.
        t->frame->setVisible(was);
    }
    if (old_gone)
        *old_gone = old == nullptr && caller ? 1 : 0;
    return 1;
}

namespace {

// Searches depth first, c itself before its children, and gives the first text editor found. Null
// in gives null out, so the caller can pass the result of a missing find bar straight in.
juce::TextEditor *text_field_in(juce::Component *c)
{
    if (!c)
        return nullptr;
    if (auto *e = dynamic_cast<juce::TextEditor *>(c))
        return e;
    for (juce::Component *child : c->getChildren())
        if (juce::TextEditor *e = text_field_in(child))
            return e;
    return nullptr;
}

} // namespace

int kiv_frame_test_focus(void *frame, int step)
{
    // The pointer must have been a juce::Component * when it became void *, because a frame's
    // address may differ between its base classes. From there dynamic_cast finds the frame, or
    // gives null for another component or for null itself.
    auto *f = dynamic_cast<kiv::patcherframe::PatcherFrameComponent *>(static_cast<juce::Component *>(frame));
    if (!f)
        return -1;
    juce::TextEditor *field = text_field_in(f->findBarContainer() ? f->findBarContainer()->getBar() : nullptr);
    // A component can take the keyboard focus only while it is showing, so the bar is shown and
    // its slide settled before the field asks for it. Without a field, step 1 changes nothing and
    // just reads the focus.
    if (step == 1 && field) {
        f->showFindBar(true, "");
        f->settleAnimations();
        field->grabKeyboardFocus();
    } else if (step == 2) {
        juce::Component::unfocusAllComponents();
    } else if (step == 3) {
        f->getFocusContainer()->grabKeyboardFocus();
    }
    juce::Component *now = juce::Component::getCurrentlyFocusedComponent();
    void *pc = nullptr;
    if (void *view = f->getCurrentPatcherView())
        object_method(view, gensym("patchercomponent"), &pc);
    // The tests on now come first because pc may still be null: with no focus at all, null would
    // otherwise equal null and be answered as 2.
    return now && now == field ? 1 : now && now == static_cast<juce::Component *>(pc) ? 2 : 0;
}

int kiv_frame_test_frame_drawer(void *frame, void **content)
{
    auto *f = dynamic_cast<kiv::patcherframe::PatcherFrameComponent *>(static_cast<juce::Component *>(frame));
    if (!f)
        return -1;
    // The content is reported whether the drawer is open or not, so a closed drawer can give a
    // content together with the answer 0.
    if (content)
        *content = f->getDrawer() ? f->getDrawer()->getContentComponent() : nullptr;
    return f->isDrawerOpen() ? 1 : 0;
}

int kiv_frame_test_frame_tabs(void *frame, char *names, int size)
{
    auto *f = dynamic_cast<kiv::patcherframe::PatcherFrameComponent *>(static_cast<juce::Component *>(frame));
    if (!f)
        return -1;
    kiv::patcherframe::PatcherTabbedComponent *tabs = f->getTabs();
    // The names come from the tab set whenever there is one, even if the frame's content is
    // something else and the answer is 0. Without a tab set the caller gets an empty text.
    if (names && size > 0)
        juce::String(tabs ? tabs->getTabNames().joinIntoString(",") : "").copyToUTF8(names, size_t(size));
    return tabs && f->getContentComponent() == tabs ? tabs->getNumTabs() : 0;
}

int kiv_frame_test_frame_current_tab(void *frame)
{
    auto *f = dynamic_cast<PatcherFrameComponent *>(static_cast<juce::Component *>(frame));
    return f && f->getTabs() ? f->getTabs()->getCurrentTabIndex() : -1;
}

// An unknown key or a null frame answers 0 and writes nothing. Once an item is found, side and
// index are both written, so neither may be null.
int kiv_frame_test_find_toolbar_item(void *frame, const char *key, int *side, int *index)
{
    auto *f = dynamic_cast<PatcherFrameComponent *>(static_cast<juce::Component *>(frame));
    kiv::patcherframe::PatcherToolbarItemComponent *item = f ? f->findToolbarItem(gensym(key)) : nullptr;
    if (!item)
        return 0;
    kiv::patcherframe::PatcherToolbarComponent *toolbar = item->getPatcherToolbar();
    *side = toolbar->getSide();
    *index = -1;
    for (int i = 0; i < toolbar->getNumItems(); i++)
        if (toolbar->getItemComponent(i) == item)
            *index = i;
    return 1;
}

int kiv_frame_test_favoritesave(kiv_frame_test *t, int *shown)
{
    kiv::patcherframe::FavoriteSaveComponent *c = t->frame->getFavoriteSaveComponent();
    // Three conditions make the answer 1: the bar exists, it sits somewhere inside this frame, and
    // it names this same frame as its own.
    if (!c || !t->frame->isParentOf(c) || c->getFrame() != t->frame.get())
        return 0;
    if (shown)
        *shown = c->isVisible() ? 1 : 0;
    return 1;
}

void kiv_frame_test_peerstates(kiv_frame_test *t, int fullscreen, int maximised)
{
    t->frame->setPeerStatesForTesting(fullscreen, maximised);
}

void kiv_frame_test_free(kiv_frame_test *t)
{
    delete t;
}

void kiv_frame_test_bounds(kiv_frame_test *t, int *frame_wh, int *content)
{
    if (frame_wh) {
        frame_wh[0] = t->frame->getWidth();
        frame_wh[1] = t->frame->getHeight();
    }
    juce::Component *c = t->frame->getContentComponent();
    // A frame without content reports a rectangle of four zeros.
    const juce::Rectangle<int> r = c ? c->getBounds() : juce::Rectangle<int>();
    if (content) {
        content[0] = r.getX();
        content[1] = r.getY();
        content[2] = r.getWidth();
        content[3] = r.getHeight();
    }
}

void kiv_frame_test_drawer(kiv_frame_test *t, int open, int w)
{
    if (open) {
        // A drawer is first made by opening and closing it once, because its width has to be set
        // and stored before the opening that counts.
        if (!t->frame->getDrawer()) {
            t->frame->openDrawer(&t->panel);
            t->frame->closeDrawer();
        }
        t->frame->getDrawer()->setSize(w, t->frame->getDrawer()->getHeight());
        t->frame->getDrawer()->storeDrawerWidth();
        t->frame->openDrawer(&t->panel);
    } else {
        t->frame->closeDrawer();
    }
}

// Reads without changing anything. Without a drawer both widths are 0 and the answer is 0.
int kiv_frame_test_drawer_state(kiv_frame_test *t, int *w, int *saved)
{
    auto *d = t->frame->getDrawer();
    if (w)
        *w = d ? d->getWidth() : 0;
    if (saved)
        *saved = d ? d->getSavedWidth() : 0;
    return t->frame->isDrawerOpen() ? 1 : 0;
}

void kiv_frame_test_divider_drag(kiv_frame_test *t, int dx)
{
    auto *d = t->frame->getDivider();
    if (!d)
        return;
    // The press stays at x 1 in all three events. With dx 30 the drag and the release come at x
    // 31, which is 30 from the press.
    d->mouseDown(mouse(*d, 1, 1, true));
    d->mouseDrag(mouse(*d, 1.0f + float(dx), 1, true));
    d->mouseUp(mouse(*d, 1.0f + float(dx), 1, false));
}

void kiv_frame_test_slide(kiv_frame_test *t, int find, int show, int *ms, int *animating, int *y_settled)
{
    auto *c = find ? t->frame->findBarContainer() : t->frame->messageBarContainer();
    if (find)
        t->frame->showFindBar(show != 0, "text");
    else
        c->setShown(show != 0, kMessageBarSlideMs);
    auto &animator = juce::Desktop::getInstance().getAnimator();
    // The slide's time and the animating flag are read before the animation is cancelled, since
    // cancelling ends it. Cancelling with true moves the container to its final bounds, which
    // makes y the settled one.
    if (ms)
        *ms = c->lastSlideMs();
    if (animating)
        *animating = animator.isAnimating(c) ? 1 : 0;
    animator.cancelAnimation(c, true);
    if (y_settled)
        *y_settled = c->getY();
}

int kiv_frame_test_messagebar(kiv_frame_test *t, char *title, int size)
{
    t->frame->updateMessageBar();
    auto *c = t->frame->messageBarContainer();
    // Ends a slide at once at its final place, so the caller need not run the message loop.
    juce::Desktop::getInstance().getAnimator().cancelAnimation(c, true);
    if (title && size > 0) {
        title[0] = 0;
    }
    return c->isShown() ? 1 : 0;
}

void kiv_frame_test_toolbars(kiv_frame_test *t, const int *sizes)
{
    // Sides 0 and 1 lie horizontally and take their size as height, sides 2 and 3 stand vertically
    // and take it as width. The other dimension is left alone.
    for (int side = 0; side < 4; side++) {
        auto *tb = t->frame->getToolbar(side);
        tb->setItemCount(1);
        tb->setVisible(true);
        if (side <= 1)
            tb->setSize(tb->getWidth(), sizes[side]);
        else
            tb->setSize(sizes[side], tb->getHeight());
    }
    // Comes last, so that the mode change meets toolbars which already have their items,
    // visibility and sizes.
    t->frame->setToolbarMode(1, false);
}

void kiv_frame_test_resizes(kiv_frame_test *t, const int *widths, int n, int h, int plain)
{
    // The list is made on the first call and then kept. A drawer first opened after that is not in
    // it, so a test that wants the drawer measured opens it beforehand.
    if (t->placed.empty()) {
        for (int side = 0; side < 4; side++)
            t->placed.push_back(t->frame->getToolbar(side));
        t->placed.push_back(t->frame->findBarContainer());
        t->placed.push_back(t->frame->messageBarContainer());
        if (t->frame->getDrawer()) {
            t->placed.push_back(t->frame->getDrawer());
            t->placed.push_back(t->frame->getDivider());
        }
        if (juce::Component *c = t->frame->getContentComponent())
            t->placed.push_back(c);
        if (juce::Component *f = t->frame->getChildComponent(0))
            t->placed.push_back(f);
    }
    for (int i = 0; i < n; i++) {
        const int w = widths[i];
        if (!plain) {
            t->frame->setSize(w, h);
            continue;
        }
        // The first plain pass at a width runs the frame's layout once and records it, later ones
        // just replay the rectangles. With widths 800, 900, 800 the third step does no layout by
        // the frame. The key is the width alone, so the recorded rectangles belong to the height
        // given at that first pass.
        auto it = t->recorded.find(w);
        if (it == t->recorded.end()) {
            t->frame->setSize(w, h);
            std::vector<juce::Rectangle<int>> v;
            for (juce::Component *c : t->placed)
                v.push_back(c->getBounds());
            it = t->recorded.emplace(w, std::move(v)).first;
        }
        for (size_t k = 0; k < t->placed.size(); k++)
            t->placed[k]->setBounds(it->second[k]);
    }
}

struct kiv_frame_test_tabs {
    std::unique_ptr<kiv::patcherframe::PatcherTabbedComponent> tabs;
};

namespace {

// Answers the menus with 0, no choice, so that no real menu opens and waits for a click during a
// test.
int answer_nothing(const std::vector<FrameTabExtrasItem> &)
{
    return 0;
}

// The bar menu's one item as the test saw it, and its choice.
std::string g_bar_item;
// -1 means that no menu with exactly one item has come since the last reset.
int g_bar_ticked = -1;
// The menu answer is a plain function pointer and cannot carry state, so what it saw goes into the
// two globals above. A list of any other length than one resets them and chooses nothing.
int answer_bar_item(const std::vector<FrameTabExtrasItem> &items)
{
    g_bar_item = items.size() == 1 ? items[0].name : "";
    g_bar_ticked = items.size() == 1 ? int(items[0].ticked) : -1;
    return items.size() == 1 ? items[0].id : 0;
}

} // namespace

int kiv_frame_test_tabs_barmenu(kiv_frame_test_tabs *t, int press, char *item, int size)
{
    // Cleared first, so that a press which brings no menu cannot report the item of an earlier
    // call.
    g_bar_item.clear();
    g_bar_ticked = -1;
    kiv::patcherframe::PatcherTabbedComponent::setMenuAnswerForTesting(answer_bar_item);
    juce::TabbedButtonBar &bar = t->tabs->getTabbedButtonBar();
    juce::Component *target = press == 1 ? static_cast<juce::Component *>(&bar)
                              : bar.getNumTabs() > 0 ? static_cast<juce::Component *>(bar.getTabButton(0))
                                                     : nullptr;
    if (target) {
        // a right press as the toolkit hands it to the bar's listener
        const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {2.0f, 2.0f},
                                 juce::ModifierKeys::rightButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, target,
                                 target, juce::Time::getCurrentTime(), {2.0f, 2.0f}, juce::Time::getCurrentTime(), 1,
                                 false);
        t->tabs->getBarListenerForTesting()->mouseDown(e);
    }
    // The answer is shared by all tab sets, so the one that chooses nothing goes back in at once.
    // Otherwise a later menu would choose the item too.
    kiv::patcherframe::PatcherTabbedComponent::setMenuAnswerForTesting(answer_nothing);
    if (item && size > 0) {
        // copy adds no terminator, so one byte is kept for it. With size 5 four characters are
        // copied and item[4] becomes 0.
        const size_t k = std::min(g_bar_item.size(), size_t(size - 1));
        g_bar_item.copy(item, k);
        item[k] = 0;
    }
    return g_bar_ticked;
}

kiv_frame_test_tabs *kiv_frame_test_tabs_new(void *view, int w)
{
    auto *t = new kiv_frame_test_tabs;
    // Installed before the tab set exists, so that it is in force from the set's first moment.
    kiv::patcherframe::PatcherTabbedComponent::setMenuAnswerForTesting(answer_nothing);
    t->tabs = std::make_unique<kiv::patcherframe::PatcherTabbedComponent>(view);
    t->tabs->setBounds(0, 0, w, 200);
    return t;
}

void kiv_frame_test_tabs_free(kiv_frame_test_tabs *t)
{
    delete t;
    // Null takes the test answer away after the set is gone. The setting is static, so this also
    // reaches any other tab set still alive.
    kiv::patcherframe::PatcherTabbedComponent::setMenuAnswerForTesting(nullptr);
}

int kiv_frame_test_tabs_refresh(kiv_frame_test_tabs *t)
{
    t->tabs->refreshTabs();
    // Called by hand because a change of tabs does not change the component's size, and the bar
    // must be laid out again for the new tabs.
    t->tabs->resized();
    return t->tabs->getNumTabs();
}

// An index outside the tabs gives an empty name. The view is asked for with the index as it came.
void *kiv_frame_test_tabs_view(kiv_frame_test_tabs *t, int i, char *name, int size)
{
    if (name && size > 0) {
        const std::string n = i >= 0 && i < t->tabs->getNumTabs() ? t->tabs->getTabNames()[i].toStdString() : "";
        const size_t k = std::min(n.size(), size_t(size - 1));
        n.copy(name, k);
        name[k] = 0;
    }
    return t->tabs->getViewForTab(i);
}

int kiv_frame_test_tabs_current(kiv_frame_test_tabs *t)
{
    return t->tabs->getCurrentTabIndex();
}

int kiv_frame_test_tabs_click_extras(kiv_frame_test_tabs *t)
{
    juce::TabbedButtonBar &bar = t->tabs->getTabbedButtonBar();
    juce::Button *extras = nullptr;
    // Looks among the bar's children for a text button that is not a tab's button. Without one the
    // answer is -1 and nothing is clicked.
    for (juce::Component *c : bar.getChildren())
        if (auto *b = dynamic_cast<juce::TextButton *>(c); b && !dynamic_cast<juce::TabBarButton *>(c))
            extras = b;
    if (!extras)
        return -1;
    extras->triggerClick();
    // triggerClick only posts the click, so the loop must run for it to arrive. An answer of 1001
    // means one extras menu of the tab set and, on top, an open toolkit menu.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    // the toolkit's own extras menu, had it opened as well
    const bool toolkitMenu = juce::PopupMenu::dismissAllActiveMenus();
    return t->tabs->extrasMenusShown() + (toolkitMenu ? 1000 : 0);
}

int kiv_frame_test_synctabs(kiv_frame_test *t, int *ntabs, int *childindex)
{
    t->frame->syncTabs();
    juce::Component *c = t->frame->getContentComponent();
    if (ntabs)
        *ntabs = t->frame->getTabs() ? t->frame->getTabs()->getNumTabs() : 0;
    // The child index tells whether the new content took the old one's place in the stacking
    // order. It is -1 for a content without a parent.
    if (childindex)
        *childindex = c && c->getParentComponent() ? c->getParentComponent()->getIndexOfChildComponent(c) : -1;
    if (!c)
        return -1;
    return c == t->frame->getTabs() ? 1 : 0;
}

namespace {

int tab_pixels(kiv::patcherframe::PatcherTabbedComponent *tabs, int program_look, unsigned *px)
{
    if (!tabs || tabs->getNumTabs() < 2 || !px)
        return -1;
    if (program_look)
        tabs->setLookAndFeel(static_cast<juce::LookAndFeel *>(kiv_lookandfeel_seam()));
    juce::TabbedButtonBar &bar = tabs->getTabbedButtonBar();
    // Paints the tab set into an image, so the pixels can be read without a window on the screen.
    const juce::Image im = tabs->createComponentSnapshot(tabs->getLocalBounds(), false);
    const juce::Rectangle<int> b = bar.getBounds();
    px[0] = im.getPixelAt(b.getRight() - 3, b.getCentreY()).getARGB();
    const int current = tabs->getCurrentTabIndex();
    for (int k = 0; k < 2; k++) {
        // The second round takes a tab that is not current: tab 1 when the current one is 0,
        // otherwise tab 0.
        juce::TabBarButton *button = bar.getTabButton(k == 0 ? current : (current == 0 ? 1 : 0));
        // Button bounds are relative to the bar, while the image covers the whole tab set, so the
        // bar's position is added.
        const juce::Rectangle<int> r = button ? button->getBounds() + b.getPosition() : juce::Rectangle<int>();
        px[1 + k] = button ? im.getPixelAt(r.getX() + 4, r.getCentreY()).getARGB() : 0;
    }
    // Null lets the tab set inherit its look-and-feel again, so the next snapshot does not start
    // with the one set here.
    tabs->setLookAndFeel(nullptr);
    return 0;
}

} // namespace

int kiv_frame_test_tabpixels(kiv_frame_test *t, int program_look, unsigned *px)
{
    return tab_pixels(t->frame->getTabs(), program_look, px);
}

int kiv_frame_test_tabs_pixels(kiv_frame_test_tabs *t, int program_look, unsigned *px)
{
    return tab_pixels(t->tabs.get(), program_look, px);
}

void kiv_frame_test_onscreen(kiv_frame_test *t, int x, int y)
{
    t->frame->setTopLeftPosition(x, y);
    t->frame->addToDesktop(juce::ComponentPeer::windowIsTemporary);
    t->frame->setVisible(true);
    // Gives the native window time to open and the first messages time to be handled before the
    // test goes on.
    kiv_frame_test_run(100);
}

void kiv_frame_test_run(int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}
