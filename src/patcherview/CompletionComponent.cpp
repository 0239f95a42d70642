// The completion window: asking the box's handler for the typing mode and
// the names, ranking them into two sections, completing the best name inline
// with the untyped rest highlighted, the keys and clicks on the list, the
// description panel's plain-text stand-in, placing and sizing under the box
// (a size the user gave kept for later windows) and hiding.
#include "patcherview/CompletionComponent.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_translation.h>

#include "graphics/colours/jrgba_shared.h"
#include "graphics/context/jsurface_shared.h"
#include "graphics/input/jinput_shared.h"
#include "graphics/lookandfeel/list_painters.h"
#include "patcherview/CompletionActant.h"
#include "patcherview/surface_seams.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <functional>
#include <utility>
#include <vector>

namespace {

// size() builds the first height from these: 7 rows give 7 * 20 + 20 = 160 and 10 rows give 220,
// plus the frame. The row limit applies to the two name sections.
constexpr int kRowHeight = 20, kRowLimit = 5, kBottomBorder = 20;
constexpr int kMinWidth = 250, kMinHeight = 150, kMaxSize = 5000;

// Process-wide: the sections' open state and the size the user gave.
bool g_open[4] = {true, true, true, true};
// Zero on an axis means the user has given no size there, so size() uses its own value for it.
int g_width = 0, g_height = 0;
// The address of an element is the item handle the list box carries, and sectionOf() reads the id
// back through it, so the array must outlive every list. The ids also index g_open and showingAll_
// and must stay within 0 to 3.
int g_sectionIds[4] = {AutoCompletionComponent::kTextCompletion, AutoCompletionComponent::kDescriptionsTags,
                       AutoCompletionComponent::kArgumentSection, AutoCompletionComponent::kAttributeSection};

// The symbols the window sends and compares, looked up once.
struct CompletionSymbols {
    kiv_symbol *autocompletion = gensym("autocompletion");
    kiv_symbol *autocompletionspace = gensym("autocompletionspace");
    kiv_symbol *autocompletion_query = gensym("autocompletion_query");
    kiv_symbol *getargumentinfo = gensym("getargumentinfo");
    kiv_symbol *getattributeinfo = gensym("getattributeinfo");
    kiv_symbol *getdescription = gensym("getdescription");
    kiv_symbol *getnametextandicon = gensym("getnametextandicon");
    kiv_symbol *message = gensym("message");
    kiv_symbol *replacenametext = gensym("replacenametext");
    kiv_symbol *tokenmode = gensym("tokenmode");
};

const CompletionSymbols &syms()
{
    // Built at the first call and not at static initialisation, so the symbol lookups wait until
    // the window code runs.
    static const CompletionSymbols table;
    return table;
}

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

juce::Colour named(const char *name)
{
    kiv_uint32 packed = 0; // transparent black when there is no such colour
    jcolor_getpackedcolour(gensym(name), &packed);
    return juce::Colour(packed);
}

juce::String tr(const char *text)
{
    // Without a translation the text itself is shown.
    kiv_symbol *t = symbol_tr(gensym(text));
    return juce::String::fromUTF8(t ? t->name : text);
}

// Frees the two arrays but not the symbols they point to. The reset to an empty value makes a
// second call harmless and sets the count to 0.
void free_candidates(AutoCompletionComponent::Candidates &c)
{
    if (c.names)
        sysmem_freeptr(c.names);
    if (c.kinds)
        sysmem_freeptr(c.kinds);
    c = {};
}

std::string first_word(const std::string &s)
{
    // Without a space find() gives npos and the whole text comes back: "cycle~ 440" gives
    // "cycle~", "cycle~" stays as it is, and a text that starts with a space gives an empty word.
    return s.substr(0, s.find(' '));
}

// Characters of the first `bytes` bytes of a UTF-8 text.
int chars_in(const std::string &utf8, size_t bytes)
{
    // The handler counts in bytes and the text field in characters, so offsets from the handler
    // pass through here. For "éa" 3 bytes are 2 characters. A count beyond the text is cut to its
    // size.
    return juce::String::fromUTF8(utf8.data(), int(std::min(bytes, utf8.size()))).length();
}

// Whether now is before with a run of characters taken out (the highlighted
// range, when one was).
bool is_deletion(const juce::String &before, juce::Range<int> highlighted, const juce::String &now)
{
    const int n = now.length(), b = before.length();
    if (n >= b)
        return false;
    // a highlighted range can only be deleted whole: a character typed over
    // it (the rest of a completion) is no deletion, whatever it spells
    if (!highlighted.isEmpty() && highlighted.getEnd() <= b)
        return now == before.substring(0, highlighted.getStart()) + before.substring(highlighted.getEnd());
    // With no highlight the common start and end are measured. "metro" to "mero" shares "me" and
    // "ro", which is 2 + 2 and covers all 4 characters left, so it is a deletion.
    int prefix = 0;
    while (prefix < n && now[prefix] == before[prefix])
        prefix++;
    int suffix = 0;
    // Stopping at n - prefix keeps a character from being counted from both sides, as in "aaa" to
    // "aa".
    while (suffix < n - prefix && now[n - 1 - suffix] == before[b - 1 - suffix])
        suffix++;
    return prefix + suffix >= n;
}

bool space_accepts()
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    bool on = true; // the preference's default
    // A preference that is absent or can't be read leaves the default; a stored 0 turns the space
    // key's accepting off.
    if (preferences_getatoms(syms().autocompletionspace, &ac, &av) == 0 && av && ac > 0)
        on = atom_getlong(av) != 0;
    if (av)
        sysmem_freeptr(av);
    return on;
}

} // namespace

// ---- the description panel ----

void CompletionDescriptionText::setText(const juce::String &text)
{
    text_ = text;
    repaint();
}

void CompletionDescriptionText::paint(juce::Graphics &g)
{
    g.setColour(named("toolbar_enabled_off"));
    g.setFont(juce::Font(juce::Font::getDefaultSansSerifFontName(), 11.0f, juce::Font::plain));
    // One line for each 12 pixels of height, and at least one: the 59 pixels given by the
    // content's layout make 4 lines.
    g.drawFittedText(text_, getLocalBounds(), juce::Justification::topLeft, std::max(1, getHeight() / 12));
}

