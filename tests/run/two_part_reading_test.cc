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

/// Every piece of work split, and any piece of a part taken by the thread
/// done first.
constexpr SplitSizes kSplitAllTakingAny = {1, 1, 1, 1, 1};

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
    struct Reservations {
      int64_t this_thread = 0, other_threads = 0;
    };
    auto read = [&](bool in_parts, LargeMemoryFaults plan = {},
                    Reservations* reservations = nullptr, PartReading* parts = nullptr) {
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
        ScopedThreading threading(2, kSplitAllTakingAny);
        ScopedLargeMemoryFaults faults(plan);
        r.ok =
            ReadLinesInParts(input.get(), SinksOf(program, ReadingOf(program, Alphabet::BuiltIn())),
                             records, input->Size(), r.bytes_read, progress, parts);
        if (reservations != nullptr) {
          *reservations = {faults.this_thread_reservations(), faults.other_thread_reservations()};
        }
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
    // As the threads come, and with either thread done long before the
    // other, which then loses the far half of its part to it.
    const ReadingRace races[] = {ReadingRace::kAsTheyCome, ReadingRace::kFirstPartFirst,
                                 ReadingRace::kSecondPartFirst};
    for (ReadingRace race : races) {
      const std::string what =
          "round " + std::to_string(round) + ", race " + std::to_string(static_cast<int>(race)) +
          ", capacity " + std::to_string(capacity) + " of " + std::to_string(words) +
          " words, read error at " + std::to_string(fail_at) + (utf8 ? ", UTF-8" : "");
      Reservations reservations;
      PartReading parts{race};
      const Reading two = read(true, {}, &reservations, &parts);
      ASSERT_EQ(two, one) << what;
      if (race == ReadingRace::kAsTheyCome) continue;
      if (round % 5 != 0) continue;
      // Where a list read on the second thread gets no memory, the text is
      // read again on one thread.
      LargeMemoryFaults starved_second;
      starved_second.other_threads.from = 1;
      PartReading starved{race};
      ASSERT_EQ(read(true, starved_second, nullptr, &starved), one) << what << ", second starved";
      // So it is where the list the second thread reads last does (the
      // piece it took from the first part, where it took one).
      if (race == ReadingRace::kSecondPartFirst && reservations.other_threads > 0) {
        LargeMemoryFaults starved_last;
        starved_last.other_threads = {reservations.other_threads, 1};
        PartReading last{race};
        ASSERT_EQ(read(true, starved_last, nullptr, &last), one) << what << ", piece starved";
      }
      // So it is where the lists cannot be joined for memory: where they
      // join (the whole text is read, no record refused), the last join
      // makes the reading's last reservation.
      if (fail_at >= 0 || capacity < words || round % 3 == 0 || parts.lists == 1) continue;
      LargeMemoryFaults failed_join;
      failed_join.this_thread = {reservations.this_thread, 1};
      PartReading failed{race};
      ASSERT_EQ(read(true, failed_join, nullptr, &failed), one) << what << ", no memory to join";
    }
  }
}

// With one thread done before the other starts, it takes the far half of
// the other's part into a third list, which joins in its place: after the
// first part's records where the second thread took it, after the second
// part's where the first did. On one thread the text is read as one.
TEST(TwoPartReadingTest, TheThreadDoneFirstTakesTheFarHalfOfTheOthersPart) {
  std::string text;
  for (int line = 0; line < 400; ++line) {
    text += std::to_string(line) + " w" + std::to_string(line % 37) + " x" +
            std::to_string(line % 11) + "\r\n";
  }
  const Program& program = kIndexProgram;
  auto read = [&](int threads, ReadingRace race, int* lists) {
    MemoryFileSystem memory;
    memory.files["x.txt"] = text;
    OpenStatus status;
    std::unique_ptr<InputFile> input = memory.OpenRead("x.txt", &status);
    RecordList records(100'000);
    StepLog progress;
    int64_t bytes_read = 0;
    PartReading parts{race};
    ScopedThreading threading(threads, kSplitAllTakingAny);
    EXPECT_TRUE(ReadLinesInParts(input.get(),
                                 SinksOf(program, ReadingOf(program, Alphabet::BuiltIn())), records,
                                 input->Size(), bytes_read, progress, &parts));
    EXPECT_EQ(bytes_read, static_cast<int64_t>(text.size()) - 400);  // CR LF counts one
    *lists = parts.lists;
    std::vector<std::string> all;
    for (int32_t i = 1; i <= records.size(); ++i) all.push_back(records.ToString(i));
    return all;
  };
  int lists = 0;
  const std::vector<std::string> one = read(1, ReadingRace::kAsTheyCome, &lists);
  EXPECT_EQ(lists, 1);
  ASSERT_EQ(one.size(), 800u);  // each line: a location, then two words
  for (ReadingRace race : {ReadingRace::kFirstPartFirst, ReadingRace::kSecondPartFirst}) {
    EXPECT_EQ(read(2, race, &lists), one) << static_cast<int>(race);
    EXPECT_EQ(lists, 3) << static_cast<int>(race);
  }
}

}  // namespace
}  // namespace kavinta
