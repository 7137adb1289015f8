// The statistics of a text's vocabulary that follow the frequency list in
// its order by count (<base>Sıklık.txt) and stand above the web page's
// rank-frequency plot.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace kavinta {

/// The words of the windows the standardised ratio is taken over.
inline constexpr int64_t kStatisticsWindow = 1000;

struct TextStatistics {
  int64_t tokens = 0;  ///< the words of the text, every occurrence
  int64_t types = 0;   ///< the distinct words
  int64_t hapax = 0;   ///< the words that occur once (hapax legomena)
  int64_t dis = 0;     ///< the words that occur twice (dis legomena)
  /// The mean of the type/token ratios of the text's successive windows of
  /// kStatisticsWindow words (a last, shorter window left out), and their
  /// number; 0 windows when the text is shorter than one.
  double standardised_ratio = 0;
  int64_t windows = 0;
  /// The mean length of the words, in characters, over every occurrence.
  double mean_length = 0;
};

}  // namespace kavinta
