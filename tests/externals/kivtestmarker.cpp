// A module whose loading leaves a mark: its constructor creates the file that
// the environment variable KIV_TEST_MARKER names. Reading its object
// properties must not run it.
#include <kiv/kiv_export.h>

#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((used, section("OSLOBJECTPROPERTIES"))) const char s_properties[] =
    "{ \"oslfactoryexternal\" : \"no\", \"flavour\" : \"marker\" }";

__attribute__((constructor)) void leave_mark()
{
    if (const char *path = std::getenv("KIV_TEST_MARKER"))
        if (FILE *f = std::fopen(path, "w"))
            std::fclose(f);
}

} // namespace

extern "C" KIV_EXT_EXPORT void ext_main(void *)
{
}
