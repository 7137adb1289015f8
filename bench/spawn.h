// Whole processes as a user waits for them: a program started fresh, timed
// from its start to its exit, with the processor time, peak resident size
// and page faults the system counts for it.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_util.h"

extern char** environ;

namespace kavinta::bench {

struct Figures {
  double wall = 0, user = 0, system = 0, rss_mib = 0;
  double major_faults = 0, minor_faults = 0;
  int status = -1;
};

/// Runs argv as a fresh process and waits for it. The child starts in this
/// process's memory until it runs its program, so the peak the system gives
/// for it is at least this process's own peak: a benchmark that spawns
/// holds no large file or string itself. What the child writes to its
/// standard error goes to spawn-errors.txt in the current folder, and is
/// shown only when it fails (a warning on every run would bury the tables).
inline Figures Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Figures f;
  // The programs' summary lines are not the benchmark's output.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "spawn-errors.txt", O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  const Clock::time_point start = Clock::now();
  pid_t pid;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::perror(argv[0]);
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  f.wall = Since(start);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  f.user = seconds(usage.ru_utime);
  f.system = seconds(usage.ru_stime);
  f.rss_mib = usage.ru_maxrss / 1024.0;  // KiB on Linux; the largest of the waited processes
  f.major_faults = static_cast<double>(usage.ru_majflt);
  f.minor_faults = static_cast<double>(usage.ru_minflt);
  f.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (f.status != 0) {
    if (FILE* errors = std::fopen("spawn-errors.txt", "rb")) {
      char buffer[4096];
      for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, errors)) > 0;) {
        std::fwrite(buffer, 1, got, stderr);
      }
      std::fclose(errors);
    }
  }
  return f;
}

}  // namespace kavinta::bench
