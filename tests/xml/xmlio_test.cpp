// XML reading and writing: the written layout, read-back, errors and their
// positions, entities that must not expand or load, and the encodings.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysfile.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_xmltree.h>

#include "containers/xmltree_internal.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes exact, which the encoding tests need. A file that cannot be opened
// gives an empty string.
std::string slurp(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Opening this way cuts an existing file to nothing first, and the stream is flushed and closed on
// return, so the file can be read at once.
void spit(const fs::path &p, const std::string &s)
{
    std::ofstream out(p, std::ios::binary);
    out << s;
}

class XmlIo : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        // mkdtemp overwrites the X characters in place, so this has to be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/kiv_xml_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        doc = xmltree_document_new();
        ASSERT_NE(doc, nullptr);
        // Taken last, so lines posted during the setup do not count as lines of the test.
        lines_before = console_lines_count();
    }
    void TearDown() override
    {
        // Only the fixture's document is freed here; a test that makes or receives another one
        // frees it itself.
        object_free(doc);
        fs::remove_all(dir);
    }

    // Passes the length explicitly and adds to what the document already holds; nothing is cleared
    // between calls.
    kiv_atom_long parse(const std::string &text, kiv_xmltree_document *d = nullptr)
    {
        return xmltree_document_readbuffer(d ? d : doc, text.data(), kiv_atom_long(text.size()));
    }

    // Calls the writer as the message "write" with one symbol argument, the path.
    kiv_atom_long write(const fs::path &p, kiv_xmltree_document *d = nullptr)
    {
        kiv_atom a;
        atom_setsym(&a, gensym(p.c_str()));
        return xmltree_document_write(d ? d : doc, gensym("write"), 1, &a);
    }

    // Written text of the document.
    std::string written(kiv_xmltree_document *d = nullptr)
    {
        // The same file serves each call, so a later text replaces the earlier one. The write also
        // changes the document's filename.
        const fs::path p = dir / "out.xml";
        EXPECT_EQ(write(p, d), 0);
        return slurp(p);
    }

    // Text -> tree -> written text.
    std::string roundtrip(const std::string &text)
    {
        kiv_xmltree_document *d = xmltree_document_new();
        EXPECT_EQ(parse(text, d), 0) << text;
        std::string out = written(d);
        object_free(d);
        return out;
    }

    // Lines since lines_before; a test moves that mark forward to look at one step alone.
    std::vector<std::string> new_lines() const
    {
        return kivtest::ConsoleMark(lines_before).lines();
    }

    // Skips comments, text and other nodes among the direct children, and gives null when there is
    // no element. It does not search deeper.
    kiv_xmltree_node *first_element(kiv_xmltree_node *p)
    {
        for (kiv_xmltree_node *c = p->firstchild; c; c = c->nextsibling)
            if (c->nodetype == gensym("element"))
                return c;
        return nullptr;
    }

    fs::path dir;
    kiv_xmltree_document *doc = nullptr;
    kiv_atom_long lines_before = 0;
};

TEST_F(XmlIo, GoldenLayout)
{
    // A created node belongs to no parent yet: appendchild puts it into the tree, and
    // setattributenode does the same for attributes.
    kiv_xmltree_element *a = xmltree_document_createelement(doc, gensym("a"));
    xmltree_node_appendchild(&doc->node, a);
    kiv_xmltree_attribute *b = xmltree_document_createattribute(doc, gensym("b"));
    // Values are stored unescaped; the writer turns "1 & 2" into "1 &amp; 2" and the parser turns
    // it back.
    xmltree_node_setnodevalasstring(&b->node, "1 & 2");
    xmltree_element_setattributenode(a, b);
    xmltree_node_appendchild(a, &xmltree_document_createtextnode(doc, "x < y")->node);
    EXPECT_EQ(written(), "<a b=\"1 &amp; 2\">\n\tx &lt; y\n</a>\n");

    // and the same text reads back into the same tree
    kiv_xmltree_document *d = xmltree_document_new();
    EXPECT_EQ(parse(written(), d), 0);
    kiv_xmltree_node *ra = first_element(&d->node);
    ASSERT_NE(ra, nullptr);
    kiv_xmltree_attribute *rb = xmltree_element_getattributenode(ra, gensym("b"));
    ASSERT_NE(rb, nullptr);
    EXPECT_STREQ(rb->node.v_string, "1 & 2");
    EXPECT_EQ(rb->specified, 1);
    // The layout is stable: the line breaks and tabs added by the first write are not added again
    // when the text is read and written once more.
    EXPECT_EQ(written(d), written());
    object_free(d);
}

