// The frequency list writer of kavinta20a. File format of <base>Dizin.txt,
// Windows-1254, every line ending in CR LF:
//
//   <word> TAB <count>        one line per distinct word, in record order
//   (empty line)
//   Toplam kelime: TAB <N>    every word read, repeats included
//   Madde başı: TAB <lines>   the number of word lines
//   Durak listesiyle atılan: TAB <K> kez geçen <M> kelime
//                             with a stop list only: the M stop words met,
//                             K times in all, which have no line
//
// The sorted records are walked once; each is compared with the one before
// it, so every run of equal records becomes one line, and the run's word is
// decoded back from its record for that line.
#pragma once

#include <span>

#include "records/record_list.h"
#include "run/program.h"
#include "run/text_output.h"

namespace kavinta {

/// Writes the frequency list of the sorted records (at least one) into
/// files[0].
WriteResult WriteFrequencyList(const RecordList& sorted, const WriteOptions& options,
                               std::span<TextOutput* const> files, PhaseProgress& progress);

}  // namespace kavinta
