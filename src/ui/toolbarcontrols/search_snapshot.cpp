// The search field control, which hands what the user types to the
// patcher's owner or opens the browser on a search, and the snapshot menu
// box, a drop-down of a snapshot object's snapshots with "New...".
#include "ui/toolbarcontrols/search_snapshot.h"
#include "ui/toolbarcontrols/toolbar_control.h"
#include "ui/toolbarcontrols/toolbarcontrols.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_charset.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_translation.h>

#include "graphics/colours/jcolor.h"
#include "graphics/widgets/clearable_editor.h"
#include "ui/menus/interface.h"
#include "kernel/builtin.h"

#include <cmath>
#include <cstring>

namespace kiv::toolbar {

// Hands the text of a search field to the owner of the frame's patcher, or opens a browser object
// on it, and keeps a drop-down in step with a snapshot object. In both controls a component sends
// messages to its own object: typing or Return leads to search_performsearch, a menu choice to
// snapshot_itemselected. The menu box attaches to its view and its snapshot object, so that
// snapshot_notify can rebuild the menu or let go of pointers when either is freed.
std::string search_encode(const char *text, size_t size)
{
    std::string out;
    if (!text || size == 0)
        return out;
    const size_t n = std::strlen(text);
    size_t i = 0;
    while (i < n) {
        // one whole character: a lead byte and its continuation bytes
        size_t j = i + 1;
        // At most 4 bytes go into one piece, which keeps piece terminated and fits enc: 4 bytes at
        // 3 characters plus the terminator make 13.
        while (j < n && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80 && j - i < 4)
            j++;
        char piece[5] = {0, 0, 0, 0, 0};
        std::memcpy(piece, text + i, j - i);
        char enc[3 * 4 + 1];
        if (charset_urlencode(piece, enc) != 0)
            break;
        const size_t len = std::strlen(enc);
        // size counts the terminator. Stopping before a whole encoded character keeps the cut from
        // falling inside one: a two-byte character that needs 6 characters is left out when 5 fit.
        if (out.size() + len + 1 > size)
            break;
        out += enc;
        i = j;
    }
    return out;
}

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// ---- the search field ----

struct SearchBar {
    ToolbarControlObject c;
    // Not read for drawing; it gives the linked theme colour an attribute to change, whose setter
    // recolours the field.
    double dummycolor[4];
};

kiv_class *g_search = nullptr;

class ToolbarSearchBarComponent final : public ToolbarControlComponent,
                                        public juce::TextEditor::Listener,
                                        public kiv::graphics::ClearableTextEditorListener {
public:
    ToolbarSearchBarComponent(ToolbarControlHost *item, void *object, kiv_jcontrol *definition)
        : ToolbarControlComponent(item, object, definition),
          editor_(std::make_unique<kiv::graphics::ClearableTextEditor>(true))
    {
        applyColours();
        editor_->enableClearButton();
        editor_->setSearchIcon(true);
        addAndMakeVisible(editor_.get());
        editor_->getTextEditor()->addListener(this);
        editor_->setListener(this);
        editor_->addMouseListener(this, true);
        if (definition) {
            kiv_jcontrol_info info{};
            // The definition's extra symbol, when not empty, becomes the placeholder text.
            if (jcontrol_getinfo(definition, &info) == 0 && info.extra && *info.extra->name)
                editor_->setEmptyText(juce::String::fromUTF8(info.extra->name));
        }
    }

    // The listeners are taken off while editor_ still exists; it is destroyed after this body has
    // run.
    ~ToolbarSearchBarComponent() override
    {
        editor_->getTextEditor()->removeListener(this);
        editor_->removeMouseListener(this);
    }

    void resized() override
    {
        const juce::Rectangle<int> b = getLocalBounds();
        editor_->setBounds(b.getX(), b.getY() + b.getHeight() / 2 - 11, b.getWidth(), 22);
    }

    void enablementChanged() override { applyColours(); }

    void applyColours()
    {
        editor_->setBackgroundColour(themeColour("toolbar_searchbar_background"));
        editor_->setTextColour(themeColour("toolbar_searchbar_text"));
        editor_->setHighlightColour(themeColour("toolbar_searchbar_hilite"));
        editor_->setEmptyTextColour(themeColour("toolbar_searchbar_emptytext"));
        requestRepaint();
    }

    void textEditorTextChanged(juce::TextEditor &) override { search(true); }
    void textEditorReturnKeyPressed(juce::TextEditor &) override { search(false); }
    void textEditorEscapeKeyPressed(juce::TextEditor &) override {}
    void textEditorFocusLost(juce::TextEditor &) override {}

    // Typing passes live and goes on when the frame has an owner; with none, search_performsearch
    // would open the browser at each keystroke. Return skips that test.
    void search(bool live)
    {
        if (live) {
            void *owner = nullptr;
            kiv_method method = nullptr;
            object_method(object_, S("wantslivesearch"), &owner, &method);
            if (!owner)
                return;
        }
        const juce::String text = editor_->getTextEditor()->getText();
        // text has to outlive the call, since toRawUTF8 points into it.
        object_method(object_, S("performsearch"), const_cast<char *>(text.toRawUTF8()));
    }

    juce::TextEditor *editor() const { return editor_->getTextEditor(); }

private:
    std::unique_ptr<kiv::graphics::ClearableTextEditor> editor_;
};

// Read afresh at each call instead of cached, so no attachment is needed to learn of the owner's
// end.
void *frameOwner(SearchBar *x)
{
    void *view = x->c.item ? x->c.item->framePatcherView() : nullptr;
    return view ? object_attr_getobj(view, S("owner")) : nullptr;
}

// The owner's search method, or null for none (or the always-false one).
kiv_method searchMethod(void *owner)
{
    if (!owner)
        return nullptr;
    kiv_method m = object_getmethod(owner, S("performsearch"));
    return m == kmeth(method_false) ? nullptr : m;
}

void *search_new(void *item, void *definition)
{
    auto *x = reinterpret_cast<SearchBar *>(control_alloc(g_search, item, definition));
    if (!x)
        return nullptr;
    for (double &d : x->dummycolor)
        d = 0;
    jcolor_linkcolor(x, S("toolbar_enabled_off"), S("dummycolor"));
    return x;
}

void search_free(SearchBar *) {}

void *search_createcomponent(SearchBar *x, void *slot)
{
    auto *c = new ToolbarSearchBarComponent(x->c.item, x, x->c.definition);
    control_store_component(x, c, slot);
    return c;
}

// Both out pointers are optional; the return value is the method again, so a caller can take it as
// a yes or no.
void *search_wantslivesearch(SearchBar *x, void **owner, kiv_method *method)
{
    void *o = frameOwner(x);
    kiv_method m = searchMethod(o);
    if (owner)
        *owner = o;
    if (method)
        *method = m;
    return reinterpret_cast<void *>(m);
}

void *search_performsearch(SearchBar *x, const char *text)
{
    if (!text)
        text = "";
    void *owner = frameOwner(x);
    if (searchMethod(owner))
        return object_method(owner, S("performsearch"), const_cast<char *>(text));
    // At most 511 characters come back, so with the 8 of the prefix and the terminator the name
    // takes up to 520 of the 1032 bytes.
    const std::string encoded = search_encode(text, 512);
    char name[1032];
    std::snprintf(name, sizeof name, "#search/%s", encoded.c_str());
    if (!class_findbyname(S("nobox"), S("unibrowser")))
        return nullptr;
    return object_new(S("nobox"), S("unibrowser"), gensym(name));
}

// The value passed in is ignored and dummycolor stays as it was; the call serves as a signal to
// read the theme's colours again.
kiv_err search_setdummycolor(SearchBar *x, void *, kiv_atom_long, kiv_atom *)
{
    if (auto *c = dynamic_cast<ToolbarSearchBarComponent *>(x->c.component))
        c->applyColours();
    return 0;
}

// ---- the snapshot menu box ----

class ToolbarSnapshotMenuComponent;

// The component belongs to the view it was handed to, and view and snapshot are attached, not
// owned, so these pointers have to be dropped when their targets go.
struct SnapshotMenu {
    kiv_jbox box;
    ToolbarSnapshotMenuComponent *component;
    void *view;
    char visible;
    void *snapshot;
};

kiv_class *g_snapshot = nullptr;

// An item's value is the snapshot's index, or -99 for "New...". It is a double in the menu and
// travels as a pointer-sized integer in the message.
class ToolbarSnapshotMenuComponent final : public juce::Component, public BasicMenu {
public:
    ToolbarSnapshotMenuComponent(SnapshotMenu *box, void *view) : BasicMenu(this, nullptr, view), box_(box)
    {
        arrowPlacement = 2;
        textInset = 1;
        ellipsis = true;
        fontHeight = 13.0f;
    }

