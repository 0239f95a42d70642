// Translation of interface texts. The table maps the symbol of an English text
// to the symbol of its translation; it is filled at start-up from the files of
// the chosen translation folder and only read afterwards (under a shared lock,
// so lookups may come from any thread). Folders are walked sorted by name, so
// the file that sorts last wins a text that two files translate.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysinfo.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_translation.h>

#include "kernel/builtin.h"
#include "files/path_files_min.h"
#include "platform/kiv_platform.h"
#include "platform/posix_folders.h"
#include "platform/utf8.h"
#include "settings/settings.h"
#include "settings/translation_internal.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Fills one table of symbol pairs from a translation folder and answers lookups, formats and
// preference queries from it. translation_start lists the folders as records, reads the stored
// choice, and sends the chosen folder's files through load_file to the csv or text parser, which
// store their pairs with table_store. Lookups end in symbol_tr. translation_set changes just the
// current name and the saved choice; the table follows at the next translation_start. Until the
// preferences' read event arrives, translation_prefset ignores what it is given.
constexpr size_t kMaxQuotedUnits = 4000;

struct Record {
    kiv_symbol *name;
    std::string folder;
    kiv_uint32 version;
};

// The lock guards the table, and count mirrors its size so that symbol_tr can skip the lock while
// it is empty. currentrecord indexes records, -1 meaning that no translation is loaded; current is
// the name shown, which translation_set changes without touching currentrecord. prefs is owned
// here and freed by translation_reset.
struct State {
    std::shared_mutex lock;
    std::unordered_map<kiv_symbol *, kiv_symbol *> table;
    std::atomic<size_t> count{0};
    std::vector<Record> records;
    TranslationFolders folders;
    kiv_symbol *current = nullptr;
    int currentrecord = -1;
    kiv_dictionary *prefs = nullptr;
    bool started = false;
    std::atomic<bool> starting{false};
};

State &state()
{
    static State *const s = new State; // lookups may come from exit handlers
    return *s;
}

kiv_symbol *english_name()
{
    return gensym("English (en)");
}

// A key stored again takes the later value. Symbols are unique per text, so comparing pointers
// compares texts.
void table_store(kiv_symbol *key, kiv_symbol *value)
{
    State &s = state();
    std::unique_lock<std::shared_mutex> g(s.lock);
    s.table[key] = value;
    s.count.store(s.table.size());
}

// ---- text reading ----

void decode(const char *text, std::u32string &out)
{
    // One code point per well-formed sequence; a stray byte stands for itself.
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    // The euro sign, E2 82 AC, starts as 2, becomes 0x82, then 0x20AC. A byte that starts no
    // complete sequence gives U+FFFD and reading goes on at the very next byte. The closing zero
    // is no continuation byte, so a sequence cut off by the end of the text stops there.
    while (*p) {
        unsigned char c = *p;
        int n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        char32_t cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
        int k = 1;
        for (; n > 0 && k <= n; k++) {
            if ((p[k] & 0xC0) != 0x80)
                break;
            cp = (cp << 6) | (p[k] & 0x3F);
        }
        if (n < 0 || k <= n) {
            out.push_back(0xFFFD);
            p += 1;
            continue;
        }
        out.push_back(cp);
        p += n + 1;
    }
}

std::string encode(const std::u32string &in)
{
    std::string out;
    kiv::utf8::encode(in, out);
    return out;
}

kiv_symbol *sym(const std::u32string &t)
{
    return gensym(encode(t).c_str());
}

