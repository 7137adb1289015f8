// The whole edition: one index over several volumes (--merge, or an edition
// of kavinta.ini typed at the name prompt), the glossary's file of heads
// without a meaning, and the stop list, as whole runs see them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "formats/text_files.h"
#include "freq/kavinta20a.h"
#include "index/kavinta23.h"
#include "os/large_memory.h"
#include "run/command_line.h"
#include "tests/harness.h"

namespace kavinta {
namespace {

std::string Utf8Of(const std::string& windows1254) {
  std::string utf8;
  AppendWindows1254AsUtf8(reinterpret_cast<const uint8_t*>(windows1254.data()), windows1254.size(),
                          utf8);
  return utf8;
}

/// An index's forms, each as "head|form" and its locations as listed.
using Forms = std::vector<std::pair<std::string, std::string>>;
Forms FormsOf(const std::string& index_utf8) {
  const IndexText index = ReadIndexText(index_utf8, "", Alphabet::BuiltIn());
  Forms forms;
  for (const IndexHead& head : index.heads) {
    for (int32_t f = head.first_form; f < head.first_form + head.form_count; ++f) {
      const IndexForm& form = index.forms[static_cast<size_t>(f)];
      forms.emplace_back(std::string(head.text) + "|" + std::string(form.shown),
                         std::string(form.locations));
    }
  }
  return forms;
}

const std::vector<std::string> kVolumes = {"cilt1.txt", "cilt2.txt", "cilt3.txt"};
const std::vector<std::string> kTexts = {
    Windows1254Text("12a gel ev.de çay\n3b gel.di Işık\n"),
    Windows1254Text("1a gel ev ev.de\n10 su gel-ecek\n"),
    Windows1254Text("2 çay gel gel\n1 su .de\n"),
};

// The one index of three volumes holds what their own indexes hold: each
// form with the locations of every volume, in the volumes' order, each
// after its volume's sign; and the heads in the order of each volume.
TEST(EditionTest, AMergedIndexIsItsVolumesIndexesWithTheirSigns) {
  MemoryFileSystem fs;
  for (size_t v = 0; v < kVolumes.size(); ++v) fs.files[kVolumes[v]] = kTexts[v];
  fs.files["kavinta.ini"] = "simge cilt2 = II\r\n";
  const Call call =
      CallProgram(kIndexProgram, fs, {"--merge", "divan", "cilt1", "cilt2.txt", "cilt3"});
  ASSERT_EQ(call.status, kExitDone) << call.err;
  EXPECT_TRUE(call.out.starts_with("divan: 15 kelime")) << call.out;
  // The reference: each volume's own index, its locations signed, joined
  // form by form in the volumes' order.
  const std::string signs[] = {"cilt1", "II", "cilt3"};
  std::map<std::string, std::string> expected;
  std::vector<Forms> volume_forms;
  for (size_t v = 0; v < kVolumes.size(); ++v) {
    MemoryFileSystem alone;
    alone.files["t.txt"] = kTexts[v];
    ASSERT_EQ(CallProgram(kIndexProgram, alone, {"t.txt"}).status, kExitDone);
    volume_forms.push_back(FormsOf(Utf8Of(alone.files["tDizin.txt"])));
    for (const auto& [form, locations] : volume_forms.back()) {
      std::string& all = expected[form];
      std::string_view rest = locations;
      while (!rest.empty()) {
        const size_t comma = rest.find(", ");
        if (!all.empty()) all += ", ";
        all.append(signs[v]).append(":").append(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? "" : rest.substr(comma + 2);
      }
    }
  }
  const Forms merged = FormsOf(Utf8Of(fs.files["divanDizin.txt"]));
  std::map<std::string, std::string> got(merged.begin(), merged.end());
  EXPECT_EQ(got, expected);
  // Each volume's forms stand in the merged index in their own order.
  std::map<std::string, size_t> place;
  for (const auto& [form, locations] : merged) place.emplace(form, place.size());
  for (const Forms& own : volume_forms) {
    for (size_t k = 1; k < own.size(); ++k) {
      EXPECT_LT(place[own[k - 1].first], place[own[k].first]) << own[k].first;
    }
  }
  // The problem word keeps its volume's sign; the head counts are the
  // edition's own file.
  EXPECT_EQ(Utf8Of(fs.files["divanSorun.txt"]), ".de cilt3:1\r\n\r\nGeçersiz kelime:\t1\r\n");
  EXPECT_TRUE(fs.files.count("divanMBS.txt"));
  EXPECT_FALSE(fs.files.count("MBS.txt"));
}

// Two volumes are read at once where a second thread may run: one thread
// and two write the same files, for both programs, counted or as written.
TEST(EditionTest, OneThreadAndTwoWriteTheSameFiles) {
  for (const ProgramCase& p : kBothPrograms) {
    for (const char* extra : {"-q", "--as-written"}) {
      std::map<std::string, std::string> files[2];
      for (const int threads : {1, 2}) {
        MemoryFileSystem fs;
        for (size_t v = 0; v < kVolumes.size(); ++v) fs.files[kVolumes[v]] = kTexts[v];
        const Call call = CallProgram(
            *p.program, fs,
            {"-j", std::to_string(threads), extra, "--merge", "e", "cilt1", "cilt2", "cilt3"});
        ASSERT_EQ(call.status, kExitDone) << call.err;
        files[threads - 1] = fs.files;
      }
      EXPECT_EQ(files[0], files[1]) << p.name << " " << extra;
    }
  }
}

// Within a form the volumes' order comes first, then the order of the
// locations: a volume given first with greater numbers stays first.
TEST(EditionTest, VolumesComeBeforeTheOrderOfLocations) {
  MemoryFileSystem fs;
  fs.files["b.txt"] = "90 ev\n10 ev\n";
  fs.files["a.txt"] = "05 ev\n";
  ASSERT_EQ(CallProgram(kIndexProgram, fs, {"--merge", "e", "b", "a"}).status, kExitDone);
  EXPECT_EQ(FormsOf(Utf8Of(fs.files["eDizin.txt"])), (Forms{{"ev|e.", "b:10, b:90, a:5"}}));
  // The frequency program counts all volumes as one text.
  ASSERT_EQ(CallProgram(kFrequencyProgram, fs, {"--merge", "e", "b", "a"}).status, kExitDone);
  EXPECT_TRUE(fs.files["eDizin.txt"].starts_with("05\t1\r\n10\t1\r\n90\t1\r\nev\t3\r\n"))
      << fs.files["eDizin.txt"];
}

// A volume that is missing stops the run before anything is read or
// written, and the message names it.
TEST(EditionTest, AMissingVolumeWritesNothing) {
  for (const ProgramCase& p : kBothPrograms) {
    MemoryFileSystem fs;
    fs.files["a.txt"] = "1 ev\n";
    const Call call = CallProgram(*p.program, fs, {"--merge", "e", "a", "yok"});
    EXPECT_EQ(call.status, kExitInputFailed);
    EXPECT_EQ(call.err, std::string(p.name) + ": e: cilt yok.txt: dosya bulunamadı\n");
    EXPECT_TRUE(fs.Logged("create").empty());
  }
}

// An edition of kavinta.ini typed at the name prompt makes the same index
// as --merge, named after it.
TEST(EditionTest, AnEditionOfTheSettingsFileFromTheNamePrompt) {
  MemoryFileSystem fs;
  for (size_t v = 0; v < kVolumes.size(); ++v) fs.files[kVolumes[v]] = kTexts[v];
  fs.files["kavinta.ini"] = "simge cilt2 = II\r\neser divan = cilt1.txt cilt2.txt cilt3.txt\r\n";
  MemoryFileSystem cli = fs;
  ASSERT_EQ(
      CallProgram(kIndexProgram, cli, {"-c", "--merge", "divan", "cilt1", "cilt2", "cilt3"}).status,
      kExitDone);
  ProgramRun run(kIndexProgram, fs, RunKeys(kBothPrograms[0], "divan"));
  EXPECT_EQ(run.state->outcome, Outcome::kGoOn) << run.console.Dump();
  for (const char* name : {"divanDizin.txt", "divanSorun.txt", "divanMBS.txt"}) {
    EXPECT_EQ(fs.files[name], cli.files[name]) << name;
  }
  // A volume missing: the not-found screen names it.
  fs.files.erase("cilt2.txt");
  ProgramRun missing(kIndexProgram, fs, RunKeys(kBothPrograms[0], "divan"));
  EXPECT_EQ(missing.state->outcome, Outcome::kNotFound);
  EXPECT_NE(missing.console.Dump().find("cilt2.txt"), std::string::npos);
}

/// A volume of `lines` lines of eight words each.
std::string Volume(int lines) {
  std::string text;
  for (int k = 1; k <= lines; ++k) text.append(std::to_string(k)).append(" a b c d e f g h\n");
  return text;
}

// Each volume keeps the capacity of one text; the edition holds ten times
// that. With two threads, a volume read here and one read on the second
// thread are each cut at their own capacity.
TEST(EditionTest, AnEditionHoldsMoreThanOneTextsCapacity) {
  // A capacity the value tables of ten joined volumes have room for (the
  // tables of a tiny list have room for two joined ones only).
  constexpr int32_t kCapacity = 20000;
  for (const char* threads : {"1", "2"}) {
    MemoryFileSystem fs;
    const std::vector<std::string> args = {"-j", threads, "--merge", "e", "a", "b", "c"};
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) fs.files[name] = Volume(1500);
    Call call = CallProgram(kIndexProgram, fs, args, false, kCapacity);
    ASSERT_EQ(call.status, kExitDone) << call.err;
    EXPECT_NE(fs.files["eDizin.txt"].find("Toplam kelime:\t36000"), std::string::npos);
    EXPECT_EQ(call.err.find("yalnızca"), std::string::npos) << call.err;
    // A volume past one text's capacity is cut there, and the run says so.
    for (const char* cut : {"a.txt", "b.txt", "c.txt"}) {
      fs.files[cut] = Volume(3000);
      call = CallProgram(kIndexProgram, fs, args, false, kCapacity);
      ASSERT_EQ(call.status, kExitDone) << call.err;
      EXPECT_NE(fs.files["eDizin.txt"].find("Toplam kelime:\t44000"), std::string::npos)
          << threads << " " << cut;
      EXPECT_NE(call.err.find("bir cildin yalnızca ilk 20000 kelimesi alındı"), std::string::npos)
          << call.err;
      fs.files[cut] = Volume(1500);
    }
  }
}

// Past ten volumes' worth of records the edition is cut at its capacity,
// and says so, as one text is; on one thread and on two alike.
TEST(EditionTest, PastTenFullVolumesTheEditionIsCut) {
  // As above, a capacity ten joined volumes' tables have room for.
  constexpr int32_t kCapacity = 20000;
  std::vector<std::string> names;
  MemoryFileSystem fs;
  for (int v = 1; v <= 12; ++v) {
    names.push_back("c" + std::to_string(v));
    fs.files[names.back() + ".txt"] = Volume(2500);  // 20,000 words
  }
  Call calls[2];
  std::map<std::string, std::string> files[2];
  for (const int threads : {1, 2}) {
    MemoryFileSystem run = fs;
    std::vector<std::string> args = {"-j", std::to_string(threads), "--merge", "e"};
    args.insert(args.end(), names.begin(), names.end());
    calls[threads - 1] = CallProgram(kIndexProgram, run, args, false, kCapacity);
    files[threads - 1] = run.files;
  }
  ASSERT_EQ(calls[0].status, kExitDone) << calls[0].err;
  EXPECT_NE(calls[0].err.find("e: yalnızca ilk 200000 kelime alındı"), std::string::npos)
      << calls[0].err;
  EXPECT_NE(files[0]["eDizin.txt"].find("Toplam kelime:\t200000"), std::string::npos);
  // The tenth volume is in, the eleventh not.
  EXPECT_NE(files[0]["eDizin.txt"].find("c10:2500"), std::string::npos);
  EXPECT_EQ(files[0]["eDizin.txt"].find("c11:"), std::string::npos);
  EXPECT_EQ(calls[0].status, calls[1].status);
  EXPECT_EQ(calls[0].err, calls[1].err);
  EXPECT_EQ(files[0], files[1]);
}

// Without memory for an edition's records the run ends as out of memory,
// and the earlier files stay.
TEST(EditionTest, NoMemoryKeepsTheEarlierFiles) {
  MemoryFileSystem fs;
  for (size_t v = 0; v < kVolumes.size(); ++v) fs.files[kVolumes[v]] = kTexts[v];
  fs.files["divanDizin.txt"] = "earlier";
  const std::map<std::string, std::string> before = fs.files;
  Call call;
  {
    ScopedLargeMemoryFaults no_memory({.this_thread = {1}, .other_threads = {1}});
    call = CallProgram(kIndexProgram, fs, {"--merge", "divan", "cilt1", "cilt2", "cilt3"});
  }
  EXPECT_EQ(call.status, kExitOutputFailed);
  EXPECT_EQ(call.err, "kavinta23: divan: bellek yetmedi; hiçbir dosyaya dokunulmadı\n");
  EXPECT_EQ(fs.files, before);
}

// The glossary names the heads without meaning in a file beside the index;
// the stop list leaves its words out and says so after the totals; a fault
// in either stops the run before anything is written.
TEST(EditionTest, TheGlossaryAndTheStopListFromTheSettings) {
  MemoryFileSystem fs;
  fs.files["t.txt"] = Windows1254Text("1 gel ev ve çay\n2 ve ev.de\n");
  fs.files["kavinta.ini"] = "anlam = anlam.txt\r\ndurak = durak.txt\r\n";
  fs.files["anlam.txt"] = "ev\tyuva\r\ngit\tgitmek\r\n";
  fs.files["durak.txt"] = "ve\r\n";
  const Call call = CallProgram(kIndexProgram, fs, {"t.txt"});
  ASSERT_EQ(call.status, kExitDone) << call.err;
  EXPECT_TRUE(call.out.ends_with(" tAnlam-eksik.txt\n")) << call.out;
  EXPECT_EQ(Utf8Of(fs.files["tAnlam-eksik.txt"]),
            "çay\t\r\ngel\t\r\n\r\nDizinde artık olmayan madde başları:\r\ngit\tgitmek\r\n");
  const std::string index = Utf8Of(fs.files["tDizin.txt"]);
  EXPECT_EQ(index.find("\r\nve\r\n"), std::string::npos) << index;
  EXPECT_NE(index.find("Durak listesiyle atılan:\t2 kez geçen 1 kelime"), std::string::npos)
      << index;

  const std::pair<const char*, const char*> faults[] = {
      {"anlam.txt", "anlam.txt, satır 1: madde başından sonra bir sekme ve anlamı yazılmalı"},
      {"durak.txt", "durak.txt, satır 1: bir satırda tek kelime olmalı"},
  };
  for (const auto& [file, message] : faults) {
    MemoryFileSystem bad = fs;
    bad.files[file] = "ev yuva\r\n";
    bad.log.clear();
    const Call failed = CallProgram(kIndexProgram, bad, {"t.txt"});
    EXPECT_EQ(failed.status, kExitUsage);
    EXPECT_EQ(failed.err, std::string("kavinta23: ") + message + "\n");
    EXPECT_TRUE(bad.Logged("create").empty());
  }
}

}  // namespace
}  // namespace kavinta
