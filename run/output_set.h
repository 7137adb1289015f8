// The output files of one run, written together: each goes to a temporary
// file beside its final name, and only when every one of them was written
// completely are they put in place, in the order they were added. They are
// put in place all or none: when one cannot be, those put in place before
// it are undone, their names holding their earlier files again. A failure
// names the file and says why, and which names changed all the same (where
// an earlier file could not be put back).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "os/file_system.h"

namespace kavinta {

class OutputSet {
 public:
  explicit OutputSet(FileSystem& fs) : fs_(fs) {}

  /// Starts the file `name` (UTF-8); returns its index in the set.
  int Add(const std::string& name);
  /// The file to write file i into; null when it could not be created (its
  /// failure is reported by CommitAll) or was dropped.
  OutputFile* file(int i) { return files_[static_cast<size_t>(i)].file.get(); }
  /// Leaves file i out: its temporary file goes, its final name is kept.
  void Drop(int i);
  /// Marks file i as failed for `reason` (Turkish, UTF-8): CommitAll then
  /// puts none of the files in place.
  void Fail(int i, std::string reason);

  struct Result {
    bool ok = true;
    int failed = -1;     ///< the index of the file that failed
    std::string reason;  ///< why, in Turkish (UTF-8); may be empty
    /// Files put in place before the failure that could not be undone.
    std::vector<int> changed;
  };
  /// Closes every file and, when all are sound, puts them in place.
  Result CommitAll();

 private:
  struct Entry {
    std::string name;
    std::unique_ptr<OutputFile> file;
    std::string create_error;
    std::string failure;  ///< a failure the writer found, not the file
    bool dropped = false;
  };

  FileSystem& fs_;
  std::vector<Entry> files_;
};

}  // namespace kavinta
