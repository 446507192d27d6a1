// Fuzzer of the sentence parser on sentences from other units: any text
// (terminated, as the network message layer delivers it) parsed as a
// sentence of the network GPS port.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "source/serial/t_nmea.h"
#include "tests/fuzz/nmea_fuzz_setup.h"

namespace {

NMEA_PORT_INFO* pSetUp() { return NMEA_FUZZ_pSetUp(ID_NETWORK_GPS); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static NMEA_PORT_INFO* s_port = pSetUp();
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  T_NMEA_vParseSentence(text.data(), s_port);
  s_port->bChannelIsAIS = FALSE;  // an AIS sentence would end the parsing of every later one
  return 0;
}
