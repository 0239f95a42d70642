// Stand-in for the image object that reads an image file by name, until
// "sketch_image" lands: the drawing object's image arguments given as names.
#include "graphics/objects/mgraphics_seams.h"

#include <kiv/kiv_path.h>

#include <cstring>

kiv_jsurface *mgraphics_image_from_name_seam(kiv_symbol *name)
{
    if (!name || !name->name[0] || std::strlen(name->name) >= KIV_PATH_MAX)
        return nullptr;
    char file[KIV_PATH_MAX];
    std::strcpy(file, name->name);
    short path = 0;
    kiv_uint32 type = 0;
    if (locatefile_extended(file, &path, &type, nullptr, 0) != 0)
        return nullptr;
    return jgraphics_image_surface_create_from_file(file, path);
}
