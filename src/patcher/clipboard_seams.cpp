// Stand-in for the system clipboard: the text the "clipboard" class holds
// lives in this process only until the system clipboard replaces it.
#include "patcher/clipboard_seams.h"

#include <string>

namespace {
std::string g_text;
bool g_held = false;
} // namespace

void clipboard_store_seam(const char *text, size_t length)
{
    g_text.assign(text ? text : "", text ? length : 0);
    g_held = text != nullptr;
}

const std::string *clipboard_fetch_seam()
{
    return g_held ? &g_text : nullptr;
}
