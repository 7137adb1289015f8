/*
 * Describes the index program as one Program value, which kavinta23_main hands to ProgramMain. It
 * supplies a line sink that reads a transcription's lines into the record list, and the three
 * output files in IndexFile order. It also supplies the counts switch, the writer, the padding
 * check for locations, and a head rule. That head rule uses the same SplitWord rules as the
 * layout, so heads are judged alike everywhere.
 */
#include "index/kavinta23.h"

#include "index/layout.h"
#include "index/locations.h"
#include "index/reader.h"
#include "index/writer.h"

namespace kavinta {
namespace {

std::unique_ptr<LineSink> MakeIndexLineSink(RecordList& records, const WordReading& reading) {
  return std::make_unique<IndexLineSink>(records, reading);
}

// In the order of IndexFile.
constexpr OutputSpec kIndexOutputs[] = {
    {"Dizin.txt", false, "", "dizin"},
    {"Sorun.txt", false, "Eski sorun dosyası silinemedi: ", "hatalı kelimeler (yalnızca varsa)"},
    {"MBS.txt", true, "", "madde başı sayıları; birden çok DOSYA verilince cilt1MBS.txt"},
};

// The program's only switch: 'c' or "counts" turns on WriteOptions::with_counts, which adds a
// "[=n]" line after each head.
constexpr ProgramSwitch kIndexSwitches[] = {
    {'c', "counts", "her madde başından sonra kaç defa geçtiğini yaz", &WriteOptions::with_counts},
};

// For an invalid word SplitWord returns its default parts, so `head` is set empty and false comes
// back.
bool HeadOfWord(std::string_view word, std::string_view& head) {
  const WordParts parts = SplitWord(word);
  head = parts.head;
  return parts.valid;
}

}  // namespace

const Program kIndexProgram = {
    .command = "kavinta23",
    .purpose = "Satırları yer bilgisiyle başlayan bir çeviriyazıdan sözcük dizini yapar.",
    .title = "Kavinta 2.3",
    .banner_line = "Türkçe metinler için sözcük dizini;",
    .asks_count_question = true,
    .has_locations = true,
    .switches = kIndexSwitches,
    .make_line_sink = MakeIndexLineSink,
    .outputs = kIndexOutputs,
    .write = WriteIndex,
    .locations_need_padding = LocationsNeedPadding,
    .head_of = HeadOfWord,
};

}  // namespace kavinta
