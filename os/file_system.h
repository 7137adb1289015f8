// The file system as the programs see it: open an input for reading, create
// an output file that appears under its name only when it is complete,
// remove a file, and tell whether two names lead to the same file or a name
// is a folder. Names are UTF-8; each platform's implementation converts them
// to what its system calls take. Tests put an in-memory file system, or one
// that injects faults, in its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kavinta {

enum class OpenStatus { kOk, kNotFound, kOtherFailure };

class InputFile {
 public:
  virtual ~InputFile() = default;
  /// Reads up to n bytes; returns the count, 0 at the end, -1 on a read error.
  virtual long Read(uint8_t* buf, size_t n) = 0;
  /// The size in bytes, or -1 when it cannot be told (a pipe).
  virtual int64_t Size() = 0;
  /// Goes back to the first byte; false when the input cannot (a pipe).
  virtual bool Rewind() = 0;
  /// A reader of the same bytes from byte `from` on, with a place of its
  /// own, so that two threads can read two parts of a file at once; null
  /// when the input cannot have one (a pipe, a text converted from a pipe).
  /// It may be read on another thread and must not outlive this input; it
  /// may be asked for on another thread too, while this input is read.
  virtual std::unique_ptr<InputFile> Part(int64_t from) { return nullptr; }
};

/// An output file that appears under its name only when it is complete:
/// bytes go to a temporary file beside it, and Commit puts that in place of
/// the final name. The file the name held before (if any) is kept aside
/// until the output is destroyed, so that Undo can put it back: the outputs
/// of a run are put in place all or none. A file destroyed without Commit
/// leaves nothing behind.
///
/// An existing file without write permission is read-only: it is never
/// replaced ("salt okunur"). A replaced file's permissions stay with its
/// name.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  /// A failure is remembered and reported by Close and Commit.
  virtual void Write(const void* p, size_t n) = 0;
  /// Flushes and closes the temporary file; false when any write failed.
  virtual bool Close() = 0;
  /// Closes if needed, then puts the temporary file in place of the final
  /// name; false (and the final name untouched) when any step failed.
  virtual bool Commit() = 0;
  /// After a Commit: puts back what the final name held before it, the
  /// earlier file or nothing; false when that could not be done.
  virtual bool Undo() = 0;
  /// Why the file failed, in Turkish (UTF-8) for the user (may be empty).
  virtual std::string error() const = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual std::unique_ptr<InputFile> OpenRead(const std::string& name, OpenStatus* status) = 0;
  /// The process's standard input as an input (a file redirected to it has
  /// its size and parts, a pipe or a terminal has none); null when there is
  /// none.
  virtual std::unique_ptr<InputFile> OpenStandardInput() { return nullptr; }
  /// Starts an output file; null when even its temporary file cannot be
  /// created (then *error says why, in Turkish).
  virtual std::unique_ptr<OutputFile> Create(const std::string& name, std::string* error) = 0;
  /// Removes a file; true when it is gone (also when it never existed).
  virtual bool Remove(const std::string& name) = 0;
  /// The identity of an existing file or folder: equal for two names
  /// exactly when they lead to the same one. False when nothing exists
  /// under the name.
  virtual bool Identity(const std::string& name, std::string* id) = 0;
  /// True when both names lead to the same existing file.
  bool SameFile(const std::string& a, const std::string& b) {
    std::string ia, ib;
    return Identity(a, &ia) && Identity(b, &ib) && ia == ib;
  }
  /// True when the name is an existing folder.
  virtual bool IsFolder(const std::string& name) = 0;
};

/// The machine's file system, relative to the current folder.
class RealFileSystem : public FileSystem {
 public:
  std::unique_ptr<InputFile> OpenRead(const std::string& name, OpenStatus* status) override;
  std::unique_ptr<InputFile> OpenStandardInput() override;
  std::unique_ptr<OutputFile> Create(const std::string& name, std::string* error) override;
  bool Remove(const std::string& name) override;
  bool Identity(const std::string& name, std::string* id) override;
  bool IsFolder(const std::string& name) override;
};

/// The folder part of a path ("." when it has none), as the platform reads
/// paths (on Windows "\" and a drive letter too).
std::string FolderOf(const std::string& path);

/// The file name part of a path (after the last separator).
std::string FileNameOf(const std::string& path);

/// The separator the platform writes paths with: '/', on Windows '\\'.
extern const char kPathSeparator;

/// A name in a folder, as one path: the folder as given, then
/// kPathSeparator unless the folder ends in a separator already (on Windows
/// also after a bare drive, "C:", which names that drive's current folder),
/// then the name. No folder, or ".", gives the name alone.
std::string JoinPath(const std::string& folder, const std::string& name);

/// The names of the files an output keeps beside its final name while it
/// is written (".tmp") and, after its Commit, the earlier file (".bak"):
/// ".kavinta-HHHHHHHH-PID-N" plus the ending, where HHHHHHHH stands for the
/// final name, so that what a killed run left of an output is known by it.
std::string SideFileName(const std::string& final_name, uint64_t process, int number,
                         const char* ending);
/// Whether `entry` (a name in a folder) is a temporary file that a run
/// left for the final name `final_name`.
bool IsTemporaryOf(const std::string& entry, const std::string& final_name);

}  // namespace kavinta
