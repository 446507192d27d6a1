// Fuzzer of the info window's weather fill over arbitrary rows and row
// counts: the window keeps at most its 286 lines and attaches icons only to
// lines it has.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <memory>

#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/navoverlay/t_nav_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool s_bInit = [] {
    H_DATABASE_vInit();
    return true;
  }();
  (void)s_bInit;
  static const DB_TEXT_RECORD kTitle = nullptr;
  auto weather = std::make_unique<SWX_WEATHER_FORMAT_STRUCT>();
  memset(weather.get(), 0, sizeof *weather);
  if (size >= 4) memcpy(&weather->u32LineCount, data, 4);
  // The rows: the input after the count, repeated to fill them.
  if (size > 4) {
    char* rows = &weather->sWeatherInfo[0][0];
    for (size_t i = 0; i < sizeof weather->sWeatherInfo; ++i) rows[i] = (char)data[4 + i % (size - 4)];
  }
  NAVOVERLAY_INFO_vSetup(FALSE, FALSE);
  T_NAV_INFO_vFillWeather(weather.get(), kTitle);
  const NAV_INFO_SNAPSHOT s = T_NAV_INFO_Snapshot();
  if (s.lines.size() > NAV_INFO_MAX_LINES) abort();
  for (int d = 0; d < 3; ++d)
    if (s.u8IconDayLine[d] > s.lines.size() || s.u8IconNightLine[d] > s.lines.size()) abort();
  if (s.bRetrievingData) abort();
  NAVOVERLAY_INFO_vReset(0);
  return 0;
}
