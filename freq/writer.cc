#include "freq/writer.h"

#include <string_view>
#include <utility>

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

WriteResult WriteFrequencyList(const RecordList& sorted, const WriteOptions&,
                               std::span<TextOutput* const> files, PhaseProgress& progress) {
  TextOutput& out = *files[0];
  const int32_t n = sorted.size();
  // The run's previous record and the record at hand, still encoded; they
  // trade places at each new word. Equal records decode to equal words and
  // different records to different words (decoding is undone exactly by
  // encoding again), so the runs are found on the encoded records and each
  // word is decoded once, when its line is written, not once per record.
  ByteString records[2];
  ByteString* previous = &records[0];
  ByteString* current = &records[1];
  int32_t count = 0;     // records of the previous word so far
  int32_t distinct = 0;  // word lines written
  auto write_previous = [&] {
    previous->set_size(Decode(previous->data(), previous->size(), kCodes20a));
    Line(out, previous->view(), count);
    ++distinct;
  };
  for (int32_t i = 1; i <= n; ++i) {
    progress.Step(i, n);
    sorted.Get(i, *current);
    if (*current == *previous) {
      ++count;
      continue;
    }
    // The first record never equals the empty start and writes nothing.
    if (count > 0) write_previous();
    count = 1;
    std::swap(previous, current);
  }
  if (count > 0) write_previous();
  out.LineEnd();
  Line(out, kTotalWords, n);
  Line(out, kDistinctWords, distinct);

  WriteResult result;
  result.heads = distinct;
  return result;
}

}  // namespace kavinta
