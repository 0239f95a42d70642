// The title, month miniature and autosave controls: each shows one piece of
// state of the window's patcher and acts on it with a click.
#include "ui/toolbarcontrols/calendar_seams.h"
#include "ui/toolbarcontrols/state_controls.h"
#include "ui/toolbarcontrols/toolbar_control.h"
#include "ui/toolbarcontrols/toolbarcontrols.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_patcher.h>

#include "graphics/widgets/check_box.h"
#include "kernel/builtin.h"

#include <cmath>

namespace kiv::toolbar {
namespace {

// Pairs a small registered object with a JUCE component for each of three toolbar controls: the
// object takes messages and holds attachments, the component draws and takes clicks. Creating a
// component stores it in its object, which is how later notifications find what to refresh. The
// title and autosave objects follow other objects by attachment and drop a pointer once its sender
// reports "free"; the calendar attaches to nothing and reads its state as it paints. Clicks go
// from component to object as a message, and from there to the popup or the owner. The class init
// functions must run first, because allocation uses the class pointers they set.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// ---- the title ----

struct Title {
    // Has to stay the first member: the framework casts the object pointer straight to
    // ToolbarControlObject when it stores the component.
    ToolbarControlObject c;
    void *patcher;
};

kiv_class *g_title = nullptr;

class ToolbarTitleComponent final : public ToolbarControlComponent {
public:
    using ToolbarControlComponent::ToolbarControlComponent;

    void paint(juce::Graphics &g) override
    {
        // Each paint starts a new record, so title_draws reports the latest paint and not a
        // growing list.
        draws.clear();
        const juce::Font bold = interfaceFont("Bold", 16.0f), light = interfaceFont("Light", 16.0f);
        juce::Colour on, off;
        getTextColours(on, off);
        void *view = currentView();
        const bool focus = view && object_method(view, S("hasfocus")) != nullptr;
        g.setColour(focus ? on : off);
        kiv_symbol *t = view ? object_attr_getsym(view, S("title")) : nullptr;
        const juce::String text = juce::String::fromUTF8(t ? t->name : "");
        // The first blank stays with the bold part so that its measured width includes the gap:
        // "My Patch 2" gives "My " in bold and "Patch 2" in light. With no blank both strings are
        // the whole title, and the second != first test below stops it being drawn twice.
        const int blank = text.indexOfChar(' ');
        const juce::String first = blank < 0 ? text : text.substring(0, blank + 1);
        const juce::String second = blank < 0 ? text : text.substring(blank + 1);
        const int w = getWidth(), h = getHeight();
        g.setFont(bold);
        g.drawText(first, juce::Rectangle<int>(4, 0, w - 4, h), juce::Justification::centredLeft, true);
        draws.push_back({first, bold.getTypefaceName()});
        // Rounding up keeps the light part clear of the bold one: a bold width of 41.3 gives x2 =
        // 4 + 42 = 46. The light part is dropped unless at least 6 pixels remain to its right.
        const int x2 = 4 + int(std::ceil(bold.getStringWidthFloat(first)));
        if (x2 < w - 5 && second != first) {
            g.setFont(light);
            g.drawText(second, juce::Rectangle<int>(x2, 0, w - x2, h), juce::Justification::centredLeft, true);
            draws.push_back({second, light.getTypefaceName()});
        }
    }

    std::vector<TitleDraw> draws;
};

void *title_new(void *item, void *definition)
{
    auto *x = reinterpret_cast<Title *>(control_alloc(g_title, item, definition));
    // Null means "not attached"; title_free and title_createcomponent both test it before they
    // detach.
    if (x)
        x->patcher = nullptr;
    return x;
}

void title_free(Title *x)
{
    if (x->patcher)
        object_detach_byptr(x, x->patcher);
}

void *title_createcomponent(Title *x, void *slot)
{
    auto *c = new ToolbarTitleComponent(x->c.item, x, x->c.definition);
    control_store_component(x, c, slot);
    void *view = x->c.item ? x->c.item->currentPatcherView() : nullptr;
    // Lets go of the patcher from an earlier call before taking the current one, so the object
    // follows one patcher at a time.
    if (x->patcher)
        object_detach_byptr(x, x->patcher);
    x->patcher = view ? patcherview_get_patcher(view) : nullptr;
    // A failed attach clears the pointer, so a non-null patcher means there is an attachment to
    // undo.
    if (x->patcher && object_attach_byptr_register(x, x->patcher, S("nobox")) != 0)
        x->patcher = nullptr;
    return c;
}

void *title_notify(Title *x, kiv_symbol *, kiv_symbol *msg, void *sender, void *data)
{
    // Other attribute changes are ignored. No title text is passed along, since paint reads it
    // again from the view.
    if (sender == x->patcher && msg == S("attr_modified") && modifiedName(data) == S("title"))
        if (auto *c = dynamic_cast<ToolbarControlComponent *>(x->c.component))
            c->requestRepaint();
    // The patcher is going away; forgetting it here keeps title_free from detaching from a dead
    // object.
    if (sender == x->patcher && msg == S("free"))
        x->patcher = nullptr;
    return nullptr;
}

// ---- the month miniature ----

kiv_class *g_calendar = nullptr;

class ToolbarCalendarComponent final : public ToolbarControlComponent {
public:
    using ToolbarControlComponent::ToolbarControlComponent;

