// The documents a run writes beside its text files when asked for them: how
// they are asked for (the command line, kavinta.ini), their names, that the
// text files stay byte for byte as they were, and that a fault in one of
// them, or a format nobody knows, leaves every file as it was.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "formats/documents.h"
#include "freq/kavinta20a.h"
#include "index/kavinta23.h"
#include "os/large_memory.h"
#include "run/command_line.h"
#include "run/phases.h"
#include "tests/harness.h"

namespace kavinta {
namespace {

const std::string kSample = SourceBytes("examples/ornek.txt");

/// `args`, then counts where the program has them, then t.txt.
std::vector<std::string> Args(const Program& program, std::vector<std::string> args) {
  if (program.asks_count_question) args.push_back("-c");
  args.push_back("t.txt");
  return args;
}

/// The files of a run of `program` over t.txt without documents.
std::map<std::string, std::string> PlainRun(const Program& program) {
  MemoryFileSystem fs;
  fs.files["t.txt"] = kSample;
  EXPECT_EQ(CallProgram(program, fs, Args(program, {})).status, kExitDone);
  return fs.files;
}

const Program& Of(const ProgramCase& p) { return *p.program; }

TEST(DocumentsRunTest, AskedOnTheCommandLineOrInTheSettingsFile) {
  struct Case {
    std::vector<std::string> args;
    std::string ini;
    std::vector<std::string> documents;
  } cases[] = {
      {{"-f", "docx,html"}, "", {"tDizin.docx", "tDizin.html"}},
      {{"--format=html"}, "", {"tDizin.html"}},
      {{"-fdocx"}, "", {"tDizin.docx"}},
      {{}, "biçim = docx html\r\n", {"tDizin.docx", "tDizin.html"}},
      {{}, "bicim = HTML\r\n", {"tDizin.html"}},
      // The command line comes before the settings file.
      {{"-f", "docx"}, "biçim = html\r\n", {"tDizin.docx"}},
  };
  for (const ProgramCase& p : kBothPrograms) {
    const std::map<std::string, std::string> plain = PlainRun(Of(p));
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(p.name) + " " + (c.args.empty() ? c.ini : c.args[0]));
      MemoryFileSystem fs;
      fs.files["t.txt"] = kSample;
      if (!c.ini.empty()) fs.files["kavinta.ini"] = c.ini;
      const Call call = CallProgram(Of(p), fs, Args(Of(p), c.args));
      ASSERT_EQ(call.status, kExitDone) << call.err;
      // The text files are those of a run without documents, byte for byte.
      for (const auto& [name, bytes] : plain) EXPECT_EQ(fs.files[name], bytes) << name;
      std::vector<std::string> documents;
      for (const auto& [name, bytes] : fs.files) {
        if (name.ends_with(".docx") || name.ends_with(".html")) {
          documents.push_back(name);
          EXPECT_FALSE(bytes.empty()) << name;
        }
      }
      EXPECT_EQ(documents, c.documents);
      // The summary line names them after the text files.
      std::string listed;
      for (const std::string& name : c.documents) listed.append(" ").append(name);
      EXPECT_TRUE(call.out.ends_with(listed + "\n")) << call.out;
    }
  }
}

// A format nobody knows stops the call before anything is read or written,
// and says which formats there are.
TEST(DocumentsRunTest, AnUnknownFormatWritesNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string ini;
    std::string message;
  } cases[] = {
      {{"-f", "pdf"}, "", "-f: bilinmeyen biçim: \"pdf\" (docx, html olabilir)"},
      {{"--format=docx,odt"},
       "",
       "--format=docx,odt: bilinmeyen biçim: \"odt\" (docx, html olabilir)"},
      {{"--format="}, "", "--format=: biçim için docx, html ya da ikisini yazınız"},
      {{},
       "biçim = doc\r\n",
       "kavinta.ini, satır 1: bilinmeyen biçim: \"doc\" (docx, html olabilir)"},
      {{},
       "alt madde = -\r\n",
       "kavinta.ini, satır 1: alt madde için \"~\" ya da \"dizindeki\" yazınız"},
  };
  for (const ProgramCase& p : kBothPrograms) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(p.name) + " " + c.message);
      MemoryFileSystem fs;
      fs.files["t.txt"] = kSample;
      if (!c.ini.empty()) fs.files["kavinta.ini"] = c.ini;
      const Call call = CallProgram(Of(p), fs, Args(Of(p), c.args));
      EXPECT_EQ(call.status, kExitUsage);
      EXPECT_TRUE(call.err.starts_with(std::string(p.name) + ": " + c.message)) << call.err;
      EXPECT_TRUE(fs.Logged("create").empty());
      EXPECT_EQ(fs.Logged("open"), c.ini.empty() ? std::vector<std::string>()
                                                 : std::vector<std::string>{"kavinta.ini"});
    }
  }
}