// The list is borrowed from the window, which owns it, while the description is owned here. The
// description starts hidden and setDescription() shows it once there is text.
AutoCompletionContentComp::AutoCompletionContentComp(AutoCompletionComponent &, juce::Component *list)
    : list_(list), description_(std::make_unique<CompletionDescriptionText>())
{
    autocompletion_actant_get(); // the links' owner, one for the process
    addAndMakeVisible(list_);
    addChildComponent(description_.get());
}

AutoCompletionContentComp::~AutoCompletionContentComp()
{
    // Detaches the list as well, which belongs to the window and is freed there after this
    // component.
    removeAllChildren();
}

void AutoCompletionContentComp::resized()
{
    auto area = getLocalBounds();
    if (descriptionShown_) {
        auto strip = area.removeFromBottom(60);
        // The text sits 5 pixels in from each side and one pixel below the strip's top. In a
        // content of 250 by 160 the list keeps the upper 100 pixels and the text gets x 5, y 101,
        // 240 by 59.
        description_->setBounds(strip.getX() + 5, strip.getBottom() - 59, std::max(0, strip.getWidth() - 10), 59);
    }
    list_->setBounds(area);
}

void AutoCompletionContentComp::paint(juce::Graphics &g)
{
    g.fillAll(named("toolbar_background_active"));
}

void AutoCompletionContentComp::setDescription(const juce::String &text)
{
    const bool show = text.isNotEmpty();
    description_->setText(text);
    // The layout changes when the panel appears or goes, not when one text replaces another, so
    // the list keeps its height while the user steps through described rows.
    if (show != descriptionShown_) {
        descriptionShown_ = show;
        description_->setVisible(show);
        resized();
    }
    repaint();
}

// ---- the list ----

AutoCompletionList::AutoCompletionList(AutoCompletionComponent &owner)
    : HierarchicalListBox("completion", &owner), owner_(owner)
{
    setColour(juce::ListBox::backgroundColourId, named("inspector_background"));
    setColour(juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
}

// Gives the place of the "Show More" label in a heading row, or an empty rectangle when there is
// none. Painting and clicking both ask here, so the label answers clicks where it is drawn.
juce::Rectangle<int> AutoCompletionList::showMoreArea(void *section, int width, int height)
{
    const int limit = owner_.getRowLimit(section);
    // A limit of 0 means no limit. With a limit of 5, a section of 5 rows has no label and one of
    // 6 has it; the count is the full one, not the rows on display.
    if (limit == 0 || !owner_.isItemOpen(section) || owner_.getNumRowsInItem(section) <= limit)
        return {};
    const juce::Font font = owner_.listFont();
    const juce::String more = tr(owner_.isShowingAllRows(section) ? "Show Less" : "Show More");
    const int w = font.getStringWidth(more);
    // 23 is also where paintListBoxItem() starts the heading text, so the two must change
    // together.
    const int headingEnd = 23 + font.getStringWidth(owner_.sectionHeading(section));
    const int x = width - 5 - w;
    // The label gives way to the heading. In a row 250 wide a label of 60 starts at 185, and it is
    // left out when the heading reaches that far.
    if (x <= headingEnd)
        return {};
    return {x, 0, w, height};
}

void AutoCompletionList::paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected)
{
    void *item = nullptr;
    int index = 0;
    bool heading = false;
    getItemForRow(row, item, index, heading);
    // The row lookup can leave the item null, and then there is nothing to draw.
    if (!item)
        return;
    const juce::Font font = owner_.listFont();
    g.setFont(font);
    if (heading) {
        g.fillAll(named("inspector_header_background"));
        g.setColour(named("inspector_headerline"));
        g.fillRect(0, 0, width, 1);
        const juce::Colour ink = named("kivwindow_posttext");
        kiv::graphics::drawListDisclosureArrow(g, ink, height, owner_.isItemOpen(item));
        g.setColour(ink);
        g.drawText(owner_.sectionHeading(item), 23, 0, std::max(0, width - 23), height,
                   juce::Justification::centredLeft, true);
        if (auto more = showMoreArea(item, width, height); !more.isEmpty())
            g.drawText(tr(owner_.isShowingAllRows(item) ? "Show Less" : "Show More"), more,
                       juce::Justification::centredRight, false);
        return;
    }
    // The stripes follow the index within the section, so each section starts on the plain
    // background wherever it lies in the list.
    g.fillAll(selected ? named("inspector_selectedrow")
                       : named(index % 2 ? "refbar_stripe2" : "inspector_background"));
    juce::String text, right;
    owner_.rowTexts(item, index, text, right);
    int x = 4;
    // In a row 20 high the icon is 16 by 16 at x 4 and the text moves to x 24. A row without an
    // icon keeps its text at x 4.
    if (const juce::Image icon = owner_.rowIcon(item, index); icon.isValid()) {
        g.drawImageWithin(icon, x, 2, height - 4, height - 4, juce::RectanglePlacement::centred);
        x += height;
    }
    g.setColour(named("toolbar_enabled_off"));
    const int w = font.getStringWidth(text);
    g.drawText(text, x, 0, std::max(0, width - x), height, juce::Justification::centredLeft, true);
    // The right-hand text starts 6 pixels after the main text and ends 4 before the row's edge.
    // Its width falls to 0 when the main text leaves no room.
    if (right.isNotEmpty())
        g.drawText(right, x + w + 6, 0, std::max(0, width - x - w - 10), height, juce::Justification::centredRight,
                   true);
}

void AutoCompletionList::listBoxItemClicked(int row, const juce::MouseEvent &e)
{
    void *item = nullptr;
    int index = 0;
    bool heading = false;
    getItemForRow(row, item, index, heading);
    // A click on an entry needs nothing here, because its selection arrives through
    // selectedRowsChanged().
    if (!item || !heading)
        return;
    const auto more = showMoreArea(item, getVisibleRowWidth(), getRowHeight());
    // Everything from the label's left edge to the end of the row counts as the label; the rest of
    // the heading opens or closes the section.
    if (!more.isEmpty() && e.x >= more.getX())
        toggleItemShowingAll(item);
    else
        toggleItemOpen(item);
}

void AutoCompletionList::listBoxItemDoubleClicked(int row, const juce::MouseEvent &)
{
    owner_.rowActivated(row);
}

