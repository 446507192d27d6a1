// The start-up screens gone through as a person does. CStartKeys presses each start-up key once the unit is ready for it and
// looks for the unit's answer in the trace before the next: MENU once the
// start-up task has tested for the transducer (again every 2 s until the
// start-up options show), the cursor keys inside the options (a move of the
// options' line answers with a new frame where frames are traced), the east
// cursor (answered by the chart disclaimer, or by the running system for a
// state without one), EXIT past the disclaimer (answered by the running
// system) and, on a first start, EXIT again for the quick setup.
// Keys are at least 0.7 s apart, and none is pressed again once its answer
// is out: a key too many would go to the screen that comes next.
#pragma once

#include <stdlib.h>

#include <functional>
#include <string>
#include <vector>

#include "source/core/dd_key.h"

// The start-up keys of a first start that takes the preselected option (the
// simulator without a transducer): MENU, east, EXIT past the chart
// disclaimer, EXIT to close the quick setup.
inline const std::vector<int> TEST_kFirstStartKeys = {DD_SLOT_MENU, DD_SLOT_CURSOR_EAST, DD_SLOT_EXIT, DD_SLOT_EXIT};

class CStartKeys {
 public:
  using PRESS = std::function<bool(int slot)>;

  // keys as a person presses them: MENU, the cursor keys that move the
  // options' line, the east cursor, then one EXIT for the chart disclaimer
  // and a second for the quick setup of a first start (without it the
  // quick setup is left open).
  explicit CStartKeys(const std::vector<int>& keys = TEST_kFirstStartKeys) {
    size_t i = 0;
    if (i < keys.size() && keys[i] == DD_SLOT_MENU) ++i;
    for (; i < keys.size() && keys[i] != DD_SLOT_CURSOR_EAST; ++i) m_moves.push_back(keys[i]);
    if (i < keys.size()) ++i;
    for (; i < keys.size(); ++i) m_exits += keys[i] == DD_SLOT_EXIT ? 1 : 0;
  }

  // One look at the trace so far (out) at the real clock's now (ms): presses
  // at most one key through press (a press and its release). TRUE once the
  // start-up is through (the system runs and, where asked for, the quick
  // setup is closed) and 0.7 s have passed since its last key, so that the
  // caller's next key may follow.
  bool bStep(const std::string& out, long long now, const PRESS& press) {
    if (m_stage == DONE) return now - m_pressedMs >= 700;
    const bool running = Has(out, "STARTUP: run system");
    switch (m_stage) {
      case TRANSDUCER:
        if (running) {
          m_bOptionsMissed = true;
          return bRunning(out, now, press);
        }
        if (!Has(out, "STARTUP: transducer")) return false;
        if (bPress(DD_SLOT_MENU, out, now, press)) m_stage = OPTIONS;
        return false;
      case OPTIONS:
        if (Has(out, "STARTUP: start-up options shown")) {
          m_stage = MOVES;
          return bStep(out, now, press);
        }
        // The start-up went on without the options (its time ran out
        // first): the disclaimer or the running system answers as for the
        // key that was meant to follow.
        if (Has(out, "STARTUP: chart disclaimer shown")) {
          m_bOptionsMissed = true;
          m_stage = DISCLAIMER;
          return bStep(out, now, press);
        }
        if (running) {
          m_bOptionsMissed = true;
          return bRunning(out, now, press);
        }
        if (now - m_pressedMs >= 2000) (void)bPress(DD_SLOT_MENU, out, now, press);
        return false;
      case MOVES:
        if (Has(out, "STARTUP: chart disclaimer shown") || running) {
          m_stage = TAKEN;
          return bStep(out, now, press);
        }
        // A move answers with a new frame where frames are traced (3 s at
        // most); it has no trace line of its own.
        if (m_move > 0 && !bFrameChanged(out) && now - m_pressedMs < 3000) return false;
        if (m_move < m_moves.size()) {
          if (bPress(m_moves[m_move], out, now, press)) ++m_move;
          return false;
        }
        if (bPress(DD_SLOT_CURSOR_EAST, out, now, press)) m_stage = TAKEN;
        return false;
      case TAKEN:
        if (Has(out, "STARTUP: chart disclaimer shown")) {
          m_stage = DISCLAIMER;
          return bStep(out, now, press);
        }
        if (running) return bRunning(out, now, press);
        if (now - m_pressedMs >= 3000) (void)bPress(DD_SLOT_CURSOR_EAST, out, now, press);
        return false;
      case DISCLAIMER:
        if (running) return bRunning(out, now, press);
        if (m_exits == 0) return false;
        if (bPress(DD_SLOT_EXIT, out, now, press)) m_stage = ACKNOWLEDGED;
        return false;
      case ACKNOWLEDGED:
        if (running) return bRunning(out, now, press);
        // The system starts up to 6 s after the program's start and 1 s
        // after the quick setup is shown: an EXIT without an answer after 8 s
        // is pressed again.
        if (now - m_pressedMs >= 8000) (void)bPress(DD_SLOT_EXIT, out, now, press);
        return false;
      case QUICK_SETUP:
        return bRunning(out, now, press);
      case DONE:
        break;
    }
    return false;
  }