    void mouseDown(const juce::MouseEvent &e) override { showMenu(e); }

    void itemSelected() override
    {
        const double v = getSelectedValue();
        object_method(box_, S("itemselected"), reinterpret_cast<void *>(kiv_ptr_int(std::trunc(v))));
    }

    juce::Colour colour{juce::Colours::white};

private:
    SnapshotMenu *box_;
};

// The view deletes the component it was handed: the box lets go of it first.
void forgetComponent(SnapshotMenu *x, void *view)
{
    if (x->component && x->component->view == view)
        x->component = nullptr;
}

kiv_atom_long askLong(void *x, const char *what, void *arg = nullptr)
{
    return kiv_atom_long(reinterpret_cast<kiv_ptr_int>(object_method(x, S(what), arg)));
}

// Rebuilds the whole menu from the snapshot object. The object is told to update its file
// snapshots first, even with no component, so that the count and current index are asked for after
// that.
void refreshMenu(SnapshotMenu *x)
{
    if (!x->snapshot)
        return;
    object_method(x->snapshot, S("updatefilesnapshots"));
    ToolbarSnapshotMenuComponent *c = x->component;
    if (!c)
        return;
    kiv_symbol *label = symbol_tr(S("New..."));
    const kiv_atom_long n = askLong(x->snapshot, "getnumsnapshots");
    const kiv_atom_long current = askLong(x->snapshot, "getcurrentsnapshot");
    c->clearItems();
    // The same 10000 limits the ids that snapshot_itemselected restores, so the two have to change
    // together.
    const kiv_atom_long shown = n < 10000 ? n : 10000;
    for (kiv_atom_long i = 0; i < shown; i++) {
        auto *name = static_cast<kiv_symbol *>(
            object_method(x->snapshot, S("getsnapshotname"), reinterpret_cast<void *>(kiv_ptr_int(i))));
        c->addItem(juce::String::fromUTF8(name ? name->name : ""), double(i));
    }
    c->selectByValue(double(current));
    c->addItem(juce::String::fromUTF8(label ? label->name : "New..."), -99.0);
}

void *snapshot_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !atomisdictionary(av))
        return nullptr;
    auto *x = static_cast<SnapshotMenu *>(object_alloc(g_snapshot));
    if (!x)
        return nullptr;
    jbox_new(&x->box, 67, ac, av);
    x->box.b_object = x;
    // The setters run by attr_dictionary_process read these fields: snapshot_setsnapshotobject
    // detaches a snapshot that isn't null, and snapshot_setvisible tests view and component. They
    // need their values before that call.
    x->component = nullptr;
    x->view = nullptr;
    x->visible = 1;
    x->snapshot = nullptr;
    attr_dictionary_process(x, reinterpret_cast<kiv_dictionary *>(atom_getobj(av)));
    jbox_ready(&x->box);
    return x;
}