TEST_F(XmlIo, LayoutCases)
{
    // Expected layout: text is split into lines, blank lines and outer spaces go, and each line
    // gets one tab per level. So "    line two   " two levels down becomes two tabs and "line
    // two". The inside of a CDATA section is left as it is. An apostrophe needs no escape, as
    // values are written in double quotes. The declaration is written for "utf-8" but not for
    // "UTF-8".
    struct {
        const char *in, *out;
    } const cases[] = {
        {"<a></a>", "<a />\n"},
        {"<a/>", "<a />\n"},
        {"<r><a>\n    line one\n\n    line two   \n</a></r>", "<r>\n\t<a>\n\t\tline one\n\t\tline two\n\t</a>\n</r>\n"},
        {"<r>\n  <b q='&quot;&apos;'/>\n</r>", "<r>\n\t<b q=\"&quot;'\" />\n</r>\n"},
        {"<!--first--><a/>", "<!--first-->\n<a />\n"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", "<a />\n"},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>",
         "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n\n<a />\n"},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><?one x?><?two y z?><a/>",
         "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n\n<?two y z?>\n\n<a />\n"},
        {"<a><![CDATA[ <raw> & ]]></a>", "<a>\n\t<![CDATA[ <raw> & ]]>\n</a>\n"},
        {"<a>&#65;&amp;&lt;</a>", "<a>\n\tA&amp;&lt;\n</a>\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(roundtrip(c.in), c.out) << c.in;
}

TEST_F(XmlIo, FirstChildIsTheLeadingComment)
{
    ASSERT_EQ(parse("<!-- note --><root/>"), 0);
    ASSERT_NE(doc->node.firstchild, nullptr);
    EXPECT_EQ(doc->node.firstchild->nodetype, gensym("comment"));
    // The spaces around the comment text are part of its data. The cast relies on the node being
    // the first part of a character node.
    EXPECT_STREQ(reinterpret_cast<kiv_xmltree_charnode *>(doc->node.firstchild)->data, " note ");
}

TEST_F(XmlIo, LongCharacterDataIsKeptWhole)
{
    // Expat may deliver long text in several calls, so the handler has to append to the node it
    // has begun rather than make a new one.
    const std::string body(5000, 'x');
    ASSERT_EQ(parse("<a>" + body + "</a>"), 0);
    auto *t = reinterpret_cast<kiv_xmltree_charnode *>(first_element(&doc->node)->firstchild);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->length, 5000);
    EXPECT_EQ(std::string(t->data), body);
    // pieces split by references and lines still make one node
    ASSERT_EQ(parse("<b>one&amp;\ntwo</b>"), 0);
    // The second parse appended its element after <a>, so it is the last child of the document.
    kiv_xmltree_node *b = doc->node.lastchild;
    EXPECT_EQ(b->firstchild, b->lastchild);
    EXPECT_STREQ(reinterpret_cast<kiv_xmltree_charnode *>(b->firstchild)->data, "one&\ntwo");
}

