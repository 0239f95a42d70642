// The console's message store: records made on the posting thread, a locked
// ring, and the main thread's drain into one ordered list.
#pragma once

#include <kiv/kiv_console.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_types.h>

#include <cstdint>

struct kiv_dictionary;

struct kivwindow_message {
    void *source;         // may be null or freed since: ask object_islive with serial
    uint64_t serial;      // the source's live-object serial when the record was made
    kiv_symbol *name;
    char *text;           // owned, sysmem
    void *loop;
    int8_t kind;
    uint8_t flags;
    uint8_t shown;
    kiv_int32 watchpoint;
    double time;
    kiv_symbol *classname; // null when the source was not a valid object
};

struct kivwindow_textbuffer {
    char *data;           // sysmem
    kiv_atom_long used;   // text length + 1
    kiv_atom_long capacity;
};

// Clients hear "add", "clear" and "kivwindow_updated" (with its data) on the
// main thread.
typedef void (*kivwindow_clientfn)(void *ctx, kiv_symbol *msg, kiv_atom_long data);

extern "C" {
KIV_EXPORT kivwindow_message *kivwindow_newmessage(void *source, int kind, int flags, const char *text,
                                                   kiv_int32 watchpoint, void *loop);
KIV_EXPORT void kivwindow_freemessage(kivwindow_message *m);
KIV_EXPORT void kivwindow_refresh(void);
KIV_EXPORT void kivwindow_reportoverflow(void *source);
// One drain pass (at most the dequeue chunk size); returns records taken.
KIV_EXPORT kiv_int32 kivwindow_drain(void);
// Drains until the ring is empty.
KIV_EXPORT void kivwindow_drainall(void);
KIV_EXPORT void kivwindow_update(void);
KIV_EXPORT kiv_atom_long kivwindow_getsize(void);
// Record at index (owned by the store), or null.
KIV_EXPORT kivwindow_message *kivwindow_getmessage(kiv_atom_long index);
KIV_EXPORT char *kivwindow_gettext(kivwindow_message **records, kiv_atom_long count);
KIV_EXPORT void kivwindow_getalltext(kivwindow_textbuffer *buf);
KIV_EXPORT void kivwindow_deletemessages(kivwindow_message **records, kiv_atom_long count);
KIV_EXPORT void kivwindow_clear(void);
KIV_EXPORT void kivwindow_clear_mainthread(void);
KIV_EXPORT char *kivwindow_dictionarytext(kiv_dictionary *d);
KIV_EXPORT kiv_err kivwindow_setqueuesize(kiv_int32 size);
KIV_EXPORT kiv_int32 kivwindow_getqueuesize(void);
KIV_EXPORT kiv_err kivwindow_setdequeuesize(kiv_int32 size);
KIV_EXPORT kiv_int32 kivwindow_waitingcount(void);
// The most records the list holds (at least 10000; 100000 at first): past it
// the oldest are freed and counted. -1 for a smaller limit.
KIV_EXPORT kiv_err kivwindow_setheldlimit(kiv_atom_long limit);
KIV_EXPORT kiv_atom_long kivwindow_getheldlimit(void);
// The most text the list holds, in bytes (at least 1 MB; 64 MB at first):
// past it the oldest records are freed and counted, as past the record
// limit; the newest record stays, however long. -1 for a smaller limit.
KIV_EXPORT kiv_err kivwindow_setheldbytes(kiv_atom_long bytes);
KIV_EXPORT kiv_atom_long kivwindow_getheldbytes(void);
// The bytes of text the held records have now.
KIV_EXPORT kiv_atom_long kivwindow_heldtextbytes(void);
// Records freed so far to keep the list within the limit.
KIV_EXPORT kiv_atom_long kivwindow_droppedcount(void);
KIV_EXPORT void kivwindow_setloop(void *loop);
KIV_EXPORT kiv_atom_long kivwindow_classcount(kiv_symbol *classname);
KIV_EXPORT int kivwindow_hassource(void *source);
KIV_EXPORT kivwindow_message *kivwindow_pending(void);
// The patcher that holds an object: its "#P"; for a box without one, the "#P"
// of the object the box holds; else null.
KIV_EXPORT void *kivwindow_patcherof(void *x);
// Whether the store is attached to the patcher, and forgetting it when it goes.
KIV_EXPORT int kivwindow_haspatcher(void *patcher);
KIV_EXPORT void kivwindow_forgetpatcher(void *patcher);
KIV_EXPORT void kivwindow_setclient(kivwindow_clientfn fn, void *ctx);
// The "kivwindow" object that stands for the store; notifications go to its clients.
KIV_EXPORT void kivwindow_setobject(void *x);
KIV_EXPORT void *kivwindow_getobject(void);
// Registers "kivwindow" (name space "nobox"), makes its object and binds it to "__kivwindow__".
KIV_EXPORT kiv_err kivwindow_initclass(void);
}

// Fills the kernel's posting hook with the store's dictionary text (start-up).
void console_fill_hooks();
