// The info window's weather texts, byte for byte: a city from its place
// record (full, without data, the id 511 of no city, winds of 15 mph and of
// no data) and a grid cell from its two weather words (weather type 7, the
// storm bit, lightning, roads), with the forecast icons the window finds
// by the "Forecast-Day n" and "Forecast-Night n" headings.
#include <string>
#include <vector>

#include "data/icons.h"
#include "tests/weather/view_rig.h"

namespace {

using Lines = std::vector<std::string>;

Lines Text(const SWX_WEATHER_FORMAT_STRUCT& w) {
  Lines out;
  for (U32 i = 0; i < w.u32LineCount; ++i) out.emplace_back(w.sWeatherInfo[i]);
  return out;
}

// A place record: location bytes 0-2, byte 4 the valid day, 5 and 6 the
// temperature and dew point, 7 the wind speed code, 8 the direction and
// visibility, 9 the sky and weather; then six forecast periods of three.
struct RECORD {
  U8 b[28] = {50, 0x40, 30};
  RECORD& set(int i, U8 v) {
    b[i] = v;
    return *this;
  }
};

// Forecast period k: temperature, then probability | kind << 3 | sky << 5,
// then speed | direction << 4 | storm << 7.
RECORD Full() {
  RECORD r;
  r.set(4, 3).set(5, 78).set(6, 65).set(7, 3).set(8, 1 | 2 << 3).set(9, 3 | 12 << 4);
  const U8 periods[6][3] = {
      {82, 4 | 0 << 3 | 2 << 5, 2 | 0 << 4},          // day 1: 40-50% rain
      {70, 0 | 1 << 3 | 1 << 5, 15 | 7 << 4},         // night 1: 0-5%, no icon, no wind data
      {85, 6 | 1 << 3 | 4 << 5, 4 | 4 << 4 | 0x80},   // day 2: mixed, T'Storm
      {68, 7 | 3 << 3 | 6 << 5, 0 | 2 << 4},          // night 2: no data, sky 6 outside the table
      {90, 2 | 2 << 3 | 5 << 5, 1 | 5 << 4},          // day 3: ice
      {72, 5 | 3 << 3 | 3 << 5, 6 | 6 << 4 | 0x80},   // night 3: snow
  };
  for (int k = 0; k < 6; ++k)
    for (int j = 0; j < 3; ++j) r.set(10 + 3 * k + j, periods[k][j]);
  return r;
}

#define DEG "\xBA"
const char* const kRecordLat = "Latitude: N 42" DEG "45.000'";
const char* const kRecordLon = "Longitude: W 130" DEG "00.000'";
const char* const kPointLat = "Latitude: N 30" DEG "30.000'";
const char* const kPointLon = "Longitude: W 081" DEG "15.000'";
const POSITION kPoint = {30.5, -81.25};

class WeatherInfoText : public weather_rig::WeatherView {
 protected:
  SWX_WEATHER_FORMAT_STRUCT w;
  Lines City(U16 id, const RECORD* r, U16 advisory) {
    T_SATWX_vFormatCityWeather(id, r != nullptr ? r->b : nullptr, advisory, kPoint, F_DD_MM_MMM, &w);
    return Text(w);
  }
  Lines Grid(U16 current, U16 advisory, bool valid = true) {
    T_SATWX_vFormatGridWeather(kPoint, current, advisory, valid ? TRUE : FALSE, F_DD_MM_MMM, &w);
    return Text(w);
  }
};

TEST_F(WeatherInfoText, FullCityWithForecastIcons) {
  const RECORD r = Full();
  const Lines expected = {
      "City:Atlanta, GA",
      "Alerts: Tornado Watch",
      "Current Conditions:",
      "    Thunderstorm",
      "    Temp: 78" DEG "F",
      "    Dew Point: 65" DEG "F",
      "    Wind: NE  15mph",
      "    Visibility: 2 miles or less",
      "    Partly Cloudy Skies",
      " ",
      "Forecast-Day 1",
      "    Temp: 82" DEG "F",
      "    Mostly Clear ",
      "    Precipitation: 40-50%",
      "    Wind: N  10mph",
      " ",
      "Forecast-Night 1",
      "    Temp: 70" DEG "F",
      "    Clear ",
      "    Precipitation: 0-5%",
      "    Wind: NW No Data",
      " ",
      "Forecast-Day 2",
      "    Temp: 85" DEG "F",
      "    Mostly Cloudy, T'Storm",
      "    Precipitation: 80-100%",
      "    Wind: S  20mph",
      " ",
      "Forecast-Night 2",
      "    Temp: 68" DEG "F",
      "    No Data ",
      "    Precipitation: No Data",
      "    Wind: E  0mph",
      " ",
      "Forecast-Day 3",
      "    Temp: 90" DEG "F",
      "    Cloudy ",
      "    Precipitation: 20%",
      "    Wind: SW  5mph",
      " ",
      "Forecast-Night 3",
      "    Temp: 72" DEG "F",
      "    Partly Cloudy, T'Storm",
      "    Precipitation: 60-70%",
      "    Wind: W  30mph",
      " ",
      kRecordLat,
      kRecordLon,
  };
  EXPECT_EQ(expected, City(7, &r, 0x0000));
  EXPECT_EQ(48u, w.u32LineCount);
  // Icons only where the probability is not 0-5%, by the kind's bits.
  const ICON* const day[3] = {&SWXfor_rain, &SWXfor_mix, &SWXfor_ice};
  const ICON* const night[3] = {nullptr, &SWXfor_snow, &SWXfor_snow};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(day[k], w.pForecastIconDay[k]);
    EXPECT_EQ(night[k], w.pForecastIconNight[k]);
  }
}

