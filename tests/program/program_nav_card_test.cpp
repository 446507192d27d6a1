// Navigation data from a card as a person meets it: once the unit runs, a
// card whose TESSIX folder holds a track, three waypoints and a route is
// pushed into slot 0 (tools/sdcard.sh); the unit asks to load it, the
// right cursor key says yes and the note counts what was loaded. The
// card is pulled and pushed again: the second load finds nothing new and
// the store on flash holds each item once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "source/platform/host/host_png.h"
#include "tests/support/golden.h"
#include "tests/support/nav_card.h"
#include "tests/support/program_run.h"
#include "tests/support/screen_shot.h"
#include "tests/support/start_keys.h"

namespace fs = std::filesystem;

namespace {

using namespace navcard;

// Waypoint files on the unit's flash holding a waypoint (status 1).
int nStoredWaypoints(const std::string& root) {
  int n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(root + "/usr/tessix/wpts", ec)) {
    const std::string b = sReadFile(e.path().string());
    if (b.size() >= 9 && ((U8)b[8] & 0x3F) == 1) ++n;
  }
  return n;
}

int nFiles(const std::string& dir) {
  int n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) n += e.is_regular_file() ? 1 : 0;
  return n;
}

TEST(ProgramNavCard, ACardIsOfferedLoadedOnceAndFindsNothingNewTheSecondTime) {
  CProgram program;
  const std::string root = program.HostRoot();
  fs::create_directories(root + "/../navcard");
  const std::string card = fs::canonical(root + "/../navcard").string();
  vWriteCard(card + "/TESSIX");
  const std::string screens = root + "/../screen";
  fs::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  std::vector<U16> question;
  // The unit's flash folder, and the mount points its card folders map to.
  fs::create_directories(root + "/usr/tessix");
  fs::create_directories(root + "/mnt/mmc0");
  fs::create_directories(root + "/mnt/mmc1");
  auto sdcard = [&](const std::string& args) {
    const std::string cmd = "TESSIX_HOST_ROOT='" + root + "' " TESSIX_SOURCE_DIR "/tools/sdcard.sh " + args + " >/dev/null";
    return system(cmd.c_str()) == 0;
  };
  const std::string fifo = root + "/dev/input/event0";
  enum { START, ASK, ANSWER, LOADED, REMOVED, ASK2, ANSWER2, DONE } phase = START;
  long long due = 0, asked = 0;
  size_t mark = 0;
  int storedAfterFirst = -1;
  bool tool = true;
  RESULT r = program.Run({}, 120000, 0, TEST_StartKeysThen(program, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (now < due) return true;
    auto after = [&](const char* text) { return out.find(text, mark) != std::string::npos; };
    switch (phase) {
      case START:
        if (out.find("STARTUP: quick setup done") == std::string::npos) return true;
        mark = out.size();
        tool = sdcard("insert 0 '" + card + "'") && tool;
        phase = ASK;
        return true;
      case ASK:
      case ASK2:
        if (!after("NAV_DATA: asking to import the card in slot 0")) return true;
        phase = phase == ASK ? ANSWER : ANSWER2;
        asked = now;
        return true;
      case ANSWER:
      case ANSWER2: {
        // The key once the question is drawn (10 s at most).
        const std::vector<U16> box = vQuestionBox(screens);
        if (!bBoxShown(box) && now - asked < 10000) {
          due = now + 100;
          return true;
        }
        if (phase == ANSWER && question.empty()) question = box;
        if (TEST_bPressKey(fifo, DD_SLOT_CURSOR_EAST, 1) && TEST_bPressKey(fifo, DD_SLOT_CURSOR_EAST, 0))
          phase = phase == ANSWER ? LOADED : DONE;
        return true;
      }
      case LOADED:
        if (!after("NAV_DATA: Loaded ")) return true;
        storedAfterFirst = nStoredWaypoints(root);
        tool = sdcard("remove 0") && tool;
        phase = REMOVED;
        due = now + 2500;
        return true;
      case REMOVED:
        mark = out.size();
        tool = sdcard("insert 0 '" + card + "'") && tool;
        phase = ASK2;
        return true;
      case DONE:
        if (!after("NAV_DATA: No new nav data found.")) return true;
        kill(pid, SIGTERM);
        return false;
    }
    return true;
  }));
  ASSERT_TRUE(tool) << "tools/sdcard.sh failed";
  EXPECT_EQ(phase, DONE) << sDescribe(r);
  ASSERT_EQ(question.size(), (size_t)kBoxW * kBoxH);
  ExpectMatchesGolden(question.data(), kBoxW, kBoxH, kBoxW, "nav/card_import_question");
  EXPECT_NE(r.out.find("NAV_DATA: Loaded 1 tracks, 3 waypoints and 1 routes."), std::string::npos)
      << sDescribe(r);
  EXPECT_EQ(storedAfterFirst, 3) << sDescribe(r);
  EXPECT_EQ(nStoredWaypoints(root), 3);
  EXPECT_EQ(nFiles(root + "/usr/tessix/routes"), 1);
  EXPECT_EQ(nFiles(root + "/usr/tessix/tracks"), 1);
}

}  // namespace

