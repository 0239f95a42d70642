/* Collectives: one file packing many, opened as a volume with a path id of
   its own (10 upwards) from which documents, externals and data load as from
   a folder. Every byte of a collective is treated as untrusted. */
#ifndef KIV_XPCOLL_H
#define KIV_XPCOLL_H

#include "kiv_sysfile.h"
#include "kiv_types.h"

KIV_BEGIN_DECLS

typedef struct kiv_xpcoll kiv_xpcoll;
typedef struct kiv_xpcentry kiv_xpcentry;

/* Told of every document a load opens (null when it failed to open). */
typedef void (*kiv_xpcoll_clientfn)(void *client, kiv_xpcoll *x, void *opened);

/* Entry flags. */
enum {
    KIV_XPCENTRY_OPENATLOAD = 1,
    KIV_XPCENTRY_RESOURCE = 2,
    KIV_XPCENTRY_COPYTOTEMP = 8,
    KIV_XPCENTRY_TOPDOCUMENT = 16,
    KIV_XPCENTRY_LOWPRIORITY = 32
};

/* Opens a collective file ("kv@c" only) and reads its directory; with load
   set, opens the documents it marks, else only the open pass. Null with
   "%s: error opening file" or "%s: error %d making directory" posted. */
KIV_EXPORT kiv_xpcoll *xpcoll_open(const char *name, short path, kiv_uint32 type, short load, short ac,
                                   kiv_atom *av);
/* A collective over a file in memory (the collective owns it on success):
   "kv@c", "kivc" and "kvfr" are read as collectives, any other type becomes
   one entry over the whole file that opens at load. */
KIV_EXPORT kiv_xpcoll *xpcoll_opensysfile(const char *name, kiv_uint32 type, kiv_filehandle fh, short load,
                                          short ac, kiv_atom *av);
/* The open pass, then the documents marked to open at load. */
KIV_EXPORT void xpcoll_load(kiv_xpcoll *x, short ac, kiv_atom *av);
/* Opens a named file of the collective whose volume path is; any other path
   through the search path. 0, -1 when not found. */
KIV_EXPORT kiv_err xpcoll_openfile(const char *name, short path, kiv_filehandle *fh, short perm);
KIV_EXPORT void xpcoll_reference(kiv_xpcoll *x);
/* Frees the collective at a busy count of 0 or below; one made from named
   data is freed by its idle clock 60 s later instead. */
KIV_EXPORT void xpcoll_dereference(kiv_xpcoll *x);
KIV_EXPORT short xpcoll_getvol(kiv_xpcoll *x);
KIV_EXPORT void xpcoll_setclientcallback(kiv_xpcoll *x, void *client, kiv_xpcoll_clientfn fn);
/* The collective that holds an entry of this name, else (data given and
   flag non-zero) a new one in memory holding the data under that name. */
KIV_EXPORT kiv_xpcoll *xpcoll_fromnameddata(kiv_handle data, kiv_int32 flag, kiv_symbol *name);
/* Merging a device's collective back into its project: -1 (not built). */
KIV_EXPORT kiv_err xpcoll_unfreezedevice(kiv_xpcoll *x, void *device, void *project);

KIV_END_DECLS

#endif
