// The test mode's control channel: a local socket, read on the main thread,
// one request line in, one answer line out, about the newest patcher window.
#include "app/testmode/testmode.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "graphics/lookandfeel/KivLookAndFeel.h"
#include "patcherframe/PatcherFrameComponent.h"
#include "ui/floating/clue.h"
#include "ui/toolbarcontrols/toolbar_control.h"
#include "ui/windows/jwind.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

// The view's process-wide fade time (milliseconds).
void patcherview_setfadetime(int ms);

namespace {

// Symbols are compared by pointer below, which works because gensym gives the same symbol for the
// same text.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// The view of a window's assoc: a view, or a patcher's first view.
void *assoc_view(void *assoc, void *, void *)
{
    // The assoc may be empty or already freed, so it is tested before its class name is asked for.
    if (!assoc || object_isnogood(assoc))
        return nullptr;
    if (object_classname(assoc) == S("patcherview"))
        return assoc;
    if (object_classname(assoc) == S("jpatcher")) {
        void *v = jpatcher_get_firstview(assoc);
        return v && !object_isnogood(v) ? v : nullptr;
    }
    return nullptr;
}

// The newest patcher window's top view, or null.
void *front_view()
{
    // assoc_view answers null for a window that holds no patcher, and the enumeration then goes on
    // to the next one.
    void *v = jwind_enumerate(nullptr, assoc_view, nullptr);
    if (!v)
        return nullptr;
    void *top = patcherview_get_topview(v);
    // Falls back to the view that was found when it has no usable top view.
    return top && !object_isnogood(top) ? top : v;
}

// Takes a null view and answers null for it, so front_view's result can be passed in untested.
void *view_patcher(void *view)
{
    void *p = view ? patcherview_get_patcher(view) : nullptr;
    return p && !object_isnogood(p) ? p : nullptr;
}

void *box_by_id(void *patcher, const std::string &id)
{
    // A linear walk through the patcher's boxes; those without an id are passed over and the first
    // match wins. A null patcher gives an empty walk.
    for (void *b = patcher ? jpatcher_get_firstobject(patcher) : nullptr; b; b = jbox_get_nextobject(b))
        if (kiv_symbol *s = jbox_get_id(b); s && id == s->name)
            return b;
    return nullptr;
}

std::string box_id(void *box)
{
    kiv_symbol *s = box && !object_isnogood(box) ? jbox_get_id(box) : nullptr;
    // A box without an id still gets a "?", so a list of ids has as many words as there are boxes.
    return s ? s->name : "?";
}

// The box ids of an object-valued attribute of the view, space-separated.
std::string ids_of(void *view, const char *attr)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    std::string out;
    // An attribute that cannot be read gives the same empty text as one with no objects in it.
    if (object_attr_getvalueof(view, S(attr), &ac, &av) == 0)
        for (kiv_atom_long i = 0; i < ac; i++)
            if (atom_gettype(av + i) == KIV_A_OBJ) {
                out += out.empty() ? "" : " ";
                out += box_id(atom_getobj(av + i));
            }
    // The atoms belong to the caller. They are freed outside the success branch, so an array that
    // came with an error is released too.
    if (av)
        sysmem_freeptr(av);
    return out;
}

// A rectangle as the channel answers it: "x y w h".
std::string rect_text(long x, long y, long w, long h)
{
    return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h);
}

std::string box_screen_rect(void *view, void *box)
{
    kiv_rect r{};
    kiv_int32 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Both corners are converted and the size is their difference, so the view's zoom is in it:
    // corners landing at x 300 and 500 answer a width of 200, whatever the box's own width is.
    if (jbox_get_patching_rect(box, &r) != 0 ||
        patcherview_canvas_to_screen(view, r.x, r.y, &x0, &y0) != 0 ||
        patcherview_canvas_to_screen(view, r.x + r.width, r.y + r.height, &x1, &y1) != 0)
        return "none";
    return rect_text(x0, y0, x1 - x0, y1 - y0);
}

