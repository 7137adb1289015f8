// The record list's sort on arbitrary records: many that share long
// beginnings, many equal, bytes above 0x7F and at or below the space (where
// a record's word part ends), lengths up to and past 120. The sort is held
// against the partition steps done one by one on
// std::string (recursive, middle pivot copied first, both scans strict,
// exchanging also where the scans meet):
//   - the sorted records are the same, byte for byte;
//   - a part of the list sorted on its own (lo..hi) leaves the rest alone,
//     and its progress cells come at the same positions in the same order
//     (one per partition step, after its left part, before its right part);
//   - the whole list's cells, which may come another way, show the progress
//     bar's offsets the partition steps show, in the same order, and never
//     go back.
//
// The input is read as a list of records: a byte k, a byte n, then n bytes;
// the record is the first k bytes of the one before, then those n bytes, each
// mapped onto a small alphabet so that equal records and shared beginnings
// are common.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "records/record_list.h"
#include "run/bar_cells.h"

namespace kavinta {
namespace {

constexpr size_t kMaxRecords = 3000;

/// Positions left..right of `a` (1-based) sorted by partition steps one by
/// one, with nested calls.
void RuleSort(std::vector<std::string>& a, int32_t left, int32_t right,
              std::vector<int64_t>& cells) {
  auto at = [&a](int32_t k) -> std::string& { return a[static_cast<size_t>(k - 1)]; };
  int32_t i = left;
  int32_t j = right;
  const std::string x = at((left + right) / 2);
  do {
    while (at(i) < x) ++i;
    while (x < at(j)) --j;
    if (i <= j) {
      std::swap(at(i), at(j));
      ++i;
      --j;
    }
  } while (i <= j);
  if (left < j) RuleSort(a, left, j, cells);
  cells.push_back(i);
  if (i < right) RuleSort(a, i, right, cells);
}

/// The offsets of the progress bar the cells show, in order: a cell at the
/// offset drawn last changes nothing.
std::vector<int> ShownOffsets(const std::vector<int64_t>& cells, int32_t n) {
  std::vector<int> shown;
  for (int64_t i : cells) {
    const int m = BarOffset(i, n);
    if (shown.empty() || shown.back() != m) shown.push_back(m);
  }
  return shown;
}

}  // namespace
}  // namespace kavinta

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kavinta;
  static const char kAlphabet[] = {'a', 'z', ' ', '0', '\0', '\x7F', '\x80', '\xFF'};
  std::vector<std::string> records;
  std::string previous;
  size_t at = 0;
  while (at + 2 <= size && records.size() < kMaxRecords) {
    const size_t keep = std::min<size_t>(data[at], previous.size());
    const size_t n = std::min<size_t>(data[at + 1], size - at - 2);
    std::string rec = previous.substr(0, keep);
    for (size_t k = 0; k < n; ++k) rec.push_back(kAlphabet[data[at + 2 + k] & 7]);
    at += 2 + n;
    records.push_back(rec);
    previous = rec;
  }
  if (records.empty()) return 0;

  RecordList list(static_cast<int32_t>(records.size()));
  for (std::string& rec : records) {
    FUZZ_CHECK(list.Append(rec));
    if (rec.size() > 120) rec.resize(120);  // a record holds its first 120 bytes
  }
  FUZZ_CHECK(!list.Append("x"));  // full
  const int32_t n = list.size();

  // A part of the list on its own first, when the input asks for it: the
  // records outside it stay where they are.
  std::vector<std::string> want = records;
  if (size % 3 == 0 && n >= 3) {
    const int32_t lo = 1 + static_cast<int32_t>(data[0] % (n / 2));
    const int32_t hi = n - static_cast<int32_t>(data[size - 1] % (n / 2));
    std::vector<int64_t> want_cells;
    RuleSort(want, lo, hi, want_cells);
    SortCellLog got(n);
    list.Sort(lo, hi, &got);
    if (lo == 1 && hi == n) {  // the whole list after all
      FUZZ_CHECK(ShownOffsets(got.cells(), n) == ShownOffsets(want_cells, n));
    } else {
      FUZZ_CHECK(got.cells() == want_cells);
    }
    for (int32_t i = 1; i <= n; ++i)
      FUZZ_CHECK(list.ToString(i) == want[static_cast<size_t>(i - 1)]);
  }

  std::vector<int64_t> want_cells;
  RuleSort(want, 1, n, want_cells);
  SortCellLog got(n);
  list.Sort(1, n, &got);
  FUZZ_CHECK(ShownOffsets(got.cells(), n) == ShownOffsets(want_cells, n));
  FUZZ_CHECK(std::is_sorted(got.cells().begin(), got.cells().end()));
  for (int32_t i = 1; i <= n; ++i) FUZZ_CHECK(list.ToString(i) == want[static_cast<size_t>(i - 1)]);
  FUZZ_CHECK(std::is_sorted(want.begin(), want.end()));
  return 0;
}
