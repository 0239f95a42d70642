// Minimal stand-ins for parts the XML tree calls (see xmltree_seams.h).
#include "containers/xmltree_seams.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace kiv::xml {

void addattributes_pending(kiv_class *c, const AttrDesc *attrs, size_t count)
{
    // temporary: the attribute layer's class_addattr takes this place
    (void)c;
    (void)attrs;
    (void)count;
}

bool locatefile_pending(const char *name, char *found, size_t size, short *path)
{
    // temporary: path_name_fixencoding, xpcoll_locatefile, the project lookup
    // and locatefile_search take this place
    struct stat st {};
    if (!name || !*name || std::strlen(name) >= size || stat(name, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::snprintf(found, size, "%s", name);
    *path = 0;
    return true;
}

bool open_dialog_pending(char *name, size_t size, short *path)
{
    // temporary: open_dialog of the files layer
    (void)name;
    (void)size;
    (void)path;
    return false;
}

bool saveas_dialog_pending(const char *defaultname, char *name, size_t size, short *path)
{
    // temporary: saveasdialog_extended of the files layer
    (void)defaultname;
    (void)name;
    (void)size;
    (void)path;
    return false;
}

} // namespace kiv::xml
