// Both programs when memory runs out anywhere: every large reservation of a
// run, on the run's thread and on the second, is made to fail in turn, one
// alone and every one from it on. Each run must end in one of two ways: the
// files of a run with memory enough, byte for byte, or the message that
// memory was not enough, exit status 3, and the files of the earlier run as
// they were. On one thread and on two, with every piece of work split.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "freq/kavinta20a.h"
#include "index/kavinta23.h"
#include "os/large_memory.h"
#include "tests/harness.h"

namespace kavinta {
namespace {

/// A text whose index has invalid words, suffixes after both signs, codes
/// and heads of one record and of many.
std::string Text(bool utf8) {
  std::string text;
  const char* pieces[] = {"a", "ab", "ç", "ı", "D", "N", "e", ".", "-", "ler", "de", "z", "ğ"};
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245 + 12345, seed >> 16; };
  for (int line = 0; line < 3000; ++line) {
    text += std::to_string(next() % 500) + " ";
    for (int w = 1 + static_cast<int>(next() % 6); w > 0; --w) {
      for (int p = 1 + static_cast<int>(next() % 5); p > 0; --p) text += pieces[next() % 13];
      text += std::to_string(next() % 7000) + " ";
    }
    text += "\r\n";
  }
  return utf8 ? text : Windows1254Text(text);
}

struct Outcome {
  int status;
  std::map<std::string, std::string> files;
  std::string err;
};

/// A call of the program on x.txt, with counts for the index, over the
/// files of an earlier run.
Outcome CallOn(const Program& program, const std::string& text,
               const std::map<std::string, std::string>& earlier) {
  MemoryFileSystem fs;
  fs.files = earlier;
  fs.files["x.txt"] = text;
  CapturedOutput output;
  const std::vector<std::string> args = program.switches.empty()
                                            ? std::vector<std::string>{"-q", "x"}
                                            : std::vector<std::string>{"-q", "-c", "x"};
  const int status = RunCommandLine(program, ParseCommandLine(program, args), fs, output);
  fs.files.erase("x.txt");
  return {status, fs.files, output.err};
}

TEST(MemoryFaultTest, EveryReservationThatFailsGivesTheFilesOrTheMemoryMessage) {
  const std::map<std::string, std::string> earlier = {
      {"xDizin.txt", "earlier index"}, {"xSorun.txt", "earlier problems"}, {"MBS.txt", "earlier"}};
  for (const Program* program : {&kIndexProgram, &kFrequencyProgram}) {
    for (bool utf8 : {false, true}) {
      const std::string text = Text(utf8);
      for (int threads : {1, 2}) {
        SCOPED_TRACE(std::string(program->command) + (utf8 ? ", UTF-8, " : ", ") +
                     std::to_string(threads) + " threads");
        ScopedThreading threading(threads, kSplitAll);
        auto run = [&] { return CallOn(*program, text, earlier); };
        Outcome whole;
        int64_t here = 0, other = 0;
        {
          ScopedLargeMemoryFaults counting;
          whole = run();
          here = counting.this_thread_reservations();
          other = counting.other_thread_reservations();
        }
        ASSERT_EQ(whole.status, kExitDone) << whole.err;
        ASSERT_GT(here, 0);
        if (threads == 2) {
          ASSERT_GT(other, 0) << "nothing reserved on the second thread";
        }
        const std::string memory_message =
            std::string(program->command) + ": x.txt: bellek yetmedi; hiçbir dosyaya dokunulmadı\n";
        int fell_back = 0, ran_out = 0;
        for (const bool second_thread : {false, true}) {
          for (int64_t n = 1; n <= (second_thread ? other : here); ++n) {
            for (const int64_t count : {int64_t{1}, INT64_MAX}) {
              LargeMemoryFaults plan;
              (second_thread ? plan.other_threads : plan.this_thread) = {n, count};
              Outcome faulted;
              int64_t failed = 0;
              {
                ScopedLargeMemoryFaults faults(plan);
                faulted = run();
                failed = faults.failed();
              }
              SCOPED_TRACE((second_thread ? "second thread's reservation " : "reservation ") +
                           std::to_string(n) + (count == 1 ? " alone" : " and every later one"));
              ASSERT_GT(failed, 0);
              if (faulted.status == kExitDone) {
                ASSERT_EQ(faulted.files, whole.files);
                ++fell_back;
              } else {
                ASSERT_EQ(faulted.status, kExitOutputFailed);
                ASSERT_EQ(faulted.err, memory_message);
                ASSERT_EQ(faulted.files, earlier);
                ++ran_out;
              }
            }
          }
        }
        // Both ends are reached: a failure the run goes around, and one it
        // cannot (the first reservation of all, every one from there).
        EXPECT_GT(fell_back, 0);
        EXPECT_GT(ran_out, 0);
      }
    }
  }
}

}  // namespace
}  // namespace kavinta
