// Stand-ins for the clue window until it exists: its clue table's class
// "commands" (entries added by the tests) and its text, recorded.
#include "ui/windows/menubar.h"
#include "ui/windows/windows_testing.h"

#include <map>
#include <string>

namespace {

struct Clue {
    std::string headline, text;
};

std::map<std::string, Clue> &clues()
{
    static auto *table = new std::map<std::string, Clue>;
    return *table;
}

int g_kind = -2; // no call yet
std::string g_headline, g_text;
int g_calls = 0;

} // namespace

bool kiv::windows::clue_lookup(const std::string &key, std::string &headline, std::string &text)
{
    auto it = clues().find(key);
    if (it == clues().end())
        return false;
    headline = it->second.headline;
    text = it->second.text;
    return true;
}

extern "C" KIV_EXPORT void jclue_settext(kiv_int32 kind, const char *headline, const char *text)
{
    g_kind = kind;
    g_headline = headline ? headline : "";
    g_text = text ? text : "";
    ++g_calls;
}

// Test entry points: an entry of the class "commands", and the last text.
extern "C" KIV_EXPORT void kiv_windows_test_clue_add(const char *key, const char *headline, const char *text)
{
    clues()[key ? key : ""] = Clue{headline ? headline : "", text ? text : ""};
}

extern "C" KIV_EXPORT int kiv_windows_test_clue_last(const char **headline, const char **text)
{
    if (headline)
        *headline = g_headline.c_str();
    if (text)
        *text = g_text.c_str();
    return g_kind;
}

extern "C" KIV_EXPORT int kiv_windows_test_clue_calls(void)
{
    return g_calls;
}