    void mouseDown(const juce::MouseEvent &e) override
    {
        if (isPopupMenuClick(e) || e.mods.isAltDown())
            return;
        // Goes through the object's "clicked" method, which toggles the popup. The repaint follows
        // it because the colour of the day cells depends on whether the popup is open.
        object_method(object_, S("clicked"));
        requestRepaint();
    }

    void paint(juce::Graphics &g) override
    {
        const int cx = getWidth() / 2, cy = getHeight() / 2;
        kiv_datetime today{};
        calendar_today(&today);
        int first = 0, days = 0;
        calendar_monthtable(today.year, today.month, &first, &days);
        const int firstday = calendar_firstdayofweek();
        juce::Colour on, off;
        getTextColours(on, off);
        const juce::Colour cell = calendar_popup_isopen(currentView()) ? on : off;
        // This faded colour stays in use when the window is inactive or the status is neither 1
        // nor 2.
        juce::Colour todayColour = on.withAlpha(0.8f);
        if (windowActive()) {
            const int status = calendar_todaystatus();
            if (status == 2)
                todayColour = themeColour("calendar_success");
            else if (status == 1)
                todayColour = themeColour("lesson_step_circle");
        }
        // Day cells are 2 by 3 pixels on a 3 by 4 pitch, so seven columns span 20 pixels around
        // the centre. In a 40 by 30 component, column 2 of row 1 lands at x = 20 - 10 + 6 = 16 and
        // y = 15 - 9 + 4 = 10. Rows count from 0, and a day past the sixth row ends the loop.
        for (int d = 1; d <= days; d++) {
            int c = 0, r = 0;
            calendar_cell(first, firstday, d, &c, &r);
            if (r > 5)
                break;
            g.setColour(d == today.day ? todayColour : cell);
            g.fillRect(cx - 10 + 3 * c, cy - 9 + 4 * r, 2, 3);
        }
    }
};

void *calendar_new(void *item, void *definition)
{
    return control_alloc(g_calendar, item, definition);
}

// Nothing to release: this control has just the shared fields and makes no attachments.
void calendar_free(ToolbarControlObject *) {}

void *calendar_createcomponent(ToolbarControlObject *x, void *slot)
{
    auto *c = new ToolbarCalendarComponent(x->item, x, x->definition);
    control_store_component(x, c, slot);
    return c;
}

void *calendar_clicked(ToolbarControlObject *x)
{
    void *view = x->item ? x->item->currentPatcherView() : nullptr;
    // The toggle's result travels back as an integer packed in the pointer return value.
    return reinterpret_cast<void *>(kiv_ptr_int(calendar_popup_toggle(view)));
}

// ---- the autosave check box ----

struct Autosave {
    ToolbarControlObject c;
    // The view and its owner are attached separately, and each pointer is non-null just while its
    // attachment stands. The view is watched for a change of owner, the owner for a change of the
    // autosave state.
    void *view;
    void *owner;
};

kiv_class *g_autosave = nullptr;

class ToolbarAutosavesnapshotComponent final : public ToolbarControlComponent, public juce::Button::Listener {
public:
    ToolbarAutosavesnapshotComponent(ToolbarControlHost *item, void *object, kiv_jcontrol *definition)
        : ToolbarControlComponent(item, object, definition),
          box_(std::make_unique<kiv::graphics::CheckBoxToggleButton>("Autosave Snapshot"))
    {
        box_->addListener(this);
        box_->setWantsKeyboardFocus(false);
        // The button flips its own state before it calls its listeners, so buttonClicked reads the
        // new value, not the old one.
        box_->setClickingTogglesState(true);
        box_->setTriggeredOnMouseDown(true);
        box_->colourName = S("kivwindow_posttext");
        box_->setFont(interfaceFont("Light", 14.0f));
        addAndMakeVisible(box_.get());
    }

    // Runs while box_ still exists; members are destroyed after this body.
    ~ToolbarAutosavesnapshotComponent() override { box_->removeListener(this); }

    void resized() override { box_->setBounds(getLocalBounds().reduced(2)); }

    void buttonClicked(juce::Button *) override
    {
        // The state is sent to the object, not to the owner directly, because the object is what
        // tracks the current owner.
        object_method(object_, S("setstate"), reinterpret_cast<void *>(kiv_ptr_int(box_->getToggleState() ? 1 : 0)));
    }

