// Encapsulation and de-encapsulation: the crossing records kept under
// temporary box names, the connection points, the re-connection on either
// side, and the two commands that drive them in one undoable step each.
#include "patcherview/encapsulate.h"

#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "patcher/controller/controller_extract.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/patcher_geometry.h"
#include "patcherview/BoxComponent.h"
#include "patcherview/PatcherComponent.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A one-time switch that makes patcherview_encapsulate act as if the new box could not be created,
// after the group is already cut. The command turns it off again once it has passed that point,
// whether or not it got as far as the cut.
bool g_failAfterCut = false;

// The initialiser in esyms() fills these fields by position, so a symbol added here must be added
// at the same place there. Symbols of equal name are the same pointer, which is why the code
// compares them with ==.
struct EncapSyms {
    kiv_symbol *varname, *inlet, *outlet, *newobj, *text, *args, *patching_rect, *inletinset, *bfixwidth, *getindex,
        *connect, *empty, *encapsulate, *deencapsulate, *disableoffset, *in, *out, *p, *plexa, *jpatcher;
};

const EncapSyms &esyms()
{
    static const EncapSyms s{gensym("varname"),     gensym("inlet"),      gensym("outlet"),
                             gensym("newobj"),      gensym("text"),       gensym("args"),
                             gensym("patching_rect"), gensym("inletinset"), gensym("bfixwidth"),
                             gensym("getindex"),    gensym("connect"),    gensym(""),
                             gensym("encapsulate"), gensym("deencapsulate"), gensym("disableoffset"),
                             gensym("in"),          gensym("out"),        gensym("p"),
                             gensym("plexa"),       gensym("jpatcher")};
    return s;
}

// ---- small reads ----

kiv_symbol *class_of(void *box)
{
    // Null or dead boxes give nullptr, which equals none of the class symbols, so the tests built
    // on this simply fail for them.
    return box && !object_isnogood(box) ? object_classname(box) : nullptr;
}

// The atoms of an object box's text (none for other boxes).
const kiv_atombuf *text_atoms(void *box)
{
    if (class_of(box) != esyms().newobj)
        return nullptr;
    const kiv_atombuf *t = static_cast<kiv_jbox *>(box)->b_textatoms;
    return t && t->a_argc > 0 ? t : nullptr;
}

// The first word of an object box's text ("p", "in", ...), or nothing.
std::string first_word(void *box)
{
    const kiv_atombuf *t = text_atoms(box);
    // Text that starts with a number gives the empty string, just like a box without text.
    return t && t->a_argv[0].type == KIV_A_SYM ? t->a_argv[0].w.s->name : "";
}

// What counts as a point depends on the mode: in plexa mode an object box whose text begins with
// "in", otherwise a box of class inlet. An "in" box is an ordinary box in the other mode.
bool is_in_point(void *box, bool plexa)
{
    return plexa ? first_word(box) == "in" : class_of(box) == esyms().inlet;
}

bool is_out_point(void *box, bool plexa)
{
    return plexa ? first_word(box) == "out" : class_of(box) == esyms().outlet;
}

kiv_rect rect_of(void *box)
{
    kiv_rect r{0, 0, 0, 0};
    object_attr_get_rect(box, esyms().patching_rect, &r);
    return r;
}

kiv_symbol *varname_of(void *box)
{
    // An empty name counts as no name, because set_varname removes a name by setting the empty
    // symbol.
    kiv_symbol *v = jbox_get_varname(box);
    return v && v->name[0] ? v : nullptr;
}

// A null name clears the box's name. Dead boxes are passed over, since callers hold box pointers
// across steps that can remove boxes.
void set_varname(void *box, kiv_symbol *name)
{
    if (box && !object_isnogood(box))
        object_attr_setsym(box, esyms().varname, name ? name : esyms().empty);
}

// The pin's x relative to its box, or 0 if its rectangle cannot be read. A failed read thus only
// affects the order and place of points.
double pin_offset(void *box, kiv_atom_long pin, bool outlet)
{
    kiv_rect r{};
    return jbox_getinletoutletrect(static_cast<kiv_jbox *>(box), pin, &r, nullptr, outlet ? 1 : 0) == 0 ? r.x : 0.0;
}

// Copies the pointers out, so a caller may free the elements or change the list while it loops. A
// null list gives an empty vector.
template <class T> std::vector<T *> items(kiv_linklist *l)
{
    std::vector<T *> v;
    for (kiv_int32 i = 0, n = l ? linklist_getsize(l) : 0; i < n; i++)
        v.push_back(static_cast<T *>(linklist_getindex(l, i)));
    return v;
}

kiv_linklist *new_list()
{
    return linklist_new();
}

