// Fuzzer of the satellite tables kept per constellation: the input is read
// as a run of GSA and GSV sentences of any talker (message counts and
// numbers, satellites, signal and system ids all taken from the input),
// parsed as sentences of the external GPS port. After each sentence the 20
// satellite slots hold only whole satellites or nothing.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "source/serial/t_nmea.h"
#include "tests/fuzz/nmea_fuzz_setup.h"

namespace {

NMEA_PORT_INFO* pSetUp() { return NMEA_FUZZ_pSetUp(ID_EXTERNAL_GPS); }

class Input {
 public:
  Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool bMore() const { return m_at < m_size; }
  unsigned Next() { return m_at < m_size ? m_data[m_at++] : 0u; }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
};

// A field: a number, or empty when the byte says so.
std::string Field(unsigned byte, unsigned range) {
  if (byte == 0xFF) return "";
  return std::to_string(byte % range);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static NMEA_PORT_INFO* s_port = pSetUp();
  static const char* const talkers[] = {"GP", "GL", "GA", "GB", "BD", "GQ", "GN", "QZ"};
  T_NMEA_vClearSkyView(s_port);
  Input in(data, size);
  while (in.bMore()) {
    const unsigned head = in.Next();
    std::string text = talkers[(head >> 1) % 8];
    if ((head & 1) != 0) {
      text += "GSA,A," + Field(in.Next(), 4);
      for (int i = 0; i < 12; ++i) text += "," + Field(in.Next(), 300);
      text += ",1.0,0.6,0.8";
      if ((head & 0x80) != 0) text += "," + Field(in.Next(), 8);
    } else {
      const unsigned total = in.Next() % 12, number = in.Next() % 12;
      text += "GSV," + std::to_string(total) + "," + std::to_string(number) + "," + Field(in.Next(), 60);
      const unsigned sats = in.Next() % 5;
      for (unsigned k = 0; k < sats; ++k) {
        text += "," + Field(in.Next(), 260) + "," + Field(in.Next(), 95) + "," + Field(in.Next() * 2, 365) + "," +
                Field(in.Next(), 105);
      }
      if ((head & 0x80) != 0) text += "," + Field(in.Next(), 12);
    }
    char sum[8];
    snprintf(sum, sizeof sum, "*%02X", T_NMEA_u8Checksum(text.c_str()));
    text += sum;
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    T_NMEA_vParseSentence(buffer.data(), s_port);
    for (int slot = 0; slot < 20; ++slot) {
      U32 v = 0;
      if (!H_DATABASE_bFetchU32(T_NMEA_fcidSatelliteKey(slot), &v) || v == 0) continue;
      // A satellite: its number, elevation 0-90, azimuth 0-359, SNR 0-99.
      if ((v & 0xFF) == 0 || ((v >> 8) & 0x7F) > 90 || ((v >> 15) & 0x1FF) > 359 || ((v >> 24) & 0x7F) > 99) {
        __builtin_trap();
      }
    }
  }
  return 0;
}
