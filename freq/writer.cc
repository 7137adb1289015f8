#include "freq/writer.h"

#include <string_view>

#include "words/byte_string.h"
#include "words/sort_key.h"
#include "words/stop_list.h"

namespace kavinta {
namespace {

// The totals' captions in Windows-1254 ("ş" 0xFE, "ı" 0xFD, "ç" 0xE7).
constexpr std::string_view kTotalWords = "Toplam kelime:";
constexpr std::string_view kDistinctWords = "Madde ba\xFE\xFD:";
// "Durak listesiyle atılan:\t<K> kez geçen <M> kelime".
constexpr std::string_view kStopped = "Durak listesiyle at\xFDlan:";
constexpr std::string_view kStoppedTimes =
    " kez ge\xE7"
    "en ";
constexpr std::string_view kStoppedWords = " kelime";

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
  const StopList* const stop_list = options.stop_list;
  int32_t stopped_records = 0, stopped_words = 0;  // left out by the stop list
  // With many distinct words, runs are short and their words lie far
  // apart: the record some runs ahead is fetched while this one is written.
  constexpr int32_t kAhead = 16;
  for (int32_t first = 1; first <= n;) {
    if (first + kAhead <= n) sorted.Prefetch(first + kAhead);
    const int32_t count = sorted.RunLength(first);
    for (int32_t i = first; i < first + count; ++i) progress.Step(i, n);
    sorted.Get(first, word);
    word.set_size(coding.Decode(word.data(), word.size()));
    first += count;
    if (stop_list != nullptr && stop_list->Holds(word.view())) {
      stopped_records += count;
      ++stopped_words;
      continue;
    }
    Line(out, options.spellings != nullptr ? options.spellings->Word(word.view()) : word.view(),
         count);
    ++distinct;
  }
  out.LineEnd();
  Line(out, kTotalWords, n);
  Line(out, kDistinctWords, distinct);
  if (stop_list != nullptr) {
    out.Put(kStopped);
    out.Put('\t');
    out.Number(stopped_records);
    out.Put(kStoppedTimes);
    out.Number(stopped_words);
    out.Put(kStoppedWords);
    out.LineEnd();
  }

  WriteResult result;
  result.heads = distinct;
  return result;
}

}  // namespace kavinta
