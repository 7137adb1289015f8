// Many short texts in one call, as an edition of a thousand short poems is
// indexed: both programs started fresh as processes on N small files in
// one call (`kavinta23 -q -o out f1.txt ... fN.txt`), with every file's
// outputs written; beside it, in the same run, the same words as one file
// of their total size, and the loop a user would reach for otherwise, one
// call per file (timed over the first --loop files and given per file).
// One call over N files should take about as long as one file of their
// size plus the files' own cost on the disk, and grow linearly with N.
//
//   many_files_bench [--files N] [--loop L] [--runs R]
//
// Defaults: 10,000 files, a loop over 1,000 of them, 3 runs (medians).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/spawn.h"

namespace kavinta::bench {
namespace {

/// The i-th text: a few lines of a location and words, some shared by all
/// texts, some its own.
std::string Text(int i) {
  const std::string n = std::to_string(i);
  return "1 ev gel.di su kitap-lar\r\n2 gel-ecek ev.de y" + n + " z" + n + ".ler\r\n3 " + n +
         " su.yu ev\r\n";
}

struct Row {
  const char* what;
  double wall;
};

double MedianWall(const std::vector<std::string>& args, int runs, int* status) {
  std::vector<double> walls;
  for (int r = 0; r < runs; ++r) {
    std::filesystem::remove_all("out");
    std::filesystem::create_directory("out");
    const Figures f = Spawn(args);
    *status = std::max(*status, f.status);
    walls.push_back(f.wall);
  }
  return Median(walls);
}

int Main(int argc, char** argv) {
  int files = 10000, loop = 1000, runs = 3;
  for (int k = 1; k + 1 < argc; k += 2) {
    if (std::strcmp(argv[k], "--files") == 0) files = std::max(1, std::atoi(argv[k + 1]));
    if (std::strcmp(argv[k], "--loop") == 0) loop = std::max(1, std::atoi(argv[k + 1]));
    if (std::strcmp(argv[k], "--runs") == 0) runs = std::max(1, std::atoi(argv[k + 1]));
  }
  loop = std::min(loop, files);
  const std::filesystem::path programs = std::filesystem::canonical("/proc/self/exe").parent_path();
  BenchFolder folder("kavinta-many-files-bench");
  std::filesystem::create_directory("in");
  std::ofstream all("hepsi.txt", std::ios::binary);
  std::vector<std::string> names;
  for (int i = 1; i <= files; ++i) {
    const std::string name = "in/f" + std::to_string(i) + ".txt";
    const std::string text = Text(i);
    std::ofstream(name, std::ios::binary) << text;
    all << text;
    names.push_back(name);
  }
  all.close();

  std::printf(
      "many_files_bench: %d texts of %zu bytes or so, %d runs each, medians; whole processes\n\n",
      files, Text(files).size(), runs);
  std::printf("%-12s %12s %12s %14s %14s\n", "program", "N files", "one file", "N files/one",
              "loop, per file");
  int status = 0;
  for (const char* program : {"kavinta23", "kavinta20a"}) {
    const std::string path = (programs / program).string();
    std::vector<std::string> call = {path, "-q", "-o", "out"};
    call.insert(call.end(), names.begin(), names.end());
    const double many = MedianWall(call, runs, &status);
    const double one = MedianWall({path, "-q", "-o", "out", "hepsi.txt"}, runs, &status);
    // The loop: one process per file.
    std::filesystem::remove_all("out");
    std::filesystem::create_directory("out");
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < loop; ++i) {
      const Figures f = Spawn({path, "-q", "-o", "out", names[static_cast<size_t>(i)]});
      status = std::max(status, f.status);
    }
    const double per_file = Since(start) / loop;
    std::printf("%-12s %10.3f s %10.3f s %14.1f %12.2f ms\n", program, many, one, many / one,
                per_file * 1000.0);
  }
  std::printf(
      "\nN files: one call over every file, each file's outputs written; one file: the same\n"
      "texts in one file; loop, per file: one call per file, per file (the loop over N would\n"
      "take N times that)\n");
  if (status != 0) std::fprintf(stderr, "a run ended with status %d\n", status);
  return status == 0 ? 0 : 1;
}

}  // namespace
}  // namespace kavinta::bench

int main(int argc, char** argv) { return kavinta::bench::Main(argc, argv); }