// Adds (box, pin) to a record's endpoints; the error of a failed allocation.
void add_endpoint(kiv_encap_crossing *c, void *box, kiv_int32 pin)
{
    auto *e = static_cast<kiv_encap_endpoint *>(sysmem_newptrclear(sizeof(kiv_encap_endpoint)));
    if (!e) {
        error("sysmem_newptr: unable to allocate block of size %d!\n", int(sizeof(kiv_encap_endpoint)));
        return;
    }
    e->box = box;
    e->pin = pin;
    linklist_append(c->endpoints, e);
}

// The unique name is the link between a record and its point. The commands write it on the point
// as its name, the copy carries it into the other patcher, and find_named leads from the pasted
// point back to the record. If the allocation fails, nothing is added to the list.
kiv_encap_crossing *new_crossing(kiv_linklist *records, void *box, kiv_int32 pin, kiv_int32 offset)
{
    auto *c = static_cast<kiv_encap_crossing *>(sysmem_newptrclear(sizeof(kiv_encap_crossing)));
    if (!c) {
        error("sysmem_newptr: unable to allocate block of size %d!\n", int(sizeof(kiv_encap_crossing)));
        return nullptr;
    }
    c->endpoints = new_list();
    c->box = box;
    c->pin = pin;
    c->pinOffset = offset;
    c->tempName = symbol_unique();
    linklist_append(records, c);
    return c;
}

// Cords on the same pin share one record, so callers search here before they make a new one.
kiv_encap_crossing *find_crossing(kiv_linklist *records, void *box, kiv_int32 pin)
{
    for (kiv_encap_crossing *c : items<kiv_encap_crossing>(records))
        if (c->box == box && c->pin == pin)
            return c;
    return nullptr;
}

kiv_encap_crossing *find_named(kiv_linklist *records, kiv_symbol *name)
{
    for (kiv_encap_crossing *c : items<kiv_encap_crossing>(records))
        if (name && c->tempName == name)
            return c;
    return nullptr;
}

// Crossing records by the x of their box plus the pin offset, then y.
std::vector<kiv_encap_crossing *> sorted(kiv_linklist *records)
{
    std::vector<kiv_encap_crossing *> v = items<kiv_encap_crossing>(records);
    // This order decides the numbers of the new points, from left to right. A pin at offset 50 of
    // a box at x 60 counts as 110 and comes after one at offset 0 of a box at x 100. Records equal
    // in both x and y stay in the order they were found.
    std::stable_sort(v.begin(), v.end(), [](kiv_encap_crossing *a, kiv_encap_crossing *b) {
        const kiv_rect ra = rect_of(a->box), rb = rect_of(b->box);
        const double xa = ra.x + a->pinOffset, xb = rb.x + b->pinOffset;
        return xa != xb ? xa < xb : ra.y < rb.y;
    });
    return v;
}

void connect(void *controller, void *src, kiv_int32 outlet, void *dst, kiv_int32 inlet)
{
    jpatchercontroller_connectobjects(controller, src, outlet, dst, inlet, esyms().connect);
}

// Returns a snapshot, so callers can add, remove or connect boxes while they walk it. It is empty
// if the patcher's boxes could not be read.
std::vector<void *> all_boxes(void *p)
{
    std::vector<void *> v;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (jpatcher_allboxes(p, &ac, &av) == 0 && av)
        for (kiv_atom_long i = 0; i < ac; i++)
            v.push_back(av[i].w.o);
    sysmem_freeptr(av);
    return v;
}

std::vector<kiv_atom> as_atoms(const std::vector<void *> &boxes)
{
    std::vector<kiv_atom> v(boxes.size());
    for (size_t i = 0; i < boxes.size(); i++)
        atom_setobj(&v[i], boxes[i]);
    return v;
}

// The serial is asked as well as the address, so a newer object at the address of a freed box is
// not taken for a member of the group.
bool selected(kiv_encapsulation *r, void *box)
{
    for (kiv_atom_long i = 0; i < r->count; i++)
        if (r->boxes[i] == box && object_islive(box, r->serials[i]))
            return true;
    return false;
}