void AutoCompletionList::selectedRowsChanged(int lastRowSelected)
{
    // Selections made by code arrive here as well. The window sets selectingQuietly_ around those
    // that must not write into the field.
    owner_.rowSelected(lastRowSelected);
}

// ---- the window ----

AutoCompletionComponent::AutoCompletionComponent(juce::Component *owner, juce::TextEditor *editor, void *handler,
                                                 int bottomMargin)
    : juce::ResizableWindow({}, false),
      juce::ComponentMovementWatcher(editor->getTopLevelComponent()),
      owner_(owner),
      editor_(editor),
      handler_(handler),
      font_(juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::plain),
      bottomMargin_(bottomMargin)
{
    // Listening to the children too is what brings mouse moves over the list's rows to
    // mouseMove().
    addMouseListener(this, true); // the row under the mouse
    setDraggable(false);          // a drag on the list moves no window
    setDropShadowEnabled(true);
    const juce::Colour bg = findColour(juce::ResizableWindow::backgroundColourId);
    setBackgroundColour(bg);
    setOpaque(bg.isOpaque());
    // Resizing is done at the window's edges, without a corner grip.
    setResizable(true, false);
    setResizeLimits(kMinWidth, kMinHeight, kMaxSize, kMaxSize);
    loadWinners();
    editor->addListener(this);
    done_ = std::make_unique<kiv::graphics::CloseButton>(tr("Done"));
    // Component's version is named because ResizableWindow objects, in debug builds, to children
    // added beside its content. As a child of the window itself, the button survives hide()
    // dropping the content.
    juce::Component::addAndMakeVisible(done_.get());
    done_->addListener(this);
    // Read once for each window, so a changed preference takes effect with the next window.
    spaceAccepts_ = space_accepts();
}

AutoCompletionComponent::~AutoCompletionComponent()
{
    if (auto *ed = editor())
        ed->removeListener(this);
    if (done_)
        done_->removeListener(this);
    // The content holds a plain pointer to the list, so it is taken out of the window and
    // destroyed before the list is.
    clearContentComponent();
    content_.reset();
    list_.reset();
    free_candidates(names_);
    free_candidates(tags_);
    clearInfo();
}

std::unique_ptr<AutoCompletionComponent> AutoCompletionComponent::makeFor(juce::Component *owner,
                                                                          juce::TextEditor *editor, void *box,
                                                                          int bottomMargin)
{
    // The box is first asked whether it has the method at all; without one there is no completion
    // window.
    if (!editor || !box || !zgetfn(box, syms().autocompletion))
        return nullptr;
    // The box writes its handler through this pointer. The window keeps the handler for all its
    // later questions and does not free it.
    void *handler = nullptr;
    object_method(box, syms().autocompletion, &handler);
    if (!handler)
        return nullptr;
    return std::make_unique<AutoCompletionComponent>(owner, editor, handler, bottomMargin);
}

// For the window's own changes to the field. Recording the text and clearing the highlight here
// keeps the next textChanged() from comparing against a state the user never typed from.
void AutoCompletionComponent::writeText(const juce::String &text)
{
    if (auto *ed = editor()) {
        ed->setText(text, false); // sends no change notice
        lastText_ = text;
        lastHighlight_ = {};
    }
}

juce::String AutoCompletionComponent::editorText() const
{
    auto *ed = editor();
    return ed ? ed->getText() : juce::String();
}

// ---- keys and text changes ----

bool AutoCompletionComponent::handleKey(const juce::KeyPress &key)
{
    return keyPressed(key.getKeyCode(), key.getModifiers(), key.getTextCharacter());
}

// True means the key is used up. That holds for up, down and Tab while the list is showing; the
// other keys go on to the field even when they did something here.
bool AutoCompletionComponent::keyPressed(int code, juce::ModifierKeys mods, juce::juce_wchar character)
{
    // The highlight is noted while the field still holds the last known text. Once the key has
    // changed the text, the highlight belongs to the new state and would mislead is_deletion().
    if (auto *e = editor(); e && e->getText() == lastText_)
        lastHighlight_ = e->getHighlightedRegion(); // (the caret may have moved since)
    // Accepting moves the caret behind the completed name, so a space that is still to be inserted
    // follows the name instead of replacing its highlighted rest. The key then continues to the
    // refresh at the end.
    if (code == ' ' && character == ' ' && !mods.isAnyModifierKeyDown())
        spacePressed();
    if (code == juce::KeyPress::escapeKey) {
        hide();
        return false;
    }
    // The key and the text change can come in either order. Key first: deletionPending_ tells the
    // coming textChanged(). Change first: deletionSeen_ is already set, and the key only clears
    // it, since a fresh deletionPending_ would make the next typed character count as a deletion.
    if (code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey) {
        // a deletion the change already showed (the key after it) is done
        if (!std::exchange(deletionSeen_, false))
            deletionPending_ = true;
        return false;
    }
    deletionSeen_ = false;
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey) {
        if (!isListShowing())
            return false;
        kiv::patcherview::EventScope scope(KIV_EVENTVARIANT_KEYBOARD, handler_);
        // Shift turns the down key round, so both Shift+Up and Shift+Down go up.
        stepSelection(code == juce::KeyPress::upKey || mods.isShiftDown() ? -1 : 1);
        return true;
    }
    if (code == juce::KeyPress::tabKey || code == juce::KeyPress::returnKey) {
        // Taken before accepting, because onAccept runs foreign code that may change whether the
        // list is showing.
        const bool showing = isListShowing();
        if (auto *ed = editor(); ed && !ed->getHighlightedRegion().isEmpty() && inlineShown_)
            acceptInline();
        // Return is passed on even when it accepted a name, and Tab is kept from the field only if
        // there was a list.
        return code == juce::KeyPress::tabKey && showing;
    }
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
        return false;
    // Shortcuts and keys that carry no character leave the list alone.
    if (mods.isCommandDown() || mods.isCtrlDown() || character == 0)
        return false;
    // Refreshes the list without completing; completing is left to textChanged(), which knows
    // whether the text grew or shrank.
    update(false);
    return false;
}

