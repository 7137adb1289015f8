#include "freq/writer.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "records/two_threads.h"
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

/// What a stretch of the list wrote and left out.
struct ListTally {
  int32_t distinct = 0;                            // word lines written
  int32_t stopped_records = 0, stopped_words = 0;  // left out by the stop list

  void Add(const ListTally& other) {
    distinct += other.distinct;
    stopped_records += other.stopped_records;
    stopped_words += other.stopped_words;
  }
};

/// The word lines of records first..last (runs of equal records, the first
/// of which begins at `first`).
void WriteWordLines(const RecordList& sorted, int32_t first, int32_t last, const WordCoding& coding,
                    const WriteOptions& options, TextOutput& out, PhaseProgress& progress,
                    ListTally& tally) {
  const int32_t n = sorted.size();
  // Equal records decode to equal words and different records to different
  // words (decoding is undone exactly by encoding again), so each run of
  // equal records is one line, and its word is decoded once.
  ByteString word;
  const StopList* const stop_list = options.stop_list;
  // With many distinct words, runs are short and their words lie far
  // apart: the record some runs ahead is fetched while this one is written.
  constexpr int32_t kAhead = 16;
  for (int32_t at = first; at <= last;) {
    if (at + kAhead <= n) sorted.Prefetch(at + kAhead);
    const int32_t count = sorted.RunLength(at);
    for (int32_t i = at; i < at + count; ++i) progress.Step(i, n);
    sorted.Get(at, word);
    word.set_size(coding.Decode(word.data(), word.size()));
    at += count;
    if (stop_list != nullptr && stop_list->Holds(word.view())) {
      tally.stopped_records += count;
      ++tally.stopped_words;
      continue;
    }
    Line(out, options.spellings != nullptr ? options.spellings->Word(word.view()) : word.view(),
         count);
    ++tally.distinct;
  }
}

/// A record near the middle that begins a run of equal records, where a
/// second writer may start; 0 when none is near.
int32_t SecondHalfStart(const RecordList& sorted) {
  constexpr int32_t kLook = 1 << 16;
  const int32_t middle = sorted.size() / 2;
  for (int32_t i = std::max(middle, 2); i <= sorted.size() && i - middle < kLook; ++i) {
    if (sorted.WordId(i) != sorted.WordId(i - 1) || sorted.RestId(i) != sorted.RestId(i - 1)) {
      return i;
    }
  }
  return 0;
}

/// The second half's lines, formatted in memory; whole cache lines of its
/// own, as the second thread writes them while this one writes the first
/// half's.
struct alignas(64) SecondHalf {
  GatheredOutput gathered;
  TextOutput file{&gathered};
  ListTally tally;
};

}  // namespace

WriteResult WriteFrequencyList(const RecordList& sorted, const WriteOptions& options,
                               std::span<TextOutput* const> files, PhaseProgress& progress) {
  const WordCoding& coding = options.alphabet_in_use().coding(false);
  TextOutput& out = *files[0];
  const int32_t n = sorted.size();
  ListTally tally;
  // Where the list is long and a second thread may run, the lines of its
  // second half are written into memory on it meanwhile, and follow the
  // first half's; without the memory for them, this thread writes them.
  const int32_t second_from = SplitFrom(n, Splits().write_records) ? SecondHalfStart(sorted) : 0;
  auto second = std::make_unique<SecondHalf>();
  SecondThread thread;
  const bool in_halves = second_from > 1 && thread.Start([&] {
    NoProgress quiet;
    WriteWordLines(sorted, second_from, n, coding, options, second->file, quiet, second->tally);
    second->file.Flush();
  });
  if (!in_halves) {
    WriteWordLines(sorted, 1, n, coding, options, out, progress, tally);
  } else {
    WriteWordLines(sorted, 1, second_from - 1, coding, options, out, progress, tally);
    thread.Join([&progress] { progress.Tick(); });
    if (second->gathered.failed()) {
      WriteWordLines(sorted, second_from, n, coding, options, out, progress, tally);
    } else {
      second->gathered.MoveTo(out);
      tally.Add(second->tally);
      // The bar goes on from where the first half left it.
      progress.StepThrough(second_from, n, n);
    }
  }
  const int32_t distinct = tally.distinct;
  const StopList* const stop_list = options.stop_list;
  out.LineEnd();
  Line(out, kTotalWords, n);
  Line(out, kDistinctWords, distinct);
  if (stop_list != nullptr) {
    out.Put(kStopped);
    out.Put('\t');
    out.Number(tally.stopped_records);
    out.Put(kStoppedTimes);
    out.Number(tally.stopped_words);
    out.Put(kStoppedWords);
    out.LineEnd();
  }

  WriteResult result;
  result.heads = distinct;
  return result;
}

}  // namespace kavinta
