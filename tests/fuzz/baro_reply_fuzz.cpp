// Fuzzer of the barometer driver's readers of outside data: an accessory
// reply of any length and content for any of its requests, handed to the
// driver as the accessory-bus link returns it, and history blocks of any
// readings as the unit link loads them. Nothing is read outside the reply,
// the pressure stays a number and the graph's bars stay within what 16-bit
// readings give.
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "source/accessory/t_acc_comm.h"
#include "source/accessory/t_barometer.h"
#include "source/base/cmd_id.h"
#include "source/core/h_database.h"
#include "source/startup/t_gateway.h"
#include "tests/support/acc_mail.h"

namespace {

constexpr MBOX LINK = M_ACC_COMM;
constexpr MBOX ALARMS = M_NMEA;

void Drain(MBOX m) { TEST_vDrainAccessoryMail(m); }

bool Start() {
  TEST_vRouteAccessoryMail(LINK, ALARMS);
  T_BAROMETER_vStart();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_bReady = Start();
  (void)s_bReady;
  if (size < 2) return 0;
  const U8 kind = data[0] % 4;
  data += 1;
  size -= 1;
  if (kind == 3) {
    // A history block from the unit link: 26 readings (entries 0-25) or 24
    // (entries 1-24), then the window and the graph.
    U16 readings[BARO_HISTORY_ENTRIES] = {};
    memcpy(readings, data, size < sizeof readings ? size : sizeof readings);
    if ((data[0] & 1) != 0) {
      T_BAROMETER_vLoadSampleData(readings);
    } else {
      T_BAROMETER_vLoadTrendData(readings);
    }
    T_BAROMETER_vLoadCurrentTrend();
    T_BAROMETER_vTrendNextSample();
  } else {
    // A reply to the self-test read, a sample read or the history read.
    // A history whose newest reading is low is read again a second later:
    // the first register is kept at a valid reading for the history tag.
    auto* m = static_cast<MSG_SEND_2_ACCESSORY*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SEND_2_ACCESSORY)));
    m->header.Cmd = CMD_ID_SEND_2_ACCESSORY;
    m->pu8Receive = static_cast<U8*>(H_MEMORY_pvMalloc(size));
    memcpy(m->pu8Receive, data, size);
    if (kind == 2 && size >= 5) {
      m->pu8Receive[3] = 0x27;
      m->pu8Receive[4] = 0x10;
    }
    m->u32RxCount = (U32)size;
    m->pu8Transmit = m->pu8Receive;
    m->error = ERROR_NO_ERROR;
    m->private1 = kind == 0 ? BARO_TAG_SELF_TEST : kind == 1 ? BARO_TAG_SAMPLE : BARO_TAG_HISTORY;
    T_BAROMETER_vHandleMessage(m);
  }
  Drain(LINK);
  Drain(ALARMS);
  Drain(M_GATEWAY);
  Drain(M_BAROMETER);
  F32 ibar = 0.0f;
  if (H_DATABASE_bFetchFloat(FCID("IBAR"), &ibar) && !isfinite(ibar)) __builtin_trap();
  S32 bars[BARO_GRAPH_BARS];
  T_BAROMETER_vGraphBars(bars);
  for (S32 b : bars) {
    if (b < -65535 || b > 65535 + 50) __builtin_trap();
  }
  return 0;
}
