// Whole runs that write the documents: a UTF-8 transcription in the Ottoman
// alphabet and a Windows-1254 text both give their letters as Unicode in the
// Word document and in the web page, whatever the text files' encoding.
#include "formats/documents.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "freq/kavinta20a.h"
#include "index/kavinta23.h"
#include "tests/harness.h"

namespace kavinta {
namespace {

/// The paragraphs of a Word document's body, one line each, as python's
/// zipfile and minidom read them; empty when python3 is not here.
std::string DocumentText(const std::string& docx) {
  ScopedTempDir dir;
  WriteFileBytes("d.docx", docx);
  WriteFileBytes("read.py",
                 "import zipfile, xml.dom.minidom as m\n"
                 "z = zipfile.ZipFile('d.docx')\n"
                 "assert z.testzip() is None\n"
                 "doc = m.parseString(z.read('word/document.xml'))\n"
                 "lines = [''.join(t.firstChild.data for t in p.getElementsByTagName('w:t')\n"
                 "                 if t.firstChild)\n"
                 "         for p in doc.getElementsByTagName('w:p')]\n"
                 "open('text.txt', 'w', encoding='utf-8').write('\\n'.join(lines))\n");
  if (std::system("python3 read.py") != 0) return "";
  return ReadFileBytes("text.txt");
}

/// Whether `text` holds `words` in this order.
bool HoldsInOrder(const std::string& text, const std::vector<std::string>& words) {
  size_t at = 0;
  for (const std::string& word : words) {
    at = text.find(word, at);
    if (at == std::string::npos) return false;
    at += word.size();
  }
  return true;
}

TEST(DocumentsTest, TheLettersOfEitherEncodingAreUnicodeInBothFormats) {
  if (std::system("python3 -c 'import zipfile, xml.dom.minidom' > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3 is not here";
  }
  struct Case {
    const Program* program;
    std::string text;
    std::vector<std::string> args;
    std::vector<std::string> words;  ///< in the documents' order
  } cases[] = {
      // UTF-8, in the Ottoman alphabet: ā and ḥ are letters of their own
      // places, which Windows-1254 cannot hold.
      {&kIndexProgram,
       "1 ḥāl ḥāl.de Ṣabā\n2 hal çay\n",
       {"-a", "alfabe.txt"},
       {"çay", "hal", "ḥāl", "ḥ.+de", "ṣabā"}},
      {&kFrequencyProgram,
       "ḥāl Ṣabā hal çay\n",
       {"-a", "alfabe.txt"},
       {"çay", "hal", "ḥāl", "ṣabā"}},
      // Windows-1254: its Turkish letters, in the built-in alphabet.
      {&kIndexProgram,
       Windows1254Text("1 Işık ılık.ta İğne şiş\n2 öğün ürün çığ\n"),
       {},
       {"çığ", "ılık", "ı.+ta", "ışık", "iğne", "öğün", "şiş", "ürün"}},
      {&kFrequencyProgram,
       Windows1254Text("Işık ılık İğne şiş öğün ürün çığ\n"),
       {},
       {"çığ", "ılık", "ışık", "iğne", "öğün", "şiş", "ürün"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program->command) + " " + c.words[0]);
    MemoryFileSystem fs;
    fs.files["t.txt"] = c.text;
    fs.files["alfabe.txt"] = SourceBytes("examples/osmanlica-alfabe.txt");
    std::vector<std::string> args = c.args;
    for (const char* a : {"-f", "docx,html", "t.txt"}) args.push_back(a);
    const Call call = CallProgram(*c.program, fs, args);
    ASSERT_EQ(call.status, 0) << call.err;
    const std::string html = fs.files["tDizin.html"];
    EXPECT_TRUE(HoldsInOrder(html, c.words)) << html.substr(0, 4000);
    const std::string document = DocumentText(fs.files["tDizin.docx"]);
    EXPECT_TRUE(HoldsInOrder(document, c.words)) << document;
  }
}

}  // namespace
}  // namespace kavinta