TEST_F(XmlIo, ReadBufferAppends)
{
    ASSERT_EQ(parse("<a/>"), 0);
    // Each call is a parse of its own, which is why a second root element is accepted here; inside
    // one text it would be an error.
    ASSERT_EQ(parse("<b/>"), 0);
    ASSERT_EQ(linklist_getsize(doc->node.childnodes), 2);
    EXPECT_EQ(doc->node.firstchild->name, gensym("a"));
    EXPECT_EQ(doc->node.lastchild->name, gensym("b"));
}

TEST_F(XmlIo, ErrorPositionOfABrokenFile)
{
    // the error (a mismatched end tag) sits at byte 120 on the third line
    std::string text = "<root>\n" + std::string(100, ' ') + "<item>\n";
    // The text so far has 7 + 100 + 7 = 114 bytes, so 120 - 114 - 2 = 4 spaces put "</oops>" at
    // byte 118. The reported offset is 120 because the parser points at the name, after the two
    // bytes of "</".
    text += std::string(120 - text.size() - 2, ' ') + "</oops> tail\nnext";
    ASSERT_EQ(text.find("</oops>"), 118u);
    const fs::path p = dir / "broken.xml";
    spit(p, text);
    kiv_xmltree_document *d = doc;
    // With a document already in d, the file is read into that one instead of a new one.
    EXPECT_EQ(xmltree_document_readfile(p.c_str(), 0, &d), -1);
    std::vector<std::string> lines = new_lines();
    ASSERT_GE(lines.size(), 2u);
    const std::string &msg = lines[lines.size() - 2];
    // rfind from position 0 tests for a prefix, so the parser's own wording after the slash is
    // left open.
    EXPECT_EQ(msg.rfind("xmltree_document: error reading file " + p.string() + " at byte offset 120 / ", 0), 0u)
        << msg;
    // The quoted text runs from the error byte to the end of its line: the "</" before it and the
    // "next" after it are not shown.
    EXPECT_EQ(lines.back(), "line (3): oops> tail");
    EXPECT_EQ(doc->filename, gensym(p.c_str()));
    // the nodes made before the error stay
    EXPECT_NE(first_element(&doc->node), nullptr);

    lines_before = console_lines_count();
    EXPECT_EQ(parse("<a>\n<b></a>"), -1);
    lines = new_lines();
    ASSERT_EQ(lines.size(), 2u);
    // The first line takes bytes 0 to 3 and <b> takes 4 to 6, so "</a>" starts at 7 and its name
    // at 9.
    EXPECT_EQ(lines[0].rfind("xmltree_document: error reading buffer at byte offset 9 / ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], "line (2): a>");
}

TEST_F(XmlIo, EntitiesNeitherExplodeNorLoad)
{
    // Each level holds ten references to the one below, so l9 stands for 10^9 copies of "lol",
    // about 3 GB when expanded.
    std::string dtd = "<!DOCTYPE r [<!ENTITY l0 \"lol\">";
    for (int i = 1; i <= 9; i++) {
        dtd += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; k++)
            dtd += "&l" + std::to_string(i - 1) + ";";
        dtd += "\">";
    }
    dtd += "]>";
    // in content: handed over unexpanded and dropped
    ASSERT_EQ(parse(dtd + "<r>a&l9;b</r>"), 0);
    auto *t = reinterpret_cast<kiv_xmltree_charnode *>(first_element(&doc->node)->firstchild);
    ASSERT_NE(t, nullptr);
    // The text on both sides of the dropped reference ends up in one node.
    EXPECT_STREQ(t->data, "ab");
    // in an attribute value: expat's amplification limit refuses it
    kiv_xmltree_document *d = xmltree_document_new();
    lines_before = console_lines_count();
    // The parser expands references in attribute values itself before any handler sees them, so
    // here only its limit can stop the growth.
    EXPECT_EQ(parse(dtd + "<r v=\"&l9;\"/>", d), -1);
    std::vector<std::string> lines = new_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("amplification"), std::string::npos) << lines[0];
    object_free(d);

    // an external entity is never loaded
    const fs::path secret = dir / "secret.txt";
    // The file exists and can be read, so its absence from the output shows that it was not
    // loaded, not that it was missing.
    spit(secret, "SECRET");
    d = xmltree_document_new();
    const std::string ext = "<!DOCTYPE r [<!ENTITY e SYSTEM \"file://" + secret.string() +
                            "\"><!ENTITY % p SYSTEM \"file://" + secret.string() + "\"> %p;]><r>&e;</r>";
    // The result is ignored on purpose: the parse may accept or refuse the text, as long as the
    // file's content stays out of the tree. Both a general entity (e) and a parameter entity (p)
    // point at it.
    parse(ext, d);
    std::string out = written(d);
    EXPECT_EQ(out.find("SECRET"), std::string::npos) << out;
    object_free(d);
}