TEST_F(WeatherInfoText, CitiesWithoutWeather) {
  RECORD noData = Full();
  noData.set(4, 0x20);  // bits 0-4 clear
  struct {
    const char* what;
    U16 id;
    const RECORD* record;
    Lines expected;
  } const cases[] = {
      {"no data in the record", 7, &noData, {"City:Atlanta, GA", "No Weather Data Found", " ", kRecordLat, kRecordLon}},
      {"id 511: the message's point", 511, nullptr, {"City Not Specified", " ", kPointLat, kPointLon}},
      {"no record found", 9, nullptr, {"City Not Specified", " ", kPointLat, kPointLon}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, City(c.id, c.record, 0x2100));
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(nullptr, w.pForecastIconDay[k]);
      EXPECT_EQ(nullptr, w.pForecastIconNight[k]);
    }
  }
}

TEST_F(WeatherInfoText, GridAnswers) {
  struct {
    const char* what;
    U16 current, advisory;
    bool valid;
    Lines expected;
  } const cases[] = {
      {"type 7 with the storm bit", 0x0700, 0x2040, true,
       {"Alerts: ", "    Severe T'Storm Watch", "    Storm in Cell within 30 min", "Current Conditions: ",
        "No Weather Data Found", kPointLat, kPointLon}},
      {"lightning, hail, roads closed, wind level 3", 0x2C00 | 0x0001 | 0x0010 | 0x0040 | 0x4000,
       0x8000 | 0x03 | 0x30 | 0x0C | 0x40, true,
       {"Alerts: ", "    None", "    Storm in Cell within 30 min", "Current Conditions: ", "    Heavy Rain",
        "    Lightning reported", "    Wind: No Data", "    Visibility: Very Poor", "    Hail/Shear: Possible",
        "    Roads: Snow", "           Major Roads Closed", "30 Minute Forecast:", "    Snow", kPointLat,
        kPointLon}},
      {"plain", 0x0100, 0x8015, true,
       {"Alerts: ", "    None", "Current Conditions: ", "    Partly Cloudy", "    Wind: Moderate",
        "    Visibility: Patchy", "    Hail/Shear: None", "    Roads: Clear", "30 Minute Forecast:", "    Rain",
        kPointLat, kPointLon}},
      {"weather type 15 outside the table", 0x0F20, 0x8000, true,
       {"Alerts: ", "    None", "Current Conditions: ", "    No Data", "    Wind: None/Low", "    Visibility: Good",
        "    Hail/Shear: None", "    Roads: Flooded", "30 Minute Forecast:", "    No Precipitation", kPointLat,
        kPointLon}},
      {"not answered", 0x0100, 0x8001, false, {"No Weather Data Found", kPointLat, kPointLon}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, Grid(c.current, c.advisory, c.valid));
  }
}

}  // namespace