// The patcher as its document's JSON, on one line (JSON escapes every
// newline inside a string, so the others are white space).
std::string patcher_json(void *patcher)
{
    kiv_dictionary *d = dictionary_new();
    if (!d)
        return "none";
    object_method(patcher, S("appendtodictionary"), d);
    kiv_handle h = nullptr;
    std::string out = "none";
    if (dictionary_tojson(d, &h) == 0 && h) {
        out.assign(h->data, size_t(h->size));
        // The handle's size may count a closing zero byte, which would otherwise be sent as part
        // of the answer.
        while (!out.empty() && out.back() == '\0')
            out.pop_back();
        // An answer is one line, so a newline left in the text would end it early for the reader.
        for (char &c : out)
            if (c == '\n' || c == '\r')
                c = ' ';
        sysmem_freehandle(h);
    }
    object_free(d);
    return out;
}

std::string undo_names(void *patcher)
{
    void *c = jpatcher_get_controller(patcher);
    if (!c || object_isnogood(c))
        return "none";
    // Either name may be null and then becomes empty text. The tab is there in any case, so "Move"
    // and a tab means one step to undo and none to redo; a name with spaces in it stays whole.
    const char *u = static_cast<const char *>(object_method(c, S("topundoname")));
    const char *r = static_cast<const char *>(object_method(c, S("topredoname")));
    return std::string(u ? u : "") + "\t" + (r ? r : "");
}

// A command's shortcut from the interface definition: kind, character,
// modifier bits and function key number; "none" for an unknown command.
std::string key_of(const std::string &command)
{
    kiv_jcommand *c = jcommand_lookup(S(command.c_str()));
    if (!c)
        return "none";
    const kiv_jshortcut k = jcommand_getshortcut(c);
    // The character goes out as its number, 115 for 's', so a space or a control character cannot
    // upset the answer's words.
    return std::to_string(k.kind) + " " + std::to_string(int(k.key)) + " " + std::to_string(k.modifiers) + " " +
           std::to_string(k.fkey);
}

// The names of the toolkit's visible top-level components, '|'-separated.
std::string desktop_windows()
{
    std::string out;
    auto &d = juce::Desktop::getInstance();
    for (int i = 0; i < d.getNumComponents(); i++)
        if (juce::Component *c = d.getComponent(i); c && c->isVisible()) {
            // A bar and not a space, because a window's name may have spaces in it.
            out += out.empty() ? "" : "|";
            out += c->getName().isEmpty() ? std::string("?") : c->getName().toStdString();
        }
    return out;
}

// A message to the view with at most one symbol argument.
std::string send_view(void *view, const std::vector<std::string> &words)
{
    if (words.size() < 2)
        return "none";
    kiv_symbol *sel = S(words[1].c_str());
    // A message the view does not have is answered "none" and not sent.
    if (!zgetfn(view, sel))
        return "none";
    // The argument goes as a symbol even when it looks like a number; words after the third are
    // ignored.
    if (words.size() > 2)
        object_method(view, sel, S(words[2].c_str()));
    else
        object_method(view, sel);
    // Says that the message was sent; what the method returned is not looked at.
    return "ok";
}

// Animations run only when the test asks for them (KIV_TESTMODE_ANIMATE).
bool animating()
{
    // Unset, empty and exactly "0" mean no; any other text means yes, "no" and "00" among them.
    const char *a = std::getenv("KIV_TESTMODE_ANIMATE");
    return a && *a && std::strcmp(a, "0") != 0;
}

