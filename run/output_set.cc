/*
 * Implements OutputSet: Add creates each file's temporary at once and keeps why it could not be
 * created, and CommitAll closes every kept file, then commits them in the order they were added,
 * undoing the committed ones when one fails.
 */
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

void OutputSet::Fail(int i, std::string reason) {
  files_[static_cast<size_t>(i)].failure = std::move(reason);
}

OutputSet::Result OutputSet::CommitAll() {
  Result result;
  // The first pass stops at the first unsound entry, checking its creation, then the writer's
  // failure, then its close; dropped entries are skipped.
  for (size_t k = 0; k < files_.size() && result.ok; ++k) {
    Entry& e = files_[k];
    if (e.dropped) continue;
    if (!e.file) {
      result = {false, static_cast<int>(k), e.create_error, {}};
    } else if (!e.failure.empty()) {
      result = {false, static_cast<int>(k), e.failure, {}};
    } else if (!e.file->Close()) {
      result = {false, static_cast<int>(k), e.file->error(), {}};
    }
  }
  if (!result.ok) {
    for (Entry& e : files_) e.file.reset();
    return result;
  }
  std::vector<size_t> committed;
  for (size_t k = 0; k < files_.size() && result.ok; ++k) {
    Entry& e = files_[k];
    if (e.dropped) continue;
    if (e.file->Commit()) {
      committed.push_back(k);
    } else {
      result = {false, static_cast<int>(k), e.file->error(), {}};
    }
  }
  if (!result.ok) {
    // The files put in place go back, the last first.
    for (auto it = committed.rbegin(); it != committed.rend(); ++it) {
      // The walk runs last first, and each index that cannot be undone goes to the front, so
      // changed stays in the order of addition.
      if (!files_[*it].file->Undo())
        result.changed.insert(result.changed.begin(), static_cast<int>(*it));
    }
  }
  for (Entry& e : files_) e.file.reset();
  return result;
}

}  // namespace kavinta
