// Whole-program runs that go through the start-up screens as a person does,
// with the keys of CStartKeys written into the program's keypad pipe.
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "source/core/dd_key.h"
#include "tests/support/key_records.h"
#include "tests/support/program_run.h"
#include "tests/support/start_sequence.h"

inline bool TEST_bPressKey(const std::string& fifo, int slot, S32 value) {
  const int fd = TEST_nOpenKeypad(fifo);
  if (fd < 0) return false;
  const std::string records =
      TEST_sInputEvent(TEST_EV_KEY, DD_KEYBOARD_au16KeyCode[slot], value) + TEST_sInputEvent(TEST_EV_SYN, 0, 0);
  const bool ok = write(fd, records.data(), records.size()) == (ssize_t)records.size();
  close(fd);
  return ok;
}

// Makes the keypad pipe under the program's host root; its path.
inline std::string TEST_sKeypadPipe(CProgram& program) {
  const std::string fifo = program.HostRoot() + "/dev/input/event0";
  std::filesystem::create_directories(program.HostRoot() + "/dev/input");
  if (access(fifo.c_str(), F_OK) != 0) mkfifo(fifo.c_str(), 0600);
  return fifo;
}

inline CStartKeys::PRESS TEST_PressInto(const std::string& fifo) {
  return [fifo](int slot) { return TEST_bPressKey(fifo, slot, 1) && TEST_bPressKey(fifo, slot, 0); };
}

// A run that goes through the start-up with keys (see CStartKeys) and then
// lets the program run to its end or limit_ms.
inline RESULT TEST_RunThroughStartup(CProgram& program, const std::vector<std::string>& args, long long limit_ms,
                                     const std::vector<int>& keys) {
  CStartKeys start(keys);
  const CStartKeys::PRESS press = TEST_PressInto(TEST_sKeypadPipe(program));
  return program.Run(args, limit_ms, 0, [&](pid_t, const std::string& out) {
    (void)start.bStep(out, llRealMs(), press);
    return true;
  });
}

// A run's callback that goes through the start-up with keys (a first start
// unless told otherwise, see CStartKeys) and hands every call on to `then`.
inline std::function<bool(pid_t, const std::string&)> TEST_StartKeysThen(
    CProgram& program, std::function<bool(pid_t, const std::string&)> then,
    const std::vector<int>& keys = TEST_kFirstStartKeys) {
  return [start = CStartKeys(keys), press = TEST_PressInto(TEST_sKeypadPipe(program)), then](
             pid_t pid, const std::string& out) mutable {
    (void)start.bStep(out, llRealMs(), press);
    return then(pid, out);
  };
}

// For a run's callback: presses VIEW, each once the unit has answered the
// one before (1.5 s apart at least), until the running unit shows the view
// wanted (the round may start on another view). Sixteen presses that move
// to another view at most; a press that finds no other view (the views of
// a loaded unit still registering) does not count. bStep is TRUE once that
// view is up; llAt then tells since when.
class CViewSteps {
 public:
  CViewSteps(std::string fifo, int view) : m_fifo(std::move(fifo)), m_view(view) {}

  bool bStep(const std::string& out, long long now) {
    if (m_at != 0) return true;
    if (m_due == 0) m_due = now + 700;
    const size_t at = out.rfind("VIEWKEY: view ");
    const int shown = at != std::string::npos ? atoi(out.c_str() + at + 14) : -1;
    if (shown == m_view && (m_presses == 0 || at >= m_pressedAt)) {
      m_at = now;
      return true;
    }
    // The next VIEW once the unit has answered the last one (a view
    // traced), or 10 s without an answer.
    const bool answered = m_presses == 0 || (at != std::string::npos && at >= m_pressedAt);
    if (answered && m_presses > 0 && !m_counted) {
      m_counted = true;
      if (shown == m_lastShown) --m_moves;
      m_lastShown = shown;
    }
    if (now >= m_due && (answered || now - m_due > 10000) && m_moves < 16 && bPress(DD_SLOT_VIEW)) {
      ++m_presses;
      ++m_moves;
      m_counted = false;
      m_pressedAt = out.size();
      m_due = now + 1500;
    }
    return false;
  }
  long long llAt() const { return m_at; }
  bool bPress(int slot) const { return TEST_bPressKey(m_fifo, slot, 1) && TEST_bPressKey(m_fifo, slot, 0); }

 private:
  std::string m_fifo;
  int m_view;
  long long m_due = 0, m_at = 0;
  size_t m_pressedAt = 0;
  int m_presses = 0, m_moves = 0, m_lastShown = -1;
  bool m_counted = true;
};

// For a run's callback: goes through the start-up with keys (see
// CStartKeys), then steps with VIEW to the view wanted (see CViewSteps).
class CStartToView {
 public:
  CStartToView(std::string fifo, const std::vector<int>& keys, int view) : m_start(keys), m_steps(std::move(fifo), view) {}

  bool bStep(const std::string& out, long long now) {
    if (!m_start.bStep(out, now, [this](int slot) { return m_steps.bPress(slot); })) return false;
    return m_steps.bStep(out, now);
  }
  long long llAt() const { return m_steps.llAt(); }
  // Where the start-up stands, for a failure message.
  std::string sStage() const { return m_start.sStage(); }
  bool bPress(int slot) const { return m_steps.bPress(slot); }

 private:
  CStartKeys m_start;
  CViewSteps m_steps;
};