    juce::ToggleButton *box() const { return box_.get(); }

private:
    std::unique_ptr<kiv::graphics::CheckBoxToggleButton> box_;
};

void refreshState(Autosave *x)
{
    if (!x->owner)
        return;
    // The reply is a number carried in a pointer, so non-null means on.
    const bool on = object_method(x->owner, S("getautosavesnapshotstate")) != nullptr;
    // dontSendNotification keeps this refresh from calling buttonClicked, which would send the
    // state straight back to the owner it came from.
    if (auto *c = dynamic_cast<ToolbarAutosavesnapshotComponent *>(x->c.component))
        c->box()->setToggleState(on, juce::dontSendNotification);
}

// Moves the owner attachment to the view's present owner. The old one is detached first, and a
// view without an owner leaves x->owner null.
void bindOwner(Autosave *x, void *view)
{
    if (x->owner)
        object_detach_byptr(x, x->owner);
    x->owner = view ? object_attr_getobj(view, S("owner")) : nullptr;
    if (x->owner) {
        if (object_attach_byptr_register(x, x->owner, S("nobox")) != 0)
            x->owner = nullptr;
        // Also reached after a failed attach, where refreshState returns at once because the owner
        // is null.
        refreshState(x);
    }
}

void *autosave_new(void *item, void *definition)
{
    auto *x = reinterpret_cast<Autosave *>(control_alloc(g_autosave, item, definition));
    if (x)
        x->view = x->owner = nullptr;
    return x;
}

void autosave_free(Autosave *x)
{
    if (x->view)
        object_detach_byptr(x, x->view);
    if (x->owner)
        object_detach_byptr(x, x->owner);
}

void *autosave_createcomponent(Autosave *x, void *slot)
{
    auto *c = new ToolbarAutosavesnapshotComponent(x->c.item, x, x->c.definition);
    // Must come before bindOwner, whose refreshState finds the check box through the stored
    // component.
    control_store_component(x, c, slot);
    void *view = x->c.item ? x->c.item->currentPatcherView() : nullptr;
    // The view is remembered only if the attach worked, so autosave_free never detaches from a
    // view it was not attached to.
    if (view && object_attach_byptr_register(x, view, S("nobox")) == 0) {
        x->view = view;
        if (object_attr_getobj(view, S("owner")))
            bindOwner(x, view);
    }
    return c;
}

void *autosave_notify(Autosave *x, kiv_symbol *, kiv_symbol *msg, void *sender, void *data)
{
    if (x->view && sender == x->view) {
        // The view got another owner, so the attachment moves and the box is refreshed from the
        // new one.
        if (msg == S("attr_modified") && modifiedName(data) == S("owner"))
            bindOwner(x, x->view);
        else if (msg == S("free"))
            x->view = nullptr;
    } else if (x->owner && sender == x->owner) {
        // The owner announces a change without its value; refreshState asks for it.
        if (msg == S("updateautosavesnapshotstate"))
            refreshState(x);
        else if (msg == S("free"))
            x->owner = nullptr;
    }
    return nullptr;
}

void *autosave_setstate(Autosave *x, kiv_atom_long on)
{
    // Without an owner the click changes the box alone and no state is sent.
    if (x->owner)
        object_method(x->owner, S("setautosavesnapshotstate"), reinterpret_cast<void *>(kiv_ptr_int(on)));
    return nullptr;
}

} // namespace

std::vector<TitleDraw> title_draws(juce::Component *c)
{
    // A null pointer or a component of another class fails the cast and gives an empty list.
    auto *t = dynamic_cast<ToolbarTitleComponent *>(c);
    return t ? t->draws : std::vector<TitleDraw>{};
}

juce::ToggleButton *autosave_box(juce::Component *c)
{
    auto *a = dynamic_cast<ToolbarAutosavesnapshotComponent *>(c);
    return a ? a->box() : nullptr;
}

} // namespace kiv::toolbar

using namespace kiv::toolbar;

extern "C" KIV_EXPORT kiv_err toolbartitle_classinit(void)
{
    // Makes repeated calls harmless: the class is built once and later calls report success.
    if (g_title)
        return 0;
    kiv_class *c = control_class_new("toolbartitle", kmeth(title_new), kmeth(title_free), sizeof(Title),
                                     {{"createcomponent", kmeth(title_createcomponent)}, {"notify", kmeth(title_notify)}});
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    class_register(gensym("nobox"), c);
    // Set only after creation succeeded, so a call that ran out of memory can be repeated.
    g_title = c;
    return 0;
}

extern "C" KIV_EXPORT kiv_err toolbarcalendar_classinit(void)
{
    if (g_calendar)
        return 0;
    kiv_class *c =
        control_class_new("toolbarcalendar", kmeth(calendar_new), kmeth(calendar_free), sizeof(ToolbarControlObject),
                          {{"createcomponent", kmeth(calendar_createcomponent)}, {"clicked", kmeth(calendar_clicked)}});
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    class_register(gensym("nobox"), c);
    g_calendar = c;
    return 0;
}

extern "C" KIV_EXPORT kiv_err toolbarautosavesnapshot_classinit(void)
{
    if (g_autosave)
        return 0;
    // The size must be that of the whole Autosave struct, since object_alloc gets nothing but the
    // class to go by.
    kiv_class *c = control_class_new("toolbarautosavesnapshot", kmeth(autosave_new), kmeth(autosave_free),
                                     sizeof(Autosave),
                                     {{"createcomponent", kmeth(autosave_createcomponent)},
                                      {"notify", kmeth(autosave_notify)},
                                      {"setstate", kmeth(autosave_setstate)}});
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    class_register(gensym("nobox"), c);
    g_autosave = c;
    return 0;
}