// Each patcher window, once: its window at (0, 0) at 1024 x 768 and, unless
// animating, its patcher's boxes appearing at once.
class Settler {
public:
    // Called on each timer turn before requests are read, so a window that has just opened is in
    // its place before a question about it is answered.
    void settle()
    {
        jwind_enumerate(nullptr, one, this);
    }

private:
    // Answers null in every case, so that the enumeration goes through all the windows.
    static void *one(void *assoc, void *arg, void *wind)
    {
        auto *self = static_cast<Settler *>(arg);
        void *view = assoc_view(assoc, nullptr, nullptr);
        // A window that has no view yet is not recorded and gets another try on the next turn.
        if (!view || !wind || self->seen(wind))
            return nullptr;
        // The serial goes with the pointer, so that a new window at a freed window's address is
        // not taken for the old one.
        self->placed_.push_back({wind, object_serial(wind)});
        double r[4] = {0, 0, 1024, 768};
        object_method(wind, S("setrect"), r);
        void *p = view_patcher(view);
        if (p && !animating() && object_attr_getlong(p, S("boxanimatetime")) != 0)
            object_attr_setlong(p, S("boxanimatetime"), 0);
        return nullptr;
    }
    bool seen(void *wind)
    {
        // Windows that are gone are dropped first; otherwise their addresses could match a newer
        // window, and the list would keep growing.
        std::erase_if(placed_, [](const auto &w) { return !object_islive(w.first, w.second); });
        for (const auto &w : placed_)
            if (w.first == wind)
                return true;
        return false;
    }
    std::vector<std::pair<void *, uint64_t>> placed_;
};

// Declared ahead because Channel's delayed calls look the channel up again and do not hold on to
// an object that may be gone.
class Channel;
std::unique_ptr<Channel> &channel();

// Serves one client at a time from a 5 millisecond timer on the toolkit's message thread, so
// requests can touch windows and patchers directly. It owns both descriptors.
class Channel : private juce::Timer {
public:
    explicit Channel(int listener) : listener_(listener) { startTimer(5); }
    ~Channel() override
    {
        // Stopped first, so that no turn comes while the descriptors are being closed.
        stopTimer();
        if (client_ >= 0)
            close(client_);
        close(listener_);
    }
    // A copy would close the same descriptors a second time.
    Channel(const Channel &) = delete;
    Channel &operator=(const Channel &) = delete;

private:
    void timerCallback() override
    {
        settler_.settle();
        if (client_ < 0) {
            // The listener is non-blocking: with nobody waiting, this fails at once and the turn
            // ends.
            client_ = accept(listener_, nullptr, nullptr);
            if (client_ < 0)
                return;
            // An accepted socket does not take the listener's non-blocking flag on Linux; without
            // it the read below would hold up the main thread.
            fcntl(client_, F_SETFL, fcntl(client_, F_GETFL) | O_NONBLOCK);
            // Half a line left by the previous client must not become the start of this one's
            // first request.
            pending_.clear();
        }
        char buf[4096];
        for (;;) {
            const ssize_t n = read(client_, buf, sizeof buf);
            // The client has closed its end, and the turn stops before any line is answered. A
            // client must keep the connection open until it has its answer.
            if (n == 0) {
                close(client_);
                client_ = -1;
                return;
            }
            // Usually just means that there is nothing more to read for now; the lines already
            // here are still handled.
            if (n < 0)
                break;
            pending_.append(buf, size_t(n));
        }
        // Only whole lines are taken: from "boxes", a newline and "und", the first is answered and
        // "und" waits for the rest of its line.
        for (size_t nl; (nl = pending_.find('\n')) != std::string::npos;) {
            const std::string line = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            // The answer to idle comes in a later turn, while lines behind it in the buffer are
            // answered now. A client that needs the order must wait for the answer before it sends
            // more.
            if (line == "idle")
                idle(3);
            else
                reply(testmode_answer(line));
        }
    }

    // Answers once the toolkit's queue and the deferred calls have had
    // their turns, several times over.
    void idle(int rounds)
    {
        // the channel may be gone when the call comes: it is looked up again
        const int client = client_;
        juce::MessageManager::callAsync([rounds, client] {
            // The answer is dropped when the channel has ended or its client number is no longer
            // the one that asked.
            Channel *ch = channel().get();
            if (ch && ch->client_ == client)
                ch->idleTurn(rounds);
        });
    }

    // From idle(3) the count goes 3, 2, 1, 0: each round above 0 adds one low-priority deferred
    // call, and each starts with a turn of the toolkit's queue. That makes four queue turns with
    // three deferred calls between them before the answer.
    void idleTurn(int rounds)
    {
        if (rounds > 0) {
            // Keeps the count for resume, as the deferred function is given no arguments.
            waiting_ = rounds;
            defer_low(nullptr, [](void *, kiv_symbol *, short, kiv_atom *) { Channel::resume(); }, nullptr, 0,
                      nullptr);
        } else {
            reply("idle");
        }
    }

