#include "freq/reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace kavinta {
namespace {

constexpr uint64_t kEndsWord = WordCoding::kEndsWord;
constexpr int kCountShift = WordCoding::kCountShift;

// A word is cut at 255 folded bytes, its encoding at 255 bytes and the
// record at 120; every folded byte encodes to at least one, so only the
// first 120 encoded bytes count. The word stops growing a little past them.
constexpr int kKept = 128;
static_assert(kKept >= RecordList::kMaxRecord && kKept + 8 <= ByteString::kMax);

}  // namespace

FrequencyLineSink::FrequencyLineSink(RecordList& records, const WordReading& reading)
    : records_(records),
      encoded_(reading.coding->encoded[reading.utf8_input ? 1 : 0]),
      coding_(reading.coding),
      spellings_(reading.spellings),
      one_by_one_(reading.spellings != nullptr) {}

[[gnu::hot]] void FrequencyLineSink::Take(const uint8_t* bytes, size_t n) {
  size_t k = 0;
  if (one_by_one_ || marked_word_) {
    k = TakeOneByOne(bytes, n, !one_by_one_);
    if (k == n) return;
  }
  const uint64_t* const encoded = encoded_;
  // The length in a local: the bytes written through `word` could otherwise
  // be the member's own, to be read again after every write.
  uint8_t* word = batch_.Next();
  int len = len_;
  for (; k < n; ++k) {
    const uint64_t add = encoded[bytes[k]];
    if (add >= WordCoding::kRare) {
      if (add == kEndsWord) {
        if (len > 0) {
          len_ = len;
          Store();
          word = batch_.Next();
          len = 0;
        }
        continue;
      }
      // A letter of a "/" place other than its first: the word goes on
      // byte by byte, with its mark.
      len_ = len;
      BeginMarkedWord();
      k += TakeOneByOne(bytes + k, n - k, true) - 1;
      word = batch_.Next();
      len = len_;
      continue;
    }
    // Eight bytes written, as many kept.
    std::memcpy(word + len, &add, sizeof add);
    len = std::min(len + static_cast<int>(add >> kCountShift), kKept);
  }
  len_ = len;
}

void FrequencyLineSink::BeginMarkedWord() {
  // The characters read so far were first letters of their places: their
  // marks are all 0.
  ByteString so_far;
  so_far.assign(batch_.Next(), len_);
  chars_ = Decode(so_far.data(), so_far.size(), coding_->codes, coding_->index);
  std::memset(marks_, '0', static_cast<size_t>(chars_));
  marked_ = 0;
  marked_word_ = true;
}

size_t FrequencyLineSink::TakeOneByOne(const uint8_t* bytes, size_t n, bool to_word_end) {
  for (size_t k = 0; k < n; ++k) {
    const uint64_t add = encoded_[bytes[k]];
    if (add == kEndsWord) {
      if (len_ > 0) {
        Store();
        if (to_word_end) return k + 1;
      }
      continue;
    }
    if (add == 0) continue;
    const auto variant = static_cast<uint8_t>(add >> WordCoding::kVariantShift);
    if (chars_ < ByteString::kMax) {
      spelling_[chars_] = bytes[k];
      marks_[chars_++] = '0' + variant;
      if (variant != 0) marked_ = chars_;
    }
    Put(add);
  }
  return n;
}

void FrequencyLineSink::Put(uint64_t add) {
  std::memcpy(batch_.Next() + len_, &add, sizeof add);
  len_ = std::min(len_ + WordCoding::CountOf(add), kKept);
}

void FrequencyLineSink::EndWordOneByOne() {
  // The word's mark, where it holds a letter other than its place's first.
  if (marked_ > 0) {
    Put(uint64_t{1} << kCountShift | kVariantMark);
    for (int k = 0; k < marked_; ++k) Put(uint64_t{1} << kCountShift | marks_[k]);
  }
  // A word whose record keeps it whole has its spelling counted.
  if (spellings_ != nullptr && len_ < RecordList::kMaxRecord) {
    spellings_->Add(
        std::string_view(reinterpret_cast<const char*>(batch_.Next()), static_cast<size_t>(len_)),
        std::string_view(reinterpret_cast<const char*>(spelling_), static_cast<size_t>(chars_)));
  }
  chars_ = marked_ = 0;
  marked_word_ = false;
}

void FrequencyLineSink::Store() {
  if (marked_word_ || one_by_one_) EndWordOneByOne();
  batch_.Add(len_);
  len_ = 0;
  // A word that finds the list full is dropped; the list notes it.
  if (batch_.size() >= records_.batch_size()) records_.Append(batch_);
}

}  // namespace kavinta
