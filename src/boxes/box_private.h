// The box layer's own view: its symbols and the calls between its files
// (what other rooms use is in box_shared.h).
#pragma once

#include <kiv/kiv_attr.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_sysmem.h>

#include "boxes/box_shared.h"
#include "containers/record_out.h"
#include "kernel/builtin.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct kiv_patcher;

namespace kiv::styles {
struct StyleLookup;
}

namespace kiv::boxes {

struct BoxSyms {
    kiv_symbol *empty, *box, *nobox, *newobj, *newex, *jpatcher, *p, *patcher_word, *message, *comment, *bpatcher;
    kiv_symbol *patching_rect, *presentation_rect, *patching_position, *presentation_position, *patching_size,
        *presentation_size, *rect, *position, *size, *presentation;
    kiv_symbol *kivclass, *text, *textfield, *id, *varname, *hint, *annotation, *hidden, *fontname, *fontface,
        *fontsize, *color, *background, *ignoreclick, *boxalpha, *hinttrack, *prototypename, *orderbefore,
        *orderfront, *fixwidth, *linecount, *presentation_linecount, *nextfocus, *prevfocus, *textjustification,
        *textcolor, *jspainterfile, *style, *parentstyle, *arguments, *replaced_args, *frozen, *autofrozen,
        *freezevalue, *frozen_text, *frozen_box_attributes, *frozen_pendingattrs, *saved_attribute_attributes,
        *instance_attributes, *instanceattr, *boxtextinfo, *inheritab, *jboxview, *cached_jboxview_attributes,
        *sharp_B, *sharp_P, *sharp_D, *sharp_N, *ready, *save, *bogus, *realclass, *valueof, *attr_attr_save,
        *legacydefault, *legacyexception, *legacydefaults, *deflt, *defaultname, *stylealias, *paint, *jboxattr,
        *invisible, *label, *category, *disabled;
    kiv_symbol *newobject, *free, *zorder, *inletoutlet, *textchanged, *attr_modified, *viewvisibility,
        *viewvisibilitychanged, *freecontainedview, *rebuildcontainedview, *locked_bgcolor, *bgmode, *border,
        *enablehscroll, *enablevscroll, *isediting, *hidecaption, *showcaption, *varname_set, *varname_unset,
        *opaque, *useimagebuffer, *replace, *oksize, *measuretext, *fontfixwidth, *reline, *bfixwidth,
        *fontchanged, *settext, *gettextptr, *justification, *useellipsis, *dontsave, *save_frozen_text,
        *imprint, *fileversion, *inlettargetwidth, *inletscaleratio, *inletinset, *count, *bgcount,
        *boxtextmeasurements, *min, *max, *inlet, *outlet, *imbed, *appendtodictionary, *jsave, *subpatcher,
        *iosetup, *noautolockunselected, *hittest, *grabfocus, *startprogress, *stopprogress, *helpname,
        *helpdisplayname, *description, *pupdate, *classnamespace, *getvalueof, *modernui, *jbogus,
        *juibogus, *obex_container, *nameinspectorself;
};

// The record a box keeps under "boxtextinfo" while its text layout waits
// for the first visible view: the saved fixwidth and line counts.
struct BoxTextInfo {
    double fixwidth;
    kiv_atom_long linecount;
    kiv_atom_long presentation_linecount;
};

const BoxSyms &bsym_make();
// The symbols, made on first use (the guard is tested inline, without a call).
inline const BoxSyms &bsym()
{
    static const BoxSyms &s = bsym_make();
    return s;
}

// The class of the object the box wraps, else of the box.
kiv_class *box_objectclass(kiv_jbox *b);
// A direct call with one text argument.
inline void *method_text(void *x, kiv_symbol *s, const char *text)
{
    return object_method(x, s, const_cast<char *>(text));
}
// A symbol atom's symbol, or a string object's text as a symbol; else null.
kiv_symbol *atom_symbol_or_string(const kiv_atom *a);
// The box's patcher when it is live, else null.
void *box_patcher(kiv_jbox *b);
// The text-fit bracket around a font change: the text-fitted sizes are
// measured before (null when there is nothing to keep) and re-applied after.
void *textfit_begin(kiv_jbox *b);
void textfit_end(kiv_jbox *b, void *kept);
// Tells the views of the box's patcher (nothing without a patcher).
void box_notify_views(kiv_jbox *b, kiv_symbol *msg);
// The keys a box record holds view attributes under (n of them), as
// jboxview_cacheattributes reads them.
kiv_symbol *const *view_attribute_keys(int *n);
// The class option word jbox_initclass was given.
kiv_uint32 box_class_options(kiv_class *c);

// The method of the class, or null when absent or the always-false one.
kiv_method class_method_unlessfalse(kiv_class *c, kiv_symbol *s);
// The names of an object's attributes: the class's in the order they were
// made, then its own ones.
std::vector<kiv_symbol *> attr_names_ordered(void *x);
// An attribute's value read into room of its own when it fits (no allocation
// for short values); empty when unreadable, like attr_value.
class AttrRead {
public:
    AttrRead() = default;
    AttrRead(const AttrRead &) = delete;
    AttrRead &operator=(const AttrRead &) = delete;
    ~AttrRead()
    {
        if (av_ != room_)
            sysmem_freeptr(av_);
    }
    void read(void *x, kiv_symbol *name);
    // The same, with attr the attribute object x's lookup of name gives;
    // direct: x's class is known not to redirect attribute reads.
    void read(void *x, kiv_symbol *name, void *attr, bool direct = false);
    kiv_atom_long size() const { return ac_; }
    bool empty() const { return ac_ == 0; }
    const kiv_atom *data() const { return av_; }
    kiv_atom *data() { return av_; }

private:
    static constexpr kiv_atom_long kRoom = 16;
    kiv_atom room_[kRoom];
    kiv_atom *av_ = room_;
    kiv_atom_long ac_ = 0;
};
// What an attribute's value is told from its default by: the attribute's
// style alias and its default value.
struct DefaultMarks {
    kiv_symbol *alias = nullptr;
    std::vector<kiv_atom> def;
};
DefaultMarks default_marks(void *attr);
// True when x's value of its attribute attr (named name, with the marks of
// attr) counts as the default: inherited from a style, or equal to the default.
// With read, the value it read (if any) is left there.
// With styles (x's style lookup), x's style table is not looked up again;
// direct as for AttrRead.
bool value_is_default(void *x, kiv_symbol *name, void *attr, const DefaultMarks &marks,
                      AttrRead *read = nullptr, const kiv::styles::StyleLookup *styles = nullptr,
                      bool direct = false);
// A class attribute with its marks for saving.
struct SaveMarks {
    kiv_symbol *name;
    void *attr;
    bool saved, frozen, autofrozen;
    DefaultMarks dflt;
    bool array; // its value is always written as a list
    // A whole number kept at an offset of the object, with a whole-number
    // default and no style alias: while the attribute reads through get (the
    // kernel's getter of such values) its bytes tell whether it is at its
    // default. Width 0: not such an attribute.
    struct Plain {
        kiv_method get = nullptr;
        kiv_uint32 offset = 0;
        unsigned char width = 0; // 1 (unsigned), 4 or 8 bytes
        kiv_atom_long def = 0;
    } plain;
};
// All of a class's marks, and those of its attributes that are saved or
// frozen (the only ones a box without attributes of its own writes).
struct ClassSaveMarks {
    std::vector<SaveMarks> all;
    std::vector<const SaveMarks *> written;
    // the class's attributes a box record looks up by name (null when absent)
    void *realclass = nullptr, *jspainterfile = nullptr, *valueof = nullptr, *frozen_text = nullptr;
    // written without those saved (not frozen) ones that read through a styled
    // getter: a box that holds no own value of any attribute takes them all
    // from its style, so their default test passes unread
    std::vector<const SaveMarks *> unstyled;
    // the getter each left-out attribute had when the list was made
    std::vector<std::pair<const kiv_attr *, kiv_method>> styled_getters;
    // True when every left-out attribute still reads through the getter it had.
    bool styled_unchanged() const
    {
        for (const auto &[a, get] : styled_getters)
            if (a->get != get)
                return false;
        return true;
    }
};
using SaveMarksList = std::shared_ptr<const ClassSaveMarks>;
// The class's attributes in the order attr_names_ordered gives them, with
// their marks for saving; null when the class's names must be found the long
// way.
SaveMarksList class_save_marks(kiv_class *c);
// The class's attribute names in the order they were made (copied into
// out); false when an entry holds no attribute and the long way must be taken.
bool class_names_ordered(kiv_class *c, std::vector<kiv_symbol *> &out);
// A copy of an attribute's value (empty when unreadable).
std::vector<kiv_atom> attr_value(void *x, kiv_symbol *name);
// True when the attribute object is a fixed-size list, written as a list
// even with one value.
bool attr_is_array(void *attr);
// A copy of an attribute attribute's value.
std::vector<kiv_atom> attr_attr_value(void *x, kiv_symbol *attr, kiv_symbol *name);
// The attribute attribute read as a whole number (0 when unreadable).
kiv_atom_long attr_attr_long(void *x, kiv_symbol *attr, kiv_symbol *name);
// The patcher's attribute as one float (def when unreadable).
double patcher_double(void *patcher, kiv_symbol *name, double def);
// The text of atoms as box text (option 3: object-box text).
std::string atoms_text(kiv_atom_long ac, const kiv_atom *av, int option);

// ---- between the files ----

// Registers the attribute table (jbox_attrs.cpp).
void box_attrs_register(kiv_class *c, kiv_uint32 options);
// Sets one rectangle by name: both rectangles follow the same rules.
kiv_rect *box_rect(kiv_jbox *b, kiv_symbol *which);
// The background count of the patcher: the leading background boxes.
kiv_atom_long box_bgcount(void *patcher);
// Inserts the box into its patcher's list at its layer's back (background)
// or front (jbox_order.cpp).
void box_insert_into_patcher(kiv_jbox *b);
// The "color" palette (0 to 15).
void box_palette_color(kiv_atom_long index, kiv_jrgba *c);
// Measures the box text in the text field at the rectangle's width (the
// text field's measurement); false without a text field.
bool box_measure_text(kiv_jbox *b, double width, double height, double *outw, double *outh, long *lines,
                      double *minw, double *minh);
// Makes the box's text field (jbox_text.cpp).
void box_make_textfield(kiv_jbox *b, kiv_dictionary *d, const char *text);
// The "fixwidth" fitting of a text box (no view).
void box_fixwidth(kiv_jbox *b, kiv_symbol *which, void *view);
// The box's "reline" to n lines.
void box_reline(kiv_jbox *b, kiv_symbol *which, long n);
// The inlet and outlet position cache used by the connection order.
double box_inlet_x(kiv_jbox *b, kiv_atom_long index);
// Reads the box's "frozen_text" string object, or null.
void *box_frozen_text(kiv_jbox *b);
// Applies a box dictionary to the box's attributes as the kernel's
// dictionary processing does ("style" first, "parameter_enable" last, the
// changed marks cleared after), leaving out attributes code alone sets (the
// read-only ones, "id" among them).
void box_apply_dictionary(void *box, kiv_dictionary *d);
// dictionary_getattribute(d, key, key, box) for the attribute that
// object_attr_get(box, key) has just answered.
void box_getattribute_found(void *box, kiv_dictionary *d, kiv_symbol *key, void *attr);
// box_getattribute_found for a key the record d left in its prototype proto.
void box_getattribute_left(void *box, kiv_dictionary *d, kiv_dictionary *proto, kiv_symbol *key, void *attr);
// True when writing av through attr, one of the box's own setters, would leave
// the box as it is and tell nobody but its views and its clients.
// options: the box class's options (box_class_options).
bool box_set_changes_nothing(kiv_jbox *b, void *attr, kiv_atom_long ac, kiv_atom *av, kiv_uint32 options);
// For a box nobody hears (as RecordWrites asks it): writes av through attr,
// the box's own patching-rectangle setter, with the values, write count and
// dirty mark the kernel's set gives, where neither the patcher nor the box
// class has more to do with the move; false, nothing done, otherwise.
// c: the box's class, p: its live patcher (null when it has none).
bool box_set_rect_unheard(kiv_jbox *b, kiv_class *c, kiv_patcher *p, void *attr, kiv_atom_long ac, kiv_atom *av);
// dictionary_getatoms_ext(d, key, 1, ac, av), finding the entry once per
// thread in a watched dictionary (a class prototype) while none changes.
kiv_err record_atoms(kiv_dictionary *d, kiv_symbol *key, kiv_atom_long *ac, kiv_atom **av);
// The box's own patching-rectangle setter.
kiv_method box_rect_setter();
// Whether set is the setter of one of the box's flags (hidden, background,
// presentation, ignoreclick), and whether a write of flag (0 or 1, as that
// setter reads a number) through it changes nothing, as
// box_set_changes_nothing answers.
bool box_flag_setter(kiv_method set);
bool box_flag_unchanged(kiv_jbox *b, kiv_method set, int flag, kiv_uint32 options);
// Which flag set is the setter of (none: not a box flag's).
enum class BoxFlag : unsigned char { none, hidden, background, presentation, ignoreclick };
BoxFlag box_flag_of(kiv_method set);
// box_flag_unchanged for the flag whose setter box_flag_of named which.
inline bool box_flag_unchanged_at(const kiv_jbox *b, BoxFlag which, int flag, kiv_uint32 options)
{
    switch (which) {
    case BoxFlag::hidden:
        return flag == b->b_hidden;
    case BoxFlag::background:
        return flag == b->b_background;
    case BoxFlag::presentation:
        return flag == b->b_presentation;
    case BoxFlag::ignoreclick:
        return flag == 0 && !b->b_ignoreclick && !(options & KIV_JBOX_OPT_IGNORECLICK);
    case BoxFlag::none:
        break;
    }
    return false;
}
// The value of key in proto (a watched prototype, read at the watched count
// the caller keeps) as a box flag's setter reads a number: 0 or 1, else -1.
int proto_flag(kiv_dictionary *proto, kiv_symbol *key);
// Whether attr, key's attribute, is a box flag (no filter, a flag's setter)
// that proto, a watched prototype, can give a kept proto_flag reading for.
bool keeps_proto_flag(const void *attr, kiv_symbol *key, kiv_dictionary *proto);
// The writes of a record's values to a box (or any object, written the
// general way): a write its setter would make with no change, while nobody
// hears the box (its patcher has no views and the call is on the main thread,
// the box has no clients, its class no setter hook), leaves only its dirty
// mark. Whether nobody hears is asked again after every write made (a box
// once heard is written the general way to the end).
class RecordWrites {
public:
    explicit RecordWrites(void *x) : x_(x), box_(box_cast(x)) {}
    // x with c, its class as object_class answers
    RecordWrites(void *x, kiv_class *c)
        : x_(x), box_(c && (c->c_flags & KIV_CLASS_UI) ? static_cast<kiv_jbox *>(x) : nullptr), known_(c)
    {
    }
    // The value of key in d (else in d's class prototype) through attr, the
    // attribute x has under key; e, when given, is key's entry in d (d has
    // had no entry added or taken out since it was found).
    void given(kiv_dictionary *d, kiv_symbol *key, void *attr, kiv_dictionary_entry *e = nullptr)
    {
        if (!unheard(d, key, attr, e)) {
            forget_unheard();
            made_++;
            box_getattribute_found(x_, d, key, attr);
        }
    }
    // The value of key the record d left in its prototype proto.
    void left(kiv_dictionary *d, kiv_dictionary *proto, kiv_symbol *key, void *attr)
    {
        if (!unheard(proto, key, attr, nullptr, true)) {
            forget_unheard();
            made_++;
            box_getattribute_left(x_, d, proto, key, attr);
        }
    }
    // left(d, proto, key, attr) for a box flag whose setter is set and whose
    // value in proto was read as flag while the watched count was count,
    // when that still stands and the write changes nothing unheard (only its
    // dirty mark is left); false, nothing written, otherwise.
    bool left_flag(kiv_symbol *key, void *attr, kiv_method set, int flag, uint64_t count);
    // left_flag for a flag whose setter box_flag_of named which.
    bool left_flag_kept(kiv_symbol *key, void *attr, kiv_method set, BoxFlag which, int flag, uint64_t count);
    // The writes made through a setter so far.
    int made() const { return made_; }

private:
    // from_proto: from is a class prototype (its entries are kept per thread)
    bool unheard(kiv_dictionary *from, kiv_symbol *key, void *attr, kiv_dictionary_entry *e = nullptr,
                 bool from_proto = false);
    void forget_unheard()
    {
        if (heard_ == 0)
            heard_ = -1;
    }
    // The box's class, whether it has a setter hook and its box options:
    // asked again after every write made (it may change them).
    struct ClassFacts {
        kiv_class *c;
        bool hook;
        kiv_uint32 options;
    };
    const ClassFacts &facts()
    {
        if (facts_made_ != made_)
            ask_facts();
        return facts_;
    }
    void ask_facts();
    // left_flag's steps, the box's flag checked by unchanged(box, options)
    template <class Unchanged>
    bool left_flag_with(kiv_symbol *key, void *attr, kiv_method set, uint64_t count, Unchanged unchanged);
    void *x_;
    kiv_jbox *box_;
    int heard_ = -1; // unknown until asked
    kiv_patcher *patcher_ = nullptr; // the box's live patcher as heard_ was asked
    int made_ = 0;
    int facts_made_ = -1;
    ClassFacts facts_{};
    kiv_class *known_ = nullptr; // x's class as given, else null
};
// "saved_attribute_attributes": the attribute attributes of x's attributes
// flagged "attr_attr_save", written into d (nothing when none is left after
// the defaults); and put back from such a dictionary onto x's own copies of
// its attributes.
// With names, x's attribute names as attr_names_ordered gives them.
void save_attribute_attributes(void *x, kiv::dict::RecordOut &d, const std::vector<kiv_symbol *> *names = nullptr);
void restore_attribute_attributes(void *x, kiv_dictionary *saved);
// Writes the attribute's value into the dictionary (one atom alone, else an
// atom array).
void dict_put_value(kiv_dictionary *d, kiv_symbol *key, const std::vector<kiv_atom> &v, bool array);

} // namespace kiv::boxes
