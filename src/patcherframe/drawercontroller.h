// The side drawer's controller "drawercontroller": which view the drawer
// shows for which tab, each made on first use, and the drawer's width.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

#include <vector>

// Registers the class and its preferences; later calls do nothing.
KIV_EXPORT kiv_err drawercontroller_classinit(void);
// A new controller for the patcher view.
KIV_EXPORT void *drawercontroller_new(void *patcherview);

// The tab names, in order.
KIV_EXPORT std::vector<kiv_symbol *> drawercontroller_tabs(void *controller);
KIV_EXPORT void drawerTabClicked(void *controller, kiv_symbol *tab);
KIV_EXPORT void showInspector(void *controller, long flag);
KIV_EXPORT void showReference(void *controller);
KIV_EXPORT void showConsole(void *controller);
KIV_EXPORT void showLessons(void *controller);
KIV_EXPORT void showSnapshots(void *controller);
KIV_EXPORT void showMappings(void *controller);
KIV_EXPORT void showSearch(void *controller);
KIV_EXPORT kiv_symbol *getDefaultTab(void *controller);
KIV_EXPORT void openInDrawer(void *controller, void *view);
// Whether the view's drawer is open on the tab: the tab is the controller's
// "activeviewname" and the view's frame has its drawer open (the state a
// tab's command shows).
KIV_EXPORT int drawercontroller_isshowing(void *controller, kiv_symbol *tab);
// The view the controller keeps for the console tab, or null.
KIV_EXPORT void *drawercontroller_consoleview(void *controller);

// Each tab's view comes from this maker, with the page name a selected box
// offered for the reference tab. The tabs' own views (inspector, reference
// page, console, lessons, snapshots, mappings, search) are not built yet:
// the program's maker gives each tab an empty panel, a view without a window
// of an empty patcher titled with the tab's name. Tests may replace it (null
// puts the panels back).
using DrawerViewMaker = void *(*)(void *controller, kiv_symbol *tab, const char *pagename);
KIV_EXPORT void drawercontroller_set_viewmaker(DrawerViewMaker maker);
KIV_EXPORT void *drawercontroller_panelview(void *controller, kiv_symbol *tab, const char *pagename);
// The global default drawer width (400 at start), which the application
// object publishes as its "drawerwidth".
KIV_EXPORT long drawercontroller_defaultwidth(void);
KIV_EXPORT void drawercontroller_setdefaultwidth(long width);
