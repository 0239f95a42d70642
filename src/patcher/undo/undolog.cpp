// The undo log: the commands between the saved and the current state as the
// "undo" dictionary, written to the controller's log file after each run of
// changes, and read back and replayed onto the document after a crash.
#include "patcher/undo/undomanager.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysfile.h>
#include <kiv/kiv_sysmem.h>

#include "files/file_replace.h"
#include "patcher/controller/controller_seams.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/patcher_private.h"

#include <cstring>
#include <vector>

namespace {

// Turns the commands between a document's saved and present state into a JSON log, and such a log
// back into undo and redo stacks. undomanager_writehistory builds the dictionary stack by stack,
// command by command, and replaces the log file with it. undomanager_restorefromlog reads the
// file, fills both stacks and then undoes or redoes until the document is where the log left it.
// Serial numbers hold this together: comparing a command's serial with the patcher's saved one
// tells whether the saved document already contains it. Index 0 is the top of either stack.
constexpr kiv_uint32 kTypeJSON = 0x4A534F4E; // 'JSON'

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// Stops both the writing and the restoring of logs.
bool recovery_off()
{
    return controller_pref_crashrecovery_seam() == S("Never");
}

// The range leaves out lo and includes hi.
struct Range {
    kiv_linklist *out;
    int64_t lo, hi;
};

kiv_atom_long serial_in_range(void *obj, void *arg)
{
    auto *r = static_cast<Range *>(arg);
    auto *c = static_cast<kiv_undoable_command *>(obj);
    // With lo 5 and hi 8 the commands 6, 7 and 8 are taken; 5 is not, since it belongs to the
    // lower state itself.
    if (c && r->lo < c->serial && c->serial <= r->hi)
        linklist_append(r->out, c);
    return 0;
}

kiv_dictionary *invocation_record(kiv_invocation *inv)
{
    kiv_dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    // A null selector is written as an empty message, and read_invocations skips such a record.
    dictionary_appendsym(d, S("message"), inv->selector ? inv->selector : S(""));
    // Cloning is asked for because the record is freed after writing, while the invocation stays
    // in the undo history.
    dictionary_appendatoms_flags(d, S("arguments"), inv->ac, inv->av, KIV_DICT_CLONE);
    return d;
}

void append_invocations(kiv_dictionary *d, const char *key, kiv_linklist *l)
{
    kiv_int32 n = linklist_getsize(l);
    // An empty list writes no key; the reader takes an absent key as no invocations.
    if (n <= 0)
        return;
    std::vector<kiv_atom> items;
    for (kiv_int32 i = 0; i < n; i++)
        if (kiv_dictionary *r = invocation_record(static_cast<kiv_invocation *>(linklist_getindex(l, i)))) {
            kiv_atom a;
            atom_setobj(&a, r);
            items.push_back(a);
        }
    dictionary_appendatoms(d, S(key), kiv_atom_long(items.size()), items.data());
}

kiv_dictionary *command_record(kiv_undoable_command *c)
{
    kiv_dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    dictionary_appendstring(d, S("name"), c->name ? c->name : "");
    // The restore needs the serial to tell on which side of the saved state the command lies.
    dictionary_appendlong(d, S("serialnumber"), kiv_atom_long(c->serial));
    append_invocations(d, "do_invocations", c->dolist);
    append_invocations(d, "undo_invocations", c->undolist);
    return d;
}

// Writes the stack's unsaved commands under key; true when there were any.
bool append_stack(kiv_undomanager *m, kiv_dictionary *undo, const char *key, kiv_linklist *stack)
{
    kiv_linklist *l = undomanager_unsavedcommands(m, stack);
    if (!l)
        return false;
    std::vector<kiv_atom> items;
    for (kiv_int32 i = 0, n = linklist_getsize(l); i < n; i++)
        if (kiv_dictionary *r = command_record(static_cast<kiv_undoable_command *>(linklist_getindex(l, i)))) {
            kiv_atom a;
            atom_setobj(&a, r);
            items.push_back(a);
        }
    // Only the list is dropped; its commands still belong to the stack.
    linklist_chuck(l);
    dictionary_appendatoms(undo, S(key), kiv_atom_long(items.size()), items.data());
    return true;
}

void read_invocations(kiv_dictionary *d, const char *key, kiv_linklist *into, void *target)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (dictionary_getatoms(d, S(key), &ac, &av) != 0)
        return;
    for (kiv_atom_long i = 0; i < ac; i++) {
        // An item that is not a live dictionary is passed over and the rest are still read, as
        // with a record without a message.
        if (av[i].type != KIV_A_OBJ || !av[i].w.o || object_isnogood(av[i].w.o) ||
            object_classname(av[i].w.o) != S("dictionary"))
            continue;
        auto *r = reinterpret_cast<kiv_dictionary *>(av[i].w.o);
        kiv_symbol *message = nullptr;
        if (dictionary_getsym(r, S("message"), &message) != 0 || !message || !message->name[0])
            continue;
        kiv_atom_long n = 0;
        kiv_atom *args = nullptr;
        // Arguments are optional: without them the invocation is built with none.
        if (dictionary_getatoms_ext(r, S("arguments"), 1, &n, &args) != 0 || !args)
            n = 0;
        // The atoms belong to the dictionary, which the restore frees after reading, so the
        // invocation gets its own copies of the objects. If cloning fails, the invocation is left
        // out.
        std::vector<kiv_atom> copy(args, args + n);
        if (!invocation_cloneobjects(n, copy.data()))
            continue;
        kiv_invocation *inv = invocation_new(target, message, n, copy.data());
        if (inv)
            linklist_append(into, inv);
    }
}

