#include "records/record_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "os/large_memory.h"
#include "records/counted_sort.h"
#include "run/bar_cells.h"
#include "tests/harness.h"

namespace kavinta {
namespace {

bool ByteLess(const std::string& a, const std::string& b) {
  int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  return c != 0 ? c < 0 : a.size() < b.size();
}

// The sort as written with nested calls, over plain strings (a[0] unused).
void ReferenceSort(std::vector<std::string>& a, int32_t left, int32_t right,
                   std::vector<int64_t>& cells) {
  int32_t i = left;
  int32_t j = right;
  const std::string x = a[static_cast<size_t>((left + right) / 2)];
  do {
    while (ByteLess(a[static_cast<size_t>(i)], x)) ++i;
    while (ByteLess(x, a[static_cast<size_t>(j)])) --j;
    if (i <= j) {
      std::swap(a[static_cast<size_t>(i)], a[static_cast<size_t>(j)]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (left < j) ReferenceSort(a, left, j, cells);
  cells.push_back(i);
  if (i < right) ReferenceSort(a, i, right, cells);
}

RecordList ListOf(const std::vector<std::string>& records) {
  RecordList list(static_cast<int32_t>(records.size()));
  for (const std::string& r : records) EXPECT_TRUE(list.Append(r));
  return list;
}

std::vector<std::string> Contents(const RecordList& list) {
  std::vector<std::string> out;
  for (int32_t i = 1; i <= list.size(); ++i) out.push_back(list.ToString(i));
  return out;
}

std::string RandomRecord(std::mt19937& rng, const std::string& alphabet, int min_len, int max_len) {
  std::uniform_int_distribution<int> length(min_len, max_len);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::string s;
  for (int n = length(rng); n > 0; --n) s.push_back(alphabet[pick(rng)]);
  return s;
}

using Generator = std::function<std::vector<std::string>(std::mt19937&)>;

struct ListCase {
  const char* name;
  Generator make;
};

std::vector<std::string> Repeat(int n, const std::function<std::string()>& f) {
  std::vector<std::string> v;
  for (int k = 0; k < n; ++k) v.push_back(f());
  return v;
}

/// Lines of one to four words, each line's words followed by its location,
/// zero-padded and rising; `books` times from the first location.
std::vector<std::string> RisingLocations(std::mt19937& rng, int books) {
  std::vector<std::string> v;
  for (int book = 0; book < books; ++book) {
    for (int line = 1; line <= 300 / books; ++line) {
      char location[8];
      std::snprintf(location, sizeof location, " %04d", line);
      for (int k = 1 + static_cast<int>(rng() % 4); k > 0; --k) {
        v.push_back(RandomRecord(rng, "abz", 1, 6) + location);
      }
    }
  }
  return v;
}

// Lists that stress the places where comparing keys instead of bytes can go
// wrong: the split of a record into its word part and its rest part at the
// first byte at or below the space (0x00, 0x01, the tab and the space among
// them), word parts that are proper prefixes of others, high bytes, many
// distinct rests, keys of words alone and keys that widen when the first
// rest arrives, many equal records, and the 120-byte cut.
const std::vector<ListCase>& ListCases() {
  static const std::vector<ListCase> cases = {
      {"many equal",
       [](std::mt19937& rng) {
         return Repeat(500, [&] { return RandomRecord(rng, "ab", 2, 2); });
       }},
      {"all equal long",
       [](std::mt19937&) { return std::vector<std::string>(300, std::string(40, 'q')); }},
      {"sorted",
       [](std::mt19937& rng) {
         auto v = Repeat(400, [&] { return RandomRecord(rng, "abcz", 1, 30); });
         std::sort(v.begin(), v.end(), ByteLess);
         return v;
       }},
      {"reverse",
       [](std::mt19937& rng) {
         auto v = Repeat(400, [&] { return RandomRecord(rng, "abcz", 1, 30); });
         std::sort(v.begin(), v.end(), [](auto& a, auto& b) { return ByteLess(b, a); });
         return v;
       }},
      {"prefixes of one record",
       [](std::mt19937& rng) {
         // Ending inside the word part, at its space, and inside the rest.
         const std::string base = "ev 0101234567890abcdefghij" + std::string(60, 'x');
         return Repeat(400, [&] {
           return base.substr(0, std::uniform_int_distribution<size_t>(0, 40)(rng));
         });
       }},
      {"zero bytes",
       [](std::mt19937& rng) {
         return Repeat(600, [&] { return RandomRecord(rng, std::string("\0\0a", 3), 0, 34); });
       }},
      {"high bytes",
       [](std::mt19937& rng) {
         return Repeat(600, [&] { return RandomRecord(rng, "\x7F\x80\xFF\xE7 a", 0, 40); });
       }},
      {"long records",
       [](std::mt19937& rng) {
         // One word part; rest parts of up to 104 bytes, nearly all distinct.
         return Repeat(
             25'000, [&] { return std::string(16, 'k') + RandomRecord(rng, "\x01\xFE", 1, 104); });
       }},
      {"longer than 120, cut",
       [](std::mt19937& rng) {
         // Equal in the first 120 bytes only when the cut is made.
         return Repeat(300, [&] {
           return std::string(119, 'k') + RandomRecord(rng, "ab", 1, 1) +
                  RandomRecord(rng, "yz", 1, 9);
         });
       }},
      {"words alone, then words and locations",
       [](std::mt19937& rng) {
         auto v = Repeat(300, [&] { return RandomRecord(rng, "abz", 1, 6); });
         for (const std::string& r : Repeat(300, [&] { return RandomRecord(rng, "abz", 1, 6); })) {
           v.push_back(r + " " + std::to_string(rng() % 100));
         }
         return v;
       }},
      {"words and locations",
       [](std::mt19937& rng) {
         return Repeat(800, [&] {
           return RandomRecord(rng, "aeczzzzD@", 1, 22) + " " + RandomRecord(rng, "0123", 3, 4);
         });
       }},
      // Rest parts that arrive in byte order, as a text's locations do, and
      // that start again from the beginning halfway, as a second book's do.
      {"locations rising line by line", [](std::mt19937& rng) { return RisingLocations(rng, 1); }},
      {"locations rising, then from the start again",
       [](std::mt19937& rng) { return RisingLocations(rng, 2); }},
  };
  return cases;
}

// On one thread and on two, with every piece of the sort's work split; and
// by partition steps where the memory for counting cannot be had again for
// a second sort.
TEST(RecordListTest, SortGivesByteOrder) {
  for (int threads : {1, 2}) {
    ScopedThreading threading(threads, kSplitAll);
    std::mt19937 rng(7);
    for (const ListCase& c : ListCases()) {
      std::vector<std::string> records = c.make(rng);
      RecordList list = ListOf(records);
      list.Sort(1, list.size(), nullptr);
      for (std::string& r : records) r.resize(std::min<size_t>(r.size(), RecordList::kMaxRecord));
      std::sort(records.begin(), records.end(), ByteLess);
      EXPECT_EQ(Contents(list), records) << c.name << ", " << threads << " threads";
    }
  }
  std::mt19937 rng(8);
  for (const ListCase& c : ListCases()) {
    std::vector<std::string> records = c.make(rng);
    RecordList list(2 * static_cast<int32_t>(records.size()));
    for (const std::string& r : records) list.Append(r);
    list.Sort(1, list.size(), nullptr);
    std::reverse(records.begin(), records.end());
    for (const std::string& r : records) list.Append(r);
    LargeMemoryFaults plan;
    plan.this_thread.from = 1;
    ScopedLargeMemoryFaults faults(plan);
    list.Sort(1, list.size(), nullptr);
    const std::vector<std::string> once = records;
    records.insert(records.end(), once.begin(), once.end());
    for (std::string& r : records) r.resize(std::min<size_t>(r.size(), RecordList::kMaxRecord));
    std::sort(records.begin(), records.end(), ByteLess);
    EXPECT_EQ(Contents(list), records) << c.name << ", without memory for the second sort";
  }
}

// Keys whose rests rise are sorted by word alone; the test that tells them
// looks at two halves, so a fall anywhere, the middle included, is seen.
TEST(RecordListTest, RestsRiseUnlessOneFallsAnywhere) {
  for (int threads : {1, 2}) {
    ScopedThreading threading(threads, kSplitAll);
    for (int32_t n : {0, 1, 2, 3, 8, 9}) {
      std::vector<uint64_t> keys;
      // Falling words, and rests from 1 on, each twice.
      for (int32_t k = 0; k < n; ++k) keys.push_back(uint64_t(n - k) << 32 | uint32_t(1 + k / 2));
      EXPECT_TRUE(RestsRise(keys.data(), n)) << n;
      for (int32_t at = 1; at < n; ++at) {
        std::vector<uint64_t> fallen = keys;
        fallen[at] = fallen[at] >> 32 << 32 | (static_cast<uint32_t>(fallen[at - 1]) - 1);
        EXPECT_FALSE(RestsRise(fallen.data(), n)) << n << " keys, a fall at " << at;
      }
    }
  }
}

// A list whose locations rise is sorted by word alone, and by partition
// steps where the memory for that cannot be had: here a list of one word,
// whose rests still rise once sorted, sorted again after its sort gave that
// memory back and a record like its last was appended.
TEST(RecordListTest, AListWhoseRestsRiseIsSortedWithOrWithoutTheRoomForIt) {
  for (int threads : {1, 2}) {
    ScopedThreading threading(threads, kSplitAll);
    std::vector<std::string> records;
    for (int line = 1; line <= 400; ++line) {
      char record[16];
      std::snprintf(record, sizeof record, "ev %04d", line / 3);
      records.push_back(record);
    }
    RecordList list = ListOf(records);
    list.Sort(1, list.size(), nullptr);
    EXPECT_EQ(Contents(list), records) << threads << " threads";
    RecordList again(2 * static_cast<int32_t>(records.size()));
    for (const std::string& r : records) again.Append(r);
    again.Sort(1, again.size(), nullptr);
    records.push_back(records.back());
    again.Append(records.back());
    LargeMemoryFaults plan;
    plan.this_thread.from = 0;
    ScopedLargeMemoryFaults faults(plan);
    again.Sort(1, again.size(), nullptr);
    EXPECT_EQ(Contents(again), records) << threads << " threads, without the memory";
  }
}

/// The offsets of the progress bar that cells show, in order: the cell of
/// position i draws offset i * 50 div n, at most 48, and a cell at the
/// offset drawn last changes nothing.
std::vector<int> ShownOffsets(const std::vector<int64_t>& cells, int32_t n) {
  std::vector<int> shown;
  for (int64_t i : cells) {
    const int m = BarOffset(i, n);
    if (shown.empty() || shown.back() != m) shown.push_back(m);
  }
  return shown;
}

/// The nested sort's cells for sorting positions lo..hi of `records`.
std::vector<int64_t> ReferenceCells(std::vector<std::string> records, int32_t lo, int32_t hi) {
  for (std::string& r : records) r.resize(std::min<size_t>(r.size(), RecordList::kMaxRecord));
  records.insert(records.begin(), "");
  std::vector<int64_t> cells;
  ReferenceSort(records, lo, hi, cells);
  return cells;
}

// The whole list may be sorted another way than by partition steps, as
// long as its cells show the bar's offsets the partition steps would show,
// in the same order.
TEST(RecordListTest, TheWholeListsCellsShowTheOffsetsOfThePartitionSteps) {
  std::mt19937 rng(11);
  for (const ListCase& c : ListCases()) {
    std::vector<std::string> records = c.make(rng);
    RecordList list = ListOf(records);
    SortCellLog progress(list.size());
    list.Sort(1, list.size(), &progress);
    const int32_t n = list.size();
    EXPECT_EQ(ShownOffsets(progress.cells(), n), ShownOffsets(ReferenceCells(records, 1, n), n))
        << c.name;
    EXPECT_TRUE(std::is_sorted(progress.cells().begin(), progress.cells().end())) << c.name;
  }
}

// A part of a list is sorted by the partition steps themselves: a cell at
// each, where the nested sort has it.
TEST(RecordListTest, APartOfTheListTellsTheCellOfEveryPartitionStep) {
  std::mt19937 rng(13);
  for (const ListCase& c : ListCases()) {
    std::vector<std::string> records = c.make(rng);
    RecordList list = ListOf(records);
    const int32_t lo = 2, hi = list.size() - 1;
    SortCellLog progress(list.size());
    list.Sort(lo, hi, &progress);
    EXPECT_EQ(progress.cells(), ReferenceCells(records, lo, hi)) << c.name;

    std::vector<std::string> want = records;
    for (std::string& r : want) r.resize(std::min<size_t>(r.size(), RecordList::kMaxRecord));
    std::sort(want.begin() + 1, want.end() - 1, ByteLess);
    EXPECT_EQ(Contents(list), want) << c.name;
  }
}

// Many short lists of many sizes, most records equal to others: the scans
// stop often and meet in every possible place.
TEST(RecordListTest, TheCellsShowTheOffsetsOfThePartitionStepsAtEverySize) {
  std::mt19937 rng(5);
  for (int n = 1; n <= 700; n += 3) {
    const char* alphabet = n % 2 == 0 ? "ab" : "abcdefgh";
    std::vector<std::string> records =
        Repeat(n, [&] { return RandomRecord(rng, alphabet, 1, n % 5 == 0 ? 24 : 3); });
    RecordList list = ListOf(records);
    SortCellLog progress(list.size());
    list.Sort(1, list.size(), &progress);
    ASSERT_EQ(ShownOffsets(progress.cells(), n), ShownOffsets(ReferenceCells(records, 1, n), n))
        << "n = " << n;
    std::sort(records.begin(), records.end(), ByteLess);
    ASSERT_EQ(Contents(list), records) << "n = " << n;
  }
}

std::string PartString(RecordList::Bytes b) {
  return std::string(reinterpret_cast<const char*>(b.data), static_cast<size_t>(b.size));
}

// What the writers walk: every record as its word part (before the first
// byte at or below the space) and rest part, ids that are equal exactly for
// equal parts, and the runs of equal records.
// The same of a list joined from two (AppendList), cut anywhere, and then
// appended to: it sorts into the same records with the same ids as the
// list made at once.
// The join takes the second list's keys by moving their pages where the
// system can, and copies them where it cannot (or a test refuses it).
TEST(RecordListTest, PartsIdsAndRunsDescribeEachRecord) {
  std::mt19937 rng(17);
  for (const ListCase& c : ListCases()) {
    std::vector<std::string> records = c.make(rng);
    const size_t cut = rng() % (records.size() + 1);
    const int32_t capacity = static_cast<int32_t>(records.size()) + 2;
    RecordList joined(capacity);
    RecordList second(capacity);
    for (size_t k = 0; k < records.size(); ++k) (k < cut ? joined : second).Append(records[k]);
    LargeMemoryFaults copied;
    copied.refuse_moves = rng() % 2 == 0;
    {
      ScopedLargeMemoryFaults faults(copied);
      ASSERT_TRUE(joined.AppendList(second));
    }
    EXPECT_EQ(second.size(), 0);
    // A part the second list brought, and one new to both.
    for (const std::string& more :
         {records.empty() ? std::string("a 1") : records.back(), std::string("zz 99")}) {
      records.push_back(more);
      ASSERT_TRUE(joined.Append(more)) << c.name;
    }
    RecordList list = ListOf(records);
    ASSERT_EQ(Contents(joined), Contents(list)) << c.name;
    list.Sort(1, list.size(), nullptr);
    joined.Sort(1, joined.size(), nullptr);
    const std::vector<std::string> contents = Contents(list);
    ASSERT_EQ(Contents(joined), contents) << c.name;
    for (int32_t i = 1; i <= list.size(); ++i) {
      ASSERT_EQ(joined.WordId(i), list.WordId(i)) << c.name << " " << i;
      ASSERT_EQ(joined.RestId(i), list.RestId(i)) << c.name << " " << i;
    }
    EXPECT_EQ(joined.rest_count(), list.rest_count()) << c.name;
    std::map<std::string, uint32_t> word_ids, rest_ids;
    for (int32_t i = 1; i <= list.size(); ++i) {
      const std::string& record = contents[static_cast<size_t>(i - 1)];
      const size_t split = static_cast<size_t>(
          std::find_if(record.begin(), record.end(),
                       [](char ch) { return static_cast<uint8_t>(ch) <= ' '; }) -
          record.begin());
      const std::string word = PartString(list.WordPart(i));
      const std::string rest = PartString(list.RestPart(i));
      ASSERT_EQ(word, record.substr(0, split)) << c.name << " " << i;
      ASSERT_EQ(rest, record.substr(split)) << c.name << " " << i;
      ASSERT_EQ(word_ids.emplace(word, list.WordId(i)).first->second, list.WordId(i)) << c.name;
      ASSERT_EQ(rest_ids.emplace(rest, list.RestId(i)).first->second, list.RestId(i)) << c.name;
      if (rest.empty()) {
        ASSERT_EQ(list.RestId(i), 0u) << c.name;
      }
      int32_t run = 1;
      while (i + run <= list.size() && contents[static_cast<size_t>(i - 1 + run)] == record) ++run;
      ASSERT_EQ(list.RunLength(i), run) << c.name << " " << i;
    }
    // Distinct parts, distinct ids; after a sort, in the byte order of the
    // parts (std::map orders strings by unsigned bytes).
    for (const auto* ids : {&word_ids, &rest_ids}) {
      std::vector<uint32_t> in_order;
      for (const auto& entry : *ids) in_order.push_back(entry.second);
      EXPECT_TRUE(std::adjacent_find(in_order.begin(), in_order.end(),
                                     std::greater_equal<uint32_t>()) == in_order.end())
          << c.name;
    }
  }
}

// A batch is appended as its records one by one would be, also when the
// list fills in its middle, and with any mix of records with and without
// rest parts.
TEST(RecordListTest, ABatchIsAppendedAsItsRecordsOneByOne) {
  std::mt19937 rng(19);
  const char* alphabets[] = {"abz", "ab z", "a\x01 \xE7"};
  for (int32_t capacity : {5, 16, 37, 1000}) {
    for (const char* alphabet : alphabets) {
      RecordList one_by_one(capacity), batched(capacity);
      RecordBatch batch;
      std::vector<bool> taken;
      for (int k = 0; k < 300; ++k) {
        const std::string r = RandomRecord(rng, alphabet, 0, k % 7 == 0 ? 130 : 9);
        taken.push_back(one_by_one.Append(r));
        const int n = static_cast<int>(r.size());
        std::memcpy(batch.Next(), r.data(), static_cast<size_t>(std::min(n, ByteString::kMax)));
        batch.Add(n);
        if (batch.size() == RecordBatch::kRecords || k % 11 == 0) {
          const int in_batch = batch.size();
          const int before = batched.size();
          const int stored = batched.Append(batch);
          EXPECT_EQ(batch.size(), 0);
          EXPECT_EQ(stored, batched.size() - before);
          EXPECT_EQ(stored,
                    static_cast<int>(std::count(taken.end() - in_batch, taken.end(), true)));
        }
      }
      batched.Append(batch);
      EXPECT_EQ(Contents(batched), Contents(one_by_one)) << capacity << " " << alphabet;
      EXPECT_EQ(batched.refused(), one_by_one.refused());
    }
  }
}

// Records appended after a sort are looked up among the renumbered values,
// and a further sort orders them all.
TEST(RecordListTest, RecordsAppendedAfterASortAreSortedByTheNextOne) {
  std::mt19937 rng(23);
  for (int32_t first : {3, 150, 400}) {
    std::vector<std::string> records = Repeat(first, [&] {
      return RandomRecord(rng, "abc", 1, 3) + " " + RandomRecord(rng, "01", 1, 2);
    });
    RecordList list(2 * first + 10);
    for (const std::string& r : records) ASSERT_TRUE(list.Append(r));
    list.Sort(1, list.size(), nullptr);
    for (const std::string& r : Repeat(first, [&] { return RandomRecord(rng, "abcd", 0, 4); })) {
      ASSERT_TRUE(list.Append(r));
      records.push_back(r);
    }
    list.Sort(1, list.size(), nullptr);
    std::sort(records.begin(), records.end(), ByteLess);
    EXPECT_EQ(Contents(list), records) << first;
  }
}

TEST(RecordListTest, OneRecordDrawsOneCellPastIt) {
  RecordList list(5);
  list.Append("ev 012");
  SortCellLog progress(list.size());
  list.Sort(1, 1, &progress);
  EXPECT_EQ(progress.cells(), std::vector<int64_t>{2});
  EXPECT_EQ(list.ToString(1), "ev 012");
}

TEST(RecordListTest, SortTouchesOnlyItsRange) {
  const std::vector<std::string> records = {"j", "i", "h", "g", "f", "e", "d", "c", "b", "a"};
  RecordList list = ListOf(records);
  SortCellLog progress(list.size());
  list.Sort(3, 7, &progress);
  EXPECT_EQ(Contents(list),
            (std::vector<std::string>{"j", "i", "d", "e", "f", "g", "h", "c", "b", "a"}));

  std::vector<std::string> ref = records;
  ref.insert(ref.begin(), "");
  std::vector<int64_t> ref_cells;
  ReferenceSort(ref, 3, 7, ref_cells);
  EXPECT_EQ(progress.cells(), ref_cells);
}

TEST(RecordListTest, AppendCutsAt120AndStopsWhenFull) {
  RecordList list(3);
  const std::string long_record = std::string(100, 'a') + std::string(30, 'b');
  EXPECT_TRUE(list.Append(long_record));
  EXPECT_TRUE(list.Append(std::string_view("x\0y", 3)));
  EXPECT_TRUE(list.Append(""));
  EXPECT_TRUE(list.full());
  EXPECT_FALSE(list.refused());
  EXPECT_FALSE(list.Append("more"));
  EXPECT_TRUE(list.refused());
  EXPECT_FALSE(list.out_of_memory());
  EXPECT_EQ(list.size(), 3);

  EXPECT_EQ(list.ToString(1), long_record.substr(0, 120));
  EXPECT_EQ(list.ToString(2), std::string("x\0y", 3));
  EXPECT_EQ(list.ToString(3), "");

  uint8_t raw[RecordList::kMaxRecord];
  ASSERT_EQ(list.Get(1, raw), 120);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(raw), 120), long_record.substr(0, 120));
  ByteString b("junk");
  list.Get(2, b);
  EXPECT_EQ(b.str(), std::string("x\0y", 3));
}

// When the system refuses a reservation, at the first record, at the first
// record with a rest part (the keys widen), at a record that makes the keys
// grow, or at the join of another list, the list takes no further record,
// says that it is out of memory and not that it is full, and keeps what it
// took.
TEST(RecordListTest, AReservationTheSystemRefusesLeavesTheListOutOfMemory) {
  struct Case {
    const char* what;
    std::vector<std::string> before;  // appended before the reservations fail
    std::string refused;              // the record whose reservation fails
    bool join = false;                // a list of `refused` is joined instead
  } cases[] = {
      {"at the first record", {}, "ev"},
      {"at the first record with a rest part", {"ev", "su"}, "ev 1"},
      {"where the keys grow: a word already known, again and again", {"ev"}, "ev"},
      {"at a join", {"ev 1", "su 2"}, "gel 3", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordList list;
    for (const std::string& r : c.before) ASSERT_TRUE(list.Append(r));
    RecordList other;
    other.Append(c.refused);
    {
      LargeMemoryFaults plan;
      plan.this_thread.from = 1;
      ScopedLargeMemoryFaults faults(plan);
      std::vector<std::string> kept = c.before;
      if (c.join) {
        EXPECT_FALSE(list.AppendList(other));
      } else {
        // Records that need no new memory are taken until one does.
        while (list.Append(c.refused)) kept.push_back(c.refused);
      }
      EXPECT_GT(faults.failed(), 0);
      EXPECT_TRUE(list.out_of_memory());
      EXPECT_FALSE(list.refused());
      EXPECT_FALSE(list.full());
      ASSERT_EQ(list.size(), static_cast<int32_t>(kept.size()));
      EXPECT_TRUE(Contents(list) == kept);
    }
    // Memory would do now, but a run must not go on with part of its words.
    EXPECT_FALSE(list.Append("su"));
  }
}

TEST(RecordListTest, MemoryGrowsWithTheRecordsNotTheCapacity) {
  RecordList list;  // room for 5,000,000
  EXPECT_EQ(list.MemoryBytes(), 0u);
  for (int k = 0; k < 1000; ++k) list.Append("kelime 0012");
  EXPECT_LT(list.MemoryBytes(), size_t{100'000});
}

}  // namespace
}  // namespace kavinta
