// The weather of one point in words for the navigation info window: the
// text of a city from its place record and of a grid cell from its two
// weather words, each line at most 43 characters.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "data/icons.h"
#include "source/accessory/acc_text.h"
#include "source/core/h_database.h"
#include "source/navcalc/u_nav.h"
#include "source/navoverlay/t_nav_info.h"
#include "source/weather/t_satwx_data.h"
#include "source/weather/t_satwx_local.h"
#include "source/weather/u_satwx.h"

namespace {

using TEXT_RECORD = const char* const*;

// Each record holds one text per language and is indexed by the language number, just as pcEntry
// and the format calls index it with lang.
ACC_TEXT_RECORD(SWX_Clear, "Clear");
ACC_TEXT_RECORD(SWX_Haze, "Haze");
ACC_TEXT_RECORD(SWX_Fog, "Fog");
ACC_TEXT_RECORD(SWX_Drizzle_Mist, "Drizzle/Mist");
ACC_TEXT_RECORD(SWX_Rain, "Rain");
ACC_TEXT_RECORD(SWX_Hail, "Hail");
ACC_TEXT_RECORD(SWX_Heavy_Rain, "Heavy Rain");
ACC_TEXT_RECORD(SWX_Freezing_Rain, "Freezing Rain");
ACC_TEXT_RECORD(SWX_Snow, "Snow");
ACC_TEXT_RECORD(SWX_Heavy_Snow_Fall, "Heavy Snow");
ACC_TEXT_RECORD(SWX_Dust_Sand, "Dust/Sand");
ACC_TEXT_RECORD(SWX_Smoke_Ash, "Smoke/Ash");
ACC_TEXT_RECORD(SWX_Thunderstorm, "Thunderstorm");
ACC_TEXT_RECORD(SWX_Tornado_Funnel_Cloud, "Tornado Funnel Cloud");
ACC_TEXT_RECORD(SWX_Not_Used, "Not Used");
ACC_TEXT_RECORD(SWX_No_Data, "No Data");
ACC_TEXT_RECORD(SWX_N, "N");
ACC_TEXT_RECORD(SWX_NE, "NE");
ACC_TEXT_RECORD(SWX_E, "E");
ACC_TEXT_RECORD(SWX_SE, "SE");
ACC_TEXT_RECORD(SWX_S, "S");
ACC_TEXT_RECORD(SWX_SW, "SW");
ACC_TEXT_RECORD(SWX_W, "W");
ACC_TEXT_RECORD(SWX_NW, "NW");
ACC_TEXT_RECORD(SWX_More_Than_2_Miles, "more than 2 miles");
ACC_TEXT_RECORD(SWX_2_Miles_Or_Less, "2 miles or less");
ACC_TEXT_RECORD(SWX_1_Mile_Or_Less, "1 mile or less");
ACC_TEXT_RECORD(SWX_Mostly_Clear, "Mostly Clear");
ACC_TEXT_RECORD(SWX_Partly_Cloudy, "Partly Cloudy");
ACC_TEXT_RECORD(SWX_Mostly_Cloudy, "Mostly Cloudy");
ACC_TEXT_RECORD(SWX_Cloudy, "Cloudy");
ACC_TEXT_RECORD(SWX_Pop_0_5, "0-5%");
ACC_TEXT_RECORD(SWX_Pop_10, "10%");
ACC_TEXT_RECORD(SWX_Pop_20, "20%");
ACC_TEXT_RECORD(SWX_Pop_30, "30%");
ACC_TEXT_RECORD(SWX_Pop_40_50, "40-50%");
ACC_TEXT_RECORD(SWX_Pop_60_70, "60-70%");
ACC_TEXT_RECORD(SWX_Pop_80_100, "80-100%");
ACC_TEXT_RECORD(SWX_Moderate_Rain, "Moderate Rain");
ACC_TEXT_RECORD(SWX_Light_Rain, "Light Rain");
ACC_TEXT_RECORD(SWX_Heavy_Fog, "Heavy Fog");
ACC_TEXT_RECORD(SWX_Heavy_Frz_Rain_Ice, "Heavy Frz Rain/Ice");
ACC_TEXT_RECORD(SWX_None_Low, "None/Low");
ACC_TEXT_RECORD(SWX_Moderate, "Moderate");
ACC_TEXT_RECORD(SWX_Heavy_Dangerous, "Heavy/Dangerous");
ACC_TEXT_RECORD(SWX_Good, "Good");
ACC_TEXT_RECORD(SWX_Patchy, "Patchy");
ACC_TEXT_RECORD(SWX_Marginal, "Marginal");
ACC_TEXT_RECORD(SWX_Very_Poor, "Very Poor");
ACC_TEXT_RECORD(SWX_Flooded, "Flooded");
ACC_TEXT_RECORD(SWX_Slippery, "Slippery");
ACC_TEXT_RECORD(SWX_Patchy_Ice, "Patchy Ice");
ACC_TEXT_RECORD(SWX_Ice, "Ice");
ACC_TEXT_RECORD(SWX_No_Precipitation, "No Precipitation");
ACC_TEXT_RECORD(SWX_Mixed, "Mixed");

ACC_TEXT_RECORD(SWX_City, "City");
ACC_TEXT_RECORD(SWX_Alerts, "Alerts");
ACC_TEXT_RECORD(SWX_Current_Conditions, "Current Conditions");
ACC_TEXT_RECORD(SWX_Temp, "Temp");
ACC_TEXT_RECORD(SWX_Dew_Point, "Dew Point");
ACC_TEXT_RECORD(SWX_Wind, "Wind");
ACC_TEXT_RECORD(SWX_Visibility, "Visibility");
ACC_TEXT_RECORD(SWX_Skies, "Skies");
ACC_TEXT_RECORD(SWX_Forecast_Day, "Forecast-Day");
ACC_TEXT_RECORD(SWX_Forecast_Night, "Forecast-Night");
ACC_TEXT_RECORD(SWX_Chance_Of_Thunderstorm, ", T'Storm");
ACC_TEXT_RECORD(SWX_Precipitation, "Precipitation");
ACC_TEXT_RECORD(SWX_No_Data_Found, "No Weather Data Found");
ACC_TEXT_RECORD(SWX_City_Not_Specified, "City Not Specified");
ACC_TEXT_RECORD(SWX_Storm_30_Min, "Storm in Cell within 30 min");
ACC_TEXT_RECORD(SWX_Lightning_Reported, "Lightning reported");
ACC_TEXT_RECORD(SWX_Hail_Shear, "Hail/Shear");
ACC_TEXT_RECORD(SWX_Possible, "Possible");
ACC_TEXT_RECORD(SWX_None_Text, "None");
ACC_TEXT_RECORD(SWX_Roads, "Roads");
ACC_TEXT_RECORD(SWX_Major_Roads_Closed, "Major Roads Closed");
ACC_TEXT_RECORD(SWX_Thirty_Min_Forecast, "30 Minute Forecast");
ACC_TEXT_RECORD(Degrees_F, "\xBA" "F");
ACC_TEXT_RECORD(mph_LC, "mph");
ACC_TEXT_RECORD(Latitude, "Latitude");
ACC_TEXT_RECORD(Longitude, "Longitude");
ACC_TEXT_RECORD(City_Weather_Data, "City Weather Data");
ACC_TEXT_RECORD(Grid_Data, "Grid Data");

// Texts in the order of the 4-bit city weather code taken from the high nibble of record byte 9;
// all 16 codes have an entry.
const TEXT_RECORD s_aSatWx_CityWeather[] = {
    SWX_Clear,  SWX_Haze,           SWX_Fog,       SWX_Drizzle_Mist, SWX_Rain,     SWX_Hail,
    SWX_Heavy_Rain, SWX_Freezing_Rain, SWX_Snow,  SWX_Heavy_Snow_Fall, SWX_Dust_Sand, SWX_Smoke_Ash,
    SWX_Thunderstorm, SWX_Tornado_Funnel_Cloud, SWX_Not_Used, SWX_No_Data};
const TEXT_RECORD s_aSatWx_CityWindDirection[] = {SWX_N, SWX_NE, SWX_E, SWX_SE, SWX_S, SWX_SW, SWX_W, SWX_NW};
// Visibility comes from bits 3 and 4 of record byte 8, and code 0 means No Data.
const TEXT_RECORD s_aSatWx_CityVisibility[] = {SWX_No_Data, SWX_More_Than_2_Miles, SWX_2_Miles_Or_Less,
                                               SWX_1_Mile_Or_Less};
// Sky comes from three bits, so codes 6 and 7 fall past the end and show No Data through pcEntry.
const TEXT_RECORD s_aSatWx_CitySky[] = {SWX_No_Data, SWX_Clear, SWX_Mostly_Clear, SWX_Partly_Cloudy,
                                        SWX_Mostly_Cloudy, SWX_Cloudy};
// Chance of precipitation comes from the low three bits of a forecast's second byte; code 0 also
// means no precipitation icon is set.
const TEXT_RECORD s_aSatWx_ProbabilityOfPrecipitation[] = {SWX_Pop_0_5,  SWX_Pop_10,    SWX_Pop_20,
                                                           SWX_Pop_30,   SWX_Pop_40_50, SWX_Pop_60_70,
                                                           SWX_Pop_80_100, SWX_No_Data};
// Grid weather type, from bits 8 to 11 of the current word. Type 7 stops the conditions before
// this table is read, and code 15, past its end, shows No Data.
const TEXT_RECORD s_aSatWx_CurrentWeather[] = {
    SWX_Clear,      SWX_Partly_Cloudy, SWX_Cloudy,    SWX_Fog,       SWX_Moderate_Rain,
    SWX_Freezing_Rain, SWX_Snow,       SWX_No_Data,   SWX_No_Data,   SWX_Mostly_Cloudy,
    SWX_Light_Rain, SWX_Heavy_Fog,     SWX_Heavy_Rain, SWX_Heavy_Frz_Rain_Ice, SWX_Heavy_Snow_Fall};
// Wind comes from the low two bits of the advisory word; code 3 shows No Data.
const TEXT_RECORD s_aSatWx_CurrentWinds[] = {SWX_None_Low, SWX_Moderate, SWX_Heavy_Dangerous};
const TEXT_RECORD s_aSatWx_CurrentVisibility[] = {SWX_Good, SWX_Patchy, SWX_Marginal, SWX_Very_Poor};
// Road conditions are indexed by the 3-bit code built in T_SATWX_vFormatGridWeather.
const TEXT_RECORD s_aSatWx_CurrentRoadConditions[] = {SWX_Clear, SWX_Flooded, SWX_Slippery, SWX_No_Data,
                                                      SWX_Patchy_Ice, SWX_Ice, SWX_Snow, SWX_Heavy_Snow_Fall};
const TEXT_RECORD s_aSatWx_30MinuteForecast[] = {SWX_No_Precipitation, SWX_Rain, SWX_Mixed, SWX_Snow};
// Indexed by bits 3 and 4 of a forecast's second byte; all four codes have an icon.
const ICON* const s_aSatWx_CityForecastPrecipitationIcon[] = {&SWXfor_rain, &SWXfor_mix, &SWXfor_ice,
                                                              &SWXfor_snow};

const char* const s_paSatWxCityNames[] = {
#include "source/weather/satwx_city_names.inc"
};
// Every place ID below SATWX_PLACES therefore has a name.
static_assert(sizeof s_paSatWxCityNames / sizeof s_paSatWxCityNames[0] == SATWX_PLACES);

// A place ID of 511 is handled like an out-of-range one: no city is named. LINE is one line
// record, 43 characters plus the terminator.
constexpr U16 NO_CITY = 511;
constexpr size_t LINE = 44;

// A table's text; codes past its end (which the receiver's bits can reach)
// show "No Data".
template <size_t N>
const char* pcEntry(const TEXT_RECORD (&table)[N], U32 code, U32 lang) {
  return code < N ? table[code][lang] : SWX_No_Data[lang];
}

// Builds the lines of one text.
class LINES {
 public:
  // Zeroes the whole output, so the line count starts at 0, unused lines are empty, and forecast
  // icon slots that are not set later stay zero.
  LINES(SWX_WEATHER_FORMAT_STRUCT* p, U32 lang) : m_p(p), m_lang(lang) { memset(p, 0, sizeof *p); }
  // A line formatted into 44 characters (cut at 43); false when the record
  // is full.
  __attribute__((format(printf, 2, 3))) bool Add(const char* fmt, ...) {
    // Callers ignore the false result, so lines past SWX_WEATHER_ROWS are dropped without notice.
    if (m_p->u32LineCount >= SWX_WEATHER_ROWS) return false;
    char acScratch[LINE];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(acScratch, sizeof acScratch, fmt, ap);
    va_end(ap);
    memcpy(m_p->sWeatherInfo[m_p->u32LineCount++], acScratch, LINE);
    return true;
  }
  // Text appended to the last line, still within 43 characters.
  __attribute__((format(printf, 2, 3))) void Append(const char* fmt, ...) {
    if (m_p->u32LineCount == 0) return;
    char* pLine = m_p->sWeatherInfo[m_p->u32LineCount - 1];
    // The room left is LINE - used: a 12-character line takes 31 more characters. A line already
    // 43 long has room only for the terminator, so nothing is added.
    const size_t used = strnlen(pLine, LINE - 1);
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(pLine + used, LINE - used, fmt, ap);
    va_end(ap);
  }
  U32 lang() const { return m_lang; }
  SWX_WEATHER_FORMAT_STRUCT* out() { return m_p; }