TEST_F(XmlIo, CdataHoldingItsEndIsSplit)
{
    kiv_xmltree_element *a = xmltree_document_createelement(doc, gensym("a"));
    xmltree_node_appendchild(&doc->node, a);
    xmltree_node_appendchild(a, &xmltree_document_createcdatasection(doc, "x]]>y")->node);
    const std::string out = written();
    // A section ends at the first "]]>", so the writer cuts between "]]" and ">": the first
    // section holds "x]]" and the second ">y".
    EXPECT_EQ(out, "<a>\n\t<![CDATA[x]]]]><![CDATA[>y]]>\n</a>\n");
    kiv_xmltree_document *d = xmltree_document_new();
    ASSERT_EQ(parse(out, d), 0);
    // two sections that hold the text between them
    kiv_xmltree_node *ra = first_element(&d->node);
    std::string joined;
    // Joins the CDATA nodes only, so white space from the layout around them cannot disturb the
    // comparison.
    for (kiv_xmltree_node *c = ra->firstchild; c; c = c->nextsibling)
        if (c->nodetype == gensym("cdata"))
            joined += reinterpret_cast<kiv_xmltree_charnode *>(c)->data;
    EXPECT_EQ(joined, "x]]>y");
    object_free(d);
}

TEST_F(XmlIo, CommentDashesAreSpaced)
{
    struct {
        // XML allows neither "--" inside a comment nor a dash at its end, so a space follows each
        // dash that stands before another dash or at the end. "---" becomes "- - - ", while the
        // single dash of "a-b" stays.
        const char *data, *out;
    } const cases[] = {{"a--b", "<!--a- -b-->\n"}, {"end-", "<!--end- -->\n"}, {"---", "<!--- - - -->\n"},
                       {"a-b", "<!--a-b-->\n"}};
    for (const auto &c : cases) {
        kiv_xmltree_document *d = xmltree_document_new();
        xmltree_node_appendchild(&d->node, &xmltree_document_createcomment(d, c.data)->node);
        const std::string out = written(d);
        EXPECT_EQ(out, c.out) << c.data;
        kiv_xmltree_document *back = xmltree_document_new();
        // A comment alone is not a complete document, so a root element is added before it is
        // parsed.
        EXPECT_EQ(parse(out + "<r/>", back), 0) << out; // well-formed
        object_free(back);
        object_free(d);
    }
}

