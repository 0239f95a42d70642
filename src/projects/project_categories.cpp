// The shared category table of projects: which file kinds each category
// takes, in the fixed order in which a file's category is chosen.
#include "projects/project.h"

#include <kiv/kiv_symbol.h>

#include <cctype>
#include <string>

namespace {

// Stays null until table() first runs and is not freed afterwards, so row pointers handed out by
// the lookups below remain valid.
std::vector<project_category> *g_table = nullptr;

std::vector<kiv_symbol *> syms(std::initializer_list<const char *> names)
{
    std::vector<kiv_symbol *> out;
    for (const char *n : names)
        out.push_back(gensym(n));
    return out;
}

const std::vector<project_category> &table()
{
    if (!g_table) {
        // Row order is also the storage layout: a row's last number equals its position, and the
        // project class uses that number to pick an item list. Moving a row means renumbering it.
        g_table = new std::vector<project_category>{
            {gensym("patchers"), syms({"patcher", "helpfile", "clipping", "snippetfile", "kivforlive"}), {}, 0},
            {gensym("media"),
             syms({"audiofile", "moviefile", "imagefile", "vectorimagefile", "material", "model"}),
             {},
             1},
            {gensym("code"), syms({"javascript", "shader", "pass", "java", "lua", "plexatrq", "plexadsp"}), {}, 2},
            {gensym("data"), syms({"textfile", "xmlfile", "json", "kivsnapshot"}), {}, 3},
            {gensym("externals"), syms({"object"}), {}, 4},
            {gensym("other"),
             {},
             syms({"patcher", "helpfile", "plexatrq", "plexadsp", "audiofile", "moviefile", "imagefile",
                   "vectorimagefile", "javascript", "shader", "pass", "java", "lua", "plexatrq", "plexadsp",
                   "textfile", "xmlfile", "json", "material", "model", "collective", "kivsnapshot", "object"}),
             5},
        };
    }
    return *g_table;
}

// Compares symbol pointers rather than text, which relies on gensym giving one pointer per
// spelling.
bool holds(const std::vector<kiv_symbol *> &list, kiv_symbol *s)
{
    for (kiv_symbol *k : list)
        if (k == s)
            return true;
    return false;
}

} // namespace

const project_category *project_categories(int *count)
{
    const auto &t = table();
    if (count)
        *count = int(t.size());
    return t.data();
}

// Rows are tried from the top and the first match wins; an empty accepted list means "whatever is
// not excluded". So "json" passes patchers, media and code and stops at data, index 3. A kind in
// no list, such as "file", reaches other, index 5, while "collective" is excluded there and gives
// null.
const project_category *project_category_forkind(kiv_symbol *kind)
{
    if (!kind)
        return nullptr;
    for (const project_category &c : table())
        if (c.accepted.empty() ? !holds(c.excluded, kind) : holds(c.accepted, kind))
            return &c;
    return nullptr;
}

const project_category *project_category_byname(kiv_symbol *name)
{
    for (const project_category &c : table())
        if (c.name == name)
            return &c;
    return nullptr;
}

kiv_symbol *project_category_shownname(const project_category *c)
{
    if (!c)
        return gensym("");
    std::string s = c->name->name;
    // "media" becomes "Media". The casts matter because toupper and tolower are undefined for
    // negative char values.
    for (size_t i = 0; i < s.size(); i++)
        s[i] = char(i ? std::tolower(static_cast<unsigned char>(s[i]))
                      : std::toupper(static_cast<unsigned char>(s[i])));
    return gensym(s.c_str());
}
