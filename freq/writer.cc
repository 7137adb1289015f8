#include "freq/writer.h"

#include <string_view>

#include "words/byte_string.h"
#include "words/sort_key.h"

namespace kavinta {
namespace {

// The totals' captions in Windows-1254 ("ş" 0xFE, "ı" 0xFD).
constexpr std::string_view kTotalWords = "Toplam kelime:";
constexpr std::string_view kDistinctWords = "Madde ba\xFE\xFD:";

/// text, tab, number, CR LF.
void Line(TextOutput& out, std::string_view text, int64_t number) {
  out.Put(text);
  out.Put('\t');
  out.Number(number);
  out.LineEnd();
}

}  // namespace

WriteResult WriteFrequencyList(const RecordList& sorted, const WriteOptions& options,
                               std::span<TextOutput* const> files, PhaseProgress& progress) {
  const WordCoding& coding = options.alphabet_in_use().coding(false);
  TextOutput& out = *files[0];
  const int32_t n = sorted.size();
  // Equal records decode to equal words and different records to different
  // words (decoding is undone exactly by encoding again), so each run of
  // equal records is one line, and its word is decoded once.
  ByteString word;
  int32_t distinct = 0;  // word lines written
  // With many distinct words, runs are short and their words lie far
  // apart: the record some runs ahead is fetched while this one is written.
  constexpr int32_t kAhead = 16;
  for (int32_t first = 1; first <= n;) {
    if (first + kAhead <= n) sorted.Prefetch(first + kAhead);
    const int32_t count = sorted.RunLength(first);
    for (int32_t i = first; i < first + count; ++i) progress.Step(i, n);
    sorted.Get(first, word);
    word.set_size(coding.Decode(word.data(), word.size()));
    Line(out, options.spellings != nullptr ? options.spellings->Word(word.view()) : word.view(),
         count);
    ++distinct;
    first += count;
  }
  out.LineEnd();
  Line(out, kTotalWords, n);
  Line(out, kDistinctWords, distinct);

  WriteResult result;
  result.heads = distinct;
  return result;
}

}  // namespace kavinta
