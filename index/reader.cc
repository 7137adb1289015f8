#include "index/reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "records/record_list.h"
#include "words/fold.h"
#include "words/sort_key.h"

namespace kavinta {
namespace {

constexpr uint64_t kEndsToken = WordCoding::kEndsWord;
constexpr int kCountShift = WordCoding::kCountShift;
constexpr uint64_t kPeriod = WordCoding::kPeriod;
constexpr uint64_t kSign = WordCoding::kPeriod | WordCoding::kDash;

// Only a record's first 120 bytes are kept, so only the first 120 encoded
// bytes of a token count; the token stops growing a little past them.
constexpr int kKept = 128;
static_assert(kKept >= RecordList::kMaxRecord && kKept + 8 <= ByteString::kMax);

}  // namespace

IndexLineSink::IndexLineSink(RecordList& records, const WordReading& reading)
    : records_(records),
      encoded_(reading.coding->encoded[reading.utf8_input ? 1 : 0]),
      coding_(reading.coding),
      spellings_(reading.spellings),
      one_by_one_(reading.spellings != nullptr),
      locations_by_number_(reading.locations_by_number),
      volume_(reading.volume),
      location_from_(reading.volume != 0 ? 1 : 0) {
  location_[0] = volume_;
}

// GCC would keep two of the token's counts in one vector register, as they
// are stored side by side, and move them out and in for every byte.
[[gnu::hot]]
#if defined(__GNUC__) && !defined(__clang__)
[[gnu::optimize("no-tree-slp-vectorize")]]
#endif
void IndexLineSink::Take(const uint8_t* bytes, size_t n) {
  size_t k = 0;
  if (one_by_one_ || marked_token_) {
    k = TakeOneByOne(bytes, n, !one_by_one_);
    if (k == n) return;
  }
  const uint64_t* const encoded = encoded_;
  // The token's state in locals: the bytes written through `token` could
  // otherwise be the members' own, to be read again after every write.
  uint8_t* token = batch_.Next();
  int token_len = token_len_;
  int encoded_len = encoded_len_;
  int trailing_periods = trailing_periods_;
  for (; k < n; ++k) {
    const uint64_t add = encoded[bytes[k]];
    if (add >= WordCoding::kRare) {
      if (add == kEndsToken) {
        // Separators at the line start and all but the first of a run give
        // nothing.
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
      // A letter of a "/" place other than its first: the token goes on
      // byte by byte, with its marks.
      token_len_ = token_len;
      encoded_len_ = encoded_len;
      trailing_periods_ = trailing_periods;
      BeginMarkedToken();
      k += TakeOneByOne(bytes + k, n - k, true) - 1;
      token = batch_.Next();
      token_len = token_len_;
      encoded_len = encoded_len_;
      trailing_periods = trailing_periods_;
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

void IndexLineSink::BeginMarkedToken() {
  // The stretch read so far, since the token's last "." or "-", had only
  // first letters of their places: its marks are all 0.
  ByteString so_far;
  so_far.assign(batch_.Next(), std::min(encoded_len_, kKept));
  so_far.set_size(Decode(so_far.data(), so_far.size(), coding_->codes, coding_->index));
  const std::string_view chars = so_far.view();
  const size_t sign = chars.find_last_of(".-");
  stretch_len_ =
      static_cast<int>(sign == std::string_view::npos ? chars.size() : chars.size() - sign - 1);
  std::memset(stretch_marks_, '0', static_cast<size_t>(stretch_len_));
  stretch_marked_ = 0;
  marked_token_ = true;
}

size_t IndexLineSink::TakeOneByOne(const uint8_t* bytes, size_t n, bool to_token_end) {
  for (size_t k = 0; k < n; ++k) {
    const uint64_t add = encoded_[bytes[k]];
    if (add == kEndsToken) {
      if (token_len_ > 0) {
        TokenEnd();
        if (to_token_end) return k + 1;
      }
      continue;
    }
    if (add == 0 || token_len_ == ByteString::kMax) continue;
    spelling_[token_len_++] = bytes[k];
    if ((add & kSign) != 0) {
      // A "." or "-" ends a stretch: its mark goes before the sign.
      PutMark((add & WordCoding::kDash) != 0 ? kVariantMarkBeforeDash : kVariantMark);
    } else {
      const auto variant = static_cast<uint8_t>(add >> WordCoding::kVariantShift);
      if (stretch_len_ < ByteString::kMax) stretch_marks_[stretch_len_++] = '0' + variant;
      if (variant != 0) stretch_marked_ = stretch_len_;
    }
    PutEncoded(add);
  }
  return n;
}

void IndexLineSink::PutEncoded(uint64_t add) {
  std::memcpy(batch_.Next() + std::min(encoded_len_, kKept), &add, sizeof add);
  encoded_len_ += WordCoding::CountOf(add);
  trailing_periods_ = (add & kPeriod) != 0 ? trailing_periods_ + 1 : 0;
}

void IndexLineSink::PutMark(uint8_t mark) {
  if (stretch_marked_ > 0) {
    PutEncoded(uint64_t{1} << kCountShift | mark);
    for (int k = 0; k < stretch_marked_; ++k) {
      PutEncoded(uint64_t{1} << kCountShift | stretch_marks_[k]);
    }
  }
  stretch_len_ = stretch_marked_ = 0;
}

void IndexLineSink::CountSpelling(int w) {
  // A word whose record keeps it whole has its spelling counted.
  if (w >= RecordList::kMaxRecord) return;
  spellings_->Add(
      std::string_view(reinterpret_cast<const char*>(batch_.Next()), static_cast<size_t>(w)),
      std::string_view(reinterpret_cast<const char*>(spelling_),
                       static_cast<size_t>(token_len_ - trailing_periods_)));
}

int IndexLineSink::EncodedLength() const {
  // Encoding cuts at 255 bytes, inside a code if need be.
  return std::min(encoded_len_ - trailing_periods_, ByteString::kMax);
}

void IndexLineSink::TokenEnd() {
  if (marked_token_ || one_by_one_) PutMark(kVariantMark);
  const int w = EncodedLength();
  if (location_len_ == 0) {
    // The location candidate: a token of periods only encodes to nothing,
    // and the next token is tried.
    uint8_t* const location = location_ + location_from_;
    if (!locations_by_number_) {
      location_len_ = w;
      std::memcpy(location, batch_.Next(), static_cast<size_t>(std::min(w, kKept)));
    } else if (w > 0) {
      location_len_ = ToNumberOrder(batch_.Next(), std::min(w, kKept), location);
    }
    // A location of periods only is none, in a volume as well.
    if (location_len_ > 0) location_len_ += location_from_;
  } else {
    StoreWord(w);
  }
  ClearToken();
}

void IndexLineSink::LineEnd() {
  // The token that ends the line is a word only when the line has a location.
  if (token_len_ > 0 && (marked_token_ || one_by_one_)) PutMark(kVariantMark);
  if (location_len_ > 0 && token_len_ > 0) StoreWord(EncodedLength());
  ClearToken();
  location_len_ = 0;
  if (records_.size() + batch_.size() >= records_.capacity()) records_.Append(batch_);
}

[[gnu::hot]] void IndexLineSink::StoreWord(int w) {
  if (w == 0) return;  // periods only
  if (spellings_ != nullptr) CountSpelling(w);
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
