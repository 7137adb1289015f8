#include "index/kavinta23.h"

#include "index/reader.h"
#include "index/writer.h"

namespace kavinta {
namespace {

std::unique_ptr<LineSink> MakeIndexLineSink(RecordList& records) {
  return std::make_unique<IndexLineSink>(records);
}

// In the order of IndexFile.
constexpr OutputSpec kIndexOutputs[] = {
    {"Dizin.txt", false, ""},
    {"Sorun.txt", false, "Eski sorun dosyası silinemedi: "},
    {"MBS.txt", true, ""},
};

}  // namespace

const Program kIndexProgram = {
    .command = "kavinta23",
    .purpose = "Satırları yer bilgisiyle başlayan bir çeviriyazıdan sözcük dizini yapar.",
    .title = "Kavinta 2.3",
    .banner_line = "Türkçe metinler için sözcük dizini;",
    .asks_count_question = true,
    .make_line_sink = MakeIndexLineSink,
    .outputs = kIndexOutputs,
    .write = WriteIndex,
};

}  // namespace kavinta
