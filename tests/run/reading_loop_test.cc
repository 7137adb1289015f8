// The reading loop both programs share, with a line sink that only notes
// what it is given: lines whole however the reads cut them, the count of
// bytes read, the progress steps and ticks, and what a read error means.
#include "run/reading_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/harness.h"

namespace kavinta {
namespace {

/// Notes each line; a line that is not empty becomes a record.
class LineLog : public LineSink {
 public:
  explicit LineLog(RecordList& records) : records_(records) {}
  void Take(const uint8_t* bytes, size_t n) override {
    EXPECT_GT(n, 0u);
    const std::string piece(reinterpret_cast<const char*>(bytes), n);
    EXPECT_EQ(piece.find_first_of("\r\n\x1A"), std::string::npos) << "a line end in a piece";
    line_ += piece;
  }
  void LineEnd() override {
    lines.push_back(line_);
    if (!line_.empty()) records_.Append(line_);
    line_.clear();
  }
  int64_t records_made() const override { return records_.size(); }
  std::vector<std::string> lines;

 private:
  RecordList& records_;
  std::string line_;
};

using Strings = std::vector<std::string>;

TEST(ReadingLoopTest, LinesArriveWholeHoweverTheReadsCutThem) {
  const std::string long_line(600 << 10, 'k');  // longer than two of the loop's blocks
  const struct {
    const char* what;
    std::string input;
    Strings lines;
    int64_t bytes_read;  // every byte read and one per line end passed
  } cases[] = {
      {"empty", "", {}, 0},
      {"LF, CR LF, CR and none", "a\nb\r\nc\rd", {"a", "b", "c", "d"}, 8},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}, 5},
      {"empty lines", "\r\n\r\n", {"", ""}, 2},
      {"0x1A ends the input and its line",
       "ab\x1A"
       "cd\r\n",
       {"ab"},
       3},
      {"0x1A at a line start",
       "ab\r\n\x1A"
       "cd",
       {"ab"},
       3},
      {"0x1A first",
       "\x1A"
       "ab",
       {},
       0},
      {"a long line without a line end",
       long_line,
       {long_line},
       static_cast<int64_t>(long_line.size()) + 1},
      {"control bytes stay in their line",
       std::string("a\0b\tc\x1B", 6),
       {std::string("a\0b\tc\x1B", 6)},
       7},
  };
  for (const auto& c : cases) {
    for (size_t chunk : {size_t{1}, size_t{2}, size_t{3}, size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.what) + ", reads of " + std::to_string(chunk));
      RecordList records(100);
      LineLog sink(records);
      StringInput input(c.input, chunk);
      StepLog progress;
      int64_t bytes_read = 0;
      EXPECT_TRUE(ReadLines(&input, sink, records, input.Size(), bytes_read, progress));
      EXPECT_EQ(sink.lines, c.lines);
      EXPECT_EQ(bytes_read, c.bytes_read);
    }
  }
}

TEST(ReadingLoopTest, AProgressStepFollowsEachLineAndATickEachRead) {
  RecordList records(100);
  LineLog sink(records);
  StringInput input("ab\ncd\r\nef", 4);  // reads "ab\nc", "d\r\ne", "f"
  StepLog progress;
  int64_t bytes_read = 0;
  EXPECT_TRUE(ReadLines(&input, sink, records, input.Size(), bytes_read, progress));
  EXPECT_EQ(progress.done, (std::vector<int64_t>{3, 6, 9}));
  EXPECT_EQ(progress.total, 9);
  EXPECT_EQ(progress.ticks, 3);
}

TEST(ReadingLoopTest, AnInputThatDidNotOpenHasNoLines) {
  RecordList records(100);
  LineLog sink(records);
  StepLog progress;
  int64_t bytes_read = 0;
  EXPECT_TRUE(ReadLines(nullptr, sink, records, -1, bytes_read, progress));
  EXPECT_TRUE(sink.lines.empty());
  EXPECT_EQ(bytes_read, 0);
  EXPECT_TRUE(progress.done.empty());
}

// A read error fails the reading, unless the list was already full at the
// start of the line being read: then the rest of the input could only have
// told whether a word was dropped.
TEST(ReadingLoopTest, AReadErrorFailsTheReadingUnlessTheListWasFull) {
  const struct {
    int32_t capacity;
    bool ok;
    int64_t bytes_read;  // a full list counts nothing more
  } cases[] = {{1, true, 2}, {2, false, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.capacity);
    MemoryFileSystem memory;
    memory.files["x.txt"] = "a\nb\nc\n";
    FaultFileSystem fs(memory);
    fs.Fail("x.txt", Fault::kRead, 3);  // "a\nb", then the error
    OpenStatus status;
    std::unique_ptr<InputFile> input = fs.OpenRead("x.txt", &status);
    RecordList records(c.capacity);
    LineLog sink(records);
    StepLog progress;
    int64_t bytes_read = 0;
    EXPECT_EQ(ReadLines(input.get(), sink, records, input->Size(), bytes_read, progress), c.ok);
    EXPECT_EQ(sink.lines, Strings{"a"});
    EXPECT_EQ(bytes_read, c.bytes_read);
    EXPECT_FALSE(records.refused());
  }
}

/// What a reading left behind, to compare two ways of reading.
}  // namespace
}  // namespace kavinta
