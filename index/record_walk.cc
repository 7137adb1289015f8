#include "index/record_walk.h"

#include <algorithm>
#include <string_view>

#include "words/byte_string.h"
#include "words/sort_key.h"

namespace kavinta {
namespace {

constexpr uint32_t kNoId = UINT32_MAX;  // ids never reach it

/// The decoded bytes p[0..n) of a word.
std::string_view DecodedWord(const uint8_t* p, int n, ByteString& room, const WordCoding& coding) {
  room.assign(p, n);
  room.set_size(coding.Decode(room.data(), room.size()));
  return room.view();
}

/// The records from i on (up to `last`) while they have the word `word`
/// and a location after a space; `ids` are the list's
/// (RecordList::WideIds). Returns the first record it did not take.
int32_t SameWordRun(const uint64_t* ids, int32_t i, int32_t last, uint32_t word,
                    const Locations& locations, IndexLayout& layout, PhaseProgress& progress,
                    int32_t n) {
  // A valid word's run, the bulk of the index, only adds locations to the
  // open line, and a run of a word the stop list left out adds nothing:
  // the count is kept here until the run ends.
  const bool valid = layout.word_valid();
  const bool stopped = layout.word_stopped();
  int32_t count = 0;
  // The run's locations lie apart in the table where the word is rare in
  // each stretch of the text (an edition's volumes, each with locations of
  // its own): those ahead are fetched, their entries first.
  constexpr int32_t kAhead = 8;
  for (; i <= last; ++i) {
    if (i + 2 * kAhead <= n) {
      locations.PrefetchEntry(static_cast<uint32_t>(ids[i - 1 + 2 * kAhead]));
      locations.PrefetchBytes(static_cast<uint32_t>(ids[i - 1 + kAhead]));
    }
    const uint64_t key = ids[i - 1];
    const uint32_t rest = static_cast<uint32_t>(key);
    if (key >> 32 != word || !locations.at_space(rest)) break;
    progress.Step(i, n);
    if (valid) {
      layout.PutLocation(locations.location(rest));
      ++count;
    } else if (stopped) {
      ++count;
    } else {
      layout.SameWord(locations.location(rest));
    }
  }
  if (stopped) {
    layout.CountStopped(count);
  } else {
    layout.CountLocations(count);
  }
  return i;
}

}  // namespace

void WalkRecords(const RecordList& sorted, int32_t first, int32_t last, IndexLayout& layout,
                 const Locations& locations, LocationCoding coding, PhaseProgress& progress) {
  // The list keeps each record as its word part (the bytes before its first
  // byte at or below the space) and its rest, with ids that are equal for
  // equal parts; a record whose rest begins with the space splits there
  // into the word and location of the index. The sort brings a word's
  // records together, so most records have the word of the record before
  // and only their location needs looking at.
  const int32_t n = sorted.size();
  uint32_t known_word = kNoId;  // the word id of the record before, with a location
  LocationDecoder decoder(coding);
  const WordCoding& words = *coding.coding;
  uint32_t decoded_rest = kNoId;  // the rest id whose location the decoder holds
  Location decoded = decoder.Decode(nullptr, 0);
  ByteString room;
  const uint64_t* const ids = sorted.WideIds();
  constexpr int32_t kAhead = 8;  // records fetched ahead of the one at hand
  for (int32_t i = first; i <= last; ++i) {
    progress.Step(i, n);
    const uint32_t word = sorted.WordId(i);
    const uint32_t rest_id = sorted.RestId(i);
    if (locations.kept()) {
      if (!locations.at_space(rest_id)) {
        // Below.
      } else if (ids != nullptr && word == known_word) {
        i = SameWordRun(ids, i, last, word, locations, layout, progress, n) - 1;
        continue;
      } else {
        // A new word. Where words seldom repeat, most records are: the
        // words and locations of the records ahead are fetched, as they lie
        // anywhere in memory, the locations' entries first.
        if (i + kAhead <= n) {
          sorted.PrefetchWord(i + kAhead);
          locations.PrefetchBytes(sorted.RestId(i + kAhead));
        }
        if (i + 2 * kAhead <= n) locations.PrefetchEntry(sorted.RestId(i + 2 * kAhead));
        const RecordList::Bytes word_part = sorted.WordPart(i);
        layout.NewWord(DecodedWord(word_part.data, word_part.size, room, words),
                       locations.location(rest_id));
        known_word = word;
        continue;
      }
    } else {
      if (i + 2 * kAhead <= n) sorted.PrefetchPlaces(i + 2 * kAhead);
      if (i + kAhead <= n) sorted.Prefetch(i + kAhead);
      const RecordList::Bytes rest = sorted.RestPart(i);
      if (rest.size > 0 && rest.data[0] == ' ') {
        // A location is decoded once for a stretch of records that share it.
        if (rest_id != decoded_rest) {
          decoded = decoder.Decode(rest.data + 1, rest.size - 1);
          decoded_rest = rest_id;
        }
        if (word == known_word) {
          layout.SameWord(decoded);
        } else {
          const RecordList::Bytes word_part = sorted.WordPart(i);
          layout.NewWord(DecodedWord(word_part.data, word_part.size, room, words), decoded);
          known_word = word;
        }
        continue;
      }
    }
    // A record whose rest does not begin with the space: split at its first
    // space, if any; without one, its word is empty and the whole record is
    // its location.
    ByteString record;
    sorted.Get(i, record);
    const std::string_view bytes = record.view();
    const size_t space = bytes.find(' ');
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (space == std::string_view::npos) {
      decoded = decoder.Decode(data, record.size(), false);
      layout.NewWord({}, decoded);
    } else {
      decoded = decoder.Decode(data + space + 1, static_cast<int>(bytes.size() - space - 1));
      layout.NewWord(DecodedWord(data, static_cast<int>(space), room, words), decoded);
    }
    decoded_rest = kNoId;
    known_word = kNoId;
  }
}

}  // namespace kavinta