void AutoCompletionComponent::textChanged()
{
    auto *ed = editor();
    if (!ed || ed->getText() == lastText_) // (its own rewrite, told back by the field)
        return;
    // The old selection refers to the previous names. It is dropped quietly, so that no row is
    // written into the field in the middle of an edit.
    if (list_) {
        const juce::ScopedValueSetter<bool> quiet(selectingQuietly_, true);
        list_->deselectAllRows();
    }
    clearDescription();
    // characters taken out and none put in are a deletion too, should the
    // key come after the change
    deletionSeen_ = !deletionPending_ && is_deletion(lastText_, lastHighlight_, ed->getText());
    if (deletionSeen_)
        deletionPending_ = true;
    const auto highlight = ed->getHighlightedRegion();
    if (inlineShown_ && deletionPending_ && !highlight.isEmpty()) {
        // The highlight grows by one character at each end and stays within the text: 3 to 6
        // becomes 2 to 7 in a longer text, and a start at 0 stays there.
        const int from = std::max(0, highlight.getStart() - 1);
        ed->setHighlightedRegion({from, std::min(ed->getTotalNumChars(), highlight.getEnd() + 1)});
    }
    // After a deletion nothing is completed, otherwise Backspace would bring back the very letters
    // it removed. The flag is used up here and counts for a single change.
    const bool autoSelect = !deletionPending_;
    deletionPending_ = false;
    update(autoSelect);
    if (auto *e = editor(); e && e->getHighlightedRegion().isEmpty())
        inlineShown_ = false;
    // An accepted name stops counting as soon as the field reads differently.
    if (accepted_.isNotEmpty() && editorText() != accepted_)
        accepted_.clear();
    // Taken after update(), so the next change is compared with the text including its completion
    // and highlighted rest.
    lastText_ = editorText();
    if (auto *e = editor())
        lastHighlight_ = e->getHighlightedRegion();
}

void AutoCompletionComponent::spacePressed()
{
    if (isListShowing() && spaceAccepts_)
        acceptInline();
    // The space ends the inline completion whether or not it was accepted, so a later Tab or
    // Return does not accept it.
    inlineShown_ = false;
}

void AutoCompletionComponent::acceptInline()
{
    auto *ed = editor();
    if (!ed)
        return;
    const auto highlight = ed->getHighlightedRegion();
    // No highlight means no completed rest, so there is nothing to accept and onAccept is not
    // called.
    if (highlight.isEmpty())
        return;
    // Moving the caret removes the highlight and leaves the text, which turns the suggested rest
    // into ordinary text.
    ed->setCaretPosition(highlight.getEnd());
    // Stored before the callback runs, so getAcceptedText() already answers with it there.
    accepted_ = ed->getText();
    if (onAccept)
        onAccept(accepted_);
}

juce::String AutoCompletionComponent::getAcceptedText() const
{
    // Empty once the field differs from what was accepted, even if textChanged() has not yet run.
    return accepted_.isNotEmpty() && editorText() == accepted_ ? accepted_ : juce::String();
}

void AutoCompletionComponent::editorHeightChanged()
{
    // place() records the height it used, so calls without a real change do nothing.
    if (auto *ed = editor(); ed && ed->getHeight() != editorHeight_)
        place();
}

// ---- the list update ----

void AutoCompletionComponent::update(bool autoSelect)
{
    auto *ed = editor();
    if (!ed || !handler_)
        return;
    const juce::String text = ed->getText();
    if (text.isEmpty()) {
        hide();
        return;
    }
    const std::string utf8 = text.toStdString();
    // The caret is handed over in UTF-8 bytes, not characters: after a single "é" it is 2, not 1.
    const kiv_atom_long caret = kiv_atom_long(text.substring(0, ed->getCaretPosition()).getNumBytesAsUTF8());
    kiv_atom_long start = 0;
    // The mode comes back as the method's pointer-sized result, and the start of the token as a
    // byte offset through the last argument.
    const int mode = int(reinterpret_cast<kiv_ptr_int>(
        object_method(handler_, syms().tokenmode, const_cast<char *>(utf8.c_str()), reinterpret_cast<void *>(caret),
                      &start)));
    // The offset is held within the text because substr() throws when it starts beyond the end.
    const std::string token = utf8.substr(size_t(std::clamp<kiv_atom_long>(start, 0, kiv_atom_long(utf8.size()))));
    const int previous = mode_;
    if (mode != previous) {
        // When the user types on past a completed name, the caret goes behind that name before the
        // arguments are handled.
        if (previous == kName && inlineWritten_)
            ed->moveCaretToEnd();
        if (list_) {
            const juce::ScopedValueSetter<bool> quiet(selectingQuietly_, true);
            list_->deselectAllRows();
        }
        clearDescription();
        mode_ = mode;
    }
    if (token.empty()) {
        hide();
        return;
    }
    if (mode_ == kName) {
        gatherNames(first_word(token));
    } else {
        const std::string className = first_word(token);
        // The information is fetched again when the class name changes, not at each keystroke.
        // hide() forgets the class, so a reopened window asks anew.
        if (!className.empty() && (!infoClass_ || className != infoClass_->name))
            readInfo(className);
        // Outside the attribute mode the prefix stays empty, which lets filterAttributes() show
        // every attribute.
        attributePrefix_.clear();
        if (mode_ == kAttributes) {
            // The last "@" counts: "cycle~ @phase 0 @fr" gives the prefix "fr".
            const size_t at = token.rfind('@');
            if (at != std::string::npos)
                attributePrefix_ = juce::String::fromUTF8(first_word(token.substr(at + 1)).c_str());
        }
        filterAttributes();
        // The section that fits the mode is opened and the other closed when the mode changes.
        // Within one mode the user's own opening and closing is left as it is.
        if (previous != mode_) {
            g_open[kArgumentSection] = mode_ == kArguments;
            g_open[kAttributeSection] = mode_ == kAttributes;
        }
    }
    // In the argument and attribute modes this asks whether the class has any information, not
    // whether the prefix matches, so a prefix without matches keeps the window up.
    const bool empty = mode_ == kName ? names_.count == 0 && tags_.count == 0 : !infoFound_;
    if (empty) {
        hide();
        return;
    }
    // hide() destroys the list and its content, so they are made again here when there is
    // something to show. The content is set as non-owned because this class deletes it itself.
    if (!list_) {
        list_ = std::make_unique<AutoCompletionList>(*this);
        content_ = std::make_unique<AutoCompletionContentComp>(*this, list_.get());
        setContentNonOwned(content_.get(), false);
    }
    // The text before any completion below, which selectionSteppedPastEnd() puts back.
    currentText_ = text;
    // The list must know its new rows before a row is selected or size() counts them.
    list_->updateContent();
    list_->repaint();
    if (mode_ != kName)
        list_->scrollToItem(getItem(0));
    if (mode_ == kName) {
        if (autoSelect) {
            // With neither a best name nor a first one a null goes in, and completeInline() then
            // leaves the field untouched.
            completeInline(bestIndex_ >= 0 && bestIndex_ < names_.count ? names_.names[bestIndex_]
                           : names_.count > 0                           ? names_.names[0]
                                                                        : nullptr);
            selectBestRow();
        } else {
            inlineWritten_ = false;
        }
    }
    size();
    place();
    show();
}