 private:
  SWX_WEATHER_FORMAT_STRUCT* m_p;
  U32 m_lang;
};

// The user's position format from the database; a failed fetch leaves it as 0.
NAV_FORMAT_ENUM ePositionFormat(void) {
  U32 u32 = 0;
  (void)H_DATABASE_bFetchU32(FCID("SIPF"), &u32);
  return (NAV_FORMAT_ENUM)u32;
}

// Adds the latitude and longitude lines, each formatted in the given format and in the builder's
// language.
void vPositionLines(LINES& l, NAV_FORMAT_ENUM eFormat, const POSITION& pos) {
  char acLat[NAV_POSITION_TEXT_SIZE] = "", acLon[NAV_POSITION_TEXT_SIZE] = "";
  U_NAV_vFormatPosition(D_POSITION_LAT, pos.lat, acLat, eFormat, l.lang(), IPS_SPACE);
  U_NAV_vFormatPosition(D_POSITION_LON, pos.lon, acLon, eFormat, l.lang(), IPS_SPACE);
  l.Add("%s: %s", Latitude[l.lang()], acLat);
  l.Add("%s: %s", Longitude[l.lang()], acLon);
}

// Wind: the direction, then the speed in steps of 5 mph or "No Data" for 15.
void vWindLine(LINES& l, U8 u8Direction, U8 u8Speed) {
  const U32 n = l.lang();
  l.Add("    %s: %s ", SWX_Wind[n], pcEntry(s_aSatWx_CityWindDirection, u8Direction & 7u, n));
  // Only the low nibble of u8Speed is the speed, so callers may pass a byte whose high bits hold
  // other fields. A nibble of 3 shows 15 mph.
  if ((u8Speed & 0x0F) == 15) {
    l.Append("%s", SWX_No_Data[n]);
  } else {
    l.Append(" %d%s", (int)(u8Speed & 0x0F) * 5, mph_LC[n]);
  }
}

}  // namespace