void parse_csv_line(const std::u32string &line)
{
    // ended counts the commas passed: field 0 is the source and a later one overwrites the
    // translation, so a,b,c maps a to c. inq is true inside quotes, where a comma is text: "Open,
    // all",x has the source Open, all.
    std::u32string cur, source, translation;
    bool inq = false, after = false;
    int ended = 0;
    const size_t n = line.size();
    for (size_t i = 0; i < n; i++) {
        char32_t c = line[i];
        if (c == '\\') {
            if ((inq || after) && i + 1 < n && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                cur.push_back(line[i + 1]);
                i++;
            }
        } else if (c == '"') {
            if ((inq || after) && i + 1 < n && line[i + 1] == '"') {
                cur.push_back('"');
                i++;
            } else {
                // From the fourth character on, a quote with text on both sides is kept as well as
                // switching the state: say "hi" now keeps both its quotes. One next to a comma or
                // at the line's end just opens or closes the field.
                if (i >= 3 && line[i - 1] != ',' && i + 1 < n && line[i + 1] != ',')
                    cur.push_back('"');
                inq = !inq;
                after = !after;
            }
        } else if (c == ',' && !inq) {
            (ended == 0 ? source : translation) = cur;
            ended++;
            cur.clear();
            after = false;
        } else {
            cur.push_back(c);
            after = true;
        }
    }
    // A last field whose quote stays open is left out, and an empty one keeps what an earlier
    // field gave.
    if (!inq && !cur.empty())
        (ended == 0 ? source : translation) = cur;
    table_store(sym(source), sym(translation));
}

// Reads one quoted text from just after its opening quote; false at the end
// of the text (or for a text too long to keep).
bool read_quoted(const std::u32string &t, size_t &pos, std::u32string &out, bool &toolong)
{
    // Going over the limit sets toolong, yet reading goes on to the closing quote and returns
    // true, so the caller can drop the pair and stay in step with the next.
    out.clear();
    size_t units = 0;
    bool afterpercent = false;
    auto put = [&](char32_t c) {
        units += c >= 0x10000 ? 2 : 1;
        if (units > kMaxQuotedUnits)
            toolong = true;
        else
            out.push_back(c);
    };
    while (pos < t.size()) {
        char32_t c = t[pos++];
        if (c == '"')
            return true;
        if (c == '\\') {
            if (pos >= t.size())
                return false;
            // The character after a backslash is taken as it stands: \n gives the letter n, not a
            // line break.
            put(t[pos++]);
            afterpercent = false;
            continue;
        }
        if (c == ' ' && afterpercent)
            continue;
        if (c == '%') {
            // Spacing around a percent sign is evened out in sources and translations alike:
            // Load%s and Load % s both give Load %s. A sign right before the closing quote, as in
            // 100%, gets no space.
            bool beforequote = pos < t.size() && t[pos] == '"';
            if (!out.empty() && out.back() != ' ' && !beforequote)
                put(' ');
            put('%');
            afterpercent = true;
            continue;
        }
        afterpercent = false;
        put(c);
    }
    return false;
}

// The path id of a folder; 0 when it can have none.
short folder_id(const std::string &folder)
{
    const short id = path_new_from_folder_min(folder.c_str());
    return id == -1 ? 0 : id;
}

bool read_file(const std::string &path, std::string &text)
{
    return kiv::plat::file_read_all(path.c_str(), &text);
}

// A JSON dictionary file by full name; null when missing or unreadable.
kiv_dictionary *read_dictionary(const std::string &path)
{
    // The caller owns the dictionary and frees it with object_free.
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || !kiv::plat::file_stat(path).exists)
        return nullptr;
    const short folder = folder_id(path.substr(0, slash));
    kiv_dictionary *d = nullptr;
    if (!folder || dictionary_read(path.c_str() + slash + 1, folder, &d) != KIV_ERR_NONE)
        return nullptr;
    return d;
}

bool write_dictionary(const std::string &path, kiv_dictionary *d)
{
    void *writer = object_new(gensym("nobox"), gensym("jsonwriter"));
    if (!writer)
        return false;
    bool ok = false;
    kiv_handle h = nullptr;
    if (!object_method(writer, gensym("writedictionary"), d) && !object_method(writer, gensym("getoutput"), &h) &&
        h && h->data) {
        // A new file beside the old one, renamed over it once written whole.
        std::string tmp = path + ".tmp";
        {
            // The block closes the stream before the rename, and the flush makes a failed write
            // show in the stream's state.
            std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
            out << h->data;
            out.flush();
            ok = bool(out);
        }
        ok = ok && kiv::plat::file_rename(tmp, path);
        if (!ok)
            kiv::plat::file_remove(tmp);
    }
    object_free(writer);
    return ok;
}

