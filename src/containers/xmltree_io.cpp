// The XML tree: reading XML text through expat, writing the tree back in one
// fixed layout (one node per line, TAB indentation, LF line ends), and the
// console form.
//
// Reading never loads anything from outside the text: no external-entity
// handler is set and parameter entities are off. With a default handler set,
// references to entities declared in the document's own DTD are not expanded
// in content (they reach the default handler and are dropped); expat's
// amplification limit bounds them in attribute values. Expat hands over UTF-8
// whatever the document's encoding, so no further conversion is made.
//
// Writing encodes for the document's encoding. A character the encoding
// cannot hold is written as a character reference in text and attribute
// values; in names, comments, CDATA and the declaration it fails the write.
#include "containers/xmltree_internal.h"
#include "containers/xmltree_seams.h"
#include "containers/hooks.h"

#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysfile.h>
#include <kiv/kiv_sysmem.h>

#include <expat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

using kiv::xml::syms;
using node_t = kiv_xmltree_node;

namespace {

constexpr kiv_uint32 kTypeText = 0x54455854; // 'TEXT'

// ---- parse state ----

struct ParseState {
    // One of these lives on the stack of xmltree_document_parsebuffer for the length of a single
    // parse; the handlers reach it through x->parsestate, which is null again before that call
    // returns.
    XML_Parser parser = nullptr;
    std::string pending;      // character data not stored yet
    bool too_deep = false;
    // Byte index where the nesting limit was first passed. It is saved at that moment because the
    // parser's own position is only asked for after XML_Parse has returned.
    XML_Index fault_index = 0;
};

kiv_xmltree_document *doc_of(void *d)
{
    return static_cast<kiv_xmltree_document *>(d);
}

ParseState *state_of(kiv_xmltree_document *x)
{
    return static_cast<ParseState *>(x->parsestate);
}

node_t *current(kiv_xmltree_document *x)
{
    // Outside a parse currentnode is null, and the document's own node then stands in as the
    // parent.
    return x->currentnode ? x->currentnode : &x->node;
}

// Character data goes into the current CDATA node, else onto the current
// node's last text child, else into a new text node.
void store_text(kiv_xmltree_document *x, const char *text, size_t n)
{
    if (n == 0)
        return;
    node_t *cur = current(x);
    if (cur->nodetype == syms().cdata) {
        kiv::xml::charnode_append(reinterpret_cast<kiv_xmltree_charnode *>(cur), text, n);
        return;
    }
    // Joining onto the last text child keeps adjacent text in one node even when markup that makes
    // no node came between. For "a<?p?>b" the instruction flushes "a" into a new text node, and
    // the later flush of "b" finds that node as lastchild, so the tree holds a single "ab".
    if (cur->lastchild && cur->lastchild->nodetype == syms().text) {
        kiv::xml::charnode_append(reinterpret_cast<kiv_xmltree_charnode *>(cur->lastchild), text, n);
        return;
    }
    kiv_xmltree_text *t = xmltree_document_createtextnode(x, nullptr);
    if (!t)
        return;
    kiv::xml::charnode_append(t, text, n);
    xmltree_node_appendchild(cur, &t->node);
}

void flush_text(kiv_xmltree_document *x)
{
    // Each handler that adds a node or changes the current one has to call this first. Text still
    // pending belongs before the new node and under the old parent; a late flush would put it in
    // the wrong place.
    ParseState *st = state_of(x);
    if (st && !st->pending.empty()) {
        store_text(x, st->pending.data(), st->pending.size());
        st->pending.clear();
    }
}

// Opens one level (element or CDATA section); false past the nesting limit.
bool enter_level(kiv_xmltree_document *x)
{
    // The depth is checked here but raised in open_node, once the node exists. Only a refused
    // level is counted here: expat may still deliver the matching end call after a stop, and
    // leave_level then has a level to take off.
    if (x->depth >= KIV_XML_MAXDEPTH) {
        x->depth++;
        // Only the first refusal is recorded, so the reported position is that of the outermost
        // level that did not fit. XML_FALSE makes the stop final: XML_Parse returns an error
        // status and the parse cannot be resumed.
        if (ParseState *st = state_of(x); st && !st->too_deep) {
            st->too_deep = true;
            st->fault_index = XML_GetCurrentByteIndex(st->parser);
            XML_StopParser(st->parser, XML_FALSE);
        }
        return false;
    }
    return true;
}

// A node could not be made: the parse ends with an error.
void stop_parse(kiv_xmltree_document *x)
{
    // XML_Parse then returns an error status, which xmltree_document_parsebuffer reports as -1
    // like any XML error.
    if (ParseState *st = state_of(x))
        XML_StopParser(st->parser, XML_FALSE);
}

void leave_level(kiv_xmltree_document *x)
{
    // A depth above the limit means the level being left was refused and has no node, so
    // currentnode must stay. With the limit at N, a refused start raises depth from N to N + 1;
    // its end finds N + 1, leaves currentnode alone and returns to N. The next end finds N and
    // climbs to the parent as usual.
    const bool made = x->depth <= KIV_XML_MAXDEPTH;
    if (x->depth > 0)
        x->depth--;
    if (made && x->currentnode && x->currentnode != &x->node)
        x->currentnode = x->currentnode->parentnode ? x->currentnode->parentnode : &x->node;
}

void open_node(kiv_xmltree_document *x, node_t *n)
{
    // The node is linked under the old current node before it becomes current itself; the other
    // way round it would be appended to itself.
    xmltree_node_appendchild(current(x), n);
    x->depth++;
    x->currentnode = n;
}

// The end of an element or CDATA section: its text is stored, its level left.
void close_level(void *d)
{
    kiv_xmltree_document *x = doc_of(d);
    if (!x)
        return;
    // The flush must precede leave_level, which moves currentnode up: afterwards the text would
    // land in the parent, and a CDATA section would stay empty.
    flush_text(x);
    leave_level(x);
}

void xmldecl_handler(void *d, const XML_Char *, const XML_Char *encoding, int)
{
    kiv_xmltree_document *x = doc_of(d);
    flush_text(x);
    xmltree_document_createheader(x, encoding ? gensym(encoding) : syms().empty);
}

void pi_handler(void *d, const XML_Char *target, const XML_Char *data)
{
    kiv_xmltree_document *x = doc_of(d);
    flush_text(x);
    // The instruction becomes a pair of fields on the document rather than a child node, so a
    // later one replaces an earlier one and its place among the elements is not kept.
    xmltree_document_createprocessinginstruction(x, gensym(target ? target : ""), gensym(data ? data : ""));
}

// The line of the error: its number (from 1) and its text from the index.
void post_error_line(const char *text, kiv_atom_long length, kiv_atom_long index)
{
    // Expat gives -1 when it has no position; the clamp turns that into 0 and also keeps the loops
    // below inside the text.
    index = std::clamp<kiv_atom_long>(index, 0, length);
    int line = 1;
    // Only LF counts, so a CR LF pair is one line break. In "<a>\n<b" with index 4, the LF at
    // offset 3 has been passed and the line is 2.
    for (kiv_atom_long i = 0; i < index; i++)
        if (text[i] == '\n')
            line++;
    // At most 255 bytes, up to the line's end, so an error in a file without line breaks does not
    // post the whole file.
    std::string rest;
    for (kiv_atom_long i = index; i < length && rest.size() < 255; i++) {
        const char c = text[i];
        if (c == '\n' || c == '\r' || c == 0)
            break;
        rest += c;
    }
    object_error(nullptr, "line (%d): %s", line, rest.c_str());
}

// ---- writing ----

enum class Enc { Utf8, Utf16, Latin1, Ascii };

// Symbols are compared by pointer. Anything other than the three named here is written as UTF-8.
Enc encoding_of(kiv_symbol *s)
{
    const auto &k = syms();
    if (s == k.utf16)
        return Enc::Utf16;
    if (s == k.latin1)
        return Enc::Latin1;
    if (s == k.ascii)
        return Enc::Ascii;
    return Enc::Utf8;
}

// The code point at s[i] (advancing i); U+FFFD for a malformed sequence.
uint32_t next_codepoint(const char *s, size_t n, size_t &i)
{
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the sequence length. For C3 A9, C3 >> 5 is 6, so len is 2;
    // the lead contributes 3, and (3 << 6) | 0x29 gives U+00E9. Zero marks a stray continuation
    // byte or an invalid lead. The caller must pass i < n.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + size_t(len) > n) {
        i++;
        return 0xFFFD;
    }
    uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; k++) {
        const auto c = static_cast<unsigned char>(s[i + size_t(k)]);
        if ((c & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so decoding resumes at the very next byte and a valid
            // character right after a broken sequence is not lost.
            i++;
            return 0xFFFD;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    i += size_t(len);
    return cp;
}

// Every piece of output passes through here: encoded for the document's
// encoding and buffered.
class Writer {
public:
    // The caller has to call flush() at the end, before asking failed(): there is no destructor
    // that writes out what is still buffered. The file handle is neither opened nor closed here.
    Writer(kiv_filehandle f, Enc enc, kiv_symbol *encname) : f_(f), enc_(enc), encname_(encname) {}

    // Markup: a character the encoding cannot hold fails the write.
    void markup(const std::string &s) { put(s.data(), s.size(), false); }
    // Text and attribute values: such characters become "&#N;".
    void text(const std::string &s) { put(s.data(), s.size(), true); }

    void bom()
    {
        // FF FE announces little-endian order, which must match the low-byte-first order of the
        // unit lambda in encode. The other encodings get no mark.
        if (enc_ == Enc::Utf16)
            buf_ += "\xFF\xFE";
    }

    void flush()
    {
        if (buf_.empty() || !f_)
            return;
        kiv_ptr_int n = kiv_ptr_int(buf_.size());
        // A short write counts as a failure too. The buffer is emptied either way, so the same
        // bytes are never sent twice.
        if (sysfile_write(f_, &n, buf_.data()) != 0 || n != kiv_ptr_int(buf_.size()))
            failed_ = true;
        buf_.clear();
    }

    bool failed() const { return failed_; }
    kiv_filehandle file() const { return f_; }

private:
    void put(const char *s, size_t n, bool refs)
    {
        // After the first failure further output is dropped, so callers can go on walking the tree
        // and check failed() once at the end.
        if (failed_)
            return;
        if (enc_ == Enc::Utf8) {
            // UTF-8 is the tree's own form, so the bytes are copied undecoded; the replacement of
            // malformed sequences in next_codepoint applies to the other encodings only.
            buf_.append(s, n);
        } else {
            for (size_t i = 0; i < n && !failed_;) {
                const uint32_t cp = next_codepoint(s, n, i);
                encode(cp, refs);
            }
        }
        // This bounds the memory used for a large tree. The cut may fall inside a character, which
        // does not matter because the next flush continues the same byte stream.
        if (buf_.size() >= 65536)
            flush();
    }

    void encode(uint32_t cp, bool refs)
    {
        // The first code point that does not fit. U+00E9 is below 0x100 and becomes the single
        // byte E9 in Latin-1, but is above 0x80 for ASCII, where text gets "&#233;" and markup
        // fails the write.
        const uint32_t limit = enc_ == Enc::Ascii ? 0x80 : enc_ == Enc::Latin1 ? 0x100 : 0x110000;
        if (cp >= limit) {
            if (refs) {
                char ref[16];
                std::snprintf(ref, sizeof ref, "&#%u;", unsigned(cp));
                for (const char *p = ref; *p; p++)
                    buf_ += *p;
                return;
            }
            object_error(nullptr, "xmltree_document_write: the character U+%04X cannot be written in %s",
                         unsigned(cp), encname_->name);
            failed_ = true;
            return;
        }
        if (enc_ != Enc::Utf16) {
            buf_ += char(cp);
            return;
        }
        auto unit = [this](uint32_t u) {
            buf_ += char(u & 0xFF);
            buf_ += char((u >> 8) & 0xFF);
        };
        // Characters past U+FFFF take a surrogate pair. For U+1F600 the remainder is 0xF600: its
        // upper bits give 0xD83D and its low ten bits 0xDE00, written as the bytes 3D D8 00 DE.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            unit(0xD800 + (cp >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
    }

    kiv_filehandle f_;
    Enc enc_;
    kiv_symbol *encname_;
    std::string buf_;
    bool failed_ = false;
};

bool is_layout_space(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// Escaping has to come before Writer::text. The "&#N;" references that Writer adds for characters
// it cannot encode would otherwise have their own "&" escaped.
std::string escaped(const char *s, size_t n, bool attribute)
{
    std::string out;
    kiv::xml::escape_into(out, s, n, attribute);
    return out;
}

// "]]>" cannot stand inside a section: it is split over two sections.
std::string cdata_body(const char *s, size_t n)
{
    std::string out;
    for (size_t i = 0; i < n; i++) {
        if (i + 2 < n && s[i] == ']' && s[i + 1] == ']' && s[i + 2] == '>') {
            // The first "]]" stays in the old section and ">" opens the new one: "a]]>b" becomes
            // "a]]]]><![CDATA[>b", which reads back as two sections holding "a]]" and ">b". The
            // loop's own step plus the 2 added below skips the three bytes consumed.
            out += "]]]]><![CDATA[>";
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// "--" cannot stand in a comment, nor "-" before its end: a space follows
// each "-" that is followed by another or ends the text.
std::string comment_body(const char *s, size_t n)
{
    std::string out;
    for (size_t i = 0; i < n; i++) {
        out += s[i];
        // "a--b-" comes out as "a- -b- ". The added spaces are part of the comment's text when the
        // file is read again.
        if (s[i] == '-' && (i + 1 == n || s[i + 1] == '-'))
            out += ' ';
    }
    return out;
}

// Bridges a capturing lambda to the list's C callback: f travels as the void pointer argument and
// the inner lambda, which captures nothing, calls it. f is this function's own copy and lives
// until the walk is over. A null list counts as empty.
template <class F> void for_each_child(kiv_linklist *l, F f)
{
    if (!l)
        return;
    linklist_funall(
        l,
        [](void *obj, void *arg) -> kiv_atom_long {
            (*static_cast<F *>(arg))(static_cast<node_t *>(obj));
            return 0;
        },
        &f);
}

void write_node(Writer &w, node_t *x, int depth)
{
    // (the lists are read below; their records are fetched meanwhile)
    __builtin_prefetch(x->attributes);
    // Prefetching is only a hint: a null list pointer does not fault here, and the output does not
    // depend on it.
    __builtin_prefetch(x->childnodes);
    const std::string tabs(size_t(std::max(depth, 0)), '\t');
    const auto &k = syms();
    if (x->nodetype == k.element) {
        // Names go out as markup without escaping, so one with a character outside the encoding
        // fails the write, whereas attribute values fall back to references.
        w.markup(tabs + "<" + x->name->name);
        for_each_child(x->attributes, [&w](node_t *a) {
            w.markup(std::string(" ") + a->name->name + "=\"");
            const std::string v = kiv::xml::value_text(a);
            w.text(escaped(v.data(), v.size(), true));
            w.markup("\"");
        });
        if (xmltree_node_haschildnodes(x)) {
            w.markup(">\n");
            // The nested call shares the same Writer, which keeps the output in one buffer and in
            // document order.
            for_each_child(x->childnodes, [&w, depth](node_t *c) { write_node(w, c, depth + 1); });
            w.markup(tabs + "</" + x->name->name + ">\n");
        } else {
            w.markup(" />\n");
        }
        return;
    }
    if (x->nodetype == k.document) {
        // The document node prints nothing itself, so its children keep the same depth rather than
        // moving one TAB in.
        for_each_child(x->childnodes, [&w, depth](node_t *c) { write_node(w, c, depth); });
        return;
    }
    auto *cn = reinterpret_cast<kiv_xmltree_charnode *>(x);
    const char *data = cn->data ? cn->data : "";
    const size_t n = cn->data ? size_t(cn->length) : 0;
    if (x->nodetype == k.text) {
        size_t i = 0;
        // Each line of the text is trimmed and put on a line of its own, and blank lines vanish: "
        // a b \n\n c" gives "a b" and "c", each behind the TABs for this depth. Text made only of
        // white space writes nothing. Because the indentation of an earlier write is trimmed off
        // here, it does not pile up over repeated reads and writes.
        while (i < n) {
            while (i < n && is_layout_space(data[i]))
                i++;
            // A NUL ends the text even when length counts further bytes; the same test follows
            // each written line.
            if (i >= n || data[i] == 0)
                break;
            const size_t start = i;
            while (i < n && data[i] != '\n' && data[i] != '\r' && data[i] != 0)
                i++;
            size_t end = i;
            while (end > start && std::isspace(static_cast<unsigned char>(data[end - 1])))
                end--;
            w.markup(tabs);
            w.text(escaped(data + start, end - start, false));
            w.markup("\n");
            if (i < n && data[i] == 0)
                break;
        }
    } else if (x->nodetype == k.cdata) {
        // Unlike text, section content is not trimmed, split or indented inside, so its white
        // space survives.
        w.markup(tabs + "<![CDATA[" + cdata_body(data, n) + "]]>\n");
    } else if (x->nodetype == k.comment) {
        w.markup(tabs + "<!--" + comment_body(data, n) + "-->\n");
    }
}

void print_node(node_t *x, int depth)
{
    const std::string indent(size_t(std::max(depth, 0)) * 4, ' ');
    std::string line = indent + "<" + x->name->name;
    for_each_child(x->attributes, [&line](node_t *a) {
        // Values are shown unescaped, since this goes to the console and is not meant to be
        // parsed. Character data is not printed; such nodes show only their name.
        line += std::string(" ") + a->name->name + "=\"" + kiv::xml::value_text(a) + "\"";
    });
    if (xmltree_node_haschildnodes(x)) {
        post("%s>", line.c_str());
        for_each_child(x->childnodes, [depth](node_t *c) { print_node(c, depth + 1); });
        post("%s</%s>", indent.c_str(), x->name->name);
    } else {
        post("%s />", line.c_str());
    }
}

kiv_atom_long write_document(kiv_xmltree_document *x, kiv_filehandle f)
{
    Writer w(f, encoding_of(x->encoding), x->encoding);
    // Lets xmltree_node_write find this Writer when it is called for a node of this document on
    // the same file. w is a local, so the pointer must be cleared before returning.
    x->converter = &w;
    w.bom();
    if (x->declaration)
        w.markup(std::string("<?xml version=\"1.0\" encoding=\"") + x->encoding->name + "\" standalone=\"yes\"?>\n\n");
    if (x->pi)
        w.markup(std::string("<?") + x->pi_target->name + " " + x->pi_data->name + "?>\n\n");
    for_each_child(x->node.childnodes, [&w](node_t *c) { write_node(w, c, 0); });
    // The flush has to precede sysfile_getpos: the position is the true end of the output only
    // once the buffer is in the file. Setting the end of file there cuts off what a longer earlier
    // content would leave behind.
    w.flush();
    x->converter = nullptr;
    kiv_ptr_int pos = 0;
    sysfile_getpos(f, &pos);
    sysfile_seteof(f, pos);
    return w.failed() ? -1 : 0;
}

} // namespace

namespace kiv::xml {

void escape_into(std::string &out, const char *text, size_t n, bool attribute)
{
    for (size_t i = 0; i < n; i++) {
        const char c = text[i];
        switch (c) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        // An XML parser turns a literal TAB, LF or CR in an attribute value into a space, so
        // references are needed to get them back. In text they stay as they are.
        case '\t': out += attribute ? "&#9;" : "\t"; break;
        case '\n': out += attribute ? "&#10;" : "\n"; break;
        case '\r': out += attribute ? "&#13;" : "\r"; break;
        default: out += c; break;
        }
    }
}

} // namespace kiv::xml

// ---- expat handlers ----

extern "C" KIV_EXPORT void xmltree_document_xmlparse_element_start(void *d, const char *name, const char **atts)
{
    kiv_xmltree_document *x = doc_of(d);
    if (!x || !name)
        return;
    // Text seen so far belongs to the parent, ahead of this element, so it is stored before the
    // element is opened.
    flush_text(x);
    if (!enter_level(x))
        return;
    kiv_xmltree_element *e = xmltree_document_createelement(x, gensym(name));
    if (!e) {
        stop_parse(x);
        return;
    }
    open_node(x, e);
    // Expat passes names and values alternately, closed by a null pointer, hence the step of two.
    // An attribute that cannot be made is left out and the element kept.
    for (int i = 0; atts && atts[i] && atts[i + 1]; i += 2) {
        kiv_xmltree_attribute *a = xmltree_document_createattribute(x, gensym(atts[i]));
        if (!a)
            continue;
        xmltree_node_setnodevalasstring(&a->node, atts[i + 1]);
        a->specified = 1;
        xmltree_element_setattributenode(e, a);
    }
}

extern "C" KIV_EXPORT void xmltree_document_xmlparse_element_end(void *d, const char *)
{
    close_level(d);
}

extern "C" KIV_EXPORT void xmltree_document_xmlparse_characterdata(void *d, const char *text, int length)
{
    kiv_xmltree_document *x = doc_of(d);
    // Text inside a refused level has no node to go to and is dropped; otherwise it would be added
    // to the nearest ancestor that was made.
    if (!x || !text || length <= 0 || x->depth > KIV_XML_MAXDEPTH)
        return;
    // pieces are gathered and stored at the next markup, so a long text is
    // copied once rather than once per piece
    if (ParseState *st = state_of(x))
        st->pending.append(text, size_t(length));
    else
        store_text(x, text, size_t(length));
}

extern "C" KIV_EXPORT void xmltree_document_xmlparse_comment(void *d, const char *text)
{
    kiv_xmltree_document *x = doc_of(d);
    if (!x || x->depth > KIV_XML_MAXDEPTH)
        return;
    // Keeps the order of the source: in "a<!--c-->b" the text "a" must be in the tree before the
    // comment, and "b" then starts a new text node because the last child is no longer text.
    flush_text(x);
    kiv_xmltree_comment *c = xmltree_document_createcomment(x, text);
    if (c)
        xmltree_node_appendchild(current(x), &c->node);
}

extern "C" KIV_EXPORT void xmltree_document_xmlparse_cdata_start(void *d)
{
    kiv_xmltree_document *x = doc_of(d);
    if (!x)
        return;
    flush_text(x);
    // A section counts as a nesting level like an element. It becomes the current node, which is
    // how store_text knows to put the characters into it instead of into a text node.
    if (!enter_level(x))
        return;
    auto *c = static_cast<kiv_xmltree_cdata *>(object_new(syms().nobox, gensym("xmltree_cdata")));
    if (!c) {
        stop_parse(x);
        return;
    }
    // This node comes straight from object_new rather than from a create call that takes the
    // document, so its owner is set by hand.
    c->node.ownerdocument = &x->node;
    open_node(x, &c->node);
}

extern "C" KIV_EXPORT void xmltree_document_xmlparse_cdata_end(void *d)
{
    close_level(d);
}

// Nothing of the DOCTYPE is kept in the tree, so writing the document back does not produce one.
extern "C" KIV_EXPORT void xmltree_document_xmlparse_doctype_start(void *, const char *, const char *, const char *,
                                                                   int)
{
}

extern "C" KIV_EXPORT void xmltree_document_xmlparse_doctype_end(void *)
{
}

extern "C" KIV_EXPORT void xmltree_document_xmlparse_default(void *, const char *, int)
{
}

// ---- reading ----

extern "C" KIV_EXPORT kiv_atom_long xmltree_document_createheader(kiv_xmltree_document *x, kiv_symbol *encoding)
{
    if (!x)
        return -1;
    kiv_symbol *known = kiv::xml::known_encoding(encoding);
    // declaration decides whether write_document puts out an XML declaration. An encoding that is
    // not one of the known four gives none, and the document is then written as UTF-8.
    x->declaration = known ? 1 : 0;
    x->encoding = known ? known : syms().utf8;
    return 0;
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_document_createprocessinginstruction(kiv_xmltree_document *x,
                                                                                 kiv_symbol *target,
                                                                                 kiv_symbol *data)
{
    if (!x)
        return -1;
    x->pi = 1;
    x->pi_target = target ? target : syms().empty;
    x->pi_data = data ? data : syms().empty;
    return 0;
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_document_parsebuffer(kiv_xmltree_document *x, const char *text,
                                                                 kiv_atom_long length, const char *filename)
{
    // A null text is accepted only with length 0. Existing children are not removed here; a caller
    // that wants to replace them does so first, as xmltree_document_readfile does.
    if (!x || (!text && length > 0) || length < 0)
        return -1;
    x->currentnode = &x->node;
    x->depth = 0;
    XML_Parser p = XML_ParserCreate(nullptr);
    if (!p) {
        object_error(nullptr, "xmltree_document: could not allocate memory for parser");
        return -4;
    }
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
    ParseState st;
    st.parser = p;
    x->parsestate = &st;
    // Every handler gets the document as its first argument and finds the parser and the pending
    // text through x->parsestate.
    XML_SetUserData(p, x);
    XML_SetXmlDeclHandler(p, xmldecl_handler);
    XML_SetElementHandler(p, xmltree_document_xmlparse_element_start, xmltree_document_xmlparse_element_end);
    XML_SetDefaultHandler(p, xmltree_document_xmlparse_default);
    XML_SetCharacterDataHandler(p, xmltree_document_xmlparse_characterdata);
    XML_SetCommentHandler(p, xmltree_document_xmlparse_comment);
    XML_SetDoctypeDeclHandler(p, xmltree_document_xmlparse_doctype_start, xmltree_document_xmlparse_doctype_end);
    XML_SetCdataSectionHandler(p, xmltree_document_xmlparse_cdata_start, xmltree_document_xmlparse_cdata_end);
    XML_SetProcessingInstructionHandler(p, pi_handler);

    // one parse of the whole text, handed over in pieces expat's int can count
    XML_Status status = XML_STATUS_OK;
    kiv_atom_long done = 0;
    // The body runs at least once, so empty input still reaches expat with the final flag set and
    // is reported as an error. Where kiv_atom_long has 64 bits, 3000000000 bytes go in as pieces
    // of 1073741823, 1073741823 and 852516354, with only the last one flagged as final.
    do {
        const kiv_atom_long piece = std::min<kiv_atom_long>(length - done, INT_MAX / 2);
        const bool last = done + piece >= length;
        status = XML_Parse(p, text ? text + done : "", int(piece), last ? XML_TRUE : XML_FALSE);
        done += piece;
    } while (status == XML_STATUS_OK && done < length);
    // Stores text gathered before an error stopped the parse. Nodes already built stay in the tree
    // even when the result is -1.
    flush_text(x);

    kiv_atom_long result = 0;
    if (status != XML_STATUS_OK) {
        // Past the nesting limit expat itself only knows that it was aborted, so the saved index
        // and a message of our own replace its report. The limit is spelled out in that message
        // and has to follow a change of KIV_XML_MAXDEPTH.
        const kiv_atom_long index = st.too_deep ? st.fault_index : XML_GetCurrentByteIndex(p);
        const char *message = st.too_deep ? "elements nested deeper than 1024 levels"
                                          : XML_ErrorString(XML_GetErrorCode(p));
        if (!message)
            message = "";
        if (filename)
            object_error(nullptr, "xmltree_document: error reading file %s at byte offset %d / %s", filename,
                         int(index), message);
        else
            object_error(nullptr, "xmltree_document: error reading buffer at byte offset %d / %s", int(index),
                         message);
        post_error_line(text ? text : "", length, index);
        result = -1;
    }
    // st is about to go out of scope, so the document must not keep pointing to it. The error
    // position and code were read above because they are gone once the parser is freed.
    x->parsestate = nullptr;
    x->currentnode = nullptr;
    x->depth = 0;
    XML_ParserFree(p);
    return result;
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_document_readbuffer(kiv_xmltree_document *x, const char *text,
                                                                kiv_atom_long length)
{
    return xmltree_document_parsebuffer(x, text, length, nullptr);
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_document_readfile(const char *filename, short path,
                                                              kiv_xmltree_document **doc)
{
    if (!filename || !doc)
        return -1;
    kiv_filehandle fh = nullptr;
    // Opening comes before anything on the document is touched, so a file that cannot be opened
    // leaves the old children, filename and *doc as they were.
    if (path_opensysfile(filename, path, &fh, KIV_READ_PERM) != 0 || !fh)
        return -1;
    kiv_xmltree_document *x = *doc ? *doc : xmltree_document_new();
    if (!x) {
        sysfile_close(fh);
        return -1;
    }
    x->filename = gensym(filename);
    x->path = path;
    xmltree_node_removeallchildren(&x->node);
    kiv_handle h = sysmem_newhandle(0);
    if (!h) {
        object_error(nullptr, "xmltree_document: could not allocate buffer for reading file");
        sysfile_close(fh);
        *doc = x;
        return -1;
    }
    // UTF-16 text keeps its bytes: a byte-wise line-break change would break it
    unsigned char mark[2] = {0, 0};
    kiv_ptr_int got = 2;
    sysfile_read(fh, &got, mark);
    // The two bytes were only peeked at; reading starts over from the beginning so that expat sees
    // the byte order mark too. A file shorter than two bytes leaves got below 2 and is treated as
    // not UTF-16.
    sysfile_setpos(fh, KIV_SYSFILE_FROMSTART, 0);
    const bool utf16 = got == 2 && ((mark[0] == 0xFF && mark[1] == 0xFE) || (mark[0] == 0xFE && mark[1] == 0xFF));
    sysfile_readtextfile(fh, h, 0, KIV_TEXT_NOCONVERT | (utf16 ? 0 : KIV_TEXT_LB_LF));
    char full[4096];
    // The full name serves only the error message; when it cannot be made, the name as given is
    // used.
    if (kiv::container_hooks.file_fullname(path, filename, full, sizeof full) != 0)
        std::snprintf(full, sizeof full, "%s", filename);
    kiv_atom_long r = xmltree_document_parsebuffer(x, h->data, h->size, full);
    // The text can be freed at once since the parse is over. *doc is set whatever the result, so
    // after an XML error the caller still receives the document, including one created here, with
    // what was read up to the error.
    sysmem_freehandle(h);
    sysfile_close(fh);
    *doc = x;
    return r;
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_document_read(kiv_xmltree_document *x, kiv_symbol *, kiv_atom_long ac,
                                                          kiv_atom *av)
{
    if (!x)
        return -1;
    char found[4096];
    short path = 0;
    if (ac > 0 && av && av->type == KIV_A_SYM && av->w.s) {
        char name[2048];
        std::snprintf(name, sizeof name, "%s", av->w.s->name);
        if (!kiv::xml::locatefile_pending(name, found, sizeof found, &path))
            return -1;
    } else if (!kiv::xml::open_dialog_pending(found, sizeof found, &path)) {
        return -1;
    }
    // readfile wants the address of a document pointer. As x is not null it reuses x and creates
    // nothing, so d needs no handling afterwards.
    kiv_xmltree_document *d = x;
    return xmltree_document_readfile(found, path, &d);
}

// ---- writing ----

extern "C" KIV_EXPORT char *xmltree_escapetext(const char *text, kiv_atom_long *length)
{
    if (!text || !length || *length <= 0)
        return nullptr;
    const size_t n = size_t(*length);
    bool any = false;
    // Only these four characters matter because escaping runs in text mode, where TAB, LF and CR
    // pass unchanged. When none is found the caller goes on using its own text and *length is
    // untouched.
    for (size_t i = 0; i < n && !any; i++)
        any = text[i] == '"' || text[i] == '&' || text[i] == '<' || text[i] == '>';
    if (!any)
        return nullptr;
    const std::string s = escaped(text, n, false);
    auto *out = static_cast<char *>(sysmem_newptr(kiv_atom_long(s.size()) + 1));
    if (!out)
        return nullptr;
    // The extra byte copies the terminating NUL, which the returned length does not count: "a<b"
    // with length 3 becomes "a&lt;b" with length 6.
    std::memcpy(out, s.data(), s.size() + 1);
    *length = kiv_atom_long(s.size());
    return out;
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_node_write(kiv_xmltree_node *x, kiv_filehandle f, kiv_int32 depth)
{
    if (!x)
        return -1;
    node_t *owner = x->nodetype == syms().document ? x : x->ownerdocument;
    auto *doc = reinterpret_cast<kiv_xmltree_document *>(owner);
    // The running write's Writer is used only when the file is the same one. A second Writer would
    // put its bytes ahead of those still waiting in the first one's buffer, and always in UTF-8.
    // The flush is left to write_document.
    if (doc && doc->node.nodetype == syms().document && doc->converter &&
        static_cast<Writer *>(doc->converter)->file() == f) {
        // inside the document's own write: its encoder and buffer
        auto *w = static_cast<Writer *>(doc->converter);
        write_node(*w, x, depth);
        return w->failed() ? -1 : 0;
    }
    // On its own, a node is written as UTF-8 without byte order mark or XML declaration, and the
    // file's end is not moved.
    Writer w(f, Enc::Utf8, syms().utf8);
    write_node(w, x, depth);
    w.flush();
    return w.failed() ? -1 : 0;
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_document_write(kiv_xmltree_document *x, kiv_symbol *, kiv_atom_long ac,
                                                           kiv_atom *av)
{
    if (!x)
        return -1;
    char name[4096];
    short path = 0;
    if (ac > 0 && av && av->type == KIV_A_SYM && av->w.s) {
        std::snprintf(name, sizeof name, "%s", av->w.s->name);
    } else if (!kiv::xml::saveas_dialog_pending("untitled.xml", name, sizeof name, &path)) {
        // A cancelled dialog is not an error here, unlike in xmltree_document_read, which returns
        // -1.
        return 0;
    }
    kiv_filehandle fh = nullptr;
    if (path_createsysfile(name, path, kTypeText, &fh) != 0 || !fh) {
        object_error(nullptr, "xmltree_document_write: could not open file %s", name);
        return -1;
    }
    // From here on the document is tied to the new file, whatever the result of the write that
    // follows.
    x->filename = gensym(name);
    x->path = path;
    kiv_atom_long r = write_document(x, fh);
    sysfile_close(fh);
    return r;
}

extern "C" KIV_EXPORT kiv_atom_long xmltree_document_print(kiv_xmltree_document *x)
{
    if (!x)
        return 0;
    // The walk starts at the children because the document node has no line of its own; top-level
    // nodes are printed without indentation.
    for_each_child(x->node.childnodes, [](node_t *c) { print_node(c, 0); });
    return 0;
}
