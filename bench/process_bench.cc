// Whole runs as a user waits for them: each program started fresh as a
// process through its command line, on the whole corpus, with its output
// files written, timed from start to exit; beside it, in the same run and
// on the same corpus, the pipeline a user would reach for instead:
//
//   LC_ALL=C tr -s ' \t\r\n' '\n' < corpus | LC_ALL=C sort | LC_ALL=C uniq -c
//
// which does less (no folding, no filter, no Turkish order, no index).
// The two alternate run by run; the table gives medians of wall time,
// processor time (user, system) and the peak resident size of the child
// (for the pipeline: its largest process), and the ratio pipeline / ours.
// Corpora: both programs' kinds drawn from 1,000, 80,000 and 2,000,000 word
// forms (capitals, signs and folding make the distinct words), written by
// corpus_gen in a process of its own: a child's peak resident size starts
// from its parent's peak, so this process never holds a corpus.
//
// A second table, shapes, looks for inputs that a program falls off a cliff
// on: the same number of words all equal, all distinct, on one line, and one
// to a line (for the index after a location each; corpus.h), beside the
// 80,000 forms corpus of the same program, without the pipeline. Besides the times it
// gives the page faults, major and minor, as a program that maps or grows
// its memory badly shows there first.
//
// A third table, alphabet, sets each program's settings of an edition (an
// alphabet file, words as written, locations in number order) beside the
// run without them; a fourth, documents, the Word document and the web page
// written beside the text files; a fifth, edition, one index over ten and
// twelve volumes beside one text of the same words, and beside one text of
// the same lines with signed locations; a sixth, views, the
// concordance, the reverse index and the list by count.
//
//   process_bench [--words N] [--runs R] [--seed S]
//                 [--only main|shapes|alphabet|documents|edition|views]
//
// Runs default to 5 for the main table and 3 for the shapes, about four
// minutes in all on two cores; --runs sets both.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "bench/spawn.h"
#include "tests/harness.h"