// Fills pOut for a city. With a record it adds the place lines; otherwise it adds a single
// not-specified line. A blank line and the position follow in both cases.
void T_SATWX_vFormatCityWeather(U16 u16PlaceID, const U8* pu8Record, U16 u16AdvisoryData, POSITION posPoint,
                                NAV_FORMAT_ENUM ePositionFormat, SWX_WEATHER_FORMAT_STRUCT* pOut) {
  LINES l(pOut, satwx::u32Language());
  const U32 n = l.lang();
  POSITION pos = posPoint;
  // With a record, pos is replaced by the location the record holds; otherwise the message's point
  // stays.
  if (u16PlaceID == NO_CITY || u16PlaceID >= SATWX_PLACES || pu8Record == nullptr) {
    // No place record: the position lines give the message's point.
    l.Add("%s", SWX_City_Not_Specified[n]);
  } else {
    const U8* r = pu8Record;
    U_SATWX_vConvertLocation(r, &pos);
    l.Add("%s:%s", SWX_City[n], s_paSatWxCityNames[u16PlaceID]);
    // The low five bits of byte 4 being zero means the record carries no weather, which gives a
    // single No Weather Data Found line.
    if ((r[4] & 0x1F) == 0) {
      l.Add("%s", SWX_No_Data_Found[n]);
    } else {
      // The advisory code is the high byte of u16AdvisoryData.
      l.Add("%s: %s", SWX_Alerts[n], T_SATWX_pGetAdvisoryText(u16AdvisoryData >> 8));
      l.Add("%s:", SWX_Current_Conditions[n]);
      l.Add("    %s", pcEntry(s_aSatWx_CityWeather, r[9] >> 4, n));
      l.Add("    %s: %d%s", SWX_Temp[n], (int)r[5], Degrees_F[n]);
      l.Add("    %s: %d%s", SWX_Dew_Point[n], (int)r[6], Degrees_F[n]);
      // Current wind: the direction is in the low three bits of byte 8 and the speed in the low
      // nibble of byte 7.
      vWindLine(l, r[8] & 7u, r[7]);
      l.Add("    %s: %s", SWX_Visibility[n], pcEntry(s_aSatWx_CityVisibility, (r[8] >> 3) & 3u, n));
      l.Add("    %s %s", pcEntry(s_aSatWx_CitySky, r[9] & 7u, n), SWX_Skies[n]);
      // Six forecast blocks of three bytes start at byte 10, day before night. Day 2 night starts
      // at 10 + 3 * (2 * 1 + 1) = 19, and day 3 night ends at byte 27.
      for (int day = 1; day <= 3; ++day) {
        for (int night = 0; night < 2; ++night) {
          const U8* f = r + 10 + 3 * (2 * (day - 1) + night);
          l.Add(" ");
          // The window finds its icons by these headings, in English
          // whatever the language.
          l.Add("%s %d", night ? SWX_Forecast_Night[0] : SWX_Forecast_Day[0], day);
          l.Add("    %s: %d%s", SWX_Temp[n], (int)f[0], Degrees_F[n]);
          // Sky is the top three bits of the second byte. Bit 7 of the third byte adds the
          // thunderstorm text; otherwise a space is added.
          l.Add("    %s%s", pcEntry(s_aSatWx_CitySky, (f[1] >> 5) & 7u, n),
                (f[2] & 0x80) ? SWX_Chance_Of_Thunderstorm[n] : " ");
          const U32 pop = f[1] & 7u;
          l.Add("    %s: %s", SWX_Precipitation[n], pcEntry(s_aSatWx_ProbabilityOfPrecipitation, pop, n));
          // A precipitation code of 0 leaves that half day's icon slot as LINES zeroed it.
          if (pop != 0) {
            const ICON* pIcon = s_aSatWx_CityForecastPrecipitationIcon[(f[1] >> 3) & 3u];
            (night ? pOut->pForecastIconNight : pOut->pForecastIconDay)[day - 1] = pIcon;
          }
          // Forecast wind: the direction is in bits 4 to 6 of the third byte and the speed in its
          // low nibble.
          vWindLine(l, (f[2] >> 4) & 7u, f[2]);
        }
      }
    }
  }
  // The blank line and position end every city text, with or without a record.
  l.Add(" ");
  vPositionLines(l, ePositionFormat, pos);
}