kiv_uint32 read_version(const std::string &folder)
{
    kiv_dictionary *d = read_dictionary(folder + "/versioninfo.json");
    if (!d)
        return 0;
    kiv_atom_long v = 0;
    dictionary_getlong(d, gensym("version"), &v);
    object_free(d);
    return kiv_uint32(v);
}

bool is_translation_file(const std::string &name)
{
    if (name.empty() || name[0] == '.')
        return false;
    // The .csv may stand anywhere in the name, as in load_file's test, while .txt must end it:
    // a.csv.bak is read, a.txt.bak is not.
    if (name.find(".csv") != std::string::npos)
        return true;
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0;
}

kiv_err load_file(const char *path);

void load_files(const Record &r)
{
    std::vector<kiv::plat::DirEntry> entries;
    if (!kiv::plat::folder_list(r.folder, &entries))
        return;
    for (const auto &e : entries)
        if (!e.is_dir && is_translation_file(e.name))
            load_file((r.folder + "/" + e.name).c_str());
}

int find_record(kiv_symbol *name)
{
    State &s = state();
    for (size_t i = 0; i < s.records.size(); i++)
        if (translation_codesmatch(s.records[i].name, name))
            return int(i);
    return -1;
}

// With Deutsch as the native name, de gives "Deutsch (de)" including the quotes, which hold a name
// with spaces together in the list of translation_enumvals. A code without a native name is
// returned bare.
std::string display_form(const char *code)
{
    const char *native = sysinfo_languagename(code);
    if (!native)
        return code;
    return std::string("\"") + native + " (" + code + ")\"";
}

// Conversions of a format, one text per conversion: its '*' counts, length
// modifier and letter; '$' or %n make the format unusable as a stand-in.
bool conversions(const char *fmt, std::vector<std::string> &out)
{
    for (const char *p = fmt; *p; p++) {
        if (*p != '%')
            continue;
        p++;
        if (*p == '%')
            continue;
        std::string conv;
        // strchr also finds the terminating zero, so *p is tested first; otherwise the loop would
        // run past the end.
        while (*p && std::strchr("-+ #0123456789.*'$", *p)) {
            // Flags and digits are not recorded, as they take no argument: %5d and %d compare
            // equal, while %*d gives *d.
            if (*p == '*')
                conv += '*';
            if (*p == '.')
                conv += '.';
            if (*p == '$')
                return false;
            p++;
        }
        while (*p && std::strchr("hljztL", *p))
            conv += *p++;
        if (!*p)
            return false;
        if (*p == 'n')
            return false;
        conv += *p;
        out.push_back(conv);
    }
    return true;
}

// The format to use for fmt: its translation when that carries the same conversions.
const char *format_for(const char *fmt)
{
    if (!fmt || !translation_iscurrent())
        return fmt;
    kiv_symbol *tr = symbol_tr(gensym(fmt));
    if (!tr || !std::strcmp(tr->name, fmt))
        return fmt;
    std::vector<std::string> a, b;
    // The translated format reads the same arguments, so the conversions must agree in number,
    // kind and order: "%d of %s" cannot become "%s: %d", and the English is used instead.
    if (!conversions(fmt, a) || !conversions(tr->name, b) || a != b)
        return fmt;
    return tr->name;
}

