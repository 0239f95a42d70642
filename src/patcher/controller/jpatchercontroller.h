// The patcher controller: the object through which every undoable edit of a
// patcher runs. Its record, its transactions, undo and redo, the undoable
// commands (attributes, rectangles, cord shapes) and the recovery log.
#pragma once

#include <kiv/kiv_jbox.h>
#include <kiv/kiv_object.h>

#include <cstdint>
#include <string>
#include <vector>

struct kiv_undomanager;
struct kiv_undoable_command;
struct kiv_invocation;

struct kiv_jpatchercontroller {
    kiv_object ob;
    void *obex;
    void *patcher;                      // not owned
    kiv_undomanager *undomanager;       // owned
    kiv_undoable_command *transaction;  // the open transaction, or null; owned
    kiv_int32 nesting;
    void *view;                         // the view edits come from, or null; not owned
    short logpath;                      // the log file's folder, 0: no log held
    char logname[512];
    // creating boxes (controller_create.cpp)
    unsigned char creatingobject;       // set while createobject reads the collected boxes
    kiv_atom_long creationvalue;        // given to new boxes with flag 128 (0: none)
    double creationlocation[2];         // where new boxes go with flag 256
    // copying and pasting (controller_paste.cpp)
    double pasteoffset[2];              // where the next paste goes; kept-visible boxes go there in the visible area
    kiv_atom_long disableoffset;        // set: pastes place boxes themselves
    kiv_undoable_command *savebox;      // the box being typed into, as it was; owned
    kiv_undoable_command *savetext;     // its text and rectangles; owned
    kiv_symbol *saveid;                 // the id of that box
    kiv_symbol *placedid;               // a box just placed for typing: its first typing joins the entry that made it
    int64_t placedserial;               // that entry's serial number
    void *groupsmade;                   // the box groups the running paste made (a std::vector<void *>)
};

// Registers "jpatchercontroller" (name space "nobox").
kiv_err jpatchercontroller_classinit();

// The controller as a live controller, or null.
KIV_EXPORT kiv_jpatchercontroller *controller_cast(void *x);
// True in recording mode: the undo manager neither undoes nor redoes.
bool controller_recording(kiv_jpatchercontroller *c);
// The list of the open transaction (do or undo side), or null.
struct kiv_linklist *controller_list(kiv_jpatchercontroller *c, bool dolist);
// The box or cord an atom names (an id symbol, a reference or the object), or null.
void *controller_resolve(kiv_jpatchercontroller *c, const kiv_atom *a);
// The boxes the atoms name (cords and unknown names left out), in order.
std::vector<void *> controller_boxes(kiv_jpatchercontroller *c, kiv_atom_long ac, const kiv_atom *av);
// An invocation of a controller message; the atoms (object atoms taken) are copied.
kiv_invocation *controller_invocation(kiv_jpatchercontroller *c, const char *selector, kiv_atom_long ac,
                                      const kiv_atom *av);
// A symbol, or the text of a string object, as a symbol; else null.
kiv_symbol *controller_name(const kiv_atom *a);
// A command's status in its result atom and as the method's answer.
void *controller_status(kiv_atom *rv, kiv_atom_long v);
// Opens a transaction of that name, or nests. 0.
kiv_atom_long controller_open(kiv_jpatchercontroller *c, const char *name);
// Opens a transaction named from the "transactions" table.
kiv_atom_long controller_open_table(kiv_jpatchercontroller *c, const char *key);
// Opens a transaction named by a command's label.
kiv_atom_long controller_open_command(kiv_jpatchercontroller *c, const char *command);
// Closes one level; at the outermost what the transaction recorded joins the
// entry of the undo stack (which keeps its name and serial number).
kiv_atom_long controller_end_into(kiv_jpatchercontroller *c, struct kiv_undoable_command *into);
// Adds the box or cord to the view's selection while replaying (not restoring).
void controller_select_replayed(kiv_jpatchercontroller *c, void *target);
// Registers the attribute and geometry commands (controller_attrs.cpp,
// controller_geometry.cpp).
void controller_attrs_register(struct kiv_class *k);
void controller_geometry_register(struct kiv_class *k);
// Registers the arranging commands (controller_arrange.cpp).
void controller_arrange_register(struct kiv_class *k);
// Registers the layering, creating and removing commands (controller_layer.cpp,
// controller_create.cpp, controller_remove.cpp).
void controller_layer_register(struct kiv_class *k);
void controller_create_register(struct kiv_class *k);
void controller_remove_register(struct kiv_class *k);
// "selector" [first, when given, then one reference per object] as an
// invocation, or null.
kiv_invocation *controller_refs_invocation(kiv_jpatchercontroller *c, const char *selector,
                                           const std::vector<void *> &objs, const kiv_atom *first = nullptr);
