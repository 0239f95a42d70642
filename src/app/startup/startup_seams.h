// Start-up steps of parts not built yet that a list calls by name, and the
// font panel the event window opens.
#pragma once

// Adds the active translation's folders to the search path; nothing until
// translation folders are searched.
void translation_addfolders_seam();
// Opens the system's font dialog for the font panel; until the font panel
// exists it says that there is none.
void fontpanel_choosefont_seam();
