// The frequency list in its order by count (--order count; "sıra = sıklık"
// in kavinta.ini), <base>Sıklık.txt: the words from the most frequent down,
// each with its rank, count and share of the text, followed by the
// vocabulary's statistics (statistics.h), which the web page shows too.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "formats/statistics.h"
#include "formats/text_files.h"

namespace kavinta {

/// The statistics a list gives by itself: tokens (the sum of its counts),
/// types (its words), hapax and dis legomena, the mean word length in
/// characters over every occurrence. The standardised ratio needs the text
/// in its order (AddStandardisedRatio) and is left 0.
TextStatistics StatisticsOf(const ListText& list);

/// Adds the standardised type/token ratio of a text given as its words'
/// ids in the text's order (equal ids exactly for equal words): the mean of
/// the type/token ratios of its successive windows of kStatisticsWindow
/// words, a last, shorter window left out, and the windows' number.
void AddStandardisedRatio(std::span<const uint32_t> word_ids_in_text_order,
                          TextStatistics& statistics);

/// The statistics as lines of a label and its value (Turkish, UTF-8),
/// numbers as Turkish prints them ("1.234.567", "0,4321"): tokens, types,
/// the type/token ratio, the standardised ratio, hapax and dis legomena,
/// the mean word length.
std::vector<std::pair<std::string, std::string>> StatisticsLines(const TextStatistics& statistics);

/// The text of <base>Sıklık.txt (UTF-8, CR LF line ends): "Sıklık sırası",
/// an empty line, a heading line, then a line per word from the most
/// frequent down (ties in the list's order): its rank (equal counts share
/// one, the next count takes its position's: 1, 2, 2, 4), count,
/// percentage of the tokens and cumulative percentage (two decimals,
/// rounded half up), the numbers right-aligned in their columns, and the
/// word last; then an empty line and the statistics as "label: value"
/// lines.
std::string FrequencyOrderText(const ListText& list, const TextStatistics& statistics);

}  // namespace kavinta
