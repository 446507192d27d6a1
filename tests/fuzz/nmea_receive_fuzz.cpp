// Fuzzer of a serial port of the NMEA task: raw bytes (text sentences, UBX
// and SiRF binary frames, anything) through the receive state machine of
// the external GPS port and on into the sentence parsers and the settings
// database. Every frame stays inside the port's 150-byte buffer.
#include <stddef.h>
#include <stdint.h>

#include <time.h>

#include <thread>

#include "source/common/u_convert.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/platform/platform.h"
#include "source/serial/t_nmea.h"

namespace {

NMEA_PORT_INFO* pSetUp() {
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  (void)H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID('S', 'D', 'T', 'M'), 0, P_NORMAL, D_UNITS, nullptr,
                                        DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingBoolean(MAKE_FOURCHARID('S', 'A', 'I', 'S'), TRUE, P_NORMAL, D_UNITS, nullptr,
                                            DB_NO_TIMEOUT);
  T_NMEA_vSetSystemState(STATE_NORMAL_RUN);
  // The serial-port task's part: port 0's transmit queue is emptied as it
  // fills. A receiver's set-up is longer than the queue, and the task's
  // transmit waits for room.
  std::thread([] {
    for (;;) {
      U8 byte = 0;
      (void)L_QUEUE_GetWait(Q_TRANSMIT_UART0, &byte);
    }
  }).detach();
  // The pauses between a receiver's set-up commands pass on a clock that
  // runs five hundred times faster than real time.
  PLATFORM_vTestClockEnable(1000000000ull, 1767225600);
  std::thread([] {
    for (;;) {
      PLATFORM_vTestClockAdvanceMs(100);
      struct timespec pause = {0, 200000};
      nanosleep(&pause, nullptr);
    }
  }).detach();
  return T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static NMEA_PORT_INFO* s_port = pSetUp();
  // The first byte picks the receiver kind (u-blox frames compute course).
  if (size == 0) return 0;
  (void)T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
  s_port->eGPSType = (GPS_TYPE)(data[0] % 6);
  for (size_t i = 1; i < size; ++i) {
    T_NMEA_vReceiveEntry(s_port, data[i]);
  }
  return 0;
}
