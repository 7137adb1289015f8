// The file system on Windows: names arrive as UTF-8 and go to the wide
// (UTF-16) calls, so that Turkish letters in a name work whatever the
// system's code page.
#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "os/file_system.h"
#include "os/interrupt.h"

namespace kavinta {
namespace {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  const int size = static_cast<int>(utf8.size());
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), n);
  return wide;
}

/// Why a file operation failed, in Turkish (UTF-8), for the screen.
std::string Reason(DWORD err) {
  switch (err) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return "dosya başka bir programda açık";
    case ERROR_ACCESS_DENIED:
      return "yazma izni yok";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "diskte yer yok";
    case ERROR_FILE_TOO_LARGE:
      return "dosya boyu sınırı aşıldı";
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
      return "ad çok uzun";
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_DIRECTORY:
      return "klasör yok";
    case ERROR_WRITE_PROTECT:
      return "salt okunur disk";
    case ERROR_INVALID_NAME:
      return "geçersiz dosya adı";
    case ERROR_NOT_READY:
      return "sürücü hazır değil";
    default:
      return "sistem hatası " + std::to_string(err);
  }
}

/// The longest name of one file or folder that Windows file systems take.
constexpr size_t kMaxComponent = 255;

bool HasComponentTooLong(const std::wstring& path) {
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == L'\\' || path[i] == L'/') {
      if (i - start > kMaxComponent) return true;
      start = i + 1;
    }
  }
  return false;
}

/// Why renaming the finished file over its final name failed. Replacing a
/// file that another program holds open (a spreadsheet, an editor) or a
/// folder is refused as "access denied"; the user needs to hear which, not
/// that the file may not be written. A name too long is not always told as
/// such (Wine says "not found").
std::string RenameFailure(DWORD err, const std::wstring& final_name) {
  if (HasComponentTooLong(final_name)) return Reason(ERROR_FILENAME_EXCED_RANGE);
  if (err != ERROR_ACCESS_DENIED) return Reason(err);
  DWORD attrs = GetFileAttributesW(final_name.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return "aynı adda bir klasör var";
  }
  // A file no one may open for deleting because of a sharing mode is open
  // in another program.
  HANDLE h = CreateFileW(final_name.c_str(), DELETE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return Reason(err);
  }
  return Reason(GetLastError() == ERROR_SHARING_VIOLATION ? ERROR_SHARING_VIOLATION : err);
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

/// The length of a drive prefix ("C:") at the start of a path, or 0.
size_t DrivePrefix(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    return 2;
  }
  return 0;
}

class Win32InputFile : public InputFile {
 public:
  Win32InputFile(HANDLE h, int64_t size) : h_(h), size_(size) {}
  ~Win32InputFile() override { CloseHandle(h_); }
  long Read(uint8_t* buf, size_t n) override {
    // ReadFile takes 32-bit counts; the reading loop asks for far less.
    DWORD want = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
    DWORD got = 0;
    if (!ReadFile(h_, buf, want, &got, nullptr)) {
      // The writing end of a pipe closed: that is its end, not an error.
      return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    }
    return static_cast<long>(got);
  }
  int64_t Size() override { return size_; }
  bool Rewind() override {
    LARGE_INTEGER zero{};
    return size_ >= 0 && SetFilePointerEx(h_, zero, nullptr, FILE_BEGIN);
  }
  std::unique_ptr<InputFile> Part(int64_t from) override {
    if (size_ < 0 || GetFileType(h_) != FILE_TYPE_DISK) return nullptr;
    // A handle of its own, with a file pointer of its own.
    HANDLE again =
        ReOpenFile(h_, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
    if (again == INVALID_HANDLE_VALUE) return nullptr;
    LARGE_INTEGER at;
    at.QuadPart = from;
    if (!SetFilePointerEx(again, at, nullptr, FILE_BEGIN)) {
      CloseHandle(again);
      return nullptr;
    }
    return std::make_unique<Win32InputFile>(again, size_);
  }

 private:
  HANDLE h_;
  int64_t size_;
};

// When this process began: what a killed run left is older.
const FILETIME kProcessStart = [] {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return now;
}();

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  const int size = static_cast<int>(wide.size());
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

/// Removes the temporary files that killed runs left for a final name,
/// those older than this process; each folder is read once.
void RemoveLeftoversOf(const std::string& final_name) {
  static std::map<std::string, std::vector<std::string>> leftovers;  // by folder
  const std::string folder = FolderOf(final_name);
  auto found = leftovers.find(folder);
  if (found == leftovers.end()) {
    found = leftovers.emplace(folder, std::vector<std::string>()).first;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(Wide(JoinPath(folder, ".kavinta-*")).c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
            CompareFileTime(&entry.ftLastWriteTime, &kProcessStart) < 0) {
          found->second.push_back(Utf8(entry.cFileName));
        }
      } while (FindNextFileW(search, &entry));
      FindClose(search);
    }
  }
  std::vector<std::string>& names = found->second;
  for (size_t k = 0; k < names.size();) {
    if (IsTemporaryOf(names[k], final_name)) {
      DeleteFileW(Wide(JoinPath(folder, names[k])).c_str());
      names[k] = names.back();
      names.pop_back();
    } else {
      ++k;
    }
  }
}

