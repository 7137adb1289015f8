/*
 * Builds the count-ordered frequency list and the vocabulary statistics printed under it, with
 * every number in the Turkish style through Grouped, Decimal, Quotient and Rounded. StatisticsOf
 * fills the counts and the mean length from a list alone. AddStandardisedRatio then adds the
 * windowed ratio from the text's word ids, so it has to run on the same statistics before
 * StatisticsLines or FrequencyOrderText prints them. FrequencyOrderText sorts entry positions
 * rather than entries. It builds every row first to learn each column's width, and ends with the
 * lines of StatisticsLines.
 */
#include "formats/frequency_order.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <utility>

#include "words/text_encoding.h"

namespace kavinta {
namespace {

/// 1234567 as Turkish prints it: "1.234.567".
std::string Grouped(int64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (size_t k = 0; k < digits.size(); ++k) {
    // A dot goes before each digit that has a multiple of three digits after it, except right
    // after the sign: 1234567 gives "1.234.567", and -123456 gives "-123.456" rather than
    // "-.123.456".
    if (k > 0 && (digits.size() - k) % 3 == 0 && digits[k - 1] != '-') out += '.';
    out += digits[k];
  }
  return out;
}

int64_t PowerOfTen(int places) {
  int64_t power = 1;
  for (int k = 0; k < places; ++k) power *= 10;
  return power;
}

/// A number given in units of 10^-places, as Turkish prints it: "1.234,56".
std::string Decimal(int64_t scaled, int places) {
  const int64_t power = PowerOfTen(places);
  std::string fraction = std::to_string(scaled % power);
  // Pads the remainder with leading zeros to `places` digits: scaled 5 with places 2 gives "0,05",
  // not "0,5".
  fraction.insert(0, static_cast<size_t>(places) - fraction.size(), '0');
  std::string out = Grouped(scaled / power);
  out += ',';
  out += fraction;
  return out;
}

/// numerator / denominator (both not negative, the denominator not 0)
/// with `places` decimals, rounded half up in integers.
std::string Quotient(int64_t numerator, int64_t denominator, int places) {
  if (denominator <= 0) return Decimal(0, places);
  // Equals floor(numerator / denominator * 10^places + 1/2) in integers: Quotient(300, 7, 2), as
  // FrequencyOrderText calls it for 3 of 7 tokens, gives (300*100*2 + 7) / 14 = 60007 / 14 = 4286,
  // printed "42,86".
  const int64_t scaled = (numerator * PowerOfTen(places) * 2 + denominator) / (2 * denominator);
  return Decimal(scaled, places);
}

/// A ratio computed in floating point, with `places` decimals, rounded half
/// up (a hair above the half, which the binary fraction may fall short of,
/// counts as the half).
std::string Rounded(double value, int places) {
  const auto scaled = static_cast<int64_t>(
      std::floor(value * static_cast<double>(PowerOfTen(places)) + 0.5 + 1e-9));
  // A negative value prints as zero.
  return Decimal(std::max<int64_t>(scaled, 0), places);
}

size_t CharactersOf(std::string_view utf8) {
  size_t n = 0;
  // Counts each byte that is not a UTF-8 continuation byte (10xxxxxx), so each code point once:
  // "ı", two bytes, counts as one.
  for (const char c : utf8) n += (static_cast<uint8_t>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

/// `text` right-aligned in `width` characters.
void AppendRight(std::string& line, std::string_view text, size_t width) {
  const size_t n = CharactersOf(text);
  // Text as wide as the column or wider is appended with no padding, never cut.
  if (n < width) line.append(width - n, ' ');
  line += text;
}

/// The ids made dense (0, 1, 2 ... in the order of their values), in linear
/// time: the positions sorted by id in two passes of 16 bits each.
std::vector<uint32_t> DenseIds(std::span<const uint32_t> ids, uint32_t& distinct) {
  const size_t n = ids.size();
  std::vector<uint32_t> order(n), sorted(n);
  std::iota(order.begin(), order.end(), uint32_t{0});
  // Each pass is a stable counting sort on 16 bits, low half first, then high half, so after both
  // passes the positions are ordered by the whole 32-bit id, with equal ids in their positional
  // order.
  for (int shift = 0; shift < 32; shift += 16) {
    std::vector<size_t> starts(size_t{1} << 16, 0);
    for (const uint32_t at : order) ++starts[(ids[at] >> shift) & 0xFFFF];
    size_t sum = 0;
    // Turns the counts into starting offsets, an exclusive prefix sum: counts 2, 0, 3 become
    // starts 0, 2, 2.
    for (size_t& start : starts) sum += std::exchange(start, sum);
    for (const uint32_t at : order) sorted[starts[(ids[at] >> shift) & 0xFFFF]++] = at;
    order.swap(sorted);
  }
  std::vector<uint32_t> dense(n);
  distinct = 0;
  for (size_t k = 0; k < n; ++k) {
    // In sorted order, the dense id goes up by one at each change of value: ids 70, 5, 70 give 1,
    // 0, 1, and distinct ends as 2.
    if (k > 0 && ids[order[k]] != ids[order[k - 1]]) ++distinct;
    dense[order[k]] = distinct;
  }
  // distinct becomes the last dense id plus one, the number of values; an empty input leaves it 0.
  if (n > 0) ++distinct;
  return dense;
}

}  // namespace

TextStatistics StatisticsOf(const ListText& list) {
  TextStatistics statistics;
  int64_t characters = 0;
  for (const ListEntry& entry : list.entries) {
    statistics.tokens += entry.count;
    ++statistics.types;
    statistics.hapax += entry.count == 1 ? 1 : 0;
    statistics.dis += entry.count == 2 ? 1 : 0;
    int64_t length = 0;
    // NextCodePointOf moves `at` past one code point per turn, so length counts code points, not
    // bytes.
    for (size_t at = 0; at < entry.word.size(); ++length) NextCodePointOf(entry.word, at);
    // Weighted by count, so the mean is over occurrences: a 5-letter word seen 3 times adds 15.
    characters += entry.count * length;
  }
  if (statistics.tokens > 0) {
    statistics.mean_length =
        static_cast<double>(characters) / static_cast<double>(statistics.tokens);
  }
  return statistics;
}

void AddStandardisedRatio(std::span<const uint32_t> word_ids_in_text_order,
                          TextStatistics& statistics) {
  const size_t window = kStatisticsWindow;
  const size_t windows = word_ids_in_text_order.size() / window;
  statistics.windows = static_cast<int64_t>(windows);
  statistics.standardised_ratio = 0;
  // A text shorter than one window keeps ratio 0 and windows 0, which StatisticsLines prints as a
  // note instead of a number.
  if (windows == 0) return;
  const std::span<const uint32_t> counted = word_ids_in_text_order.first(windows * window);
  // Ids small enough stamp a table of their own values; others are made
  // dense first.
  const uint32_t largest = *std::max_element(counted.begin(), counted.end());
  std::vector<uint32_t> dense;
  std::span<const uint32_t> ids = counted;
  size_t table_size = size_t{largest} + 1;
  // The direct table is kept while it has at most twice as many slots as ids plus 65,536. A larger
  // id would leave it mostly empty, so the ids are renumbered 0 to distinct-1 and the table
  // shrinks to distinct slots.
  if (table_size > 2 * counted.size() + (size_t{1} << 16)) {
    uint32_t distinct = 0;
    dense = DenseIds(counted, distinct);
    ids = dense;
    table_size = distinct;
  }
  // The last window each id was seen in, plus one (0: none yet).
  std::vector<uint32_t> seen_in(table_size, 0);
  double sum = 0;
  for (size_t w = 0; w < windows; ++w) {
    // Stamping each id with the window number plus one spares clearing the table between windows:
    // an id is new in window w only if its stamp is not w + 1, and the initial 0 matches no stamp.
    const auto stamp = static_cast<uint32_t>(w + 1);
    int64_t types = 0;
    for (const uint32_t id : ids.subspan(w * window, window)) {
      if (seen_in[id] != stamp) {
        seen_in[id] = stamp;
        ++types;
      }
    }
    // If the window were 1,000 words, windows with 600 and 700 distinct ids would give 0.6 and
    // 0.7, and a mean of 0.65.
    sum += static_cast<double>(types) / static_cast<double>(window);
  }
  statistics.standardised_ratio = sum / static_cast<double>(windows);
}

std::vector<std::pair<std::string, std::string>> StatisticsLines(const TextStatistics& statistics) {
  const std::string window = Grouped(kStatisticsWindow);
  std::string standardised;
  if (statistics.windows > 0) {
    standardised = Rounded(statistics.standardised_ratio, 4);
    standardised.append(" (").append(Grouped(statistics.windows)).append(" dilim)");
  } else {
    standardised = "metin ";
    standardised.append(window).append(" kelimeden kısa");
  }
  std::string standardised_label = "Standart farklı/toplam oranı (";
  standardised_label.append(window).append(" kelimelik dilimler)");
  std::string mean_length = Rounded(statistics.mean_length, 2);
  mean_length.append(" harf");
  // Quotient prints zero when there are no tokens, so an empty list gives a ratio of "0,0000".
  return {
      {"Toplam kelime", Grouped(statistics.tokens)},
      {"Farklı kelime", Grouped(statistics.types)},
      {"Farklı/toplam kelime oranı", Quotient(statistics.types, statistics.tokens, 4)},
      {standardised_label, standardised},
      {"Bir kez geçen kelime (hapax legomena)", Grouped(statistics.hapax)},
      {"İki kez geçen kelime (dis legomena)", Grouped(statistics.dis)},
      {"Ortalama kelime uzunluğu", mean_length},
  };
}

std::string FrequencyOrderText(const ListText& list, const TextStatistics& statistics) {
  std::vector<size_t> order(list.entries.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // The sort is stable, so equal counts keep the list's order; only the indices move.
  std::stable_sort(order.begin(), order.end(), [&list](size_t a, size_t b) {
    return list.entries[a].count > list.entries[b].count;
  });
  // The numbers of each line, then the columns as wide as their widest.
  constexpr size_t kColumns = 4;
  const std::string_view headings[kColumns] = {"Sıra", "Sayı", "Yüzde", "Birikimli yüzde"};
  std::vector<std::array<std::string, kColumns>> rows;
  rows.reserve(order.size());
  size_t widths[kColumns];
  for (size_t c = 0; c < kColumns; ++c) widths[c] = CharactersOf(headings[c]);
  int64_t rank = 0, cumulative = 0;
  for (size_t k = 0; k < order.size(); ++k) {
    const ListEntry& entry = list.entries[order[k]];
    // A new count takes its position plus one, and an equal count keeps the rank: counts 9, 5, 5,
    // 2 get 1, 2, 2, 4.
    if (k == 0 || entry.count != list.entries[order[k - 1]].count) {
      rank = static_cast<int64_t>(k) + 1;
    }
    // When the statistics come from StatisticsOf of this list, tokens is the sum of the counts,
    // and the last row's cumulative percentage is 100,00.
    cumulative += entry.count;
    rows.push_back({Grouped(rank), Grouped(entry.count),
                    Quotient(entry.count * 100, statistics.tokens, 2),
                    Quotient(cumulative * 100, statistics.tokens, 2)});
    // Byte length serves as width here because every cell holds only ASCII digits, dots and
    // commas; the headings, with Turkish letters, were measured in characters above.
    for (size_t c = 0; c < kColumns; ++c) widths[c] = std::max(widths[c], rows.back()[c].size());
  }
  std::string text = "Sıklık sırası\r\n\r\n";
  for (size_t c = 0; c < kColumns; ++c) {
    AppendRight(text, headings[c], widths[c]);
    text += "  ";
  }
  // The word column comes last and is not padded, so a word of any length leaves the other columns
  // aligned.
  text += "Kelime\r\n";
  for (size_t k = 0; k < rows.size(); ++k) {
    for (size_t c = 0; c < kColumns; ++c) {
      AppendRight(text, rows[k][c], widths[c]);
      text += "  ";
    }
    text += list.entries[order[k]].word;
    text += "\r\n";
  }
  text += "\r\n";
  for (const auto& [label, value] : StatisticsLines(statistics)) {
    text.append(label).append(": ").append(value).append("\r\n");
  }
  return text;
}

}  // namespace kavinta