// The connection points of a patcher of one kind, in point-number order.
std::vector<void *> points(void *p, bool outlets, bool plexa)
{
    std::vector<std::pair<kiv_atom_long, void *>> v;
    for (void *b : all_boxes(p)) {
        if (!(outlets ? is_out_point(b, plexa) : is_in_point(b, plexa)))
            continue;
        // In plexa mode the number comes from the box's text, and a box without a valid number
        // gets -1 and sorts to the front. Otherwise the box itself is asked, and its answer comes
        // back in a pointer-sized return value, hence the casts.
        const kiv_atom_long n = plexa ? encapsulate_point_number(b)
                                      : kiv_atom_long(reinterpret_cast<intptr_t>(object_method(b, esyms().getindex)));
        v.push_back({n, b});
    }
    // Points with the same number keep the order in which the patcher lists its boxes.
    std::stable_sort(v.begin(), v.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<void *> out;
    for (const auto &e : v)
        out.push_back(e.second);
    return out;
}

PatcherComponent *surface(void *view)
{
    return view ? PatcherComponent::forView(view) : nullptr;
}

// Pastes with the controller's disableoffset setting on. The first call hands back the previous
// value, and the second restores it, so later pastes behave as before. The value starts at 0 in
// case the call writes nothing.
void paste_in_place(void *controller, kiv_dictionary *d)
{
    kiv_atom one, old, rv;
    atom_setlong(&one, 1);
    atom_setlong(&old, 0);
    object_method_typed(controller, esyms().disableoffset, 1, &one, &old);
    jpatchercontroller_pastefromdictionary(controller, d, 0);
    object_method_typed(controller, esyms().disableoffset, 1, &old, &rv);
}

} // namespace

// ---- the steps ----

extern "C" KIV_EXPORT void encapsulate_adjust_selection(kiv_encapsulation *r)
{
    // Must run before the selected boxes are collected. A point that already belongs to this
    // patcher is dropped from the selection when a cord shows it in use, so it stays outside the
    // group and its cord counts as a crossing one.
    PatcherComponent *pc = surface(r->view);
    if (!pc)
        return;
    const bool plexa = r->plexa != 0;
    for (void *l = jpatcher_get_firstline(r->patcher); l; l = jpatchline_get_nextline(l)) {
        void *b1 = jpatchline_get_box1(l), *b2 = jpatchline_get_box2(l);
        if (!b1 || !b2)
            continue;
        if (is_in_point(b1, plexa)) {
            if (BoxComponent *c = pc->getBoxComponent(b1))
                pc->selectedBoxes.deselect(c);
        } else if (is_out_point(b2, plexa)) {
            if (BoxComponent *c = pc->getBoxComponent(b2))
                pc->selectedBoxes.deselect(c);
        }
        // The selection is read after the step above, so a cord whose only selected end was such a
        // point is dropped too.
        BoxComponent *c1 = pc->getBoxComponent(b1), *c2 = pc->getBoxComponent(b2);
        const bool either = (c1 && pc->selectedBoxes.isSelected(c1)) || (c2 && pc->selectedBoxes.isSelected(c2));
        if (!either)
            if (PatchlineComponent *lc = pc->getPatchlineComponent(l))
                pc->selectedCords.deselect(lc);
    }
}

// The bounds must be set before this is called, because the new box takes the group's place and
// size. The caller frees the dictionary.
extern "C" KIV_EXPORT kiv_dictionary *encapsulate_newbox_dictionary(kiv_encapsulation *r)
{
    const kiv_rect &b = r->bounds;
    return r->plexa ? dictionary_sprintf("@kivclass newobj @text plexa @patching_rect %.6f %.6f %.6f %.6f", b.x, b.y,
                                         b.width, b.height)
                    : dictionary_sprintf("@kivclass newobj @text p @patching_rect %.6f %.6f %.6f %.6f", b.x, b.y,
                                         b.width, b.height);
}

namespace {

void *make_point(kiv_encapsulation *r, kiv_atom_long n, double x, bool out)
{
    double inset = 0;
    // x is where the pin should be, so the inset is taken off to get the box's left edge: for x
    // 150 and an inset of 10 the box goes to 140. Without the attribute the inset is 0.
    if (object_attr_get(r->patcher, esyms().inletinset))
        inset = object_attr_getfloat(r->patcher, esyms().inletinset);
    // Inputs go 60 above the group and outputs 60 below it. For bounds with y 200 and height 100
    // that is 140 and 360.
    const double y = out ? r->bounds.y + r->bounds.height + 60.0 : r->bounds.y - 60.0;
    // n counts from 0 but the text counts from 1, so n 0 becomes "in 1" or "out 1". Inlet and
    // outlet boxes carry no number, so for them n has no effect here.
    kiv_dictionary *d =
        r->plexa ? dictionary_sprintf(out ? "@kivclass newobj @text \"out %d\" @patching_position %.6f %.6f"
                                          : "@kivclass newobj @text \"in %d\" @patching_position %.6f %.6f",
                                      int(n + 1), x - inset, y)
                 : dictionary_sprintf(out ? "@kivclass outlet @patching_position %.6f %.6f"
                                          : "@kivclass inlet @patching_position %.6f %.6f",
                                      x - inset, y);
    if (!d)
        return nullptr;
    void *box = jpatchercontroller_createobject(r->controller, d, 1);
    freeobject(d);
    if (box && r->plexa)
        object_method(box, esyms().bfixwidth);
    return box;
}

} // namespace

