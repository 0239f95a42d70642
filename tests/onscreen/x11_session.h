// The onscreen tests' own connection to the X server: synthetic pointer and
// button input, the keyboard's caps lock, the current cursor's image, and
// an X server of their own (for a layout other than the one they run on).
// No X types here, so that the X headers' macros stay out of the tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace xsession {

// Opens the connection to DISPLAY once; false when there is no display.
bool open();
int screen_width();
int screen_height();

// True once the window is mapped and all its parents are (the toolkit maps
// its windows on its own connection, later than it is asked to).
bool viewable(unsigned long window);

// The top-level window under the pointer, or 0.
unsigned long pointer_window();

// Sends a request the server refuses (a property with no name) and waits
// for its answer.
void refused_request();

// A window of another program's (on this connection), mapped and given the
// keyboard focus; and the focus given to a window, and a window destroyed.
unsigned long foreign_window_focused();
void focus(unsigned long window);
void destroy_window(unsigned long window);
// The window that has the keyboard focus.
unsigned long focus_window();

// Input as the server's own devices would give it (flushed at once).
void move_pointer(int x, int y);
void press(int button);
void release(int button);
// Presses and releases the key of the keysym name ("a"); its keycode, 0 when
// the keyboard has none.
unsigned type_key(const char *keysym);

// A top-level window placed by the test itself (no window manager moves it),
// mapped, that takes button and key events, and has the keyboard focus; 0
// when it could not be made.
unsigned long create_window(int x, int y, int width, int height);
// The window's place in its parent and its size.
bool geometry(unsigned long window, int &x, int &y, int &width, int &height);
// The pixel at (x, y) of the window as the server shows it (0xRRGGBB).
uint32_t pixel(unsigned long window, int x, int y);
// The next button press or key press the window got, within maxms.
struct Input {
    bool key = false;
    unsigned code = 0; // the button or the keycode
    int x = 0, y = 0;  // in the window
};
bool next_input(unsigned long window, Input &out, double maxms = 3000);

// Presses or releases the key of a keysym.
void key(unsigned long keysym, bool down);
// Types one printable ASCII character as a person would, with Shift held
// when the keyboard has it on its shifted level; false when it has no key.
bool type_char(char character);
// Types each character of a text; false when one has no key.
bool type_text(const std::string &text);
// Holds the modifier keysyms down (in order), types the key of the keysym
// name, and lets the modifiers go again (last first).
void chord(const std::vector<unsigned long> &modifiers, const char *keysym);
// Locks (true) or unlocks caps lock, as the key would.
void set_capslock(bool on);

// The server's current cursor.
struct CursorImage {
    int width = 0, height = 0, xhot = 0, yhot = 0;
    std::vector<uint32_t> pixels; // premultiplied ARGB
};
CursorImage cursor();

// The mapped top-level windows (children of the root: no window manager)
// whose title is the given one, bottom first; and a window's title.
std::vector<unsigned long> windows_titled(const std::string &title);
std::string title(unsigned long window);
// The width and height of the first picture of the window's icon
// (_NET_WM_ICON), or false without one.
bool icon_size(unsigned long window, int &width, int &height);
// The window's place on the screen (its parents' offsets added).
bool screen_origin(unsigned long window, int &x, int &y);
// Raises the window to the top of its siblings.
void raise(unsigned long window);
// Asks the window to close as a window manager does (WM_DELETE_WINDOW). The
// toolkit only looks that atom up when it connects: open() makes it, so
// open() comes before the toolkit's start.
void ask_to_close(unsigned long window);
// The whole screen as a binary PPM file; false when it could not be written.
bool screenshot(const std::string &path);

// Runs the toolkit's loop until done() holds, for at most maxms; true when
// it held.
bool run_until(const std::function<bool()> &done, double maxms = 10000);

// An X server of the test's own, started with these arguments; stopped and
// reaped when it goes.
class OwnServer {
public:
    explicit OwnServer(const std::vector<std::string> &args);
    ~OwnServer();
    OwnServer(const OwnServer &) = delete;
    OwnServer &operator=(const OwnServer &) = delete;
    // Its display name (":N"), empty when it could not be started.
    const std::string &display() const { return display_; }

private:
    int pid_ = -1;
    std::string display_;
};

// Runs this test program again with one test of it, the environment
// variables given added; its exit status (-1 when it could not be run).
int run_self(const std::string &filter, const std::vector<std::string> &env);

} // namespace xsession
