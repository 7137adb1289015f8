// The Windows file system on the machine's disk (run under Wine here): path
// parts with both separators and drive letters, outputs that appear only
// when complete, the reasons shown for failures, and file identity.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "os/file_system.h"
#include "tests/harness.h"

namespace kavinta {
namespace {

// One expected split of a path: the folder FolderOf gives and the name FileNameOf gives.
struct PathCase {
  std::string path, folder, name;
};

// The split falls at the last separator of either kind, and a drive prefix or leading separator
// stays with the folder: "C:\\ornek.txt" gives "C:\\", "D:ornek.txt" gives "D:", a bare name gives
// ".", and the UTF-8 bytes of Turkish letters are never taken for separators.
TEST(Win32PathTest, FolderAndNameTakeBothSeparatorsAndDriveLetters) {
  const std::vector<PathCase> cases = {
      {"ornek.txt", ".", "ornek.txt"},
      {"cilt\\ornek.txt", "cilt", "ornek.txt"},
      {"cilt/ornek.txt", "cilt", "ornek.txt"},
      {"a/b\\c.txt", "a/b", "c.txt"},
      {"a\\b/c.txt", "a\\b", "c.txt"},
      {"C:\\metin\\ornek.txt", "C:\\metin", "ornek.txt"},
      {"C:\\ornek.txt", "C:\\", "ornek.txt"},
      {"c:/ornek.txt", "c:/", "ornek.txt"},
      {"D:ornek.txt", "D:", "ornek.txt"},
      {"\\ornek.txt", "\\", "ornek.txt"},
      {"/ornek.txt", "/", "ornek.txt"},
      {"\\\\sunucu\\pay\\ornek.txt", "\\\\sunucu\\pay", "ornek.txt"},
      {"çıkış\\öğe.txt", "çıkış", "öğe.txt"},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
    EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
  }
}

// Mixed separators are kept as given: "a/b" gains a backslash and gives "a/b\\x.txt", while "a/"
// already ends in one and gives "a/x.txt".
TEST(Win32PathTest, JoinPathPutsABackslashUnlessTheFolderEndsInASeparatorOrIsADrive) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "x.txt"},
      {".", "x.txt"},
      {"çıktı", "çıktı\\x.txt"},
      {"C:\\kavinta", "C:\\kavinta\\x.txt"},
      {"a/b", "a/b\\x.txt"},
      {"a/", "a/x.txt"},
      {"a\\", "a\\x.txt"},
      {"C:\\", "C:\\x.txt"},
      {"C:", "C:x.txt"},  // the drive's current folder, not its root
      {"\\\\sunucu\\pay", "\\\\sunucu\\pay\\x.txt"},
  };
  for (const auto& [folder, joined] : cases) EXPECT_EQ(JoinPath(folder, "x.txt"), joined) << folder;
}

std::string Utf8(const wchar_t* wide) {
  // Passing -1 as the length makes both calls count the terminating zero: the first call only
  // measures, so n includes the zero that is popped after the second call fills the string.
  int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), n, nullptr, nullptr);
  utf8.pop_back();  // the terminating zero
  return utf8;
}

/// The names in the current folder as UTF-8 (the harness's listing goes
/// through the system's narrow code page, which lacks Turkish letters).
std::set<std::string> NamesHere() {
  std::set<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(L"*", &found);
  // A search that fails at once yields the empty set.
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    std::string name = Utf8(found.cFileName);
    // The folder's own "." and ".." entries are dropped, so an empty folder lists as empty.
    if (name != "." && name != "..") names.insert(name);
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return names;
}

std::string ReadAll(InputFile& in) {
  std::string bytes;
  uint8_t buf[7];  // small, so that reads end inside the data
  // Stops at the first Read that returns zero or less, so an error ends the data just as the end
  // of the file does.
  for (long n; (n = in.Read(buf, sizeof buf)) > 0;) {
    bytes.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
  }
  return bytes;
}