TEST_F(XmlIo, AttributeValuesAreWrittenWhole)
{
    kiv_xmltree_element *a = xmltree_document_createelement(doc, gensym("a"));
    xmltree_node_appendchild(&doc->node, a);
    kiv_xmltree_attribute *v = xmltree_document_createattribute(doc, gensym("v"));
    // A parser turns a literal tab or line break in an attribute value into a space, so they must
    // be written as references such as &#9; to survive reading.
    xmltree_node_setnodevalasstring(&v->node, "t\tl\nc\r.");
    xmltree_element_setattributenode(a, v);
    kiv_xmltree_attribute *big = xmltree_document_createattribute(doc, gensym("big"));
    const std::string long_value(9000, 'q');
    xmltree_node_setnodevalasstring(&big->node, long_value.c_str());
    xmltree_element_setattributenode(a, big);
    const std::string out = written();
    // The failure message shows only the first 80 characters, since the other attribute is 9000
    // long.
    EXPECT_NE(out.find("v=\"t&#9;l&#10;c&#13;.\""), std::string::npos) << out.substr(0, 80);
    EXPECT_NE(out.find("big=\"" + long_value + "\""), std::string::npos);

    kiv_xmltree_document *d = xmltree_document_new();
    ASSERT_EQ(parse(out, d), 0);
    kiv_xmltree_node *ra = first_element(&d->node);
    EXPECT_STREQ(xmltree_element_getattributenode(ra, gensym("v"))->node.v_string, "t\tl\nc\r.");
    // names of any length are written whole too
    const std::string name(9000, 'n');
    // roundtrip works on a document of its own, so ra, which belongs to d, can still be used on
    // the next line.
    EXPECT_EQ(roundtrip("<" + name + " " + name + "=\"1\"/>"), "<" + name + " " + name + "=\"1\" />\n");
    EXPECT_EQ(std::string(xmltree_element_getattributenode(ra, gensym("big"))->node.v_string), long_value);
    object_free(d);
}

TEST_F(XmlIo, CharactersOutsideTheEncoding)
{
    // "é" fits iso-8859-1, "€" does not: a reference in text and values
    ASSERT_EQ(parse("<a v=\"\xC3\xA9\xE2\x82\xAC\">\xC3\xA9 \xE2\x82\xAC</a>"), 0);
    // Sets the encoding for writing; the strings in the tree stay UTF-8.
    xmltree_document_createheader(doc, gensym("iso-8859-1"));
    EXPECT_EQ(doc->encoding, gensym("iso-8859-1"));
    EXPECT_EQ(doc->declaration, 1);
    const std::string out = written();
    // U+00E9 is the single byte E9 in iso-8859-1, and U+20AC has no byte there, so it becomes its
    // decimal number: 0x20AC = 8364.
    EXPECT_EQ(out, "<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\n\n"
                   "<a v=\"\xE9&#8364;\">\n\t\xE9 &#8364;\n</a>\n");
    // read back through the file: the same UTF-8 text
    kiv_xmltree_document *d = nullptr;
    const fs::path p = dir / "latin.xml";
    spit(p, out);
    // d is null here, so the call makes the document and the test has to free it.
    ASSERT_EQ(xmltree_document_readfile(p.c_str(), 0, &d), 0);
    kiv_xmltree_node *ra = first_element(&d->node);
    // The line breaks and the tab of the written layout are now part of the text; reading does not
    // trim them.
    EXPECT_STREQ(reinterpret_cast<kiv_xmltree_charnode *>(ra->firstchild)->data, "\n\t\xC3\xA9 \xE2\x82\xAC\n");
    EXPECT_STREQ(xmltree_element_getattributenode(ra, gensym("v"))->node.v_string, "\xC3\xA9\xE2\x82\xAC");
    object_free(d);

    // where no reference can stand, the write fails
    struct {
        // A name, a comment and a CDATA section: in these places "&#233;" would be plain
        // characters or an error, so there is no way to write U+00E9 in us-ascii.
        const char *xml;
    } const bad[] = {{"<a\xC3\xA9/>"}, {"<a><!--\xC3\xA9--></a>"}, {"<a><![CDATA[\xC3\xA9]]></a>"}};
    for (const auto &c : bad) {
        kiv_xmltree_document *x = xmltree_document_new();
        // Reading succeeds since the text is valid UTF-8; only the encoding set afterwards makes
        // the write fail.
        ASSERT_EQ(parse(c.xml, x), 0) << c.xml;
        xmltree_document_createheader(x, gensym("us-ascii"));
        lines_before = console_lines_count();
        EXPECT_EQ(write(dir / "bad.xml", x), -1) << c.xml;
        std::vector<std::string> lines = new_lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], "xmltree_document_write: the character U+00E9 cannot be written in us-ascii");
        object_free(x);
    }
}

