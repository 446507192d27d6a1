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
// wanted (the round may start on another view). A press unanswered for
// 10 s is taken as lost and VIEW is pressed again; if the first one was
// only late, its answer and the second's both come, so the view wanted is
// taken only once every press made has been answered (or 15 s after the
// last press, when that one was lost). Twenty-four presses that move to
// another view at most; a press that finds no other view (the views of a
// loaded unit still registering) does not count. bStep is TRUE once that
// view is up; llAt then tells since when.
class CViewSteps {
 public:
  CViewSteps(std::string fifo, int view) : m_fifo(std::move(fifo)), m_view(view) {}

  bool bStep(const std::string& out, long long now) {
    if (m_at != 0) return true;
    if (m_due == 0) m_due = now + 700;
    vReadAnswers(out);
    const bool answered = m_answers >= m_presses;
    if (m_shown == m_view && (m_presses == 0 || m_answers > 0) && (answered || now - m_pressedTime > 15000)) {
      m_at = now;
      return true;
    }
    if (now >= m_due && (answered || now - m_pressedTime > 10000) && m_moves < 24 && bPress(DD_SLOT_VIEW)) {
      ++m_presses;
      ++m_moves;
      m_pressedTime = now;
      m_due = now + 1500;
    }
    return false;
  }
  long long llAt() const { return m_at; }
  bool bPress(int slot) const { return TEST_bPressKey(m_fifo, slot, 1) && TEST_bPressKey(m_fifo, slot, 0); }

 private:
  // The views traced since the last call ("VIEWKEY: view N"; not the one
  // kept at shutdown); each after the first press answers one press.
  void vReadAnswers(const std::string& out) {
    static const std::string kView = "VIEWKEY: view ";
    for (size_t at = out.find(kView, m_scan); at != std::string::npos; at = out.find(kView, m_scan)) {
      const size_t end = out.find('\n', at);
      if (end == std::string::npos) return;  // the line is still being written
      m_scan = end;
      char* rest = nullptr;
      const int view = (int)strtol(out.c_str() + at + kView.size(), &rest, 10);
      if (rest == nullptr || *rest == ' ') continue;
      if (m_presses > 0) {
        ++m_answers;
        if (view == m_shown) --m_moves;
      }
      m_shown = view;
    }
  }

  std::string m_fifo;
  int m_view;
  long long m_due = 0, m_at = 0, m_pressedTime = 0;
  size_t m_scan = 0;
  int m_presses = 0, m_answers = 0, m_moves = 0, m_shown = -1;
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