// Fills pOut for a grid cell from the current word c and the advisory word a, ending with the
// position lines.
void T_SATWX_vFormatGridWeather(POSITION pos, U16 u16CurrentData, U16 u16AdvisoryData, BOOLEAN bValidData,
                                NAV_FORMAT_ENUM ePositionFormat, SWX_WEATHER_FORMAT_STRUCT* pOut) {
  LINES l(pOut, satwx::u32Language());
  const U32 n = l.lang();
  const U16 c = u16CurrentData, a = u16AdvisoryData;
  // The lambda lets each early return still fall through to the position lines below it.
  [&] {
    if (!bValidData) {
      l.Add("%s", SWX_No_Data_Found[n]);
      return;
    }
    l.Add("%s: ", SWX_Alerts[n]);
    l.Add("    %s", T_SATWX_pGetAdvisoryText(a >> 8));
    // Bit 6 of the advisory word adds the storm-within-30-minutes line.
    if (a & 0x0040) l.Add("    %s", SWX_Storm_30_Min[n]);
    l.Add("%s: ", SWX_Current_Conditions[n]);
    const U32 type = (c >> 8) & 0x0F;
    if (type == 7) {
      l.Add("%s", SWX_No_Data_Found[n]);
      return;
    }
    l.Add("    %s", pcEntry(s_aSatWx_CurrentWeather, type, n));
    if (c & 0x2000) l.Add("    %s", SWX_Lightning_Reported[n]);
    l.Add("    %s: %s", SWX_Wind[n], pcEntry(s_aSatWx_CurrentWinds, a & 3u, n));
    l.Add("    %s: %s", SWX_Visibility[n], pcEntry(s_aSatWx_CurrentVisibility, (a >> 4) & 3u, n));
    // Hail/shear is shown as possible when either bit 0 or bit 2 of the current word is set.
    l.Add("    %s: %s", SWX_Hail_Shear[n], (c & 0x0005) ? SWX_Possible[n] : SWX_None_Text[n]);
    // Bits 5 and 6 of the current word, bit 14 as the third bit.
    const U32 road = ((c >> 5) & 3u) | (((c >> 14) & 1u) << 2);
    // For c = 0x4020, bits 5 and 6 give 1 and bit 14 gives 4, so road code 5 shows Ice.
    l.Add("    %s: %s", SWX_Roads[n], pcEntry(s_aSatWx_CurrentRoadConditions, road, n));
    if (c & 0x0010) l.Add("           %s", SWX_Major_Roads_Closed[n]);
    l.Add("%s:", SWX_Thirty_Min_Forecast[n]);
    // The thirty-minute forecast comes from bits 2 and 3 of the advisory word.
    l.Add("    %s", pcEntry(s_aSatWx_30MinuteForecast, (a >> 2) & 3u, n));
  }();
  vPositionLines(l, ePositionFormat, pos);
}

