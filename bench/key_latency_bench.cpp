// Keypad-to-screen latency of the built program on the real clock: the unit
// runs headless with frame tracing, MENU, cursor and EXIT presses are
// written into its keypad pipe 100 times, and each press is timed from the
// write to the first presented frame whose pixels changed. Baseline: the
// same 24-byte records through a named pipe to a reading thread, the floor
// of the device path. p50, p99 and max are reported as counters (ms).
// Zoom to the screen: ZOOM IN and ZOOM OUT on the chart view of the
// demonstration card, each pressed and let go as a tap (the chart steps its
// scale when the zoom key is let go) and timed from the release to the
// first changed frame (the image of the scale before, scaled) and, where the
// chart task draws the new scale, to the first frame after its "image
// complete" (the detailed image); beside the menu keys above as the
// baseline, the unit's own floor from key to frame.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "source/core/dd_key.h"
#include "tests/support/sd_card.h"
#include "tests/support/unit_session.h"

namespace {

void vReport(benchmark::State& state, std::vector<double> ms, int missed) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) { return ms[std::min(ms.size() - 1, (size_t)(q * (double)(ms.size() - 1) + 0.5))]; };
  state.counters["p50_ms"] = at(0.50);
  state.counters["p99_ms"] = at(0.99);
  state.counters["max_ms"] = ms.back();
  state.counters["missed"] = missed;
}

// Presses the key (with bTap, presses it and lets it go), times the key
// that acts, the press or the release of a tap, to the first changed frame
// (2 s when none came: missed), releases a held key; the time the key acted.
U64 u64PressTimedToFrame(benchmark::State& state, CUnitSession& unit, int slot, std::vector<double>* ms, int* missed,
                         bool bTap = false) {
  if (bTap) unit.Key(slot, 1);
  const U64 acted = CUnitSession::Now();
  unit.Key(slot, bTap ? 0 : 1);
  CUnitSession::FRAME frame{};
  if (unit.WaitForChangedFrame(acted, 2000, &frame)) {
    const double seconds = (double)(frame.presented_ns - acted) / 1e9;
    state.SetIterationTime(seconds);
    ms->push_back(seconds * 1000.0);
  } else {
    state.SetIterationTime(2.0);
    ++*missed;
  }
  if (!bTap) unit.Key(slot, 0);
  return acted;
}

void BM_KeyToPresentedFrame(benchmark::State& state) {
  CUnitSession unit;
  if (!unit.Start(TESSIX_BINARY) || !unit.StartSimulator()) {
    state.SkipWithError("the unit did not start");
    return;
  }
  usleep(1000000);
  const int sequence[] = {1 /* MENU */, 10 /* cursor south */, 9 /* cursor north */, 2 /* EXIT */};
  std::vector<double> ms;
  int missed = 0;
  size_t step = 0;
  for (auto _ : state) {
    const int slot = sequence[step++ % 4];
    u64PressTimedToFrame(state, unit, slot, &ms, &missed);
    usleep(150000);
  }
  vReport(state, ms, missed);
}
BENCHMARK(BM_KeyToPresentedFrame)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

// 20 presses: in from scale 17 to 12 and back out, twice; the way out finds
// the images of the way in still in the pool (the boat moved on a little:
// some are drawn again).
void BM_ZoomKeyToChartFrame(benchmark::State& state) {
  CUnitSession unit;
  if (!unit.Prepare()) {
    state.SkipWithError("no session folders");
    return;
  }
  const std::string card = unit.Folder() + "/card";
  if (system((std::string(TESSIX_CHARTCARD_GEN) + " --demo " + card + " >/dev/null 2>&1").c_str()) != 0) {
    state.SkipWithError("no demonstration card");
    return;
  }
  TEST_vInsertCard(unit.Folder() + "/root", card);
  if (!unit.Start(TESSIX_BINARY) || !unit.StartSimulator() || !unit.StepViewTo(28) ||
      !unit.WaitForLine("CHART: pane 0 image complete, scale 17,", 60000)) {
    state.SkipWithError("no chart view");
    return;
  }
  usleep(1000000);
  std::vector<double> first, detailed;
  int missed = 0, scale = 17, step = 0;
  for (auto _ : state) {
    const bool in = (step++ / 5) % 2 == 0;
    scale += in ? -1 : 1;
    const std::string complete = "CHART: pane 0 image complete, scale " + std::to_string(scale) + ",";
    const size_t before = unit.Output().size();
    const U64 pressed =
        u64PressTimedToFrame(state, unit, in ? DD_SLOT_ZOOM_IN : DD_SLOT_ZOOM_OUT, &first, &missed, true);
    CUnitSession::FRAME frame{};
    // The detailed image, when the chart task draws one for the scale.
    if (unit.WaitForLine(complete, 1500, before)) {
      const U64 drawn = CUnitSession::Now();
      if (unit.WaitForChangedFrame(drawn, 2000, &frame)) detailed.push_back((double)(frame.presented_ns - pressed) / 1e6);
    }
    usleep(300000);
  }
  vReport(state, first, missed);
  if (!detailed.empty()) {
    std::sort(detailed.begin(), detailed.end());
    state.counters["detailed_p50_ms"] = detailed[detailed.size() / 2];
    state.counters["detailed_max_ms"] = detailed.back();
    state.counters["detailed_n"] = (double)detailed.size();
  }
}
BENCHMARK(BM_ZoomKeyToChartFrame)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PipeRecordToReader(benchmark::State& state) {
  char templ[] = "/tmp/tessix_pipe_XXXXXX";
  const std::string dir = mkdtemp(templ);
  const std::string fifo = dir + "/event0";
  mkfifo(fifo.c_str(), 0600);
  const int rd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  const int wr = open(fifo.c_str(), O_WRONLY);
  fcntl(rd, F_SETFL, 0);
  std::atomic<U64> received{0};
  std::thread reader([&] {
    char record[48];
    while (read(rd, record, sizeof record) > 0) received.store(CUnitSession::Now(), std::memory_order_release);
  });
  std::vector<double> ms;
  const char record[48] = {};
  for (auto _ : state) {
    const U64 before = received.load(std::memory_order_acquire);
    const U64 sent = CUnitSession::Now();
    if (write(wr, record, sizeof record) != (ssize_t)sizeof record) break;
    while (received.load(std::memory_order_acquire) == before) {
    }
    const double seconds = (double)(received.load() - sent) / 1e9;
    state.SetIterationTime(seconds);
    ms.push_back(seconds * 1000.0);
  }
  close(wr);
  reader.join();
  close(rd);
  unlink(fifo.c_str());
  rmdir(dir.c_str());
  vReport(state, ms, 0);
}
BENCHMARK(BM_PipeRecordToReader)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