TEST_F(XmlIo, Utf16RoundTrip)
{
    // The text is U+1F3B5, above U+FFFF, so UTF-16 needs the surrogate pair D83C DFB5 for it; the
    // euro sign fits in one unit.
    ASSERT_EQ(parse("<a v=\"\xE2\x82\xAC\">\xF0\x9F\x8E\xB5</a>"), 0);
    xmltree_document_createheader(doc, gensym("utf-16"));
    const fs::path p = dir / "wide.xml";
    ASSERT_EQ(write(p), 0);
    const std::string bytes = slurp(p);
    ASSERT_GE(bytes.size(), 4u);
    // FF FE is the little-endian byte order mark, followed by "<" as 3C 00. The length 4 is given
    // because the string would otherwise end at the zero byte.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFE<\0", 4));
    kiv_xmltree_document *d = nullptr;
    ASSERT_EQ(xmltree_document_readfile(p.c_str(), 0, &d), 0);
    kiv_xmltree_node *ra = first_element(&d->node);
    ASSERT_NE(ra, nullptr);
    EXPECT_STREQ(reinterpret_cast<kiv_xmltree_charnode *>(ra->firstchild)->data, "\n\t\xF0\x9F\x8E\xB5\n");
    EXPECT_EQ(d->encoding, gensym("utf-16"));
    object_free(d);
}

// For example, depth 2 gives "<e><e></e></e>": well-formed at any depth, so that only the depth
// limit can make the parse fail.
std::string nested(int depth)
{
    std::string s;
    for (int i = 0; i < depth; i++)
        s += "<e>";
    for (int i = 0; i < depth; i++)
        s += "</e>";
    return s;
}

TEST_F(XmlIo, NestingDeeperThan1024IsAnError)
{
    EXPECT_EQ(parse(nested(1024)), 0);
    kiv_xmltree_document *d = xmltree_document_new();
    EXPECT_EQ(parse(nested(1025), d), -1);
    std::vector<std::string> lines = new_lines();
    ASSERT_GE(lines.size(), 2u);
    // The 1025th start tag is the one refused: 1024 tags of 3 bytes stand before it, so it begins
    // at byte 3072.
    EXPECT_EQ(lines[lines.size() - 2],
              "xmltree_document: error reading buffer at byte offset 3072 / elements nested deeper than 1024 levels");
    EXPECT_EQ(lines.back().rfind("line (1): <e>", 0), 0u);
    object_free(d);
}

TEST_F(XmlIo, WritingOverALongerFileCutsIt)
{
    const fs::path p = dir / "over.xml";
    // Far longer than the 6 bytes written next; any "z" left behind would show that the old end
    // was not cut off.
    spit(p, std::string(10000, 'z'));
    ASSERT_EQ(parse("<a/>"), 0);
    ASSERT_EQ(write(p), 0);
    EXPECT_EQ(slurp(p), "<a />\n");
    // A successful write makes its path the document's file name.
    EXPECT_EQ(doc->filename, gensym(p.c_str()));

    lines_before = console_lines_count();
    // The writer does not create missing folders: it returns -1 and posts one line.
    EXPECT_EQ(write(dir / "no" / "such" / "dir.xml"), -1);
    std::vector<std::string> lines = new_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "xmltree_document_write: could not open file " + (dir / "no" / "such" / "dir.xml").string());
}

TEST_F(XmlIo, ReadMessage)
{
    const fs::path p = dir / "in.xml";
    spit(p, "<old/>");
    // Gives the document a child that the file read has to remove, unlike a buffer read, which
    // appends.
    ASSERT_EQ(parse("<stale/>"), 0);
    kiv_atom a;
    atom_setsym(&a, gensym(p.c_str()));
    EXPECT_EQ(xmltree_document_read(doc, gensym("read"), 1, &a), 0);
    ASSERT_EQ(linklist_getsize(doc->node.childnodes), 1); // a file read replaces the children
    EXPECT_EQ(doc->node.firstchild->name, gensym("old"));
    atom_setsym(&a, gensym((dir / "missing.xml").c_str()));
    EXPECT_EQ(xmltree_document_read(doc, gensym("read"), 1, &a), -1);
    // With no argument the file is asked for in a dialog, and a cancelled dialog returns -1 just
    // as a missing file does.
    EXPECT_EQ(xmltree_document_read(doc, gensym("read"), 0, nullptr), -1); // the dialog is cancelled
}