// The log file's text as a new dictionary, or null.
kiv_dictionary *read_log(short path, const char *name)
{
    kiv_filehandle fh = nullptr;
    if (path_opensysfile(name, path, &fh, KIV_PATH_READ_PERM) != 0 || !fh)
        return nullptr;
    kiv_handle h = sysmem_newhandle(0);
    kiv_err err = h ? sysfile_readtextfile(fh, h, 0, 0) : KIV_ERR_GENERIC;
    sysfile_close(fh);
    kiv_dictionary *d = nullptr;
    // The order of the tests matters: strlen needs the terminated text, and parsing needs the new
    // dictionary. Text that does not parse gives null, not a partly filled dictionary.
    if (err == 0 && sysmem_nullterminatehandle(h) == 0 && (d = dictionary_new()) != nullptr &&
        dictionary_parsejson(d, kiv_atom_long(std::strlen(h->data)), h->data) != 0) {
        freeobject(d);
        d = nullptr;
    }
    if (h)
        sysmem_freehandle(h);
    return d;
}

kiv_jpatchercontroller *owner_of(kiv_undomanager *m)
{
    return controller_cast(m->owner);
}

// Moves the top command across without running it. chuckindex unlinks it without freeing, so the
// same object can go into the other list.
void move_top(kiv_linklist *from, kiv_linklist *to)
{
    void *c = linklist_getindex(from, 0);
    linklist_chuckindex(from, 0);
    linklist_insertindex(to, c, 0);
}

} // namespace

int64_t undomanager_patchersaved(kiv_undomanager *m)
{
    kiv_jpatchercontroller *c = m ? owner_of(m) : nullptr;
    // Answers 0, as for a document never saved, when there is no manager or its owner is no
    // controller.
    return c ? jpatcher_getsavedserial(c->patcher) : 0;
}

extern "C" KIV_EXPORT kiv_linklist *undomanager_unsavedcommands(kiv_undomanager *m, kiv_linklist *stack)
{
    if (!m || !stack || linklist_getsize(stack) <= 0)
        return nullptr;
    const int64_t saved = undomanager_patchersaved(m), top = undomanager_topserialnumber(m);
    // Either end can be the higher. With saved 5 and top 8 the range is 6 to 8, edits made since
    // the save; after undoing below the save, saved 8 and top 5 give the same range, now found on
    // the redo stack.
    Range r{linklist_new(), saved < top ? saved : top, saved < top ? top : saved};
    if (!r.out)
        return nullptr;
    // The commands are still owned by the stack, so freeing this list must not free them.
    linklist_flags(r.out, KIV_LL_NOFREE);
    linklist_funall(stack, serial_in_range, &r);
    // The caller has to drop the list with linklist_chuck. An empty list is never returned, so
    // null means nothing unsaved.
    if (linklist_getsize(r.out) > 0)
        return r.out;
    linklist_chuck(r.out);
    return nullptr;
}