// Each test gets a fresh temporary folder and the real file system, and names its files relative
// to that folder.
class Win32FileSystemTest : public testing::Test {
 protected:
  ScopedTempDir dir_;
  RealFileSystem fs_;
};

TEST_F(Win32FileSystemTest, AnOutputAppearsUnderATurkishNameOnlyOnCommitAndReadsBack) {
  const std::string name = "çıkışĞÜŞİÖÇ.txt";
  std::string error;
  auto out = fs_.Create(name, &error);
  ASSERT_NE(out, nullptr) << error;
  // The CR LF pairs must read back unchanged, so neither the writer nor the reader translates line
  // ends.
  const std::string bytes = "satır 1\r\nsatır 2\r\n";
  out->Write(bytes.data(), bytes.size());
  // Before Commit only the temporary file exists, under the ".kavinta-" prefix checked next; the
  // final name has not appeared yet.
  ASSERT_EQ(NamesHere().size(), 1u);  // the temporary file beside it
  EXPECT_EQ(NamesHere().begin()->rfind(".kavinta-", 0), 0u);
  ASSERT_TRUE(out->Commit()) << out->error();
  out.reset();
  EXPECT_EQ(NamesHere(), std::set<std::string>{name});

  OpenStatus status;
  auto in = fs_.OpenRead(name, &status);
  ASSERT_EQ(status, OpenStatus::kOk);
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->Size(), static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(ReadAll(*in), bytes);
  // Reading a second time after Rewind must give the same bytes from the start.
  ASSERT_TRUE(in->Rewind());
  EXPECT_EQ(ReadAll(*in), bytes);
}

TEST_F(Win32FileSystemTest, AnOutputLeftWithoutCommitLeavesNothingAndTheEarlierFileStays) {
  WriteFileBytes("dizin.txt", "earlier");
  std::string error;
  auto out = fs_.Create("dizin.txt", &error);
  ASSERT_NE(out, nullptr) << error;
  out->Write("new", 3);
  // Close succeeds yet publishes nothing; resetting the output unpublished removes its temporary
  // file and leaves the earlier file untouched.
  ASSERT_TRUE(out->Close());
  out.reset();
  EXPECT_EQ(NamesHere(), std::set<std::string>{"dizin.txt"});
  EXPECT_EQ(ReadFileBytes("dizin.txt"), "earlier");
}

TEST_F(Win32FileSystemTest, CommitReplacesAnEarlierFileAndALargeWriteComesWhole) {
  WriteFileBytes("dizin.txt", "earlier");
  std::string error;
  auto out = fs_.Create("dizin.txt", &error);
  ASSERT_NE(out, nullptr) << error;
  std::string big(3 << 20, 'x');  // larger than the output's buffer
  // Every 4096th byte gets a letter cycling through a..z (byte 4096 * 27 gets 'b'), so a chunk
  // lost, repeated or moved inside the buffered write changes the result.
  for (size_t i = 0; i < big.size(); i += 4096) big[i] = static_cast<char>('a' + i / 4096 % 26);
  // The one-byte writes around the large one check that buffered and large writes keep their order
  // in the file.
  out->Write("<", 1);
  out->Write(big.data(), big.size());
  out->Write(">", 1);
  ASSERT_TRUE(out->Commit()) << out->error();
  EXPECT_EQ(ReadFileBytes("dizin.txt"), "<" + big + ">");
}