constexpr const char* kReadOnly = "salt okunur";

/// Whether the attributes are those of an existing file that is read-only.
bool ReadOnly(DWORD attrs) {
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (attrs & FILE_ATTRIBUTE_READONLY) != 0;
}

/// A side file of `final_name` that does not exist yet, made by `make`
/// (which returns 0, or the system's error): a name a leftover holds is
/// skipped for the next one.
DWORD MakeSideFile(const std::string& final_name, const char* ending, std::string* path,
                   const std::function<DWORD(const std::string&)>& make) {
  static int counter = 0;
  const std::string folder = FolderOf(final_name);
  DWORD err = ERROR_FILE_EXISTS;
  for (int tries = 0; tries < 1000 && (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS);
       ++tries) {
    *path = JoinPath(folder, SideFileName(final_name, GetCurrentProcessId(), ++counter, ending));
    err = make(*path);
  }
  return err;
}

class Win32OutputFile : public OutputFile {
 public:
  Win32OutputFile(HANDLE h, std::string temp, std::string final_name)
      : h_(h), temp_(std::move(temp)), final_(std::move(final_name)) {
    buffer_.reserve(kBufferSize);
    RegisterTempFile(temp_);
  }
  ~Win32OutputFile() override {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    if (!committed_) DeleteFileW(Wide(temp_).c_str());
    UnregisterTempFile(temp_);
    // The earlier file is no longer needed once the output stays.
    if (committed_ && !earlier_.empty()) DeleteFileW(Wide(earlier_).c_str());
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
    if (h_ == INVALID_HANDLE_VALUE) return !failed_;
    Flush();
    if (!CloseHandle(h_)) Fail(GetLastError());
    h_ = INVALID_HANDLE_VALUE;
    return !failed_;
  }

  bool Commit() override {
    if (!Close()) return false;
    const std::wstring final_name = Wide(final_);
    const DWORD attrs = GetFileAttributesW(final_name.c_str());
    had_file_ = attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) == 0;
    if (had_file_) {
      if (ReadOnly(attrs)) {
        if (!failed_) error_ = kReadOnly;
        failed_ = true;
        return false;
      }
      // A file another program holds open cannot be replaced: that is told
      // before a second name is made for it, which could not go again
      // while the file is held.
      HANDLE probe = CreateFileW(final_name.c_str(), DELETE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
      if (probe == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        if (!failed_) error_ = RenameFailure(err, final_name);
        failed_ = true;
        return false;
      }
      CloseHandle(probe);
      // The name keeps the attributes it had.
      SetFileAttributesW(Wide(temp_).c_str(),
                         attrs & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED));
      // The earlier file stays reachable under a name of its own until the
      // output stays; where the file system has no links (FAT), it cannot
      // come back.
      if (MakeSideFile(final_, ".bak", &earlier_, [&final_name](const std::string& path) {
            return CreateHardLinkW(Wide(path).c_str(), final_name.c_str(), nullptr)
                       ? DWORD{0}
                       : GetLastError();
          }) != 0) {
        earlier_.clear();
      }
    }
    if (!MoveFileExW(Wide(temp_).c_str(), final_name.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      const DWORD err = GetLastError();
      if (!failed_) error_ = RenameFailure(err, final_name);
      failed_ = true;
      if (!earlier_.empty()) DeleteFileW(Wide(earlier_).c_str());
      earlier_.clear();
      return false;
    }
    committed_ = true;
    return true;
  }

  bool Undo() override {
    if (!committed_) return true;
    const std::wstring final_name = Wide(final_);
    if (!earlier_.empty()) {
      if (!MoveFileExW(Wide(earlier_).c_str(), final_name.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return false;
      }
      earlier_.clear();
    } else if (had_file_ || !DeleteFileW(final_name.c_str())) {
      return false;
    }
    committed_ = false;
    return true;
  }

  std::string error() const override { return error_; }

 private:
  static constexpr size_t kBufferSize = 1 << 20;

  void Fail(DWORD err) {
    if (!failed_) error_ = Reason(err);
    failed_ = true;
  }
  void Flush() {
    if (!buffer_.empty()) WriteAll(buffer_.data(), buffer_.size());
    buffer_.clear();
  }
  void WriteAll(const char* p, size_t n) {
    while (n > 0 && !failed_) {
      DWORD chunk = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
      DWORD put = 0;
      if (!WriteFile(h_, p, chunk, &put, nullptr)) {
        Fail(GetLastError());
        return;
      }
      p += put;
      n -= put;
    }
  }

  HANDLE h_;
  std::string temp_, final_;
  std::string earlier_;  // the earlier file's name after Commit; empty: none kept
  bool had_file_ = false;
  std::vector<char> buffer_;
  bool failed_ = false;
  bool committed_ = false;
  std::string error_;
};

/// The identity of an existing file or folder: its volume and its index there.
bool FileIdentity(const std::string& name, BY_HANDLE_FILE_INFORMATION* info) {
  HANDLE h = CreateFileW(Wide(name).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = GetFileInformationByHandle(h, info) != 0;
  CloseHandle(h);
  return ok;
}

}  // namespace

const char kPathSeparator = '\\';

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == ".") return name;
  if (IsSeparator(folder.back()) || folder.size() == DrivePrefix(folder)) return folder + name;
  return folder + kPathSeparator + name;
}

