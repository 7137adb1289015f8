#include "index/writer.h"

#include <memory>

#include "index/layout.h"
#include "index/locations.h"
#include "index/record_walk.h"
#include "records/two_threads.h"
#include "words/byte_string.h"
#include "words/sort_key.h"

namespace kavinta {
namespace {

/// Whether record i is written (valid, and not left out by the stop list),
/// and its head, as the layout finds them.
bool HeadOfRecord(const RecordList& sorted, int32_t i, ByteString& head, const WordCoding& coding,
                  const StopList* stop_list) {
  ByteString record;
  sorted.Get(i, record);
  const int n = coding.Decode(record.data(), record.size());
  const std::string_view decoded = record.view().substr(0, static_cast<size_t>(n));
  const size_t space = decoded.find(' ');
  const std::string_view word =
      space == std::string_view::npos ? std::string_view() : decoded.substr(0, space);
  const WordParts parts = SplitWord(word);
  if (!parts.valid) return false;
  if (stop_list != nullptr && StopWordOf(*stop_list, word, parts) >= 0) return false;
  head.assign(parts.head);
  return true;
}

/// A record near the middle at which the layout begins a new head, so that
/// a layout starting afresh there writes what one layout going on would;
/// 0 when none is near. The records the stop list leaves out are passed
/// over as the invalid ones are: the layout holds the head of the last
/// record it wrote.
int32_t SecondHalfStart(const RecordList& sorted, const WordCoding& coding,
                        const StopList* stop_list) {
  constexpr int32_t kLook = 1 << 16;
  const int32_t middle = sorted.size() / 2;
  // The head the layout holds at the middle: the last valid record's.
  ByteString held;
  int32_t i = middle - 1;
  while (i >= 1 && middle - i < kLook && !HeadOfRecord(sorted, i, held, coding, stop_list)) --i;
  if (i < 1 || middle - i >= kLook) return 0;
  ByteString head;
  for (i = middle; i <= sorted.size() && i - middle < kLook; ++i) {
    if (!HeadOfRecord(sorted, i, head, coding, stop_list)) continue;
    if (head.size() > 0 && !(head == held) && sorted.WordId(i) != sorted.WordId(i - 1)) return i;
    held = head;
  }
  return 0;
}

/// The second half's files, formatted in memory; whole cache lines of its
/// own, as the second thread writes it while this one writes the first
/// half's files.
struct alignas(64) SecondHalf {
  SecondHalf(bool with_counts, const std::string& alphabet_line, const ShownSpellings* spellings,
             const StopList* stop_list)
      : layout(files[kIndexFile], files[kProblemFile], files[kHeadCountFile], with_counts,
               alphabet_line, spellings, stop_list) {}
  GatheredOutput gathered[3];
  TextOutput files[3] = {TextOutput(&gathered[0]), TextOutput(&gathered[1]),
                         TextOutput(&gathered[2])};
  IndexLayout layout;
  bool failed() const {
    return gathered[0].failed() || gathered[1].failed() || gathered[2].failed();
  }
};

}  // namespace

WriteResult WriteIndex(const RecordList& sorted, const WriteOptions& options,
                       std::span<TextOutput* const> files, PhaseProgress& progress) {
  return WriteIndex(sorted, options, files, progress, true);
}

WriteResult WriteIndex(const RecordList& sorted, const WriteOptions& options,
                       std::span<TextOutput* const> files, PhaseProgress& progress,
                       bool decode_locations_first) {
  const Alphabet& alphabet = options.alphabet_in_use();
  const WordCoding& coding = alphabet.coding(true);
  const LocationCoding location_coding{&coding, options.locations_by_number, options.volume_signs};
  const std::string alphabet_line = alphabet.Line(IsUtf8(options.encoding));
  IndexLayout first(*files[kIndexFile], *files[kProblemFile], *files[kHeadCountFile],
                    options.with_counts, alphabet_line, options.spellings, options.stop_list);
  first.Header();
  const int32_t n = sorted.size();
  const auto locations =
      std::make_unique<Locations>(sorted, decode_locations_first, location_coding);
  const int32_t second_from =
      SplitFrom(n, Splits().write_records) ? SecondHalfStart(sorted, coding, options.stop_list) : 0;

  auto second = std::make_unique<SecondHalf>(options.with_counts, alphabet_line, options.spellings,
                                             options.stop_list);
  SecondThread thread;
  const bool in_halves = second_from > 1 && thread.Start([&] {
    NoProgress quiet;
    WalkRecords(sorted, second_from, n, second->layout, *locations, location_coding, quiet);
    for (TextOutput& file : second->files) file.Flush();
  });
  IndexLayout* last = &first;
  if (!in_halves) {
    WalkRecords(sorted, 1, n, first, *locations, location_coding, progress);
    first.Finish(n);
  } else {
    WalkRecords(sorted, 1, second_from - 1, first, *locations, location_coding, progress);
    thread.Join([&progress] { progress.Tick(); });
    if (second->failed()) {
      // No memory for the second half: the first layout goes on with it.
      WalkRecords(sorted, second_from, n, first, *locations, location_coding, progress);
      first.Finish(n);
    } else {
      first.EndBeforeNextHead();
      second->layout.AddTotals(first);
      second->layout.Finish(n);
      for (int k = 0; k < 3; ++k) {
        second->files[k].Flush();
        second->gathered[k].MoveTo(*files[k]);
      }
      // The bar goes on from where the first half left it.
      progress.StepThrough(second_from, n, n);
      last = &second->layout;
    }
  }
  WriteResult result;
  result.keep[kProblemFile] = last->invalid() > 0;
  result.heads = last->heads();
  return result;
}

}  // namespace kavinta
