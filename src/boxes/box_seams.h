// Parts of the box layer that later parts of the program provide: text
// measurement (the font layer), font metrics for old documents' sizes, the
// views that show a patcher, the frames of box groups in those views, and
// the choice menu of a drop. Each is one
// small interface with a stand-in here; tests and the real parts install
// their own with the setters (null restores the stand-in).
#pragma once

#include <kiv/kiv_jbox.h>

#include <string>
#include <utility>
#include <vector>

struct kiv_jsurface;

namespace kiv::boxes {

// A box font as the box record holds it.
struct FontSpec {
    kiv_symbol *name;
    double size;
    unsigned char face; // 0 regular, 1 bold, 2 italic, 3 bold italic
};

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    // The text wrapped at wrap (no wrapping past 1e8): its width, height and
    // number of lines. An empty text is one empty line.
    virtual void measure(const FontSpec &font, const char *text, double wrap, double *width, double *height,
                         long *lines) = 0;
    // The width of "M" and the height of one line.
    virtual void charsize(const FontSpec &font, double *width, double *height) = 0;
    // The text with a line feed wherever measure breaks it (the blanks at a
    // wrap dropped), so that a layout shows the lines that were measured; as
    // it is when the measurer leaves the breaking to the layout.
    virtual std::string broken(const FontSpec &font, const char *text, double wrap)
    {
        (void)font;
        (void)wrap;
        return text ? text : "";
    }
};

// Until the font layer measures text: every character (UTF-8 sequence) is
// 0.5 × size wide, a line is 1.2 × size high, lines break at blanks (a word
// wider than the line stands alone) and at line feeds.
class KIV_EXPORT FixedMetricMeasurer final : public TextMeasurer {
public:
    void measure(const FontSpec &font, const char *text, double wrap, double *width, double *height,
                 long *lines) override;
    void charsize(const FontSpec &font, double *width, double *height) override;
};

KIV_EXPORT TextMeasurer &text_measurer();
KIV_EXPORT void set_text_measurer(TextMeasurer *m);

class FontMetrics {
public:
    virtual ~FontMetrics() = default;
    // The typeface's height-to-points factor (1.0 when the font has none).
    virtual double height_to_points(const FontSpec &font) = 0;
};

KIV_EXPORT FontMetrics &font_metrics();
KIV_EXPORT void set_font_metrics(FontMetrics *m);

class BoxViews {
public:
    virtual ~BoxViews() = default;
    // How many views show the patcher now (0 without windows).
    virtual long visible_views(void *patcher) = 0;
    // The patcher's redraw element is queued once.
    virtual void request_redraw(void *patcher) = 0;
    // Whether the box is selected in that view (no view: false).
    virtual bool box_selected(void *view, void *box)
    {
        (void)view;
        (void)box;
        return false;
    }
};

KIV_EXPORT BoxViews &box_views();
KIV_EXPORT void set_box_views(BoxViews *v);
// True while the stand-in is installed: no patcher has a visible view.
bool box_views_none();

// Highlighting boxes in their patcher's window (the feedback overlays).
class BoxTinge {
public:
    virtual ~BoxTinge() = default;
    virtual void tinge(void *patcher, kiv_atom_long count, void **boxes, int front) = 0;
};

// Until the overlays are there: nothing is highlighted.
KIV_EXPORT BoxTinge &box_tinge();
KIV_EXPORT void set_box_tinge(BoxTinge *t);

// The drop's side of the screen: the Alt key, the program's windows and the
// menu that lets the user choose among a drop's actions.
struct DropChoiceItem {
    int id;             // 1, 2, ...
    std::string text;
    kiv_jsurface *icon; // 10 x 10, or null; the caller's
};

class DropChoice {
public:
    virtual ~DropChoice() = default;
    // Whether the Alt key is held now.
    virtual bool alt_held() = 0;
    // Brings the program's first titled top-level window to the front.
    virtual void raise_first_window() = 0;
    // Shows the menu at the screen point and waits: the chosen id, 0 when
    // dismissed.
    virtual int choose(const std::vector<DropChoiceItem> &items, int x, int y) = 0;
};

