// Folder watching on inotify: one shared thread reads the events and calls
// each watch's function on that thread.
#pragma once

#include <string>

namespace kiv::plat {

// Watches a folder for files written, moved in or deleted; fn(arg) runs on the
// watch thread for each event. A watch id above 0, or -1 when it cannot be set.
int watch_add(const std::string &folder, void (*fn)(void *arg), void *arg);
// Ends a watch; when it returns, fn is not running and will not run again.
void watch_remove(int id);

}  // namespace kiv::plat
