// The output files of one run, written together: each goes to a temporary
// file beside its final name, and only when every one of them was written
// completely are they renamed over their names, in the order they were
// added. A failure names the file and says why; then no final name is
// touched, except by a rename that succeeded before a later one failed.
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

  struct Result {
    bool ok = true;
    int failed = -1;               ///< the index of the file that failed
    std::string reason;            ///< why, in Turkish (UTF-8); may be empty
    bool renamed_earlier = false;  ///< files before it were already put in place
  };
  /// Closes every file and, when all are sound, renames them into place.
  Result CommitAll();

 private:
  struct Entry {
    std::string name;
    std::unique_ptr<OutputFile> file;
    std::string create_error;
    bool dropped = false;
  };

  FileSystem& fs_;
  std::vector<Entry> files_;
};

}  // namespace kavinta
