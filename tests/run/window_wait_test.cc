// The wait for a window of 80 by 25 before the banner, on the in-memory
// console whose window a test sizes and resizes while the run idles: the
// request's lines, a window large enough at once, one that grows, a key
// that ends the run, and whole runs of both kinds.
#include "run/window_wait.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/cp857.h"
#include "console/memory_console.h"
#include "index/kavinta23.h"
#include "run/interactive_run.h"
#include "run/run_state.h"
#include "tests/harness.h"

namespace kavinta {
namespace {

std::vector<std::string> Utf8Lines(CellSize window) {
  std::vector<std::string> lines;
  for (const std::string& line : TooSmallLines(window)) lines.push_back(Cp857ToUtf8(line));
  return lines;
}

struct LinesCase {
  CellSize window;
  std::vector<std::string> lines;
};

TEST(WindowWaitTest, TheRequestBreaksAtBlanksToFitTheWindow) {
  const std::vector<LinesCase> cases = {
      {{79, 25},
       {"Pencere en az 80 × 25 olmalı, şimdi 79 × 25. Lütfen büyütünüz; çıkmak için bir",
        "tuşa basınız."}},
      {{60, 20},
       {"Pencere en az 80 × 25 olmalı, şimdi 60 × 20. Lütfen",
        "büyütünüz; çıkmak için bir tuşa basınız."}},
      {{40, 12},
       {"Pencere en az 80 × 25 olmalı, şimdi 40", "× 12. Lütfen büyütünüz; çıkmak için bir",
        "tuşa basınız."}},
      {{12, 4},
       {"Pencere en", "az 80 × 25", "olmalı,", "şimdi 12 ×", "4. Lütfen", "büyütünüz;",
        "çıkmak için", "bir tuşa", "basınız."}},
      // A word longer than a line is cut; what is left of it begins a line.
      {{6, 3},
       {"Pence", "re en", "az 80", "× 25",  "olmal", "ı,",   "şimdi", "6 ×",  "3.",    "Lütfe",
        "n",     "büyüt", "ünüz;", "çıkma", "k",     "için", "bir",   "tuşa", "basın", "ız."}},
  };
  for (const LinesCase& c : cases) {
    std::vector<std::string> lines = Utf8Lines(c.window);
    EXPECT_EQ(lines, c.lines) << c.window.cols << " columns";
    // The last column stays free, so that no line moves the cursor past it.
    for (const std::string& line : TooSmallLines(c.window)) {
      EXPECT_LT(static_cast<int>(line.size()), std::max(c.window.cols, 2)) << line;
    }
  }
}

TEST(WindowWaitTest, AWindowLargeEnoughChangesNothing) {
  for (CellSize size : {CellSize{80, 25}, CellSize{81, 25}, CellSize{132, 43}}) {
    MemoryConsole console(size.cols, size.rows);
    const uint64_t before = console.generation();
    EXPECT_TRUE(WaitForLargeEnoughWindow(console));
    EXPECT_EQ(console.generation(), before);
    EXPECT_EQ(console.idles(), 0);
    EXPECT_EQ(console.screen().cols(), size.cols);
  }
}

TEST(WindowWaitTest, AKeyEndsTheWaitAndIsLeftPending) {
  // Either side too small is too small.
  for (CellSize size : {CellSize{79, 25}, CellSize{80, 24}, CellSize{40, 12}}) {
    MemoryConsole console(size.cols, size.rows);
    console.SetWindowSize(size);
    console.Type("x");
    EXPECT_FALSE(WaitForLargeEnoughWindow(console));
    EXPECT_EQ(console.keys_left(), 1u);
    EXPECT_EQ(console.Text(1).rfind("Pencere en az 80 × 25 olmalı", 0), 0u) << console.Dump();
    EXPECT_EQ(console.screen().cols(), size.cols);
    EXPECT_EQ(console.screen().rows(), size.rows);
    EXPECT_FALSE(console.screen().cursor_visible());
  }
}

TEST(WindowWaitTest, TheRequestFollowsTheWindowUntilItIsLargeEnough) {
  MemoryConsole console(60, 20);
  console.SetWindowSize({60, 20});
  console.AtIdle(2, [](MemoryConsole& c) { c.SetWindowSize({70, 22}); });
  console.AtIdle(5, [](MemoryConsole& c) { c.SetWindowSize({70, 10}); });
  std::vector<std::string> seen;
  for (int idle = 1; idle <= 7; ++idle) {
    console.AtIdle(idle, [&seen](MemoryConsole& c) {
      seen.push_back(std::to_string(c.screen().cols()) + "x" + std::to_string(c.screen().rows()) +
                     " " + c.Text(1));
    });
  }
  console.AtIdle(7, [](MemoryConsole& c) { c.SetWindowSize({100, 30}); });

  EXPECT_TRUE(WaitForLargeEnoughWindow(console));
  EXPECT_EQ(console.idles(), 7);
  // Each idle saw the screen before that idle's resize was drawn.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "60x20 Pencere en az 80 × 25 olmalı, şimdi 60 × 20. Lütfen",
                      "60x20 Pencere en az 80 × 25 olmalı, şimdi 60 × 20. Lütfen",
                      "70x22 Pencere en az 80 × 25 olmalı, şimdi 70 × 22. Lütfen büyütünüz; çıkmak",
                      "70x22 Pencere en az 80 × 25 olmalı, şimdi 70 × 22. Lütfen büyütünüz; çıkmak",
                      "70x22 Pencere en az 80 × 25 olmalı, şimdi 70 × 22. Lütfen büyütünüz; çıkmak",
                      "70x10 Pencere en az 80 × 25 olmalı, şimdi 70 × 10. Lütfen büyütünüz; çıkmak",
                      "70x10 Pencere en az 80 × 25 olmalı, şimdi 70 × 10. Lütfen büyütünüz; çıkmak",
                  }));
  // The screen takes the large window, blank, for the banner.
  EXPECT_EQ(console.screen().cols(), 100);
  EXPECT_EQ(console.screen().rows(), 30);
  for (int row = 1; row <= 30; ++row) EXPECT_EQ(console.Text(row), "") << row;
}