// Measures the English text first and writes at most that length plus the zero, since sprintf_tr
// is not told the size of dst. The result is the length written, not the length wanted: Save (4)
// with the translation Enregistrer gives Enre and 4.
int vformat_tr(char *dst, size_t size, bool bounded, const char *fmt, va_list ap)
{
    if (!dst || !fmt)
        return -1;
    va_list english;
    // A va_list can be walked once, so the measuring pass gets its own copy.
    va_copy(english, ap);
    int englen = std::vsnprintf(nullptr, 0, fmt, english);
    va_end(english);
    if (englen < 0)
        return -1;
    size_t limit = size_t(englen) + 1;
    if (bounded && size < limit)
        limit = size;
    if (limit == 0)
        return 0;
    int n = std::vsnprintf(dst, limit, format_for(fmt), ap);
    if (n < 0)
        return -1;
    if (n < int(limit))
        return n;
    // Cut: end on a whole UTF-8 sequence.
    size_t end = limit - 1;
    // start walks back over continuation bytes to just after the last lead byte, and a sequence
    // short of bytes is dropped. For aé (61 C3 A9) cut to 2 bytes, the lead C3 wants 2 but has 1,
    // so end goes from 2 to 1 and a is left.
    size_t start = end;
    while (start > 0 && (static_cast<unsigned char>(dst[start - 1]) & 0xC0) == 0x80)
        start--;
    if (start > 0) {
        unsigned char lead = static_cast<unsigned char>(dst[start - 1]);
        size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (lead >= 0xC0 && end - (start - 1) < len)
            end = start - 1;
    }
    dst[end] = '\0';
    return int(end);
}

bool quoted_atom(const char *t, size_t n)
{
    if (n < 2 || t[0] != '"' || t[n - 1] != '"')
        return false;
    for (size_t i = 1; i + 1 < n; i++) {
        if (t[i] == '\\') {
            if (i + 2 >= n) // the escape would take the closing quote
                return false;
            i++;
        } else if (t[i] == '"') {
            return false;
        }
    }
    return true;
}

} // namespace

// ---- lookups ----

extern "C" KIV_EXPORT kiv_symbol *symbol_tr(kiv_symbol *s)
{
    if (!s)
        return nullptr;
    State &st = state();
    if (st.count.load(std::memory_order_acquire) == 0)
        return s;
    std::shared_lock<std::shared_mutex> g(st.lock);
    auto it = st.table.find(s);
    // A text without a translation comes back as itself, so a non-null symbol never gives null;
    // str_tr relies on that.
    return it == st.table.end() || !it->second ? s : it->second;
}

extern "C" KIV_EXPORT kiv_symbol *gensym_tr(const char *text)
{
    kiv_symbol *s = gensym(text);
    return translation_iscurrent() ? symbol_tr(s) : s;
}

// While no translation is loaded the caller's own pointer comes back and lives just as long as the
// argument; otherwise the result is a symbol's text.
extern "C" KIV_EXPORT const char *str_tr(const char *text)
{
    if (!text || !translation_iscurrent())
        return text;
    return symbol_tr(gensym(text))->name;
}

extern "C" KIV_EXPORT int sprintf_tr(char *dst, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = vformat_tr(dst, 0, false, fmt, ap);
    va_end(ap);
    return n;
}

extern "C" KIV_EXPORT int snprintf_tr(char *dst, size_t size, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = vformat_tr(dst, size, true, fmt, ap);
    va_end(ap);
    return n;
}

// Quotes a text that would not read back as one atom: a "b" becomes "a \"b\"". The quoted form
// sits in a per-thread buffer that the next quoting call overwrites, so copy it to keep it. A
// plain or already quoted text is returned as passed.
extern "C" KIV_EXPORT const char *mayquote(const char *text)
{
    if (!text)
        return text;
    size_t n = std::strlen(text);
    bool plain = true;
    for (size_t i = 0; i < n && plain; i++)
        plain = !std::strchr(" \t\n\r\v\f\"\\;,", text[i]);
    if (plain || quoted_atom(text, n))
        return text;
    thread_local std::string buf;
    buf.assign(1, '"');
    for (size_t i = 0; i < n; i++) {
        if (text[i] == '"' || text[i] == '\\')
            buf += '\\';
        buf += text[i];
    }
    buf += '"';
    return buf.c_str();
}

