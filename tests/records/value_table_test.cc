#include "records/value_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "os/large_memory.h"
#include "tests/harness.h"

namespace kavinta {
namespace {

int32_t Intern(ValueTable& table, const std::string& value) {
  return table.Intern(reinterpret_cast<const uint8_t*>(value.data()),
                      static_cast<int>(value.size()));
}

std::string ValueOf(const ValueTable& table, int32_t id) {
  return std::string(reinterpret_cast<const char*>(table.Data(id)),
                     static_cast<size_t>(table.Length(id)));
}

bool ByteLess(const std::string& a, const std::string& b) {
  int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
  return c != 0 ? c < 0 : a.size() < b.size();
}

/// Renumbers the table and returns the new id of each old id.
std::vector<uint32_t> Renumber(ValueTable& table) {
  const uint32_t* map = table.BeginRenumber();
  std::vector<uint32_t> new_ids(map, map + table.size());
  table.EndRenumber();
  return new_ids;
}

// Values that a table keeping whole 8-byte words can confuse: lengths on
// both sides of a word's end, zero bytes against the zeros that pad a word,
// high bytes, the empty value and the longest.
std::vector<std::string> TrickyValues() {
  std::vector<std::string> values = {"",
                                     std::string(1, '\0'),
                                     std::string(2, '\0'),
                                     "a",
                                     std::string("a\0", 2),
                                     "\xFF",
                                     "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF",
                                     std::string(120, 'z'),
                                     std::string(119, 'z')};
  for (int n : {6, 7, 8, 9, 15, 16, 17, 23, 24, 25, 63, 64, 65, 118}) {
    values.push_back(std::string(static_cast<size_t>(n), 'k'));
    values.push_back(std::string(static_cast<size_t>(n - 1), 'k') + '\0');
    values.push_back(std::string(static_cast<size_t>(n - 1), 'k') + '\x80');
  }
  return values;
}

TEST(ValueTableTest, EqualValuesShareAnIdAndDistinctOnesDoNot) {
  ValueTable table(1000);
  const std::vector<std::string> values = TrickyValues();
  std::vector<int32_t> ids;
  for (const std::string& v : values) ids.push_back(Intern(table, v));
  ASSERT_EQ(table.size(), static_cast<int32_t>(values.size()));
  EXPECT_EQ(table.longest(), ValueTable::kMaxLength);
  for (size_t k = 0; k < values.size(); ++k) {
    EXPECT_EQ(ids[k], static_cast<int32_t>(k)) << "ids in order of arrival";
    EXPECT_EQ(ValueOf(table, ids[k]), values[k]);
    // Again, in reverse order: every value is found, none added.
    const size_t back = values.size() - 1 - k;
    EXPECT_EQ(Intern(table, values[back]), ids[back]);
  }
  EXPECT_EQ(table.size(), static_cast<int32_t>(values.size()));
}

TEST(ValueTableTest, ALongerValueIsCutAt120Bytes) {
  ValueTable table(10);
  const std::string longer = std::string(120, 'q') + "tail";
  const int32_t id = table.Intern(reinterpret_cast<const uint8_t*>(longer.data()), 124);
  EXPECT_EQ(ValueOf(table, id), std::string(120, 'q'));
  EXPECT_EQ(Intern(table, std::string(120, 'q')), id);
}

TEST(ValueTableTest, RenumberingGivesIdsTheByteOrderOfTheirValues) {
  std::vector<std::string> values = TrickyValues();
  std::mt19937 rng(3);
  std::shuffle(values.begin(), values.end(), rng);
  ValueTable table(1000);
  for (const std::string& v : values) Intern(table, v);
  EXPECT_FALSE(table.ordered());

  const std::vector<uint32_t> new_ids = Renumber(table);
  EXPECT_TRUE(table.ordered());
  std::vector<std::string> sorted = values;
  std::sort(sorted.begin(), sorted.end(), ByteLess);
  for (size_t old_id = 0; old_id < values.size(); ++old_id) {
    EXPECT_EQ(ValueOf(table, static_cast<int32_t>(new_ids[old_id])), values[old_id]);
  }
  for (int32_t id = 0; id < table.size(); ++id) EXPECT_EQ(ValueOf(table, id), sorted[id]);

  // The table goes on after a renumbering: known values have their new ids,
  // a new value the next id, and the order is lost until the next one.
  for (int32_t id = 0; id < table.size(); ++id) EXPECT_EQ(Intern(table, sorted[id]), id);
  EXPECT_TRUE(table.ordered());
  EXPECT_EQ(Intern(table, "new"), static_cast<int32_t>(values.size()));
  EXPECT_FALSE(table.ordered());
  Renumber(table);
  sorted.push_back("new");
  std::sort(sorted.begin(), sorted.end(), ByteLess);
  for (int32_t id = 0; id < table.size(); ++id) EXPECT_EQ(ValueOf(table, id), sorted[id]);
}

// Enough values for the hash table to grow many times, the values to fill
// more than one chunk and the renumbering to meet long shared beginnings.
TEST(ValueTableTest, ManyValuesGrowTheTableAndKeepTheirIds) {
  constexpr int32_t kValues = 150'000;
  ValueTable table(kValues);
  std::mt19937 rng(9);
  std::map<std::string, int32_t> known;
  std::vector<std::string> by_id;
  while (table.size() < kValues) {
    // Shared beginnings of 0 to 40 bytes, then a distinct end.
    std::string v(std::uniform_int_distribution<size_t>(0, 40)(rng), 'p');
    v += std::to_string(rng() % 400'000);
    const int32_t id = Intern(table, v);
    auto [it, inserted] = known.emplace(v, static_cast<int32_t>(by_id.size()));
    if (inserted) by_id.push_back(v);
    if (id != it->second) {
      ADD_FAILURE() << v << " has id " << id << ", not " << it->second;
      return;
    }
  }
  for (int32_t id = 0; id < kValues; id += 997) EXPECT_EQ(ValueOf(table, id), by_id[id]);

  Renumber(table);
  int32_t id = 0;
  for (const auto& entry : known) {  // std::map: byte order
    if (ValueOf(table, id) != entry.first) {
      ADD_FAILURE() << "id " << id << " is " << ValueOf(table, id) << ", not " << entry.first;
      return;
    }
    ++id;
  }
  EXPECT_GE(table.MemoryBytes(), size_t{kValues} * 8);
}

// A table that stops adding values to its hash table stores a value again
// under a new id; the renumbering gives all
// copies of a value one id, and the ids are in byte order and dense again,
// also when values keep coming after it.
TEST(ValueTableTest, ValuesStoredMoreThanOnceShareOneIdAfterRenumbering) {
  std::mt19937 rng(31);
  for (int32_t most_found : {1, 5, 50}) {
    ValueTable table(100'000, most_found);
    std::vector<std::string> pool = TrickyValues();
    for (int k = 0; k < 300; ++k) pool.push_back(std::string(k % 20, 'a') + std::to_string(k));
    std::vector<std::string> by_id;  // the value of every id handed out
    for (int round = 0; round < 3; ++round) {
      for (int k = 0; k < 2000; ++k) {
        const std::string& v = pool[rng() % pool.size()];
        const int32_t id = Intern(table, v);
        ASSERT_GE(id, 0);
        if (id == static_cast<int32_t>(by_id.size())) by_id.push_back(v);
        ASSERT_EQ(ValueOf(table, id), v);
      }
      const std::vector<uint32_t> new_ids = Renumber(table);
      std::vector<std::string> sorted = by_id;
      std::sort(sorted.begin(), sorted.end(), ByteLess);
      sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
      ASSERT_EQ(table.size(), static_cast<int32_t>(sorted.size()));
      for (size_t old_id = 0; old_id < by_id.size(); ++old_id) {
        ASSERT_EQ(sorted[new_ids[old_id]], by_id[old_id]) << old_id;
      }
      for (int32_t id = 0; id < table.size(); ++id) ASSERT_EQ(ValueOf(table, id), sorted[id]);
      by_id = sorted;
    }
  }
}

// Where the values cannot be copied into fresh chunks in the order of their
// ids, because they fill more than a few chunks or because the memory for
// the copy cannot be had, they stay where they are: their ids are in byte
// order all the same, and the table finds each under its new id.
TEST(ValueTableTest, ValuesLeftInPlaceByTheRenumberingKeepItsOrder) {
  struct Case {
    const char* what;
    int32_t values;
    int min_length, max_length;
    bool memory_for_the_copy;
  } cases[] = {
      {"ten chunks of values", 200'000, 70, 113, true},
      {"no memory to copy", 5'000, 1, 30, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ValueTable table(c.values);
    std::mt19937 rng(41);
    std::set<std::string> values;
    while (table.size() < c.values) {
      std::string v(std::uniform_int_distribution<size_t>(c.min_length, c.max_length)(rng), 'q');
      v += std::to_string(rng() % 1'000'000);
      v.resize(std::min<size_t>(v.size(), ValueTable::kMaxLength));
      Intern(table, v);
      values.insert(v);
    }
    if (c.memory_for_the_copy) {
      EXPECT_GT(table.MemoryBytes(), size_t{9} << 21);
    }
    LargeMemoryFaults plan;
    if (!c.memory_for_the_copy) plan.this_thread.from = 1;
    {
      ScopedLargeMemoryFaults faults(plan);
      Renumber(table);
      if (!c.memory_for_the_copy) {
        EXPECT_GT(faults.failed(), 0);
      }
    }
    ASSERT_EQ(table.size(), static_cast<int32_t>(values.size()));
    int32_t id = 0;
    for (const std::string& v : values) {  // std::set: byte order
      ASSERT_EQ(ValueOf(table, id), v) << id;
      ++id;
    }
    for (id = 0; id < table.size(); id += 101) ASSERT_EQ(Intern(table, ValueOf(table, id)), id);
  }
}

// Enough copies (a table that finds only its first value) for the
// renumbering to sort in two parts, which must agree on the copies too, on
// one thread and on two.
TEST(ValueTableTest, ManyCopiesAreOneValueAfterRenumbering) {
  for (int threads : {1, 2}) {
    ScopedThreading threading(threads, kSplitAll);
    ValueTable table(300'000, 1);
    std::mt19937 rng(37);
    std::vector<std::string> by_id;
    std::map<std::string, uint32_t> rank;
    for (int k = 0; k < 200'000; ++k) {
      std::string v(1, static_cast<char>('a' + rng() % 26));
      v += std::string(rng() % 12, 'k') + std::to_string(rng() % 30'000);
      const int32_t id = Intern(table, v);
      if (id == static_cast<int32_t>(by_id.size())) by_id.push_back(v);
      ASSERT_EQ(by_id[static_cast<size_t>(id)], v);
      rank.emplace(v, 0);
    }
    uint32_t next = 0;
    for (auto& entry : rank) entry.second = next++;
    const std::vector<uint32_t> new_ids = Renumber(table);
    ASSERT_EQ(table.size(), static_cast<int32_t>(rank.size()));
    for (size_t id = 0; id < by_id.size(); ++id) ASSERT_EQ(new_ids[id], rank[by_id[id]]) << id;
    for (const auto& [value, id] : rank) ASSERT_EQ(ValueOf(table, static_cast<int32_t>(id)), value);
  }
}

// Values that come in byte order are stored without a lookup and keep
// their ids in that order, with no renumbering; the first value out of
// order is looked up among all before it, and only a new one of those ends
// the order.
TEST(ValueTableTest, ValuesArrivingInByteOrderNeedNoRenumbering) {
  std::vector<std::string> values = TrickyValues();
  std::sort(values.begin(), values.end(), ByteLess);
  values.erase(std::unique(values.begin(), values.end()), values.end());
  for (int k = 0; k < 5000; ++k)
    values.push_back("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF" + std::to_string(10000 + k));
  ValueTable table(100'000);
  for (size_t k = 0; k < values.size(); ++k) {
    ASSERT_EQ(Intern(table, values[k]), static_cast<int32_t>(k));
    ASSERT_EQ(Intern(table, values[k]), static_cast<int32_t>(k)) << "the last, again";
    ASSERT_TRUE(table.ordered()) << k;
  }
  // Back to the start: each is found under its id, and the order holds.
  for (size_t k = 0; k < values.size(); k += 7) {
    ASSERT_EQ(Intern(table, values[k]), static_cast<int32_t>(k));
  }
  EXPECT_TRUE(table.ordered());
  // After the last, in order again; then one new before it ends the order.
  const std::string after = values.back() + "0";
  EXPECT_EQ(Intern(table, after), static_cast<int32_t>(values.size()));
  EXPECT_TRUE(table.ordered());
  EXPECT_EQ(Intern(table, "m"), static_cast<int32_t>(values.size() + 1));
  EXPECT_FALSE(table.ordered());
  for (size_t k = 0; k < values.size(); k += 11) {
    ASSERT_EQ(Intern(table, values[k]), static_cast<int32_t>(k));
  }
  values.push_back(after);
  values.push_back("m");
  Renumber(table);
  std::sort(values.begin(), values.end(), ByteLess);
  ASSERT_EQ(table.size(), static_cast<int32_t>(values.size()));
  for (int32_t id = 0; id < table.size(); ++id) ASSERT_EQ(ValueOf(table, id), values[id]);
}

// A table joined from two stays in byte order where both were and the
// second's values all come after the first's; otherwise the renumbering
// orders it, a value held by both taking one id. Where both begin with the
// same value (a record list's empty rest), the second's is not taken again.
TEST(ValueTableTest, AJoinOfTablesInOrderIsInOrder) {
  struct Case {
    const char* what;
    std::vector<std::string> first, second;
    bool first_shared;
    bool ordered;
  } cases[] = {
      {"the second after the first", {"a", "b", "b\x80"}, {"b\x81", "c"}, false, true},
      {"a prefix before its longer value", {"ab"}, {"abc", "b"}, false, true},
      {"the first empty", {}, {"a", "b"}, false, true},
      {"the second's first equal to the first's last", {"a", "b"}, {"b", "c"}, false, false},
      {"the second's first before the first's last", {"a", "c"}, {"b", "d"}, false, false},
      {"the second out of order", {"a"}, {"c", "b"}, false, false},
      {"both begin with the empty value", {"", "a"}, {"", "b", "c"}, true, true},
      {"the second holds the empty value alone", {"", "a"}, {""}, true, true},
      {"both begin with it, then out of order", {"", "b"}, {"", "a"}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ValueTable first(100), second(100);
    for (const std::string& v : c.first) Intern(first, v);
    for (const std::string& v : c.second) Intern(second, v);
    const int32_t shift = first.AppendAll(second, c.first_shared);
    ASSERT_EQ(shift, static_cast<int32_t>(c.first.size()) - (c.first_shared ? 1 : 0));
    EXPECT_EQ(second.size(), 0);
    EXPECT_EQ(first.ordered(), c.ordered);
    std::vector<std::string> all = c.first;
    all.insert(all.end(), c.second.begin() + (c.first_shared ? 1 : 0), c.second.end());
    ASSERT_EQ(first.size(), static_cast<int32_t>(all.size()));
    size_t longest = 0;
    for (const std::string& v : all) longest = std::max(longest, v.size());
    EXPECT_EQ(first.longest(), static_cast<int>(longest));
    for (size_t id = 0; id < all.size(); ++id) {
      EXPECT_EQ(ValueOf(first, static_cast<int32_t>(id)), all[id]);
    }
    if (!first.ordered()) Renumber(first);
    std::sort(all.begin(), all.end(), ByteLess);
    all.erase(std::unique(all.begin(), all.end()), all.end());
    ASSERT_EQ(first.size(), static_cast<int32_t>(all.size()));
    for (size_t id = 0; id < all.size(); ++id) {
      EXPECT_EQ(ValueOf(first, static_cast<int32_t>(id)), all[id]);
      EXPECT_EQ(Intern(first, all[id]), static_cast<int32_t>(id));
    }
  }
}

TEST(ValueTableTest, AFullTableRefusesANewValueButFindsItsOwn) {
  ValueTable table(3);
  EXPECT_EQ(Intern(table, "a"), 0);
  EXPECT_EQ(Intern(table, "b"), 1);
  EXPECT_EQ(Intern(table, "c"), 2);
  EXPECT_EQ(Intern(table, "d"), -1);
  EXPECT_EQ(Intern(table, "b"), 1);
  EXPECT_EQ(table.size(), 3);
}

TEST(ValueTableTest, ScratchHoldsItsNumbersPerValue) {
  ValueTable table(100);
  EXPECT_EQ(table.MemoryBytes(), 0u);
  for (int k = 0; k < 50; ++k) Intern(table, std::to_string(k));
  uint32_t* scratch = table.Scratch();
  ASSERT_NE(scratch, nullptr);
  constexpr int kNumbers = ValueTable::kScratchPerValue * 50;
  for (int k = 0; k < kNumbers; ++k) scratch[k] = static_cast<uint32_t>(k);
  EXPECT_EQ(scratch[kNumbers - 1], static_cast<uint32_t>(kNumbers - 1));
  EXPECT_EQ(ValueOf(table, 49), "49");
}

}  // namespace
}  // namespace kavinta
