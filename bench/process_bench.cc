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
// After the table, its targets for the 80,000 forms corpora, from its
// medians: kavinta20a within 0.3 s, 5 times as fast as the pipeline or
// more, within 100 MiB; kavinta23 within 0.5 s, 4 times as fast, within 100
// MiB; each said to meet or miss. Then the encodings: the same corpora and
// their UTF-8 twins (the same text, corpus_gen --encoding utf8), run by run
// alternately, with the median of the paired ratios UTF-8 / Windows-1254
// against its target of 1.10 at most.
//
// A second table, shapes, looks for inputs that a program falls off a cliff
// on: the same number of words all equal, all distinct, on one line, and one
// to a line (for the index after a location each), words of 30 to 120
// bytes (as many as make the zipf corpus's size), and words that are all
// records (each program must count as many as there are words); corpus.h
// has them. Each beside the 80,000 forms corpus of the same program and
// encoding, every shape in Windows-1254 and in UTF-8, without the pipeline,
// with its target: within 1.0 s and 160 MiB. Besides the times it gives the
// page faults, major and minor, as a program that maps or grows its memory
// badly shows there first.
//
// A third table, memory, gives the peak resident size against the distinct
// words: corpora of the same words with 10,000, 100,000, 1,000,000 and
// 4,000,000 distinct ones (fewer where the words are fewer), the growth
// from each size to the next per distinct word added, and a cliff where
// the peak more than doubles.
//
// A fourth table, alphabet, sets each program's settings of an edition (an
// alphabet file, words as written, locations in number order) beside the
// run without them; a fifth, documents, the Word document and the web page
// written beside the text files; a sixth, edition, one index over ten and
// twelve volumes beside one text of the same words, and beside one text of
// the same lines with signed locations; a seventh, views, the
// concordance, the reverse index and the list by count.
//
//   process_bench [--words N] [--runs R] [--seed S]
//                 [--only main|shapes|memory|alphabet|documents|edition|views]
//
// Runs default to 5 for the main table (its encodings as well) and the
// paired tables, 3 for the shapes and memory; --runs sets all of them.
// About six minutes in all on two cores.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_util.h"
#include "bench/spawn.h"
#include "tests/harness.h"
#include "words/text_encoding.h"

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

/// The number after `caption` (Windows-1254, as "Madde ba\xFE\xFD:") at
/// the start of a line of a list or index, the last such line's; the files
/// of a UTF-8 text carry the caption in UTF-8. -1 when there is none. Only
/// the file's end is read, where the totals stand: a line of an index can
/// be tens of megabytes (one word throughout), and this process's own peak
/// is where its children's peaks start (see spawn.h).
long long Total(const std::string& path, std::string_view caption) {
  std::string utf8;
  AppendWindows1254AsUtf8(reinterpret_cast<const uint8_t*>(caption.data()), caption.size(), utf8);
  std::ifstream in(path, std::ios::binary);
  constexpr std::streamoff kTail = 64 * 1024;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0) return -1;
  in.seekg(std::max<std::streamoff>(0, size - kTail));
  std::string tail(static_cast<size_t>(std::min(size, kTail)), '\0');
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  long long last = -1;
  for (size_t at = 0; at < tail.size();) {
    size_t end = tail.find('\n', at);
    if (end == std::string::npos) end = tail.size();
    const std::string_view line(tail.data() + at, end - at);
    for (std::string_view c : {caption, std::string_view(utf8)}) {
      if (line.starts_with(c)) last = std::atoll(std::string(line.substr(c.size())).c_str());
    }
    at = end + 1;
  }
  return last;
}

/// The "Madde başı" total of a list or index: its distinct words, or heads.
long long Heads(const std::string& path) { return Total(path, "Madde ba\xFE\xFD:"); }

