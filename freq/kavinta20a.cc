#include "freq/kavinta20a.h"

#include "freq/reader.h"
#include "freq/writer.h"

namespace kavinta {
namespace {

std::unique_ptr<LineSink> MakeFrequencyLineSink(RecordList& records) {
  return std::make_unique<FrequencyLineSink>(records);
}

constexpr OutputSpec kFrequencyOutputs[] = {{"Dizin.txt", false, ""}};

}  // namespace

const Program kFrequencyProgram = {
    "Kavinta 2.0a",         "Türkçe metinler için sıklık listesi;",
    false,                  "2.0a",
    MakeFrequencyLineSink,  kFrequencyOutputs,
    WriteFrequencyList,
};

}  // namespace kavinta