extern "C" KIV_EXPORT void *encapsulate_make_inpoint(kiv_encapsulation *r, kiv_atom_long n, double x)
{
    return make_point(r, n, x, false);
}

extern "C" KIV_EXPORT void *encapsulate_make_outpoint(kiv_encapsulation *r, kiv_atom_long n, double x)
{
    return make_point(r, n, x, true);
}

// Runs after the group is pasted into the new box's patcher, and needs innerPatcher and newBox to
// be set. It finds each point by its temporary name, then joins the outer ends kept in that
// point's record to the matching pin of the new box.
extern "C" KIV_EXPORT void encapsulate_connect_outer(kiv_encapsulation *r, kiv_linklist *inList,
                                                     kiv_linklist *outList)
{
    const bool plexa = r->plexa != 0;
    // The order of these lists gives the pin numbers of inlet and outlet boxes, so both are built
    // before any cord is made.
    const std::vector<void *> ins = points(r->innerPatcher, false, plexa), outs = points(r->innerPatcher, true, plexa);
    for (void *b : all_boxes(r->innerPatcher)) {
        kiv_symbol *name = varname_of(b);
        if (!name)
            continue;
        const bool in = is_in_point(b, plexa), out = !in && is_out_point(b, plexa);
        if (!in && !out)
            continue;
        const std::vector<void *> &list = in ? ins : outs;
        // A plexa point's pin comes from its text, which may give -1; such a point gets no cords.
        // For the other kind the pin is its place in the ordered list, so the third inlet box is
        // pin 2.
        const kiv_atom_long number =
            plexa ? encapsulate_point_number(b)
                  : kiv_atom_long(std::find(list.begin(), list.end(), b) - list.begin());
        // Named points are listed even when no record has their name, so the lists can be longer
        // than the set of points that get cords.
        linklist_append(in ? inList : outList, b);
        if (kiv_encap_crossing *c = find_named(in ? r->inRecords : r->outRecords, name); c && number >= 0)
            for (kiv_encap_endpoint *e : items<kiv_encap_endpoint>(c->endpoints)) {
                // The two kinds run in opposite directions: an input's endpoints are outlets that
                // feed the new box, an output's are inlets that it feeds.
                if (in)
                    connect(r->controller, e->box, e->pin, r->newBox, kiv_int32(number));
                else
                    connect(r->controller, r->newBox, kiv_int32(number), e->box, e->pin);
            }
        // Comes after find_named, which needs the name to find the record.
        set_varname(b, nullptr);
    }
}

// Turns each cord on the subpatcher box into a record for the point behind that pin, holding the
// outer ends. This must happen before the inside is copied, because the names written on the
// points have to be part of the copy.
extern "C" KIV_EXPORT void deencapsulate_record_crossings(kiv_deencapsulation *r)
{
    const bool plexa = r->plexa != 0;
    const std::vector<void *> ins = points(r->innerPatcher, false, plexa), outs = points(r->innerPatcher, true, plexa);
    // Maps a pin of the box to a point. In plexa mode the numbers in the text decide, so gaps are
    // respected: with "in 1" and "in 3", pin 1 finds nothing and pin 2 finds "in 3". Otherwise the
    // pin is simply a position in the ordered list, and a number outside it gives null.
    auto point_for = [&](const std::vector<void *> &list, kiv_atom_long n) -> void * {
        if (plexa) {
            for (void *b : list)
                if (encapsulate_point_number(b) == n)
                    return b;
            return nullptr;
        }
        return n >= 0 && n < kiv_atom_long(list.size()) ? list[size_t(n)] : nullptr;
    };
    for (void *l = jpatcher_get_firstline(r->patcher); l; l = jpatchline_get_nextline(l)) {
        const bool into = jpatchline_get_box2(l) == r->subpatcherBox;
        const bool outof = jpatchline_get_box1(l) == r->subpatcherBox;
        if (!into && !outof)
            continue;
        void *point = into ? point_for(ins, jpatchline_get_inletnum(l)) : point_for(outs, jpatchline_get_outletnum(l));
        if (!point)
            continue;
        kiv_linklist *records = into ? r->inRecords : r->outRecords;
        // Pin and offset are 0 because these records are found by point and by name; unlike those
        // of the encapsulate command they are not sorted by position.
        kiv_encap_crossing *c = find_crossing(records, point, 0);
        if (!c) {
            c = new_crossing(records, point, 0, 0);
            if (!c)
                continue;
            // Done once, with the first cord. Further cords on the same pin find the record and
            // only add their endpoint.
            set_varname(point, c->tempName);
        }
        // Keeps the far end of the cord: the outlet that feeds the box, or the inlet that it
        // feeds.
        if (into)
            add_endpoint(c, jpatchline_get_box1(l), kiv_int32(jpatchline_get_outletnum(l)));
        else
            add_endpoint(c, jpatchline_get_box2(l), kiv_int32(jpatchline_get_inletnum(l)));
    }
}

