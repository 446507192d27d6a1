// Fuzzer of the NMEA 2000 intake: the input is a run of datagrams (a length
// byte, then that many times four bytes, the last ones completed with the
// tags and a right CRC when the input asks), checked and filed through the
// registry into the value store as the broadcast task does. Afterwards every
// type's list stays within its cap and every shown value is readable.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "source/core/h_database.h"
#include "source/nmea2k/datamgr.h"
#include "source/nmea2k/n2k_packet.h"
#include "source/nmea2k/nmea2ksource.h"
#include "source/nmea2k/t_ethbcast.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_bSetUp = (H_DATABASE_vInit(), true);
  (void)s_bSetUp;
  (void)NMEA2kSource_bSetUp();
  size_t at = 0;
  while (at + 2 <= size) {
    const size_t words = data[at] % 40;
    const bool frame = (data[at + 1] & 1) != 0;
    at += 2;
    const size_t length = words * 4;
    std::vector<U8> p(length, 0);
    const size_t take = length < size - at ? length : size - at;
    if (take > 0) memcpy(p.data(), data + at, take);
    at += take;
    if (frame && length >= 16) {
      N2K_vPut32(p.data(), N2K_START_TAG);
      N2K_vPut32(p.data() + length - 4, N2K_END_TAG);
      if (length >= 96) {
        N2K_vPut16(p.data() + 6, N2K_PACKET_LEN);
        p[8] = 1;
      }
      N2K_vPut16(p.data() + 4, N2K_u16Crc(p.data(), length));
    }
    if (!p.empty()) (void)T_ETHBCAST_bHandleDatagram(p.data(), p.size());
  }
  for (U32 t = 0; t < e_NMEA2kSourceMAX; ++t)
    if (NMEA2kSource_u32GetSourceCount((E_SOURCE_TYPE)t) > N2K_MAX_SOURCES_PER_TYPE) __builtin_trap();
  for (U32 id = 1; id < (U32)DI_MAX; ++id) {
    DB_DATA_TYPE v;
    (void)DataMgr_bGetData(id, &v, nullptr);
  }
  return 0;
}