// The view's selected boxes and cords, saved before a creation with flag
// 1024 (automatic connection) for the post-creation steps.
struct controller_selection {
    std::vector<void *> boxes, lines;
};
controller_selection controller_saveselection(kiv_jpatchercontroller *c, kiv_atom_long flags);
// The steps after the patcher made the boxes it collected (placement, order,
// selection, automatic connection and, unless flag 512, their recording):
// 0, or -1 when it made none.
kiv_atom_long controller_postcreation(kiv_jpatchercontroller *c, kiv_atom_long flags,
                                      const controller_selection &selected);
// "newlines" [one read-only descriptor per cord] as an invocation, or null.
kiv_invocation *controller_lines_invocation(kiv_jpatchercontroller *c, const std::vector<void *> &lines);
// The "transactions" text of a key, else the key's own text.
std::string controller_tablename(const char *key);
// Registers copying and pasting, typing, and box groups and the commands of
// other parts' state (controller_paste.cpp, controller_typing.cpp,
// controller_groups.cpp).
void controller_paste_register(struct kiv_class *k);
void controller_typing_register(struct kiv_class *k);
void controller_groups_register(struct kiv_class *k);
// Registers the parameter-mapping commands (controller_mapping.cpp).
void controller_mapping_register(struct kiv_class *k);
// Records making a group of the boxes (do) and deleting it (undo), in the
// open transaction; nothing is changed (controller_groups.cpp).
void controller_recordgroup(kiv_jpatchercontroller *c, kiv_atom_long ac, kiv_atom *av);
// Records, in the open transaction's undo, putting the boxes back into the
// groups that hold them now, in their places (controller_groups.cpp).
void controller_recordgrouprestore(kiv_jpatchercontroller *c, const std::vector<void *> &boxes);
// Frees the typing records.
void controller_typing_free(kiv_jpatchercontroller *c);

KIV_BEGIN_DECLS
// The controller's undo manager, or null.
KIV_EXPORT kiv_undomanager *jpatchercontroller_getundomanager(void *controller);
// The serial number the patcher compares with its saved one (0 for a null controller).
KIV_EXPORT int64_t jpatchercontroller_topserialnumber(void *controller);
KIV_EXPORT void jpatchercontroller_setpatcherview(void *controller, void *view);

// ---- transactions: 0 done, -1 refused ----
KIV_EXPORT kiv_atom_long jpatchercontroller_begintransactionname(void *controller, const char *name);
KIV_EXPORT kiv_atom_long jpatchercontroller_begintransaction(void *controller, kiv_symbol *key);
KIV_EXPORT kiv_atom_long jpatchercontroller_begincommandtransaction(void *controller, kiv_symbol *command);
KIV_EXPORT kiv_atom_long jpatchercontroller_beginmenutransaction(void *controller, kiv_symbol *menu,
                                                                 kiv_symbol *command);
KIV_EXPORT kiv_atom_long jpatchercontroller_endtransaction(void *controller);
KIV_EXPORT kiv_atom_long jpatchercontroller_canceltransaction(void *controller, char revert);
KIV_EXPORT kiv_atom_long jpatchercontroller_finishtransaction(void *controller, char drop);
KIV_EXPORT kiv_atom_long jpatchercontroller_renametransaction(void *controller, kiv_symbol *key);
// The name of the open transaction, or null when none is open.
KIV_EXPORT kiv_symbol *jpatchercontroller_gettransactionname(void *controller);
KIV_EXPORT kiv_atom_long jpatchercontroller_undo(void *controller);
KIV_EXPORT kiv_atom_long jpatchercontroller_redo(void *controller);

// ---- attributes ----
KIV_EXPORT kiv_atom_long jpatchercontroller_sendsetattr(void *controller, kiv_int32 ac, kiv_atom *targets,
                                                        kiv_symbol *attr, kiv_int32 inherited, kiv_int32 vc,
                                                        kiv_atom *values);
KIV_EXPORT kiv_atom_long jpatchercontroller_recordsetattr(void *controller, char dolist, kiv_int32 ac,
                                                          kiv_atom *targets, kiv_symbol *attr);
KIV_EXPORT kiv_atom_long jpatchercontroller_sendsetpatcherattr(void *controller, kiv_symbol *attr, kiv_int32 vc,
                                                               kiv_atom *values);
