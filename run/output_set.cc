#include "run/output_set.h"

namespace kavinta {

int OutputSet::Add(const std::string& name) {
  Entry e;
  e.name = name;
  e.file = fs_.Create(name, &e.create_error);
  files_.push_back(std::move(e));
  return static_cast<int>(files_.size()) - 1;
}

void OutputSet::Drop(int i) {
  Entry& e = files_[static_cast<size_t>(i)];
  e.file.reset();
  e.dropped = true;
}

OutputSet::Result OutputSet::CommitAll() {
  Result result;
  for (size_t k = 0; k < files_.size() && result.ok; ++k) {
    Entry& e = files_[k];
    if (e.dropped) continue;
    if (!e.file) {
      result = {false, static_cast<int>(k), e.create_error, false};
    } else if (!e.file->Close()) {
      result = {false, static_cast<int>(k), e.file->error(), false};
    }
  }
  if (!result.ok) {
    for (Entry& e : files_) e.file.reset();
    return result;
  }
  bool renamed_any = false;
  for (size_t k = 0; k < files_.size(); ++k) {
    Entry& e = files_[k];
    if (e.dropped) continue;
    // After a failed rename the rest are not renamed: their temporary files
    // go and their final names keep the earlier files.
    if (result.ok) {
      if (e.file->Commit()) {
        renamed_any = true;
      } else {
        result = {false, static_cast<int>(k), e.file->error(), renamed_any};
      }
    }
    e.file.reset();
  }
  return result;
}

}  // namespace kavinta