// Expects the pasted boxes to be the surface's selection. Each point with a record is bridged by
// joining its outer ends to its inner ends. The points themselves stay in place, and the caller
// removes them afterwards.
extern "C" KIV_EXPORT void deencapsulate_reconnect(kiv_deencapsulation *r)
{
    PatcherComponent *pc = surface(r->view);
    if (!pc)
        return;
    const bool plexa = r->plexa != 0;
    // the selection as boxes with their serials, each asked live before use
    std::vector<std::pair<void *, uint64_t>> chosen;
    for (int i = 0; i < pc->selectedBoxes.getNumSelected(); i++)
        if (auto *c = dynamic_cast<BoxComponent *>(pc->selectedBoxes.getSelectedItem(i)))
            chosen.push_back({c->box(), object_serial(c->box())});
    for (const auto &[b, serial] : chosen) {
        if (!object_islive(b, serial))
            continue;
        kiv_symbol *name = varname_of(b);
        kiv_encap_crossing *in = name && is_in_point(b, plexa) ? find_named(r->inRecords, name) : nullptr;
        kiv_encap_crossing *out = name && !in && is_out_point(b, plexa) ? find_named(r->outRecords, name) : nullptr;
        // Whatever is not a point with a record goes on the kept list, from which the caller
        // decides what to remove. That includes a point that had no cord outside.
        if (!in && !out) {
            linklist_append(r->keptBoxes, b);
            continue;
        }
        // The inner ends are collected first, because connecting adds cords to the same list that
        // this loop walks.
        std::vector<std::pair<void *, kiv_int32>> inner;
        for (void *l = jpatcher_get_firstline(r->patcher); l; l = jpatchline_get_nextline(l)) {
            if (in && jpatchline_get_box1(l) == b)
                inner.push_back({jpatchline_get_box2(l), kiv_int32(jpatchline_get_inletnum(l))});
            else if (out && jpatchline_get_box2(l) == b)
                inner.push_back({jpatchline_get_box1(l), kiv_int32(jpatchline_get_outletnum(l))});
        }
        // Joins every outer end with every inner end: 2 cords outside and 3 inside become 6 direct
        // cords.
        for (kiv_encap_endpoint *e : items<kiv_encap_endpoint>((in ? in : out)->endpoints))
            for (const auto &[box, pin] : inner) {
                if (in)
                    connect(r->controller, e->box, e->pin, box, pin);
                else
                    connect(r->controller, box, pin, e->box, e->pin);
            }
    }
}

// Reads the second word of the text and returns it counted from 0: "in 3" gives 2. "in", "in 0"
// and "in x" all give -1, as does a null or dead box.
extern "C" KIV_EXPORT kiv_atom_long encapsulate_point_number(void *point)
{
    const kiv_atombuf *t = point && !object_isnogood(point) ? text_atoms(point) : nullptr;
    if (!t || t->a_argc < 2)
        return -1;
    const kiv_atom &a = t->a_argv[1];
    long n = 0;
    if (a.type == KIV_A_LONG) {
        // Limits the value before it is narrowed, because long can be smaller than the atom's
        // integer. A huge number becomes 32768 and is refused by the range test at the end instead
        // of wrapping into it.
        n = long(std::clamp<kiv_atom_long>(a.w.l, -1, 32768));
    } else if (a.type == KIV_A_SYM) {
        // a checked conversion: digits only
        const std::string arg = a.w.s->name;
        // Five digits at most keep strtol far from overflow; 99999 still converts and then fails
        // the range test. A sign or a decimal point is refused here as well.
        if (arg.empty() || arg.size() > 5 || arg.find_first_not_of("0123456789") != std::string::npos)
            return -1;
        n = std::strtol(arg.c_str(), nullptr, 10);
    } else {
        return -1;
    }
    return n >= 1 && n <= 32767 ? n - 1 : -1;
}