// Fills one result set and owns what the handler hands over: the two arrays pass to the set or are
// freed here, and the history is freed after ranking. The kinds are optional, and the old contents
// of the set are freed first.
void AutoCompletionComponent::query(const juce::String &name, kiv_atom_long mode, Candidates &into)
{
    free_candidates(into);
    const std::string typed = name.toStdString();
    kiv_atom_long n = 0;
    kiv_symbol **names = nullptr, **kinds = nullptr;
    kiv_hashtab *history = nullptr;
    object_method(handler_, syms().autocompletion_query, const_cast<char *>(typed.c_str()),
                  reinterpret_cast<void *>(mode), &n, &names, &kinds, &history);
    if (names && n > 0) {
        // name -> kind (the first kind of a name), sorted for lookups
        std::vector<std::pair<kiv_symbol *, kiv_symbol *>> kindOf;
        // Ranking can reorder the names but is not given the kinds, so the pairs are noted
        // beforehand. Names b, a with kinds 1, 2 that are ranked a, b need the kinds 2, 1.
        if (kinds) {
            kindOf.reserve(size_t(n));
            for (kiv_atom_long i = 0; i < n; i++)
                kindOf.emplace_back(names[i], kinds[i]);
            // Sorted by symbol address, with std::less because plain comparison of unrelated
            // pointers has no guaranteed order. The stable sort keeps equal names in their first
            // order, so the lookup below finds the first kind.
            std::stable_sort(kindOf.begin(), kindOf.end(),
                             [](const auto &a, const auto &b) { return std::less<>()(a.first, b.first); });
        }
        rankCandidates(typed.c_str(), names, n, history);
        if (kinds)
            for (kiv_atom_long i = 0; i < n; i++) {
                auto it = std::lower_bound(kindOf.begin(), kindOf.end(), names[i], [](const auto &e, kiv_symbol *s) {
                    return std::less<>()(e.first, s);
                });
                kinds[i] = it != kindOf.end() && it->first == names[i] ? it->second : nullptr;
            }
        // From here the set owns both arrays, and free_candidates() releases them at the next
        // query or in the destructor.
        into = {names, kinds, n};
    } else {
        if (names)
            sysmem_freeptr(names);
        if (kinds)
            sysmem_freeptr(kinds);
    }
    if (history)
        object_free(history);
}

void AutoCompletionComponent::gatherNames(const std::string &name)
{
    const juce::String typed = juce::String::fromUTF8(name.c_str());
    query(typed, 0, names_);
    // The query mode depends on the length in characters: "me" asks with 1 and "met" with 2.
    query(typed, typed.length() < 3 ? 1 : 2, tags_);
    // The names are ranked by now, so the best one is the first; -1 marks an empty result.
    bestIndex_ = names_.count > 0 ? 0 : -1;
}

// Puts a candidate into the field through the handler and highlights what the user has not typed.
// It serves the automatic completion and the choice of a row alike.
void AutoCompletionComponent::completeInline(kiv_symbol *candidate)
{
    auto *ed = editor();
    if (!candidate || !ed)
        return;
    const std::string utf8 = ed->getText().toStdString();
    const kiv_atom_long caret = kiv_atom_long(ed->getText().substring(0, ed->getCaretPosition()).getNumBytesAsUTF8());
    // Leading spaces are skipped, as first_word() would otherwise give an empty word.
    size_t lead = 0;
    while (lead < utf8.size() && utf8[lead] == ' ')
        lead++;
    const std::string typed = first_word(utf8.substr(lead));
    std::string name = candidate->name;
    // The typed letters keep their case and only the rest comes from the candidate: "METr" with
    // "metro" becomes "METro". A candidate that does not begin with the typed word, such as one
    // found by a tag, goes in whole and does not count as written inline.
    if (name.size() >= typed.size() && strncasecmp(name.c_str(), typed.c_str(), typed.size()) == 0) {
        name = typed + name.substr(typed.size());
        inlineWritten_ = true;
    } else {
        inlineWritten_ = false;
    }
    char *out = nullptr;
    kiv_atom_long selstart = 0, selend = 0;
    object_method(handler_, syms().replacenametext, S(name.c_str()), const_cast<char *>(utf8.c_str()),
                  reinterpret_cast<void *>(caret), &out, &selstart, &selend);
    if (!out)
        return;
    // Copied so that the handler's buffer can be freed straight away, before any of the returns or
    // field changes that follow.
    const std::string replaced = out;
    sysmem_freeptr(out);
    // Read before writeText(), which replaces the text and with it the highlight.
    int from = ed->getHighlightedRegion().getStart();
    const juce::String newText = juce::String::fromUTF8(replaced.c_str());
    if (newText != ed->getText()) {
        // the leading spaces the handler dropped move the typed part left
        if (lead > 0 && !replaced.starts_with(utf8.substr(0, lead)))
            from -= chars_in(utf8, lead);
        writeText(newText);
    }
    // The handler's end is in bytes and is turned into characters. With "met" typed and "metro"
    // written, from is 3 and end is 5, so "ro" is highlighted. The clamp keeps the start between 0
    // and the end.
    const int end = chars_in(replaced, size_t(std::max<kiv_atom_long>(0, selend)));
    ed->setHighlightedRegion({std::clamp(from, 0, end), end});
    inlineShown_ = true;
}

