// A patcher toolbar's item button: a command, a menu or a control, its
// recoloured icon and glow, its caption, the long press, the drag-out and
// the item's menu.
#include "patcherframe/frame_toolbar.h"

#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jpopupmenu.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_receiver.h>
#include <kiv/kiv_symbol.h>

#include "boxes/jdrag.h"
#include "graphics/svg/SvgColourRemap.h"
#include "patcherframe/PatcherFrameComponent.h"
#include "ui/menus/interface.h"

namespace kiv::patcherframe {

namespace {

// Turns one toolbar definition into a button backed by a menu, a command or a control, and runs
// its painting, caption, mouse gestures and popup. The constructor tries the three in that order,
// and the pointer it finds steers the later branches. A press passes through mouseDown, perhaps
// the long-press timer, then mouseUp; the toolkit's click ends in clicked(), which opens the menu
// or invokes the command. The view and its window are looked up at the time of an action, not
// kept. Since a popup or a command may destroy the button or its toolbar, both are watched through
// SafePointers across such calls.
kiv_symbol *S(const char *s) { return gensym(s); }

juce::Colour theme(const char *name) { return kiv::toolbar::themeColour(name); }

// A null object, a missing attribute and an empty name all come back as nullptr, so callers may
// pass a null command_ and need a single test.
kiv_symbol *sym_attr(void *o, const char *name)
{
    kiv_symbol *s = o ? object_attr_getsym(o, S(name)) : nullptr;
    return s && s->name[0] ? s : nullptr;
}

juce::String text_of(kiv_symbol *s) { return s ? juce::String::fromUTF8(s->name) : juce::String(); }

kiv_uint32 argb(juce::Colour c) { return c.getARGB(); }

} // namespace

// A definition that yields no menu, command or control leaves the three pointers null: the button
// then has no icon and an empty caption, and a click merely posts a message.
PatcherToolbarItemComponent::PatcherToolbarItemComponent(PatcherToolbarComponent *toolbar, int id,
                                                         kiv_toolbaritem *definition)
    : juce::ToolbarItemComponent(id, {}, true), definition_(definition), toolbar_(toolbar)
{
    // the component id is the command's name (a menu's default command)
    setComponentID(text_of(toolbaritem_getname(definition)));
    kiv_symbol *icon = nullptr, *downicon = nullptr;
    if ((menu_ = toolbaritem_getmenu(definition))) {
        icon = sym_attr(menu_, "icon");
        downicon = sym_attr(menu_, "downicon");
        toggles_ = true;
        // With flag 4 set the menu belongs to the long press, so a click has to wait for the
        // release; with it clear the press itself triggers the click and opens the menu.
        setTriggeredOnMouseDown((object_attr_getlong(menu_, S("flags")) & 4) == 0);
    } else if ((command_ = toolbaritem_getcommand(definition))) {
        icon = sym_attr(command_, "icon");
        downicon = sym_attr(command_, "downicon");
        const uint32_t flags = commandFlags();
        toggles_ = (flags & 0x40) != 0;
        if (flags & 0x80) {
            // paintButtonArea tests whether this object exists to decide on a glow; the radius and
            // colour given here are replaced there before the effect is applied.
            glow_ = std::make_unique<juce::GlowEffect>();
            glow_->setGlowProperties(2.0f, juce::Colours::white);
        }
    } else if ((controlDefinition_ = toolbaritem_getcontrol(definition))) {
        kiv_jcontrol_info info{};
        jcontrol_getinfo(controlDefinition_, &info);
        if (info.classname) {
            // Converted to the host base before the call, because a base may lie at another
            // address than this, and a call taking its arguments untyped could not adjust the
            // pointer.
            auto *host = static_cast<kiv::toolbar::ToolbarControlHost *>(this);
            controlObject_ = object_new(S("nobox"), info.classname, host, controlDefinition_);
            juce::Component *c = nullptr;
            if (controlObject_)
                object_method(controlObject_, S("createcomponent"), &c);
            if (c) {
                // The button owns the component from here on. The control object that made it is
                // held separately and freed in the destructor.
                controlComponent_.reset(c);
                addAndMakeVisible(c);
            }
        }
    }
    if (icon)
        normalImage_ = loadToolbarImage(icon);
    if (downicon)
        downImage_ = loadToolbarImage(downicon);
    // A click must not flip the toggle state by itself; clicked() asks the toolbar to refresh the
    // states of its items instead.
    setClickingTogglesState(false);
}

PatcherToolbarItemComponent::~PatcherToolbarItemComponent()
{
    hideCaption();
    // The component goes before the control object that created it, so it does not outlive its
    // maker.
    controlComponent_.reset();
    if (controlObject_)
        freeobject(controlObject_);
    controlObject_ = nullptr;
    glow_.reset();
    normalImage_.reset();
    downImage_.reset();
    stopTimer();
}

// Menu and control items have no command and read as 0, so the flag tests in painting and dragging
// fail for them without a check of their own.
uint32_t PatcherToolbarItemComponent::commandFlags() const
{
    return command_ ? uint32_t(object_attr_getlong(command_, S("flags"))) : 0;
}

// A view that object_isnogood() rejects is reported as null, so callers have one case to test. The
// result is good for the current step; after a popup or command, ask again.
void *PatcherToolbarItemComponent::currentPatcherView()
{
    void *v = toolbar_->getFrame()->getCurrentPatcherView();
    return v && !object_isnogood(v) ? v : nullptr;
}

void *PatcherToolbarItemComponent::framePatcherView()
{
    void *v = toolbar_->getFrame()->getFrameView();
    return v && !object_isnogood(v) ? v : nullptr;
}

bool PatcherToolbarItemComponent::isWindowActive()
{
    return toolbar_->isWindowActive();
}

// A width or height of 0 stands for the button's own. Painting passes explicit sizes, because the
// drag image is drawn at 24 by 24 whatever the button measures, while mouseUp passes 0 for hit
// testing.
juce::Rectangle<int> PatcherToolbarItemComponent::getIconBounds(int width, int height)
{
    if (width == 0)
        width = getWidth();
    if (height == 0)
        height = getHeight();
    const int s = int(iconSize_);
    return {(width - s) / 2, (height - s) / 2, s, s};
}

std::unique_ptr<juce::Drawable> PatcherToolbarItemComponent::loadToolbarImage(kiv_symbol *name)
{
    return name ? ToolbarControlHost::loadImage(name->name) : nullptr;
}

std::unique_ptr<juce::Drawable> PatcherToolbarItemComponent::loadImage(const char *name)
{
    // The qualified name picks the base class's loader; a plain loadImage(name) here would call
    // this method again without end.
    return name ? ToolbarControlHost::loadImage(name) : nullptr;
}

bool PatcherToolbarItemComponent::getToolbarItemSizes(int, bool, int &preferred, int &minimum, int &maximum)
{
    // a view that decides nothing of its toolbars shows every item
    void *view = currentPatcherView();
    kiv_symbol *name = toolbar_definition_name(definition_);
    // the view decides by the command object of the definition's name
    kiv_jcommand *command = name ? jcommand_lookup(name) : nullptr;
    // The item is hidden when the view answers 0. With no view, no registered command of that name
    // or no such method in the view, the test falls through and the item is sized as usual.
    if (view && command && zgetfn(view, S("toolbarcommandvisible")) &&
        !object_method(view, S("toolbarcommandvisible"), command, reinterpret_cast<void *>(intptr_t(1))))
        return false;
    if (controlDefinition_) {
        kiv_jcontrol_info info{};
        jcontrol_getinfo(controlDefinition_, &info);
        // Preferred equals maximum, so a control can shrink down to its minlength but is not
        // stretched beyond its length.
        preferred = maximum = int(info.length);
        minimum = int(info.minlength);
        return true;
    }
    const ToolbarItemSizes s = toolbar_button_sizes(getItemId());
    preferred = s.preferred;
    minimum = s.minimum;
    maximum = s.maximum;
    return true;
}

void PatcherToolbarItemComponent::resized()
{
    // The base computes the content area in its own resized(), so it has to run before
    // getContentArea() is read for the control.
    juce::ToolbarItemComponent::resized();
    if (controlComponent_)
        controlComponent_->setBounds(getContentArea());
}

void PatcherToolbarItemComponent::enablementChanged()
{
    if (controlComponent_)
        controlComponent_->setEnabled(isEnabled());
    repaint();
}

void PatcherToolbarItemComponent::visibilityChanged()
{
    // The caption can sit in a desktop window of its own, which would not disappear along with the
    // button.
    hideCaption();
}

// Disabled wins over everything, then the command's own colour name, then the plain on or off
// colour. A name the theme resolves to a transparent colour counts as unset, so an unknown one
// does not make the icon vanish. Menu items have no command and go straight to the last step.
juce::Colour PatcherToolbarItemComponent::stateColour(bool onShown)
{
    if (!isEnabled())
        return theme(isWindowActive() ? "toolbar_disabled_active" : "toolbar_disabled_inactive");
    if (kiv_symbol *c = sym_attr(command_, "color"))
        if (juce::Colour named = theme(c->name); !named.isTransparent())
            return named;
    return theme(onShown ? "toolbar_enabled_on" : "toolbar_enabled_off");
}

void PatcherToolbarItemComponent::paintButtonArea(juce::Graphics &g, int width, int height, bool, bool)
{
    if (!normalImage_)
        return;
    const bool on = getToggleState();
    juce::Drawable *image = on && downImage_ ? downImage_.get() : normalImage_.get();
    // The on colour is used just when no down icon exists to show the state. With a down icon the
    // picture says it, and the colour stays that of the off state.
    const bool onColour = on && !downImage_;
    const juce::Colour colour = stateColour(onColour);
    // opaque black takes the state colour, opaque white goes
    kiv::graphics::SvgColourRemap remap(image);
    kiv::graphics::jsvg_remap_storecolor(&remap, 0xFF000000u, argb(colour));
    kiv::graphics::jsvg_remap_storecolor(&remap, 0xFFFFFFFFu, 0x00000000u);
    // The recoloured drawable is a separate object that lasts for this paint. The next paint
    // starts again from the loaded image, whose black must still be there to take another state's
    // colour.
    std::unique_ptr<juce::Drawable> copy = remap.perform();
    if (!copy)
        return;
    const juce::Rectangle<float> icon = getIconBounds(width, height).toFloat();
    if (glow_ && isEnabled() && onColour) {
        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        // The glow is rendered at physical pixels so that it stays sharp on dense displays: a 29
        // by 34 button at scale 2 needs a 58 by 68 image. The lower bound of 1 avoids an empty
        // image when a size is 0.
        juce::Image img(juce::Image::ARGB, std::max(1, int(width * scale)), std::max(1, int(height * scale)), true);
        {
            // The block ends this context, and any drawing it still holds, before the effect reads
            // img.
            juce::Graphics ig(img);
            ig.addTransform(juce::AffineTransform::scale(scale));
            copy->drawWithin(ig, icon, juce::RectanglePlacement::centred, 1.0f);
        }
        glow_->setGlowProperties(3.9f, colour);
        glow_->applyEffect(img, g, scale, 0.2f);
    }
    // Drawn after the glow, so the crisp icon lies on top of it.
    copy->drawWithin(g, icon, juce::RectanglePlacement::centred, 1.0f);
    if (commandFlags() & 0x100) {
        // A small triangle pointing down at the bottom edge. For a height of 34, s is 18 / 4 =
        // 4.5: the tip sits at y 34 and the base at y 29.5, reaching 4.5 to either side of the
        // middle.
        const float s = float(height - 16) / 4.0f, cx = float(width) / 2.0f, h = float(height);
        juce::Path p;
        p.addTriangle(cx, h, cx - s, h - s, cx + s, h - s);
        g.setColour(colour);
        g.fillPath(p);
    }
    if (commandFlags() & 0x4000)
        if (void *view = currentPatcherView()) {
            kiv_symbol *name = toolbaritem_getname(definition_);
            // Comes last so that the view can draw over the finished icon. It gets the live
            // graphics context, which is valid for the length of this call.
            object_method(view, S("paintovericon"), name, reinterpret_cast<void *>(intptr_t(isWindowActive())),
                          reinterpret_cast<void *>(intptr_t(isEnabled())), &g,
                          reinterpret_cast<void *>(intptr_t(width)), reinterpret_cast<void *>(intptr_t(height)));
        }
}

juce::String PatcherToolbarItemComponent::getCaptionText()
{
    const bool on = getToggleState();
    juce::String label, key;
    if (command_) {
        label = text_of(sym_attr(command_, "label"));
        // The label is the fallback; a caption for the current toggle state replaces it when one
        // is set.
        if (kiv_symbol *c = sym_attr(command_, on ? "downcaption" : "caption"))
            label = text_of(c);
        key = text_of(jcommand_lookup_insertobj(toolbaritem_getname(definition_)));
    } else if (menu_) {
        label = text_of(sym_attr(menu_, "label"));
        if (kiv_symbol *c = sym_attr(menu_, on ? "downcaption" : "caption"))
            label = text_of(c);
        // A menu has no shortcut of its own, so it shows the one of its default command, if it
        // names one.
        if (kiv_symbol *d = sym_attr(menu_, "defaultcommand"))
            key = text_of(jcommand_lookup_insertobj(d));
    } else if (controlDefinition_) {
        kiv_jcontrol_info info{};
        jcontrol_getinfo(controlDefinition_, &info);
        label = text_of(info.label);
    } else {
        return {};
    }
    return juce::String::fromUTF8(toolbar_caption_text(label.toStdString(), key.toStdString()).c_str());
}

// Builds a new caption for the present state and place. If a caption of this toolbar was dismissed
// less than 250 ms ago, the new one appears at once, so moving along the bar shows the next text
// without a wait; otherwise it stays hidden and its 500 ms timer is started.
void PatcherToolbarItemComponent::showCaption()
{
    const juce::Rectangle<int> r = getScreenBounds();
    juce::Colour text = theme("kivwindow_posttext");
    if (command_)
        text = stateColour(object_attr_getlong(command_, S("state")) != 0 && !downImage_);
    else if (controlDefinition_) {
        kiv_jcontrol_info info{};
        jcontrol_getinfo(controlDefinition_, &info);
        if (info.color && info.color->name[0])
            text = theme(info.color->name);
    }
    setCaption(std::make_unique<kiv::floating::ToolbarCaptionComponent>(
        this, getCaptionText(), r, toolbar_->getSide(), toolbar_->getFrame()->getScreenBounds(), text,
        theme("toolbar_background_active"), toolbar_->hasTabBarAbove()));
    if (toolbar_caption_at_once(toolbar_now(), toolbar_->lastCaptionDismissal)) {
        caption()->setVisible(true);
        // Without a display the caption is still marked visible and timed, but gets no desktop
        // window.
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            caption()->addToDesktop(juce::ComponentPeer::windowIsTemporary |
                                    juce::ComponentPeer::windowIgnoresMouseClicks |
                                    juce::ComponentPeer::windowIgnoresKeyPresses);
        caption()->startTimer(kToolbarCaptionQuickMs);
    } else {
        caption()->startTimer(kToolbarCaptionMs);
    }
}

// Updates a caption that already exists and creates none. The view's caption owner is asked first,
// with the item's name and toggle state; if there is no usable owner or it gives no answer, the
// item's own text is used.
void PatcherToolbarItemComponent::refreshCaption(void *view)
{
    if (!caption())
        return;
    if (view) {
        void *owner = object_attr_getobj(view, S("captionowner"));
        if (owner && !object_isnogood(owner)) {
            kiv_symbol *answer = nullptr;
            object_method(owner, S("caption"), toolbar_definition_name(definition_),
                          reinterpret_cast<void *>(intptr_t(getToggleState() ? 1 : 0)), &answer);
            if (answer) {
                caption()->setCaptionText(text_of(answer));
                return;
            }
        }
    }
    caption()->setCaptionText(getCaptionText());
}

void PatcherToolbarItemComponent::mouseEnter(const juce::MouseEvent &e)
{
    juce::ToolbarItemComponent::mouseEnter(e);
    // The caption is given the button's screen position once, when it is made, so none is started
    // while the bar slides or the window is being moved or resized.
    if (hasCaptionText() && isEnabled() && toolbar_->isWindowActive() && !toolbar_->isAnimating() &&
        !toolbar_->isWindowInUserMoveOrResize())
        showCaption();
}

void PatcherToolbarItemComponent::mouseExit(const juce::MouseEvent &e)
{
    hideCaption();
    // The time is kept on the toolbar rather than the item, because it is the next item entered
    // that reads it in showCaption().
    toolbar_->lastCaptionDismissal = toolbar_now();
    juce::ToolbarItemComponent::mouseExit(e);
}

void PatcherToolbarItemComponent::mouseDown(const juce::MouseEvent &e)
{
    mouseDownScreen_ = e.getScreenPosition();
    mouseDownPos_ = e.getPosition();
    // A right press stops here: the toolkit does not see it, so it can neither click nor arm the
    // long press.
    if (e.mods.isRightButtonDown())
        return;
    // Both are cleared before arming; a fired flag left from an earlier press would make mouseUp
    // swallow the next release.
    longPressPending_ = longPressFired_ = false;
    if (menu_ && (object_attr_getlong(menu_, S("flags")) & 4) && isEnabled()) {
        longPressPending_ = true;
        startTimer(kToolbarLongPressMs);
    }
    juce::ToolbarItemComponent::mouseDown(e);
}

// Ends the wait begun in mouseDown. The timer is stopped first because it repeats by itself and
// would fire again while the popup waits. The fired flag is set before the menu opens, so a
// release arriving meanwhile is taken as the end of the long press and not as a click.
void PatcherToolbarItemComponent::timerCallback()
{
    stopTimer();
    longPressFired_ = true;
    if (!longPressPending_)
        return;
    void *view = currentPatcherView();
    void *wind = nullptr;
    if (view)
        object_method(view, S("getwind"), &wind);
    const juce::Point<int> p = localPointToGlobal(juce::Point<int>(0, getHeight()));
    juce::Component::SafePointer<PatcherToolbarItemComponent> self(this);
    juce::Component::SafePointer<PatcherToolbarComponent> toolbar(toolbar_);
    toolbaritem_click(definition_, wind, view, 1, p.x, p.y);
    // the window may have closed while a menu was up
    if (!self || !toolbar)
        return;
    // The view is fetched again, since the click just sent may have replaced or closed the earlier
    // one.
    showItemMenu(currentPatcherView());
}

void PatcherToolbarItemComponent::mouseUp(const juce::MouseEvent &e)
{
    hideCaption();
    // A release after the long press fired ends the gesture without reaching the toolkit, so no
    // click follows. For a long-press menu, letting go at 300 ms is a click, at 700 ms it is not.
    if (longPressPending_ && longPressFired_) {
        longPressPending_ = false;
        return;
    }
    stopTimer();
    longPressPending_ = false;
    const char *desc = nullptr;
    if (auto *dc = juce::DragAndDropContainer::findParentDragContainerFor(this); dc && dc->isDragAndDropActive())
        desc = "drag";
    // While a drag is under way the release reaches the toolkit only if it falls on the icon;
    // without a drag it is passed on wherever it falls.
    if (!desc || getIconBounds(0, 0).contains(e.getPosition()))
        juce::ToolbarItemComponent::mouseUp(e);
}

void PatcherToolbarItemComponent::mouseDrag(const juce::MouseEvent &e)
{
    // Dragging out needs flag 0x400 of a command, so menus and controls take the toolkit's path
    // here.
    if (!(commandFlags() & 0x400) || !isEnabled()) {
        juce::ToolbarItemComponent::mouseDrag(e);
        return;
    }
    if (menuShowing_)
        return;
    if (longPressPending_) {
        if (getLocalBounds().contains(e.getPosition()))
            return;
        longPressPending_ = false;
        stopTimer();
    }
    if (!e.mouseWasDraggedSinceMouseDown())
        return;
    // the toolkit's drag goes on sending drags here: the state of a drag
    // under way is not made anew, or its description would name none
    auto *dc = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (dc && dc->isDragAndDropActive())
        return;
    kiv_jdrag *drag = jdrag_reset();
    jdrag_additem(drag, definition_, 1);
    const char *text = jdrag_describe(drag);
    // An item that yields no description, or a button with no drag container above it, starts no
    // drag.
    if (!text || !text[0] || !dc)
        return;
    juce::Image img(juce::Image::ARGB, 24, 24, true);
    {
        juce::Graphics g(img);
        g.fillAll(juce::Colour(0xFF53585Fu));
        paintButtonArea(g, 24, 24, false, false);
    }
    img.multiplyAllAlphas(0.9f);
    // Centres the 24 pixel image on the button, not on the pointer. With a width of 29 and the
    // pointer at x 20 the offset is -12 - 5 = -17, which puts the image's left edge at 3 and its
    // middle at 15.
    const juce::Point<int> offset(-12 - int(e.x - getWidth() / 2.0), -12 - int(e.y - getHeight() / 2.0));
    dc->startDragging(juce::String::fromUTF8(text), this, juce::ScaledImage(img), false, &offset);
}

void PatcherToolbarItemComponent::clicked()
{
    // A popup waits inside showItemMenu(), and a click handled during that wait must not open a
    // second one.
    if (menuShowing_ || !definition_)
        return;
    void *view = currentPatcherView();
    void *wind = nullptr;
    if (view)
        object_method(view, S("getwind"), &wind);
    if (toggles_)
        hideCaption();
    juce::Component::SafePointer<PatcherToolbarItemComponent> self(this);
    juce::Component::SafePointer<PatcherToolbarComponent> toolbar(toolbar_);
    // A menu with flag 4 goes on to the next branch, where a short click invokes the definition's
    // command if it has one.
    if (menu_ && !(object_attr_getlong(menu_, S("flags")) & 4)) {
        showItemMenu(view);
    } else if (kiv_jcommand *command = toolbaritem_getcommand(definition_)) {
        const kiv_atom_long id = object_attr_getlong(command, S("id"));
        jmenu_item_invoke(command, nullptr, id, wind);
    } else if (!controlDefinition_) {
        post("click, but no command object!");
    }
    // The command may have closed the window, so neither this button nor its toolbar is touched
    // unless both survived.
    if (self && toolbar)
        toolbar->refreshItemStates();
}

// Copies the menu's entries into a popup, waits for a choice and invokes the matching entry. The
// call returns after the popup has closed, so whatever was read before the wait may be stale after
// it.
void PatcherToolbarItemComponent::showItemMenu(void *view)
{
    if (!menu_)
        return;
    const juce::Rectangle<int> r = getScreenBounds();
    // Entry states are brought up to date before they are read below, for the current menu owner
    // if there is one and otherwise for the view.
    if (!jmenu_getfrozen()) {
        void *assoc = jmenu_getcurrentowner();
        jmenu_update(menu_, assoc ? assoc : view);
        jmenu_command_invalidate(nullptr, menu_, view);
    }
    kiv_jpopupmenu *popup = jpopupmenu_create();
    jpopupmenu_setstandardstyle(popup, 0, 11.0, 0);
    const kiv_atom_long n = jmenu_getitemcount(menu_);
    for (kiv_atom_long i = 0; i < n; i++) {
        kiv_jmenuitem *it = jmenu_getitem(menu_, i);
        if (!it)
            continue;
        kiv_jcommand *c = jmenu_item_getcommand(it);
        // An entry without a command stands for a separator.
        if (!c) {
            jpopupmenu_addseparator(popup);
            continue;
        }
        kiv_symbol *label = object_attr_getsym(c, S("label"));
        jpopupmenu_additem(popup, jmenu_item_getid(it), label ? label->name : "", nullptr,
                           jmenu_item_getcheck(menu_, jmenu_item_getposition(it)),
                           jmenu_item_getenabled(it) ? 0 : 1, nullptr);
    }
    kiv_symbol *def = sym_attr(menu_, "defaultcommand");
    juce::Component::SafePointer<PatcherToolbarItemComponent> self(this);
    juce::Component::SafePointer<PatcherToolbarComponent> toolbar(toolbar_);
    // Set before the popup opens, because clicked() and mouseDrag() rely on it to stay idle during
    // the wait.
    menuShowing_ = true;
    if (def)
        jmenu_command_setstate(def, 1);
    toolbar_->refreshItemStates();
    const kiv_rect rect{double(r.getX()), double(r.getY()), double(r.getWidth()), double(r.getHeight())};
    const kiv_atom_long chosen = toolbar_->getSide() == kFrameTop ? jpopupmenu_popup_belowrect(popup, rect, 0)
                                                                  : jpopupmenu_popup_atscreenrect(popup, rect, 0);
    jpopupmenu_destroy(popup);
    // Done before the check that the button survived: the command's state lives outside it and has
    // to be reset either way. The same holds for destroying the popup.
    if (def)
        jmenu_command_setstate(def, 0);
    // a message may have closed the window while the menu was up
    if (!self || !toolbar)
        return;
    toolbar_->refreshItemStates();
    menuShowing_ = false;
    // Zero or less means nothing was chosen, so an entry needs a positive id to be invoked.
    if (chosen <= 0)
        return;
    void *v = currentPatcherView();
    void *wind = nullptr;
    if (v)
        object_method(v, S("getwind"), &wind);
    // the entries are found again: the menu may have changed during the wait
    kiv_symbol *name = toolbar_definition_name(definition_);
    // The choice is matched by id, not by position. If the menu is gone or has lost that entry,
    // nothing is invoked.
    kiv_jmenu *m = name ? jmenu_lookup(name) : nullptr;
    const kiv_atom_long count = m ? jmenu_getitemcount(m) : 0;
    for (kiv_atom_long i = 0; i < count; i++)
        if (kiv_jmenuitem *it = jmenu_getitem(m, i); it && jmenu_item_getid(it) == chosen) {
            jmenu_item_invoke(jmenu_item_getcommand(it), it, 0, wind);
            break;
        }
}

} // namespace kiv::patcherframe