namespace {

U16 u16Le(const std::string& b, size_t o) { return (U16)((U8)b[o] | (U8)b[o + 1] << 8); }

// A waypoint file as the unit writes it: the 8-byte file header (version
// 147984, kind 2, layout 3, the slot) and the record, little-endian.
void vWriteWaypointFile(const std::string& root, U16 slot, const char* name) {
  std::string b(36, '\0');
  const U32 version = 147984;
  memcpy(&b[0], &version, 4);
  b[4] = 2, b[5] = 3;
  b[6] = (char)(slot & 0xFF), b[7] = (char)(slot >> 8);
  b[8] = 1, b[9] = 3;
  b[12] = 1;  // a date
  memcpy(&b[24], name, strlen(name));
  fs::create_directories(root + "/usr/tessix/wpts");
  std::ofstream(root + "/usr/tessix/wpts/" + std::to_string(slot), std::ios::binary) << b;
}

}  // namespace

// The unit killed at once while it loads a card (SIGKILL at some moment of
// the import, the later the run the later the moment): the next start loads
// a store in which the waypoint saved before is still there, every saved
// route names stored waypoints, and a second load completes it.
TEST(ProgramNavCard, AKillDuringTheImportLeavesAConsistentStore) {
  for (int delayMs : {400, 900, 1400}) {
    SCOPED_TRACE(delayMs);
    CProgram program;
    const std::string root = program.HostRoot();
    fs::create_directories(root + "/../navcard");
    const std::string card = fs::canonical(root + "/../navcard").string();
    vWriteCard(card + "/TESSIX");
    fs::create_directories(root + "/mnt/mmc0");
    fs::create_directories(root + "/mnt/mmc1");
    vWriteWaypointFile(root, 40, "KEEP");
    auto sdcard = [&](const std::string& args) {
      const std::string cmd =
          "TESSIX_HOST_ROOT='" + root + "' " TESSIX_SOURCE_DIR "/tools/sdcard.sh " + args + " >/dev/null";
      return system(cmd.c_str()) == 0;
    };
    const std::string fifo = root + "/dev/input/event0";
    enum { START, ASK, ANSWER, IMPORTING, KILLED } phase = START;
    long long due = 0, asked = 0;
    const std::string screens = root + "/../screen";
    fs::create_directories(screens);
    program.SetEnv("TESSIX_SCREEN_DIR", screens);
    bool tool = true;
    RESULT r = program.Run({}, 90000, 0, TEST_StartKeysThen(program, [&](pid_t pid, const std::string& out) {
      const long long now = llRealMs();
      if (now < due) return true;
      switch (phase) {
        case START:
          if (out.find("STARTUP: quick setup done") == std::string::npos) return true;
          tool = sdcard("insert 0 '" + card + "'") && tool;
          phase = ASK;
          return true;
        case ASK:
          if (out.find("NAV_DATA: asking to import") == std::string::npos) return true;
          phase = ANSWER;
          asked = now;
          return true;
        case ANSWER:
          if (!bBoxShown(vQuestionBox(screens)) && now - asked < 10000) {
            due = now + 100;
            return true;
          }
          if (TEST_bPressKey(fifo, DD_SLOT_CURSOR_EAST, 1) && TEST_bPressKey(fifo, DD_SLOT_CURSOR_EAST, 0))
            phase = IMPORTING;
          return true;
        case IMPORTING:
          if (out.find("NAV_DATA: importing from") == std::string::npos) return true;
          due = now + delayMs;
          phase = KILLED;
          return true;
        case KILLED:
          kill(pid, SIGKILL);
          return false;
      }
      return true;
    }));
    ASSERT_TRUE(tool);
    ASSERT_EQ(phase, KILLED) << sDescribe(r);
    // The next start: the store as loaded, then left alone.
    // (A start that a busy machine ends before its first line is tried again.)
    RESULT again;
    for (int tries = 0; tries < 3 && again.out.find("NAV: flash scan loaded") == std::string::npos; ++tries) {
      again = program.Run({}, 60000, 0, [&](pid_t pid, const std::string& out) {
        // Until the new run has written its trace, the file holds the last run's.
        if (out.find("NAV_DATA: importing") != std::string::npos) return true;
        if (out.find("NAV: flash scan loaded") == std::string::npos) return true;
        kill(pid, SIGKILL);
        return false;
      });
    }
    ASSERT_NE(again.out.find("NAV: flash scan loaded"), std::string::npos) << sDescribe(again);
    EXPECT_EQ(sReadFile(root + "/usr/tessix/wpts/40").substr(24, 4), "KEEP");
    EXPECT_LE(nStoredWaypoints(root), 4);
    EXPECT_LE(nFiles(root + "/usr/tessix/tracks"), 1);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root + "/usr/tessix/routes", ec)) {
      const std::string b = sReadFile(e.path().string());
      ASSERT_EQ(b.size(), 136u) << e.path();
      const U32 count = (U32)u16Le(b, 8) & 0x3FFFFFFF;
      for (U32 k = 0; k < count && k < 50; ++k) {
        const U16 id = u16Le(b, 8 + 28 + 2 * k);
        const std::string w = sReadFile(root + "/usr/tessix/wpts/" + std::to_string(id & 0x0FFF));
        EXPECT_TRUE(w.size() == 36 && ((U8)w[8] & 0x3F) == 1) << "route point " << k << " names slot " << id;
      }
    }
  }
}

