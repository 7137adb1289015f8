// The line sink of the index program: every input line starts with its
// location, and every later token of the line is a word that stands there.
// Each word becomes one record:
//
//   record = encoded word, one space, encoded location   (first 120 bytes)
//
// A byte goes through one table lookup, the alphabet's (words/alphabet.h),
// that folds it (with the built-in alphabet: tab to space, â î û to a i u,
// capitals lowered, with D and N kept as letters of their own) and tells
// what it is: a separator, an allowed character, or a byte that is dropped
// as if it were not there. A token that meets a letter of a "/" place other
// than its first goes on byte by byte, to add its marks; so does every
// token where the spellings of words are counted. The location of a line is its first token
// that is followed by a separator and does not vanish when encoded (a token
// of periods only does); a token that ends the line is never a location.
// Nothing carries over from one line to the next.
//
// As encoding replaces each character on its own, the sink encodes while it
// folds: the lookup gives each byte its encoded bytes, written straight into
// the record. Encoding first strips a token's trailing periods, and a period
// encodes to itself, so the sink counts the periods at the token's end and
// leaves them out when the token ends.
#pragma once

#include <cstdint>

#include "index/location_order.h"
#include "records/record_list.h"
#include "run/program.h"
#include "words/alphabet.h"
#include "words/byte_string.h"

namespace kavinta {

/// Keeps one token, one location and a batch of records; allocates
/// nothing. The records of a line are in the list when its LineEnd returns,
/// unless they cannot fill it (the reading loop looks at a full list
/// between lines).
class IndexLineSink : public LineSink {
 public:
  IndexLineSink(RecordList& records, const WordReading& reading);
  ~IndexLineSink() override { records_.Append(batch_); }

  void Take(const uint8_t* bytes, size_t n) override;
  void LineEnd() override;
  int64_t records_made() const override { return records_.size() + batch_.size(); }

 private:
  /// A separator ended the token being built.
  [[gnu::always_inline]] inline void TokenEnd();
  /// The token's encoded length, its trailing periods left out.
  int EncodedLength() const;
  /// Takes the token, encoded in the batch's next record, as a word of the
  /// line's location; `w` is its encoded length.
  void StoreWord(int w);
  /// Starts the next token.
  void ClearToken() {
    token_len_ = encoded_len_ = trailing_periods_ = 0;
    stretch_len_ = stretch_marked_ = 0;
    marked_token_ = false;
  }
  /// Takes bytes one by one: where spellings are counted, and for the rest
  /// of a token that holds a letter of a "/" place other than its first
  /// (each stretch of it between "." and "-" that holds one is followed by
  /// its mark). With `to_token_end`, stops after the separator that ends
  /// the token. Returns the count of bytes taken.
  size_t TakeOneByOne(const uint8_t* bytes, size_t n, bool to_token_end = false);
  /// The token read so far becomes one with marks.
  void BeginMarkedToken();
  /// Counts the spelling of the word of encoded length `w`.
  [[gnu::noinline]] void CountSpelling(int w);
  /// Appends one lookup entry's encoded bytes to the token.
  void PutEncoded(uint64_t add);
  /// Ends a stretch: its mark, if it holds such a letter.
  void PutMark(uint8_t mark);

  RecordList& records_;
  const uint64_t* encoded_;  // the alphabet's lookup for the input
  const WordCoding* coding_;
  SpellingCounter* spellings_;
  bool one_by_one_;            // every byte one by one (spellings counted)
  bool marked_token_ = false;  // the token being read goes one by one
  RecordBatch batch_;
  // The token being built: its folded bytes so far (at most 255; later
  // ones are lost), its encoded length (its first bytes are in the batch's
  // next record) and how many periods end it.
  int token_len_ = 0;
  int trailing_periods_ = 0;
  int encoded_len_ = 0;
  // The stretch being read (with marks only): each character's place in its
  // "/" place as a digit, and the length up to the last that is not 0.
  uint8_t spelling_[ByteString::kMax];  // the token's bytes as read (one by one)
  int stretch_len_ = 0;
  int stretch_marked_ = 0;
  uint8_t stretch_marks_[ByteString::kMax];
  bool locations_by_number_;
  // The byte before each location in an index over several volumes (0:
  // none), and how many bytes the location takes before its own.
  uint8_t volume_;
  int location_from_;
  // The line's encoded location (or its key in number order); 0 until it
  // has one.
  int location_len_ = 0;
  uint8_t location_[1 + kMaxNumberOrderKey(ByteString::kMax)];
};

}  // namespace kavinta
