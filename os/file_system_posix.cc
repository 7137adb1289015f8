#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <vector>

#include "os/file_system.h"
#include "os/interrupt.h"

namespace kavinta {
namespace {

/// Why a file operation failed, in Turkish (UTF-8), for the screen.
std::string Reason(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
      return "diskte yer yok";
    case EFBIG:
      // A file system's (FAT32: 4 GB) or the process's file size limit.
      return "dosya boyu sınırı aşıldı";
    case EACCES:
    case EPERM:
      return "yazma izni yok";
    case EROFS:
      return "salt okunur disk";
    case ENAMETOOLONG:
      return "ad çok uzun";
    case ENOENT:
    case ENOTDIR:
      return "klasör yok";
    case EISDIR:
      return "aynı adda bir klasör var";
    default:
      return "sistem hatası " + std::to_string(err);
  }
}

class PosixInputFile : public InputFile {
 public:
  /// `waits`: a pipe or a device, which may keep a read waiting for long
  /// (opened without blocking).
  PosixInputFile(int fd, int64_t size, bool waits) : fd_(fd), size_(size), waits_(waits) {}
  ~PosixInputFile() override { close(fd_); }
  long Read(uint8_t* buf, size_t n) override {
    for (;;) {
      // What may wait is waited for in short turns, so that a signal ends
      // the run however long its writer stays silent (or absent).
      if (waits_) {
        pollfd ready{fd_, POLLIN, 0};
        const int r = poll(&ready, 1, 100);
        if (InterruptPending()) ExitForInterrupt();
        if (r == 0 || (r < 0 && errno == EINTR)) continue;
      }
      ssize_t got = read(fd_, buf, n);
      if (got >= 0) return static_cast<long>(got);
      if (errno == EAGAIN || errno == EWOULDBLOCK) continue;
      if (errno != EINTR) return -1;
      if (InterruptPending()) ExitForInterrupt();
    }
  }
  int64_t Size() override { return size_; }
  /// Only a file of known size goes back: a pipe, a terminal or the rest
  /// of a file a shell began to read does not.
  bool Rewind() override { return size_ >= 0 && lseek(fd_, 0, SEEK_SET) == 0; }
  std::unique_ptr<InputFile> Part(int64_t from) override;

 private:
  int fd_;
  int64_t size_;
  bool waits_;
};

/// A part of a file read through its descriptor with pread, which leaves
/// the descriptor's own place alone.
class PosixInputPart : public InputFile {
 public:
  PosixInputPart(int fd, int64_t size, int64_t from) : fd_(fd), size_(size), at_(from) {}
  long Read(uint8_t* buf, size_t n) override {
    for (;;) {
      ssize_t got = pread(fd_, buf, n, static_cast<off_t>(at_));
      if (got >= 0) {
        at_ += got;
        return static_cast<long>(got);
      }
      // The thread that reads a part leaves signals to the main one.
      if (errno != EINTR) return -1;
    }
  }
  int64_t Size() override { return size_; }
  bool Rewind() override { return false; }

 private:
  int fd_;
  int64_t size_;
  int64_t at_;
};

std::unique_ptr<InputFile> PosixInputFile::Part(int64_t from) {
  if (size_ < 0) return nullptr;
  return std::make_unique<PosixInputPart>(fd_, size_, from);
}

// When this process began: what a killed run left is older.
const time_t kProcessStart = time(nullptr);

/// Removes the temporary files that killed runs left for a final name,
/// those older than this process; each folder is read once.
void RemoveLeftoversOf(const std::string& final_name) {
  static std::map<std::string, std::vector<std::string>> leftovers;  // by folder's real path
  const std::string folder = FolderOf(final_name);
  char* real = realpath(folder.c_str(), nullptr);
  if (real == nullptr) return;
  const std::string key = real;
  std::free(real);
  auto found = leftovers.find(key);
  if (found == leftovers.end()) {
    found = leftovers.emplace(key, std::vector<std::string>()).first;
    if (DIR* dir = opendir(folder.c_str())) {
      while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.rfind(".kavinta-", 0) != 0) continue;
        struct stat st;
        if (lstat(JoinPath(folder, name).c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            st.st_mtime < kProcessStart) {
          found->second.push_back(name);
        }
      }
      closedir(dir);
    }
  }
  std::vector<std::string>& names = found->second;
  for (size_t k = 0; k < names.size();) {
    if (IsTemporaryOf(names[k], final_name)) {
      unlink(JoinPath(folder, names[k]).c_str());
      names[k] = names.back();
      names.pop_back();
    } else {
      ++k;
    }
  }
}

