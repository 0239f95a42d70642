/* The runtime program's entry. */
#ifndef KIV_APP_H
#define KIV_APP_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

/* Starts the kernel, opens the documents named on the command line, and
   returns the process's exit status. */
KIV_EXPORT int kivrt_main(int argc, char **argv);

KIV_END_DECLS

#endif
