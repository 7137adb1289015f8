#include "records/counted_sort.h"

#include <algorithm>
#include <utility>

#include "records/two_threads.h"

namespace kavinta {

void CountedSort(uint32_t* keys, int32_t n, int32_t words, uint32_t* count,
                 SortProgress* progress) {
  // Count each word id, the keys in two halves, then write each id as often
  // as it came, the ids in two ranges of about half the keys each.
  uint32_t* count_2 = count + words;  // the second half's counts
  const bool split = n >= Splits().key_records;
  const int32_t half = n / 2;
  std::fill(count, count + 2 * static_cast<size_t>(words), 0u);
  OnTwoThreads(
      [&](int part) {
        uint32_t* counted = part == 0 ? count : count_2;
        const int32_t end = part == 0 ? half : n;
        for (int32_t k = part == 0 ? 0 : half; k < end; ++k) ++counted[keys[k]];
      },
      split);
  int32_t middle = words;  // the first id of the second range
  uint32_t middle_at = static_cast<uint32_t>(n);
  uint32_t at = 0;
  for (int32_t word = 0; word < words; ++word) {
    if (middle == words && at >= static_cast<uint32_t>(half)) {
      middle = word;
      middle_at = at;
    }
    count[word] += count_2[word];
    at += count[word];
  }
  if (progress != nullptr) progress->Share(1, 2);
  OnTwoThreads(
      [&](int part) {
        const int32_t end = part == 0 ? middle : words;
        uint32_t* to = keys + (part == 0 ? 0 : middle_at);
        for (int32_t word = part == 0 ? 0 : middle; word < end; ++word) {
          to = std::fill_n(to, count[word], static_cast<uint32_t>(word));
        }
      },
      split);
  if (progress != nullptr) progress->Share(2, 2);
}

namespace {

/// Turns the counts of ids [from, end) in each half of the keys into where
/// the half's keys of each id go, from `place` on, the first half's before
/// the second's. Notes in `middle` the first id whose keys begin at or past
/// `half` (left as it is where none does), and in `starts`, unless null,
/// where each id's keys begin.
void CountsToCursors(uint32_t* first_half, uint32_t* second_half, int32_t from, int32_t end,
                     uint32_t place, int32_t half, int32_t& middle, uint32_t* starts) {
  const int32_t none = middle;
  for (int32_t id = from; id < end; ++id) {
    if (middle == none && place >= static_cast<uint32_t>(half)) middle = id;
    if (starts != nullptr) starts[id] = place;
    const uint32_t first_count = first_half[id];
    first_half[id] = place;
    place += first_count;
    const uint32_t second_count = second_half[id];
    second_half[id] = place;
    place += second_count;
  }
}

}  // namespace

void CountedSort(uint64_t* keys, int32_t n, int32_t words, int32_t rests,
                 const CountedSortRoom& room, SortProgress* progress) {
  // Two counting passes, rest first and then word: the word ids go to
  // `by_rest` in rest order, and from there back to the keys in word order,
  // each with the rest whose stretch of `by_rest` it came from. The work is
  // split in two: the keys in two halves for the counting and the first
  // pass, the rests in two ranges for the second.
  uint32_t* by_rest = room.by_rest;
  uint32_t* word_at = room.word_room;       // where a word's records begin
  uint32_t* word_low = word_at + words;     // its records of the lower rests, per half
  uint32_t* word_low_2 = word_low + words;  // (first counts per half, then cursors)
  uint32_t* rest_next = room.rest_room;     // per half: where its next record goes
  uint32_t* rest_next_2 = rest_next + rests;
  const bool split = n >= Splits().key_records;
  const int32_t half = n / 2;
  auto key_range = [half, n](int part) {
    return std::pair<int32_t, int32_t>{part == 0 ? 0 : half, part == 0 ? half : n};
  };
  // Each half's counts are cleared by the thread that counts it.
  OnTwoThreads(
      [&](int part) {
        uint32_t* word_count = part == 0 ? word_low : word_low_2;
        uint32_t* rest_count = part == 0 ? rest_next : rest_next_2;
        std::fill(word_count, word_count + words, 0u);
        std::fill(rest_count, rest_count + rests, 0u);
        const auto [first, end] = key_range(part);
        for (int32_t k = first; k < end; ++k) {
          ++word_count[keys[k] >> 32];
          ++rest_count[static_cast<uint32_t>(keys[k])];
        }
      },
      split);
  uint32_t at = 0;
  for (int32_t word = 0; word < words; ++word) {
    word_at[word] = at;
    at += word_low[word] + word_low_2[word];
  }
  // Where each rest's stretch of `by_rest` begins, per half, the rests in
  // two ranges at once: first the records of each range, then its places
  // from where the range's records begin. The rests below `middle` take
  // about the first half of `by_rest`.
  const int32_t rest_half = rests / 2;
  auto rest_range = [rest_half, rests](int part) {
    return std::pair<int32_t, int32_t>{part == 0 ? 0 : rest_half, part == 0 ? rest_half : rests};
  };
  uint32_t range_records[2] = {0, 0};
  OnTwoThreads(
      [&](int part) {
        const auto [first, end] = rest_range(part);
        uint32_t sum = 0;
        for (int32_t rest = first; rest < end; ++rest) sum += rest_next[rest] + rest_next_2[rest];
        range_records[part] = sum;
      },
      split);
  int32_t range_middle[2] = {rests, rests};
  OnTwoThreads(
      [&](int part) {
        const auto [first, end] = rest_range(part);
        CountsToCursors(rest_next, rest_next_2, first, end, part == 0 ? 0 : range_records[0], half,
                        range_middle[part], nullptr);
      },
      split);
  const int32_t middle = range_middle[0] != rests ? range_middle[0] : range_middle[1];
  if (progress != nullptr) progress->Share(1, 3);
  OnTwoThreads(
      [&](int part) {
        uint32_t* next = part == 0 ? rest_next : rest_next_2;
        uint32_t* low = part == 0 ? word_low : word_low_2;
        std::fill(low, low + words, 0u);
        const auto [first, end] = key_range(part);
        for (int32_t k = first; k < end; ++k) {
          const uint32_t word = static_cast<uint32_t>(keys[k] >> 32);
          const uint32_t rest = static_cast<uint32_t>(keys[k]);
          by_rest[next[rest]++] = word;
          if (static_cast<int32_t>(rest) < middle) ++low[word];
        }
      },
      split);
  if (progress != nullptr) progress->Share(2, 3);
  // rest_next_2[r] is now where the stretch of rest r ends. The words of
  // the lower rests go first in each word's place, those of the upper after.
  for (int32_t word = 0; word < words; ++word) {
    const uint32_t lower = word_low[word] + word_low_2[word];
    word_low[word] = word_at[word];
    word_low_2[word] = word_at[word] + lower;
  }
  OnTwoThreads(
      [&](int part) {
        uint32_t* next = part == 0 ? word_low : word_low_2;
        const int32_t first_rest = part == 0 ? 0 : middle;
        const int32_t end_rest = part == 0 ? middle : rests;
        uint32_t k = first_rest == 0 ? 0 : rest_next_2[first_rest - 1];
        for (int32_t rest = first_rest; rest < end_rest; ++rest) {
          for (; k < rest_next_2[rest]; ++k) {
            const uint32_t word = by_rest[k];
            keys[next[word]++] = uint64_t{word} << 32 | static_cast<uint32_t>(rest);
          }
        }
      },
      split);
  if (progress != nullptr) progress->Share(3, 3);
}

bool RestsRise(const uint64_t* keys, int32_t n) {
  // In two halves at once, each from its first key to the next half's.
  const int32_t half = n / 2;
  bool rise[2] = {true, true};
  OnTwoThreads(
      [&](int part) {
        const int32_t first = part == 0 ? 1 : std::max(half, 1);
        const int32_t end = part == 0 ? std::max(half, 1) : n;
        for (int32_t k = first; k < end; ++k) {
          if (static_cast<uint32_t>(keys[k]) < static_cast<uint32_t>(keys[k - 1])) {
            rise[part] = false;
            return;
          }
        }
      },
      n >= Splits().key_records);
  return rise[0] && rise[1];
}

void CountedSortByWord(uint64_t* keys, int32_t n, int32_t words, uint32_t* word_room,
                       uint32_t* rests_by_word, SortProgress* progress) {
  // One counting pass, by word: each key's rest goes to its word's stretch
  // of `rests_by_word`, in the order of the keys, so that the rests rise
  // within each stretch; the keys are then written back from there. The
  // keys are counted and distributed in two halves at once (the first
  // half's rests first in each stretch), and written back in two ranges of
  // words.
  uint32_t* word_at = word_room;     // where a word's stretch begins
  uint32_t* next = word_at + words;  // per half: where its next rest goes
  uint32_t* next_2 = next + words;   // (first counts per half, then cursors)
  const bool split = n >= Splits().key_records;
  const int32_t half = n / 2;
  OnTwoThreads(
      [&](int part) {
        uint32_t* count = part == 0 ? next : next_2;
        std::fill(count, count + words, 0u);
        const int32_t end = part == 0 ? half : n;
        for (int32_t k = part == 0 ? 0 : half; k < end; ++k) ++count[keys[k] >> 32];
      },
      split);
  int32_t middle = words;  // the first word of the second range
  CountsToCursors(next, next_2, 0, words, 0, half, middle, word_at);
  if (progress != nullptr) progress->Share(1, 3);
  OnTwoThreads(
      [&](int part) {
        uint32_t* cursor = part == 0 ? next : next_2;
        const int32_t end = part == 0 ? half : n;
        for (int32_t k = part == 0 ? 0 : half; k < end; ++k) {
          rests_by_word[cursor[keys[k] >> 32]++] = static_cast<uint32_t>(keys[k]);
        }
      },
      split);
  if (progress != nullptr) progress->Share(2, 3);
  OnTwoThreads(
      [&](int part) {
        const int32_t first = part == 0 ? 0 : middle;
        const int32_t end = part == 0 ? middle : words;
        for (int32_t word = first; word < end; ++word) {
          const uint32_t stretch_end =
              word + 1 < words ? word_at[word + 1] : static_cast<uint32_t>(n);
          for (uint32_t j = word_at[word]; j < stretch_end; ++j) {
            keys[j] = uint64_t{static_cast<uint32_t>(word)} << 32 | rests_by_word[j];
          }
        }
      },
      split);
  if (progress != nullptr) progress->Share(3, 3);
}

}  // namespace kavinta
