/*
 * Checks the Word document writer in two ways: XmlEscaped on markup characters, control characters
 * and bytes that are no valid UTF-8, and a whole document built with DocxDocument into a
 * GatheredOutput. That document is written to a temporary folder, where a python3 script unzips
 * and parses every part and flattens it into one line per title, styled paragraph, table row and
 * section. The test compares those lines with the expected text. It is skipped when python3,
 * zipfile or minidom cannot be found.
 */
#include "formats/docx.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "run/text_output.h"
#include "tests/harness.h"

namespace kavinta {
namespace {

// Each rejected byte becomes its own U+FFFD. The surrogate ED A0 80 gives three, and EF BF BE EF
// BF BD gives four: three for U+FFFE and one for the U+FFFD that was already there. Quotes are
// escaped, the apostrophe is not.
TEST(DocxTest, TextIsEscapedForXml) {
  // The control-character case is split into two literals because a hex escape takes every hex
  // digit after it, and "\x1Fb" would be one escape. The explicit length 7 keeps all of its bytes.
  const std::pair<std::string, std::string> cases[] = {
      {"gel.di", "gel.di"},
      {"a<b>&\"c\"'", "a&lt;b&gt;&amp;&quot;c&quot;'"},
      {"ḥāl İstanbul 𝔸", "ḥāl İstanbul 𝔸"},
      {std::string("a\x01\x1F"
                   "b\tc\x7F",
                   7),
       "ab\tc\x7F"},  // control characters left out, DEL is allowed
      // Bytes that are no valid UTF-8: a lone continuation byte, a lead
      // byte cut short at the end, an overlong form, a surrogate, a code
      // point past U+10FFFF; and U+FFFE, which XML does not allow.
      {"a\x80z", "a\uFFFDz"},
      {"z\xC3", "z\uFFFD"},
      {"\xC0\xAF", "\uFFFD\uFFFD"},
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xEF\xBF\xBE\xEF\xBF\xBD", "\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(XmlEscaped(text), escaped) << text;
}

// The document as a reader of XML sees it: every part well-formed (bytes
// of no valid UTF-8 in the text included), every part the relationships
// name present with its content type, the styles by their names, each
// paragraph in its style with its text, the sections with their columns
// (an empty one left out, one that ends in a table), the table's rows.
TEST(DocxTest, AReaderFindsTheStyledParagraphsSectionsAndTable) {
  // The shell exits non-zero when python3 is missing or an import fails; its output is thrown
  // away.
  if (std::system("python3 -c 'import zipfile, xml.dom.minidom' > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3 is not here";
  }
  using Style = DocxDocument::Style;
  GatheredOutput out;
  {
    // The title's ampersand and angle brackets must come back unchanged from docProps/core.xml
    // once it is parsed.
    DocxDocument doc(out, "ornek & <1>");
    doc.Paragraph(Style::kTitle, "ornek");
    // The expected lines show that a new section closes the one before it with that section's own
    // properties. So the title's one column is reported here, after the title paragraph.
    doc.NewSection(2);
    doc.Paragraph(Style::kLetterHeading, "Ç");
    doc.Paragraph(Style::kHead, "çay");
    // The two runs join into a single paragraph, so the reader sees "ç.+de 2, 11 & 12a (3)".
    doc.BeginParagraph(Style::kSubEntry);
    doc.Run("ç.+de ");
    doc.Run("2, 11 & 12a (3)");
    // The lone 0xFF byte is read back as U+FFFD.
    doc.Paragraph(Style::kHead, "ḥāl <İstanbul> \xFF");
    doc.NewSection(1);  // nothing in it: left out
    // Together with the empty section before it, this yields just one "section 2" line for the
    // two-column part.
    doc.NewSection(1);
    // In the expected lines, the header row is marked as repeated and the number column is
    // right-aligned in every row.
    doc.BeginTable("Kelime", "Sayı");
    doc.TableRow("öğüt", "12");
    doc.NewSection(1);
    // The trailing true gives this paragraph a page break before it.
    doc.Paragraph(Style::kText, "Toplam kelime: 12", true);
    doc.BeginTable("Kelime", "Sayı");
    doc.TableRow("şüphe", "3");
    // The block ends the DocxDocument's lifetime before out's bytes are read. The test expects
    // Finish to return an empty string.
    ASSERT_EQ(doc.Finish(), "");
  }
  ScopedTempDir dir;
  WriteFileBytes("x.docx", out.Text());
  // Besides listing the content, the script asserts that every part other than .rels files and
  // [Content_Types].xml has an Override entry, and that every relationship target exists in the
  // archive.
  const std::string script =
      "import zipfile, posixpath, xml.dom.minidom as m\n"
      "z = zipfile.ZipFile('x.docx')\n"
      "assert z.testzip() is None\n"
      "parts = {n: m.parseString(z.read(n)) for n in z.namelist()}\n"
      "types = {o.getAttribute('PartName') for o in "
      "parts['[Content_Types].xml'].getElementsByTagName('Override')}\n"
      "for name in parts:\n"
      "    if not name.endswith('.rels') and name != '[Content_Types].xml':\n"
      "        assert '/' + name in types, name\n"
      "    if name.endswith('.rels'):\n"
      "        base = posixpath.dirname(posixpath.dirname(name))\n"
      "        for r in parts[name].getElementsByTagName('Relationship'):\n"
      "            target = posixpath.join(base, r.getAttribute('Target'))\n"
      "            assert target in parts, target\n"
      "title = parts['docProps/core.xml'].getElementsByTagName('dc:title')[0].firstChild.data\n"
      "styles = {}\n"
      "for s in parts['word/styles.xml'].getElementsByTagName('w:style'):\n"
      "    name = s.getElementsByTagName('w:name')[0].getAttribute('w:val')\n"
      "    if s.getElementsByTagName('w:b'): name += ' (bold)'\n"
      "    if s.getElementsByTagName('w:ind'): name += ' (indented)'\n"
      "    styles[s.getAttribute('w:styleId')] = name\n"
      "lines = ['title ' + title]\n"
      "def text(p):\n"
      "    return ''.join(t.firstChild.data for t in p.getElementsByTagName('w:t'))\n"
      "def style(p):\n"
      "    return styles[p.getElementsByTagName('w:pStyle')[0].getAttribute('w:val')]\n"
      "body = parts['word/document.xml'].getElementsByTagName('w:body')[0]\n"
      "for block in body.childNodes:\n"
      "    if block.tagName == 'w:tbl':\n"
      "        for row in block.getElementsByTagName('w:tr'):\n"
      "            cells = [style(p) + ':' + text(p) + "
      "(' (right)' if p.getElementsByTagName('w:jc') else '') "
      "for p in row.getElementsByTagName('w:p')]\n"
      "            header = ' (repeated)' if row.getElementsByTagName('w:tblHeader') else ''\n"
      "            lines.append('row ' + ' | '.join(cells) + header)\n"
      "        continue\n"
      "    if block.tagName == 'w:p' and block.getElementsByTagName('w:pStyle'):\n"
      "        new_page = block.getElementsByTagName('w:pageBreakBefore')\n"
      "        lines.append(style(block) + '|' + text(block) + (' (new page)' if new_page else "
      "''))\n"
      "    for s in block.getElementsByTagName('w:sectPr') + "
      "([block] if block.tagName == 'w:sectPr' else []):\n"
      "        start = s.getElementsByTagName('w:type')\n"
      "        size = s.getElementsByTagName('w:pgSz')[0]\n"
      "        lines.append('section ' + s.getElementsByTagName('w:cols')[0].getAttribute('w:num')"
      " + (' continuous' if start else '') + ' ' + size.getAttribute('w:w') + 'x' + "
      "size.getAttribute('w:h'))\n"
      "open('lines.txt', 'w', encoding='utf-8').write('\\n'.join(lines))\n";
  WriteFileBytes("read.py", script);
  ASSERT_EQ(std::system("python3 read.py"), 0);
  // 11906x16838 is an A4 page in twips. "continuous" appears when a section has a w:type element.
  // The last "section 1" comes from the body's own sectPr, after the closing table.
  EXPECT_EQ(ReadFileBytes("lines.txt"),
            "title ornek & <1>\n"
            "Başlık (bold)|ornek\n"
            "section 1 continuous 11906x16838\n"
            "Harf Başlığı (bold)|Ç\n"
            "Dizin Başı (bold)|çay\n"
            "Dizin Alt (indented)|ç.+de 2, 11 & 12a (3)\n"
            "Dizin Başı (bold)|ḥāl <İstanbul> \uFFFD\n"
            "section 2 continuous 11906x16838\n"
            "row Tablo Başlığı (bold):Kelime | Tablo Başlığı (bold):Sayı (right) (repeated)\n"
            "row Dizin Metni:öğüt | Dizin Metni:12 (right)\n"
            "section 1 continuous 11906x16838\n"
            "Dizin Metni|Toplam kelime: 12 (new page)\n"
            "row Tablo Başlığı (bold):Kelime | Tablo Başlığı (bold):Sayı (right) (repeated)\n"
            "row Dizin Metni:şüphe | Dizin Metni:3 (right)\n"
            "section 1 continuous 11906x16838");
}

}  // namespace
}  // namespace kavinta