// The reasons a user reads under "Çıkış dosyası yazılamadı".
TEST_F(Win32FileSystemTest, AFileOpenInAnotherProgramIsNamedAsSuchAndStaysAsItWas) {
  WriteFileBytes("dizin.txt", "earlier");
  // A spreadsheet holds the file open and shares nothing.
  HANDLE held = CreateFileW(L"dizin.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // Share mode 0 lets no other opener in, so the commit cannot replace the name while this handle
  // stays open.
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::string error;
  auto out = fs_.Create("dizin.txt", &error);
  // Create still succeeds because it writes only the temporary file; the open file is found at
  // Commit.
  ASSERT_NE(out, nullptr) << error;
  out->Write("new", 3);
  EXPECT_FALSE(out->Commit());
  EXPECT_EQ(out->error(), "dosya başka bir programda açık");
  out.reset();
  // The handle is closed only after the output is reset, so the checks below see exactly what the
  // failed commit left.
  CloseHandle(held);
  EXPECT_EQ(NamesHere(), std::set<std::string>{"dizin.txt"});
  EXPECT_EQ(ReadFileBytes("dizin.txt"), "earlier");
}

TEST_F(Win32FileSystemTest, AFolderOfTheFinalNameIsNamedAsSuch) {
  // A folder at the final name does not stop Create, which makes only the temporary file, but it
  // fails Commit.
  CreateDirectoryW(L"dizin.txt", nullptr);
  std::string error;
  auto out = fs_.Create("dizin.txt", &error);
  ASSERT_NE(out, nullptr) << error;
  EXPECT_FALSE(out->Commit());
  EXPECT_EQ(out->error(), "aynı adda bir klasör var");
  out.reset();
  EXPECT_EQ(NamesHere(), std::set<std::string>{"dizin.txt"});
}

TEST_F(Win32FileSystemTest, CreateInAMissingFolderSaysTheFolderIsMissing) {
  std::string error;
  // A missing folder fails at Create itself, since the temporary file must stand in that same
  // folder.
  EXPECT_EQ(fs_.Create("yok\\dizin.txt", &error), nullptr);
  EXPECT_EQ(error, "klasör yok");
  EXPECT_TRUE(NamesHere().empty());
}

TEST_F(Win32FileSystemTest, ANameTooLongSaysSoAndLeavesNothing) {
  std::string error;
  auto out = fs_.Create(std::string(300, 'a') + ".txt", &error);
  ASSERT_NE(out, nullptr) << error;  // the temporary file's name is short
  EXPECT_FALSE(out->Commit());
  EXPECT_EQ(out->error(), "ad çok uzun");
  out.reset();
  EXPECT_TRUE(NamesHere().empty());
}

struct OpenCase {
  std::string name;
  OpenStatus status;
};

TEST_F(Win32FileSystemTest, OpenReadTellsAMissingFileFromOtherFailures) {
  WriteFileBytes("var.txt", "x");
  CreateDirectoryW(L"klasor", nullptr);
  // Names match without regard to case, and a missing file counts as not found only where its
  // folder exists.
  const std::vector<OpenCase> cases = {
      {"var.txt", OpenStatus::kOk},
      {"VAR.TXT", OpenStatus::kOk},
      {"yok.txt", OpenStatus::kNotFound},
      {"klasor\\yok.txt", OpenStatus::kNotFound},
      {"klasor/yok.txt", OpenStatus::kNotFound},
      {"yok\\yok.txt", OpenStatus::kOtherFailure},  // the folder is missing
      {"klasor", OpenStatus::kOtherFailure},        // a folder is no input
      {"a<b>.txt", OpenStatus::kOtherFailure},      // a name Windows rejects
  };
  for (const OpenCase& c : cases) {
    OpenStatus status = OpenStatus::kOk;
    auto in = fs_.OpenRead(c.name, &status);
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(in != nullptr, c.status == OpenStatus::kOk) << c.name;
  }
}

struct SameCase {
  std::string a, b;
  bool same;
};

TEST_F(Win32FileSystemTest, SameFileFollowsTheFileNotTheSpelling) {
  WriteFileBytes("MBS.txt", "x");
  WriteFileBytes("diger.txt", "x");
  CreateDirectoryW(L"alt", nullptr);
  WriteFileBytes("alt/MBS.txt", "x");
  // Identity follows the file: other case, "." and ".." reach the same one, a same-named file in
  // another folder is a different one, and a missing name matches nothing, not even itself.
  const std::vector<SameCase> cases = {
      {"MBS.txt", "MBS.txt", true},    {"MBS.txt", "mbs.TXT", true},
      {"MBS.txt", ".\\MBS.txt", true}, {"MBS.txt", "alt\\..\\MBS.txt", true},
      {"MBS.txt", "diger.txt", false}, {"MBS.txt", "alt\\MBS.txt", false},
      {"MBS.txt", "yok.txt", false},   {"yok.txt", "yok.txt", false},
  };
  for (const SameCase& c : cases) EXPECT_EQ(fs_.SameFile(c.a, c.b), c.same) << c.a << " " << c.b;
}

// A file with the read-only attribute is never replaced; a replaced file
// keeps its attributes; a committed output can be undone, and one that
// stays leaves nothing beside it.
TEST_F(Win32FileSystemTest, ReadOnlyFilesStayAndOutputsCanBeUndone) {
  WriteFileBytes("salt.txt", "earlier");
  // The read-only attribute makes Create refuse at once rather than at Commit.
  SetFileAttributesW(L"salt.txt", FILE_ATTRIBUTE_READONLY);
  std::string error;
  EXPECT_EQ(fs_.Create("salt.txt", &error), nullptr);
  EXPECT_EQ(error, "salt okunur");
  // The attribute is cleared first so that the file can be deleted before the next part.
  SetFileAttributesW(L"salt.txt", FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(L"salt.txt");

  WriteFileBytes("gizli.txt", "earlier");
  SetFileAttributesW(L"gizli.txt", FILE_ATTRIBUTE_HIDDEN);
  auto hidden = fs_.Create("gizli.txt", &error);
  ASSERT_NE(hidden, nullptr) << error;
  hidden->Write("new", 3);
  ASSERT_TRUE(hidden->Commit()) << hidden->error();
  hidden.reset();
  EXPECT_EQ(ReadFileBytes("gizli.txt"), "new");
  // The hidden attribute of the earlier file carries over to the file that replaced it.
  EXPECT_NE(GetFileAttributesW(L"gizli.txt") & FILE_ATTRIBUTE_HIDDEN, 0u);

  auto undone = fs_.Create("gizli.txt", &error);
  auto fresh = fs_.Create("yeni.txt", &error);
  ASSERT_TRUE(undone && fresh) << error;
  undone->Write("newer", 5);
  fresh->Write("new", 3);
  ASSERT_TRUE(undone->Commit());
  ASSERT_TRUE(fresh->Commit());
  // Undo of the replacement brings back "new", the content before "newer"; undo of the fresh
  // output removes yeni.txt, since that name held nothing.
  EXPECT_TRUE(undone->Undo());
  EXPECT_TRUE(fresh->Undo());
  undone.reset();
  fresh.reset();
  EXPECT_EQ(ReadFileBytes("gizli.txt"), "new");
  EXPECT_EQ(NamesHere(), std::set<std::string>{"gizli.txt"});
}

TEST_F(Win32FileSystemTest, FoldersAndRemoval) {
  WriteFileBytes("dosya.txt", "x");
  CreateDirectoryW(L"klasör", nullptr);
  EXPECT_TRUE(fs_.IsFolder("."));
  EXPECT_TRUE(fs_.IsFolder("klasör"));
  // A trailing backslash still names the folder.
  EXPECT_TRUE(fs_.IsFolder("klasör\\"));
  EXPECT_FALSE(fs_.IsFolder("dosya.txt"));
  EXPECT_FALSE(fs_.IsFolder("yok"));

  EXPECT_TRUE(fs_.Remove("dosya.txt"));
  EXPECT_FALSE(FileExists("dosya.txt"));
  EXPECT_TRUE(fs_.Remove("dosya.txt"));  // already gone
  // A name under a missing folder also counts as removed, like a file already gone.
  EXPECT_TRUE(fs_.Remove("yok\\dosya.txt"));
}

}  // namespace
}  // namespace kavinta