// The attachments go before jbox_free, so that the view and the snapshot object don't send notices
// to a freed box. The component isn't deleted here.
void snapshot_free(SnapshotMenu *x)
{
    if (x->view)
        object_detach_byptr(x, x->view);
    if (x->snapshot)
        object_detach_byptr(x, x->snapshot);
    jbox_free(&x->box);
}

kiv_err snapshot_notify(SnapshotMenu *x, kiv_symbol *s, kiv_symbol *msg, void *sender, void *data)
{
    if (x->snapshot && sender == x->snapshot) {
        if (msg == S("snapshotlistchanged") && x->component && x->view) {
            // Asked before refreshMenu, which has the object update its files, so the menu ends on
            // the snapshot that was current when the notice came.
            const kiv_atom_long c = askLong(x->snapshot, "getcurrentsnapshot");
            refreshMenu(x);
            x->component->selectByValue(double(c));
        } else if (msg == S("free")) {
            x->snapshot = nullptr;
        }
    } else if (x->view && sender == x->view && msg == S("free")) {
        // Detaching and forgetComponent both need the view, so the pointer is cleared last.
        object_detach_byptr(x, x->view);
        forgetComponent(x, x->view);
        x->view = nullptr;
    }
    return jbox_notify(&x->box, s, msg, sender, data);
}

