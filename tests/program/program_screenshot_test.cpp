// A screenshot as a person takes one: a card is in slot 0 when the unit
// starts; the person goes through the start-up screens into the simulator,
// turns "Screen Snapshot" on in the main menu (Accessories tab) and presses
// MARK. The view task freezes the screen and hands the picture to the card
// task, which writes S00001.PNG and S00001.DAT into the card's SNAPSHOT
// folder. The card task's byte-exact PNG check is in the card task's tests;
// here the files, the PNG's signature and IHDR (800 x 600, 8-bit RGB) and
// the thumbnail's size are checked, that a second MARK after the first save
// makes S00002, and that MARK with screenshots off saves nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "source/core/dd_key.h"
#include "tests/support/program_run.h"
#include "tests/support/start_keys.h"
#include "tests/support/sd_card.h"

namespace fs = std::filesystem;

namespace {

U32 u32Be(const std::string& s, size_t at) {
  return (U32)(U8)s[at] << 24 | (U32)(U8)s[at + 1] << 16 | (U32)(U8)s[at + 2] << 8 | (U32)(U8)s[at + 3];
}

// The thumbnail file: a 32-byte header and 200 x 150 RGB565 pixels.
constexpr uintmax_t kThumbnailBytes = 32u + 200u * 150u * 2u;

struct RUN_CASE {
  const char* name;
  bool screenshotsOn;  // "Screen Snapshot" turned on in the menu first
};

class ProgramScreenshot : public ::testing::TestWithParam<RUN_CASE> {};

// A key and the trace line that answers it (nullptr: its answer is only on
// the screen).
struct KEY_STEP {
  int key;
  const char* answer;
};

// "Screen Snapshot" turned on from the running view: MENU opens the view's
// quick-access menu and MENU again the main menu on its first tab; west
// wraps to the last tab (Network, the unit having an address) and on to
// Accessories, south onto "Screen Snapshot", east to "On", EXIT twice.
const std::vector<KEY_STEP> kScreenshotsOn = {{DD_SLOT_MENU, "menu: open menu kind 2"},
                                              {DD_SLOT_MENU, "menu: open menu kind 3"},
                                              {DD_SLOT_CURSOR_WEST, "menu: tab Network"},
                                              {DD_SLOT_CURSOR_WEST, "menu: tab Accessories"},
                                              {DD_SLOT_CURSOR_SOUTH, "menu: row "},
                                              {DD_SLOT_CURSOR_EAST, "view: screenshots on"},
                                              {DD_SLOT_EXIT, nullptr},
                                              {DD_SLOT_EXIT, "menu: open menu kind 0"}};

// Presses the keys in turn, each once the unit has given the answer to the
// one before (10 s at most) and 0.7 s after the key and its answer (the
// menus take no sideways key for half a second after they took a MENU or
// an up or down key, however late they took it); bStep is TRUE once the
// last is pressed and answered.
class CKeySteps {
 public:
  CKeySteps(std::string fifo, std::vector<KEY_STEP> keys) : m_fifo(std::move(fifo)), m_keys(std::move(keys)) {}
  bool bStep(const std::string& out, long long now) {
    const char* answer = m_next > 0 ? m_keys[m_next - 1].answer : nullptr;
    const bool answered = answer == nullptr || out.find(answer, m_pressedAt) != std::string::npos;
    if (!answered && now - m_lastKey < 10000) return false;
    if (answer != nullptr && answered && !m_bAnswerSeen) {
      m_bAnswerSeen = true;
      if (m_due < now + 700) m_due = now + 700;
    }
    if (m_next == m_keys.size()) return answered;
    if (now >= m_due && TEST_bPressKey(m_fifo, m_keys[m_next].key, 1) && TEST_bPressKey(m_fifo, m_keys[m_next].key, 0)) {
      m_pressedAt = out.size();
      m_next++;
      m_due = now + 700;
      m_lastKey = now;
      m_bAnswerSeen = false;
    }
    return false;
  }
  // Starts the pause before the first key.
  void vWait(long long until) { m_due = until; }

