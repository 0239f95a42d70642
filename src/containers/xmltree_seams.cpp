// The XML tree's calls into the search path and the file dialogs (see xmltree_seams.h).
#include "containers/xmltree_seams.h"

#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_path.h>

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace kiv::xml {

// Both outputs are written only on success; a false result leaves found and *path as they were. A
// size of 0 fails at the length test.
bool locatefile_pending(const char *name, char *found, size_t size, short *path)
{
    if (!name || !*name || std::strlen(name) >= size)
        return false;
    // a full or relative name of an existing file is opened as it is
    struct stat st {};
    if (stat(name, &st) == 0 && S_ISREG(st.st_mode)) {
        std::snprintf(found, size, "%s", name);
        *path = 0;
        return true;
    }
    // The search gets a copy of the name, and the name it leaves in buf is the one handed back.
    char buf[KIV_PATH_MAX];
    std::snprintf(buf, sizeof buf, "%s", name);
    short p = 0;
    kiv_uint32 type = 0;
    if (locatefile_extended(buf, &p, &type, nullptr, 0) != 0 || std::strlen(buf) >= size)
        return false;
    std::snprintf(found, size, "%s", buf);
    *path = p;
    return true;
}

// name and *path change only when the dialog returns 0 and the chosen name fits with its
// terminator: a 10-character name needs a size of at least 11.
bool open_dialog_pending(char *name, size_t size, short *path)
{
    char buf[KIV_PATH_MAX] = "";
    short p = 0;
    kiv_uint32 type = 0;
    if (open_dialog(buf, &p, &type, nullptr, -1) != 0 || std::strlen(buf) >= size)
        return false;
    std::snprintf(name, size, "%s", buf);
    *path = p;
    return true;
}

bool saveas_dialog_pending(const char *defaultname, char *name, size_t size, short *path)
{
    char buf[KIV_PATH_MAX];
    // A null defaultname becomes an empty string, as %s needs a valid pointer.
    std::snprintf(buf, sizeof buf, "%s", defaultname ? defaultname : "");
    short p = 0;
    kiv_uint32 type = 0;
    const kiv_uint32 text = KIV_TYPE_TEXT;
    if (saveasdialog_extended(buf, &p, &type, &text, 1) != 0 || std::strlen(buf) >= size)
        return false;
    std::snprintf(name, size, "%s", buf);
    *path = p;
    return true;
}

} // namespace kiv::xml