    static void resume();

    void reply(const std::string &text)
    {
        if (client_ < 0)
            return;
        std::string all = text + "\n";
        size_t at = 0;
        // The socket may take only part of a long answer. When it is full, the main thread waits a
        // millisecond and tries again; another error gives the answer up.
        while (at < all.size()) {
            const ssize_t n = write(client_, all.data() + at, all.size() - at);
            if (n > 0)
                at += size_t(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                return;
            else
                usleep(1000);
        }
    }

    Settler settler_;
    int listener_ = -1;
    // -1 while no client is connected; the next turn then tries to accept one.
    int client_ = -1;
    int waiting_ = 0;
    std::string pending_;
};

std::unique_ptr<Channel> &channel()
{
    // Made on first use and empty while the test mode is not running, which is what testmode_start
    // and the delayed calls test.
    static std::unique_ptr<Channel> c;
    return c;
}

void Channel::resume()
{
    if (Channel *ch = channel().get(); ch && ch->waiting_ > 0)
        ch->idle(ch->waiting_ - 1);
}

// The frame's toolbars: "toolbaritem NAME" its item's screen rectangle and
// side, "toolbar SIDE" whether it is shown and pinned and its screen
// rectangle, "toolbartext NAME" the text its control item shows.
std::string toolbar_answer(void *view, const std::vector<std::string> &words)
{
    juce::Component *c = nullptr;
    if (words.size() < 2 || !zgetfn(view, S("getframecomponent")))
        return "none";
    // The frame comes back through the pointer argument, so c stays null when the method sets
    // nothing, and the cast below then gives null as well.
    object_method(view, S("getframecomponent"), &c);
    auto *frame = dynamic_cast<kiv::patcherframe::PatcherFrameComponent *>(c);
    if (!frame)
        return "none";
    auto rect = [](juce::Rectangle<int> r) { return rect_text(r.getX(), r.getY(), r.getWidth(), r.getHeight()); };
    const juce::String name = juce::String::fromUTF8(words[1].c_str());
    if (words[0] == "toolbar") {
        // A word that is no number reads as 0 and so asks about side 0.
        auto *t = frame->getToolbar(std::atoi(words[1].c_str()));
        if (!t || !t->isShowing() || t->getNumItems() == 0)
            return "none";
        return std::to_string(int(t->isShown())) + " " + std::to_string(int(t->isPinned())) + " " +
               rect(t->getScreenBounds());
    }
    for (int side = 0; side < 4; side++)
        if (auto *t = frame->getToolbar(side))
            for (juce::Component *item : t->getChildren()) {
                // Items are found by component ID, and the first match ends the search on all four
                // sides.
                if (item->getComponentID() != name)
                    continue;
                if (words[0] == "toolbaritem")
                    return rect(item->getScreenBounds()) + " " + std::to_string(side);
                // Only an item with a BasicMenu among its direct children has a text to answer.
                for (juce::Component *child : item->getChildren())
                    if (auto *menu = dynamic_cast<kiv::toolbar::BasicMenu *>(child))
                        return menu->shownText().toStdString();
                return "none";
            }
    return "none";
}

} // namespace