void *snapshot_vis(SnapshotMenu *x, void *view)
{
    if (view && object_attach_byptr_register(x, view, S("nobox")) == 0)
        x->view = view;
    return nullptr;
}

// A view other than the kept one is ignored. The component pointer stays until
// snapshot_freepatcherview or the view's "free" notice.
void *snapshot_invis(SnapshotMenu *x, void *view)
{
    if (x->view && x->view == view) {
        object_detach_byptr(x, x->view);
        x->view = nullptr;
    }
    return nullptr;
}

void *snapshot_newpatcherview(SnapshotMenu *x, void *view)
{
    auto *c = new ToolbarSnapshotMenuComponent(x, view);
    c->setVisible(x->visible != 0);
    x->component = c;
    // The cast matters: with two base classes, the juce::Component part may have another address
    // than c, and the receiver gets an untyped pointer.
    void *answer = object_method(view, S("setcontainedcomponent"), x, static_cast<juce::Component *>(c));
    refreshMenu(x);
    return answer;
}

void *snapshot_freepatcherview(SnapshotMenu *x, void *view)
{
    forgetComponent(x, view);
    return nullptr;
}

void *snapshot_itemselected(SnapshotMenu *x, kiv_atom_long id)
{
    void *snap = x->snapshot;
    if (!snap)
        return nullptr;
    if (id == -99) {
        const kiv_atom_long current = askLong(snap, "getcurrentsnapshot");
        auto *name =
            static_cast<kiv_symbol *>(object_method(snap, S("proposename"), reinterpret_cast<void *>(kiv_ptr_int(current))));
        // The menu's indexes run from 0 to n - 1, so n lies just past the last one: with 3
        // snapshots, 3 is sent.
        const kiv_atom_long n = askLong(snap, "getnumsnapshots");
        kiv_eventcontext *ctx = eventcontext_new(2, 772, 0, snap);
        // addsnapshot runs inside its own event context. The former one is put back before the
        // release, so that a released context isn't left as the current one.
        kiv_eventcontext *previous = eventcontext_set(ctx);
        kiv_atom av[2];
        atom_setlong(&av[0], n);
        atom_setsym(&av[1], name ? name : S(""));
        object_method_typed(snap, S("addsnapshot"), 2, av, nullptr);
        eventcontext_set(previous);
        eventcontext_release(ctx);
    } else if (id >= 0 && id < 10000) {
        kiv_atom a{};
        atom_setlong(&a, id);
        object_method_typed(snap, S("restore"), 1, &a, nullptr);
    }
    return nullptr;
}

kiv_err snapshot_setvisible(SnapshotMenu *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    // Made 0 or 1 before the narrowing to char, as 256 would otherwise become 0 and hide the box.
    // An empty value counts as hidden.
    x->visible = ac > 0 ? char(atom_getlong(av) != 0) : 0;
    if (x->view && x->component)
        x->component->setVisible(x->visible != 0);
    return 0;
}