void AutoCompletionComponent::selectBestRow()
{
    if (!list_ || bestIndex_ < 0)
        return;
    int row = 0;
    list_->getRowForItem(getItem(0), bestIndex_, row);
    // The field already holds the best name, so the row is selected quietly; otherwise
    // rowSelected() would complete it a second time and open the description.
    const juce::ScopedValueSetter<bool> quiet(selectingQuietly_, true);
    list_->selectRow(row);
}

// ---- arguments and attributes ----

void AutoCompletionComponent::readInfo(const std::string &className)
{
    // Frees the arrays of the previous class before their pointers are overwritten.
    clearInfo();
    infoClass_ = S(className.c_str());
    kiv_atom_long n = 0;
    kiv_completion_argument *args = nullptr;
    object_method(handler_, syms().getargumentinfo, infoClass_, &n, &args);
    arguments_ = args;
    // A missing array counts as no entries whatever the handler wrote as its count, and a negative
    // count becomes 0. The window owns the array until clearInfo().
    argumentCount_ = args ? std::max<kiv_atom_long>(0, n) : 0;
    n = 0;
    kiv_completion_attribute *attrs = nullptr;
    object_method(handler_, syms().getattributeinfo, infoClass_, &n, &attrs);
    attributes_ = attrs;
    attributeCount_ = attrs ? std::max<kiv_atom_long>(0, n) : 0;
    infoFound_ = argumentCount_ > 0 || attributeCount_ > 0;
}

void AutoCompletionComponent::filterAttributes()
{
    attributesShown_ = 0;
    const std::string prefix = attributePrefix_.toStdString();
    for (kiv_atom_long i = 0; i < attributeCount_; i++) {
        kiv_completion_attribute &a = attributes_[i];
        const char *name = a.name ? a.name->name : "";
        // The flag is kept in the record itself, and rows are later counted over flagged records.
        // The prefix "fr" matches "freq" and "Frame" but not "size"; an attribute without a name
        // shows only while the prefix is empty.
        a.visible = prefix.empty() || strncasecmp(name, prefix.c_str(), prefix.size()) == 0;
        attributesShown_ += a.visible ? 1 : 0;
    }
}

// Used before each read, on hiding and in the destructor. Nulling infoClass_ makes update() read
// again even if the same class name comes next.
void AutoCompletionComponent::clearInfo()
{
    if (arguments_)
        sysmem_freeptr(arguments_);
    if (attributes_)
        sysmem_freeptr(attributes_);
    arguments_ = nullptr;
    attributes_ = nullptr;
    argumentCount_ = attributeCount_ = attributesShown_ = 0;
    infoFound_ = false;
    infoClass_ = nullptr;
}

namespace {

// The visible attribute at a row of the attribute section.
kiv_completion_attribute *visible_attribute(kiv_completion_attribute *attrs, kiv_atom_long count, int index)
{
    // The index goes down at visible records and not at hidden ones. With visible, hidden,
    // visible, index 1 gives the third record. An index out of range gives null.
    for (kiv_atom_long i = 0; i < count; i++)
        if (attrs[i].visible && index-- == 0)
            return &attrs[i];
    return nullptr;
}

} // namespace

// ---- the model ----

int AutoCompletionComponent::sectionOf(void *item) const
{
    return item ? *static_cast<int *>(item) : -1;
}

int AutoCompletionComponent::getNumItems()
{
    // A handler whose class is "message" offers names alone, without the section for descriptions
    // and tags.
    if (mode_ == kName)
        return object_classname(handler_) == syms().message ? 1 : 2;
    return 2;
}

void *AutoCompletionComponent::getItem(int index)
{
    if (index < 0 || index >= getNumItems())
        return nullptr;
    // The name mode uses the first two ids and the other modes the last two, so item 0 is the text
    // completions or the arguments.
    return &g_sectionIds[(mode_ == kName ? 0 : 2) + index];
}

bool AutoCompletionComponent::isItemOpen(void *item)
{
    const int s = sectionOf(item);
    // The open state is shared by all completion windows, while showingAll_ belongs to this one.
    return s >= 0 && g_open[s];
}

void AutoCompletionComponent::setItemOpen(void *item, bool open)
{
    if (const int s = sectionOf(item); s >= 0)
        g_open[s] = open;
}

bool AutoCompletionComponent::isShowingAllRows(void *item)
{
    const int s = sectionOf(item);
    return s >= 0 && showingAll_[s];
}

void AutoCompletionComponent::setShowingAllRows(void *item, bool all)
{
    if (const int s = sectionOf(item); s >= 0)
        showingAll_[s] = all;
}

// Gives the full number of entries, regardless of the row limit. For attributes these are the ones
// that match the prefix, in step with visible_attribute().
int AutoCompletionComponent::getNumRowsInItem(void *item)
{
    switch (sectionOf(item)) {
    case kTextCompletion: return int(names_.count);
    case kDescriptionsTags: return int(tags_.count);
    case kArgumentSection: return int(argumentCount_);
    case kAttributeSection: return int(attributesShown_);
    default: return 0;
    }
}

int AutoCompletionComponent::getRowLimit(void *)
{
    // Arguments and attributes have no limit and so no "Show More" label.
    return mode_ == kName ? kRowLimit : 0;
}

juce::String AutoCompletionComponent::sectionHeading(void *item)
{
    const int s = sectionOf(item);
    if (s == kTextCompletion)
        return tr("Text Completion");
    if (s == kDescriptionsTags)
        return tr("Descriptions and Tags");
    juce::String h;
    if (infoFound_ && infoClass_)
        h << juce::String::fromUTF8(infoClass_->name) << " ";
    h << tr(s == kArgumentSection ? "Arguments" : "Attributes");
    // Two arguments of "cycle~" read "cycle~ Arguments (2)"; a count of 0 is left out.
    if (const int n = getNumRowsInItem(item); n != 0)
        h << " (" << n << ")";
    return h;
}