TEST_F(XmlIo, PrintForm)
{
    ASSERT_EQ(parse("<a k=\"v &amp; w\"><b/>text</a>"), 0);
    EXPECT_EQ(xmltree_document_print(doc), 0);
    std::vector<std::string> lines = new_lines();
    // The console form shows the structure and is not XML to be read back: the value keeps its
    // bare "&", a text node appears as <text /> without its content, and each level is indented by
    // four spaces.
    const std::vector<std::string> expect = {"<a k=\"v & w\">", "    <b />", "    <text />", "</a>"};
    EXPECT_EQ(lines, expect);
}

TEST_F(XmlIo, HandlersCalledDirectly)
{
    // The form in which expat passes attributes: names and values in turn, ended by a null
    // pointer.
    const char *atts[] = {"k", "v", nullptr};
    xmltree_document_xmlparse_element_start(doc, "a", atts);
    xmltree_document_xmlparse_characterdata(doc, "x", 1);
    // Character data comes with a length. With no other node in between, this piece joins the "x"
    // before it into one node, "xyz".
    xmltree_document_xmlparse_characterdata(doc, "yz", 2);
    // Opens a node of its own, so the "c" that follows is not added to "xyz".
    xmltree_document_xmlparse_cdata_start(doc);
    xmltree_document_xmlparse_characterdata(doc, "c", 1);
    xmltree_document_xmlparse_cdata_end(doc);
    xmltree_document_xmlparse_comment(doc, "n");
    xmltree_document_xmlparse_element_end(doc, "a");
    // What reaches the default handler here, an unexpanded reference, leaves no trace in the
    // written text below.
    xmltree_document_xmlparse_default(doc, "&e;", 3);
    // The start handler and the end handler balance each other; an unmatched start would leave the
    // depth above 0.
    EXPECT_EQ(doc->depth, 0);
    EXPECT_EQ(written(), "<a k=\"v\">\n\txyz\n\t<![CDATA[c]]>\n\t<!--n-->\n</a>\n");
}

TEST_F(XmlIo, WriteOneNode)
{
    ASSERT_EQ(parse("<a><b>t</b></a>"), 0);
    // Starts empty and grows as the node is written to the file opened on it.
    kiv_handle h = sysmem_newhandle(0);
    kiv_filehandle f = nullptr;
    // KIV_SYSFILE_KEEPMEMORY leaves the handle alive after the close, so its data can be read
    // below and the test frees it itself.
    ASSERT_EQ(sysfile_openhandle(h, KIV_SYSFILE_KEEPMEMORY, &f), 0);
    // The 2 is the starting depth: the tag gets two tabs and its text three, although <b> is only
    // one level down in the tree.
    EXPECT_EQ(xmltree_node_write(doc->node.firstchild->firstchild, f, 2), 0);
    sysfile_close(f);
    // The string is built from the size, so it does not depend on a terminating zero.
    EXPECT_EQ(std::string(h->data, size_t(h->size)), "\t\t<b>\n\t\t\tt\n\t\t</b>\n");
    sysmem_freehandle(h);
}

