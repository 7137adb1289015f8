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
    "Kavinta 2.3",      "Türkçe metinler için sözcük dizini;",
    true,               "2.3",
    MakeIndexLineSink,  kIndexOutputs,
    WriteIndex,
};

}  // namespace kavinta