KIV_EXPORT kiv_atom_long jpatchercontroller_setparameterattr(void *controller, kiv_symbol *param, kiv_symbol *attr,
                                                             kiv_int32 vc, kiv_atom *values);
KIV_EXPORT kiv_atom_long jpatchercontroller_sendattrdictionary(void *controller, kiv_symbol *prefix,
                                                               kiv_dictionary *d, void *unused, kiv_int32 ac,
                                                               kiv_atom *targets);

// ---- rectangles and cord shapes ----
KIV_EXPORT kiv_atom_long jpatchercontroller_sendsetboxrect(void *controller, kiv_int32 flags, kiv_atom *box,
                                                           kiv_symbol *attr, const kiv_rect *r);
KIV_EXPORT kiv_atom_long jpatchercontroller_sendmoveboxes(void *controller, kiv_int32 ac, kiv_atom *boxes,
                                                          kiv_symbol *attr, double dx, double dy);
KIV_EXPORT kiv_atom_long jpatchercontroller_recordboxrects(void *controller, struct kiv_linklist *list,
                                                           kiv_symbol *attr, kiv_int32 ac, kiv_atom *boxes);
KIV_EXPORT kiv_atom_long jpatchercontroller_recordbothrects(void *controller, struct kiv_linklist *list,
                                                            void *unused, kiv_atom *box);
KIV_EXPORT kiv_atom_long jpatchercontroller_recordboxgeometry(void *controller, void *box, kiv_symbol *attr,
                                                              const kiv_rect *before, double fontsize);
KIV_EXPORT kiv_atom_long jpatchercontroller_movesegment(void *controller, kiv_atom *line, kiv_int32 first,
                                                        kiv_int32 segment, double dx, double dy);
KIV_EXPORT kiv_atom_long jpatchercontroller_offsetmidpoints(void *controller, kiv_int32 first, void *unused,
                                                            kiv_atom *line, double dx, double dy);
KIV_EXPORT kiv_atom_long jpatchercontroller_removesegment(void *controller, kiv_atom *line, kiv_int32 segment);

// ---- arranging (controller_arrange.cpp) ----
// "distribute" over exactly the three boxes at boxes; the fourth argument is ignored.
KIV_EXPORT kiv_atom_long jpatchercontroller_distributethree(void *controller, kiv_symbol *attr, kiv_symbol *mode,
                                                            void *unused, kiv_atom *boxes);

// ---- layering and lining up (controller_layer.cpp) ----
// Moves boxes sideways so the cords among them run straight down; 0.
KIV_EXPORT kiv_atom_long jpatchercontroller_lineupconnections(void *controller, kiv_symbol *unused,
                                                              kiv_atom_long ac, kiv_atom *boxes);

// ---- creating and removing boxes and cords (controller_create.cpp, controller_remove.cpp) ----
// "newobjects" [flags, descriptor]; the fourth argument is ignored.
KIV_EXPORT kiv_atom_long jpatchercontroller_sendnewobjects(void *controller, kiv_int32 flags, void *unused,
                                                           kiv_atom *descriptor);
// A box made from its box dictionary through "newobjects", or null.
KIV_EXPORT void *jpatchercontroller_createobject(void *controller, kiv_dictionary *box, kiv_int32 flags);
// Connects the two (unless they are connected already) and records it; 0.
KIV_EXPORT kiv_atom_long jpatchercontroller_connectobjects(void *controller, void *src, kiv_int32 outlet, void *dst,
                                                           kiv_int32 inlet, kiv_symbol *name);
// The cord between them, made when missing (records nothing), or null.
KIV_EXPORT void *jpatchercontroller_connectboxes(void *patcher, void *src, kiv_int32 outlet, void *dst,
                                                 kiv_int32 inlet);
// Puts the "newobjects" (and "newlines") that recreate the boxes into list, a
// list of the transaction: 0, or -1 when they cannot be built.
KIV_EXPORT kiv_atom_long jpatchercontroller_recordrecreation(void *controller, kiv_undoable_command *transaction,
                                                             kiv_linklist *list, kiv_int32 flags, kiv_int32 ac,
                                                             kiv_atom *boxes);
// "removeobjects" [references of the boxes] as an invocation, or null.
KIV_EXPORT kiv_invocation *jpatchercontroller_recordremoval(void *controller, kiv_int32 ac, kiv_atom *boxes);
// ---- copying and pasting (controller_paste.cpp) ----
// How many pastes are using a clipboard object now.
KIV_EXPORT kiv_atom_long jpatchercontroller_pastedepth(void);
// The copy of the boxes: their records, the cords among them, their box
// groups, "appversion" and "classnamespace" (the caller's), or null.
KIV_EXPORT kiv_dictionary *jpatchercontroller_copytodictionary(void *controller, kiv_atom_long ac, kiv_atom *boxes);
KIV_EXPORT kiv_atom_long jpatchercontroller_copy(void *controller, kiv_atom_long ac, kiv_atom *boxes,
                                                 kiv_int32 compress);
