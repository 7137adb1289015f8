// Reading a text in two parts at once, on two threads, against one reading
// of the same text on one.
#include "run/two_part_reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "freq/kavinta20a.h"
#include "index/kavinta23.h"
#include "os/large_memory.h"
#include "run/input_encoding.h"
#include "run/reading_loop.h"
#include "tests/harness.h"
#include "words/text_encoding.h"

namespace kavinta {
namespace {

struct Reading {
  bool ok;
  int64_t bytes_read;
  int64_t last_step;
  bool refused, out_of_memory;
  std::vector<std::string> records;
  bool operator==(const Reading&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Reading& r) {
  return os << "ok " << r.ok << ", bytes " << r.bytes_read << ", last step " << r.last_step
            << ", refused " << r.refused << ", " << r.records.size() << " records";
}

/// Text of `lines` lines of words from a few letters, with every kind of
/// line end, blank lines, and now and then the end-of-text byte.
std::string RandomText(std::mt19937& rng, int lines, bool with_end_byte) {
  const char* ends[] = {"\n", "\r\n", "\r", "\n\r"};
  std::string text;
  for (int line = 0; line < lines; ++line) {
    if (rng() % 8 != 0) text += std::to_string(rng() % 40) + " ";  // a location
    for (int w = static_cast<int>(rng() % 6); w > 0; --w) {
      text += std::string(1 + rng() % 3, "abc\xFD"[rng() % 4]);
      text += rng() % 5 == 0 ? "\t" : " ";
    }
    if (with_end_byte && rng() % 90 == 0) text += '\x1A';
    text += ends[rng() % 4];
  }
  return text;
}

// Reading a file in two parts at once leaves exactly what one reading
// leaves: the records in order, the count of bytes, the last progress
// step, whether a record was refused, and the outcome; with lists that
// overflow or fill exactly, the end-of-text byte in either half, read
// errors anywhere, and texts in UTF-8 (read as the run reads them).
TEST(TwoPartReadingTest, ReadingInTwoPartsLeavesWhatOneReadingLeaves) {
  std::mt19937 rng(41);
  const Program* programs[] = {&kIndexProgram, &kFrequencyProgram};
  for (int round = 0; round < 300; ++round) {
    const Program& program = *programs[round % 2];
    const std::string windows1254 =
        RandomText(rng, 1 + static_cast<int>(rng() % 60), round % 3 == 0);
    // Every fourth text in UTF-8, now and then with a byte order mark: it
    // gives the same Windows-1254 bytes, and so the same words.
    const bool utf8 = round % 4 == 1;
    std::string text = windows1254;
    if (utf8) {
      text = rng() % 2 == 0 ? "\xEF\xBB\xBF" : "";
      AppendWindows1254AsUtf8(reinterpret_cast<const uint8_t*>(windows1254.data()),
                              windows1254.size(), text);
    }
    // The words the text holds, by a reading with room for all.
    int32_t words = 0;
    {
      RecordList all(100'000);
      std::unique_ptr<LineSink> sink =
          program.make_line_sink(all, ReadingOf(program, Alphabet::BuiltIn()));
      StringInput input(windows1254);
      StepLog progress;
      int64_t bytes_read = 0;
      ReadLines(&input, *sink, all, input.Size(), bytes_read, progress);
      sink.reset();
      words = all.size();
    }
    const int32_t capacities[] = {100'000, words, std::max(1, words - 1), std::max(1, words / 2),
                                  words + 1};
    const int32_t capacity = capacities[rng() % 5];
    const long fail_at =
        !utf8 && rng() % 4 == 0 ? static_cast<long>(rng() % (text.size() + 1)) : -1;
    auto read = [&](bool in_parts, LargeMemoryFaults plan = {}, int64_t* reservations = nullptr) {
      MemoryFileSystem memory;
      memory.files["x.txt"] = text;
      memory.read_chunk = 1 + rng() % 64;
      FaultFileSystem fs(memory);
      if (fail_at >= 0) fs.Fail("x.txt", Fault::kRead, fail_at);
      OpenStatus status;
      std::unique_ptr<InputFile> input = fs.OpenRead("x.txt", &status);
      StepLog progress;
      if (utf8) {
        NoProgress quiet;
        input = DecodeInput(std::move(input), quiet).input;
      }
      RecordList records(capacity);
      Reading r{};
      if (in_parts) {
        ScopedThreading threading(2, kSplitAll);
        ScopedLargeMemoryFaults faults(plan);
        r.ok =
            ReadLinesInParts(input.get(), SinksOf(program, ReadingOf(program, Alphabet::BuiltIn())),
                             records, input->Size(), r.bytes_read, progress);
        if (reservations != nullptr) *reservations = faults.this_thread_reservations();
      } else {
        std::unique_ptr<LineSink> sink =
            program.make_line_sink(records, ReadingOf(program, Alphabet::BuiltIn()));
        r.ok = ReadLines(input.get(), *sink, records, input->Size(), r.bytes_read, progress);
        sink.reset();  // hands over its last records
      }
      r.last_step = progress.done.empty() ? 0 : progress.done.back();
      r.refused = records.refused();
      r.out_of_memory = records.out_of_memory();
      for (int32_t i = 1; i <= records.size(); ++i) r.records.push_back(records.ToString(i));
      return r;
    };
    const Reading one = read(false);
    int64_t reservations = 0;
    const Reading two = read(true, {}, &reservations);
    ASSERT_EQ(two, one) << "round " << round << ", capacity " << capacity << " of " << words
                        << " words, read error at " << fail_at << (utf8 ? ", UTF-8" : "");
    if (round % 5 != 0) continue;
    // Where the second part's list gets no memory, the text is read again
    // on one thread.
    LargeMemoryFaults starved_second;
    starved_second.other_threads.from = 1;
    ASSERT_EQ(read(true, starved_second), one) << "round " << round << ", second part starved";
    // So it is where the two lists cannot be joined for memory: where the
    // parts join (the whole text is read, no record refused), the join
    // makes the reading's last reservation.
    if (fail_at >= 0 || capacity < words || round % 3 == 0) continue;
    LargeMemoryFaults failed_join;
    failed_join.this_thread = {reservations, 1};
    ASSERT_EQ(read(true, failed_join), one) << "round " << round << ", no memory to join";
  }
}

}  // namespace
}  // namespace kavinta
