// The files layer's answers to the lower rooms' hooks: for the kernel the
// external being loaded, the search for a class name's external and the
// suffix of external files; for the containers a file's full name.
#include "files/files_classes.h"

#include <kiv/kiv_external.h>
#include <kiv/kiv_fileformat.h>

#include "containers/hooks.h"
#include "files/external_private.h"
#include "files/path_files_min.h"
#include "kernel/hooks.h"

void files_fill_hooks()
{
    kiv::KernelHooks &k = kiv::kernel_hooks;
    k.external_loading = [](kiv_symbol **filename, short *path) { return external_currentload(filename, path) != 0; };
    k.external_loadbyname = external_loadbyname;
    k.external_suffix = [] { return fileformat_typetosuffix(KIV_TYPE_EXTERNAL); };
    kiv::container_hooks.file_fullname = path_topathname_min;
}