TEST_F(XmlIo, EscapeText)
{
    kiv_atom_long n = 5;
    // Null means that nothing needed escaping: the caller goes on using its own text, and n is
    // unchanged.
    EXPECT_EQ(xmltree_escapetext("plain", &n), nullptr);
    EXPECT_EQ(n, 5);
    const char *in = "a<\"'&>";
    n = kiv_atom_long(std::strlen(in));
    char *out = xmltree_escapetext(in, &n);
    // n carries the input length in and the output length out, here 6 and 21. The apostrophe is
    // left as it is. The result is a new block that the caller frees.
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, "a&lt;&quot;'&amp;&gt;");
    EXPECT_EQ(n, kiv_atom_long(std::strlen(out)));
    sysmem_freeptr(out);
}

} // namespace

// The node classes answer their attributes: a parsed document walked by name
// through "firstchild", "nextsibling" and "parentnode" alone.
TEST_F(XmlIo, ADocumentIsWalkedThroughItsNodeAttributes)
{
    ASSERT_EQ(parse("<root><a k=\"v\">one</a><b/><!--c--></root>"), 0);
    kiv_symbol *first = gensym("firstchild"), *next = gensym("nextsibling"), *parent = gensym("parentnode");
    void *root = object_attr_getobj(doc, first);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(object_attr_getsym(root, gensym("nodetype")), gensym("element"));
    EXPECT_EQ(object_attr_getsym(root, gensym("tagname")), gensym("root"));
    // The parent of the root element is the document, which is itself a node in the tree.
    EXPECT_EQ(object_attr_getobj(root, parent), static_cast<void *>(doc));
    EXPECT_EQ(object_attr_getobj(root, gensym("ownerdocument")), static_cast<void *>(doc));
    std::vector<std::string> names;
    for (void *n = object_attr_getobj(root, first); n; n = object_attr_getobj(n, next)) {
        names.push_back(object_attr_getsym(n, gensym("nodename"))->name);
        EXPECT_EQ(object_attr_getobj(n, parent), root);
    }
    // An element's "nodename" is its tag, while a comment, having none, answers with the fixed
    // name "comment".
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "comment"}));
    void *a = object_attr_getobj(root, first);
    void *text = object_attr_getobj(a, first);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(object_attr_getsym(text, gensym("nodetype")), gensym("text"));
    EXPECT_EQ(object_attr_getlong(text, gensym("length")), 3);
    // Two steps along "nextsibling" from a, over b to the comment, must arrive at the same node as
    // "lastchild".
    EXPECT_EQ(object_attr_getobj(root, gensym("lastchild")), object_attr_getobj(object_attr_getobj(a, next), next));
    // the attribute node of a, with its name, value and "specified"
    kiv_xmltree_attribute *k = xmltree_element_getattributenode(static_cast<kiv_xmltree_element *>(a), gensym("k"));
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(object_attr_getsym(k, gensym("name")), gensym("k"));
    EXPECT_EQ(object_attr_getlong(k, gensym("specified")), 1);
    EXPECT_NE(object_attr_getobj(a, gensym("attributes")), nullptr);
    // "nodevalue" goes through the node's value calls
    kiv_atom v[2];
    // Two atoms of different types show that the value is kept as a list and not reduced to one
    // number or string.
    atom_setlong(&v[0], 7);
    atom_setsym(&v[1], gensym("seven"));
    ASSERT_EQ(object_attr_setvalueof(root, gensym("nodevalue"), 2, v), 0);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // Called with a zero count and a null pointer, so the getter allocates the array, and the test
    // frees it below.
    ASSERT_EQ(object_attr_getvalueof(root, gensym("nodevalue"), &ac, &av), 0);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(atom_getlong(&av[0]), 7);
    EXPECT_EQ(atom_getsym(&av[1]), gensym("seven"));
    sysmem_freeptr(av);
    // the document's file name by its setter
    kiv_atom f;
    atom_setsym(&f, gensym("named.xml"));
    // This only sets the name; it needs no file called named.xml.
    ASSERT_EQ(object_attr_setvalueof(doc, gensym("filename"), 1, &f), 0);
    EXPECT_EQ(object_attr_getsym(doc, gensym("filename")), gensym("named.xml"));
}
