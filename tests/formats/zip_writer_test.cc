#include "formats/zip_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "run/text_output.h"
#include "tests/harness.h"

namespace kavinta {
namespace {

struct Part {
  std::string name;
  std::string bytes;
};

std::string Container(const std::vector<Part>& parts, bool* finished = nullptr) {
  GatheredOutput out;
  ZipWriter zip(out);
  for (const Part& part : parts) {
    zip.BeginEntry(part.name);
    // In pieces, as a writer hands them over.
    for (size_t at = 0; at < part.bytes.size(); at += 1000) {
      zip.Write(std::string_view(part.bytes).substr(at, 1000));
    }
  }
  const bool ok = zip.Finish();
  if (finished != nullptr) *finished = ok;
  return out.Text();
}

TEST(ZipWriterTest, Crc32OfTheCheckString) {
  EXPECT_EQ(Crc32(0, "123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32(Crc32(0, "1234", 4), "56789", 5), 0xCBF43926u) << "continued";
  EXPECT_EQ(Crc32(0, "", 0), 0u);
}

// Python's zipfile, a reader that checks every CRC, reads the container
// back: its names in order and each part's bytes.
TEST(ZipWriterTest, AReaderFindsEveryPartAsWritten) {
  if (std::system("python3 -c 'import zipfile' > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3 is not here";
  }
  std::string big;
  for (int k = 0; k < 200000; ++k) big += static_cast<char>('a' + k * 7 % 26);
  const std::vector<Part> parts = {
      {"[Content_Types].xml", "<?xml version=\"1.0\"?><Types/>"},
      {"word/document.xml", big},
      {"bo\xC5\x9F.txt", ""},  // a UTF-8 name, an empty part
      {"s\xC3\xB6zl\xC3\xBCk/\xC3\xA7"
       "ay.xml",
       "\xC3\xA7"},
  };
  ScopedTempDir dir;
  WriteFileBytes("x.zip", Container(parts));
  const std::string script =
      "import zipfile\n"
      "z = zipfile.ZipFile('x.zip')\n"
      "assert z.testzip() is None\n"
      "with open('names.txt', 'wb') as out:\n"
      "    for info in z.infolist():\n"
      "        assert info.compress_type == zipfile.ZIP_STORED\n"
      "        out.write(info.filename.encode('utf-8') + b'\\n')\n"
      "        open(info.filename.replace('/', '_') + '.out', 'wb').write(z.read(info))\n";
  WriteFileBytes("read.py", script);
  ASSERT_EQ(std::system("python3 read.py"), 0);
  std::string names;
  for (const Part& part : parts) names += part.name + "\n";
  EXPECT_EQ(ReadFileBytes("names.txt"), names);
  for (const Part& part : parts) {
    std::string file = part.name;
    for (char& c : file) c = c == '/' ? '_' : c;
    EXPECT_EQ(ReadFileBytes(file + ".out"), part.bytes) << part.name;
  }
}

TEST(ZipWriterTest, TheSamePartsGiveTheSameBytes) {
  const std::vector<Part> parts = {{"a.xml", "<a/>"}, {"b/c.xml", "<c/>"}};
  const std::string once = Container(parts);
  EXPECT_EQ(Container(parts), once);
  // The local header of the first part: signature, version 2.0, UTF-8
  // names, stored, 1980-01-01 00:00.
  EXPECT_EQ(once.substr(0, 14),
            std::string("PK\x03\x04\x14\x00\x00\x08\x00\x00\x00\x00\x21\x00", 14));
  // The end of the central directory: two entries.
  EXPECT_EQ(once.substr(once.size() - 22, 4), "PK\x05\x06");
  EXPECT_EQ(once.substr(once.size() - 14, 2), std::string("\x02\x00", 2));
}

// A container ZIP64 would need is refused: 65,535 entries are one too many
// for the plain directory.
TEST(ZipWriterTest, TooManyEntriesFail) {
  std::vector<Part> parts(0xFFFF, Part{"x", "1"});
  bool finished = true;
  Container(parts, &finished);
  EXPECT_FALSE(finished);
  parts.pop_back();
  Container(parts, &finished);
  EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace kavinta