/// Whether `name` is an existing file that nobody may write: its mode has
/// no write bit (root could write it all the same, but the mode says what
/// its owner wants).
bool ReadOnly(const struct stat& st) { return S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0; }

constexpr const char* kReadOnly = "salt okunur";

/// A side file of `final_name` that does not exist yet, made by `make`
/// (which returns 0, or an errno value): a name a leftover holds is
/// skipped for the next one.
int MakeSideFile(const std::string& final_name, const char* ending, std::string* path,
                 const std::function<int(const std::string&)>& make) {
  static int counter = 0;
  const std::string folder = FolderOf(final_name);
  int err = EEXIST;
  for (int tries = 0; tries < 1000 && err == EEXIST; ++tries) {
    *path = JoinPath(folder,
                     SideFileName(final_name, static_cast<uint64_t>(getpid()), ++counter, ending));
    err = make(*path);
  }
  return err;
}

class PosixOutputFile : public OutputFile {
 public:
  PosixOutputFile(int fd, std::string temp, std::string final_name)
      : fd_(fd), temp_(std::move(temp)), final_(std::move(final_name)) {
    buffer_.reserve(kBufferSize);
    RegisterTempFile(temp_);
  }
  ~PosixOutputFile() override {
    if (fd_ >= 0) close(fd_);
    if (!committed_) unlink(temp_.c_str());
    UnregisterTempFile(temp_);
    // The earlier file is no longer needed once the output stays.
    if (committed_ && !earlier_.empty()) unlink(earlier_.c_str());
  }

  void Write(const void* p, size_t n) override {
    if (failed_) return;
    const char* bytes = static_cast<const char*>(p);
    if (buffer_.size() + n > kBufferSize) {
      Flush();
      if (n >= kBufferSize) {
        WriteAll(bytes, n);
        return;
      }
    }
    buffer_.insert(buffer_.end(), bytes, bytes + n);
  }

  bool Close() override {
    if (fd_ < 0) return !failed_;
    Flush();
    if (close(fd_) != 0) Fail(errno);
    fd_ = -1;
    return !failed_;
  }

  bool Commit() override {
    if (!Close()) return false;
    struct stat st;
    had_file_ = lstat(final_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (had_file_) {
      if (ReadOnly(st)) {
        FailWith(kReadOnly);
        return false;
      }
      // The name keeps its permissions (and, where this process may, its owner).
      chmod(temp_.c_str(), st.st_mode & 07777);
      if (chown(temp_.c_str(), st.st_uid, st.st_gid) != 0) {
        // Only the owner can be kept where the system allows it.
      }
      // The earlier file stays reachable under a name of its own until the
      // output stays; where the file system has no links, it cannot come back.
      if (MakeSideFile(final_, ".bak", &earlier_, [this](const std::string& path) {
            return link(final_.c_str(), path.c_str()) == 0 ? 0 : errno;
          }) != 0) {
        earlier_.clear();
      }
    }
    if (rename(temp_.c_str(), final_.c_str()) != 0) {
      Fail(errno);
      if (!earlier_.empty()) unlink(earlier_.c_str());
      earlier_.clear();
      return false;
    }
    committed_ = true;
    return true;
  }

  bool Undo() override {
    if (!committed_) return true;
    if (!earlier_.empty()) {
      if (rename(earlier_.c_str(), final_.c_str()) != 0) return false;
      earlier_.clear();
    } else if (had_file_ || unlink(final_.c_str()) != 0) {
      return false;
    }
    committed_ = false;
    return true;
  }

  std::string error() const override { return error_; }

 private:
  static constexpr size_t kBufferSize = 1 << 20;

  void Fail(int err) { FailWith(Reason(err)); }
  void FailWith(std::string reason) {
    if (!failed_) error_ = std::move(reason);
    failed_ = true;
  }
  void Flush() {
    if (!buffer_.empty()) WriteAll(buffer_.data(), buffer_.size());
    buffer_.clear();
  }
  void WriteAll(const char* p, size_t n) {
    while (n > 0 && !failed_) {
      ssize_t put = write(fd_, p, n);
      if (put < 0) {
        if (errno == EINTR) {
          if (InterruptPending()) ExitForInterrupt();
          continue;
        }
        Fail(errno);
        return;
      }
      p += put;
      n -= static_cast<size_t>(put);
    }
  }

  int fd_;
  std::string temp_, final_;
  std::string earlier_;  // the earlier file's name after Commit; empty: none kept
  bool had_file_ = false;
  std::vector<char> buffer_;
  bool failed_ = false;
  bool committed_ = false;
  std::string error_;
};

}  // namespace

