// The line sink of the frequency program (kavinta20a): every token of every
// line is a word. Each byte read goes through one table lookup, the
// alphabet's (words/alphabet.h), that both filters and folds it; with the
// built-in alphabet:
//   - a byte outside the allowed set (periods, commas, apostrophes, brackets,
//     control bytes, letters with marks the program does not know) is
//     dropped and neither ends a word nor enters it: "ev'de" gives "evde";
//   - a tab or a space ends the word being built;
//   - every other allowed byte is folded to its small letter (every capital,
//     D and N included; I to ı, İ to i, circumflex vowels to plain vowels)
//     and appended to the word, which is cut at 255 bytes.
// A finished word is encoded with the program's code table and stored alone,
// cut at 120 bytes, as the next record. As encoding replaces each byte on
// its own, the sink encodes while it folds: one lookup gives each byte read
// its encoded bytes, written straight into the record. A word that meets a
// letter of a "/" place other than its first goes on byte by byte, to add
// its mark; so does every word where the spellings of words are counted.
#pragma once

#include <cstdint>

#include "records/record_list.h"
#include "run/program.h"
#include "words/byte_string.h"

namespace kavinta {

/// Holds one word buffer and a batch of records; stores without allocating.
/// The records of a line are in the list when its LineEnd returns, unless
/// they cannot fill it (the reading loop looks at a full list between lines).
class FrequencyLineSink : public LineSink {
 public:
  FrequencyLineSink(RecordList& records, const WordReading& reading);
  ~FrequencyLineSink() override { records_.Append(batch_); }

  void Take(const uint8_t* bytes, size_t n) override;
  int64_t records_made() const override { return records_.size() + batch_.size(); }
  void LineEnd() override {
    if (len_ > 0) Store();
    if (records_.size() + batch_.size() >= records_.capacity()) records_.Append(batch_);
  }

 private:
  /// Takes the word as the batch's next record and empties the word.
  void Store();
  /// Takes bytes one by one: where spellings are counted, and for the rest
  /// of a word that holds a letter of a "/" place other than its first (the
  /// word is then followed by its mark). With `to_word_end`, stops after
  /// the separator that ends the word. Returns the count of bytes taken.
  size_t TakeOneByOne(const uint8_t* bytes, size_t n, bool to_word_end = false);
  /// The word read so far becomes one with a mark.
  void BeginMarkedWord();
  void Put(uint64_t add);
  /// Ends a word read byte by byte: its mark, its spelling counted.
  [[gnu::noinline]] void EndWordOneByOne();

  RecordList& records_;
  const uint64_t* encoded_;  // the alphabet's lookup for the input
  const WordCoding* coding_;
  SpellingCounter* spellings_;
  bool one_by_one_;           // every byte one by one (spellings counted)
  bool marked_word_ = false;  // the word being read goes one by one
  RecordBatch batch_;
  // With marks only: each character's place in its "/" place as a digit,
  // and the length up to the last that is not 0.
  int chars_ = 0;
  int marked_ = 0;
  uint8_t marks_[ByteString::kMax];
  uint8_t spelling_[ByteString::kMax];  // the word's bytes as read
  // The encoded word, written in the batch's next record: its length,
  // which stops growing past what a record keeps.
  int len_ = 0;
};

}  // namespace kavinta