// The time and the ticks of the patcher animators.
class AnimatorTimer {
public:
    virtual ~AnimatorTimer() = default;
    // Milliseconds of the precise timer.
    virtual double now_ms() = 0;
    // A timer on the owner's scheduler that calls tick(arg) on the main
    // thread once per set.
    virtual void *make(void *owner, void (*tick)(void *), void *arg) = 0;
    virtual void set(void *timer, double ms) = 0;
    virtual void free(void *timer) = 0;
};

// The kernel's precise timer and a clock whose calls reach the main thread.
KIV_EXPORT AnimatorTimer &animator_timer();
KIV_EXPORT void set_animator_timer(AnimatorTimer *t);

// What the object box's name completion asks of the rooms above it: the
// names of a custom class name space, and the user history.
class CompletionSources {
public:
    virtual ~CompletionSources() = default;
    // The names of the name space's classes that match text in the mode
    // (0 beginning with it, 1 holding it later), sorted, each of kind
    // "object": new arrays the caller frees (count 0 and nulls when none).
    virtual void namespace_names(void *box, kiv_symbol *name_space, const char *text, kiv_atom_long mode,
                                 kiv_atom_long *count, kiv_symbol ***names, kiv_symbol ***kinds) = 0;
    // The entries of a history whose text holds part: text and counter.
    virtual std::vector<std::pair<kiv_symbol *, kiv_atom_long>> history(kiv_symbol *category, const char *part) = 0;
    virtual void history_add(kiv_symbol *category, kiv_symbol *text, kiv_symbol *kind) = 0;
    // The object collection of the name space: text pushed to the front of
    // its "recent" list (true when that changed the list), and its saving
    // scheduled. Until the file browser has collections: nothing.
    virtual bool recent_push(kiv_symbol *name_space, kiv_symbol *text)
    {
        (void)name_space;
        (void)text;
        return false;
    }
    virtual void recent_save(kiv_symbol *name_space) { (void)name_space; }
};

// Until the start-up fills it: no names, no history.
KIV_EXPORT CompletionSources &completion_sources();
KIV_EXPORT void set_completion_sources(CompletionSources *c);

// Until the menus are there: no Alt key, no window, every menu dismissed.
KIV_EXPORT DropChoice &drop_choice();
KIV_EXPORT void set_drop_choice(DropChoice *c);

// The frames that show box groups in patcher views. The group owns its
// frames and hands them back here; until the views fill it, no frame is made.
class GroupFrames {
public:
    virtual ~GroupFrames() = default;
    // A new frame of the group round the boxes on the view's surface, hidden;
    // null when the view has no surface.
    virtual void *make(void *view, void *group, kiv_atom_long count, kiv_atom *boxes)
    {
        (void)view, (void)group, (void)count, (void)boxes;
        return nullptr;
    }
    virtual void set_boxes(void *frame, kiv_atom_long count, kiv_atom *boxes) { (void)frame, (void)count, (void)boxes; }
    virtual void show(void *frame) { (void)frame; }
    virtual void set_layer_flag(void *frame, bool raised) { (void)frame, (void)raised; }
    virtual void fade_out_and_remove(void *frame) { (void)frame; }
    virtual void repaint(void *frame) { (void)frame; }
    virtual void destroy(void *frame) { (void)frame; }
};

KIV_EXPORT GroupFrames &group_frames();
KIV_EXPORT void set_group_frames(GroupFrames *f);

// The context menu a right click on a box opens in a locked view
// ("boxcontextmenu"): the views show it and answer the number of items
// shown. Until they are there, no menu (0).
using BoxContextMenu = kiv_atom_long (*)(kiv_jbox *box, void *view);
KIV_EXPORT BoxContextMenu box_contextmenu();
KIV_EXPORT void set_box_contextmenu(BoxContextMenu fn);

} // namespace kiv::boxes