// Frees the endpoints before the record that holds their list. The boxes that records and
// endpoints point to belong to their patchers and are left alone. Null is accepted.
extern "C" KIV_EXPORT void encapsulate_free_records(kiv_linklist *records)
{
    if (!records)
        return;
    for (kiv_encap_crossing *c : items<kiv_encap_crossing>(records)) {
        for (kiv_encap_endpoint *e : items<kiv_encap_endpoint>(c->endpoints))
            sysmem_freeptr(e);
        linklist_chuck(c->endpoints);
        sysmem_freeptr(c);
    }
    linklist_chuck(records);
}

// The order of the endpoints does not matter: the sizes must agree, and then each endpoint of b
// must be found in a by box and pin.
extern "C" KIV_EXPORT kiv_atom_long encapsulate_same_endpoints(kiv_linklist *a, kiv_linklist *b)
{
    const auto va = items<kiv_encap_endpoint>(a), vb = items<kiv_encap_endpoint>(b);
    if (va.size() != vb.size())
        return 0;
    for (kiv_encap_endpoint *e : vb)
        if (std::none_of(va.begin(), va.end(), [e](kiv_encap_endpoint *f) { return f->box == e->box && f->pin == e->pin; }))
            return 0;
    return 1;
}

extern "C" KIV_EXPORT void encapsulate_fail_after_cut(kiv_atom_long on)
{
    g_failAfterCut = on != 0;
}

// ---- the commands ----

namespace {

// Ends the command: committed, or played back and freed on failure.
kiv_err finish(void *controller, bool ok, const char *what)
{
    // Closes what the command opened with begintransaction. Playing back on failure is what undoes
    // the steps already taken, such as points made or a group cut.
    if (ok) {
        jpatchercontroller_endtransaction(controller);
    } else {
        jpatchercontroller_canceltransaction(controller, 1);
        error("%s: could not be completed; nothing was changed", what);
    }
    // Done on both paths, so the controller does not go on holding the view after the command.
    jpatchercontroller_setpatcherview(controller, nullptr);
    return ok ? 0 : KIV_ERR_GENERIC;
}

} // namespace

