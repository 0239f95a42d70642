// The library's resources: named blobs built into it, standing in for the
// resources a module holds on other systems.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kiv::graphics {

// The library's own module handle (the one dlopen gives for it).
void *library_module();
// The bytes of a module's named resource: false for an unknown module or
// name. The bytes are never freed.
bool resource_find(const void *module, const char *name, const uint8_t **data, size_t *size);

// The resource holding the placeholder picture: a 512 x 512 PNG, "Missing"
// and "Image" in white on grey.
inline constexpr const char *kMissingImageResource = "missing_image";
// Its text, in base64 (placeholder_image.cpp).
extern const char *const kMissingImageBase64;

} // namespace kiv::graphics
