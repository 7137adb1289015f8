/*
 * Describes the frequency-list program to the shared program shell: its command, title and banner,
 * no switches and one output file, with FrequencyLineSink reading the words into records and
 * WriteFrequencyList writing the list.
 */
#include "freq/kavinta20a.h"

#include "freq/reader.h"
#include "freq/writer.h"

namespace kavinta {
namespace {

// Each call makes a new sink that stores its words into `records`, as a program's make_line_sink
// must.
std::unique_ptr<LineSink> MakeFrequencyLineSink(RecordList& records, const WordReading& reading) {
  return std::make_unique<FrequencyLineSink>(records, reading);
}

constexpr OutputSpec kFrequencyOutputs[] = {{"Dizin.txt", false, "", "sözcük sıklık listesi"}};

}  // namespace

const Program kFrequencyProgram = {
    .command = "kavinta20a",
    .purpose = "Bir metnin sözcük sıklık listesini yapar.",
    .title = "Kavinta 2.0a",
    .banner_line = "Türkçe metinler için sıklık listesi;",
    .asks_count_question = false,
    .switches = {},
    .make_line_sink = MakeFrequencyLineSink,
    .outputs = kFrequencyOutputs,
    .write = WriteFrequencyList,
};

}  // namespace kavinta
