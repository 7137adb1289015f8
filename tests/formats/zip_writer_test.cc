#include "formats/zip_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "os/large_memory.h"
#include "run/text_output.h"
#include "tests/harness.h"

namespace kavinta {
namespace {

struct Part {
  std::string name;
  std::string bytes;
};

std::string Container(const std::vector<Part>& parts) {
  GatheredOutput out;
  ZipWriter zip(out);
  for (const Part& part : parts) {
    zip.BeginEntry(part.name);
    // In pieces, as a writer hands them over.
    for (size_t at = 0; at < part.bytes.size(); at += 1000) {
      zip.Write(std::string_view(part.bytes).substr(at, 1000));
    }
  }
  EXPECT_TRUE(zip.Finish());
  return out.Text();
}

TEST(ZipWriterTest, Crc32OfTheCheckString) {
  EXPECT_EQ(Crc32(0, "123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32(Crc32(0, "1234", 4), "56789", 5), 0xCBF43926u) << "continued";
  EXPECT_EQ(Crc32(0, "", 0), 0u);
}

/// Bytes deflate cannot shorten much, so that what it gives back fills its
/// room many times over.
std::string NoiseBytes(size_t n) {
  std::string bytes(n, '\0');
  uint32_t seed = 2463534242u;
  for (char& c : bytes) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    c = static_cast<char>(seed);
  }
  return bytes;
}

// Python's zipfile, a reader that inflates every entry and checks its CRC,
// reads the container back: its names in order, each entry deflated with
// its sizes after it, and each part's bytes.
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
      {"noise.bin", NoiseBytes(300000)},
  };
  ScopedTempDir dir;
  const std::string container = Container(parts);
  EXPECT_LT(container.size(), 310000u) << "the repeating part is deflated";
  WriteFileBytes("x.zip", container);
  const std::string script =
      "import zipfile\n"
      "z = zipfile.ZipFile('x.zip')\n"
      "assert z.testzip() is None\n"
      "with open('names.txt', 'wb') as out:\n"
      "    for info in z.infolist():\n"
      "        assert info.compress_type == zipfile.ZIP_DEFLATED\n"
      "        assert info.flag_bits & 0x808 == 0x808, 'UTF-8 name, sizes after'\n"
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
  // names and sizes after the entry, deflated, 1980-01-01 00:00, no CRC
  // or sizes yet.
  EXPECT_EQ(once.substr(0, 26), std::string("PK\x03\x04\x14\x00\x08\x08\x08\x00\x00\x00\x21\x00"
                                            "\0\0\0\0\0\0\0\0\0\0\0\0",
                                            26));
  // The end of the central directory: two entries.
  EXPECT_EQ(once.substr(once.size() - 22, 4), "PK\x05\x06");
  EXPECT_EQ(once.substr(once.size() - 14, 2), std::string("\x02\x00", 2));
}

// A container ZIP64 would need is refused, with the reason for the user:
// 65,535 entries are one too many for the plain directory, and a name
// longer than its 16-bit length.
TEST(ZipWriterTest, WhatNeedsZip64Fails) {
  struct Case {
    const char* what;
    std::vector<Part> parts;
    bool finished;
  };
  const Case cases[] = {
      {"65,534 entries", std::vector<Part>(0xFFFE, Part{"x", "1"}), true},
      {"65,535 entries", std::vector<Part>(0xFFFF, Part{"x", "1"}), false},
      {"a name of 65,535 bytes", {{std::string(0xFFFF, 'n'), "1"}}, true},
      {"a name of 65,536 bytes", {{std::string(0x10000, 'n'), "1"}}, false},
  };
  for (const Case& c : cases) {
    GatheredOutput out;
    ZipWriter zip(out);
    for (const Part& part : c.parts) {
      zip.BeginEntry(part.name);
      zip.Write(part.bytes);
    }
    EXPECT_EQ(zip.Finish(), c.finished) << c.what;
    EXPECT_EQ(zip.error(), c.finished ? "" : "belge çok büyük (4 GiB sınırı aşılıyor)") << c.what;
  }
}

// Every reservation of memory the writer (and the output in memory) makes
// fails in turn, alone and with all after it: the container is then either
// whole, byte for byte, or refused for want of memory, never a crash.
TEST(ZipWriterTest, MemoryThatFailsGivesTheContainerOrTheMemoryMessage) {
  const std::vector<Part> parts = {{"a.xml", std::string(100000, 'a')},
                                   {"b.bin", NoiseBytes(200000)}};
  auto write = [&parts](std::string& error) {
    GatheredOutput out;
    ZipWriter zip(out);
    for (const Part& part : parts) {
      zip.BeginEntry(part.name);
      zip.Write(part.bytes);
    }
    const bool finished = zip.Finish();
    error = !finished ? zip.error() : out.error();
    return finished && !out.failed() ? out.Text() : std::string();
  };
  std::string error;
  int64_t reservations = 0;
  std::string whole;
  {
    ScopedLargeMemoryFaults counting;
    whole = write(error);
    reservations = counting.this_thread_reservations();
  }
  ASSERT_FALSE(whole.empty());
  ASSERT_GE(reservations, 6) << "the buffers and zlib's own memory";
  for (int64_t from = 1; from <= reservations; ++from) {
    for (int64_t count : {int64_t{1}, INT64_MAX}) {
      LargeMemoryFaults plan;
      plan.this_thread = {from, count};
      ScopedLargeMemoryFaults faults(plan);
      const std::string bytes = write(error);
      SCOPED_TRACE("reservation " + std::to_string(from) + ", " + std::to_string(count));
      if (bytes.empty()) {
        EXPECT_EQ(error, "bellek yetmedi");
      } else {
        EXPECT_EQ(bytes, whole);
      }
    }
  }
}

}  // namespace
}  // namespace kavinta
