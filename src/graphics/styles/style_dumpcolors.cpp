// "dumpcolors" of a box: for each box of its patcher, the names of its colour
// attributes and their labels, posted or written to a file in the default
// folder.
#include "graphics/styles/style_library.h"
#include "graphics/styles/style_private.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_strutil.h>
#include <kiv/kiv_sysfile.h>
#include <kiv/kiv_sysmem.h>

#include <string>
#include <vector>

using kiv::styles::sy;

namespace {

// The two lines of one box: its class, then each colour attribute's name
// (first line) and label (second), each after a comma. They grow as needed.
std::pair<std::string, std::string> lines_of(void *box)
{
    const std::string cls = object_classname(box)->name;
    std::pair<std::string, std::string> out{cls, cls};
    kiv_atom_long n = 0;
    kiv_symbol **names = nullptr;
    if (object_attr_getnames(box, &n, &names) != 0 || n < 1) {
        sysmem_freeptr(names);
        return out;
    }
    symbolarray_sort(n, names);
    for (kiv_atom_long i = 0; i < n; i++) {
        void *attr = object_attr_get(box, names[i]);
        if (!attr || !object_attr_get(attr, sy().style) || object_attr_getsym(attr, sy().style) != sy().rgba)
            continue;
        kiv_symbol *label = object_attr_get(attr, sy().label) ? object_attr_getsym(attr, sy().label) : nullptr;
        out.first += std::string(",") + names[i]->name;
        out.second += std::string(",") + (label ? label->name : "");
    }
    sysmem_freeptr(names);
    return out;
}

} // namespace

using kiv::styles::bare_file_name;

void *kiv::styles::box_dumpcolors(void *x, kiv_symbol *filename)
{
    void *patcher = x ? jbox_get_patcher(x) : nullptr;
    if (!patcher)
        return nullptr;
    kiv_filehandle fh = nullptr;
    if (filename && filename->name[0]) {
        // a name from a message: a file of the default folder only
        if (!bare_file_name(filename->name)) {
            object_error(x, "dumpcolors: %s is not a file name", filename->name);
            return nullptr;
        }
        if (kiv_err e = path_createsysfile(filename->name, path_getdefault(), KIV_TYPE_TEXT, &fh);
            e != 0 || !fh) {
            object_error(x, "dumpcolors: error %d creating %s", int(e), filename->name);
            return nullptr;
        }
    }
    for (void *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b)) {
        const auto [names, labels] = lines_of(b);
        for (const std::string &line : {names, labels}) {
            if (!fh) {
                post("%s", line.c_str());
                continue;
            }
            const std::string text = line + "\n";
            kiv_ptr_int count = kiv_ptr_int(text.size());
            sysfile_write(fh, &count, text.data());
        }
    }
    if (fh)
        sysfile_close(fh);
    return nullptr;
}