/// The words a run read, and those it took: kavinta20a takes every word
/// into its list; kavinta23 sends an invalid one to the problem file
/// instead of the index ("Geçerli kelime": the valid ones).
struct Counted {
  long long read, taken;
};
Counted CountedWords(const char* program, const std::string& path) {
  const long long read = Total(path, "Toplam kelime:");
  if (std::strcmp(program, "kavinta23") != 0) return {read, read};
  return {read, Total(path,
                      "Ge\xE7"
                      "erli kelime:")};
}

/// 5000000 as "5,000,000".
std::string Grouped(long long n) {
  std::string digits = std::to_string(n < 0 ? -n : n), out;
  for (size_t k = 0; k < digits.size(); ++k) {
    if (k > 0 && (digits.size() - k) % 3 == 0) out += ',';
    out += digits[k];
  }
  return n < 0 ? "-" + out : out;
}

/// Writes a corpus (korpus.txt unless `out` is given) with corpus_gen, in
/// `encoding` (cp1254 or utf8), with `distinct` distinct words where the
/// shape is distinct (0: every word); false when that failed.
bool MakeCorpus(const std::filesystem::path& programs, const char* kind, const char* shape,
                const char* forms, int64_t words, uint64_t seed, const char* encoding = "cp1254",
                int64_t distinct = 0, const std::string& out = "korpus.txt") {
  const Figures made =
      Spawn({(programs / "corpus_gen").string(), "--program", kind, "--shape", shape, "--words",
             std::to_string(words), "--forms", forms, "--seed", std::to_string(seed), "--encoding",
             encoding, "--distinct", std::to_string(distinct), "--out", out});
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

/// A target of the main table: a figure of the 80,000 forms corpus, its
/// limit, and whether the figure must stay below the limit or reach it.
struct Target {
  const char* program;
  const char* figure;
  double value;
  double limit;
  bool at_most;
  const char* format;  ///< of the value and the limit, with their unit
};

/// The 80,000 forms corpus of each program in Windows-1254 and its UTF-8
/// twin (the same text, same seed), run by run alternately.
bool EncodingsBlock(const std::filesystem::path& programs, int64_t words, int runs, uint64_t seed) {
  std::printf(
      "\nencodings: the 80,000 forms corpus in Windows-1254 and the same text in UTF-8,\n"
      "%d paired runs each, medians\n\n",
      runs);
  std::printf("%-10s | %6s %7s | %8s %8s | %8s %9s | %8s  %s\n", "program", "MB", "MB utf8",
              "cp1254", "utf8", "peak", "peak utf8", "utf8/cp", "target");
  bool all_ok = true;
  std::filesystem::create_directory("utf8");
  for (const char* kind : {"20a", "23"}) {
    const char* name = std::strcmp(kind, "23") == 0 ? "kavinta23" : "kavinta20a";
    if (!MakeCorpus(programs, kind, "zipf", "80000", words, seed, "cp1254") ||
        !MakeCorpus(programs, kind, "zipf", "80000", words, seed, "utf8", 0, "utf8/korpus.txt")) {
      return false;
    }
    const double mb = std::filesystem::file_size("korpus.txt") / 1e6;
    const double mb_utf8 = std::filesystem::file_size("utf8/korpus.txt") / 1e6;
    const std::string program = (programs / name).string();
    std::vector<Figures> cp_runs, utf8_runs;
    long long heads = 0, heads_utf8 = 0;
    for (int r = 0; r < runs; ++r) {
      cp_runs.push_back(Spawn({program, "-q", "-o", "out", "korpus.txt"}));
      heads = Heads("out/korpusDizin.txt");
      utf8_runs.push_back(Spawn({program, "-q", "-o", "out", "utf8/korpus.txt"}));
      heads_utf8 = Heads("out/korpusDizin.txt");
      all_ok = Succeeded(cp_runs.back(), name) && Succeeded(utf8_runs.back(), name) && all_ok;
    }
    const Medians a = MedianOf(cp_runs);
    const Medians b = MedianOf(utf8_runs);
    std::vector<double> ratios;
    for (int r = 0; r < runs; ++r) ratios.push_back(utf8_runs[r].wall / cp_runs[r].wall);
    const double ratio = Median(ratios);
    std::printf("%-10s | %6.1f %7.1f | %8.3f %8.3f | %6.1f M %7.1f M | %8.2f  %s %s%s\n", name, mb,
                mb_utf8, a.wall, b.wall, a.rss, b.rss, ratio, "<= 1.10",
                ratio <= 1.10 ? "meets" : "misses",
                heads == heads_utf8 ? "" : "  << not the same words as Windows-1254");
    std::fflush(stdout);
  }
  std::filesystem::remove_all("utf8");
  std::printf(
      "\ncp1254, utf8: wall seconds, medians; peak: peak resident size in MiB; utf8/cp: the\n"
      "median of each UTF-8 run's time over its Windows-1254 pair's; target: at most 10 %%\n"
      "slower in UTF-8\n");
  return all_ok;
}

/// The six corpora of the main table, ours beside the pipeline; then the
/// targets of the 80,000 forms corpora and the encodings.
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
  std::vector<Target> targets;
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
    if (std::strcmp(c.forms, "80000") == 0) {
      const bool index = std::strcmp(c.kind, "23") == 0;
      targets.push_back({c.program, "wall", a.wall, index ? 0.5 : 0.3, true, "%.3f s"});
      targets.push_back(
          {c.program, "pipeline/ours", b.wall / a.wall, index ? 4.0 : 5.0, false, "%.2f"});
      targets.push_back({c.program, "peak", a.rss, 100, true, "%.1f M"});
    }
  }
  std::printf(
      "\nwall, user, sys in seconds (min: the shortest wall time); peak: the child's peak\n"
      "resident size in MiB; minflt: its minor page faults;\n"
      "distinct: the \"Madde başı\" total (distinct words, or heads of the index);\n"
      "ratio: the pipeline's wall time over ours (above 1: ours is faster)\n");

  std::printf("\ntargets: the 80,000 forms corpora, medians of the table above\n\n");
  std::printf("%-10s  %-14s %10s  %s\n", "program", "figure", "value", "target");
  for (const Target& t : targets) {
    const bool met = t.at_most ? t.value <= t.limit : t.value >= t.limit;
    char value[32], limit[32];
    std::snprintf(value, sizeof value, t.format, t.value);
    std::snprintf(limit, sizeof limit, t.format, t.limit);
    std::printf("%-10s  %-14s %10s  %s %-9s %s\n", t.program, t.figure, value,
                t.at_most ? "<=" : ">=", limit, met ? "meets" : "misses");
  }
  std::printf("\nwall: seconds; pipeline/ours: the ratio above; peak: MiB\n");
  std::fflush(stdout);

  return EncodingsBlock(programs, words, runs, seed) && all_ok;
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
    // Through a small buffer: this process's own peak is where its
    // children's peaks start (see spawn.h).
    std::ifstream in("korpus.txt", std::ios::binary);
    const auto size = static_cast<std::streamoff>(std::filesystem::file_size("korpus.txt"));
    std::vector<char> buffer(1 << 20);
    // The first line end at or after `at`, and the byte after it.
    auto line_end_after = [&](std::streamoff at) {
      in.clear();
      in.seekg(at);
      while (at < size) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::streamoff got = in.gcount();
        if (got <= 0) break;
        const void* lf = std::memchr(buffer.data(), '\n', static_cast<size_t>(got));
        if (lf != nullptr) return at + (static_cast<const char*>(lf) - buffer.data()) + 1;
        at += got;
      }
      return size;
    };
    std::streamoff from = 0;
    for (int v = 1; v <= 12; ++v) {
      const std::streamoff to = v == 12 ? size : line_end_after(size * v / 12);
      volumes.push_back("cilt" + std::to_string(v) + ".txt");
      std::ofstream out(volumes.back(), std::ios::binary);
      in.clear();
      in.seekg(from);
      for (std::streamoff left = to - from; left > 0;) {
        const auto piece = static_cast<std::streamsize>(
            std::min<std::streamoff>(left, static_cast<std::streamoff>(buffer.size())));
        in.read(buffer.data(), piece);
        out.write(buffer.data(), piece);
        left -= piece;
      }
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
    // Two passes over the volumes, so that this process holds one line at a
    // time (its own peak is where its children's peaks start: spawn.h):
    // the blanks of each line first, to find where the cut falls, then the
    // lines up to it.
    std::vector<int64_t> line_blanks;
    int64_t blanks = 0;
    for (int v = 1; v <= 10; ++v) {
      std::ifstream in(volumes[v - 1], std::ios::binary);
      for (std::string line; std::getline(in, line);) {
        line_blanks.push_back(std::count(line.begin(), line.end(), ' '));
        blanks += line_blanks.back();
      }
    }
    size_t kept = line_blanks.size();
    while (blanks > words * 97 / 100 && kept > 0) blanks -= line_blanks[--kept];
    std::ofstream one("imzali.txt", std::ios::binary);
    size_t written = 0;
    for (int v = 1; v <= 10; ++v) {
      cut_volumes.push_back("kesik" + std::to_string(v) + ".txt");
      std::ofstream cut(cut_volumes.back(), std::ios::binary);
      std::ifstream in(volumes[v - 1], std::ios::binary);
      for (std::string line; written < kept && std::getline(in, line); ++written) {
        one << kSigla[v - 1] << ':' << line << '\n';
        cut << line << '\n';
      }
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

/// Which of the shapes table's targets a run misses: "ok" when it took at
/// most 1.0 s and 160 MiB.
const char* ShapeTarget(const Medians& m) {
  const bool time = m.wall > 1.0, memory = m.rss > 160;
  return time && memory ? "time+memory" : time ? "time" : memory ? "memory" : "ok";
}

/// The words of the long shape whose corpus is about `bytes` in size: a
/// corpus of a tenth of `words` is made first, and its bytes per word scale
/// the count. 0 when corpus_gen failed.
int64_t LongWords(const std::filesystem::path& programs, const char* kind, const char* encoding,
                  int64_t words, uint64_t seed, uintmax_t bytes) {
  const int64_t trial = std::max<int64_t>(1'000, words / 10);
  if (!MakeCorpus(programs, kind, "long", "80000", trial, seed, encoding)) return 0;
  const double per_word =
      static_cast<double>(std::filesystem::file_size("korpus.txt")) / static_cast<double>(trial);
  return std::max<int64_t>(1, std::llround(static_cast<double>(bytes) / per_word));
}

/// Each program on the corpora of every shape in both encodings, the zipf
/// one first as the measure of the others.
bool ShapesTable(const std::filesystem::path& programs, int64_t words, int runs, uint64_t seed) {
  struct Shape {
    const char* shape;
    const char* label;
  };
  const Shape shapes[] = {{"zipf", "zipf"},         {"equal", "equal"},
                          {"distinct", "distinct"}, {"one-line", "one line"},
                          {"located", "located"},   {"long", "long"},
                          {"exact", "exact"}};
  struct Program {
    const char* program;
    const char* kind;
    const char* label;
  };
  const Program kinds[] = {{"kavinta20a", "20a", "frequency"}, {"kavinta23", "23", "index"}};
  std::printf("shapes: %lld words per corpus, %d runs each, medians; whole processes\n\n",
              static_cast<long long>(words), runs);
  std::printf("%-20s %-6s %6s %8s %9s | %-10s %6s %6s %6s %6s %8s %6s %8s | %6s %6s | %s\n",
              "corpus", "enc", "MB", "distinct", "records", "program", "wall", "min", "user", "sys",
              "peak", "majflt", "minflt", "wall/z", "peak/z", "target");
  bool all_ok = true;
  std::string long_counts;
  for (const Program& p : kinds) {
    const std::string program = (programs / p.program).string();
    for (const char* encoding : {"cp1254", "utf8"}) {
      Medians zipf{};
      uintmax_t zipf_bytes = 0;
      for (const Shape& s : shapes) {
        const bool is_long = std::strcmp(s.shape, "long") == 0;
        const int64_t shape_words =
            is_long ? LongWords(programs, p.kind, encoding, words, seed, zipf_bytes) : words;
        if (shape_words == 0 ||
            !MakeCorpus(programs, p.kind, s.shape, "80000", shape_words, seed, encoding)) {
          return false;
        }
        const uintmax_t bytes = std::filesystem::file_size("korpus.txt");
        if (std::strcmp(s.shape, "zipf") == 0) zipf_bytes = bytes;
        if (is_long) {
          long_counts += std::string(long_counts.empty() ? "" : "; ") + p.program + " " + encoding +
                         " " + Grouped(shape_words);
        }

        std::vector<Figures> our_runs;
        for (int r = 0; r < runs; ++r) {
          our_runs.push_back(Spawn({program, "-q", "-o", "out", "korpus.txt"}));
          all_ok = Succeeded(our_runs.back(), p.program) && all_ok;
        }
        const Medians a = MedianOf(our_runs);
        if (std::strcmp(s.shape, "zipf") == 0) zipf = a;
        const Counted counted = CountedWords(p.program, "out/korpusDizin.txt");
        const double wall_ratio = a.wall / zipf.wall, rss_ratio = a.rss / zipf.rss;
        // The flags go after the target, in a column of their own.
        std::string flags;
        if (wall_ratio >= 2 || rss_ratio >= 2) flags += "  <<";
        // The exact shape's words are all records: the program must have
        // read and taken every one.
        if (std::strcmp(s.shape, "exact") == 0 &&
            (counted.taken != shape_words || counted.read != shape_words)) {
          flags += "  << records " + Grouped(counted.taken) + " of " + Grouped(counted.read) +
                   " read, not " + Grouped(shape_words);
          all_ok = false;
        }
        if (!flags.empty()) flags.insert(0, 11 - std::strlen(ShapeTarget(a)), ' ');
        const std::string label = std::string(p.label) + ", " + s.label;
        std::printf(
            "%-20s %-6s %6.1f %8lld %9lld | %-10s %6.3f %6.3f %6.3f %6.3f %6.1f M %6.0f %8.0f | "
            "%6.2f %6.2f | %s\n",
            label.c_str(), encoding, static_cast<double>(bytes) / 1e6, Heads("out/korpusDizin.txt"),
            counted.taken, p.program, a.wall, a.wall_min, a.user, a.system, a.rss, a.major_faults,
            a.minor_faults, wall_ratio, rss_ratio, (ShapeTarget(a) + flags).c_str());
        std::fflush(stdout);
      }
    }
  }
  std::printf(
      "\nour program only, the pipeline is not run here; zipf: 80,000 forms as in the main\n"
      "table; equal: one word throughout; distinct: no word twice; one line: no line break\n"
      "(the index: one location); located: one word a line (the index: after a location each);\n"
      "long: words of 30 to 120 bytes, as many as make the zipf corpus's size, one in a hundred\n"
      "longer (the index: forms joined with \".\" for each \"-\", all valid);\n"
      "exact: every word a record, as many records as words (<< where a count differs);\n"
      "enc: the corpus in Windows-1254 (cp1254) or the same text in UTF-8 (utf8);\n"
      "records: the words taken (the index: the valid ones, the rest went to the problem file);\n"
      "wall, user, sys in seconds (min: the shortest wall time); peak: peak resident size in\n"
      "MiB; majflt, minflt: major and minor page faults; wall/z, peak/z: over those of\n"
      "the zipf corpus of the same program and encoding, << at 2 or more;\n"
      "target: each shape within 1.0 s (wall) and 160 MiB (peak) in both encodings: ok, or\n"
      "the one missed (time, memory, time+memory)\n"
      "long corpora's words: %s\n",
      long_counts.c_str());
  return all_ok;
}

/// Peak memory against distinct words: each program on corpora of the
/// words with 10,000 to 4,000,000 distinct ones.
bool MemoryTable(const std::filesystem::path& programs, int64_t words, int runs, uint64_t seed) {
  const int64_t sizes[] = {10'000, 100'000, 1'000'000, 4'000'000};
  std::printf(
      "memory: peak against distinct words; %lld words per corpus (distinct shape),\n"
      "%d runs each, medians; whole processes\n\n",
      static_cast<long long>(words), runs);
  std::printf("%-10s %10s %10s | %6s %8s | %7s %9s\n", "program", "asked", "distinct", "wall",
              "peak", "peak/pr", "B/word");
  bool all_ok = true;
  for (const char* kind : {"20a", "23"}) {
    const char* name = std::strcmp(kind, "23") == 0 ? "kavinta23" : "kavinta20a";
    const std::string program = (programs / name).string();
    bool first = true;
    Medians before{};
    long long distinct_before = 0;
    int64_t made_before = 0;
    for (int64_t asked : sizes) {
      // A corpus holds at most as many distinct words as words.
      const int64_t n = std::min(asked, words);
      if (n == made_before) {
        std::printf("%-10s %10s %10s | skipped: more than the %s words, as the size before\n", name,
                    Grouped(asked).c_str(), "", Grouped(words).c_str());
        continue;
      }
      made_before = n;
      if (!MakeCorpus(programs, kind, "distinct", "80000", words, seed, "cp1254", n)) return false;
      std::vector<Figures> our_runs;
      for (int r = 0; r < runs; ++r) {
        our_runs.push_back(Spawn({program, "-q", "-o", "out", "korpus.txt"}));
        all_ok = Succeeded(our_runs.back(), name) && all_ok;
      }
      const Medians a = MedianOf(our_runs);
      const long long distinct = Heads("out/korpusDizin.txt");
      std::string note = n < asked ? "capped at the " + Grouped(words) + " words" : "";
      if (distinct != n) note += (note.empty() ? "" : "; ") + std::string("<< not as asked");
      if (!note.empty()) note.insert(0, " | ");
      if (first) {
        std::printf("%-10s %10s %10s | %6.3f %6.1f M | %7s %9s%s\n", name, Grouped(asked).c_str(),
                    Grouped(distinct).c_str(), a.wall, a.rss, "-", "-", note.c_str());
      } else {
        const double ratio = a.rss / before.rss;
        char per_word[32] = "-";
        if (distinct != distinct_before) {
          std::snprintf(
              per_word, sizeof per_word, "%.1f",
              (a.rss - before.rss) * 1024 * 1024 / static_cast<double>(distinct - distinct_before));
        }
        if (ratio > 2) note = " | cliff" + (note.empty() ? "" : "; " + note.substr(3));
        std::printf("%-10s %10s %10s | %6.3f %6.1f M | %7.2f %9s%s\n", name, Grouped(asked).c_str(),
                    Grouped(distinct).c_str(), a.wall, a.rss, ratio, per_word, note.c_str());
      }
      std::fflush(stdout);
      first = false;
      before = a;
      distinct_before = distinct;
    }
  }
  std::printf(
      "\nthe distinct shape with a set number of distinct words (asked), the words drawn in\n"
      "turn, each as often as the others; distinct: the \"Madde başı\" total; wall: seconds;\n"
      "peak: peak resident size in MiB; peak/pr: over the size before's; B/word: the peak's\n"
      "growth in bytes per distinct word added since the size before; cliff: the peak more\n"
      "than doubled from the size before\n");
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
  if (!only.empty() && only != "main" && only != "shapes" && only != "memory" &&
      only != "alphabet" && only != "documents" && only != "edition" && only != "views") {
    std::fprintf(stderr,
                 "usage: process_bench [--words N] [--runs R] [--seed S]\n"
                 "                     [--only main|shapes|memory|alphabet|documents|edition|"
                 "views]\n");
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
  if (only.empty() || only == "memory") {
    all_ok = MemoryTable(programs, words, runs > 0 ? runs : 3, seed) && all_ok;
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