std::string testmode_answer(const std::string &request)
{
    // Words are split at white space, so no selector, name or argument can have a space in it.
    std::istringstream in(request);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    if (words.empty())
        return "none";
    const std::string &what = words[0];
    // Answers at once for a direct caller; the channel takes a line that is exactly "idle" itself
    // and waits first.
    if (what == "idle")
        return "idle";
    if (what == "key")
        return words.size() > 1 ? key_of(words[1]) : "none";
    if (what == "clue") {
        std::string text;
        kiv::floating::clue_texts(nullptr, nullptr, &text);
        return text;
    }
    if (what == "windows")
        return desktop_windows();
    // a message to the application's receiver, as a start-up file sends one
    if (what == "kiv") {
        void *app = S("kiv")->thing;
        if (!app || words.size() < 2)
            return "none";
        // The size test above keeps this subtraction from going below zero. All arguments are
        // passed as symbols, numbers too.
        std::vector<kiv_atom> av(words.size() - 2);
        for (size_t i = 2; i < words.size(); i++)
            atom_setsym(&av[i - 2], S(words[i].c_str()));
        return object_method_typed(app, S(words[1].c_str()), kiv_atom_long(av.size()), av.data(), nullptr) == 0
                   ? "ok"
                   : "none";
    }
    // The requests above work without a patcher window; the ones from here on answer "none" when
    // there is none.
    void *view = front_view();
    void *patcher = view_patcher(view);
    if (!patcher)
        return "none";
    if (what == "window") {
        void *w = object_method(view, S("getwind"));
        double r[4] = {};
        if (!w || w == view || object_isnogood(w) || object_method(w, S("getrect"), r) == nullptr)
            return "none";
        // Fractions are cut off: 10.9 is answered as 10.
        return rect_text(long(r[0]), long(r[1]), long(r[2]), long(r[3]));
    }
    if (what == "view") {
        kiv_int32 x = 0, y = 0;
        return patcherview_canvas_to_screen(view, 0, 0, &x, &y) == 0 ? std::to_string(x) + " " + std::to_string(y)
                                                                      : "none";
    }
    if (what == "box") {
        void *b = words.size() > 1 ? box_by_id(patcher, words[1]) : nullptr;
        return b ? box_screen_rect(view, b) : "none";
    }
    if (what == "boxes") {
        std::string out;
        for (void *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
            out += (out.empty() ? "" : " ") + box_id(b);
        return out;
    }
    if (what == "json")
        return patcher_json(patcher);
    if (what == "undo")
        return undo_names(patcher);
    if (what == "selection")
        return ids_of(view, "selectedboxes");
    if (what == "editbox") {
        void *b = object_attr_getobj(view, S("editbox"));
        // Empty text, not "none", when no box is being edited; "none" is left for a request that
        // could not be answered.
        return b ? box_id(b) : "";
    }
    if (what == "zoom") {
        char t[64];
        std::snprintf(t, sizeof t, "%g", patcherview_get_zoomfactor(view));
        return t;
    }
    if (what == "handles")
        return words.size() > 1 && zgetfn(view, S(words[1].c_str())) ? "1" : "0";
    if (what == "controller") {
        void *c = jpatcher_get_controller(patcher);
        if (!c || object_isnogood(c) || words.size() < 2 || !zgetfn(c, S(words[1].c_str())))
            return "none";
        object_method(c, S(words[1].c_str()));
        return "ok";
    }
    if (what == "send")
        return send_view(view, words);
    if (what == "toolbar" || what == "toolbaritem" || what == "toolbartext")
        return toolbar_answer(view, words);
    return "none";
}

bool testmode_start()
{
#if KIV_TEST_MODE
    const char *path = std::getenv("KIV_TESTMODE");
    // True when the channel is already running, false when no socket path was given.
    if (!path || !*path || channel())
        return bool(channel());
    sockaddr_un addr{};
    // Leaves room for the closing zero byte, which keeps the strcpy below within the field.
    if (std::strlen(path) >= sizeof addr.sun_path)
        return false;
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, path);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A socket file left by an earlier run would make bind fail, as the address would still be in
    // use.
    unlink(path);
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || listen(fd, 1) != 0) {
        close(fd);
        return false;
    }
    // the same pixels on every run: scale 1, one face, a steady caret and,
    // unless animating, nothing fading
    juce::Desktop::getInstance().setGlobalScaleFactor(1.0f);
    kiv::graphics::set_fixed_face("DejaVu Sans");
    kiv::graphics::set_caret_blinks(false);
    // Typefaces cached before the face was set would otherwise still be used.
    juce::Typeface::clearTypefaceCache();
    if (!animating())
        patcherview_setfadetime(0);
    // Comes last because the constructor starts the timer: the first request meets the finished
    // set-up.
    channel() = std::make_unique<Channel>(fd);
    return true;
#else
    return false;
#endif
}

void testmode_stop()
{
    // Ends the timer and closes the sockets. An idle still under way finds no channel and does
    // nothing.
    channel().reset();
}