std::string FolderOf(const std::string& path) {
  const size_t drive = DrivePrefix(path);
  size_t sep = std::string::npos;
  for (size_t i = path.size(); i > drive; --i) {
    if (IsSeparator(path[i - 1])) {
      sep = i - 1;
      break;
    }
  }
  if (sep == std::string::npos) return drive > 0 ? path.substr(0, drive) : ".";
  if (sep == drive) return path.substr(0, drive + 1);  // "\" or "C:\": the root
  return path.substr(0, sep);
}

std::string FileNameOf(const std::string& path) {
  const size_t drive = DrivePrefix(path);
  for (size_t i = path.size(); i > drive; --i) {
    if (IsSeparator(path[i - 1])) return path.substr(i);
  }
  return path.substr(drive);
}

std::unique_ptr<InputFile> RealFileSystem::OpenRead(const std::string& name, OpenStatus* status) {
  HANDLE h = CreateFileW(Wide(name).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD open_error = GetLastError();  // the folder's look-up below changes it
    // A missing file in an existing folder is "not found"; a missing folder,
    // no access (a folder of that name too) or a name the system rejects is
    // another failure.
    *status = open_error == ERROR_FILE_NOT_FOUND && IsFolder(FolderOf(name))
                  ? OpenStatus::kNotFound
                  : OpenStatus::kOtherFailure;
    return nullptr;
  }
  int64_t size = -1;
  if (GetFileType(h) == FILE_TYPE_DISK) {
    LARGE_INTEGER li;
    if (GetFileSizeEx(h, &li)) size = li.QuadPart;
  }
  *status = OpenStatus::kOk;
  return std::make_unique<Win32InputFile>(h, size);
}

std::unique_ptr<InputFile> RealFileSystem::OpenStandardInput() {
  // A handle of its own, closed with the input.
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE h = INVALID_HANDLE_VALUE;
  if (in == nullptr || in == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), in, GetCurrentProcess(), &h, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  // A file redirected from its start reads as the file; anything else (a
  // pipe, the console, a file from elsewhere) as a pipe, from where it is.
  int64_t size = -1;
  LARGE_INTEGER zero{}, at{}, li{};
  if (GetFileType(h) == FILE_TYPE_DISK && SetFilePointerEx(h, zero, &at, FILE_CURRENT) &&
      at.QuadPart == 0 && GetFileSizeEx(h, &li)) {
    size = li.QuadPart;
  }
  return std::make_unique<Win32InputFile>(h, size);
}

std::unique_ptr<OutputFile> RealFileSystem::Create(const std::string& name, std::string* error) {
  if (ReadOnly(GetFileAttributesW(Wide(name).c_str()))) {
    *error = kReadOnly;
    return nullptr;
  }
  RemoveLeftoversOf(name);
  std::string temp;
  HANDLE h = INVALID_HANDLE_VALUE;
  const DWORD err = MakeSideFile(name, ".tmp", &temp, [&h](const std::string& path) {
    // Others may read and delete it meanwhile: an interrupt's cleanup on
    // another thread removes it even while it is open here.
    h = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    return h != INVALID_HANDLE_VALUE ? DWORD{0} : GetLastError();
  });
  if (err != 0) {
    *error = Reason(err);
    return nullptr;
  }
  return std::make_unique<Win32OutputFile>(h, std::move(temp), name);
}

bool RealFileSystem::Remove(const std::string& name) {
  if (DeleteFileW(Wide(name).c_str())) return true;
  const DWORD err = GetLastError();
  return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
}

bool RealFileSystem::Identity(const std::string& name, std::string* id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!FileIdentity(name, &info)) return false;
  *id = std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(info.nFileIndexHigh) +
        ":" + std::to_string(info.nFileIndexLow);
  return true;
}

bool RealFileSystem::IsFolder(const std::string& name) {
  DWORD attrs = GetFileAttributesW(Wide(name).c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace kavinta
