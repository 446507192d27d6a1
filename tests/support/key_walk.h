// Walks the running unit with keys as a person does, one key at a time, each
// once the unit has answered the one before: a step presses a key and waits
// for its answer in the trace (a line after the press), or waits for the
// trace or for a new screen. Menus are walked by name: the main menu, a tab,
// a row. Driven from a CProgram run's poll callback after the start-up (see
// CStartToView):
//
//   CKeyWalk walk(fifo, screens);
//   walk.MainMenu().Tab("Nav").Row("Current Track").Key(DD_SLOT_CURSOR_EAST, "menu: Current Track list open");
//   bool done = false;
//   program.Run(..., TEST_WalkAfter([&](const std::string& out, long long now) { return start.bStep(out, now); },
//                                   walk, &done));
//
// The limits are generous (a loaded machine answers late; a wait ends as
// soon as the answer comes): a step fails after 60 s without an answer. A
// key is pressed only once the key before was answered. The menu drops
// sideways keys for half a second after it opens or moves up or down, so
// those go out 0.7 s after the last answer at the earliest; a menu key left
// without an answer for 30 s is taken as dropped and pressed again (the
// walk by names goes on from wherever the menu then stands).
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "source/base/types.h"
#include "source/core/dd_key.h"
#include "tests/support/screen_shot.h"
#include "tests/support/start_keys.h"

// The text after the last occurrence of prefix at or after from, up to the
// end of its line; "" when none.
inline std::string TEST_sLastAfter(const std::string& out, const std::string& prefix, size_t from = 0) {
  const size_t at = out.rfind(prefix);
  if (at == std::string::npos || at < from) return "";
  const size_t start = at + prefix.size();
  return out.substr(start, out.find_first_of("\r\n", start) - start);
}

class CKeyWalk {
 public:
  // The trace so far and where the step's key was pressed (its answer is
  // looked for after it).
  using ANSWER = std::function<bool(const std::string& out, size_t mark)>;
  using SCREEN = std::function<bool(const std::vector<U16>& px)>;

  static constexpr long long kRepressMs = 30000;
  static constexpr long long kStepLimitMs = 60000;
  static constexpr long long kSidewaysMs = 700;

  explicit CKeyWalk(std::string fifo, std::string screens = "")
      : m_fifo(std::move(fifo)), m_screens(std::move(screens)) {}

  // Presses slot and waits for the answer; a sideways key (east or west)
  // keeps the menu's pace.
  CKeyWalk& Key(int slot, ANSWER answer, std::string what = "") {
    STEP s;
    s.what = what.empty() ? "key " + std::to_string(slot) : what;
    s.run = [this, slot, answer](const std::string& out, long long now) -> bool {
      if (!m_waiting) {
        if (bSideways(slot) && now - m_answered < kSidewaysMs) return false;
        vPress(slot, out, now);
        return false;
      }
      if (!answer(out, m_mark)) return false;
      vAnswered(now);
      return true;
    };
    m_steps.push_back(std::move(s));
    return *this;
  }
  // Presses slot and waits for a trace line containing text after it.
  CKeyWalk& Key(int slot, const std::string& text) {
    return Key(
        slot, [text](const std::string& out, size_t mark) { return out.find(text, mark) != std::string::npos; },
        "key " + std::to_string(slot) + " answered \"" + text + "\"");
  }
  // Presses slot with no answer in the trace to wait for: a Screen step
  // after it waits for the picture that shows its effect.
  CKeyWalk& Press(int slot) {
    return Key(
        slot, [](const std::string&, size_t) { return true; }, "press " + std::to_string(slot));
  }
  // Presses slot n times, each answered by text.
  CKeyWalk& Keys(int slot, int n, const std::string& text) {
    for (int i = 0; i < n; ++i) Key(slot, text);
    return *this;
  }

