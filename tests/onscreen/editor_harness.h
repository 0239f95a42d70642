// The end-to-end harness: kivrt started in its test mode on a fixture, with
// settings, home and runtime folders of its own, asked over its control
// channel what it shows, and driven by pointer and keys through the X test
// connection as a person would drive it.
#pragma once

#include "x11_session.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

// Spawns the program on a document in a temporary folder, then lets a test drive and question it.
// The constructor only starts the process; ready() has to succeed before gestures and queries mean
// anything, since it opens the control socket and finds the window. Input goes out through
// xsession, while answers come back through ask(), one text line per request, on which box(),
// words(), canvas() and command() are built. Gestures end in idle(), which waits for the program's
// answer before the test goes on. The destructor ends the process, turns sanitizer reports into
// test failures and removes the folder.
extern char **environ;

namespace editor {

// valid stays false until box() has read all four numbers, so check it before using the centre.
// Halves are cut to whole numbers: x 10 and w 25 give cx() 22.
struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool valid = false;
    int cx() const { return x + w / 2; }
    int cy() const { return y + h / 2; }
};

// The condition is tried before the clock is read, so it runs at least once even with maxms 0, and
// once more after a sleep that crosses the deadline. A slow condition can overrun maxms, as
// nothing interrupts it.
inline bool wait_for(const std::function<bool()> &done, double maxms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(maxms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        usleep(20000);
    }
    return true;
}

