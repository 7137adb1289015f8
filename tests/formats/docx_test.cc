#include "formats/docx.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "run/text_output.h"
#include "tests/harness.h"

namespace kavinta {
namespace {

TEST(DocxTest, TextIsEscapedForXml) {
  const std::pair<std::string, std::string> cases[] = {
      {"gel.di", "gel.di"},
      {"a<b>&\"c\"", "a&lt;b&gt;&amp;&quot;c&quot;"},
      {"ḥāl İstanbul", "ḥāl İstanbul"},
      {std::string("a\x01\x1F"
                   "b\tc",
                   6),
       "ab\tc"},  // control characters left out
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(XmlEscaped(text), escaped) << text;
}

// The document as a reader of XML sees it: every part well-formed, the
// styles by their names, each paragraph in its style with its text, the
// heads bold, the page in two columns.
TEST(DocxTest, AReaderFindsTheStyledParagraphs) {
  if (std::system("python3 -c 'import zipfile, xml.dom.minidom' > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3 is not here";
  }
  DocxDocument doc(2);
  doc.Paragraph(DocxDocument::Style::kTitle, "ornek");
  doc.Paragraph(DocxDocument::Style::kLetterHeading, "Ç");
  doc.Paragraph(DocxDocument::Style::kHead, "çay", true);
  doc.BeginParagraph(DocxDocument::Style::kSubEntry);
  doc.Run("ç.+de ");
  doc.Run("2, 11 & 12a (3)");
  doc.Paragraph(DocxDocument::Style::kHead, "ḥāl <İstanbul>", true);
  doc.Paragraph(DocxDocument::Style::kText, "Toplam kelime:\t12");
  GatheredOutput out;
  ASSERT_TRUE(doc.WriteTo(out));
  ScopedTempDir dir;
  WriteFileBytes("x.docx", out.Text());
  const std::string script =
      "import zipfile, xml.dom.minidom as m\n"
      "z = zipfile.ZipFile('x.docx')\n"
      "assert z.testzip() is None\n"
      "parts = {n: m.parseString(z.read(n)) for n in z.namelist()}\n"
      "styles = {s.getAttribute('w:styleId'): "
      "s.getElementsByTagName('w:name')[0].getAttribute('w:val') "
      "for s in parts['word/styles.xml'].getElementsByTagName('w:style')}\n"
      "doc = parts['word/document.xml']\n"
      "lines = []\n"
      "for p in doc.getElementsByTagName('w:p'):\n"
      "    style = styles[p.getElementsByTagName('w:pStyle')[0].getAttribute('w:val')]\n"
      "    runs = p.getElementsByTagName('w:r')\n"
      "    text = ''.join(t.firstChild.data for t in p.getElementsByTagName('w:t'))\n"
      "    bold = all(r.getElementsByTagName('w:b') for r in runs)\n"
      "    lines.append(style + '|' + text + ('|bold' if bold else ''))\n"
      "cols = doc.getElementsByTagName('w:cols')[0].getAttribute('w:num')\n"
      "lines.append('columns ' + cols)\n"
      "open('lines.txt', 'w', encoding='utf-8').write('\\n'.join(lines))\n";
  WriteFileBytes("read.py", script);
  ASSERT_EQ(std::system("python3 read.py"), 0);
  EXPECT_EQ(ReadFileBytes("lines.txt"),
            "Başlık|ornek\n"
            "Harf Başlığı|Ç\n"
            "Dizin Başı|çay|bold\n"
            "Dizin Alt|ç.+de 2, 11 & 12a (3)\n"
            "Dizin Başı|ḥāl <İstanbul>|bold\n"
            "Dizin Metni|Toplam kelime:\t12\n"
            "columns 2");
}

}  // namespace
}  // namespace kavinta
