/*
 * Test helpers: conversion of UTF-8 test texts to Windows-1254 and UTF-16, raw file access and a
 * throwaway working folder on the real disk, an in-memory file system, a wrapper that injects one
 * fault per file name into any file system, a file size limit, and runners for the programs. The
 * in-memory file system's `files` map and `log` are shared with the outputs it creates. An
 * output's bytes reach `files` only when it is committed, and a later Undo puts the earlier
 * content back. FaultFileSystem wraps the files that the inner system opens or creates, so the
 * inner system's log still records each call that gets through.
 */
#include "tests/harness.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "console/cp857.h"
#include "freq/kavinta20a.h"
#include "index/kavinta23.h"
#include "run/reading_loop.h"

namespace kavinta {

// Decodes one code point at a time. The six Turkish letters outside Latin-1 get their Windows-1254
// bytes, and every other code point is emitted as its own byte. For example "ı" (U+0131) becomes
// 0xFD and "ç" (U+00E7) stays 0xE7.
std::string Windows1254Text(std::string_view utf8) {
  std::string out;
  const auto* p = reinterpret_cast<const uint8_t*>(utf8.data());
  const int n = static_cast<int>(utf8.size());
  for (int i = 0; i < n;) {
    char32_t cp;
    int len = DecodeUtf8(p + i, n - i, &cp);
    if (len <= 0) throw std::invalid_argument("malformed UTF-8 in a test text");
    i += len;
    switch (cp) {
      case 0x011E:  // Ğ
        out.push_back('\xD0');
        break;
      case 0x0130:  // İ
        out.push_back('\xDD');
        break;
      case 0x015E:  // Ş
        out.push_back('\xDE');
        break;
      case 0x011F:  // ğ
        out.push_back('\xF0');
        break;
      case 0x0131:  // ı
        out.push_back('\xFD');
        break;
      case 0x015F:  // ş
        out.push_back('\xFE');
        break;
      default:
        // Latin-1 is Windows-1254 but for the six places the Turkish letters take.
        if (cp >= 0x100 || cp == 0xD0 || cp == 0xDD || cp == 0xDE || cp == 0xF0 || cp == 0xFD ||
            cp == 0xFE) {
          // Code points at the six bytes the Turkish letters use would read back as those letters,
          // so they are refused along with anything above U+00FF, keeping the mapping one-to-one.
          throw std::invalid_argument("no Windows-1254 byte for this test text");
        }
        out.push_back(static_cast<char>(cp));
    }
  }
  return out;
}

// Every line, the last one included, ends in CRLF. An empty vector gives an empty string.
std::string CrLfFile(const std::vector<std::string>& utf8_lines) {
  std::string out;
  for (const std::string& line : utf8_lines) out += Windows1254Text(line) + "\r\n";
  return out;
}

// The lead byte gives the sequence length, and masking it with 0x7F >> length keeps its payload
// bits. For example "ç" is C3 A7: length 2, so c = 0x03 << 6 | 0x27 = 0xE7, written big-endian as
// 00 E7. U+1F600 becomes the surrogate pair D83D DE00.
std::string Utf8ToUtf16(std::string_view utf8, bool big_endian) {
  std::string out;
  // Writes one 16-bit unit in the chosen byte order.
  auto put = [&out, big_endian](uint32_t unit) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    out += big_endian ? high : low;
    out += big_endian ? low : high;
  };
  for (size_t k = 0; k < utf8.size();) {
    const auto lead = static_cast<uint8_t>(utf8[k]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    uint32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t j = 1; j < length; ++j) c = c << 6 | (static_cast<uint8_t>(utf8[k + j]) & 0x3F);
    k += length;
    if (c >= 0x10000) {
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
  }
  return out;
}

std::string ReadFileBytes(const std::string& path) {
  // Opened in binary mode, so line ends are not translated.
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
  // Truncates any earlier content of the file.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

// The environment variable wins. Otherwise the path is taken two levels up from this file's
// compiled-in path.
std::string SourceFile(const std::string& relative) {
  if (const char* dir = std::getenv("KAVINTA_SOURCE_DIR")) return std::string(dir) + "/" + relative;
  // Run by hand: this file lies in tests/ of the tree.
  return (std::filesystem::path(__FILE__).parent_path().parent_path() / relative).string();
}

std::string SourceBytes(const std::string& relative) { return ReadFileBytes(SourceFile(relative)); }

ScopedTempDir::ScopedTempDir() {
  old_cwd_ = std::filesystem::current_path().string();
  // A name no other folder has, as mkdtemp would make it (Windows has none).
  std::random_device random;
  // create_directory returns false for a name that already exists, so up to 101 random names are
  // tried before giving up.
  for (int tries = 0;; ++tries) {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kavinta-test-" + std::to_string(random()));
    if (std::filesystem::create_directory(dir)) {
      path_ = dir.string();
      break;
    }
    if (tries == 100) throw std::runtime_error("no free temporary folder name");
  }
  // Becoming the working folder makes the relative names used by tests land inside it.
  std::filesystem::current_path(path_);
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ec;
  // The old folder is restored first, so the temporary one is no longer in use. The error_code
  // overloads keep the destructor from throwing.
  std::filesystem::current_path(old_cwd_, ec);
  // Owner permissions are added back so that a folder a test made unwritable can still be removed.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

// Lists the working folder only, without recursing, with names sorted by the set.
std::set<std::string> FolderNames() {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    names.insert(e.path().filename().string());
  }
  return names;
}

// --- MemoryFileSystem ------------------------------------------------------

namespace {

// Buffers every write in `bytes_`, and nothing reaches the file system until Commit. Commit
// remembers any earlier content so that Undo can restore it.
class MemoryOutput : public OutputFile {
 public:
  MemoryOutput(MemoryFileSystem& fs, std::string name) : fs_(fs), name_(std::move(name)) {}
  void Write(const void* p, size_t n) override { bytes_.append(static_cast<const char*>(p), n); }
  bool Close() override { return true; }
  bool Commit() override {
    // A read-only name is refused only when the file exists.
    if (fs_.read_only.count(name_) != 0 && fs_.files.count(name_) != 0) {
      error_ = "salt okunur";
      return false;
    }
    if (fs_.folders.count(name_) != 0) {
      error_ = "aynı adda bir klasör var";
      return false;
    }
    auto found = fs_.files.find(name_);
    had_earlier_ = found != fs_.files.end();
    if (had_earlier_) earlier_ = found->second;
    fs_.files[name_] = std::move(bytes_);
    fs_.log.push_back("commit " + name_);
    committed_ = true;
    return true;
  }
  // Undo before a Commit does nothing. After one, it restores the earlier content, or erases a
  // file that had none.
  bool Undo() override {
    if (!committed_) return true;
    if (had_earlier_) {
      fs_.files[name_] = earlier_;
    } else {
      fs_.files.erase(name_);
    }
    fs_.log.push_back("undo " + name_);
    committed_ = false;
    return true;
  }
  std::string error() const override { return error_; }

 private:
  MemoryFileSystem& fs_;
  std::string name_;
  std::string bytes_;
  bool committed_ = false;
  bool had_earlier_ = false;
  std::string earlier_;
  std::string error_;
};

}  // namespace

std::unique_ptr<InputFile> MemoryFileSystem::OpenRead(const std::string& name, OpenStatus* status) {
  // Logged before the lookup, so failed opens appear in the log too.
  log.push_back("open " + name);
  auto it = files.find(name);
  if (it == files.end()) {
    *status = IsFolder(FolderOf(name)) && !IsFolder(name) ? OpenStatus::kNotFound
                                                          : OpenStatus::kOtherFailure;
    return nullptr;
  }
  *status = OpenStatus::kOk;
  return std::make_unique<StringInput>(it->second, read_chunk);
}

std::unique_ptr<OutputFile> MemoryFileSystem::Create(const std::string& name, std::string* error) {
  // Logged before the checks, so a refused create still counts in Logged("create").
  log.push_back("create " + name);
  if (!IsFolder(FolderOf(name))) {
    *error = "klasör yok";
    return nullptr;
  }
  if (read_only.count(name) != 0 && files.count(name) != 0) {
    *error = "salt okunur";
    return nullptr;
  }
  return std::make_unique<MemoryOutput>(*this, name);
}

bool MemoryFileSystem::Remove(const std::string& name) {
  log.push_back("remove " + name);
  // Always reports success, even when there was no such file.
  files.erase(name);
  return true;
}

bool MemoryFileSystem::Identity(const std::string& name, std::string* id) {
  ++identity_lookups;
  // A leading "./" is stripped, so "./a" and "a" give the same id.
  const std::string plain = name.rfind("./", 0) == 0 ? name.substr(2) : name;
  if (files.count(plain) == 0 && folders.count(plain) == 0) return false;
  *id = plain;
  return true;
}

std::vector<std::string> MemoryFileSystem::Logged(std::string_view what) const {
  std::vector<std::string> out;
  for (const std::string& line : log) {
    // Keeps the entries that begin with `what` and a space, with that prefix cut off. For example
    // "create metinDizin.txt" gives "metinDizin.txt".
    if (line.rfind(std::string(what) + " ", 0) == 0) out.push_back(line.substr(what.size() + 1));
  }
  return out;
}

// --- FaultFileSystem -------------------------------------------------------

const char* FaultName(Fault f) {
  switch (f) {
    case Fault::kCreate:
      return "create";
    case Fault::kWrite:
      return "write";
    case Fault::kClose:
      return "close";
    case Fault::kRename:
      return "rename";
    case Fault::kRemove:
      return "remove";
    case Fault::kRead:
      return "read";
    case Fault::kUndo:
      return "undo";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

namespace {

/// An input with a bad place: every read that reaches byte `after` fails,
/// also after going back to the start.
class FailingInput : public InputFile {
 public:
  // `left_` counts the bytes still readable before the bad place.
  FailingInput(std::unique_ptr<InputFile> inner, long after)
      : inner_(std::move(inner)), after_(after), left_(after) {}
  long Read(uint8_t* buf, size_t n) override {
    if (left_ <= 0) return -1;
    // Reads are clamped to stop exactly at the bad place. With `after` 9, "ev ev\r\nsu su\r\n"
    // yields "ev ev\r\nsu" and then -1.
    long got = inner_->Read(buf, std::min(n, static_cast<size_t>(left_)));
    if (got > 0) left_ -= got;
    return got;
  }
  int64_t Size() override { return inner_->Size(); }
  bool Rewind() override {
    if (!inner_->Rewind()) return false;
    // Rewinding restores the budget, so every pass fails at the same byte.
    left_ = after_;
    return true;
  }
  std::unique_ptr<InputFile> Part(int64_t from) override {
    std::unique_ptr<InputFile> inner = inner_->Part(from);
    if (!inner) return nullptr;
    // The budget is shifted by the part's offset so the bad place stays at the same absolute byte.
    // With `after` 9 and `from` 4, the part fails after 5 bytes; with `from` 9 or more, it fails
    // at once.
    return std::make_unique<FailingInput>(std::move(inner),
                                          static_cast<long>(std::max<int64_t>(0, after_ - from)));
  }

 private:
  std::unique_ptr<InputFile> inner_;
  const long after_;
  long left_;
};

class FailingOutput : public OutputFile {
 public:
  FailingOutput(std::unique_ptr<OutputFile> inner, Fault fault)
      : inner_(std::move(inner)), fault_(fault) {}
  void Write(const void* p, size_t n) override {
    // A full disk: nothing more reaches the file.
    if (fault_ == Fault::kWrite) {
      failed_ = true;
      return;
    }
    inner_->Write(p, n);
  }
  bool Close() override {
    bool ok = inner_->Close();
    // Write and close faults surface here, after the inner file has been closed.
    if (fault_ == Fault::kWrite || fault_ == Fault::kClose) failed_ = true;
    return ok && !failed_;
  }
  bool Commit() override {
    // Commit closes first, so a write or close fault also prevents the commit.
    if (!Close()) return false;
    if (fault_ == Fault::kRename) {
      failed_ = true;
      return false;  // the inner file is never committed: its temporary goes
    }
    return inner_->Commit();
  }
  // An undo fault reports failure without touching the inner file.
  bool Undo() override { return fault_ != Fault::kUndo && inner_->Undo(); }
  std::string error() const override {
    // Once a fault has fired, its own message replaces the inner file's error.
    if (failed_) return fault_ == Fault::kRename ? "yeniden adlandırılamadı" : "diskte yer yok";
    return inner_->error();
  }

 private:
  std::unique_ptr<OutputFile> inner_;
  Fault fault_;
  bool failed_ = false;
};

}  // namespace

bool FaultFileSystem::Has(const std::string& name, Fault f) const {
  auto it = faults_.find(name);
  // Each name holds one fault, so this is true only when that fault is `f`.
  return it != faults_.end() && it->second.fault == f;
}

std::unique_ptr<InputFile> FaultFileSystem::OpenRead(const std::string& name, OpenStatus* status) {
  std::unique_ptr<InputFile> file = inner_.OpenRead(name, status);
  // Only files the inner system opened are wrapped, so its open status passes through unchanged.
  if (file && Has(name, Fault::kRead)) {
    return std::make_unique<FailingInput>(std::move(file), faults_[name].after);
  }
  return file;
}

std::unique_ptr<OutputFile> FaultFileSystem::Create(const std::string& name, std::string* error) {
  // Refused before the inner system sees the call, so the inner log has no create entry for it.
  if (Has(name, Fault::kCreate)) {
    *error = "yazma izni yok";
    return nullptr;
  }
  std::unique_ptr<OutputFile> file = inner_.Create(name, error);
  auto it = faults_.find(name);
  if (!file || it == faults_.end()) return file;
  // Any other fault on the name wraps the output, which then acts on that fault.
  return std::make_unique<FailingOutput>(std::move(file), it->second.fault);
}

bool FaultFileSystem::Remove(const std::string& name) {
  // A failed remove is neither recorded nor passed on.
  if (Has(name, Fault::kRemove)) return false;
  removed_.push_back(name);
  return inner_.Remove(name);
}

// --- Limits ----------------------------------------------------------------

#ifndef _WIN32

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
  // process.
  old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
  getrlimit(RLIMIT_FSIZE, &old_);
  rlimit limit = old_;
  limit.rlim_cur = bytes;
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
    throw std::runtime_error("setrlimit(RLIMIT_FSIZE) failed");
}

FileSizeLimit::~FileSizeLimit() {
  // Restored in the reverse order of the constructor.
  setrlimit(RLIMIT_FSIZE, &old_);
  std::signal(SIGXFSZ, old_handler_);
}
#endif  // _WIN32

// --- ProgramRun ------------------------------------------------------------

ProgramRun::ProgramRun(const Program& program, FileSystem& fs, std::string_view keys,
                       int32_t capacity)
    : state(std::make_unique<RunState>(console, fs, capacity)) {
  // All keys are queued before the run starts, and the run consumes them as it asks for input.
  console.TypeText(keys);
  status = RunInteractive(program, *state);
}

std::string ProgramRun::From25(int row) const {
  std::string text = console.Text(row);
  // The text from column 25 on, or empty when the row is shorter than that.
  return text.size() > 24 ? text.substr(24) : std::string();
}

// The answer is what each program expects typed after the file name's return.
const ProgramCase kBothPrograms[2] = {
    {"kavinta23", &kIndexProgram, "E"},
    {"kavinta20a", &kFrequencyProgram, ""},
};

std::string RunKeys(const ProgramCase& p, std::string_view typed) {
  // For example "metin" gives "metin\rEx" for kavinta23 and "metin\rx" for kavinta20a.
  return std::string(typed) + "\r" + p.answer + "x";
}

Call CallProgram(const Program& program, FileSystem& fs, std::vector<std::string> args,
                 bool terminal, int32_t capacity) {
  CapturedOutput output;
  output.terminal = terminal;
  const CommandLine c = ParseCommandLine(program, args);
  const int status = RunCommandLine(program, c, fs, output, capacity);
  // Returns the exit status together with the captured standard output and error.
  return {status, output.out, output.err};
}

}  // namespace kavinta

namespace kavinta {

std::unique_ptr<RecordList> SortedRecordsOf(const Program& program, std::string_view text_utf8) {
  // Room for 100,000 records. The text is converted to Windows-1254, the way the programs read
  // their input.
  auto records = std::make_unique<RecordList>(100'000);
  {
    // The sink lives in an inner scope, so it is destroyed before the records are sorted.
    std::unique_ptr<LineSink> sink =
        program.make_line_sink(*records, ReadingOf(program, Alphabet::BuiltIn()));
    StringInput input(Windows1254Text(text_utf8));
    StepLog reading;
    int64_t bytes_read = 0;
    ReadLines(&input, *sink, *records, input.Size(), bytes_read, reading);
  }
  // Sorts the records from 1 through size().
  records->Sort(1, records->size(), nullptr);
  return records;
}

std::unique_ptr<Alphabet> ParsedAlphabet(std::string_view file) {
  std::string error;
  std::unique_ptr<Alphabet> alphabet = Alphabet::Parse(file, error);
  // Throws with the parser's message, so a bad test alphabet stops the test.
  if (alphabet == nullptr) throw std::runtime_error("the test's alphabet does not parse: " + error);
  return alphabet;
}

}  // namespace kavinta