extern "C" KIV_EXPORT kiv_err undomanager_todictionary(kiv_undomanager *m, kiv_dictionary *d)
{
    if (!m || !d)
        return KIV_ERR_GENERIC;
    kiv_dictionary *undo = dictionary_new();
    if (!undo)
        return KIV_ERR_GENERIC;
    dictionary_appendlong(undo, S("savedserialnumber"), kiv_atom_long(m->savedserial));
    bool any = append_stack(m, undo, "undostack", m->undo);
    // append_stack stands before "|| any", so the redo stack is written even when the undo stack
    // already had commands.
    any = append_stack(m, undo, "redostack", m->redo) || any;
    // The error also means there is nothing to log, and undomanager_writehistory then deletes the
    // log file.
    if (!any) {
        freeobject(undo);
        return KIV_ERR_GENERIC;
    }
    return dictionary_appenddictionary(d, S("undo"), undo);
}

extern "C" KIV_EXPORT kiv_undoable_command *undoable_command_fromdictionary(kiv_dictionary *d, void *target)
{
    if (!d)
        return nullptr;
    const char *name = "";
    dictionary_getstring(d, S("name"), &name);
    kiv_undoable_command *c = undoable_command_new(name);
    if (!c)
        return nullptr;
    // Stays 0 when the record has no serial.
    kiv_atom_long serial = 0;
    dictionary_getlong(d, S("serialnumber"), &serial);
    c->serial = serial;
    read_invocations(d, "do_invocations", c->dolist, target);
    read_invocations(d, "undo_invocations", c->undolist, target);
    return c;
}

extern "C" KIV_EXPORT kiv_linklist *undomanager_readstack(kiv_undomanager *m, kiv_atom_long ac, kiv_atom *av)
{
    kiv_linklist *l = linklist_new();
    if (!l || !m)
        return l;
    for (kiv_atom_long i = 0; i < ac && av; i++) {
        if (av[i].type != KIV_A_OBJ || !av[i].w.o || object_isnogood(av[i].w.o) ||
            object_classname(av[i].w.o) != S("dictionary"))
            continue;
        // The manager's owner becomes the target of each invocation read, since the log stores
        // messages but not their receiver.
        if (kiv_undoable_command *c =
                undoable_command_fromdictionary(reinterpret_cast<kiv_dictionary *>(av[i].w.o), m->owner))
            linklist_append(l, c);
    }
    return l;
}

extern "C" KIV_EXPORT kiv_err undomanager_fromdictionary(kiv_undomanager *m, kiv_dictionary *d)
{
    void *sub = nullptr;
    if (!m || !d || dictionary_getdictionary(d, S("undo"), &sub) != 0 || !sub)
        return KIV_ERR_GENERIC;
    auto *undo = static_cast<kiv_dictionary *>(sub);
    kiv_atom_long saved = 0;
    dictionary_getlong(undo, S("savedserialnumber"), &saved);
    // the next edit counts on from here: one this high would overflow, so
    // the history is damaged and nothing of it is replayed
    if (saved >= kiv_atom_long(int64_t(1) << 62)) {
        error("undo history: saved serial number %lld out of range, history ignored",
              static_cast<long long>(saved));
        return KIV_ERR_GENERIC;
    }
    // The serial starts at the saved one; undomanager_restorefromlog then raises it past the
    // commands it looks at.
    m->savedserial = m->serial = saved;
    m->savedlost = 0;
    for (auto [key, slot] : {std::pair{"undostack", &m->undo}, std::pair{"redostack", &m->redo}}) {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        // An absent key still leads to a new empty list, so that old commands do not stay on under
        // the new numbering.
        if (dictionary_getatoms(undo, S(key), &ac, &av) != 0)
            ac = 0;
        kiv_linklist *l = undomanager_readstack(m, ac, av);
        // Null means the list could not be made; the stack in place is then kept.
        if (!l)
            continue;
        if (*slot)
            freeobject(*slot);
        *slot = l;
    }
    return 0;
}