const char kPathSeparator = '/';

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == ".") return name;
  return folder.back() == '/' ? folder + name : folder + '/' + name;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::unique_ptr<InputFile> RealFileSystem::OpenRead(const std::string& name, OpenStatus* status) {
  // A named pipe would keep the open waiting for its writer: it is opened
  // without waiting, and its reads wait in turns a signal can end.
  struct stat before;
  const bool waits =
      stat(name.c_str(), &before) == 0 && (S_ISFIFO(before.st_mode) || S_ISSOCK(before.st_mode));
  int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | (waits ? O_NONBLOCK : 0));
  if (fd < 0) {
    const int open_error = errno;  // the folder's stat below may change errno
    // A missing file in an existing folder is "not found"; a missing folder,
    // no access or a name the file system rejects is another failure.
    *status = open_error == ENOENT && IsFolder(FolderOf(name)) ? OpenStatus::kNotFound
                                                               : OpenStatus::kOtherFailure;
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    *status = OpenStatus::kOtherFailure;
    return nullptr;
  }
  *status = OpenStatus::kOk;
  int64_t size = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -1;
  return std::make_unique<PosixInputFile>(fd, size, !S_ISREG(st.st_mode));
}

std::unique_ptr<InputFile> RealFileSystem::OpenStandardInput() {
  // A descriptor of its own, closed with the input; the file description
  // stays as the shell made it (no O_NONBLOCK: others share it), as a read
  // that may wait waits in poll first.
  const int fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  const bool regular = S_ISREG(st.st_mode);
  // A file redirected from its start reads as the file; from elsewhere (a
  // shell that read some of it) as a pipe, from where it stands.
  if (regular && lseek(fd, 0, SEEK_CUR) == 0) {
    return std::make_unique<PosixInputFile>(fd, static_cast<int64_t>(st.st_size), false);
  }
  return std::make_unique<PosixInputFile>(fd, -1, !regular);
}

std::unique_ptr<OutputFile> RealFileSystem::Create(const std::string& name, std::string* error) {
  struct stat st;
  if (stat(name.c_str(), &st) == 0 && ReadOnly(st)) {
    *error = kReadOnly;
    return nullptr;
  }
  RemoveLeftoversOf(name);
  std::string temp;
  int fd = -1;
  const int err = MakeSideFile(name, ".tmp", &temp, [&fd](const std::string& path) {
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return fd >= 0 ? 0 : errno;
  });
  if (err != 0) {
    *error = Reason(err);
    return nullptr;
  }
  return std::make_unique<PosixOutputFile>(fd, std::move(temp), name);
}

bool RealFileSystem::Remove(const std::string& name) {
  return unlink(name.c_str()) == 0 || errno == ENOENT;
}

bool RealFileSystem::Identity(const std::string& name, std::string* id) {
  struct stat st;
  if (stat(name.c_str(), &st) != 0) return false;
  *id = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  return true;
}

bool RealFileSystem::IsFolder(const std::string& name) {
  struct stat st;
  return stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace kavinta
