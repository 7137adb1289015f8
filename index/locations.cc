#include "index/locations.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "index/location_order.h"
#include "records/two_threads.h"
#include "words/byte_string.h"
#include "words/sort_key.h"

namespace kavinta {

namespace {

/// The shortest and longest runs of digits met at each of the first places
/// of locations.
struct DigitRuns {
  static constexpr int kRuns = 3;
  int shortest[kRuns] = {}, longest[kRuns] = {};  // 0: no such run yet

  void Note(int run, int length) {
    shortest[run] = shortest[run] == 0 ? length : std::min(shortest[run], length);
    longest[run] = std::max(longest[run], length);
  }
  void Take(const DigitRuns& other) {
    for (int run = 0; run < kRuns; ++run) {
      if (other.longest[run] > 0) Note(run, other.shortest[run]);
      longest[run] = std::max(longest[run], other.longest[run]);
    }
  }
  bool Differ() const {
    for (int run = 0; run < kRuns; ++run) {
      if (shortest[run] != longest[run]) return true;
    }
    return false;
  }
};

/// Notes the runs of digits of the rest parts first..end-1 for which
/// `counted(id)` holds.
template <typename Counted>
void NoteRuns(const RecordList& records, int32_t first, int32_t end, const Counted& counted,
              DigitRuns& runs) {
  for (int32_t id = first; id < end; ++id) {
    const RecordList::Bytes rest = records.Rest(static_cast<uint32_t>(id));
    // A record's rest part is the space and its location; digits encode
    // to themselves.
    if (rest.size < 2 || rest.data[0] != ' ' || !counted(id)) continue;
    int run = 0, length = 0;
    for (int k = 1; k <= rest.size && run < DigitRuns::kRuns; ++k) {
      bool digit = k < rest.size && rest.data[k] >= '0' && rest.data[k] <= '9';
      if (k < rest.size &&
          (rest.data[k] == kVariantMark || rest.data[k] == kVariantMarkBeforeDash)) {
        // The digits of a mark are no number of the location.
        while (k + 1 < rest.size && rest.data[k + 1] >= '0' && rest.data[k + 1] <= '9') ++k;
        digit = false;
      }
      if (digit) {
        ++length;
        continue;
      }
      if (length == 0) continue;
      runs.Note(run, length);
      ++run;
      length = 0;
    }
  }
}

/// Whether the rest parts `id` for which `counted(id)` holds have runs of
/// digits of different lengths at one place; many are looked at in two
/// halves at once.
template <typename Counted>
bool RunsDiffer(const RecordList& records, const Counted& counted) {
  const int32_t n = records.rest_count();
  const int32_t half = n / 2;
  DigitRuns halves[2];
  OnTwoThreads(
      [&](int part) {
        NoteRuns(records, part == 0 ? 0 : half, part == 0 ? half : n, counted, halves[part]);
      },
      SplitFrom(n, Splits().key_records));
  halves[0].Take(halves[1]);
  return halves[0].Differ();
}

}  // namespace

bool LocationsNeedPadding(const RecordList& records) {
  if (!RunsDiffer(records, [](int32_t) { return true; })) return false;
  // No record is cut short where no word and location are that long.
  if (records.longest_word() + records.longest_rest() < RecordList::kMaxRecord) return true;
  // A location that a record of 120 bytes cut short ("0" of "001") is no
  // shorter number: only locations some record holds whole count.
  // Most locations are found whole in the first record that holds them:
  // the word of a record is looked at only while its location is not.
  std::vector<uint8_t> whole(static_cast<size_t>(records.rest_count()), 0);
  for (int32_t i = 1; i <= records.size(); ++i) {
    const uint32_t rest = records.RestId(i);
    if (whole[rest] == 0 &&
        records.WordPart(i).size + records.Rest(rest).size < RecordList::kMaxRecord) {
      whole[rest] = 1;
    }
  }
  return RunsDiffer(records, [&whole](int32_t id) { return whole[static_cast<size_t>(id)] != 0; });
}

namespace {

// A location's two forms take at most this many bytes: decoding only
// shortens, and a volume's sign and colon may come before each.
// `sign`: the room a volume's sign and its colon take (0 for one text).
constexpr size_t FormsRoom(int n, size_t sign) { return 2 + 2 * (static_cast<size_t>(n) + sign); }

/// The room the longest of the volumes' signs and its colon take.
size_t SignRoom(const LocationCoding& coding) {
  size_t room = 0;
  if (coding.signs != nullptr) {
    for (const std::string& sign : *coding.signs) room = std::max(room, sign.size() + 1);
  }
  return room;
}

struct FormLengths {
  uint8_t listed;
  uint8_t whole;
};

/// Writes the two forms of the location of encoded bytes p[0..n) at `out`
/// (room for FormsRoom(n, SignRoom(coding)) bytes): the listed form, then
/// the whole one.
FormLengths WriteForms(const uint8_t* p, int n, char* out, LocationCoding coding) {
  // In an index over several volumes: the volume's sign, then a colon.
  std::string_view sign;
  if (coding.signs != nullptr && n > 0 && p[0] < ' ') {
    const size_t volume = static_cast<size_t>(p[0]) - 1;
    if (volume < coding.signs->size()) sign = (*coding.signs)[volume];
    ++p;
    --n;
  }
  ByteString whole;
  if (coding.by_number) {
    // A key is never shorter than its location.
    whole.set_size(FromNumberOrder(p, n, whole.data()));
  } else {
    whole.assign(p, n);
  }
  whole.set_size(coding.coding->Decode(whole.data(), whole.size()));
  const std::string_view listed = WithoutLeadingZeros(whole.view());
  const size_t signed_length = sign.empty() ? 0 : sign.size() + 1;
  char* at = out;
  const auto put = [&at](std::string_view bytes) {
    std::memcpy(at, bytes.data(), bytes.size());
    at += bytes.size();
  };
  put(", ");
  if (!sign.empty()) put(sign), put(":");
  put(listed);
  if (!sign.empty()) put(sign), put(":");
  put(whole.view());
  return {static_cast<uint8_t>(2 + signed_length + listed.size()),
          static_cast<uint8_t>(signed_length + whole.size())};
}

}  // namespace

Location LocationDecoder::Decode(const uint8_t* p, int n, bool stored_as_location) {
  n = std::min(n, RecordList::kMaxRecord);
  LocationCoding coding = coding_;
  coding.by_number = coding.by_number && stored_as_location;
  const FormLengths lengths = WriteForms(p, n, room_.data(), coding);
  return {room_.Piece(0, lengths.listed),
          std::string_view(room_.data() + lengths.listed, lengths.whole)};
}

Locations::Locations(const RecordList& sorted, bool wanted, LocationCoding coding) {
  const int32_t count = sorted.rest_count();
  if (!wanted || count > kMost) return;
  const size_t sign_room = SignRoom(coding);
  size_t room = 0;
  for (int32_t id = 0; id < count; ++id) {
    room += FormsRoom(sorted.Rest(static_cast<uint32_t>(id)).size, sign_room);
  }
  if (!entries_.Reserve(ReservedSize(static_cast<size_t>(count) * sizeof(Entry))) ||
      !bytes_.Reserve(room)) {
    return;
  }
  auto* entries = reinterpret_cast<Entry*>(entries_.get());
  size_t at = 0;
  for (int32_t id = 0; id < count; ++id) {
    const RecordList::Bytes rest = sorted.Rest(static_cast<uint32_t>(id));
    if (rest.size == 0 || rest.data[0] != ' ') continue;  // its entry stays zero
    const FormLengths lengths =
        WriteForms(rest.data + 1, rest.size - 1, bytes_.data() + at, coding);
    entries[id] = {static_cast<uint32_t>(at), lengths.listed, lengths.whole, true};
    at += lengths.listed + lengths.whole;
  }
  kept_ = true;
}

}  // namespace kavinta
