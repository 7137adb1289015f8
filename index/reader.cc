#include "index/reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "records/record_list.h"
#include "words/fold.h"
#include "words/sort_key.h"

namespace kavinta {
namespace {

constexpr uint8_t kDropped = 0;
constexpr uint8_t kSeparator = ' ';

/// For every input byte: kDropped, kSeparator (space or tab), or the folded
/// character, which then lies above the space. The allowed set is tested
/// after folding, so a capital enters as its small letter and a letter whose
/// fold is not allowed (á, Ä, ...) is dropped.
struct ByteClasses {
  uint8_t of[256];
};

ByteClasses MakeByteClasses() {
  // The characters a word may hold: the signs, digits, small letters with the
  // capitals D and N, tab, space, â î û and the Turkish and transcription
  // letters ç é ğ ı ñ ö ş ü (Windows-1254).
  constexpr std::string_view kAllowed =
      ".-+()/1234567890abcdDefghijklmnNopqrstuvwxyz\t \xE2\xEE\xFB\xE7\xE9\xF0\xFD\xF1\xF6\xFE\xFC";
  static_assert(kAllowed.size() == 57);
  bool allowed[256] = {};
  for (char c : kAllowed) allowed[static_cast<uint8_t>(c)] = true;
  ByteClasses t{};
  for (int b = 0; b < 256; ++b) {
    uint8_t f = kFold23[b];
    t.of[b] = allowed[f] ? f : kDropped;
  }
  return t;
}

// kFold23 is constant-initialized, so it is complete before this runs.
const ByteClasses kClasses = MakeByteClasses();

// What a byte read adds to the token: its encoded bytes in the low bytes of
// an entry (first byte lowest), their number in the top byte, and kPeriod
// for a period; or kEndsToken for a separator, 0 for a dropped byte.
constexpr uint64_t kEndsToken = ~uint64_t{0};
constexpr int kCountShift = 56;
constexpr uint64_t kPeriod = uint64_t{1} << 55;

struct EncodedBytes {
  uint64_t of[256];
};

EncodedBytes MakeEncodedBytes() {
  EncodedBytes t{};
  for (int b = 0; b < 256; ++b) {
    const uint8_t c = kClasses.of[b];
    if (c == kSeparator) {
      t.of[b] = kEndsToken;
    } else if (c == '.') {
      t.of[b] = uint64_t{1} << kCountShift | kPeriod | '.';
    } else if (c != kDropped) {
      uint8_t code[ByteString::kMax];
      const int n = Encode(&c, 1, code, kCodes23);
      uint64_t entry = uint64_t(n) << kCountShift;
      for (int k = 0; k < n; ++k) entry |= uint64_t{code[k]} << (8 * k);
      t.of[b] = entry;
    }
  }
  return t;
}

const EncodedBytes kEncoded = MakeEncodedBytes();

// Only a record's first 120 bytes are kept, so only the first 120 encoded
// bytes of a token count; the token stops growing a little past them.
constexpr int kKept = 128;
static_assert(kKept >= RecordList::kMaxRecord && kKept + 8 <= ByteString::kMax);

}  // namespace

void IndexLineSink::Take(const uint8_t* bytes, size_t n) {
  // The token's state in locals: the bytes written through `token` could
  // otherwise be the members' own, to be read again after every write.
  uint8_t* token = batch_.Next();
  int token_len = token_len_;
  int encoded_len = encoded_len_;
  int trailing_periods = trailing_periods_;
  for (size_t k = 0; k < n; ++k) {
    const uint64_t add = kEncoded.of[bytes[k]];
    if (add == kEndsToken) {
      // Separators at the line start and all but the first of a run give nothing.
      if (token_len > 0) {
        token_len_ = token_len;
        encoded_len_ = encoded_len;
        trailing_periods_ = trailing_periods;
        TokenEnd();
        token = batch_.Next();
        token_len = encoded_len = trailing_periods = 0;
      }
      continue;
    }
    // A dropped byte is not there; a byte appended to a full token is lost.
    if (add == 0 || token_len == ByteString::kMax) continue;
    ++token_len;
    // Eight bytes written, as many kept.
    std::memcpy(token + std::min(encoded_len, kKept), &add, sizeof add);
    encoded_len += static_cast<int>(add >> kCountShift);
    trailing_periods = (add & kPeriod) != 0 ? trailing_periods + 1 : 0;
  }
  token_len_ = token_len;
  encoded_len_ = encoded_len;
  trailing_periods_ = trailing_periods;
}

int IndexLineSink::EncodedLength() const {
  // Encoding cuts at 255 bytes, inside a code if need be.
  return std::min(encoded_len_ - trailing_periods_, ByteString::kMax);
}

void IndexLineSink::TokenEnd() {
  const int w = EncodedLength();
  if (location_len_ == 0) {
    // The location candidate: a token of periods only encodes to nothing,
    // and the next token is tried.
    location_len_ = w;
    std::memcpy(location_, batch_.Next(), static_cast<size_t>(std::min(w, kKept)));
  } else {
    StoreWord(w);
  }
  ClearToken();
}

void IndexLineSink::LineEnd() {
  // The token that ends the line is a word only when the line has a location.
  if (location_len_ > 0 && token_len_ > 0) StoreWord(EncodedLength());
  ClearToken();
  location_len_ = 0;
  if (records_.size() + batch_.size() >= records_.capacity()) records_.Append(batch_);
}

void IndexLineSink::StoreWord(int w) {
  if (w == 0) return;  // periods only
  // The encoded word, the space and the location, cut at 120 bytes.
  uint8_t* record = batch_.Next();
  const int n = std::min(w + 1 + location_len_, RecordList::kMaxRecord);
  if (n > w) record[w] = ' ';
  if (n > w + 1) std::memcpy(record + w + 1, location_, static_cast<size_t>(n - w - 1));
  batch_.Add(n);
  // A record the full list refuses is noted by the list.
  if (batch_.size() >= records_.batch_size()) records_.Append(batch_);
}

}  // namespace kavinta
