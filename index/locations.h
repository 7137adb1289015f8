// The locations of a sorted index list, decoded for the layout: each in its
// two forms (layout.h), once for each distinct location where the list has
// a moderate number of them, or record by record where it has very many.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "index/layout.h"
#include "records/record_list.h"
#include "run/program.h"
#include "run/text_output.h"
#include "words/alphabet.h"

namespace kavinta {

/// Whether the locations of a list's records have runs of digits of
/// different lengths at the same place (the first, second or third run of
/// digits: "9" and "10", "1a/3" and "12a/4"): as locations sort as text,
/// "10" then comes before "9", unless the numbers are padded with zeros.
bool LocationsNeedPadding(const RecordList& records);

/// How a run's locations are coded: the alphabet's coding, whether they
/// were stored in number order (location_order.h), and in an index over
/// several volumes the volumes' signs (each location stored after its
/// volume's number, a byte below the space; WordReading::volume).
struct LocationCoding {
  const WordCoding* coding;
  bool by_number = false;
  const std::vector<std::string>* signs = nullptr;
};

/// Decodes one location at a time into room of its own, for one walk over
/// the records.
class LocationDecoder {
 public:
  explicit LocationDecoder(LocationCoding coding) : coding_(coding) {}
  /// The location of the encoded bytes p[0..n) (n <= 120); valid until the
  /// next call. `stored_as_location`: false for a record without a space,
  /// whose bytes are a word's, shown as its location.
  Location Decode(const uint8_t* p, int n, bool stored_as_location = true);

 private:
  LocationCoding coding_;
  // Room for both forms of the longest location: decoding only shortens,
  // and a volume's sign and colon may come before each.
  PaddedArray<2 + 2 * (RecordList::kMaxRecord + kMaxVolumeSign + 1)> room_;
};

/// Every distinct location of a sorted list, decoded once, by rest id: the
/// rest parts of the list (RecordList::Rest) that begin with the space hold
/// a record's location after it. Shared by the walks of both halves, which
/// only read it.
class Locations {
 public:
  static constexpr int32_t kMost = 1 << 20;

  /// Keeps them for a list of at most kMost rest parts, where `wanted` and
  /// where the memory for them can be had.
  Locations(const RecordList& sorted, bool wanted, LocationCoding coding);
  bool kept() const { return kept_; }

  /// Whether rest part `id` begins with the space.
  bool at_space(uint32_t id) const { return entry(id).at_space; }
  Location location(uint32_t id) const {
    const Entry& e = entry(id);
    return {bytes_.Piece(e.at, e.listed),
            std::string_view(bytes_.data() + e.at + e.listed, e.whole)};
  }
  // Inlined always: a call of a function that only prefetches counts as a
  // call without effect.
  [[gnu::always_inline]] void PrefetchEntry(uint32_t id) const { __builtin_prefetch(&entry(id)); }
  [[gnu::always_inline]] void PrefetchBytes(uint32_t id) const {
    __builtin_prefetch(bytes_.data() + entry(id).at);
  }

 private:
  struct Entry {
    uint32_t at;  // in bytes_: the listed form, then the whole one
    uint8_t listed;
    uint8_t whole;
    bool at_space;
  };
  const Entry& entry(uint32_t id) const {
    return reinterpret_cast<const Entry*>(entries_.get())[id];
  }

  LargeBlock entries_;  // zero-filled: no location
  PaddedBlock bytes_;
  bool kept_ = false;
};

}  // namespace kavinta