  // The main menu: MENU, and MENU again where the view opened its
  // quick-access menu first.
  CKeyWalk& MainMenu() {
    STEP s;
    s.what = "main menu";
    s.run = [this](const std::string& out, long long now) -> bool {
      if (!m_waiting) {
        vPress(DD_SLOT_MENU, out, now);
        return false;
      }
      if (out.find("menu: open menu kind 3", m_mark) != std::string::npos) {
        vAnswered(now);
        return true;
      }
      if (out.find("menu: open menu kind", m_mark) != std::string::npos || now - m_pressed > kRepressMs)
        vPress(DD_SLOT_MENU, out, now);
      return false;
    };
    m_steps.push_back(std::move(s));
    return *this;
  }
  // East from tab to tab (round the end) until the tab named.
  CKeyWalk& Tab(const std::string& name) {
    return vMoveTo("tab " + name, DD_SLOT_CURSOR_EAST, [name](const std::string& out, size_t mark) {
      return TEST_sLastAfter(out, "menu: tab ", mark) == name;
    });
  }
  // South from row to row (round the tab bar) until the row named.
  CKeyWalk& Row(const std::string& name) {
    return vMoveTo("row " + name, DD_SLOT_CURSOR_SOUTH, [name](const std::string& out, size_t mark) {
      const size_t row = out.rfind("menu: row "), bar = out.rfind("menu: tab bar");
      return row != std::string::npos && row >= mark && (bar == std::string::npos || bar < row) &&
             TEST_sLastAfter(out, "menu: row ", mark) == name;
    });
  }

  // Presses slot, each once answered by a trace line starting with prefix,
  // until the last such answer reads there (what follows the prefix starts
  // with it): a walk over a list whose length the test does not know.
  CKeyWalk& KeyTo(int slot, const std::string& prefix, const std::string& there) {
    STEP s;
    s.what = "key " + std::to_string(slot) + " to \"" + prefix + there + "\"";
    s.run = [this, slot, prefix, there](const std::string& out, long long now) -> bool {
      if (m_waiting) {
        if (out.find(prefix, m_mark) == std::string::npos) {
          if (now - m_pressed > kRepressMs) vPress(slot, out, now);
          return false;
        }
        vAnswered(now);
        if (TEST_sLastAfter(out, prefix, m_mark).rfind(there, 0) == 0) return true;
      }
      if (bSideways(slot) && now - m_answered < kSidewaysMs) return false;
      vPress(slot, out, now);
      return false;
    };
    m_steps.push_back(std::move(s));
    return *this;
  }

  // Waits until the trace says so.
  CKeyWalk& Until(std::function<bool(const std::string& out)> done, std::string what) {
    STEP s;
    s.what = std::move(what);
    s.run = [done](const std::string& out, long long) { return done(out); };
    m_steps.push_back(std::move(s));
    return *this;
  }
  // Waits until the trace says so, or at most ms from the step's start
  // (an item that a card brings to a menu a few seconds after the start,
  // whose coming the trace may not name).
  CKeyWalk& UntilOrAfter(const std::string& text, long long ms, std::string what) {
    STEP s;
    s.what = std::move(what);
    s.run = [text, ms, since = 0LL](const std::string& out, long long now) mutable {
      if (since == 0) since = now;
      return out.find(text) != std::string::npos || now - since >= ms;
    };
    m_steps.push_back(std::move(s));
    return *this;
  }
  CKeyWalk& Until(const std::string& text) {
    return Until([text](const std::string& out) { return out.find(text) != std::string::npos; }, "\"" + text + "\"");
  }

  // Waits for the screens written after the step before (after its last
  // key): the shots-th of them that ok accepts (every screen when none)
  // goes to *shot.
  CKeyWalk& Screen(std::vector<U16>* shot, SCREEN ok = {}, int shots = 2, std::string what = "screen") {
    STEP s;
    s.what = std::move(what);
    s.run = [this, shot, ok, shots, n = 0, seen = std::filesystem::file_time_type{}](const std::string&,
                                                                                     long long) mutable -> bool {
      std::error_code ec;
      const auto t = std::filesystem::last_write_time(m_screens + "/screen.png", ec);
      if (ec || t == seen || t < m_doneAt) return false;
      seen = t;
      std::vector<U16> px = screenshot::ReadOnce(m_screens);
      if (px.empty() || (ok && !ok(px)) || ++n < shots) return false;
      *shot = std::move(px);
      return true;
    };
    m_steps.push_back(std::move(s));
    return *this;
  }

