/*
 * Counts, while a text is read, how each stored word is spelled, then picks one spelling per word
 * and per head for display. Add files the spellings of each occurrence under the word's encoded
 * bytes and numbers every call, so each spelling keeps the place where it first appeared.
 * ShownSpellings decodes each key and tallies its spellings; the highest count wins, and an
 * earlier place breaks a tie. A winner is kept only when it is as long as the word and differs
 * from it. A head tallies the head-length prefixes of all its words' same-length spellings.
 */
#include "words/spellings.h"

#include <map>
#include <utility>

#include "words/alphabet.h"
#include "words/byte_string.h"

namespace kavinta {

void SpellingCounter::Add(std::string_view encoded, std::string_view spelling) {
  auto it = words_.find(encoded);
  if (it == words_.end()) it = words_.emplace(std::string(encoded), std::vector<Spelling>()).first;
  std::vector<Spelling>& spellings = it->second;
  // The place advances on every call, even one that only raises a count, so places follow text
  // order.
  const int64_t place = occurrences_++;
  for (Spelling& s : spellings) {
    if (s.bytes == spelling) {
      ++s.count;
      return;
    }
  }
  spellings.push_back({std::string(spelling), 1, place});
}

namespace {

/// Counts of one word's or head's spellings: the most frequent wins, the
/// first in the text on a tie.
struct Tally {
  int64_t count = 0;
  int64_t first = 0;
};

std::string Best(const std::map<std::string, Tally>& tallies) {
  const std::pair<const std::string, Tally>* best = nullptr;
  for (const auto& entry : tallies) {
    if (best == nullptr || entry.second.count > best->second.count ||
        (entry.second.count == best->second.count && entry.second.first < best->second.first)) {
      best = &entry;
    }
  }
  return best != nullptr ? best->first : std::string();
}

void Count(std::map<std::string, Tally>& tallies, const std::string& spelling, int64_t count,
           int64_t first) {
  auto [it, added] = tallies.try_emplace(spelling, Tally{count, first});
  if (!added) {
    it->second.count += count;
    // Keeping the earliest place makes a head's tie go to the spelling seen first in any of its
    // words.
    it->second.first = std::min(it->second.first, first);
  }
}

}  // namespace

ShownSpellings::ShownSpellings(const SpellingCounter& counter, const WordCoding& coding,
                               const HeadOf& head_of) {
  std::unordered_map<std::string, std::map<std::string, Tally>> heads;
  ByteString decoded;
  for (const auto& [encoded, spellings] : counter.words_) {
    decoded.assign(encoded);
    decoded.set_size(coding.Decode(decoded.data(), decoded.size()));
    const std::string word(decoded.view());
    std::map<std::string, Tally> tallies;
    for (const SpellingCounter::Spelling& s : spellings) Count(tallies, s.bytes, s.count, s.first);
    std::string best = Best(tallies);
    // A spelling stands one for one with the word's characters; one that
    // does not (cut otherwise) is not shown.
    if (best.size() == word.size() && best != word) words_.emplace(word, best);
    std::string_view head;
    if (!head_of || !head_of(word, head)) continue;
    std::map<std::string, Tally>& head_tallies = heads[std::string(head)];
    for (const SpellingCounter::Spelling& s : spellings) {
      // Only spellings one byte per character have a prefix that lines up with the head.
      if (s.bytes.size() != word.size()) continue;
      Count(head_tallies, s.bytes.substr(0, head.size()), s.count, s.first);
    }
  }
  for (const auto& [head, tallies] : heads) {
    std::string best = Best(tallies);
    if (best.size() == head.size() && best != head) heads_.emplace(head, std::move(best));
  }
}

std::string_view ShownSpellings::Find(const Shown& shown, std::string_view folded) {
  const auto it = shown.find(folded);
  // The view points into the map's string, or, with no entry, is the caller's own view.
  return it != shown.end() ? std::string_view(it->second) : folded;
}

}  // namespace kavinta