TEST(WindowWaitTest, WithNoKeyToComeTheRunGoesOnInTheWindowItHas) {
  MemoryConsole console(40, 12);
  console.SetWindowSize({40, 12});
  EXPECT_TRUE(WaitForLargeEnoughWindow(console));
  EXPECT_EQ(console.screen().cols(), 40);
  EXPECT_EQ(console.screen().rows(), 12);
}

class WindowWaitRunTest : public testing::Test {
 protected:
  WindowWaitRunTest() { fs_.files["ornek.txt"] = SourceBytes("examples/ornek.txt"); }

  int Run() { return RunInteractive(kIndexProgram, state_); }

  MemoryConsole console_{50, 15};
  MemoryFileSystem fs_;
  RunState state_{console_, fs_};
};

TEST_F(WindowWaitRunTest, AWindowEnlargedDuringTheWaitGetsTheWholeRun) {
  console_.SetWindowSize({50, 15});
  console_.AtIdle(4, [](MemoryConsole& c) {
    c.SetWindowSize({80, 25});
    c.TypeText("ornek\rEx");
  });
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(console_.idles(), 4);
  EXPECT_EQ(console_.delays(), std::vector<int>{6000});  // the banner came after the wait
  EXPECT_EQ(console_.Text(9).substr(24), "Kavinta 2.3") << console_.Dump();
  EXPECT_EQ(console_.Text(17).substr(24), "İşlem bitti.");
  EXPECT_EQ(fs_.files["ornekDizin.txt"], SourceBytes("tests/index/fixtures/ornekDizin.E.txt"));
  EXPECT_EQ(fs_.files["MBS.txt"], SourceBytes("tests/index/fixtures/MBS.txt"));
}