// Compares the first two letters of the code, taken after the bracket or from the start: Deutsch
// (de) matches de, and pt-BR matches pt. At least one name must have a bracket or be two letters
// long, otherwise just the same symbol matches. Two nulls match; one null does not.
extern "C" KIV_EXPORT int translation_codesmatch(kiv_symbol *a, kiv_symbol *b)
{
    if (a == b)
        return 1;
    if (!a || !b)
        return 0;
    auto code = [](const char *t) {
        const char *paren = std::strchr(t, '(');
        return paren ? paren + 1 : t;
    };
    auto codeform = [](const char *t) { return std::strchr(t, '(') || std::strlen(t) == 2; };
    if (!codeform(a->name) && !codeform(b->name))
        return 0;
    return std::strncmp(code(a->name), code(b->name), 2) == 0;
}

// ---- parsers ----

extern "C" KIV_EXPORT void translation_parse_csv(const char *text)
{
    if (!text)
        return;
    std::u32string t;
    decode(text, t);
    size_t pos = 0;
    while (pos < t.size()) {
        size_t lf = t.find(U'\n', pos);
        size_t end = lf == std::u32string::npos ? t.size() : lf;
        parse_csv_line(t.substr(pos, end - pos));
        pos = lf == std::u32string::npos ? t.size() : lf + 1;
    }
}

// Takes the quoted texts in pairs, source then translation, and skips whatever stands between
// them. A text without a partner or closing quote ends the reading; pairs stored before it stay.
extern "C" KIV_EXPORT void translation_parse_text(const char *text)
{
    if (!text)
        return;
    std::u32string t;
    decode(text, t);
    size_t pos = 0;
    std::u32string source, translation;
    for (;;) {
        size_t q = t.find(U'"', pos);
        if (q == std::u32string::npos)
            return;
        pos = q + 1;
        bool toolong = false;
        if (!read_quoted(t, pos, source, toolong))
            return;
        q = t.find(U'"', pos);
        if (q == std::u32string::npos)
            return;
        pos = q + 1;
        if (!read_quoted(t, pos, translation, toolong))
            return;
        if (toolong) {
            object_warn(nullptr, "translation: a text longer than %d characters was skipped", int(kMaxQuotedUnits));
            continue;
        }
        table_store(sym(source), sym(translation));
    }
}

namespace {

kiv_err load_file(const char *path)
{
    if (!path)
        return KIV_ERR_GENERIC;
    std::string text;
    if (!read_file(path, text))
        return KIV_ERR_GENERIC;
    const char *name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    if (std::strstr(name, ".csv"))
        translation_parse_csv(text.c_str());
    else
        translation_parse_text(text.c_str());
    return KIV_ERR_NONE;
}

} // namespace

extern "C" KIV_EXPORT kiv_err translation_loadfile(const char *name, short path)
{
    char full[KIV_PATH_MAX];
    if (!name || path_topathname(path, name, full) != KIV_ERR_NONE)
        return KIV_ERR_GENERIC;
    return load_file(full);
}

// ---- start-up, choice and queries ----

KIV_EXPORT void translation_reset()
{
    // The lock covers the table and count alone. started stays as it is, so translation_init does
    // not start again after a reset.
    State &s = state();
    {
        std::unique_lock<std::shared_mutex> g(s.lock);
        s.table.clear();
        s.count.store(0);
    }
    s.records.clear();
    s.folders = {};
    s.current = english_name();
    s.currentrecord = -1;
    if (s.prefs)
        object_free(s.prefs);
    s.prefs = nullptr;
}

