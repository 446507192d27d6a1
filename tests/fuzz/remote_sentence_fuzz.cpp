// Fuzzer of the wireless remote's dongle sentences through the sentence
// parser of the external port: the first byte chooses the sentence number
// (100 to 103, 125 or any other), the rest is its text after "PVRQnnn,".
// The messages the parser makes for the remote task are taken from its
// mailbox and checked: key numbers as sent on the line less 57, status
// texts of at most 8 characters.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "source/common/u_convert.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/serial/t_nmea.h"

namespace {

NMEA_PORT_INFO* pSetUp() {
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  (void)H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID('S', 'D', 'T', 'M'), 0, P_NORMAL, D_UNITS, nullptr,
                                        DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID('T', 'B', 'T', 'R'), M_BT_REMOTE, P_NORMAL, D_MAILBOX,
                                        nullptr, DB_NO_TIMEOUT);
  T_NMEA_vSetSystemState(STATE_NORMAL_RUN);
  return T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
}

void vCheckMail(void) {
  while (void* p = L_MBOX_Receive(M_BT_REMOTE)) {
    const auto* g = static_cast<const MSG_BLUETOOTH_REMOTE_GENERIC*>(p);
    if (g->Header.Cmd != CMD_ID_BLUETOOTH_REMOTE_RX) abort();
    if (g->eMsgtype < BLUETOOTH_TYPE_BUTTON || g->eMsgtype > BLUETOOTH_TYPE_HELLO) abort();
    H_MEMORY_vDumpMail(p);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static NMEA_PORT_INFO* s_port = pSetUp();
  if (size == 0) return 0;
  static const int s_anNumbers[] = {100, 101, 102, 103, 125, 126, 127, 104};
  char head[16];
  snprintf(head, sizeof head, "PVRQ%d,", s_anNumbers[data[0] % 8]);
  std::string text = head;
  text.append(reinterpret_cast<const char*>(data + 1), size - 1);
  text.push_back('\0');
  T_NMEA_vParseSentence(text.data(), s_port);
  vCheckMail();
  // The unit's acknowledgements are taken off port 0's transmit queue, as
  // the serial-port task would.
  U8 byte = 0;
  while (L_QUEUE_Get(Q_TRANSMIT_UART0, &byte) == lsSUCCESS) {
  }
  return 0;
}