// Records the crossing cords, gives each crossed pin a point wired to the group, copies group and
// points, cuts them, pastes the copy into a new subpatcher box and wires that box to the outside.
// Failures before the transaction begins return an error directly; later ones only clear ok and
// run on to finish, so that the records are freed and the transaction is closed.
extern "C" KIV_EXPORT kiv_err patcherview_encapsulate(void *view, kiv_atom_long plexa)
{
    PatcherComponent *pc = surface(view);
    if (!pc || !pc->patcher || !pc->controller)
        return KIV_ERR_GENERIC;
    kiv_encapsulation r{};
    r.view = view;
    r.patcher = pc->patcher;
    r.controller = pc->controller;
    r.plexa = plexa ? 1 : 0;
    // Trims the selection first, since the loop below takes whatever is still selected as the
    // group.
    encapsulate_adjust_selection(&r);
    std::vector<void *> boxes;
    std::vector<uint64_t> serials;
    for (int i = 0; i < pc->selectedBoxes.getNumSelected(); i++)
        if (auto *c = dynamic_cast<BoxComponent *>(pc->selectedBoxes.getSelectedItem(i))) {
            boxes.push_back(c->box());
            serials.push_back(object_serial(c->box()));
        }
    if (boxes.empty())
        return KIV_ERR_GENERIC;
    r.count = kiv_atom_long(boxes.size());
    // The structure borrows the vectors' storage, so they must not grow after this and must
    // outlive its use.
    r.boxes = boxes.data();
    r.serials = serials.data();
    std::vector<kiv_atom> group = as_atoms(boxes);
    // Measured before any point is made, so the points do not enlarge it. The rows of points and
    // the new box's rectangle are both derived from it.
    patcherview_getcontentsrect(r.patcher, nullptr, kiv_atom_long(group.size()), group.data(), &r.bounds);
    r.inRecords = new_list();
    r.outRecords = new_list();
    // the cords that cross the group's edge, one record per inner pin
    for (void *l = jpatcher_get_firstline(r.patcher); l; l = jpatchline_get_nextline(l)) {
        void *b1 = jpatchline_get_box1(l), *b2 = jpatchline_get_box2(l);
        if (!b1 || !b2)
            continue;
        // Only a cord with exactly one end in the group crosses its edge. A cord with both ends
        // inside travels with the copy, and one with both ends outside is not touched.
        const bool s1 = selected(&r, b1), s2 = selected(&r, b2);
        const auto out = kiv_int32(jpatchline_get_outletnum(l)), in = kiv_int32(jpatchline_get_inletnum(l));
        if (s2 && !s1) {
            // The record belongs to the pin inside the group, so two outer cords into the same
            // inlet make one record with two endpoints, and later one point.
            kiv_encap_crossing *c = find_crossing(r.inRecords, b2, in);
            if (!c)
                c = new_crossing(r.inRecords, b2, in, kiv_int32(pin_offset(b2, in, false)));
            if (c)
                add_endpoint(c, b1, out);
        } else if (s1 && !s2) {
            // The same for outputs: one outlet that feeds three outer boxes gets one point with
            // three endpoints.
            kiv_encap_crossing *c = find_crossing(r.outRecords, b1, out);
            if (!c)
                c = new_crossing(r.outRecords, b1, out, kiv_int32(pin_offset(b1, out, true)));
            if (c)
                add_endpoint(c, b2, in);
        }
    }
    // From here on the controller holds the view and an open transaction, and finish is what
    // releases both.
    jpatchercontroller_setpatcherview(r.controller, view);
    jpatchercontroller_begintransaction(r.controller, esyms().encapsulate);
    std::vector<void *> made;
    bool ok = true;
    kiv_atom_long n = 0;
    // The sorted order together with n++ numbers the points from left to right.
    for (kiv_encap_crossing *c : sorted(r.inRecords)) {
        void *point = encapsulate_make_inpoint(&r, n++, rect_of(c->box).x + c->pinOffset);
        if (!point) {
            ok = false;
            break;
        }
        set_varname(point, c->tempName);
        // Wired while point and group are still in the outer patcher, so the copy below already
        // contains this cord.
        connect(r.controller, point, 0, c->box, c->pin);
        made.push_back(point);
    }
    // Outputs are numbered from 0 again. If an input point failed, the empty list skips this loop.
    n = 0;
    for (kiv_encap_crossing *c : ok ? sorted(r.outRecords) : std::vector<kiv_encap_crossing *>{}) {
        void *point = encapsulate_make_outpoint(&r, n++, rect_of(c->box).x + c->pinOffset);
        if (!point) {
            ok = false;
            break;
        }
        set_varname(point, c->tempName);
        connect(r.controller, c->box, c->pin, point, 0);
        made.push_back(point);
    }
    // the group and its points go into the new box's patcher
    std::vector<void *> moved;
    // Earlier steps can have changed the patcher, so only boxes that are still live go on. The new
    // points are added at the end and are copied and cut with the group.
    for (kiv_atom_long i = 0; i < r.count; i++)
        if (object_islive(r.boxes[i], r.serials[i]))
            moved.push_back(r.boxes[i]);
    moved.insert(moved.end(), made.begin(), made.end());
    std::vector<kiv_atom> atoms = as_atoms(moved);
    // The copy must be taken before the cut, as afterwards it is the only source of the boxes.
    kiv_dictionary *copy = ok ? jpatchercontroller_copytodictionary(r.controller, kiv_atom_long(atoms.size()),
                                                                     atoms.data())
                              : nullptr;
    ok = ok && copy;
    for (void *point : made)
        set_varname(point, nullptr); // (the copy keeps the names)
    if (ok) {
        kiv_atom rv;
        object_method_typed(r.controller, gensym("cut"), kiv_atom_long(atoms.size()), atoms.data(), &rv);
        kiv_dictionary *d = encapsulate_newbox_dictionary(&r);
        // With the switch on, no box is created although the group is already cut. That gives a
        // null inner patcher, so the command ends on the path that plays everything back.
        r.newBox = d && !g_failAfterCut ? jpatchercontroller_createobject(r.controller, d, 1) : nullptr;
        if (d)
            freeobject(d);
        void *inner = r.newBox ? jbox_get_object(r.newBox) : nullptr;
        // The new box counts only if the object in it really is a patcher, since the paste and the
        // wiring both need one.
        r.innerPatcher = inner && class_of(inner) == esyms().jpatcher ? inner : nullptr;
        ok = r.innerPatcher != nullptr;
    }
    g_failAfterCut = false;
    if (ok) {
        // The paste goes through the inner patcher's own controller, because each controller
        // pastes into its own patcher.
        void *innerController = jpatcher_get_controller(r.innerPatcher);
        paste_in_place(innerController, copy);
        // The paste reports no result, so the check is whether any box arrived.
        ok = !all_boxes(r.innerPatcher).empty();
    }
    if (ok) {
        // The step requires lists to fill, but this command has no use for their contents and
        // discards the lists only.
        kiv_linklist *ins = new_list(), *outs = new_list();
        encapsulate_connect_outer(&r, ins, outs);
        linklist_chuck(ins);
        linklist_chuck(outs);
    } else if (r.innerPatcher) {
        // When the paste did not succeed, encapsulate_connect_outer does not run to clear the
        // names, so it is done here.
        for (void *b : all_boxes(r.innerPatcher))
            set_varname(b, nullptr);
    }
    if (copy)
        freeobject(copy);
    // The records are needed until the outer cords are made, so they are freed only now, on
    // success and failure alike.
    encapsulate_free_records(r.inRecords);
    encapsulate_free_records(r.outRecords);
    return finish(r.controller, ok, "encapsulate");
}

