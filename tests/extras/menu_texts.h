// The item texts of a menu, for the extras tests.
#pragma once

#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_sysmenu.h>

#include <string>
#include <vector>

// The texts of the native items of menu, top to bottom.
inline std::vector<std::string> menu_texts(kiv_jmenu *menu)
{
    std::vector<std::string> out;
    kiv_sysmenu *n = jmenu_getnative(menu);
    char t[KIV_SYSMENU_TEXTMAX];
    for (kiv_int32 i = 1; i <= sysmenu_getitemcount(n); i++) {
        t[0] = 0;
        sysmenu_gettext(n, i, t);
        out.emplace_back(t);
    }
    return out;
}
