#include "freq/reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "words/fold.h"
#include "words/sort_key.h"

namespace kavinta {
namespace {

// The allowed characters of the frequency program
// (Windows-1254 bytes): signs, digits and small letters, the separators, the
// Turkish and transcription small letters, then the letters folded by table
// and the capitals lowered by the ASCII rule.
constexpr std::string_view kAllowedGroups[] = {
    "+-1234567890abcdefghijklmnopqrstuvwxyz",
    "\t ",
    "\xE7\xE9\xF0\xFD\xF1\xF6\xFE\xFC",                           // ç é ğ ı ñ ö ş ü
    "I\xC2\xC7\xD0\xDD\xCE\xD1\xD6\xDE\xDB\xDC\xC9\xE2\xEE\xFB",  // I Â Ç Ğ İ Î Ñ Ö Ş Û Ü É â î û
    "ABCDEFGHJKLMNOPQRSTUVWXYZ",
};

constexpr std::array<bool, 256> MakeAllowed() {
  std::array<bool, 256> allowed{};
  for (std::string_view group : kAllowedGroups) {
    for (char c : group) allowed[static_cast<uint8_t>(c)] = true;
  }
  return allowed;
}

constexpr std::array<bool, 256> kAllowed = MakeAllowed();

constexpr int CountAllowed() {
  int n = 0;
  for (bool b : kAllowed) n += b ? 1 : 0;
  return n;
}
static_assert(CountAllowed() == 88);
// Byte 0 marks a dropped byte in the lookup, so it must not be allowed.
static_assert(!kAllowed[0]);

// The filter comes before the folding: a byte is dropped by what it is as
// read, and only an allowed byte is folded. The fold of this program (every
// capital lowered, tab to space) is the shared table of words/.
std::array<uint8_t, 256> MakeWordClass() {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = kAllowed[c] ? kFold20a[c] : 0;
  return t;
}

}  // namespace

// Built at start-up from the constant fold table of words/ (constant-
// initialized, so it is ready before this runs).
const std::array<uint8_t, 256> kWordClass20a = MakeWordClass();

namespace {

// What a byte read adds to the encoded word: its encoded bytes in the low
// bytes of an entry (first byte lowest) and their number in the top byte,
// or kEndsWord. A dropped byte adds nothing.
constexpr uint64_t kEndsWord = ~uint64_t{0};
constexpr int kCountShift = 56;

std::array<uint64_t, 256> MakeEncodedBytes() {
  std::array<uint64_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    const uint8_t c = kWordClass20a[b];
    if (c == ' ') {
      t[b] = kEndsWord;
    } else if (c != 0) {
      uint8_t code[ByteString::kMax];
      const int n = Encode(&c, 1, code, kCodes20a);
      uint64_t entry = uint64_t(n) << kCountShift;
      for (int k = 0; k < n; ++k) entry |= uint64_t{code[k]} << (8 * k);
      t[b] = entry;
    }
  }
  return t;
}

// Built after kWordClass20a, which stands before it in this file.
const std::array<uint64_t, 256> kEncodedBytes = MakeEncodedBytes();

// A word is cut at 255 folded bytes, its encoding at 255 bytes and the
// record at 120; every folded byte encodes to at least one, so only the
// first 120 encoded bytes count. The word stops growing a little past them.
constexpr int kKept = 128;
static_assert(kKept >= RecordList::kMaxRecord && kKept + 8 <= ByteString::kMax);

}  // namespace

void FrequencyLineSink::Take(const uint8_t* bytes, size_t n) {
  // The length in a local: the bytes written through `word` could otherwise
  // be the member's own, to be read again after every write.
  uint8_t* word = batch_.Next();
  int len = len_;
  for (size_t k = 0; k < n; ++k) {
    const uint64_t add = kEncodedBytes[bytes[k]];
    if (add == kEndsWord) {
      if (len > 0) {
        len_ = len;
        Store();
        word = batch_.Next();
        len = 0;
      }
      continue;
    }
    // Eight bytes written, as many kept.
    std::memcpy(word + len, &add, sizeof add);
    len = std::min(len + static_cast<int>(add >> kCountShift), kKept);
  }
  len_ = len;
}

void FrequencyLineSink::Store() {
  batch_.Add(len_);
  len_ = 0;
  // A word that finds the list full is dropped; the list notes it.
  if (batch_.size() >= records_.batch_size()) records_.Append(batch_);
}

}  // namespace kavinta
