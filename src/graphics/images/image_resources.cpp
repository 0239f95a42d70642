// The library's resources: a table of named blobs kept as base64 text in the
// library and decoded once, on first use.
#include "graphics/images/image_resources.h"

#include "platform/posix_folders.h"

#include <kiv/kiv_base64.h>

#include <cstring>
#include <mutex>

namespace kiv::graphics {

namespace {

struct Resource {
    const char *name;
    const char *const *base64;
    std::once_flag decoded;
    unsigned char *data = nullptr; // from the base64 decoder; kept for good
    kiv_atom_long size = 0;
};

Resource g_resources[] = {
    {kMissingImageResource, &kMissingImageBase64, {}, nullptr, 0},
};

} // namespace

void *library_module()
{
    static void *const self = kiv::plat::module_containing(reinterpret_cast<const void *>(&library_module));
    return self;
}

bool resource_find(const void *module, const char *name, const uint8_t **data, size_t *size)
{
    if (!module || !name || module != library_module())
        return false;
    for (Resource &r : g_resources) {
        if (std::strcmp(r.name, name) != 0)
            continue;
        std::call_once(r.decoded, [&r] {
            const char *text = *r.base64;
            if (base64_decode_oneline(text, kiv_atom_long(std::strlen(text)), &r.data, &r.size) != 0)
                r.data = nullptr;
        });
        if (!r.data || r.size <= 0)
            return false;
        *data = r.data;
        *size = size_t(r.size);
        return true;
    }
    return false;
}

} // namespace kiv::graphics