namespace kavinta::bench {
namespace {

struct Medians {
  double wall, wall_min, user, system, rss, major_faults, minor_faults;
};
Medians MedianOf(const std::vector<Figures>& runs) {
  std::vector<double> wall, user, system, rss, major_faults, minor_faults;
  for (const Figures& f : runs) {
    wall.push_back(f.wall);
    user.push_back(f.user);
    system.push_back(f.system);
    rss.push_back(f.rss_mib);
    major_faults.push_back(f.major_faults);
    minor_faults.push_back(f.minor_faults);
  }
  return {.wall = Median(wall),
          .wall_min = *std::min_element(wall.begin(), wall.end()),
          .user = Median(user),
          .system = Median(system),
          .rss = Median(rss),
          .major_faults = Median(major_faults),
          .minor_faults = Median(minor_faults)};
}

/// The number after "Madde başı:" in a list or index (Windows-1254).
long long Heads(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line, last;
  while (std::getline(in, line)) {
    if (line.rfind("Madde ba\xFE\xFD:\t", 0) == 0) last = line.substr(12);
  }
  return std::atoll(last.c_str());
}

/// Writes korpus.txt with corpus_gen; false when that failed.
bool MakeCorpus(const std::filesystem::path& programs, const char* kind, const char* shape,
                const char* forms, int64_t words, uint64_t seed) {
  const Figures made = Spawn({(programs / "corpus_gen").string(), "--program", kind, "--shape",
                              shape, "--words", std::to_string(words), "--forms", forms, "--seed",
                              std::to_string(seed), "--out", "korpus.txt"});
  if (made.status != 0) std::fprintf(stderr, "process_bench: corpus_gen failed\n");
  return made.status == 0;
}

bool Succeeded(const Figures& f, const char* program) {
  if (f.status == 0) return true;
  std::fprintf(stderr, "process_bench: %s ended with status %d\n", program, f.status);
  return false;
}

struct Case {
  const char* program;
  const char* kind;  // corpus_gen's --program
  const char* shape;
  const char* forms;
  const char* label;
};

/// The six corpora of the main table, ours beside the pipeline.
bool MainTable(const std::filesystem::path& programs, int64_t words, int runs, uint64_t seed) {
  const Case cases[] = {
      {"kavinta20a", "20a", "zipf", "1000", "frequency, 1,000 forms"},
      {"kavinta20a", "20a", "zipf", "80000", "frequency, 80,000 forms"},
      {"kavinta20a", "20a", "zipf", "2000000", "frequency, 2,000,000 forms"},
      {"kavinta23", "23", "zipf", "1000", "index, 1,000 forms"},
      {"kavinta23", "23", "zipf", "80000", "index, 80,000 forms"},
      {"kavinta23", "23", "zipf", "2000000", "index, 2,000,000 forms"},
  };
  std::printf("process_bench: %lld words per corpus, %d runs each, medians; whole processes\n\n",
              static_cast<long long>(words), runs);
  std::printf("%-26s %6s %8s | %-10s %6s %6s %6s %6s %8s %8s | %8s %6s %8s | %6s\n", "corpus", "MB",
              "distinct", "program", "wall", "min", "user", "sys", "peak", "minflt", "pipeline",
              "cpu", "peak", "ratio");
  bool all_ok = true;
  for (const Case& c : cases) {
    if (!MakeCorpus(programs, c.kind, c.shape, c.forms, words, seed)) return false;
    const double corpus_mb = std::filesystem::file_size("korpus.txt") / 1e6;

    const std::string program = (programs / c.program).string();
    const std::vector<std::string> ours = {program, "-q", "-o", "out", "korpus.txt"};
    const std::vector<std::string> pipeline = {
        "/bin/sh", "-c",
        "LC_ALL=C tr -s ' \\t\\r\\n' '\\n' < korpus.txt | LC_ALL=C sort | LC_ALL=C uniq -c "
        "> out/pipeline.txt"};
    std::vector<Figures> our_runs, pipeline_runs;
    for (int r = 0; r < runs; ++r) {
      our_runs.push_back(Spawn(ours));
      pipeline_runs.push_back(Spawn(pipeline));
      all_ok = Succeeded(our_runs.back(), c.program) && all_ok;
    }
    const Medians a = MedianOf(our_runs);
    const Medians b = MedianOf(pipeline_runs);
    std::printf(
        "%-26s %6.1f %8lld | %-10s %6.3f %6.3f %6.3f %6.3f %6.1f M %8.0f | %8.3f %6.3f %6.1f M | "
        "%6.2f\n",
        c.label, corpus_mb, Heads("out/korpusDizin.txt"), c.program, a.wall, a.wall_min, a.user,
        a.system, a.rss, a.minor_faults, b.wall, b.user + b.system, b.rss, b.wall / a.wall);
    std::fflush(stdout);
  }
  std::printf(
      "\nwall, user, sys in seconds (min: the shortest wall time); peak: the child's peak\n"
      "resident size in MiB; minflt: its minor page faults;\n"
      "distinct: the \"Madde başı\" total (distinct words, or heads of the index);\n"
      "ratio: the pipeline's wall time over ours (above 1: ours is faster)\n");
  return all_ok;
}

/// A setting of a run, as its command-line options.
struct Setting {
  const char* label;
  std::vector<std::string> options;
  bool index_only;
  bool list_only = false;
};

/// Each program on the 80,000 forms corpus with each of `settings`, run by
/// run beside the run without them.
bool PairedTable(const char* title, const std::vector<Setting>& settings,
                 const std::filesystem::path& programs, int64_t words, int runs, uint64_t seed) {
  std::printf("%s: %lld words, 80,000 forms, %d paired runs each, medians; whole processes\n\n",
              title, static_cast<long long>(words), runs);
  std::printf("%-12s %-26s | %8s %8s %8s | %8s %8s | %6s %6s\n", "program", "setting", "plain",
              "set", "min set", "peak", "peak set", "time", "peak");
  bool all_ok = true;
  for (const char* kind : {"20a", "23"}) {
    const char* name = std::strcmp(kind, "23") == 0 ? "kavinta23" : "kavinta20a";
    if (!MakeCorpus(programs, kind, "zipf", "80000", words, seed)) return false;
    const std::string program = (programs / name).string();
    for (const Setting& s : settings) {
      if (s.index_only && std::strcmp(kind, "23") != 0) continue;
      if (s.list_only && std::strcmp(kind, "23") == 0) continue;
      std::vector<std::string> with = {program, "-q", "-o", "out"};
      with.insert(with.end(), s.options.begin(), s.options.end());
      with.push_back("korpus.txt");
      std::vector<Figures> plain_runs, set_runs;
      for (int r = 0; r < runs; ++r) {
        plain_runs.push_back(Spawn({program, "-q", "-o", "out", "korpus.txt"}));
        set_runs.push_back(Spawn(with));
        all_ok = Succeeded(plain_runs.back(), name) && Succeeded(set_runs.back(), name) && all_ok;
      }
      const Medians a = MedianOf(plain_runs);
      const Medians b = MedianOf(set_runs);
      // Each run beside its pair: the median of their ratios holds up
      // better on a shared machine than the ratio of the medians.
      std::vector<double> ratios;
      for (int r = 0; r < runs; ++r) ratios.push_back(set_runs[r].wall / plain_runs[r].wall);
      std::printf("%-12s %-26s | %8.3f %8.3f %8.3f | %6.1f M %6.1f M | %6.2f %6.2f\n", name,
                  s.label, a.wall, b.wall, b.wall_min, a.rss, b.rss, Median(ratios), b.rss / a.rss);
      std::fflush(stdout);
    }
  }
  std::printf(
      "\nplain: the run without settings; set: with the setting (wall seconds, medians); peak:\n"
      "peak resident size; time: the median of each run's time over its plain pair's;\n"
      "peak: the setting's over the plain run's (1.10: 10 %% more)\n");
  return all_ok;
}

/// The settings of an edition: the built-in alphabet written as a file, the
/// ready Ottoman alphabet of the examples (its long vowels are letters of
/// one place, so words carry marks), words as written, and locations in
/// number order.
bool AlphabetTable(const std::filesystem::path& programs, int64_t words, int runs, uint64_t seed) {
  {
    std::ofstream built_in("yerlesik-alfabe.txt", std::ios::binary);
    built_in << "S\xC4\xB1ra: a=\xC3\xA2 b c \xC3\xA7 d D e \xC3\xA9 f g \xC4\x9F h \xC4\xB1 "
                "i=\xC3\xAE j k l m n \xC3\xB1 N o \xC3\xB6 p q r s \xC5\x9F t u=\xC3\xBB "
                "\xC3\xBC v w x y z\r\n";
  }
  const std::string ottoman = SourceFile("examples/osmanlica-alfabe.txt");
  return PairedTable(
      "alphabet",
      {
          {"built-in alphabet as file", {"--alphabet", "yerlesik-alfabe.txt"}, false},
          {"Ottoman alphabet", {"--alphabet", ottoman}, false},
          {"as written", {"--as-written"}, false},
          {"locations by number", {"--location-order", "number"}, true},
      },
      programs, words, runs, seed);
}

/// The documents beside the text files: a Word document, a web page, both.
bool DocumentsTable(const std::filesystem::path& programs, int64_t words, int runs, uint64_t seed) {
  return PairedTable("documents",
                     {
                         {"Word document", {"--format", "docx"}, false},
                         {"web page", {"--format", "html"}, false},
                         {"both", {"--format", "docx,html"}, false},
                     },
                     programs, words, runs, seed);
}

/// The views beside the text files: the concordance (the text read a
/// second time), the reverse index, the list by count with its statistics.
bool ViewsTable(const std::filesystem::path& programs, int64_t words, int runs, uint64_t seed) {
  return PairedTable(
      "views",
      {
          {"concordance", {"--concordance"}, false},
          {"reverse index", {"--reverse"}, false},
          {"concordance and reverse", {"--concordance", "--reverse"}, true},
          {"by count", {"--order", "count"}, false, true},
          {"all three", {"--concordance", "--reverse", "--order", "count"}, false, true},
      },
      programs, words, runs, seed);
}

/// The index of an edition: ten volumes of a tenth of the words each
/// (--merge) beside one text of all of them, run by run; then twelve such
/// volumes, past the records one text may hold; then ten volumes beside one
/// text of the same lines and distinct locations.
bool EditionTable(const std::filesystem::path& programs, int64_t words, int runs, uint64_t seed) {
  // The volumes are the corpus of 1.2 times the words cut in twelve at line
  // ends: the first ten hold as many words as the one text, in the same
  // vocabulary.
  const int64_t volume_words = words / 10;
  if (!MakeCorpus(programs, "23", "zipf", "80000", volume_words * 12, seed)) return false;
  std::vector<std::string> volumes;
  {
    std::ifstream in("korpus.txt", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t from = 0;
    for (int v = 1; v <= 12; ++v) {
      size_t to = v == 12 ? all.size() : all.find('\n', all.size() * v / 12);
      to = to == std::string::npos ? all.size() : std::min(all.size(), to + 1);
      volumes.push_back("cilt" + std::to_string(v) + ".txt");
      std::ofstream(volumes.back(), std::ios::binary) << all.substr(from, to - from);
      from = to;
    }
  }
  // The volumes' signs are an edition's sigla, I to XII, as the settings
  // file gives them.
  const char* const kSigla[] = {"I",   "II",   "III", "IV", "V",  "VI",
                                "VII", "VIII", "IX",  "X",  "XI", "XII"};
  {
    std::ofstream ini("kavinta.ini", std::ios::binary);
    for (int v = 1; v <= 12; ++v) {
      ini << "simge cilt" << v << " = " << kSigla[v - 1] << "\r\n";
      if (v <= 10) ini << "simge kesik" << v << " = " << kSigla[v - 1] << "\r\n";
    }
  }
  // The same index as one text: the ten volumes' lines, each location after
  // its volume's sign, so that the text has the edition's words and its
  // distinct locations (the one corpus repeats its location values). Both
  // are cut to 97 % of the words (a line's blanks undercount its records by
  // about 1.5 %), within the records one text may hold; the cut volumes
  // keep their signs.
  std::vector<std::string> cut_volumes;
  {
    std::vector<std::pair<int, std::string>> lines;
    int64_t blanks = 0;
    for (int v = 1; v <= 10; ++v) {
      std::ifstream in(volumes[v - 1], std::ios::binary);
      for (std::string line; std::getline(in, line);) {
        blanks += std::count(line.begin(), line.end(), ' ');
        lines.emplace_back(v, line);
      }
    }
    while (blanks > words * 97 / 100 && !lines.empty()) {
      blanks -= std::count(lines.back().second.begin(), lines.back().second.end(), ' ');
      lines.pop_back();
    }
    std::ofstream one("imzali.txt", std::ios::binary);
    std::vector<std::ofstream> cut;
    for (int v = 1; v <= 10; ++v) {
      cut_volumes.push_back("kesik" + std::to_string(v) + ".txt");
      cut.emplace_back(cut_volumes.back(), std::ios::binary);
    }
    for (const auto& [v, line] : lines) {
      one << kSigla[v - 1] << ':' << line << '\n';
      cut[v - 1] << line << '\n';
    }
  }
  if (!MakeCorpus(programs, "23", "zipf", "80000", words, seed)) return false;
  const std::string program = (programs / "kavinta23").string();
  std::printf(
      "edition: kavinta23 -c, %lld words in one text, or in volumes of %lld words signed\n"
      "I to XII;\n"
      "%d paired runs, medians; whole processes\n\n",
      static_cast<long long>(words), static_cast<long long>(volume_words), runs);
  std::printf("%-22s | %8s %8s | %8s %8s | %6s %6s\n", "edition", "one text", "volumes", "peak one",
              "peak vol", "time", "peak");
  bool all_ok = true;
  struct Row {
    int count;
    const char* one_text;
    const std::vector<std::string>& volumes;
    const char* label;
  };
  for (const Row& row :
       {Row{10, "korpus.txt", volumes, "10 volumes"}, Row{12, "korpus.txt", volumes, "12 volumes"},
        Row{10, "imzali.txt", cut_volumes, "10, signed one text"}}) {
    std::vector<std::string> merged = {program, "-q", "-c", "-o", "out", "--merge", "eser"};
    merged.insert(merged.end(), row.volumes.begin(), row.volumes.begin() + row.count);
    std::vector<Figures> one_runs, merged_runs;
    for (int r = 0; r < runs; ++r) {
      one_runs.push_back(Spawn({program, "-q", "-c", "-o", "out", row.one_text}));
      merged_runs.push_back(Spawn(merged));
      all_ok = Succeeded(one_runs.back(), "kavinta23") &&
               Succeeded(merged_runs.back(), "kavinta23 --merge") && all_ok;
    }
    const Medians a = MedianOf(one_runs);
    const Medians b = MedianOf(merged_runs);
    std::vector<double> ratios;
    for (int r = 0; r < runs; ++r) ratios.push_back(merged_runs[r].wall / one_runs[r].wall);
    std::printf("%-22s | %8.3f %8.3f | %6.1f M %6.1f M | %6.2f %6.2f\n", row.label, a.wall, b.wall,
                a.rss, b.rss, Median(ratios), b.rss / a.rss);
    std::fflush(stdout);
  }
  std::printf(
      "\none text: the corpus of all the words; volumes: --merge over that many volumes (12:\n"
      "1.2 times the records one text may hold); signed one text: the ten volumes' lines\n"
      "(97 %% of the words) as one text, each location after its volume's sign, beside\n"
      "the same lines as volumes; time, peak: the volumes' run over its pair's\n");
  std::filesystem::remove("kavinta.ini");
  std::filesystem::remove("imzali.txt");
  for (const std::string& name : cut_volumes) std::filesystem::remove(name);
  return all_ok;
}

/// Each program on the corpora of every shape, the zipf one first as the
/// measure of the others.
bool ShapesTable(const std::filesystem::path& programs, int64_t words, int runs, uint64_t seed) {
  const Case cases[] = {
      {"kavinta20a", "20a", "zipf", "80000", "frequency, zipf"},
      {"kavinta20a", "20a", "equal", "80000", "frequency, equal"},
      {"kavinta20a", "20a", "distinct", "80000", "frequency, distinct"},
      {"kavinta20a", "20a", "one-line", "80000", "frequency, one line"},
      {"kavinta20a", "20a", "located", "80000", "frequency, located"},
      {"kavinta23", "23", "zipf", "80000", "index, zipf"},
      {"kavinta23", "23", "equal", "80000", "index, equal"},
      {"kavinta23", "23", "distinct", "80000", "index, distinct"},
      {"kavinta23", "23", "one-line", "80000", "index, one line"},
      {"kavinta23", "23", "located", "80000", "index, located"},
  };
  std::printf("shapes: %lld words per corpus, %d runs each, medians; whole processes\n\n",
              static_cast<long long>(words), runs);
  std::printf("%-26s %6s %8s | %-10s %6s %6s %6s %6s %8s %6s %8s | %6s %6s\n", "corpus", "MB",
              "distinct", "program", "wall", "min", "user", "sys", "peak", "majflt", "minflt",
              "wall/z", "peak/z");
  bool all_ok = true;
  Medians zipf{};
  for (const Case& c : cases) {
    if (!MakeCorpus(programs, c.kind, c.shape, c.forms, words, seed)) return false;
    const double corpus_mb = std::filesystem::file_size("korpus.txt") / 1e6;

    const std::string program = (programs / c.program).string();
    std::vector<Figures> our_runs;
    for (int r = 0; r < runs; ++r) {
      our_runs.push_back(Spawn({program, "-q", "-o", "out", "korpus.txt"}));
      all_ok = Succeeded(our_runs.back(), c.program) && all_ok;
    }
    const Medians a = MedianOf(our_runs);
    if (std::strcmp(c.shape, "zipf") == 0) zipf = a;
    const double wall_ratio = a.wall / zipf.wall, rss_ratio = a.rss / zipf.rss;
    std::printf(
        "%-26s %6.1f %8lld | %-10s %6.3f %6.3f %6.3f %6.3f %6.1f M %6.0f %8.0f | %6.2f %6.2f%s\n",
        c.label, corpus_mb, Heads("out/korpusDizin.txt"), c.program, a.wall, a.wall_min, a.user,
        a.system, a.rss, a.major_faults, a.minor_faults, wall_ratio, rss_ratio,
        wall_ratio >= 2 || rss_ratio >= 2 ? "  <<" : "");
    std::fflush(stdout);
  }
  std::printf(
      "\nour program only, the pipeline is not run here; zipf: 80,000 forms as in the main\n"
      "table; equal: one word throughout; distinct: no word twice; one line: no line break\n"
      "(the index: one location); located: one word a line (the index: after a location each);\n"
      "wall, user, sys in seconds (min: the shortest wall time); peak: peak resident size in\n"
      "MiB; majflt, minflt: major and minor page faults; wall/z, peak/z: over those of\n"
      "the zipf corpus of the same program, << at 2 or more\n");
  return all_ok;
}

int Main(int argc, char** argv) {
  int64_t words = 5'000'000;
  int runs = 0;  // 0: each table's own
  uint64_t seed = 1;
  std::string only;
  for (int k = 1; k + 1 < argc; k += 2) {
    if (std::strcmp(argv[k], "--words") == 0) words = std::strtoll(argv[k + 1], nullptr, 10);
    if (std::strcmp(argv[k], "--runs") == 0) runs = std::max(1, std::atoi(argv[k + 1]));
    if (std::strcmp(argv[k], "--seed") == 0) seed = std::strtoull(argv[k + 1], nullptr, 10);
    if (std::strcmp(argv[k], "--only") == 0) only = argv[k + 1];
  }
  if (!only.empty() && only != "main" && only != "shapes" && only != "alphabet" &&
      only != "documents" && only != "edition" && only != "views") {
    std::fprintf(stderr,
                 "usage: process_bench [--words N] [--runs R] [--seed S] "
                 "[--only main|shapes|alphabet|documents|edition|views]\n");
    return 2;
  }
  const std::filesystem::path programs = std::filesystem::canonical("/proc/self/exe").parent_path();
  BenchFolder folder("kavinta-process-bench");
  std::filesystem::create_directory("out");

  bool all_ok = true;
  if (only.empty() || only == "main") {
    all_ok = MainTable(programs, words, runs > 0 ? runs : 5, seed);
  }
  if (only.empty()) std::printf("\n");
  if (only.empty() || only == "shapes") {
    all_ok = ShapesTable(programs, words, runs > 0 ? runs : 3, seed) && all_ok;
  }
  if (only.empty()) std::printf("\n");
  if (only.empty() || only == "alphabet") {
    all_ok = AlphabetTable(programs, words, runs > 0 ? runs : 5, seed) && all_ok;
  }
  if (only.empty()) std::printf("\n");
  if (only.empty() || only == "documents") {
    all_ok = DocumentsTable(programs, words, runs > 0 ? runs : 5, seed) && all_ok;
  }
  if (only.empty()) std::printf("\n");
  if (only.empty() || only == "edition") {
    all_ok = EditionTable(programs, words, runs > 0 ? runs : 5, seed) && all_ok;
  }
  if (only.empty()) std::printf("\n");
  if (only.empty() || only == "views") {
    all_ok = ViewsTable(programs, words, runs > 0 ? runs : 5, seed) && all_ok;
  }
  return all_ok ? 0 : 1;
}

}  // namespace
}  // namespace kavinta::bench

int main(int argc, char** argv) { return kavinta::bench::Main(argc, argv); }