kiv_err snapshot_setsnapshotobject(SnapshotMenu *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    void *o = ac > 0 && atom_gettype(av) == KIV_A_OBJ ? atom_getobj(av) : nullptr;
    // The old object is let go before the new one is attached; when attaching fails, snapshot
    // stays null instead of holding an object whose end wouldn't be noticed.
    if (x->snapshot)
        object_detach_byptr(x, x->snapshot);
    x->snapshot = nullptr;
    if (o && object_attach_byptr_register(x, o, S("nobox")) == 0)
        x->snapshot = o;
    refreshMenu(x);
    return 0;
}

} // namespace

juce::TextEditor *search_editor(juce::Component *c)
{
    auto *s = dynamic_cast<ToolbarSearchBarComponent *>(c);
    return s ? s->editor() : nullptr;
}

void search_text_changed(juce::Component *c)
{
    if (auto *s = dynamic_cast<ToolbarSearchBarComponent *>(c))
        s->textEditorTextChanged(*s->editor());
}

void search_return(juce::Component *c)
{
    if (auto *s = dynamic_cast<ToolbarSearchBarComponent *>(c))
        s->textEditorReturnKeyPressed(*s->editor());
}

// Null until a view has asked for a component, and again once forgetComponent has cleared it.
juce::Component *snapshot_component(void *box)
{
    return box ? static_cast<SnapshotMenu *>(box)->component : nullptr;
}

} // namespace kiv::toolbar

using namespace kiv::toolbar;

// g_search is set last, after the attribute and the registration; when the class can't be made it
// stays null and a later call tries again.
extern "C" KIV_EXPORT kiv_err toolbarsearchbar_classinit(void)
{
    if (g_search)
        return 0;
    kiv_class *c = control_class_new("toolbarsearchbar", kmeth(search_new), kmeth(search_free), sizeof(SearchBar),
                                     {{"createcomponent", kmeth(search_createcomponent)},
                                      {"performsearch", kmeth(search_performsearch)},
                                      {"wantslivesearch", kmeth(search_wantslivesearch)}});
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    void *a = attr_offset_array_new("dummycolor", gensym("float64"), 4, 0, nullptr, kmeth(search_setdummycolor), 0,
                                    offsetof(SearchBar, dummycolor));
    class_addattr(c, a);
    class_attr_addattr_parse(c, "dummycolor", "paint", gensym("long"), 0, "1");
    class_register(gensym("nobox"), c);
    g_search = c;
    return 0;
}

extern "C" KIV_EXPORT kiv_err toolbarsnapshotmenu_classinit(void)
{
    if (g_snapshot)
        return 0;
    kiv_class *c = class_new("toolbarsnapshotmenu", kmeth(snapshot_new), kmeth(snapshot_free), sizeof(SnapshotMenu),
                             nullptr, KIV_A_GIMME, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    c->c_flags |= KIV_CLASS_DICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, kmeth(snapshot_notify), "notify", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(snapshot_vis), "patcherview_vis", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(snapshot_invis), "patcherview_invis", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(snapshot_newpatcherview), "newpatcherview", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(snapshot_freepatcherview), "freepatcherview", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(snapshot_itemselected), "itemselected", KIV_A_CANT, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", gensym("float64"), 0, "0. 0. 200. 200.");
    // Both attributes have setters because a plain store would leave out the component's
    // visibility and the attachment to the snapshot object.
    class_addattr(c, attr_offset_new("visible", gensym("char"), 0, nullptr, kmeth(snapshot_setvisible),
                                     offsetof(SnapshotMenu, visible)));
    class_addattr(c, attr_offset_new("snapshotobject", gensym("object"), 0, nullptr, kmeth(snapshot_setsnapshotobject),
                                     offsetof(SnapshotMenu, snapshot)));
    // Registered under "box", unlike the search field's "nobox", as this object is built on a
    // kiv_jbox.
    class_register(gensym("box"), c);
    g_snapshot = c;
    return 0;
}