 private:
  std::string m_fifo;
  std::vector<KEY_STEP> m_keys;
  size_t m_next = 0, m_pressedAt = 0;
  long long m_due = 0, m_lastKey = 0;
  bool m_bAnswerSeen = false;
};

TEST_P(ProgramScreenshot, MarkKeySavesTheFrozenScreenOnlyWhenScreenshotsAreOn) {
  const RUN_CASE& c = GetParam();
  CProgram program;
  const std::string card = program.HostRoot() + "/../card";
  fs::create_directories(card);
  TEST_vInsertCard(program.HostRoot(), fs::canonical(card).string());
  const std::string folder = fs::canonical(card).string() + "/SNAPSHOT";

  // Start-up: MENU, the preselected simulator with east, EXIT past the
  // chart disclaimer, EXIT to close the quick setup; then, where asked
  // for, screenshots turned on, then MARK. Each key waits for the unit's
  // answer to the one before (the trace line named), or 0.7 s where the
  // answer is only on the screen.
  CStartKeys start(TEST_kFirstStartKeys);
  std::vector<KEY_STEP> keys;
  if (c.screenshotsOn) keys = kScreenshotsOn;
  keys.push_back({DD_SLOT_MARK, nullptr});

  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  fs::create_directories(program.HostRoot() + "/dev/input");
  mkfifo(fifo.c_str(), 0600);
  const CStartKeys::PRESS startPress = TEST_PressInto(fifo);
  CKeySteps steps(fifo, keys);
  long long lastMark = 0;
  bool started = false, marked = false, secondMark = false;
  RESULT r = program.Run({}, 90000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (!start.bStep(out, now, startPress)) return true;
    if (!started) {
      started = true;
      steps.vWait(now + 1000);  // the menus settle once the quick setup is closed
    }
    if (!marked) {
      if (!steps.bStep(out, now)) return true;
      marked = true;
      lastMark = now;
    }
    // A screenshot is done when both files are complete (the PNG ends with
    // IEND, the thumbnail has its full size). Once the first is saved the
    // card task has let the frozen picture go: a second MARK is taken too.
    // Done after the second, or 8 s after the last MARK.
    auto complete = [&](const char* stem) {
      std::error_code ec;
      const std::string pic = sReadFile(folder + "/" + stem + ".PNG");
      return fs::file_size(folder + "/" + stem + ".DAT", ec) == kThumbnailBytes && pic.size() > 12 &&
             pic.compare(pic.size() - 8, 4, "IEND") == 0;
    };
    if (c.screenshotsOn && !secondMark && complete("S00001")) {
      secondMark = TEST_bPressKey(fifo, DD_SLOT_MARK, 1) && TEST_bPressKey(fifo, DD_SLOT_MARK, 0);
      lastMark = now;
      return true;
    }
    if (complete("S00002") || now - lastMark > 8000) {
      kill(pid, SIGKILL);
      return false;
    }
    return true;
  });
  ASSERT_TRUE(marked) << sDescribe(r);