extern "C" KIV_EXPORT void undomanager_writehistory(kiv_undomanager *m)
{
    if (!m || recovery_off())
        return;
    kiv_jpatchercontroller *c = owner_of(m);
    if (!c)
        return;
    if (m->savedlost) {
        if (undomanager_patchersaved(m) == m->lostsaved) {
            // the saved state is out of reach: a replayed log would build a wrong document
            jpatchercontroller_deletelogfile(c, 1);
            return;
        }
        m->savedlost = 0; // saved again since
    }
    kiv_dictionary *d = dictionary_new();
    if (!d)
        return;
    if (undomanager_todictionary(m, d) != 0) {
        // With nothing unsaved the log must go, or a later restore would replay commands that no
        // longer apply.
        jpatchercontroller_deletelogfile(c, 1);
        freeobject(d);
        return;
    }
    // The log file is made when there is first something to write. The path is tested again below,
    // because making it may fail.
    if (c->logpath == 0)
        jpatchercontroller_createlogfile(c);
    if (c->logpath != 0 && c->logname[0]) {
        if (char *text = patcher_jsontext(d)) {
            kiv_replace_stage stage = KIV_REPLACE_DONE;
            file_write_replacing(c->logname, c->logpath, kTypeJSON, text, std::strlen(text), 0, &stage);
            sysmem_freeptr(text);
        }
    }
    freeobject(d);
}

extern "C" KIV_EXPORT void undomanager_restorefromlog(kiv_undomanager *m)
{
    if (!m || recovery_off())
        return;
    kiv_jpatchercontroller *c = owner_of(m);
    // Stays set through the replay, whose undo and redo calls run on this same manager; the
    // returns above come before it is set.
    m->restoring = 1;
    int undone = 0;
    // Only a manager without history is restored, since fromdictionary replaces both stacks.
    if (c && c->logpath != 0 && c->logname[0] && linklist_getsize(m->undo) == 0 &&
        linklist_getsize(m->redo) == 0) {
        if (kiv_dictionary *d = read_log(c->logpath, c->logname)) {
            // If this fails the stacks stay empty and both loops below do nothing.
            undomanager_fromdictionary(m, d);
            freeobject(d);
        }
        const int64_t saved = undomanager_patchersaved(m);
        // Keeps the next serial above those already used: after looking at a command with serial
        // 8, m->serial is at least 9.
        auto raise = [m](kiv_undoable_command *e) {
            if (e->serial >= m->serial)
                m->serial = e->serial + 1;
        };
        int moved = 0;
        // Redo commands up to the saved serial are in the saved document but had been undone
        // before the crash. With saved 8 and redo 6, 7, 8, all three move to the undo stack
        // without running, and three undos then take the document back to the state after 5.
        while (linklist_getsize(m->redo) > 0) {
            auto *e = static_cast<kiv_undoable_command *>(linklist_getindex(m->redo, 0));
            raise(e);
            if (e->serial > saved)
                break;
            move_top(m->redo, m->undo);
            moved++;
        }
        undone = moved;
        while (moved-- > 0)
            undomanager_undo(m);
        moved = 0;
        // The opposite case: undo commands above the saved serial are not in the saved document.
        // With saved 5 and undo 8, 7, 6 from the top, they move across until 6 is on top of the
        // redo stack, and three redos run 6, 7, 8 in their first order. The loop stops at the
        // first command the save already holds.
        while (linklist_getsize(m->undo) > 0) {
            auto *e = static_cast<kiv_undoable_command *>(linklist_getindex(m->undo, 0));
            raise(e);
            if (e->serial <= saved)
                break;
            move_top(m->undo, m->redo);
            moved++;
        }
        while (moved-- > 0)
            undomanager_redo(m);
    }
    // With entries undone the document lies below its saved state: taking the
    // saved serial then would make it read unchanged.
    const int64_t saved = undomanager_patchersaved(m);
    // Applies only when the log supplied no saved serial of its own, for instance when none could
    // be read.
    if (m->savedserial == 0 && saved > 0 && !undone)
        m->savedserial = saved;
    m->restoring = 0;
}