// One run of the program on a fixture document (JSON text).
class Editor {
public:
    Editor(const std::string &name, const std::string &document)
    {
        char dir[] = "/tmp/kiv-e2e.XXXXXX";
        // On failure folder_ stays empty and pid_ stays -1, so ready() returns false and the
        // destructor has nothing to end or remove.
        if (!mkdtemp(dir))
            return;
        folder_ = dir;
        name_ = name;
        std::ofstream(folder_ + "/" + name) << document;
        socket_ = folder_ + "/control";
        std::vector<std::string> env;
        // The prefixes include the '=', so HOME is dropped but a variable such as HOMEPAGE would
        // be kept. Old entries have to go because with a name listed twice it is open which value
        // the program sees. The rest of the environment, DISPLAY included, is passed on.
        for (char **e = environ; *e; e++)
            if (std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0 && std::strncmp(*e, "HOME=", 5) != 0 &&
                std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0 && std::strncmp(*e, "KIV_TESTMODE=", 13) != 0)
                env.push_back(*e);
        env.push_back("XDG_CONFIG_HOME=" + folder_);
        env.push_back("HOME=" + folder_);
        env.push_back("XDG_RUNTIME_DIR=" + folder_);
        env.push_back("KIV_TESTMODE=" + socket_);
        std::vector<char *> envp;
        // The pointers are taken only once env is complete: a later push_back could move the
        // strings and leave them dangling. The same holds for all and argv below.
        for (std::string &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> all{KIVRT_PROGRAM, folder_ + "/" + name};
        std::vector<char *> argv;
        for (std::string &a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, (folder_ + "/out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, (folder_ + "/err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // A failed spawn leaves pid_ unspecified, hence the reset. The tests for a positive pid_
        // rely on it, because kill() with -1 would signal every process the user may signal.
        if (posix_spawn(&pid_, KIVRT_PROGRAM, &fa, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
    }
    ~Editor()
    {
        if (fd_ >= 0)
            close(fd_);
        if (pid_ > 0) {
            // a quit that a changed document refuses is forced by the second signal
            auto ended = [&] { return waitpid(pid_, nullptr, WNOHANG) == pid_; };
            kill(pid_, SIGTERM);
            if (!wait_for(ended, 3000))
                kill(pid_, SIGTERM);
            if (!wait_for(ended, 10000)) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
            // what a sanitizer found in the program fails the test
            const std::string err = errors();
            // Leak reports are written as the program exits, so err.txt is read after the waits
            // above and before the folder is removed below. Each mark found adds one failure,
            // quoting at most 4000 characters from that mark on.
            for (const char *mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
                if (err.find(mark) != std::string::npos)
                    ADD_FAILURE() << "kivrt: " << mark << "\n" << err.substr(err.find(mark), 4000);
        }
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
    }
    // A copy would own the same process, socket and folder, and both destructors would end and
    // remove them.
    Editor(const Editor &) = delete;
    Editor &operator=(const Editor &) = delete;

    // Connected to the channel and the document's view shown; its window
    // raised and given the keyboard focus.
    bool ready()
    {
        if (pid_ <= 0)
            return false;
        if (!wait_for([&] { return connect_once(); }, 60000))
            return false;
        if (!wait_for([&] { return ask("view") != "none"; }, 60000))
            return false;
        // window_ is assigned anew on each try and is 0 unless exactly one window carries the
        // document's name in its title search, so a second match keeps this waiting too.
        if (!wait_for([&] { return (window_ = one_window()) != 0 && xsession::viewable(window_); }, 20000))
            return false;
        xsession::raise(window_);
        xsession::focus(window_);
        usleep(300000);
        idle();
        return true;
    }
    unsigned long window() const { return window_; }
    std::string errors() const { return read(folder_ + "/err.txt"); }

    // One request, its answer line ("" when the channel broke).
    std::string ask(const std::string &request)
    {
        if (fd_ < 0)
            return "";
        const std::string line = request + "\n";
        if (::write(fd_, line.data(), line.size()) != ssize_t(line.size()))
            return "";
        std::string out;
        char c = 0;
        for (;;) {
            // The 20 seconds apply to each byte, not to the whole answer. Reading byte by byte
            // stops exactly at the newline, so nothing of a later answer is swallowed.
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20000) != 1 || ::read(fd_, &c, 1) != 1)
                break;
            if (c == '\n')
                return out;
            out += c;
        }
        // no answer: the channel is broken from now on
        close(fd_);
        fd_ = -1;
        return "";
    }
    void idle()
    {
        // Input travels through the X server and requests through the socket, so the two have no
        // common order. The pause gives the input time to arrive before the question does.
        usleep(30000);
        ask("idle");
    }
    Rect box(const std::string &id)
    {
        Rect r;
        std::istringstream in(ask("box " + id));
        // An answer with fewer than four numbers, the empty one of a broken channel included,
        // fails the extraction and leaves valid false.
        r.valid = bool(in >> r.x >> r.y >> r.w >> r.h);
        return r;
    }
    std::vector<std::string> words(const std::string &request)
    {
        std::istringstream in(ask(request));
        std::vector<std::string> out;
        for (std::string w; in >> w;)
            out.push_back(w);
        return out;
    }
    // The screen point of a point of the canvas (zoom 1).
    void canvas(int cx, int cy, int &sx, int &sy)
    {
        std::istringstream in(ask("view"));
        int x = 0, y = 0;
        in >> x >> y;
        // The first two numbers of the view answer are the canvas origin on the screen: with "100
        // 50", canvas point (20, 30) becomes (120, 80).
        sx = x + cx;
        sy = y + cy;
    }

    // A command's key as the interface definition binds it; false when the
    // command has none.
    bool command(const std::string &name)
    {
        std::istringstream in(ask("key " + name));
        unsigned kind = 0, modifiers = 0;
        int key = 0, fkey = 0;
        // The answer is four numbers. For example "1 83 1 0" is kind 1 with key 'S' and modifier
        // bit 1, which ends as the chord Control, Shift and "s". Kind 2 takes its key from fkey
        // instead, so 5 gives "F5".
        if (!(in >> kind >> key >> modifiers >> fkey) || kind == 0)
            return false;
        std::vector<unsigned long> mods;
        // a character key's shortcut always holds Control
        if (kind == 1 || (modifiers & 4))
            mods.push_back(XK_Control_L);
        if (modifiers & 2)
            mods.push_back(XK_Alt_L);
        if (modifiers & 1)
            mods.push_back(XK_Shift_L);
        std::string sym;
        if (kind == 2)
            sym = "F" + std::to_string(fkey);
        else if (key == 9)
            sym = "Delete";
        else
            sym = keysym_name(char(key));
        // A character without a known keysym name ends here, before any key is pressed. A true
        // result says the chord was sent, not that the command had an effect.
        if (sym.empty())
            return false;
        xsession::chord(mods, sym.c_str());
        idle();
        return true;
    }

    // Pointer gestures; a drag goes in steps, calling between(step) after each.
    void click(int x, int y, int clicks = 1)
    {
        xsession::move_pointer(x, y);
        usleep(60000);
        // idle() waits until after the loop; a round trip between clicks would stretch the roughly
        // 60 ms from press to press and could split a double click.
        for (int i = 0; i < clicks; i++) {
            xsession::press(1);
            usleep(20000);
            xsession::release(1);
            usleep(40000);
        }
        idle();
    }
    void drag(int x0, int y0, int x1, int y1, int steps, const std::vector<unsigned long> &mods = {},
              const std::function<void(int)> &between = {})
    {
        // a person's pointer comes to rest over the press point first
        xsession::move_pointer(x0 - 1, y0);
        usleep(60000);
        xsession::move_pointer(x0, y0);
        usleep(150000);
        idle();
        // Modifiers go down before the button and come up after it, in reverse order, so they are
        // held for the whole drag.
        for (unsigned long m : mods)
            xsession::key(m, true);
        xsession::press(1);
        usleep(40000);
        for (int i = 1; i <= steps; i++) {
            // Multiplying before dividing keeps the steps even and makes the last one land exactly
            // on the end point: 10 to 20 in 4 steps gives 12, 15, 17, 20. The button is still down
            // when between(i) runs, so it can query the drag in progress.
            xsession::move_pointer(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
            usleep(40000);
            if (between)
                between(i);
        }
        xsession::release(1);
        for (auto m = mods.rbegin(); m != mods.rend(); ++m)
            xsession::key(*m, false);
        idle();
    }
    void type(const std::string &text)
    {
        for (char c : text) {
            xsession::type_char(c);
            usleep(15000);
        }
        idle();
    }
    void key(const char *keysym, const std::vector<unsigned long> &mods = {})
    {
        xsession::chord(mods, keysym);
        idle();
    }

private:
    static std::string read(const std::string &file)
    {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Capitals become lower case because Shift, where wanted, comes from the modifier bits in
    // command(). An unlisted character gives "".
    static std::string keysym_name(char c)
    {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            return std::string(1, c);
        if (c >= 'A' && c <= 'Z')
            return std::string(1, char(c - 'A' + 'a'));
        static const struct {
            char c;
            const char *name;
        } names[] = {{'=', "equal"}, {'-', "minus"}, {'+', "plus"}, {',', "comma"}, {'.', "period"},
                     {'/', "slash"}, {';', "semicolon"}, {'[', "bracketleft"}, {']', "bracketright"},
                     {' ', "space"}};
        for (const auto &n : names)
            if (n.c == c)
                return n.name;
        return "";
    }
    bool connect_once()
    {
        // Each try uses a fresh socket and keeps it only on success; tries fail until the program
        // listens, which is why ready() polls this.
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, socket_.c_str(), sizeof addr.sun_path - 1);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) {
            fd_ = fd;
            return true;
        }
        if (fd >= 0)
            close(fd);
        return false;
    }
    unsigned long one_window()
    {
        const std::vector<unsigned long> w = xsession::windows_titled(name_);
        return w.size() == 1 ? w[0] : 0;
    }

    std::string folder_, name_, socket_;
    pid_t pid_ = -1;
    int fd_ = -1;
    unsigned long window_ = 0;
};

} // namespace editor