TEST_F(WindowWaitRunTest, AKeyDuringTheWaitEndsTheRunWithoutTouchingAFile) {
  console_.SetWindowSize({50, 15});
  console_.AtIdle(3, [](MemoryConsole& c) { c.TypeText("ornek\rE"); });
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(console_.delays().empty()) << "the banner showed";
  EXPECT_EQ(console_.Text(1).rfind("Pencere en az 80 × 25", 0), 0u);
  EXPECT_TRUE(fs_.log.empty());
  EXPECT_EQ(fs_.files.size(), 1u);
}

// A window made too small in any phase of a run shows the request and
// waits; enlarged again, the run goes on, and its final screen and files
// are those of a run in a window that never changed.
TEST(WindowFollowTest, AWindowMadeTooSmallInAnyPhaseShowsTheRequestAndTheRunComesBackWhole) {
  auto run = [](const char* shrink_at, std::string* request) {
    auto console = std::make_unique<MemoryConsole>();
    auto fs = std::make_unique<MemoryFileSystem>();
    fs->files["ornek.txt"] = SourceBytes("examples/ornek.txt");
    console->TypeText("ornek\rEx");
    if (shrink_at != nullptr) {
      console->WhenShown(shrink_at, [request](MemoryConsole& c) {
        c.SetWindowSize({60, 20});
        c.AtIdle(1, [request](MemoryConsole& waiting) {
          *request = waiting.Text(1);
          waiting.SetWindowSize({80, 25});
        });
      });
    }
    RunState state(*console, *fs);
    EXPECT_EQ(RunInteractive(kIndexProgram, state), 0);
    return std::make_pair(std::move(console), std::move(fs));
  };
  std::string unused;
  const auto [whole, whole_fs] = run(nullptr, &unused);
  for (const char* phase : {"Kavinta 2.3", "Giriş dosyası:", "(E/H)", "1/3: Okunuyor...",
                            "2/3: ", "3/3: ", "İşlem bitti."}) {
    SCOPED_TRACE(phase);
    std::string request;
    const auto [console, fs] = run(phase, &request);
    EXPECT_EQ(request.rfind("Pencere en az 80 × 25 olmalı, şimdi 60 × 20.", 0), 0u) << request;
    EXPECT_EQ(console->screen().cols(), 80);
    EXPECT_EQ(console->screen().rows(), 25);
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(console->Text(row), whole->Text(row)) << "row " << row << "\n" << console->Dump();
      EXPECT_EQ(console->Foregrounds(row), whole->Foregrounds(row)) << "row " << row;
      EXPECT_EQ(console->Backgrounds(row), whole->Backgrounds(row)) << "row " << row;
    }
    EXPECT_EQ(fs->files, whole_fs->files);
  }

  // A window made larger while the name is typed, then smaller than the
  // screen but large enough: the rest of the name lands beside what was
  // typed, and the screens keep their places.
  auto console = std::make_unique<MemoryConsole>();
  MemoryFileSystem fs;
  fs.files["ornek.txt"] = SourceBytes("examples/ornek.txt");
  console->TypeText("ornek\rEx");
  console->ResizeScreen({100, 30});
  console->SetWindowSize({100, 30});
  console->WhenShown("Giriş dosyası: or", [](MemoryConsole& c) { c.SetWindowSize({120, 40}); });
  console->WhenShown("Giriş dosyası: orne", [](MemoryConsole& c) { c.SetWindowSize({90, 28}); });
  RunState state(*console, fs);
  EXPECT_EQ(RunInteractive(kIndexProgram, state), 0);
  EXPECT_EQ(console->screen().cols(), 90);
  EXPECT_EQ(console->screen().rows(), 28);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(console->Text(row), whole->Text(row)) << "row " << row << "\n" << console->Dump();
  }
  EXPECT_EQ(fs.files, whole_fs->files);
}

}  // namespace
}  // namespace kavinta