  // Runs fn (a check or a set-up between keys) and goes on.
  CKeyWalk& Then(std::function<void(const std::string& out)> fn) {
    STEP s;
    s.what = "then";
    s.run = [fn](const std::string& out, long long) {
      fn(out);
      return true;
    };
    m_steps.push_back(std::move(s));
    return *this;
  }

  // Runs the steps; TRUE once every one is done.
  bool bStep(const std::string& out, long long now) {
    while (m_next < m_steps.size()) {
      if (m_stepAt == 0) m_stepAt = now;
      if (!m_steps[m_next].run(out, now)) {
        if (now - m_stepAt > kStepLimitMs) m_failed = true;
        return false;
      }
      ++m_next;
      m_stepAt = 0;
      m_waiting = false;
      // A screen counts for the next step when written after the last key
      // of this one was pressed, or after this one was done when it
      // pressed none.
      if (!m_pressedInStep) m_doneAt = std::filesystem::file_time_type::clock::now();
      m_pressedInStep = false;
    }
    return true;
  }
  // A step's limit has passed.
  bool bFailed() const { return m_failed; }
  // The step the walk stands at, for a failure message.
  std::string sStage() const {
    return m_next < m_steps.size() ? "step " + std::to_string(m_next) + ": " + m_steps[m_next].what : "done";
  }

 private:
  struct STEP {
    std::string what;
    std::function<bool(const std::string& out, long long now)> run;
  };

  static bool bSideways(int slot) { return slot == DD_SLOT_CURSOR_EAST || slot == DD_SLOT_CURSOR_WEST; }

  void vPress(int slot, const std::string& out, long long now) {
    if (!(TEST_bPressKey(m_fifo, slot, 1) && TEST_bPressKey(m_fifo, slot, 0))) return;
    m_mark = out.size();
    m_pressed = now;
    m_waiting = true;
    m_pressedInStep = true;
    m_doneAt = std::filesystem::file_time_type::clock::now();
  }
  // An answer: the step's limit counts on from it.
  void vAnswered(long long now) {
    m_waiting = false;
    m_answered = now;
    m_stepAt = now;
  }

  // Presses slot, each once answered (a trace line after it naming a tab or
  // a row), until there, given the last key's mark, says the walk is there
  // (the step's first look is at the answer to the key before).
  CKeyWalk& vMoveTo(std::string what, int slot, ANSWER there) {
    STEP s;
    s.what = std::move(what);
    s.run = [this, slot, there](const std::string& out, long long now) -> bool {
      if (m_waiting) {
        const bool answered =
            out.find("menu: tab ", m_mark) != std::string::npos || out.find("menu: row ", m_mark) != std::string::npos;
        if (!answered) {
          if (now - m_pressed > kRepressMs) vPress(slot, out, now);
          return false;
        }
        vAnswered(now);
      }
      if (there(out, m_mark)) return true;
      if (bSideways(slot) && now - m_answered < kSidewaysMs) return false;
      vPress(slot, out, now);
      return false;
    };
    m_steps.push_back(std::move(s));
    return *this;
  }

  std::string m_fifo, m_screens;
  std::vector<STEP> m_steps;
  size_t m_next = 0;
  long long m_stepAt = 0, m_pressed = 0, m_answered = 0;
  size_t m_mark = 0;
  bool m_waiting = false, m_failed = false, m_pressedInStep = false;
  std::filesystem::file_time_type m_doneAt{};
};

// A run's poll callback: once started says the start-up is through, the
// walk; the unit is sent sig when the walk is done (*done TRUE) or a step's
// limit passed.
inline std::function<bool(pid_t, const std::string&)> TEST_WalkAfter(
    std::function<bool(const std::string& out, long long now)> started, CKeyWalk& walk, bool* done, int sig = SIGINT) {
  return [started, &walk, done, sig](pid_t pid, const std::string& out) {
    const long long now = llRealMs();
    if (!started(out, now)) return true;
    *done = walk.bStep(out, now);
    if (!*done && !walk.bFailed()) return true;
    kill(pid, sig);
    return false;
  };
}
