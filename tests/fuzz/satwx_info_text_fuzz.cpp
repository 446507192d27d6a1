// Fuzzer of the info window's weather texts: any 28-byte place record with
// any place id and advisory word, and any pair of weather words with either
// validity. Every line ends within its 44 bytes at most 43 characters long,
// the line count stays within the record, and each table lookup stays
// inside its table (the sanitizers see a read past one).
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "source/common/u_convert.h"
#include "source/core/h_database.h"
#include "source/weather/t_satwx.h"

namespace {

bool Start() {
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  return true;
}

void Check(const SWX_WEATHER_FORMAT_STRUCT& w) {
  if (w.u32LineCount > SWX_WEATHER_ROWS) abort();
  for (U32 i = 0; i < w.u32LineCount; ++i) {
    if (strnlen(w.sWeatherInfo[i], sizeof w.sWeatherInfo[i]) > 43) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_bReady = Start();
  (void)s_bReady;
  if (size < 28 + 8) return 0;
  U8 record[28];
  memcpy(record, data, sizeof record);
  const U16 id = (U16)(data[28] | data[29] << 8);
  const U16 current = (U16)(data[30] | data[31] << 8);
  const U16 advisory = (U16)(data[32] | data[33] << 8);
  const NAV_FORMAT_ENUM format = (NAV_FORMAT_ENUM)(F_DD_DDDDD + data[34] % 3);
  const POSITION pos = {(double)(S8)data[35] * 0.7, (double)(S8)data[35] * 1.4};
  SWX_WEATHER_FORMAT_STRUCT w;
  T_SATWX_vFormatCityWeather(id, (data[34] & 0x80) ? nullptr : record, advisory, pos, format, &w);
  Check(w);
  T_SATWX_vFormatGridWeather(pos, current, advisory, (data[34] & 0x40) ? TRUE : FALSE, format, &w);
  Check(w);
  return 0;
}