  bool bDone() const { return m_stage == DONE; }
  // TRUE when the unit started without the start-up options having shown
  // (the option meant was not taken).
  bool bOptionsMissed() const { return m_bOptionsMissed; }
  // Where the start-up stands, for a failure message.
  std::string sStage() const {
    if (m_bOptionsMissed) return std::string("started without the start-up options; ") + kNames[m_stage];
    return kNames[m_stage];
  }

 private:
  static constexpr const char* kNames[] = {"waiting for the transducer test", "MENU pressed, no start-up options",
                                           "in the start-up options",         "east pressed, no answer",
                                           "at the chart disclaimer",         "EXIT pressed, the system not running",
                                           "EXIT pressed, the quick setup open", "through"};

  enum STAGE { TRANSDUCER, OPTIONS, MOVES, TAKEN, DISCLAIMER, ACKNOWLEDGED, QUICK_SETUP, DONE };

  static bool Has(const std::string& out, const char* text) { return out.find(text) != std::string::npos; }

  // The system runs (its trace line is out): the quick setup of a first
  // start, traced before it, is closed with EXIT. The EXIT waits for the
  // running system: until then the start-up task still takes the keys and
  // drops them (a key read just as the system starts may still go there),
  // so an EXIT without an answer after 8 s is pressed again. An EXIT
  // pressed again whose first was only late goes on to the view task,
  // which steps to the view before ("VIEWKEY: view N"): its answer is
  // awaited (15 s at most) before the start-up is through, so that it is
  // not taken for the answer to a key of the caller's.
  bool bRunning(const std::string& out, long long now, const PRESS& press) {
    if (m_exits < 2 || !Has(out, "STARTUP: quick setup shown")) {
      m_stage = DONE;
      return now - m_pressedMs >= 700;
    }
    if (Has(out, "STARTUP: quick setup done")) {
      if (m_quickExits > 1 && nViewsSince(out, m_againAt) < m_quickExits - 1 && now - m_pressedMs < 15000) {
        return false;
      }
      m_stage = DONE;
      return now - m_pressedMs >= 700;
    }
    if (m_stage != QUICK_SETUP) {
      if (bPress(DD_SLOT_EXIT, out, now, press)) {
        m_stage = QUICK_SETUP;
        m_quickExits = 1;
      }
    } else if (now - m_pressedMs >= 8000 && bPress(DD_SLOT_EXIT, out, now, press)) {
      if (m_quickExits++ == 1) m_againAt = m_pressedAt;
    }
    return false;
  }

  // The views the view task chose with a key since the trace's length at.
  static int nViewsSince(const std::string& out, size_t at) {
    static const std::string kView = "VIEWKEY: view ";
    int n = 0;
    for (at = out.find(kView, at); at != std::string::npos; at = out.find(kView, at + 1)) {
      const size_t end = out.find('\n', at);
      if (end == std::string::npos) break;  // the line is still being written
      char* rest = nullptr;
      (void)strtol(out.c_str() + at + kView.size(), &rest, 10);
      n += rest != nullptr && *rest != ' ';  // not the view kept at shutdown
    }
    return n;
  }

  // Presses slot once 0.7 s have passed since the last key.
  bool bPress(int slot, const std::string& out, long long now, const PRESS& press) {
    if (m_pressedMs != 0 && now - m_pressedMs < 700) return false;
    if (!press(slot)) return false;
    m_pressedMs = now;
    m_pressedAt = out.size();
    return true;
  }

  // A frame traced since the last key whose pixels differ from the one
  // before it; TRUE where no frames are traced.
  bool bFrameChanged(const std::string& out) const {
    static const char kFrame[] = " presented at ";
    if (out.find(kFrame) == std::string::npos) return true;
    auto crcAt = [&out](size_t at) -> std::string {
      const size_t crc = out.find(" crc ", at);
      const size_t end = out.find('\n', at);
      return crc == std::string::npos || crc > end ? std::string() : out.substr(crc, end - crc);
    };
    const size_t before = m_pressedAt == 0 ? std::string::npos : out.rfind(kFrame, m_pressedAt);
    const std::string shown = before == std::string::npos ? std::string() : crcAt(before);
    for (size_t at = out.find(kFrame, m_pressedAt); at != std::string::npos; at = out.find(kFrame, at + 1)) {
      const std::string crc = crcAt(at);
      if (out.find('\n', at) == std::string::npos) break;
      if (shown.empty() || crc != shown) return true;
    }
    return false;
  }

  std::vector<int> m_moves;
  int m_exits = 0;
  STAGE m_stage = TRANSDUCER;
  size_t m_move = 0;
  long long m_pressedMs = 0;
  size_t m_pressedAt = 0;
  // EXITs pressed for the quick setup; the trace's length at the second.
  int m_quickExits = 0;
  size_t m_againAt = 0;
  bool m_bOptionsMissed = false;
};