  const std::string png = folder + "/S00001.PNG", dat = folder + "/S00001.DAT";
  if (!c.screenshotsOn) {
    EXPECT_FALSE(fs::exists(png)) << sDescribe(r);
    return;
  }
  ASSERT_TRUE(fs::exists(png)) << sDescribe(r);
  ASSERT_TRUE(fs::exists(dat));
  const std::string bytes = sReadFile(png);
  ASSERT_GE(bytes.size(), 33u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(u32Be(bytes, 8), 13u);
  EXPECT_EQ(bytes.substr(12, 4), "IHDR");
  EXPECT_EQ(u32Be(bytes, 16), 800u);
  EXPECT_EQ(u32Be(bytes, 20), 600u);
  EXPECT_EQ((int)(U8)bytes[24], 8);  // bit depth
  EXPECT_EQ((int)(U8)bytes[25], 2);  // RGB
  EXPECT_EQ(bytes.substr(bytes.size() - 12), std::string("\0\0\0\0IEND\xae\x42\x60\x82", 12));
  EXPECT_EQ(fs::file_size(dat), kThumbnailBytes);
  // The second MARK after the first save.
  EXPECT_TRUE(secondMark);
  std::error_code ec;
  EXPECT_TRUE(fs::exists(folder + "/S00002.PNG"));
  EXPECT_EQ(fs::file_size(folder + "/S00002.DAT", ec), kThumbnailBytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramScreenshot,
                         ::testing::Values(RUN_CASE{"On", true}, RUN_CASE{"Off", false}),
                         [](const ::testing::TestParamInfo<RUN_CASE>& i) { return std::string(i.param.name); });

// A quick card swap as the tool a developer uses does it (tools/sdcard.sh):
// card A is in slot 0 at start, screenshots are turned on, then A is
// pulled and card B pushed in as soon as the unit has seen A go, well within
// the slot's two-second settling pause. The removal makes B a new card: the unit
// mounts it, and MARK saves the screenshot onto B, not into A's folder.
TEST(ProgramCardSwap, QuickSwapThenMarkWritesToTheNewCard) {
  CProgram program;
  const std::string root = program.HostRoot();
  fs::create_directories(root + "/../cardA");
  fs::create_directories(root + "/../cardB");
  const std::string cardA = fs::canonical(root + "/../cardA").string();
  const std::string cardB = fs::canonical(root + "/../cardB").string();
  TEST_vInsertCard(root, cardA);
  auto sdcard = [&](const std::string& args) {
    const std::string cmd = "TESSIX_HOST_ROOT='" + root + "' " TESSIX_SOURCE_DIR "/tools/sdcard.sh " + args;
    return system(cmd.c_str()) == 0;
  };
  CStartKeys start(TEST_kFirstStartKeys);
  const std::string fifo = root + "/dev/input/event0";
  fs::create_directories(root + "/dev/input");
  mkfifo(fifo.c_str(), 0600);
  // Screenshots turned on, each key once the unit answered the one before.
  CKeySteps keys(fifo, kScreenshotsOn);
  enum { START, KEYS, PULL, PUSH, MOUNTED, MARKED } phase = START;
  long long due = 0, pulled = 0, marked = 0;
  size_t mark = 0;
  bool swapped = true;
  const std::string picture = cardB + "/SNAPSHOT/S00001.PNG";
  const CStartKeys::PRESS startPress = TEST_PressInto(fifo);
  RESULT r = program.Run({}, 90000, 0, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (!start.bStep(out, now, startPress) || now < due) return true;
    switch (phase) {
      case START:
        phase = KEYS;
        keys.vWait(now + 1000);  // the menus settle once the quick setup is closed
        return true;
      case KEYS:
        if (keys.bStep(out, now)) phase = PULL;
        return true;
      case PULL:
        mark = out.size();
        swapped = sdcard("remove 0");
        pulled = now;
        phase = PUSH;
        return true;
      case PUSH:
        // B goes in as soon as the unit has seen A go, well within the
        // settling pause however slow this machine is today.
        if (out.find("DD_SD removing MMC 1", mark) == std::string::npos) {
          if (now - pulled > 20000) {
            kill(pid, SIGKILL);
            return false;
          }
          return true;
        }
        swapped = sdcard("insert 0 '" + cardB + "'") && swapped;
        phase = MOUNTED;
        return true;
      case MOUNTED:
        // B is taken once the card task has looked at the slot again.
        if (out.find("MMC: card in slot 0", mark) == std::string::npos) {
          if (now - pulled > 20000) {
            kill(pid, SIGKILL);
            return false;
          }
          return true;
        }
        if (TEST_bPressKey(fifo, DD_SLOT_MARK, 1) && TEST_bPressKey(fifo, DD_SLOT_MARK, 0)) {
          phase = MARKED;
          marked = now;
        }
        return true;
      case MARKED: {
        const std::string pic = sReadFile(picture);
        const bool done = pic.size() > 12 && pic.compare(pic.size() - 8, 4, "IEND") == 0;
        if (done || now - marked > 15000) {
          kill(pid, SIGKILL);
          return false;
        }
        return true;
      }
    }
    return true;
  });
  ASSERT_TRUE(swapped) << "tools/sdcard.sh failed";
  ASSERT_GE(phase, MOUNTED) << sDescribe(r);
  EXPECT_NE(r.out.find("MMC: card of slot 0 was replaced", mark), std::string::npos) << sDescribe(r);
  ASSERT_EQ(phase, MARKED) << "card B was never mounted\n" << sDescribe(r);
  EXPECT_TRUE(fs::exists(picture)) << sDescribe(r);
  EXPECT_FALSE(fs::exists(cardA + "/SNAPSHOT/S00001.PNG"));
}

}  // namespace
