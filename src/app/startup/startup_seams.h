// Start-up steps of parts not built yet that a list calls by name.
#pragma once

// Adds the active translation's folders to the search path; nothing until
// translation folders are searched.
void translation_addfolders_seam();