KIV_EXPORT kiv_atom_long jpatchercontroller_pastefromdictionary(void *controller, kiv_dictionary *d,
                                                                kiv_atom_long flags);
KIV_EXPORT kiv_atom_long jpatchercontroller_pastefrombinbuf(void *controller, void *binbuf, kiv_int32 oldformat,
                                                            kiv_atom_long flags);
KIV_EXPORT kiv_atom_long jpatchercontroller_pasteat(void *controller, double x, double y);
KIV_EXPORT kiv_atom_long jpatchercontroller_pastewithflags(void *controller);
KIV_EXPORT kiv_atom_long jpatchercontroller_pastefile(void *controller, const char *name, double x, double y);
KIV_EXPORT kiv_atom_long jpatchercontroller_pastefileat(void *controller, const char *name, double x, double y);
KIV_EXPORT kiv_atom_long jpatchercontroller_pastefileintoobject(void *unused, void *obj, const char *name);
KIV_EXPORT kiv_atom_long jpatchercontroller_pastedictionaryat(void *controller, kiv_symbol *name, double x,
                                                              double y);
// Always -1: the box is replaced by the prototype when one is found.
KIV_EXPORT kiv_atom_long jpatchercontroller_applyprototype(void *controller, void *box, kiv_symbol *name);
KIV_EXPORT kiv_atom_long jpatchercontroller_transform(void *controller, void *box, kiv_symbol *selector);
// Records the box groups the running paste made, one undo step each.
KIV_EXPORT kiv_atom_long jpatchercontroller_recordgroupscreated(void *controller);

// ---- typing into boxes (controller_typing.cpp) ----
KIV_EXPORT kiv_atom_long jpatchercontroller_beginboxedit(void *controller, kiv_atom *box);
KIV_EXPORT kiv_atom_long jpatchercontroller_endboxedit(void *controller, kiv_atom *box, kiv_int32 fitwidth);
KIV_EXPORT kiv_atom_long jpatchercontroller_setdefaults(void *controller, void *unused, kiv_atom_long ac,
                                                        kiv_atom *boxes);
// The box the view has just placed, its making the top undo entry, is typed
// into next: that typing joins the entry, so placing it is one step.
void jpatchercontroller_placedbox(void *controller, void *box);

// ---- box groups and other parts' state (controller_groups.cpp) ----
KIV_EXPORT kiv_atom_long jpatchercontroller_sendboxgroupcreate(void *controller, kiv_atom_long ac, kiv_atom *av);
KIV_EXPORT kiv_atom_long jpatchercontroller_sendboxgroupdelete(void *controller, kiv_atom_long ac, kiv_atom *av);
KIV_EXPORT kiv_atom_long jpatchercontroller_sendboxgroupappend(void *controller, kiv_atom_long ac, kiv_atom *av);
KIV_EXPORT void *jpatchercontroller_boxgroup_remove(void *controller, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av,
                                                    kiv_atom *rv);
KIV_EXPORT kiv_atom_long jpatchercontroller_removedependency(void *controller, kiv_atom_long index);

// ---- the recovery log (controller_logfile.cpp) ----
// The folder that holds every log: the data folder's "Undo Logs" (made when missing).
KIV_EXPORT kiv_err jpatchercontroller_logfolder(char *out, size_t size, short *path);
KIV_EXPORT void jpatchercontroller_createlogfile(void *controller);
KIV_EXPORT void jpatchercontroller_deletelogfile(void *controller, char notify);
KIV_EXPORT void jpatchercontroller_setlogfile(void *controller, const char *name);
// The same two under the names of the history writer.
KIV_EXPORT void jpatchercontroller_makehistoryfile(void *controller);
KIV_EXPORT void jpatchercontroller_deletehistoryfile(void *controller, char notify);
// The held log's full name ("" when none): what the workspace keeps as "logfilename".
KIV_EXPORT const char *jpatchercontroller_logfilename(void *controller, char *out, size_t size);
KIV_EXPORT kiv_atom_long jpatchercontroller_showrestorednotice(void *patcher);
KIV_EXPORT void jpatchercontroller_showrestorednotices(void *controller);
KIV_END_DECLS