namespace {

// A card of 121 track files, each two points whose step leads to the last.
void vWriteTrackCard(const std::string& folder) {
  fs::create_directories(folder);
  for (int n = 0; n < 121; ++n) {
    std::vector<U8> track(131072, 0);
    vPut16(track, 0, 2);
    vPut32(track, 4, 0x5C000000u + (U32)n);
    vPut32(track, 8, (U32)(100 * n));
    vPut32(track, 12, 200);
    vPut32(track, 16, (U32)(100 * n + 10));
    vPut32(track, 20, 205);
    snprintf((char*)&track[40], 20, "TRK%03d", n);
    vPut16(track, 60, 10);
    vPut16(track, 62, 5);
    const std::vector<U8> zt = vRecord(1, 3, 0, (U16)(n % 50), track);
    char name[16];
    snprintf(name, sizeof name, "/%03d.ZT", n);
    std::ofstream(folder + name, std::ios::binary).write((const char*)zt.data(), (std::streamsize)zt.size());
  }
}

}  // namespace

// A large card loaded while the unit runs: MARK pressed as soon as the
// import has begun is carried out while the card is still being read (the
// navigation task is not held for the whole import), and the note says how
// many of the 121 tracks the store had room for.
TEST(ProgramNavCard, TheUnitAnswersMarkWhileALargeCardIsLoaded) {
  CProgram program;
  const std::string root = program.HostRoot();
  fs::create_directories(root + "/../trackcard");
  const std::string card = fs::canonical(root + "/../trackcard").string();
  vWriteTrackCard(card + "/TESSIX");
  const std::string screens = root + "/../screen";
  fs::create_directories(screens);
  program.SetEnv("TESSIX_SCREEN_DIR", screens);
  fs::create_directories(root + "/usr/tessix");
  fs::create_directories(root + "/mnt/mmc0");
  fs::create_directories(root + "/mnt/mmc1");
  const std::string cmd = "TESSIX_HOST_ROOT='" + root + "' " TESSIX_SOURCE_DIR "/tools/sdcard.sh insert 0 '" + card +
                          "' >/dev/null";
  const std::string fifo = root + "/dev/input/event0";
  enum { START, ASK, ANSWER, IMPORTING, LOADED, DONE } phase = START;
  long long due = 0, asked = 0;
  bool tool = true;
  RESULT r = program.Run({}, 120000, 0, TEST_StartKeysThen(program, [&](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (now < due) return true;
    switch (phase) {
      case START:
        if (out.find("STARTUP: quick setup done") == std::string::npos) return true;
        tool = system(cmd.c_str()) == 0;
        phase = ASK;
        return true;
      case ASK:
        if (out.find("NAV_DATA: asking to import the card in slot 0") == std::string::npos) return true;
        phase = ANSWER;
        asked = now;
        return true;
      case ANSWER:
        if (!bBoxShown(vQuestionBox(screens)) && now - asked < 10000) {
          due = now + 100;
          return true;
        }
        if (TEST_bPressKey(fifo, DD_SLOT_CURSOR_EAST, 1) && TEST_bPressKey(fifo, DD_SLOT_CURSOR_EAST, 0))
          phase = IMPORTING;
        return true;
      case IMPORTING:
        if (out.find("NAV_DATA: importing from") == std::string::npos) return true;
        if (TEST_bPressKey(fifo, DD_SLOT_MARK, 1) && TEST_bPressKey(fifo, DD_SLOT_MARK, 0)) phase = LOADED;
        return true;
      case LOADED:
        if (out.find("NAV_DATA: Loaded ") == std::string::npos) return true;
        phase = DONE;
        due = now + 1500;  // the mark's note, were it still to come
        return true;
      case DONE:
        kill(pid, SIGTERM);
        return false;
    }
    return true;
  }));
  ASSERT_TRUE(tool) << "tools/sdcard.sh failed";
  ASSERT_EQ(phase, DONE) << sDescribe(r);
  const size_t loaded = r.out.find("NAV_DATA: Loaded ");
  const size_t marked = r.out.find("NAV: MARK during the card import");
  const size_t created = r.out.find("Waypoint WP001 Created");
  EXPECT_LT(marked, loaded) << sDescribe(r);
  EXPECT_LT(created, loaded) << sDescribe(r);
  EXPECT_NE(r.out.find("NAV_DATA: Loaded 50 tracks. 71 tracks skipped: no room for more tracks."), std::string::npos)
      << sDescribe(r);
  EXPECT_EQ(nFiles(root + "/usr/tessix/tracks"), 50);
}
