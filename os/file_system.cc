/*
 * Names an output's side files by a hash of its final file name, and recognizes the temporary
 * files left for that name.
 */
#include "os/file_system.h"

#include <cstdio>

namespace kavinta {
namespace {

/// The final name's mark in its side files: FNV-1a, 32 bits, in hex.
std::string Mark(const std::string& final_name) {
  // Only the file name part is hashed, so how the folder is spelled does not change the mark.
  const std::string name = FileNameOf(final_name);
  uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  char hex[9];
  // Eight zero-padded hex digits and the terminating null fill the nine bytes.
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(h));
  return hex;
}

}  // namespace

std::string SideFileName(const std::string& final_name, uint64_t process, int number,
                         const char* ending) {
  return ".kavinta-" + Mark(final_name) + "-" + std::to_string(process) + "-" +
         std::to_string(number) + ending;
}

bool IsTemporaryOf(const std::string& entry, const std::string& final_name) {
  const std::string prefix = ".kavinta-" + Mark(final_name) + "-";
  const std::string ending = ".tmp";
  // Strictly longer, so something must stand between the prefix and the ending.
  return entry.size() > prefix.size() + ending.size() &&
         entry.compare(0, prefix.size(), prefix) == 0 &&
         entry.compare(entry.size() - ending.size(), ending.size(), ending) == 0;
}

}  // namespace kavinta