// Builds the text for an info response and passes it to the navigation info window with the City
// Weather Data or Grid Data record. Any other action, or a null message, does nothing.
void T_SATWX_vHandleInfoResponse(void* pMessage) {
  const auto* m = static_cast<const MSG_SATWX_INFO_RESPONSE*>(pMessage);
  if (m == nullptr) return;
  SWX_WEATHER_FORMAT_STRUCT sWeather;
  if (m->eAction == ACTION_INFO_CITY_INFO) {
    U8 au8Record[SATWX_PLACE_BYTES] = {};
    // A city's record is shown even when its weather has lapsed: that is
    // the "No Weather Data Found" city, not one never named.
    const bool bCity = m->u16CityPlaceID < SATWX_PLACES;
    // The lookup's result is ignored. If it fails, the record stays zero, byte 4 reads 0, and the
    // city shows No Weather Data Found.
    if (bCity) (void)T_SATWX_DATA_bLocateCity(m->u16CityPlaceID, POINT{0, 0}, 0, au8Record);
    // An ID at or past SATWX_PLACES passes no record, which gives City Not Specified.
    T_SATWX_vFormatCityWeather(m->u16CityPlaceID, bCity ? au8Record : nullptr, m->u16AdvisoryData, m->pos,
                               ePositionFormat(), &sWeather);
    T_NAV_INFO_vFillWeather(&sWeather, City_Weather_Data);
  } else if (m->eAction == ACTION_INFO_GRID_INFO) {
    T_SATWX_vFormatGridWeather(m->pos, m->u16CurrentData, m->u16AdvisoryData, m->bValidData, ePositionFormat(),
                               &sWeather);
    T_NAV_INFO_vFillWeather(&sWeather, Grid_Data);
  }
}
