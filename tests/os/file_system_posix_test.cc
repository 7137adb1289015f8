// The machine's file system as the programs see it: an open that tells a
// missing file from every other failure, outputs that appear under their
// names only when complete, and the Turkish reason shown for each failure
// the system reports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "os/file_system.h"
#include "tests/harness.h"

namespace kavinta {
namespace {

class RealFileSystemTest : public ::testing::Test {
 protected:
  ScopedTempDir dir_;
  RealFileSystem fs_;
};

TEST_F(RealFileSystemTest, OnlyAMissingFileInAnExistingFolderIsNotFound) {
  WriteFileBytes("var.txt", "abc");
  std::filesystem::create_directory("klasor");
  std::filesystem::create_directory("klasor.txt");
  const struct {
    std::string name;
    OpenStatus status;
  } cases[] = {
      {"var.txt", OpenStatus::kOk},
      {"./var.txt", OpenStatus::kOk},
      {"yok.txt", OpenStatus::kNotFound},
      {"klasor/yok.txt", OpenStatus::kNotFound},
      {"yok/x.txt", OpenStatus::kOtherFailure},      // the folder is missing
      {"var.txt/x.txt", OpenStatus::kOtherFailure},  // a file where a folder should be
      {"klasor.txt", OpenStatus::kOtherFailure},     // a folder
      {std::string(300, 'n') + ".txt", OpenStatus::kOtherFailure},  // too long a name
  };
  for (const auto& c : cases) {
    OpenStatus status = OpenStatus::kOk;
    std::unique_ptr<InputFile> file = fs_.OpenRead(c.name, &status);
    EXPECT_EQ(status, c.status) << c.name;
    EXPECT_EQ(file != nullptr, c.status == OpenStatus::kOk) << c.name;
  }
}

TEST_F(RealFileSystemTest, AnUnreadableFileIsAnotherFailure) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads files without read permission";
  WriteFileBytes("x.txt", "abc");
  std::filesystem::permissions("x.txt", std::filesystem::perms::none);
  OpenStatus status = OpenStatus::kOk;
  EXPECT_EQ(fs_.OpenRead("x.txt", &status), nullptr);
  EXPECT_EQ(status, OpenStatus::kOtherFailure);
}

TEST_F(RealFileSystemTest, AnInputTellsItsSizeAndReadsToItsEnd) {
  WriteFileBytes("x.txt", "abcdef");
  OpenStatus status;
  std::unique_ptr<InputFile> file = fs_.OpenRead("x.txt", &status);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Size(), 6);
  uint8_t buf[4];
  EXPECT_EQ(file->Read(buf, 4), 4);
  EXPECT_EQ(file->Read(buf, 4), 2);
  EXPECT_EQ(file->Read(buf, 4), 0);
  ASSERT_TRUE(file->Rewind());
  EXPECT_EQ(file->Read(buf, 4), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "abcd");
}

TEST_F(RealFileSystemTest, AnOutputReplacesItsNameOnlyWhenCommitted) {
  WriteFileBytes("out.txt", "earlier");
  std::string error;
  std::unique_ptr<OutputFile> file = fs_.Create("out.txt", &error);
  ASSERT_TRUE(file) << error;
  file->Write("new ", 4);
  file->Write("text", 4);
  EXPECT_TRUE(file->Close());
  EXPECT_EQ(ReadFileBytes("out.txt"), "earlier");
  EXPECT_EQ(FolderNames().size(), 2u) << "the temporary file stands beside it";
  EXPECT_TRUE(file->Commit());
  file.reset();
  EXPECT_EQ(ReadFileBytes("out.txt"), "new text");
  EXPECT_EQ(FolderNames(), std::set<std::string>{"out.txt"});

  // An output given up leaves nothing behind, also after its bytes were written.
  std::unique_ptr<OutputFile> dropped = fs_.Create("out.txt", &error);
  ASSERT_TRUE(dropped);
  dropped->Write(std::string(3 << 20, 'x').data(), 3 << 20);
  EXPECT_TRUE(dropped->Close());
  dropped.reset();
  EXPECT_EQ(ReadFileBytes("out.txt"), "new text");
  EXPECT_EQ(FolderNames(), std::set<std::string>{"out.txt"});
}