// Builds the state anew for the given folders; an empty folder name skips what depends on it.
// English, a missing choice and a choice without a folder all end with an empty table and
// currentrecord at -1.
KIV_EXPORT void translation_start(const TranslationFolders &folders)
{
    static std::once_flag listening;
    // Once per run, as the listener list keeps duplicates.
    std::call_once(listening, [] { preferences_addlistener(translation_prefsevent); });
    State &s = state();
    translation_reset();
    s.started = true;
    s.starting.store(true); // the preferences' "read" event clears it
    s.folders = folders;
    std::vector<kiv::plat::DirEntry> entries;
    if (!folders.translations.empty() && kiv::plat::folder_list(folders.translations, &entries))
        for (const auto &e : entries)
            if (e.is_dir) {
                std::string folder = folders.translations + "/" + e.name;
                s.records.push_back(Record{gensym(e.name.c_str()), folder, read_version(folder)});
            }
    // The first of these that reads as a dictionary is used alone. The settings'
    // translation2.kivpref leads because translation_set writes it.
    std::vector<std::string> prefs;
    if (!folders.settings.empty())
        prefs.push_back(folders.settings + "/translation2.kivpref");
    if (!folders.resources.empty())
        prefs.push_back(folders.resources + "/translation.kivpref");
    if (!folders.settings.empty())
        prefs.push_back(folders.settings + "/translation.kivpref");
    for (const std::string &p : prefs)
        if ((s.prefs = read_dictionary(p)))
            break;
    if (!s.prefs)
        return;
    kiv_symbol *stored = nullptr;
    if (dictionary_getsym(s.prefs, gensym("current_translation"), &stored) != KIV_ERR_NONE || !stored ||
        translation_codesmatch(stored, gensym("en")))
        return;
    int i = find_record(stored);
    if (i < 0)
        return;
    // The table is filled before currentrecord is set, so translation_iscurrent says no until the
    // pairs are there.
    load_files(s.records[size_t(i)]);
    s.current = stored;
    s.currentrecord = i;
    // the translation's own "packages" folder, when it has one
    if (short folder = folder_id(s.records[size_t(i)].folder))
        packages_readtranslationfolder(nullptr, folder);
}

KIV_EXPORT TranslationFolders translation_default_folders()
{
    TranslationFolders f;
    std::string resources = kiv::plat::folder_executable();
    f.resources = resources;
    std::string own = resources.empty() ? std::string() : resources + "/translations";
    if (!own.empty() && kiv::plat::file_stat(own).is_dir) {
        f.translations = own;
    } else {
        std::string shared = kiv::plat::folder_shared_data();
        if (!shared.empty() && kiv::plat::file_stat(shared + "/Translations").is_dir)
            f.translations = shared + "/Translations";
    }
    short path = 0;
    // The first call makes the folder, the second just names it. settings stays empty when it
    // cannot be made, and translation_set then saves nothing.
    if (preferences_folder("", 1, &path) == 0)
        f.settings = kiv::prefs::settings_folder(false);
    return f;
}

extern "C" KIV_EXPORT void translation_init(void)
{
    if (state().started)
        return;
    translation_start(translation_default_folders());
}

KIV_EXPORT size_t translation_tablesize()
{
    return state().count.load();
}

KIV_EXPORT bool translation_isstarting()
{
    return state().starting.load();
}

extern "C" KIV_EXPORT int translation_iscurrent(void)
{
    return state().currentrecord >= 0 ? 1 : 0;
}

extern "C" KIV_EXPORT kiv_symbol *translation_getcurrentname(void)
{
    State &s = state();
    return s.current ? s.current : english_name();
}

extern "C" KIV_EXPORT kiv_symbol *translation_findbyname(kiv_symbol *name)
{
    int i = find_record(name);
    return i < 0 ? nullptr : state().records[size_t(i)].name;
}