// Works in the opposite direction: records what is wired to the box, copies its inside, pastes
// that beside it, bridges the points with direct cords, then removes the points and the box. It
// needs exactly one selected box.
extern "C" KIV_EXPORT kiv_err patcherview_deencapsulate(void *view)
{
    PatcherComponent *pc = surface(view);
    if (!pc || pc->selectedBoxes.getNumSelected() != 1)
        return KIV_ERR_GENERIC;
    auto *sel = dynamic_cast<BoxComponent *>(pc->selectedBoxes.getSelectedItem(0));
    void *box = sel ? sel->box() : nullptr;
    // A null box gives an empty word here, so the test below turns it away together with boxes of
    // other text.
    const std::string word = first_word(box);
    void *inner = box ? jbox_get_object(box) : nullptr;
    if ((word != "p" && word != "plexa") || class_of(inner) != esyms().jpatcher)
        return KIV_ERR_GENERIC;
    kiv_deencapsulation r{};
    r.view = view;
    r.subpatcherBox = box;
    r.patcher = pc->patcher;
    r.controller = pc->controller;
    r.innerPatcher = inner;
    r.plexa = word == "plexa" ? 1 : 0;
    r.inRecords = new_list();
    r.outRecords = new_list();
    r.keptBoxes = new_list();
    // Comes before the copy, so that the temporary names on the points are copied too.
    deencapsulate_record_crossings(&r);
    const std::vector<void *> innerBoxes = all_boxes(inner);
    std::vector<kiv_atom> atoms = as_atoms(innerBoxes);
    // An empty subpatcher gives no copy, which the command treats as a failure: it ends without
    // removing the box.
    kiv_dictionary *copy =
        atoms.empty() ? nullptr
                      : jpatchercontroller_copytodictionary(jpatcher_get_controller(inner), kiv_atom_long(atoms.size()),
                                                             atoms.data());
    for (void *b : innerBoxes)
        set_varname(b, nullptr);
    jpatchercontroller_setpatcherview(r.controller, view);
    jpatchercontroller_begintransaction(r.controller, esyms().deencapsulate);
    bool ok = copy != nullptr;
    std::vector<void *> pasted;
    if (ok) {
        // The paste does not tell which boxes it made, so they are found as the ones that were not
        // there before.
        const std::vector<void *> before = all_boxes(r.patcher);
        paste_in_place(r.controller, copy);
        for (void *b : all_boxes(r.patcher))
            if (std::find(before.begin(), before.end(), b) == before.end())
                pasted.push_back(b);
        ok = !pasted.empty();
    }
    if (ok) {
        std::vector<kiv_atom> sel = as_atoms(pasted);
        // Passes the pasted boxes on to deencapsulate_reconnect, which takes its boxes from the
        // selection.
        pc->selectBoxes(kiv_atom_long(sel.size()), sel.data());
        deencapsulate_reconnect(&r);
        // the points and the subpatcher box go; what was inside stays
        std::vector<void *> gone{box};
        // A pasted box that is not on the kept list was a bridged point, so it goes together with
        // the subpatcher box.
        for (void *b : pasted)
            if (linklist_objptr2index(r.keptBoxes, b) < 0)
                gone.push_back(b);
        for (void *b : pasted)
            set_varname(b, nullptr);
        std::vector<kiv_atom> g = as_atoms(gone);
        kiv_atom rv;
        // Must follow the reconnection, which reads the inner ends from the cords on the points.
        // Removing the points first would leave nothing to read.
        object_method_typed(r.controller, gensym("removeobjects"), kiv_atom_long(g.size()), g.data(), &rv);
        // The list holds plain box pointers that belong to the patcher, so they are only copied
        // out to become the final selection.
        std::vector<void *> kept = items<void>(r.keptBoxes);
        std::vector<kiv_atom> k = as_atoms(kept);
        pc->selectBoxes(kiv_atom_long(k.size()), k.data());
    } else {
        for (void *b : pasted)
            set_varname(b, nullptr);
    }
    if (copy)
        freeobject(copy);
    encapsulate_free_records(r.inRecords);
    encapsulate_free_records(r.outRecords);
    // Only the list goes; the boxes on it are now part of the outer patcher.
    linklist_chuck(r.keptBoxes);
    return finish(r.controller, ok, "deencapsulate");
}