// Each failure the system reports reaches the screen as a Turkish reason;
// the earlier file under the name stays, and no temporary file is left.
TEST_F(RealFileSystemTest, EachFailureHasItsTurkishReason) {
  const struct {
    const char* what;
    std::string name;
    void (*arrange)();
    const char* reason;
  } cases[] = {
      {"a folder that does not exist", "yok/x.txt", [] {}, "klasör yok"},
      {"a folder under the final name", "x.txt",
       [] {
         std::filesystem::create_directory("x.txt");
         WriteFileBytes("x.txt/earlier", "earlier");
       },
       "aynı adda bir klasör var"},
      {"a name too long for the file system", std::string(256, 'n'), [] {}, "ad çok uzun"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir dir;
    c.arrange();
    const std::set<std::string> before = FolderNames();
    std::string error;
    std::unique_ptr<OutputFile> file = fs_.Create(c.name, &error);
    if (file) {
      file->Write("abc", 3);
      EXPECT_FALSE(file->Commit());
      error = file->error();
      file.reset();
    }
    EXPECT_EQ(error, c.reason);
    EXPECT_EQ(FolderNames(), before);
  }
}

TEST_F(RealFileSystemTest, AFileOverTheSizeLimitIsReportedWhenClosed) {
  std::string error;
  std::unique_ptr<OutputFile> file = fs_.Create("x.txt", &error);
  ASSERT_TRUE(file);
  {
    FileSizeLimit limit(64 << 10);
    file->Write(std::string(256 << 10, 'x').data(), 256 << 10);
    EXPECT_FALSE(file->Close());
  }
  EXPECT_EQ(file->error(), "dosya boyu sınırı aşıldı");
  EXPECT_FALSE(file->Commit());
  file.reset();
  EXPECT_TRUE(FolderNames().empty());
}

// A file without write permission is never replaced, also when it became
// read-only after its output began; a replaced file keeps its permissions.
TEST_F(RealFileSystemTest, AReadOnlyFileStaysAndAReplacedOneKeepsItsPermissions) {
  namespace fs = std::filesystem;
  WriteFileBytes("salt.txt", "earlier");
  fs::permissions("salt.txt",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  std::string error;
  EXPECT_EQ(fs_.Create("salt.txt", &error), nullptr);
  EXPECT_EQ(error, "salt okunur");

  WriteFileBytes("sonra.txt", "earlier");
  std::unique_ptr<OutputFile> later = fs_.Create("sonra.txt", &error);
  ASSERT_TRUE(later) << error;
  later->Write("new", 3);
  fs::permissions("sonra.txt", fs::perms::owner_read);
  EXPECT_FALSE(later->Commit());
  EXPECT_EQ(later->error(), "salt okunur");
  later.reset();

  WriteFileBytes("ozel.txt", "earlier");
  fs::permissions("ozel.txt", fs::perms::owner_read | fs::perms::owner_write);
  std::unique_ptr<OutputFile> own = fs_.Create("ozel.txt", &error);
  ASSERT_TRUE(own) << error;
  own->Write("new", 3);
  EXPECT_TRUE(own->Commit());
  own.reset();
  EXPECT_EQ(ReadFileBytes("ozel.txt"), "new");
  EXPECT_EQ(fs::status("ozel.txt").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadFileBytes("salt.txt"), "earlier");
  EXPECT_EQ(ReadFileBytes("sonra.txt"), "earlier");
  EXPECT_EQ(FolderNames(), (std::set<std::string>{"ozel.txt", "salt.txt", "sonra.txt"}));
}

// A committed output can be undone: the name holds its earlier file again,
// or nothing where it had none. One that stays leaves no earlier file beside it.
TEST_F(RealFileSystemTest, AnUndoneOutputPutsBackWhatItsNameHeld) {
  WriteFileBytes("var.txt", "earlier");
  std::string error;
  std::unique_ptr<OutputFile> replaced = fs_.Create("var.txt", &error);
  std::unique_ptr<OutputFile> fresh = fs_.Create("yeni.txt", &error);
  ASSERT_TRUE(replaced && fresh) << error;
  replaced->Write("new", 3);
  fresh->Write("new", 3);
  ASSERT_TRUE(replaced->Commit());
  ASSERT_TRUE(fresh->Commit());
  EXPECT_EQ(ReadFileBytes("var.txt"), "new");
  EXPECT_TRUE(replaced->Undo());
  EXPECT_TRUE(fresh->Undo());
  replaced.reset();
  fresh.reset();
  EXPECT_EQ(ReadFileBytes("var.txt"), "earlier");
  EXPECT_EQ(FolderNames(), std::set<std::string>{"var.txt"});

  std::unique_ptr<OutputFile> kept = fs_.Create("var.txt", &error);
  kept->Write("new", 3);
  ASSERT_TRUE(kept->Commit());
  kept.reset();
  EXPECT_EQ(ReadFileBytes("var.txt"), "new");
  EXPECT_EQ(FolderNames(), std::set<std::string>{"var.txt"});
}

// A temporary name a leftover holds is skipped; the temporary files that a
// killed run left for the same output are removed when they are older than
// this run, those of other outputs and newer ones stay.
TEST_F(RealFileSystemTest, LeftoverTemporaryFilesNeitherBlockNorStay) {
  const uint64_t pid = static_cast<uint64_t>(getpid());
  std::set<std::string> planted;
  for (int n = 1; n <= 200; ++n) {
    const std::string name = SideFileName("x.txt", pid, n, ".tmp");
    WriteFileBytes(name, "in the way");
    planted.insert(name);
  }
  const std::string old_of_x = SideFileName("x.txt", 1, 1, ".tmp");
  const std::string old_of_y = SideFileName("y.txt", 1, 1, ".tmp");
  const std::string old_kept = SideFileName("x.txt", 1, 2, ".bak");
  for (const std::string& name : {old_of_x, old_of_y, old_kept}) {
    WriteFileBytes(name, "left by a killed run");
    std::filesystem::last_write_time(
        name, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  }
  std::string error;
  std::unique_ptr<OutputFile> file = fs_.Create("x.txt", &error);
  ASSERT_TRUE(file) << error;
  file->Write("new", 3);
  ASSERT_TRUE(file->Commit());
  file.reset();
  EXPECT_EQ(ReadFileBytes("x.txt"), "new");
  std::set<std::string> want = planted;
  want.insert({"x.txt", old_of_y, old_kept});
  EXPECT_EQ(FolderNames(), want);
}

TEST_F(RealFileSystemTest, AReadOnlyFolderHasNoRoomForTheTemporaryFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  std::filesystem::create_directory("salt");
  std::filesystem::permissions(
      "salt", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  std::string error;
  EXPECT_EQ(fs_.Create("salt/x.txt", &error), nullptr);
  EXPECT_EQ(error, "yazma izni yok");
}

TEST_F(RealFileSystemTest, RemoveSameFileAndIsFolder) {
  WriteFileBytes("a.txt", "a");
  std::filesystem::create_directory("klasor");
  EXPECT_TRUE(fs_.SameFile("a.txt", "./a.txt"));
  EXPECT_TRUE(fs_.SameFile("a.txt", "klasor/../a.txt"));
  EXPECT_FALSE(fs_.SameFile("a.txt", "b.txt"));
  EXPECT_FALSE(fs_.SameFile("b.txt", "b.txt"));  // neither exists
  EXPECT_TRUE(fs_.IsFolder("klasor"));
  EXPECT_TRUE(fs_.IsFolder("."));
  EXPECT_FALSE(fs_.IsFolder("a.txt"));
  EXPECT_FALSE(fs_.IsFolder("yok"));
  EXPECT_TRUE(fs_.Remove("a.txt"));
  EXPECT_FALSE(FileExists("a.txt"));
  EXPECT_TRUE(fs_.Remove("a.txt")) << "a file that is gone counts as removed";
}

TEST(FolderOfTest, SplitsAtTheLastSlash) {
  const struct {
    const char* path;
    const char* folder;
    const char* file;
  } cases[] = {
      {"x.txt", ".", "x.txt"},
      {"a/x.txt", "a", "x.txt"},
      {"a/b/x.txt", "a/b", "x.txt"},
      {"/x.txt", "/", "x.txt"},
      {"./x.txt", ".", "x.txt"},
      {"a/", "a", ""},
      {"", ".", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
    EXPECT_EQ(FileNameOf(c.path), c.file) << c.path;
  }
}

TEST(JoinPathTest, PutsOneSlashBetweenFolderAndName) {
  const struct {
    const char* folder;
    const char* joined;
  } cases[] = {
      {"", "x.txt"},
      {".", "x.txt"},
      {"a", "a/x.txt"},
      {"a/", "a/x.txt"},
      {"/", "/x.txt"},
      {"./a", "./a/x.txt"},
      {"a/b", "a/b/x.txt"},
      // A backslash is a character of the folder's name here.
      {"a\\", "a\\/x.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinPath(c.folder, "x.txt"), c.joined) << c.folder;
}

}  // namespace
}  // namespace kavinta