extern "C" KIV_EXPORT kiv_err translation_set(kiv_symbol *name)
{
    State &s = state();
    kiv_symbol *chosen;
    // English is tested first because it needs no folder. The chosen name shows at once in
    // translation_getcurrentname, while the texts change at the next start.
    if (!name || name == gensym("") || translation_codesmatch(name, gensym("en"))) {
        chosen = gensym(display_form("en").c_str());
    } else if (find_record(name) < 0) {
        object_error(nullptr, "%s: no such translation", name->name);
        return KIV_ERR_GENERIC;
    } else {
        chosen = name;
    }
    s.current = chosen;
    if (!s.prefs)
        s.prefs = dictionary_new();
    if (!s.prefs)
        return KIV_ERR_NONE;
    dictionary_appendsym(s.prefs, gensym("current_translation"), chosen);
    if (!s.folders.settings.empty()) {
        kiv::plat::folder_make(s.folders.settings);
        // A failed save is only posted; the choice stands and the result is still success.
        if (!write_dictionary(s.folders.settings + "/translation2.kivpref", s.prefs))
            object_error(nullptr, "translation: couldn't save the language choice");
    }
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err translation_nativename_sized(const char *code, char *text, size_t size)
{
    if (!text || size == 0)
        return KIV_ERR_GENERIC;
    // Cleared first, so a failure from here on leaves an empty text.
    text[0] = '\0';
    const char *native = code ? sysinfo_languagename(code) : nullptr;
    if (!native)
        return KIV_ERR_GENERIC;
    size_t n = std::strlen(native);
    if (n >= size)
        n = kiv_utf8_cutlength(native, size - 1);
    std::memcpy(text, native, n);
    text[n] = '\0';
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err translation_nativename(const char *code, char *text)
{
    return translation_nativename_sized(code, text, KIV_TRANSLATION_NAME_MAX);
}

// Either argument may be null. The code is a new block that the caller frees with sysmem_freeptr,
// or null when there was no memory.
extern "C" KIV_EXPORT void translation_userlanguage(char **code, char *name)
{
    const char *c = sysinfo_getuserlanguage()->name;
    if (code) {
        size_t n = std::strlen(c);
        *code = static_cast<char *>(sysmem_newptr(kiv_atom_long(n + 1)));
        if (*code)
            std::memcpy(*code, c, n + 1);
    }
    if (name)
        translation_nativename(c, name);
}

// English comes first, without needing a folder, then the records in their order. The caller frees
// the text; null means no memory.
extern "C" KIV_EXPORT char *translation_enumvals(void)
{
    std::string text = display_form("en");
    for (const Record &r : state().records)
        text += " " + display_form(r.name->name);
    auto *out = static_cast<char *>(sysmem_newptr(kiv_atom_long(text.size() + 1)));
    if (out)
        std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

extern "C" KIV_EXPORT kiv_err translation_prefget(void *, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (!ac || !av)
        return KIV_ERR_GENERIC;
    // An atom passed in by the caller is filled in place; otherwise a new one is made, which the
    // caller frees.
    if (!*av || *ac < 1) {
        *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom)));
        if (!*av)
            return KIV_ERR_GENERIC;
    }
    *ac = 1;
    atom_setsym(*av, translation_getcurrentname());
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err translation_prefset(void *, void *, kiv_atom_long ac, kiv_atom *av)
{
    // Until the preferences have been read, the choice that translation_start found stands.
    // Success is returned even when translation_set refuses the name.
    if (state().starting.load() || ac < 1 || !av)
        return KIV_ERR_NONE;
    translation_set(atom_getsym(av));
    return KIV_ERR_NONE;
}

// Needs translation_start first: the choices come from the records, and without them English alone
// is offered.
extern "C" KIV_EXPORT void translation_definepref(void)
{
    kiv_method get = reinterpret_cast<kiv_method>(translation_prefget);
    kiv_method set = reinterpret_cast<kiv_method>(translation_prefset);
    if (!preferences_define("translation", "symbol", "Language", "enum", "Language", 0, get, set, 0))
        return;
    // the application's receiver, as the symbol "kiv" binds it
    kiv_object *app = gensym("kiv")->thing;
    kiv_class *c = app ? object_class(app) : nullptr;
    if (!c)
        return;
    class_attr_addattr_parse(c, "translation", "basic", gensym("long"), 0, "1");
    if (char *choices = translation_enumvals()) {
        class_attr_addattr_parse(c, "translation", "enumvals", gensym("atom"), 0, choices);
        sysmem_freeptr(choices);
    }
}

extern "C" KIV_EXPORT void translation_prefsevent(kiv_atom_long event, int16_t)
{
    if (event == 1)
        state().starting.store(false);
}
