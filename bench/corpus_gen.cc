// Writes a synthetic transcription for either program (see corpus.h).
//
//   corpus_gen [--program 23|20a]
//              [--shape zipf|equal|distinct|one-line|located|long|exact]
//              [--words N] [--forms N] [--distinct N] [--encoding cp1254|utf8]
//              [--seed S] [--out PATH]
//
// The shape is zipf unless given. --distinct N, with the distinct shape
// only, draws the words so that exactly N distinct ones appear (0, as
// without it: every word distinct). --encoding utf8 writes the same text
// as UTF-8 without the byte order mark; cp1254, Windows-1254, is the
// default. Without --out the text goes to standard output.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "bench/corpus.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: corpus_gen [--program 23|20a]\n"
               "                  [--shape zipf|equal|distinct|one-line|located|long|exact]\n"
               "                  [--words N] [--forms N] [--distinct N] [--encoding "
               "cp1254|utf8]\n"
               "                  [--seed S] [--out PATH]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  kavinta::bench::CorpusOptions options;
  const char* out_path = nullptr;
  for (int k = 1; k < argc; ++k) {
    std::string arg = argv[k];
    if (k + 1 >= argc) return Usage();
    const char* value = argv[++k];
    if (arg == "--program") {
      if (std::strcmp(value, "23") == 0) {
        options.kind = kavinta::bench::CorpusKind::kIndex23;
      } else if (std::strcmp(value, "20a") == 0) {
        options.kind = kavinta::bench::CorpusKind::kFrequency20a;
      } else {
        return Usage();
      }
    } else if (arg == "--shape") {
      using kavinta::bench::CorpusShape;
      const std::pair<const char*, CorpusShape> shapes[] = {
          {"zipf", CorpusShape::kZipf},         {"equal", CorpusShape::kEqual},
          {"distinct", CorpusShape::kDistinct}, {"one-line", CorpusShape::kOneLine},
          {"located", CorpusShape::kLocated},   {"long", CorpusShape::kLong},
          {"exact", CorpusShape::kExact}};
      auto it = std::find_if(std::begin(shapes), std::end(shapes),
                             [&](const auto& s) { return std::strcmp(value, s.first) == 0; });
      if (it == std::end(shapes)) return Usage();
      options.shape = it->second;
    } else if (arg == "--words") {
      options.words = std::strtoll(value, nullptr, 10);
      if (options.words < 0) return Usage();
    } else if (arg == "--forms") {
      options.forms = std::atoi(value);
      if (options.forms < 1) return Usage();
    } else if (arg == "--distinct") {
      options.distinct = std::strtoll(value, nullptr, 10);
      if (options.distinct < 0) return Usage();
    } else if (arg == "--encoding") {
      if (std::strcmp(value, "cp1254") == 0) {
        options.encoding = kavinta::bench::CorpusEncoding::kWindows1254;
      } else if (std::strcmp(value, "utf8") == 0) {
        options.encoding = kavinta::bench::CorpusEncoding::kUtf8;
      } else {
        return Usage();
      }
    } else if (arg == "--seed") {
      options.seed = std::strtoull(value, nullptr, 10);
    } else if (arg == "--out") {
      out_path = value;
    } else {
      return Usage();
    }
  }
  if (options.distinct > 0 && options.shape != kavinta::bench::CorpusShape::kDistinct) {
    return Usage();
  }

  std::string text = kavinta::bench::EncodedCorpus(options);
  FILE* f = out_path != nullptr ? std::fopen(out_path, "wb") : stdout;
  if (f == nullptr) {
    std::perror(out_path);
    return 1;
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = (f == stdout ? std::fflush(f) : std::fclose(f)) == 0 && ok;
  if (!ok) {
    std::perror(out_path != nullptr ? out_path : "stdout");
    return 1;
  }
  return 0;
}