void AutoCompletionComponent::rowTexts(void *item, int index, juce::String &text, juce::String &right)
{
    text.clear();
    right.clear();
    const int s = sectionOf(item);
    if (s == kTextCompletion || s == kDescriptionsTags) {
        const Candidates &c = results(s);
        if (index < 0 || index >= c.count || !c.names[index])
            return;
        text = juce::String::fromUTF8(c.names[index]->name);
        char *more = nullptr;
        void *icon = nullptr;
        object_method(handler_, syms().getnametextandicon, c.names[index], c.kinds ? c.kinds[index] : nullptr, &more,
                      &icon);
        if (more) {
            right = "- " + juce::String::fromUTF8(more);
            // The extra text is the caller's to free, while the icon is left alone.
            sysmem_freeptr(more);
        }
        return;
    }
    if (s == kArgumentSection) {
        if (index < 0 || index >= argumentCount_)
            return;
        const kiv_completion_argument &a = arguments_[index];
        text = juce::String::fromUTF8(a.name ? a.name->name : "");
        // An optional "int" reads "(int)", a needed one "(int, required)".
        if (a.type)
            right = a.optional ? "(" + juce::String::fromUTF8(a.type) + ")"
                               : "(" + juce::String::fromUTF8(a.type) + ", " + tr("required") + ")";
        return;
    }
    const kiv_completion_attribute *a = visible_attribute(attributes_, attributeCount_, index);
    if (!a)
        return;
    text = "@" + juce::String::fromUTF8(a->name ? a->name->name : "");
    juce::String description;
    // This placeholder counts as no description.
    if (a->description && std::strcmp(a->description, "TEXT_HERE") != 0)
        description = " - " + juce::String::fromUTF8(a->description);
    if (a->type) {
        const juce::String type = juce::String::fromUTF8(a->type);
        // Four values of type "float" read "(4 floats)", a single one "(float)", each followed by
        // the description if there is one.
        right = "(" + (a->count > 1 ? juce::String(a->count) + " " + type + "s" : type) + ")" + description;
    } else {
        // Without a type the separator has nothing to separate, so " - Gain" becomes "Gain".
        right = description.trimStart().trimCharactersAtStart("- ");
    }
}

juce::Image AutoCompletionComponent::rowIcon(void *item, int index)
{
    const int s = sectionOf(item);
    if (s != kTextCompletion && s != kDescriptionsTags)
        return {};
    const Candidates &c = results(s);
    if (index < 0 || index >= c.count)
        return {};
    char *more = nullptr;
    void *icon = nullptr;
    object_method(handler_, syms().getnametextandicon, c.names[index], c.kinds ? c.kinds[index] : nullptr, &more,
                  &icon);
    // The method hands out the text together with the icon, so it has to be freed although it is
    // not used here.
    if (more)
        sysmem_freeptr(more);
    return icon ? static_cast<kiv_jsurface *>(icon)->image : juce::Image();
}

int AutoCompletionComponent::rowToEntry(int row, void *&item)
{
    item = nullptr;
    if (!list_ || row < 0)
        return -1;
    int index = 0;
    bool heading = false;
    list_->getItemForRow(row, item, index, heading);
    // A heading gives -1 but still sets item, so callers must check the index before using the
    // item.
    return item && !heading ? index : -1;
}

int AutoCompletionComponent::rowCount()
{
    return list_ ? list_->getNumRows() : 0;
}

// ---- choosing rows ----

void AutoCompletionComponent::rowSelected(int row)
{
    if (selectingQuietly_)
        return;
    void *item = nullptr;
    const int index = rowToEntry(row, item);
    // Deselecting and choosing a heading both end here without touching the field.
    if (index < 0)
        return;
    const int s = sectionOf(item);
    if (mode_ == kName) {
        inlineShown_ = true;
        const Candidates &c = results(s);
        if (index < c.count)
            completeInline(c.names[index]);
    } else if (s == kAttributeSection) {
        // An attribute is written into the field; an argument has nothing to write and shows just
        // its description.
        writeAttributeAtCaret(index);
    }
    showDescription(item, index);
}

void AutoCompletionComponent::rowActivated(int row)
{
    // Run again for the activated row, so its name is in the field before it is accepted, even if
    // another text got there after the first click.
    rowSelected(row);
    if (auto *ed = editor(); ed && !ed->getHighlightedRegion().isEmpty() && inlineShown_)
        acceptInline();
    // the list is the caller: it goes once its click is over
    setVisible(false);
    // hide() destroys the list, which is still handling the double click, so it runs from the
    // message loop. The safe pointer covers a window that is deleted before then.
    juce::Component::SafePointer<AutoCompletionComponent> self(this);
    juce::MessageManager::callAsync([self] {
        if (self)
            self->hide();
    });
}

void AutoCompletionComponent::writeAttributeAtCaret(int index)
{
    auto *ed = editor();
    const kiv_completion_attribute *a = visible_attribute(attributes_, attributeCount_, index);
    if (!ed || !a || !a->name)
        return;
    const juce::String text = ed->getText();
    const int caret = ed->getCaretPosition();
    // the "@" word being typed is replaced
    int from = caret;
    // Goes back to the start of the word and then takes in its "@". In "cycle~ @fr" with the caret
    // at 10, from stops at 8 and then becomes 7.
    while (from > 0 && text[from - 1] != ' ' && text[from - 1] != '@')
        from--;
    if (from > 0 && text[from - 1] == '@')
        from--;
    const juce::String word = "@" + juce::String::fromUTF8(a->name->name);
    // Text after the caret is kept. The example becomes "cycle~ @freq" with the caret at 7 + 5 =
    // 12.
    writeText(text.substring(0, from) + word + text.substring(caret));
    ed->setCaretPosition(from + word.length());
}

// The index must not be negative; rowSelected() has checked that. An entry without a description
// passes an empty text on, which closes the panel.
void AutoCompletionComponent::showDescription(void *item, int index)
{
    if (!content_)
        return;
    const int s = sectionOf(item);
    juce::String text;
    if (s == kTextCompletion || s == kDescriptionsTags) {
        const Candidates &c = results(s);
        char *d = nullptr;
        if (index < c.count)
            object_method(handler_, syms().getdescription, c.names[index], c.kinds ? c.kinds[index] : nullptr, &d);
        if (d) {
            text = juce::String::fromUTF8(d);
            sysmem_freeptr(d);
        }
    } else if (s == kArgumentSection) {
        if (index < argumentCount_ && arguments_[index].description)
            text = juce::String::fromUTF8(arguments_[index].description);
    } else if (const auto *a = visible_attribute(attributes_, attributeCount_, index); a && a->description) {
        text = juce::String::fromUTF8(a->description);
    }
    content_->setDescription(text);
}

