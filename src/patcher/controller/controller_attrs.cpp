// Undoable attribute changes of the controller: "setattr" for boxes and
// cords, the hide/show/click/presentation messages, "setpatcherattr",
// "setparameterattr", "setglobalattr" and the functions that record present
// values into an open transaction.
#include "patcher/controller/jpatchercontroller.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_style.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "patcher/controller/controller_seams.h"
#include "patcher/undo/undomanager.h"

#include <cstdio>
#include <vector>

namespace {

// Changes attributes by one pattern: open a transaction, record the present value for undo, set
// the new value, record the value now held for redo, end the transaction. Recorded invocations
// have the layout that the message methods read, so replaying one runs the same method again, this
// time without recording. The exported send functions only pack their arguments into that layout
// and call the method directly. The match and key functions let undoable_command_addinvocation
// recognise repeated changes of the same attribute.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// ---- merging of recorded "setattr" ----

// The reference atom of a recorded "setattr": [attr, flag, n, values..., ref].
void *setattr_target(kiv_invocation *inv)
{
    // Four atoms are the least a recorded change can have: attribute, flag, count and one
    // reference.
    if (inv->ac < 4)
        return nullptr;
    kiv_atom_long n = atom_getlong(inv->av + 2);
    // The count comes from the message itself, so it is checked before it serves as an index. With
    // n = 2 the reference is at index 5, and ac must be at least 6.
    if (n < 0 || n + 3 >= inv->ac)
        return nullptr;
    const kiv_atom &t = inv->av[n + 3];
    return t.type == KIV_A_OBJ ? t.w.o : nullptr;
}

kiv_atom_long setattr_targets(kiv_invocation *inv)
{
    // The atoms left after the three leading ones and the values: 6 atoms with 2 values leave 1
    // target.
    return inv->ac < 3 ? 0 : inv->ac - atom_getlong(inv->av + 2) - 3;
}

// The values and the flag are not compared, so two changes of one attribute on one object match
// whatever they set. Only the first reference is compared, but the number of targets must agree as
// well.
kiv_atom_long setattr_match(kiv_invocation *a, kiv_invocation *b)
{
    if (a->selector != b->selector || a->ac < 4 || b->ac < 4 || controller_name(a->av) != controller_name(b->av) ||
        setattr_targets(a) != setattr_targets(b))
        return 0;
    void *ta = setattr_target(a), *tb = setattr_target(b);
    return ta && tb && jpatcher_samereference(ta, tb);
}

// The key adds the addresses of the attribute symbol and of the resolved object, and is 0 when
// either is not to be had. Different pairs can give the same sum, so equal keys alone do not prove
// that two changes concern the same attribute and object.
kiv_atom_long setattr_key(kiv_invocation *inv)
{
    auto *c = static_cast<kiv_jpatchercontroller *>(inv->target);
    void *ref = setattr_target(inv);
    kiv_symbol *attr = inv->ac > 0 ? controller_name(inv->av) : nullptr;
    // The target is cast back to a controller before its patcher is read, because the invocation
    // holds it as a plain pointer.
    void *obj = ref && controller_cast(c) ? jpatcher_resolvereference(c->patcher, ref) : nullptr;
    return attr && obj ? kiv_atom_long(reinterpret_cast<intptr_t>(attr) + reinterpret_cast<intptr_t>(obj)) : 0;
}

// Records the value the target has at the moment of the call, so the caller decides by its timing
// whether it is the old or the new one. An attribute that cannot be read is left out without an
// error.
void record_one(kiv_jpatchercontroller *c, kiv_linklist *list, void *target, kiv_symbol *attr)
{
    kiv_atom_long vc = 0;
    kiv_atom *vv = nullptr;
    if (object_attr_getvalueof(target, attr, &vc, &vv) != 0)
        return;
    // Objects among the values are cloned so that the record does not depend on the originals. The
    // target is stored as a reference and not as a pointer, and setattr_key resolves it again when
    // it is needed.
    kiv_dictionary *ref = invocation_cloneobjects(vc, vv) ? jpatchercontroller_makereference(c, target) : nullptr;
    if (!ref) {
        sysmem_freeptr(vv); // a value that cannot be owned is not recorded
        return;
    }
    // Three leading atoms, the values and one reference: 2 values make 6 atoms, with the reference
    // at index 5.
    std::vector<kiv_atom> av(size_t(vc) + 4);
    atom_setsym(&av[0], attr);
    // -1 tells m_setattr to leave the inherited state alone; 1 and 0 put it back as it was. Only
    // styled attributes have such a state to record, and "style" and "parentstyle" are kept out by
    // name.
    kiv_atom_long flag = -1;
    if (attr != S("style") && attr != S("parentstyle") && object_attr_isstyled(target, attr))
        flag = object_attr_getinherited(target, attr) ? 1 : 0;
    atom_setlong(&av[1], flag);
    atom_setlong(&av[2], vc);
    for (kiv_atom_long i = 0; i < vc; i++)
        av[size_t(i) + 3] = vv[i];
    atom_setobj(&av[size_t(vc) + 3], ref);
    // Only the array is released here; its atoms have been copied into av.
    sysmem_freeptr(vv);
    if (kiv_invocation *inv = controller_invocation(c, "setattr", kiv_atom_long(av.size()), av.data()))
        undoable_command_addinvocation(c->transaction, list, 1, inv, setattr_match, setattr_key);
    else
        freeobject(ref);
}

// ---- "setattr" ----

void *m_setattr(kiv_jpatchercontroller *c, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    if (ac < 4)
        return controller_status(rv, -1);
    kiv_symbol *attr = controller_name(av);
    kiv_atom_long flag = atom_getlong(av + 1), n = atom_getlong(av + 2);
    // After the values at least one target must remain. With ac = 6 and n = 2 there is one, with n
    // = 3 there is none and the message is refused.
    if (!attr || n < 0 || ac - n - 3 < 1)
        return controller_status(rv, -1);
    kiv_int32 tc = kiv_int32(ac - n - 3);
    kiv_atom *targets = av + n + 3;
    // Asked once and kept, so that the opening and the end of the transaction stay paired.
    const bool recording = controller_recording(c);
    if (recording) {
        controller_open(c, "setattr");
        // The old values must be read before the loop below overwrites them; 0 selects the undo
        // side and the later call with 1 the redo side.
        jpatchercontroller_recordsetattr(c, 0, tc, targets, attr);
    }
    for (kiv_int32 i = 0; i < tc; i++) {
        // A target that cannot be resolved is passed over, and the others are still set.
        void *t = controller_resolve(c, targets + i);
        if (!t)
            continue;
        controller_select_replayed(c, t);
        object_attr_setvalueof(t, attr, n, av + 3);
        if (flag != -1)
            object_attr_setinherited(t, attr, flag, flag == 1);
    }
    if (recording) {
        // Read back from the targets and not copied from the message, so redo gets the values the
        // objects really hold after the change.
        jpatchercontroller_recordsetattr(c, 1, tc, targets, attr);
        jpatchercontroller_endtransaction(c);
    }
    return controller_status(rv, 0);
}

// "hide", "show", "ignoreclick", "respondtoclick", "addtopresentation",
// "removefrompresentation": one attribute set to 0 or 1 on the targets.
struct FlagMessage {
    // Several rows may share an attribute, as "hide" and "show" do with 1 and 0 for "hidden".
    const char *selector, *attr;
    kiv_atom_long value;
};
constexpr FlagMessage kFlagMessages[] = {
    {"hide", "hidden", 1},
    {"show", "hidden", 0},
    {"ignoreclick", "ignoreclick", 1},
    {"respondtoclick", "ignoreclick", 0},
    {"addtopresentation", "presentation", 1},
    {"removefrompresentation", "presentation", 0},
};

void *m_flag(kiv_jpatchercontroller *c, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    // One method serves all the messages of the table, so the selector it was called with picks
    // the row.
    for (const FlagMessage &f : kFlagMessages) {
        if (S(f.selector) != s)
            continue;
        // The command opened here encloses the transaction that m_setattr opens for itself inside
        // jpatchercontroller_sendsetattr.
        controller_open_command(c, f.selector);
        kiv_atom v;
        atom_setlong(&v, f.value);
        // The atoms of the message are the targets as they stand. Without any, m_setattr refuses
        // the call and -1 is returned, after the command has been ended.
        kiv_atom_long r = jpatchercontroller_sendsetattr(c, kiv_int32(ac), av, S(f.attr), -1, 1, &v);
        jpatchercontroller_endtransaction(c);
        return controller_status(rv, r);
    }
    return controller_status(rv, -1);
}

// ---- "setpatcherattr" ----

// Two "setpatcherattr" match when they name the same attribute.
kiv_atom_long patcherattr_match(kiv_invocation *a, kiv_invocation *b)
{
    return a->selector == b->selector && a->ac > 0 && b->ac > 0 && controller_name(a->av) == controller_name(b->av);
}

// Stores [attr, n, values...] with no reference, because the target is the controller's own
// patcher.
void record_patcherattr(kiv_jpatchercontroller *c, bool dolist, kiv_symbol *attr)
{
    kiv_linklist *list = controller_list(c, dolist);
    if (!list)
        return;
    kiv_atom_long vc = 0;
    kiv_atom *vv = nullptr;
    if (object_attr_getvalueof(c->patcher, attr, &vc, &vv) != 0)
        return;
    if (!invocation_cloneobjects(vc, vv)) {
        sysmem_freeptr(vv);
        return;
    }
    std::vector<kiv_atom> av(size_t(vc) + 2);
    atom_setsym(&av[0], attr);
    atom_setlong(&av[1], vc);
    for (kiv_atom_long i = 0; i < vc; i++)
        av[size_t(i) + 2] = vv[i];
    sysmem_freeptr(vv);
    // No key function is given, so patcherattr_match is all that identifies a repeated change.
    if (kiv_invocation *inv = controller_invocation(c, "setpatcherattr", kiv_atom_long(av.size()), av.data()))
        undoable_command_addinvocation(c->transaction, list, 1, inv, patcherattr_match, nullptr);
}

void *m_setpatcherattr(kiv_jpatchercontroller *c, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    if (ac < 2)
        return controller_status(rv, -1);
    kiv_symbol *attr = controller_name(av);
    if (!attr)
        return controller_status(rv, -1);
    kiv_atom_long n = atom_getlong(av + 1);
    // A count that is negative or larger than the atoms present means all of them: ac = 4 and n =
    // 9 give n = 2.
    if (n < 0 || n > ac - 2)
        n = ac - 2;
    const bool recording = controller_recording(c);
    if (recording) {
        controller_open_table(c, "patcherattrchange");
        record_patcherattr(c, false, attr);
    }
    object_attr_setvalueof(c->patcher, attr, n, av + 2);
    // Listeners hear of the change before the redo value is read below, so a value they adjust in
    // answer is recorded as adjusted.
    object_notify(c->patcher, S("patcherattrchange"), attr);
    if (recording) {
        record_patcherattr(c, true, attr);
        jpatchercontroller_endtransaction(c);
    }
    return controller_status(rv, 0);
}

// ---- "setparameterattr" ----

void *m_setparameterattr(kiv_jpatchercontroller *c, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    if (ac < 3)
        return controller_status(rv, -1);
    kiv_symbol *longname = controller_name(av), *attr = controller_name(av + 1);
    // The parameter is found by its long name, which is also how the recorded undo and redo
    // messages find it again.
    void *param = longname ? controller_parameter_seam(c->patcher, longname) : nullptr;
    if (!param || !attr)
        return controller_status(rv, -1);
    kiv_atom_long n = atom_getlong(av + 2);
    if (n < 0 || n > ac - 3)
        n = ac - 3;
    const bool recording = controller_recording(c);
    kiv_atom_long oc = 0;
    kiv_atom *ov = nullptr;
    if (recording) {
        controller_open_table(c, "parameterattrchange");
        // The old values are kept here, before the change, and cloned so that the undo message can
        // hold them.
        if (object_attr_getvalueof(param, attr, &oc, &ov) == 0 && !invocation_cloneobjects(oc, ov))
            oc = 0;
    }
    object_attr_setvalueof(param, attr, n, n > 0 ? av + 3 : nullptr);
    if (recording) {
        std::vector<kiv_atom> undo(size_t(oc) + 3);
        // The name is read again after the change because the change may have been to the name.
        // When "parameter_longname" goes from A to B, undo must look for B to set A back, while
        // redo looks for A. An empty or absent name falls back on the one received.
        kiv_symbol *name = object_attr_getsym(param, S("parameter_longname"));
        atom_setsym(&undo[0], name && name->name[0] ? name : longname);
        atom_setsym(&undo[1], attr);
        atom_setlong(&undo[2], oc);
        for (kiv_atom_long i = 0; i < oc; i++)
            undo[size_t(i) + 3] = ov[i];
        if (kiv_invocation *u = controller_invocation(c, "setparameterattr", kiv_atom_long(undo.size()), undo.data()))
            undoable_command_addundo(c->transaction, u);
        // Redo repeats the message as received, from a copy whose objects are cloned; the caller's
        // atoms are left alone.
        std::vector<kiv_atom> received(av, av + ac);
        if (invocation_cloneobjects(ac, received.data()))
            if (kiv_invocation *d = controller_invocation(c, "setparameterattr", ac, received.data()))
                linklist_append(c->transaction->dolist, d);
        jpatchercontroller_endtransaction(c);
    }
    sysmem_freeptr(ov);
    return controller_status(rv, 0);
}

// ---- "setglobalattr" ----

void *m_setglobalattr(kiv_jpatchercontroller *c, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    if (ac < 3)
        return controller_status(rv, -1);
    kiv_symbol *name = controller_name(av), *attr = controller_name(av + 1);
    kiv_atom_long n = atom_getlong(av + 2);
    // The target is whatever object is bound to the symbol. An unbound name or an object that is
    // no longer valid is refused before a transaction is opened.
    void *bound = name && name->name[0] ? name->thing : nullptr;
    if (!attr || n < 0 || !bound || object_isnogood(bound))
        return controller_status(rv, -1);
    if (n > ac - 3)
        n = ac - 3;
    controller_open(c, "setglobalattr");
    object_attr_setvalueof(bound, attr, n, av + 3);
    jpatchercontroller_endtransaction(c);
    return controller_status(rv, 0);
}

} // namespace

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_sendsetattr(void *x, kiv_int32 ac, kiv_atom *targets,
                                                                   kiv_symbol *attr, kiv_int32 inherited,
                                                                   kiv_int32 vc, kiv_atom *values)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    if (!c || !attr || ac < 0 || vc < 0)
        return -1;
    // The order is attribute, flag, count, values, targets. One value and two targets make 6
    // atoms, with the targets at 4 and 5.
    std::vector<kiv_atom> av(size_t(vc) + size_t(ac) + 3);
    atom_setsym(&av[0], attr);
    atom_setlong(&av[1], inherited);
    atom_setlong(&av[2], vc);
    for (kiv_int32 i = 0; i < vc; i++)
        av[size_t(i) + 3] = values[i];
    for (kiv_int32 i = 0; i < ac; i++)
        av[size_t(vc + i) + 3] = targets[i];
    kiv_atom rv;
    // The method returns its status as a pointer, so it is cast back to a number; the copy in rv
    // is not used.
    return kiv_atom_long(reinterpret_cast<intptr_t>(m_setattr(c, S("setattr"), kiv_atom_long(av.size()), av.data(), &rv)));
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_recordsetattr(void *x, char dolist, kiv_int32 ac,
                                                                     kiv_atom *targets, kiv_symbol *attr)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    kiv_linklist *list = c ? controller_list(c, dolist != 0) : nullptr;
    if (!list || !attr || ac < 1 || !targets)
        return -1;
    // Each target gets an invocation of its own, and atoms that resolve to nothing are skipped.
    // The result is 0 even when nothing could be recorded.
    for (kiv_int32 i = 0; i < ac; i++)
        if (void *t = controller_resolve(c, targets + i))
            record_one(c, list, t, attr);
    return 0;
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_sendsetpatcherattr(void *x, kiv_symbol *attr, kiv_int32 vc,
                                                                          kiv_atom *values)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    if (!c || !attr || vc < 0)
        return -1;
    std::vector<kiv_atom> av(size_t(vc) + 2);
    atom_setsym(&av[0], attr);
    atom_setlong(&av[1], vc);
    for (kiv_int32 i = 0; i < vc; i++)
        av[size_t(i) + 2] = values[i];
    // As in jpatchercontroller_sendsetattr, rv only satisfies the signature and the status comes
    // from the returned pointer.
    kiv_atom rv;
    return kiv_atom_long(
        reinterpret_cast<intptr_t>(m_setpatcherattr(c, S("setpatcherattr"), kiv_atom_long(av.size()), av.data(), &rv)));
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_setparameterattr(void *x, kiv_symbol *param, kiv_symbol *attr,
                                                                        kiv_int32 vc, kiv_atom *values)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    if (!c || !param || !attr || vc < 0)
        return -1;
    std::vector<kiv_atom> av(size_t(vc) + 3);
    // The long name comes first, then attribute, count and values, as m_setparameterattr reads
    // them.
    atom_setsym(&av[0], param);
    atom_setsym(&av[1], attr);
    atom_setlong(&av[2], vc);
    for (kiv_int32 i = 0; i < vc; i++)
        av[size_t(i) + 3] = values[i];
    kiv_atom rv;
    return kiv_atom_long(reinterpret_cast<intptr_t>(
        m_setparameterattr(c, S("setparameterattr"), kiv_atom_long(av.size()), av.data(), &rv)));
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_sendattrdictionary(void *x, kiv_symbol *prefix,
                                                                          kiv_dictionary *d, void *, kiv_int32 ac,
                                                                          kiv_atom *targets)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    if (!c || !d)
        return 0;
    kiv_atom_long count = 0;
    kiv_symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &count, &keys) != 0)
        return 0;
    for (kiv_atom_long i = 0; i < count; i++) {
        char name[512];
        // Prefix "a" and key "b" name the attribute "a_b"; without a prefix it is "_b". Names
        // longer than 511 characters are cut to fit the buffer.
        std::snprintf(name, sizeof name, "%s_%s", prefix ? prefix->name : "", keys[i]->name);
        kiv_atom_long vc = 0;
        kiv_atom *vv = nullptr;
        // Each entry goes out as a "setattr" of its own, with inherited state 0. The results are
        // not collected, so an entry that is refused does not stop the rest.
        if (dictionary_getatoms(d, keys[i], &vc, &vv) == 0)
            jpatchercontroller_sendsetattr(c, ac, targets, gensym(name), 0, kiv_int32(vc), vv);
    }
    dictionary_freekeys(d, count, keys);
    return 0;
}

void controller_attrs_register(kiv_class *k)
{
    // The selectors come from the table, so a new row there is registered without a change here.
    for (const FlagMessage &f : kFlagMessages)
        class_addmethod(k, kmeth(m_flag), f.selector, KIV_A_GIMMEBACK, 0);
    class_addmethod(k, kmeth(m_setattr), "setattr", KIV_A_GIMMEBACK, 0);
    class_addmethod(k, kmeth(m_setpatcherattr), "setpatcherattr", KIV_A_GIMMEBACK, 0);
    class_addmethod(k, kmeth(m_setparameterattr), "setparameterattr", KIV_A_GIMMEBACK, 0);
    class_addmethod(k, kmeth(m_setglobalattr), "setglobalattr", KIV_A_GIMMEBACK, 0);
}