// In the interactive run a bad line in the settings file is the red screen
// before the name is asked; a good one lists the documents on the final
// screen.
TEST(DocumentsRunTest, TheInteractiveRunShowsTheDocumentsOrTheFault) {
  for (const ProgramCase& p : kBothPrograms) {
    SCOPED_TRACE(p.name);
    {
      MemoryFileSystem fs;
      fs.files["kavinta.ini"] = "biçim = pdf\r\n";
      fs.files["x.txt"] = kSample;
      ProgramRun run(*p.program, fs, RunKeys(p, "x"));
      EXPECT_EQ(run.state->outcome, Outcome::kBadSettings);
      EXPECT_EQ(run.From25(14), "kavinta.ini, satır 1: bilinmeyen biçim: \"pdf\" (docx,");
      EXPECT_EQ(run.From25(15), "html olabilir)");
      EXPECT_TRUE(fs.Logged("create").empty());
    }
    MemoryFileSystem fs;
    fs.files["kavinta.ini"] = "biçim = html, docx\r\n";
    fs.files["x.txt"] = kSample;
    ProgramRun run(*p.program, fs, RunKeys(p, "x"));
    EXPECT_EQ(run.state->outcome, Outcome::kGoOn);
    EXPECT_TRUE(fs.files.count("xDizin.docx") && fs.files.count("xDizin.html"));
    const std::string screen = run.console.Dump();
    EXPECT_EQ(run.From25(18), "Ayrıca yazıldı: xDizin.docx, xDizin.html") << screen;
  }
}

// A document that cannot be made or written keeps every file of the run
// from its place: the earlier files all stay.
TEST(DocumentsRunTest, AFaultInADocumentKeepsEveryEarlierFile) {
  const std::pair<Fault, const char*> faults[] = {
      {Fault::kCreate, "yazma izni yok"},
      {Fault::kWrite, "diskte yer yok"},
      {Fault::kRename, "yeniden adlandırılamadı"},
  };
  for (const ProgramCase& p : kBothPrograms) {
    for (const char* failing : {"tDizin.docx", "tDizin.html"}) {
      for (const auto& [fault, reason] : faults) {
        SCOPED_TRACE(std::string(p.name) + " " + failing + " " + FaultName(fault));
        MemoryFileSystem memory;
        memory.files["t.txt"] = kSample;
        for (const auto& [name, bytes] : PlainRun(Of(p))) {
          if (name != "t.txt") memory.files[name] = "earlier " + name;
        }
        memory.files[failing] = "earlier document";
        const std::map<std::string, std::string> before = memory.files;
        FaultFileSystem fs(memory);
        fs.Fail(failing, fault);
        const Call call = CallProgram(Of(p), fs, Args(Of(p), {"-f", "docx,html"}));
        EXPECT_EQ(call.status, kExitOutputFailed);
        EXPECT_NE(
            call.err.find(std::string("çıkış dosyası yazılamadı: ") + failing + " (" + reason),
            std::string::npos)
            << call.err;
        EXPECT_EQ(memory.files, before);
      }
    }
  }
}

// Without memory for the copy of the text the documents are made from, the
// run fails as a file that could not be written, and nothing changes.
TEST(DocumentsRunTest, NoMemoryForTheDocumentsKeepsEveryEarlierFile) {
  for (const ProgramCase& p : kBothPrograms) {
    SCOPED_TRACE(p.name);
    MemoryFileSystem fs;
    fs.files["t.txt"] = kSample;
    fs.files["tDizin.txt"] = "earlier";
    const std::map<std::string, std::string> before = fs.files;
    RecordList records;
    int64_t bytes_read = 0;
    NoProgress quiet;
    OpenStatus status;
    const ReadReport read =
        ReadRecords(Of(p), fs.OpenRead("t.txt", &status), records, bytes_read, quiet, {});
    ASSERT_TRUE(read.ok);
    SortRecords(records, quiet);
    std::vector<OutputName> names;
    for (const OutputSpec& output : Of(p).outputs) {
      const std::string name = (output.fixed_name ? "" : "t") + std::string(output.suffix);
      names.push_back({name, name, false});
    }
    RunSettings settings;
    settings.formats = kFormatDocx;
    FileWriting writing(Of(p), fs, names, settings);
    {
      // Every large block the writing asks for is refused: the text files
      // are written through without one, the copy for the documents not.
      ScopedLargeMemoryFaults no_memory({.this_thread = {1}, .other_threads = {1}});
      writing.Write(records, OptionsOf(true, {}, read.encoding, nullptr), quiet);
    }
    const WriteReport report = writing.Commit();
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.failed_name, "tDizin.docx");
    EXPECT_EQ(report.reason, "bellek yetmedi");
    EXPECT_EQ(fs.files, before);
  }
}

}  // namespace
}  // namespace kavinta