void AutoCompletionComponent::clearDescription()
{
    if (content_)
        content_->setDescription({});
}

void AutoCompletionComponent::stepSelection(int delta)
{
    if (!list_)
        return;
    const int rows = list_->getNumRows();
    void *item = nullptr;
    // Finds the next row that is an entry, skipping headings, or -1 at the end. The step must be 1
    // or -1, since 0 would never leave a heading.
    auto next = [&](int from) {
        for (int r = from; r >= 0 && r < rows; r += delta)
            if (rowToEntry(r, item) >= 0)
                return r;
        return -1;
    };
    // With nothing selected, down starts at the first entry and up at the last.
    const int current = list_->getSelectedRow();
    int row = next(current < 0 ? (delta > 0 ? 0 : rows - 1) : current + delta);
    if (row < 0) {
        // Among names, stepping off either end returns to the text the user typed, and the next
        // step comes in from the opposite end. Arguments and attributes wrap directly.
        if (mode_ == kName) {
            selectionSteppedPastEnd();
            return;
        }
        row = next(delta > 0 ? 0 : rows - 1); // wraps around once
        if (row < 0)
            return;
    }
    // Not quiet, unlike the other selections made by code: rowSelected() is meant to write the
    // entry and show its description.
    list_->selectRow(row);
}

void AutoCompletionComponent::selectionSteppedPastEnd()
{
    if (list_) {
        const juce::ScopedValueSetter<bool> quiet(selectingQuietly_, true);
        list_->deselectAllRows();
    }
    if (auto *ed = editor()) {
        writeText(currentText_);
        ed->moveCaretToEnd();
    }
    inlineShown_ = false;
}

// ---- placing, sizing, showing and hiding ----

void AutoCompletionComponent::place()
{
    auto *ed = editor();
    if (!ed)
        return;
    // Screen coordinates, because the window lies on the desktop and not inside the field's
    // parent.
    const auto r = ed->getScreenBounds();
    setTopLeftPosition(r.getX(), r.getBottom() + bottomMargin_);
    editorHeight_ = ed->getHeight();
}

void AutoCompletionComponent::size()
{
    int w = getWidth(), h = getHeight();
    if (g_width == 0 && g_height == 0) {
        const auto frame = getBorderThickness();
        // Between 7 and 10 rows count: 3 rows give the height of 7 and 30 rows the height of 10.
        // Longer lists scroll.
        h = frame.getTopAndBottom() + kBottomBorder + kRowHeight * std::clamp(rowCount(), 7, 10);
        w = std::max(w, kMinWidth);
    } else {
        w = g_width ? g_width : w;
        h = g_height ? g_height : h;
    }
    // resized() must not take this for a size given by the user. The flag covers the call itself,
    // and ownSize_ a later report of the same size once the flag is off again.
    const juce::ScopedValueSetter<bool> own(sizing_, true);
    ownSize_ = {w, h};
    setSize(w, h);
}

int AutoCompletionComponent::getDesktopWindowStyleFlags() const
{
    // The window takes no keys, so typing stays in the field and reaches this class through
    // keyPressed() and textChanged().
    return juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses |
           juce::ComponentPeer::windowHasDropShadow;
}

void AutoCompletionComponent::show()
{
    // Without a display the window is marked visible but gets no desktop peer.
    if (!isOnDesktop() && kiv::graphics::toolkit_has_display())
        addToDesktop(getDesktopWindowStyleFlags());
    if (!isVisible())
        setVisible(true);
}

void AutoCompletionComponent::hide()
{
    // Ends the showing but not the window, which can come back with the next update(). The names
    // and tags stay until they are queried again or the window is destroyed.
    clearInfo();
    if (list_) {
        // Same order as in the destructor: the content goes before the list it points to. This
        // must not run inside a call from the list, which is why rowActivated() defers it.
        clearContentComponent();
        content_.reset();
        list_.reset();
    }
    if (isOnDesktop())
        removeFromDesktop();
    setVisible(false);
}

void AutoCompletionComponent::componentMovedOrResized(bool wasMoved, bool)
{
    // A move of the watched window would leave this one behind at its old place, so it closes. A
    // change of size alone does not close it.
    if (wasMoved && isVisible())
        hide();
}

void AutoCompletionComponent::resized()
{
    juce::ResizableWindow::resized();
    // a size the window set itself (echoed by its peer) is no user's
    if (isOnDesktop() && !sizing_ && (getWidth() != ownSize_.x || getHeight() != ownSize_.y)) {
        // Zero stands for "no size given", so a collapsed axis is not recorded.
        if (getWidth() != 0)
            g_width = getWidth();
        if (getHeight() != 0)
            g_height = getHeight();
    }
    // The constructor sets the resize limits before it makes the button, so this can run while
    // done_ is still null.
    if (done_) {
        const auto frame = getBorderThickness();
        const int side = kBottomBorder - 4;
        // The button is 16 by 16. Without a frame, a window of 250 by 160 has it at x 230, y 142,
        // centred in the height of the bottom 20 pixels.
        done_->setBounds(getWidth() - frame.getRight() - side - 4, getHeight() - frame.getBottom() - side - 2, side,
                         side);
    }
}

void AutoCompletionComponent::paint(juce::Graphics &g)
{
    g.fillAll(named("toolbar_background_active"));
}

void AutoCompletionComponent::mouseMove(const juce::MouseEvent &e)
{
    // Moves arrive from all children, the button included; those from inside the list count.
    if (!list_ || !list_->isParentOf(e.eventComponent))
        return;
    // The event's position is relative to the child under the mouse and has to be turned into the
    // list's own coordinates before a row is looked up.
    const auto p = e.getEventRelativeTo(list_.get()).getPosition();
    mouseMovedOverList(list_->getRowContainingPosition(p.x, p.y));
}

void AutoCompletionComponent::rememberedSize(int &width, int &height)
{
    // Both are 0 while the user has not resized any window.
    width = g_width;
    height = g_height;
}

void AutoCompletionComponent::forgetRememberedSize()
{
    // The next size() computes the height from the number of rows again.
    g_width = g_height = 0;
}

void AutoCompletionComponent::resetSectionStates()
{
    std::fill(std::begin(g_open), std::end(g_open), true);
}
