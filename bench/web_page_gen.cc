// Writes the web page of a text file the programs wrote (Windows-1254, as
// from a corpus of corpus_gen, or UTF-8), for html_open_bench.py, and says
// how long reading it back and writing the page took.
//
//   web_page_gen --index DIZIN.txt [--problems SORUN.txt] OUT.html
//   web_page_gen --list DIZIN.txt OUT.html
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/bench_util.h"
#include "formats/documents.h"
#include "formats/text_files.h"
#include "os/file_system.h"
#include "tests/harness.h"
#include "words/text_encoding.h"

namespace kavinta {
namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: web_page_gen --index DIZIN.txt [--problems SORUN.txt] OUT.html\n"
               "       web_page_gen --list DIZIN.txt OUT.html\n");
  return 2;
}

/// A text file's bytes in UTF-8: as they are when they are UTF-8 already.
std::string Utf8Of(const std::string& bytes) {
  EncodingDetector detector;
  detector.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (IsUtf8(detector.Result())) return bytes;
  std::string utf8;
  AppendWindows1254AsUtf8(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), utf8);
  return utf8;
}

int Run(int argc, char** argv) {
  if (argc < 4) return Usage();
  const bool index_program = std::strcmp(argv[1], "--index") == 0;
  if (!index_program && std::strcmp(argv[1], "--list") != 0) return Usage();
  const std::string text_name = argv[2];
  std::string problems_name;
  int k = 3;
  if (index_program && std::strcmp(argv[k], "--problems") == 0 && argc > k + 2) {
    problems_name = argv[k + 1];
    k += 2;
  }
  if (k + 1 != argc) return Usage();
  const std::string out_name = argv[k];

  const std::string text = Utf8Of(ReadFileBytes(text_name));
  const std::string problems = problems_name.empty() ? "" : Utf8Of(ReadFileBytes(problems_name));
  RealFileSystem fs;
  std::string error;
  std::unique_ptr<OutputFile> out = fs.Create(out_name, &error);
  if (out == nullptr) {
    std::fprintf(stderr, "web_page_gen: %s\n", error.c_str());
    return 1;
  }
  DocumentInfo info;
  info.title = FileNameOf(text_name);
  const auto start = bench::Clock::now();
  double read_s = 0;
  if (index_program) {
    const IndexText index = ReadIndexText(text, problems, Alphabet::BuiltIn());
    read_s = bench::Since(start);
    error = WriteIndexHtml(index, info, *out);
  } else {
    const ListText list = ReadListText(text);
    read_s = bench::Since(start);
    error = WriteListHtml(list, info, *out);
  }
  if (!error.empty() || !out->Commit()) {
    std::fprintf(stderr, "web_page_gen: %s%s\n", error.c_str(), out->error().c_str());
    return 1;
  }
  std::printf("web_page_gen: read back %.3f s, page written %.3f s\n", read_s,
              bench::Since(start) - read_s);
  return 0;
}

}  // namespace
}  // namespace kavinta

int main(int argc, char** argv) { return kavinta::Run(argc, argv); }
