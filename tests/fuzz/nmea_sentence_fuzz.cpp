// Fuzzer of the sentence parser on sentences from other units: any text
// (terminated, as the network message layer delivers it) parsed as a
// sentence of the network GPS port.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "source/common/u_convert.h"
#include "source/core/h_database.h"
#include "source/serial/t_nmea.h"

namespace {

NMEA_PORT_INFO* pSetUp() {
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  (void)H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID('S', 'D', 'T', 'M'), 0, P_NORMAL, D_UNITS, nullptr,
                                        DB_NO_TIMEOUT);
  T_NMEA_vSetSystemState(STATE_NORMAL_RUN);
  return T_NMEA_pInitPortInfo(ID_NETWORK_GPS);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static NMEA_PORT_INFO* s_port = pSetUp();
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  T_NMEA_vParseSentence(text.data(), s_port);
  s_port->bChannelIsAIS = FALSE;  // an AIS sentence would end the parsing of every later one
  return 0;
}
