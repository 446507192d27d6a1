// Readout boxes: one live value of the settings database formatted by its
// data type in the user's units, measured and drawn on a bar of one of the
// twenty styles. Runs in the caller's task (the view task while drawing).
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <atomic>

#include "source/common/language.h"
#include "source/common/u_convert.h"
#include "data/fonts.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/graphics/g_box.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/u_fonts.h"
#include "source/navcalc/u_nav.h"
#include "source/ui/t_info.h"
#include "source/ui/ui_upcalls.h"

namespace {

// Alpha shared by T_INFO_vSetAlpha and the drawing code. It is atomic so a store from one task and
// a load in the view task don't race. It starts at 0, the opaque value, until a vector is set.
std::atomic<U8> s_u8Alpha{0};

// Reads the global colour table at each call, so a box uses whatever the table holds at the moment
// it is drawn.
COLOR colInfo(U32 index) { return gCOLOR_pcolColorTable[index]; }

// Copies at most u32Size - 1 bytes and terminates.
void vCopy(char* pcDest, const char* pcSource, U32 u32Size) {
  // A null destination or a zero size writes nothing. A null source gives an empty string. The
  // "%s" format keeps a source containing '%' from being read as a format. Example: size 4 and
  // "12345" give "123".
  if (pcDest == nullptr || u32Size == 0) return;
  snprintf(pcDest, u32Size, "%s", pcSource != nullptr ? pcSource : "");
}

// Gives 0 when SPAL can't be fetched, because the result of the fetch is ignored and the variable
// starts at 0.
U32 u32Palette(void) {
  U32 palette = 0;
  (void)H_DATABASE_bFetchU32(FCID("SPAL"), &palette);
  return palette;
}

// Only DONT_FORCE reads the SFMT setting. A missing value, or one outside SMALL_TENTHS..NO_TENTHS,
// falls back to LARGE_TENTHS, so the result is a format the drawing code handles.
DIGITS_FORMAT eResolveFormat(DIGITS_FORMAT eFormat) {
  if (eFormat != DONT_FORCE) return eFormat;
  U32 u32Format = LARGE_TENTHS;
  if (!H_DATABASE_bFetchU32(FCID("SFMT"), &u32Format) || u32Format < SMALL_TENTHS || u32Format > NO_TENTHS) {
    u32Format = LARGE_TENTHS;
  }
  return (DIGITS_FORMAT)u32Format;
}

// The label of a unit; none for units without one.
const char* pcUnitLabel(UNIT_TYPE eUnit, U32 language) {
  // The U32 casts let one comparison reject negative values as well as values past the last unit
  // type. U_MINUTES and U_NONE also give an empty label.
  if ((U32)eUnit >= (U32)NUMBER_OF_UNIT_TYPES || eUnit == U_MINUTES || eUnit == U_NONE) return "";
  return H_DATABASE_pcUnitsString(eUnit, language);
}

// Width of a value: under SMALL_TENTHS with a distinct tenths font the part
// up to and with the point in the value font, the rest in the tenths font.
S32 s32MeasureValue(const char* pcValue, const FONT_DEF* pValueFont, const FONT_DEF* pTenthsFont,
                  DIGITS_FORMAT eFormat) {
  // Splitting only matters when the two fonts differ. With the point kept, "12.3" measures "12."
  // in the value font and "3" in the tenths font. A value without a point fails the split and is
  // measured whole in the value font.
  if (eFormat == SMALL_TENTHS && pTenthsFont != nullptr && pTenthsFont != pValueFont) {
    char acInteger[INFO_STRING_SIZE];
    const char* pcTenths = nullptr;
    if (T_INFO_pSplitTenths(pcValue, acInteger, &pcTenths, TRUE)) {
      return (S32)(G_STRING_u32GetWidth(pValueFont, acInteger) + G_STRING_u32GetWidth(pTenthsFont, pcTenths));
    }
  }
  return (S32)G_STRING_u32GetWidth(pValueFont, pcValue);
}

// The first characters of pcText that fit into s32Width pixels.
void vCutToWidth(char* pcText, const FONT_DEF* pFont, S32 s32Width) {
  // A zero or negative width leaves the text whole, so callers passing 0 (T_INFO_vGetData) get
  // full waypoint names.
  if (pFont == nullptr || s32Width <= 0) return;
  S32 s32Used = 0;
  // Adds glyph widths and cuts at the first character that overflows. With 8-pixel glyphs and a
  // width of 20, the third character brings the total to 24, so it and everything after are cut
  // and two characters remain.
  for (char* p = pcText; *p != '\0'; ++p) {
    s32Used += (S32)G_FONTS_u32GetWidth(pFont, (U8)*p);
    if (s32Used > s32Width) {
      *p = '\0';
      return;
    }
  }
}

// The value text of a raw value of the type; the unit is set for the types
// that show one.
void vFormatByType(char* pcValue, U32 u32Size, UNIT_TYPE* peUnit, BOOLEAN* pbDegreeLabel, DATA_TYPE eType,
                   DB_DATA_TYPE data, DIGITS_FORMAT eFormat, S32 s32MinWidth, const FONT_DEF* pValueFont) {
  // This one format serves temperature, pressure in inches of mercury and voltage, so LARGE_TENTHS
  // and SMALL_TENTHS both give one decimal.
  const char* fmt = eFormat == NO_TENTHS ? "%.0f" : "%.1f";
  *peUnit = U_NONE;
  *pbDegreeLabel = FALSE;
  switch (eType) {
    case D_UNKNOWN:
      snprintf(pcValue, u32Size, "%u", (unsigned)data.u32Val);
      break;
    case D_TEMPERATURE: {
      *peUnit = H_DATABASE_CurrentUnits(D_TEMPERATURE);
      snprintf(pcValue, u32Size, fmt, dConvertFromInternal(data.fVal, D_TEMPERATURE, *peUnit));
      break;
    }
    case D_SPEED: {
      *peUnit = H_DATABASE_CurrentUnits(D_SPEED);
      const double v = dConvertFromInternal(data.fVal, D_SPEED, *peUnit);
      // The thresholds sit where one decimal would round up to an extra digit. In a non-mph unit,
      // 9.96 would print as "10.0" but switches to "10". In mph the switch happens at 99.95.
      const double limit = *peUnit == U_MPH ? 99.95 : 9.95;
      snprintf(pcValue, u32Size, (eFormat == NO_TENTHS || fabs(v) >= limit) ? "%.0f" : "%.1f", v);
      break;
    }
    case D_DISTANCE: {
      *peUnit = H_DATABASE_CurrentUnits(D_DISTANCE);
      // The unit goes in by pointer because the distance formatter may replace it with feet or
      // metres for short distances.
      T_INFO_vFormatDistance(data.fVal, peUnit, pcValue);
      break;
    }
    case D_HEADING: {
      *peUnit = H_DATABASE_CurrentUnits(D_HEADING);
      double v = dConvertFromInternal(data.fVal, D_HEADING, *peUnit);
      if (*peUnit == U_DEG_MAGNETIC) {
        F32 fVariation = 0;
        if (!H_DATABASE_bFetchFloat(FCID("IMGV"), &fVariation)) {
          vCopy(pcValue, "---", u32Size);
          *peUnit = U_NONE;
          break;
        }
        v = fmod(v + 360.0 - fVariation, 360.0);
        if (v < 0) v += 360.0;
      }
      // Headings from 359.5 would print as "360" with "%03.0f", so they wrap to "000".
      if (v >= 359.5) v = 0.0;
      snprintf(pcValue, u32Size, "%03.0f", v);
      break;
    }
    case D_DEPTH: {
      *peUnit = H_DATABASE_CurrentUnits(D_DEPTH);
      char acText[64];
      // Only NO_TENTHS asks the depth formatter to drop tenths.
      T_INFO_vFormatDepth(data.fVal, *peUnit, acText, eFormat == NO_TENTHS ? TRUE : FALSE);
      vCopy(pcValue, acText, u32Size);
      break;
    }
    case D_DATETIME: {
      char acTime[INFO_STRING_SIZE];
      // The box shows the time only: no seconds, no AM/PM and no date.
      T_INFO_vFormatTime(data.u32Val, FALSE, FALSE, acTime, nullptr, nullptr);
      vCopy(pcValue, acTime, u32Size);
      break;
    }
    case D_TIME: {
      // Under an hour the text is minutes:seconds, from an hour on it is hours:minutes. Example:
      // 125 s gives "2:05" and 3725 s gives "1:02". Negative values show "---".
      const S32 s = data.s32Val;
      if (s < 0) {
        vCopy(pcValue, "---", u32Size);
      } else if (s >= 3600) {
        snprintf(pcValue, u32Size, "%d:%02d", (int)(s / 3600), (int)((s / 60) % 60));
      } else {
        snprintf(pcValue, u32Size, "%d:%02d", (int)(s / 60), (int)(s % 60));
      }
      break;
    }
    case D_LONG_TIME: {
      const S32 s = data.s32Val;
      if (s < 0) {
        vCopy(pcValue, "---", u32Size);
      } else {
        // Example: 3725 s gives "01:02:05". Hours are not wrapped, so 90000 s gives "25:00:00".
        snprintf(pcValue, u32Size, "%02d:%02d:%02d", (int)(s / 3600), (int)((s / 60) % 60), (int)(s % 60));
      }
      break;
    }
    case D_PRESSURE: {
      *peUnit = H_DATABASE_CurrentUnits(D_PRESSURE);
      // Inches of mercury follow the digits format; every other pressure unit prints whole
      // numbers.
      snprintf(pcValue, u32Size, *peUnit == U_INCHESHG ? fmt : "%.0f",
               dConvertFromInternal(data.fVal, D_PRESSURE, *peUnit));
      break;
    }
    case D_VOLTAGE:
      *peUnit = U_VOLTS;
      // The value is printed without unit conversion and labelled in volts.
      snprintf(pcValue, u32Size, fmt, (double)data.fVal);
      break;
    case D_POSITION_LAT:
    case D_POSITION_LON: {
      U32 u32Format = 0;
      // Without an SIPF format the position shows "---" and keeps no unit.
      if (!H_DATABASE_bFetchU32(FCID("SIPF"), &u32Format)) {
        vCopy(pcValue, "---", u32Size);
        break;
      }
      char acText[NAV_POSITION_TEXT_SIZE] = "";
      U_NAV_vFormatPosition(eType, data.fVal, acText, (NAV_FORMAT_ENUM)u32Format, (U32)nCurrentLanguage(), IPS_SPACE);
      vCopy(pcValue, acText, u32Size);
      break;
    }
    case D_WAYPOINT: {
      char acName[INFO_STRING_SIZE] = "";
      // The name is cut to the caller's minimum width in pixels, measured in the value font.
      T_NAV_vCopyWaypointName((U16)data.u32Val, acName, sizeof acName);
      vCutToWidth(acName, pValueFont, s32MinWidth);
      vCopy(pcValue, acName, u32Size);
      break;
    }
    case D_FLOAT:
      snprintf(pcValue, u32Size, "%.2f", (double)data.fVal);
      break;
    case D_SIGNED32:
      snprintf(pcValue, u32Size, "%d", (int)data.s32Val);
      break;
    case D_FIXED_POINT:
      // The value is divided by 65536, so the low 16 bits are the fraction. Example: 98304 gives
      // "1.50".
      snprintf(pcValue, u32Size, "%.2f", data.s32Val / 65536.0);
      break;
    case D_ELEVATION_ANGLE:
      snprintf(pcValue, u32Size, "%d", (int)data.s32Val);
      *pbDegreeLabel = TRUE;
      break;
    default:
      // Types with no case print their raw 32 bits as eight hex digits.
      snprintf(pcValue, u32Size, "%08x", (unsigned)data.u32Val);
      break;
  }
}

// The key shows "---" without unit (a value the autopilot or the settings
// make meaningless).
bool bDashesInstead(FOURCHARID key) {
  // INVL is blanked unconditionally.
  if (key == FCID("INVL")) return true;
  if (key == FCID("IXTE") || key == FCID("IVMG")) {
    BOOLEAN a = FALSE, b = FALSE;
    // Both SNCM and CCNC must be fetched and true for IXTE and IVMG to be blanked here.
    if (H_DATABASE_bFetchBoolean(FCID("SNCM"), &a) && H_DATABASE_bFetchBoolean(FCID("CCNC"), &b) && a && b) {
      return true;
    }
  }
  BOOLEAN bSteers = FALSE;
  // The rules below apply only while IPUF is fetched and true.
  if (!H_DATABASE_bFetchBoolean(FCID("IPUF"), &bSteers) || !bSteers) return false;
  U32 mode = 0;
  (void)H_DATABASE_bFetchU32(FCID("IPMD"), &mode);
  const bool bPaused = T_KEELAR_bIsNavigationPaused() != FALSE;
  // Mode 9 blanks only ITTG. Mode 3, or paused navigation, blanks all five route keys. A mode that
  // can't be fetched stays 0 and matches neither.
  if (mode == 9 && key == FCID("ITTG")) return true;
  if (mode == 3 || bPaused) {
    if (key == FCID("IXTE") || key == FCID("IDTG") || key == FCID("IDST") || key == FCID("ITTG") ||
        key == FCID("IVMG")) {
      return true;
    }
  }
  return false;
}

// Pairs a key with a fixed title. The table is searched in order and the first match wins.
struct TITLE {
  FOURCHARID key;
  const char* text;
};
const TITLE s_aTitles[] = {
    {FCID("ISOG"), "SOG"},   {FCID("IHDC"), "Heading"}, {FCID("ISPD"), "Speed"}, {FCID("IXTE"), "XTE"},     {FCID("IHDG"), "COG"},
    {FCID("IVMG"), "VMG"},   {FCID("IBRG"), "Bearing"}, {FCID("IDTG"), "DTG"},   {FCID("ITTG"), "TTG"},     {FCID("IPTH"), "Pitch"},
    {FCID("IROL"), "Roll"},  {FCID("IDEP"), "Depth"},   {FCID("IDER"), "R Depth"}, {FCID("IDST"), "DIST"},  {FCID("IVLT"), "VLT"},
    {FCID("ITAW"), "Timer"}, {FCID("ISTW"), "STW"},     {FCID("ITMO"), "Time"},
};

void vPutText(BITMAP* pBitmap, COLOR colour, S32 x, S32 y, const FONT_DEF* pFont, const char* pcText) {
  // Null or empty text and a null font draw nothing. The anchor is a local copy, so the caller's
  // coordinates stay unchanged by G_STRING_vPut.
  if (pFont == nullptr || pcText == nullptr || *pcText == '\0') return;
  POINT anchor{x, y};
  G_STRING_vPut(pBitmap, colour, &anchor, pFont, pcText);
}

// The border rule of styles 2, 4 and 20: three rounded outlines and the
// inside.
void vBorder(BITMAP* pBitmap, COLOR border, COLOR inside, S32 w, S32 h, S32 x, S32 y, bool bAlpha, U8 alpha) {
  // The fill is inset 3 pixels on each side, so it is 6 pixels smaller than the box. Below 7
  // pixels there is no room, and nothing is drawn. Example: a 40-pixel-wide box gets outlines 40,
  // 38 and 36 wide and a fill 34 wide.
  if (w < 7 || h < 7) return;
  G_BOX_vDrawRounded(pBitmap, border, POINT{x, y}, (U32)w, (U32)h, 5);
  G_BOX_vDrawRounded(pBitmap, border, POINT{x + 1, y + 1}, (U32)(w - 2), (U32)(h - 2), 3);
  G_BOX_vDrawRounded(pBitmap, border, POINT{x + 2, y + 2}, (U32)(w - 4), (U32)(h - 4), 3);
  if (bAlpha) {
    G_BOX_vDrawRoundedFilledAlpha(pBitmap, inside, POINT{x + 3, y + 3}, (U32)(w - 6), (U32)(h - 6), 3, alpha);
  } else {
    G_BOX_vDrawRoundedFilled(pBitmap, inside, POINT{x + 3, y + 3}, (U32)(w - 6), (U32)(h - 6), 3);
  }
}

}  // namespace

// ------------------------------------------------------------ alpha
U8 T_INFO_u8PaletteAlpha(U32 u32AlphaVector) {
  // The vector holds one alpha byte per palette: palette 2 uses the second byte, palette 3 the
  // third, and every other palette the lowest. Example: 0x00302010 gives 0x20, 0x30 or 0x10.
  const U32 palette = u32Palette();
  if (palette == 2) return (U8)(u32AlphaVector >> 8);
  if (palette == 3) return (U8)(u32AlphaVector >> 16);
  return (U8)u32AlphaVector;
}
// The byte is chosen when set, so after a palette change the stored alpha stays as it was until
// the next call.
void T_INFO_vSetAlpha(U32 u32AlphaVector) { s_u8Alpha.store(T_INFO_u8PaletteAlpha(u32AlphaVector)); }
U8 T_INFO_u8Alpha(void) { return s_u8Alpha.load(); }

// ------------------------------------------------------------ formatting
void T_INFO_vFormatDepth(double dMetres, UNIT_TYPE eUnit, char* pcBuffer, BOOLEAN bNoTenths) {
  if (pcBuffer == nullptr) return;
  // The buffer must hold INFO_STRING_SIZE bytes. Tenths appear only for metres, feet and fathoms
  // below 99.95 and without bNoTenths. Example: 12.34 m gives "12.3" and 123.4 m gives "123".
  const double v = dConvertFromInternal(dMetres, D_DEPTH, eUnit);
  const bool bTenthsUnit = eUnit == U_METRES || eUnit == U_FEET || eUnit == U_FATHOMS;
  snprintf(pcBuffer, INFO_STRING_SIZE, (bTenthsUnit && !bNoTenths && v < 99.95) ? "%.1f" : "%.0f", v);
}

void T_INFO_vFormatDistance(double dMetres, UNIT_TYPE* peUnit, char* pcBuffer) {
  if (pcBuffer == nullptr || peUnit == nullptr) return;
  // Uses the magnitude, so the sign is dropped. Precision falls as the value grows: 123.4 gives
  // "123", 12.34 gives "12.3", 1.234 gives "1.23".
  const double v = fabs(dConvertFromInternal(dMetres, D_DISTANCE, *peUnit));
  snprintf(pcBuffer, INFO_STRING_SIZE, v >= 99.95 ? "%.0f" : (v >= 9.995 ? "%.1f" : "%.2f"), v);
  // Short distances in a unit of miles or kilometres change to feet or
  // metres; a distance already in feet or metres stays as it is.
  switch (*peUnit) {
    case U_NAUT_MILES_FT:
      // Example: 0.05 gives 0.05 × 6076.1 = 303.8, printed as "304" with the unit switched to
      // feet.
      if (v < 0.1) {
        snprintf(pcBuffer, INFO_STRING_SIZE, "%.0f", v * 6076.1);
        *peUnit = U_FEET;
      }
      break;
    case U_NAUT_MILES_M:
      if (v < 0.1) {
        snprintf(pcBuffer, INFO_STRING_SIZE, "%.0f", v * 1852.0);
        *peUnit = U_METRES;
      }
      break;
    case U_KM:
      // Example: 0.5 km gives "500.00" in metres. This branch keeps two decimals, unlike the
      // others.
      if (v < 1.0) {
        snprintf(pcBuffer, INFO_STRING_SIZE, "%.2f", v * 1000.0);
        *peUnit = U_METRES;
      }
      break;
    case U_STAT_MILES:
    case U_NAUT_MILES:
      // Both mile units share this branch and the factor of 5280. Example: 0.05 gives "264" in
      // feet.
      if (v < 0.1) {
        snprintf(pcBuffer, INFO_STRING_SIZE, "%.0f", v * 5280.0);
        *peUnit = U_FEET;
      }
      break;
    default:
      break;
  }
}

void T_INFO_vFormatTimeAscii(U32 u32Time, BOOLEAN bSeconds, BOOLEAN bAmPm, char* pcTime, char* pcDate,
                             BOOLEAN* pbBlink) {
  // Both outputs are cleared first. A zero time then returns with empty texts, while the blink
  // state is still reported.
  if (pbBlink != nullptr) *pbBlink = T_INFO_bBlinkState();
  if (pcTime != nullptr) pcTime[0] = '\0';
  if (pcDate != nullptr) pcDate[0] = '\0';
  if (u32Time == 0) return;
  time_t t = (time_t)u32Time;
  S32 s32Zone = 0;
  U32 u32Dst = 0;
  // The zone is in minutes, and DST adds an hour. Both apply only when both settings fetch;
  // otherwise the time stays UTC. Example: a zone of -300 with DST gives -4 hours.
  if (H_DATABASE_bFetchS32(FCID("SLTZ"), &s32Zone) && H_DATABASE_bFetchU32(FCID("SDST"), &u32Dst)) {
    t += (time_t)s32Zone * 60;
    if (u32Dst != 0) t += 3600;
  }
  struct tm tmLocal;
  // gmtime_r is used because the offset is already in t. It is reentrant, which suits being called
  // from another task. If it fails, the outputs stay empty.
  if (gmtime_r(&t, &tmLocal) == nullptr) return;
  // Calendar fields are in range; the bounds let the texts fit.
  tmLocal.tm_hour = (U8)tmLocal.tm_hour % 24;
  tmLocal.tm_min = (U8)tmLocal.tm_min % 60;
  tmLocal.tm_sec = (U8)tmLocal.tm_sec % 61;
  tmLocal.tm_mday = (U8)tmLocal.tm_mday % 32;
  tmLocal.tm_mon = (U8)tmLocal.tm_mon % 12;
  if (pcTime != nullptr) {
    U32 u32Format = 0;
    // SITF 4 gives 24-hour time; any other fetched value gives 12-hour time.
    if (!H_DATABASE_bFetchU32(FCID("SITF"), &u32Format)) {
      snprintf(pcTime, INFO_STRING_SIZE, "---");
    } else if (u32Format == 4) {
      if (bSeconds) {
        snprintf(pcTime, INFO_STRING_SIZE, "%02d:%02d:%02d", tmLocal.tm_hour, tmLocal.tm_min, tmLocal.tm_sec);
      } else {
        snprintf(pcTime, INFO_STRING_SIZE, "%02d:%02d", tmLocal.tm_hour, tmLocal.tm_min);
      }
    } else {
      // Hour 0 becomes 12 AM, 12 stays 12 PM, and 13 becomes 1 PM. The suffix is chosen from the
      // 24-hour value before the hour is changed.
      int hour = tmLocal.tm_hour % 24;
      const char* pcSuffix = bAmPm ? (hour >= 12 ? " PM" : " AM") : "";
      if (hour == 0) hour = 12;
      if (hour > 12) hour -= 12;
      hour %= 13;
      if (bSeconds) {
        snprintf(pcTime, INFO_STRING_SIZE, "%d:%02d:%02d%s", hour, tmLocal.tm_min, tmLocal.tm_sec, pcSuffix);
      } else {
        snprintf(pcTime, INFO_STRING_SIZE, "%d:%02d%s", hour, tmLocal.tm_min, pcSuffix);
      }
    }
  }
  if (pcDate != nullptr) {
    U32 u32Format = 0;
    // Two-digit years of any century.
    const int year = (tmLocal.tm_year + 1900) % 100;
    // SIDF 1 gives day.month.year, 2 gives year.month.day, and anything else gives month/day/year.
    // tm_mon counts from 0, hence the + 1.
    if (!H_DATABASE_bFetchU32(FCID("SIDF"), &u32Format)) {
      snprintf(pcDate, INFO_STRING_SIZE, "---");
    } else if (u32Format == 1) {
      snprintf(pcDate, INFO_STRING_SIZE, "%02d.%02d.%02d", tmLocal.tm_mday, tmLocal.tm_mon + 1, year);
    } else if (u32Format == 2) {
      snprintf(pcDate, INFO_STRING_SIZE, "%02d.%02d.%02d", year, tmLocal.tm_mon + 1, tmLocal.tm_mday);
    } else {
      snprintf(pcDate, INFO_STRING_SIZE, "%02d/%02d/%02d", tmLocal.tm_mon + 1, tmLocal.tm_mday, year);
    }
  }
}

void T_INFO_vFormatTime(U32 u32Time, BOOLEAN bSeconds, BOOLEAN bAmPm, char* pcTime, char* pcDate, BOOLEAN* pbBlink) {
  // Forwards unchanged to the ASCII formatter.
  T_INFO_vFormatTimeAscii(u32Time, bSeconds, bAmPm, pcTime, pcDate, pbBlink);
}

BOOLEAN T_INFO_pSplitTenths(const char* pcSource, char* pcInteger, const char** ppcTenths, BOOLEAN bKeepPoint) {
  // pcInteger must hold INFO_STRING_SIZE bytes. Without a point the whole source is copied and the
  // tenths pointer is set to the terminator, so putting it draws nothing and FALSE is returned.
  if (pcSource == nullptr || pcInteger == nullptr) return FALSE;
  const char* pcPoint = strchr(pcSource, '.');
  if (pcPoint == nullptr) {
    vCopy(pcInteger, pcSource, INFO_STRING_SIZE);
    if (ppcTenths != nullptr) *ppcTenths = pcSource + strlen(pcSource);
    return FALSE;
  }
  // Example: "12.3" gives "12." with bKeepPoint or "12" without, and the tenths text "3". Longer
  // integer parts are capped to fit the buffer.
  size_t n = (size_t)(pcPoint - pcSource) + (bKeepPoint ? 1 : 0);
  if (n > INFO_STRING_SIZE - 1) n = INFO_STRING_SIZE - 1;
  memcpy(pcInteger, pcSource, n);
  pcInteger[n] = '\0';
  if (ppcTenths != nullptr) *ppcTenths = pcPoint + 1;
  return TRUE;
}

S32 T_INFO_nInfoStrings(char* pcValue, char* pcUnits, BOOLEAN* pbValid, S32 s32MinWidth, FOURCHARID key,
                        const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont, const FONT_DEF* pTenthsFont,
                        DIGITS_FORMAT eFormat, U32 language, U32 u32ValueSize, S32* ps32ValueWidth,
                        S32* ps32UnitsWidth) {
  // Every output is cleared first, so a failed fetch leaves empty texts and zero widths.
  if (ps32ValueWidth != nullptr) *ps32ValueWidth = 0;
  if (ps32UnitsWidth != nullptr) *ps32UnitsWidth = 0;
  if (pcValue != nullptr && u32ValueSize > 0) pcValue[0] = '\0';
  if (pcUnits != nullptr) pcUnits[0] = '\0';
  DB_DATA_TYPE data;
  BOOLEAN bValid = FALSE;
  DB_ATTRIBUTES attributes{};
  // Returns 0 only when the key can't be fetched. A fetched value can still be marked invalid, and
  // that flag goes to the caller.
  if (!H_DATABASE_bFetch(key, &data, &bValid, &attributes)) {
    if (pbValid != nullptr) *pbValid = FALSE;
    return 0;
  }
  if (pbValid != nullptr) *pbValid = bValid;
  // Formatting and measuring must use the same resolved format, or the measured width would not
  // match the drawn one.
  eFormat = eResolveFormat(eFormat);
  char acValue[64] = "";
  UNIT_TYPE eUnit = U_NONE;
  BOOLEAN bDegree = FALSE;
  vFormatByType(acValue, sizeof acValue, &eUnit, &bDegree, attributes.DataType, data, eFormat, s32MinWidth,
                pValueFont);
  // Elevation angles take a one-byte label in place of a unit label.
  const char* pcLabel = bDegree ? "\xBA" : pcUnitLabel(eUnit, language);
  // IDWP shows the active string in place of its formatted value, with no unit.
  if (key == FCID("IDWP")) {
    char acActive[INFO_STRING_SIZE] = "";
    T_NAV_INFOBOX_vGetKeelarActiveStr(acActive, nullptr, FALSE);
    acActive[INFO_STRING_SIZE - 1] = '\0';
    vCopy(acValue, acActive, sizeof acValue);
    pcLabel = "";
  }
  // Cuts the value to INFO_VALUE_CHARS characters before it is copied or measured.
  acValue[INFO_VALUE_CHARS] = '\0';
  if (pcValue != nullptr) vCopy(pcValue, acValue, u32ValueSize);
  if (pcUnits != nullptr) vCopy(pcUnits, pcLabel, INFO_UNITS_SIZE);
  const S32 s32Value = s32MeasureValue(acValue, pValueFont, pTenthsFont, eFormat);
  // Without a units font the units count as 0 pixels, even when a label exists.
  const S32 s32Units = pUnitsFont != nullptr ? (S32)G_STRING_u32GetWidth(pUnitsFont, pcLabel) : 0;
  if (ps32ValueWidth != nullptr) *ps32ValueWidth = s32Value;
  if (ps32UnitsWidth != nullptr) *ps32UnitsWidth = s32Units;
  return s32Value + s32Units;
}

void T_INFO_vGetData(FOURCHARID key, BOOLEAN* pbValid, char* pcValue, char* pcUnits, const FONT_DEF* pValueFont,
                     const FONT_DEF* pUnitsFont, U32 language) {
  (void)T_INFO_nInfoStrings(pcValue, pcUnits, pbValid, 0, key, pValueFont, pUnitsFont, pValueFont, DONT_FORCE,
                            language, INFO_STRING_SIZE, nullptr, nullptr);
  // An empty unit becomes two spaces, after the widths were measured, so callers get a non-empty
  // label.
  if (pcUnits != nullptr && pcUnits[0] == '\0') vCopy(pcUnits, "  ", INFO_UNITS_SIZE);
}

BOOLEAN T_INFO_bFCIDNonZero(FOURCHARID key) {
  U32 value = 0;
  BOOLEAN bValid = FALSE;
  // FALSE when the fetch fails, the value is invalid or it is zero.
  return (H_DATABASE_bFetchU32(key, &value, &bValid) && bValid && value != 0) ? TRUE : FALSE;
}

BOOLEAN T_INFO_bFCIDIsValidSelection(FOURCHARID fcidSlot) {
  U32 source = 0;
  DB_ATTRIBUTES attributes{};
  // The slot must be of type D_FCID and hold a nonzero key, and that key must itself fetch.
  if (!H_DATABASE_bFetchU32(fcidSlot, &source, nullptr, &attributes) || attributes.DataType != D_FCID) return FALSE;
  if (source == 0) return FALSE;
  DB_DATA_TYPE data;
  return H_DATABASE_bFetch((FOURCHARID)source, &data);
}

// ------------------------------------------------------------ measuring
S32 T_INFO_nMeasureDigitsInfoBox(S32 s32MinWidth, FOURCHARID key, const FONT_DEF* pValueFont,
                                 const FONT_DEF* pUnitsFont, const FONT_DEF* pTenthsFont, DIGITS_FORMAT eFormat,
                                 INFO_BOX_STYLE eStyle, U32 language) {
  char acValue[INFO_STRING_SIZE];
  char acUnits[INFO_UNITS_SIZE];
  const S32 s32Width = T_INFO_nInfoStrings(acValue, acUnits, nullptr, s32MinWidth, key, pValueFont, pUnitsFont,
                                           pTenthsFont, eFormat, language, sizeof acValue, nullptr, nullptr);
  // A failed fetch leaves an empty value and a width of 0, and measures as 0, not as the minimum
  // width.
  if (s32Width == 0 && acValue[0] == '\0') return 0;
  // The two bordered styles add 13 pixels and the others 1. The result is at least s32MinWidth.
  // Example: a 60-pixel text in a bordered style with a minimum of 50 gives 73.
  const S32 s32Box = s32Width + ((eStyle == IBS_GRAY_ROUNDED_BORDER || eStyle == IBS_SEMITRANSPARENT_GRAY_ROUNDED_BORDER) ? 13 : 1);
  return s32Box > s32MinWidth ? s32Box : s32MinWidth;
}

S32 T_INFO_nMeasureInfoBox(S32 s32MinWidth, FOURCHARID key, const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont,
                           INFO_BOX_STYLE eStyle, U32 language) {
  return T_INFO_nMeasureDigitsInfoBox(s32MinWidth, key, pValueFont, pUnitsFont, pValueFont, DONT_FORCE, eStyle,
                                      language);
}

// ------------------------------------------------------------ drawing
void T_INFO_vDrawInfoBar(BITMAP* pBitmap, S32 w, S32 h, S32 x, S32 y, INFO_BOX_STYLE eStyle) {
  if (pBitmap == nullptr || w <= 0 || h <= 0) return;
  // A negative position counts back from the right or bottom edge. Example: x = -100 on a 480-wide
  // bitmap gives 380.
  if (x < 0) x += pBitmap->pixels_wide;
  if (y < 0) y += pBitmap->pixels_high;
  const POINT at{x, y};
  const U32 uw = (U32)w, uh = (U32)h;
  // A rounded bar needs room for its corners.
  const U32 radius = (uw > 20 && uh > 20) ? 10 : 0;
  switch (eStyle) {
    case IBS_GRAY_ROUNDED_BORDER:
      vBorder(pBitmap, colInfo(INFO_COLOR_DARK), colInfo(INFO_COLOR_BACKGROUND), w, h, x, y, false, 0);
      break;
    case IBS_RED_ROUNDED_BORDER:
      vBorder(pBitmap, colInfo(INFO_COLOR_RED), colInfo(INFO_COLOR_BACKGROUND), w, h, x, y, false, 0);
      break;
    case IBS_SEMITRANSPARENT_GRAY_ROUNDED_BORDER:
      vBorder(pBitmap, colInfo(INFO_COLOR_DARK), colInfo(INFO_COLOR_BACKGROUND), w, h, x, y, true, T_INFO_u8Alpha());
      break;
    case IBS_BLACK_ROUNDED_BAR:
      G_BOX_vDrawRoundedFilled(pBitmap, colInfo(INFO_COLOR_TEXT), at, uw, uh, radius);
      break;
    case IBS_ALWAYS_BLACK_ROUNDED_BAR:
      G_BOX_vDrawRoundedFilled(pBitmap, colInfo(INFO_COLOR_ALWAYS_BLACK), at, uw, uh, radius);
      break;
    case IBS_DK_GRAY_ROUNDED_BAR:
      G_BOX_vDrawRoundedFilled(pBitmap, colInfo(INFO_COLOR_DARK), at, uw, uh, radius);
      break;
    case IBS_LT_GRAY_ROUNDED_BAR:
      G_BOX_vDrawRoundedFilled(pBitmap, colInfo(INFO_COLOR_LIGHT), at, uw, uh, radius);
      break;
    case IBS_WHITE_ROUNDED_BAR:
      G_BOX_vDrawRoundedFilled(pBitmap, colInfo(INFO_COLOR_BACKGROUND), at, uw, uh, radius);
      break;
    case IBS_ALWAYS_WHITE_ROUNDED_BAR:
      G_BOX_vDrawRoundedFilled(pBitmap, colInfo(INFO_COLOR_ALWAYS_WHITE), at, uw, uh, radius);
      break;
    case IBS_BLACK_BAR:
      G_BOX_vDrawFilled(pBitmap, colInfo(INFO_COLOR_TEXT), at, uw, uh);
      break;
    case IBS_ALWAYS_BLACK_BAR:
      G_BOX_vDrawFilled(pBitmap, colInfo(INFO_COLOR_ALWAYS_BLACK), at, uw, uh);
      break;
    case IBS_DK_GRAY_BAR:
      G_BOX_vDrawFilled(pBitmap, colInfo(INFO_COLOR_DARK), at, uw, uh);
      break;
    case IBS_LT_GRAY_BAR:
      G_BOX_vDrawFilled(pBitmap, colInfo(INFO_COLOR_LIGHT), at, uw, uh);
      break;
    case IBS_WHITE_BAR:
      G_BOX_vDrawFilled(pBitmap, colInfo(INFO_COLOR_BACKGROUND), at, uw, uh);
      break;
    case IBS_ALWAYS_WHITE_BAR:
      G_BOX_vDrawFilled(pBitmap, colInfo(INFO_COLOR_ALWAYS_WHITE), at, uw, uh);
      break;
    // The semitransparent styles blend the background with the info alpha,
    // which weights the picture beneath as every alpha drawing does: 0 is an
    // opaque bar, larger values let more of the picture show through.
    case IBS_SEMITRANSPARENT_WHITE_BAR:
      G_BOX_vDrawFilledAlpha(pBitmap, colInfo(INFO_COLOR_BACKGROUND), at, uw, uh, T_INFO_u8Alpha());
      break;
    case IBS_SEMITRANSPARENT_WHITE_ROUNDED_BAR:
      G_BOX_vDrawRoundedFilledAlpha(pBitmap, colInfo(INFO_COLOR_BACKGROUND), at, uw, uh, radius, T_INFO_u8Alpha());
      break;
    // These styles draw no bar.
    case IBS_NONE:
    case IBS_GRAY_ROUNDED_BORDER_SANS_BACKGROUND:
    case IBS_RED_BAR:
    default:
      break;
  }
}

const char* T_INFO_pcBoxTitle(FOURCHARID key) {
  // The table comes first. The temperature keys then take numbered titles while SFEF is fetched
  // and true. Any other key gives nullptr and so draws no title.
  for (const TITLE& t : s_aTitles) {
    if (key == t.key) return t.text;
  }
  BOOLEAN bNumbered = FALSE;
  (void)H_DATABASE_bFetchBoolean(FCID("SFEF"), &bNumbered);
  if (key == FCID("ITMP") || key == FCID("ITMT")) return bNumbered ? "Temp.1" : "Temp";
  if (key == FCID("ITMS")) return bNumbered ? "Temp.2" : "Aux Temp";
  if (key == FCID("IRTP")) return bNumbered ? "Temp.3" : "R Temp";
  if (key == FCID("IRTS")) return bNumbered ? "Temp.4" : "R A Temp";
  return nullptr;
}

void T_INFO_vDrawInfoBoxTitle(BITMAP* pBitmap, POINT position, FOURCHARID key, const FONT_DEF* pFont, U32 language) {
  (void)language;
  const char* pcTitle = T_INFO_pcBoxTitle(key);
  if (pBitmap == nullptr || pcTitle == nullptr || pFont == nullptr) return;
  // In the radar view the title is drawn in white, matching the value colours there.
  const COLOR colour = colInfo(T_RADAR_bIsMyRadarInfoView() ? INFO_COLOR_ALWAYS_WHITE : INFO_COLOR_TEXT);
  // The two tessix fonts are nudged 2 pixels right and 1 down.
  if (pFont == &tessix_11x14_font_def || pFont == &tessix_11x14_Cro_Rus_font_def) {
    position.x += 2;
    position.y += 1;
  }
  vPutText(pBitmap, colour, position.x, position.y, pFont, pcTitle);
}

S32 T_INFO_nDrawDigitsInfoBox(BITMAP* pBitmap, S32 s32MinWidth, S32 s32Height, S32 x, S32 y, FOURCHARID key,
                              const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont, const FONT_DEF* pTenthsFont,
                              DIGITS_FORMAT eFormat, INFO_BOX_STYLE eStyle, INFO_JUSTIFICATION eJustification,
                              U32 language) {
  // Both fonts are required, because values and units are measured and drawn with them.
  if (pBitmap == nullptr || pValueFont == nullptr || pUnitsFont == nullptr) return 0;
  if (x < 0) x += pBitmap->pixels_wide;
  if (y < 0) y += pBitmap->pixels_high;
  // 1. Colours.
  const bool bMob = key == FCID("MOBT") || key == FCID("MOBX") || key == FCID("MOBY");
  const bool bRadar = !bMob && T_RADAR_bIsMyRadarInfoView();
  const COLOR text = colInfo(bRadar ? INFO_COLOR_ALWAYS_WHITE : INFO_COLOR_TEXT);
  const COLOR tick = colInfo(bRadar ? INFO_COLOR_RADAR_TICK : INFO_COLOR_LIGHT);
  // 2. Format.
  eFormat = eResolveFormat(eFormat);
  // Under LARGE_TENTHS, or without a tenths font, the value font is used for everything, which
  // also turns off the split drawing below.
  if (eFormat == LARGE_TENTHS || pTenthsFont == nullptr) pTenthsFont = pValueFont;
  // 3. The value.
  char acValue[INFO_STRING_SIZE];
  char acUnits[INFO_UNITS_SIZE];
  BOOLEAN bValid = FALSE;
  S32 s32ValueWidth = 0, s32UnitsWidth = 0;
  // A key without value draws nothing, except INVL: nobody writes it, and
  // it stands for a value blanked to "---".
  DB_DATA_TYPE probe;
  // Checks that the key exists first, so a missing key draws nothing at all, not even a bar.
  if (key != FCID("INVL") && !H_DATABASE_bFetch(key, &probe)) return 0;
  (void)T_INFO_nInfoStrings(acValue, acUnits, &bValid, s32MinWidth, key, pValueFont, pUnitsFont, pTenthsFont,
                            eFormat, language, sizeof acValue, &s32ValueWidth, &s32UnitsWidth);
  // 4. Values that mean nothing now.
  if (bDashesInstead(key)) {
    // "---" has no point, so it is measured whole in the value font. INVL is marked valid so its
    // dashes don't blink.
    vCopy(acValue, "---", sizeof acValue);
    acUnits[0] = '\0';
    s32UnitsWidth = 0;
    s32ValueWidth = (S32)G_STRING_u32GetWidth(pValueFont, acValue);
    if (key == FCID("INVL")) bValid = TRUE;
  }
  // 5. Width; a value too wide for the row's font takes the smaller one.
  S32 s32Width = s32ValueWidth > s32UnitsWidth + 4 ? s32ValueWidth : s32UnitsWidth + 4;
  if (s32Width < s32MinWidth) s32Width = s32MinWidth;
  // Over 158 pixels in f34x62, the value moves to f31x57, is measured again, and the width is
  // clamped to 158. The tenths font follows only when it was the same as the value font.
  if (s32Width > 158 && pValueFont == &f34x62_font_def) {
    if (pTenthsFont == pValueFont) pTenthsFont = &f31x57_font_def;
    pValueFont = &f31x57_font_def;
    s32ValueWidth = s32MeasureValue(acValue, pValueFont, pTenthsFont, eFormat);
    s32Width = 158;
  }
  // 6. The bar.
  T_INFO_vDrawInfoBar(pBitmap, s32Width, s32Height, x, y, eStyle);
  // 7-9. Texts only while valid or in the blink's on phase.
  if (!bValid && !T_INFO_bBlinkState()) return s32Width;
  // right is the last column and top the last row of the bar (y + s32Height - 1). The units sit
  // their core height plus 2 above that row.
  const S32 right = x + s32Width - 1;
  const S32 top = y + s32Height - 1;
  const S32 unitsBaseline = top - (S32)G_FONTS_u32GetCoreHeight(pUnitsFont) - 2;
  const bool bUnits = acUnits[0] != '\0';
  switch (eJustification) {
    case INSTRUMENTATION_JUSTIFY_LEFT: {
      // The value ends 4 pixels left of the units when there are units, otherwise at the right
      // edge.
      const S32 end = bUnits ? right - s32UnitsWidth - 4 : right;
      vPutText(pBitmap, text, end - s32ValueWidth + 1, y + 4, pValueFont, acValue);
      break;
    }
    case INSTRUMENTATION_JUSTIFY_RIGHT_NO_TICK:
      vPutText(pBitmap, text, right - s32ValueWidth + 1, y + 4, pValueFont, acValue);
      break;
    case CHARTPLOTTER_JUSTIFY_RIGHT: {
      const S32 start = right - s32ValueWidth - (bUnits ? s32UnitsWidth + 2 : 0) + 1;
      vPutText(pBitmap, text, start, y, pValueFont, acValue);
      if (bUnits) vPutText(pBitmap, text, start + s32ValueWidth + 2, y + 2, pUnitsFont, acUnits);
      break;
    }
    case JUSTIFY_LEFT:
      vPutText(pBitmap, text, x + 4, y + 4, pValueFont, acValue);
      break;
    default: {
      // The value is right-aligned using its measured width, which already accounts for the split.
      // The shared anchor carries on from the integer part to the tenths.
      const S32 start = right - s32ValueWidth + 1;
      char acInteger[INFO_STRING_SIZE];
      const char* pcTenths = nullptr;
      if (eFormat == SMALL_TENTHS && pTenthsFont != pValueFont &&
          T_INFO_pSplitTenths(acValue, acInteger, &pcTenths, TRUE)) {
        POINT anchor{start, y + 4};
        G_STRING_vPut(pBitmap, text, &anchor, pValueFont, acInteger);
        G_STRING_vPut(pBitmap, text, &anchor, pTenthsFont, pcTenths);
      } else {
        vPutText(pBitmap, text, start, y + 4, pValueFont, acValue);
      }
      // Boxes wider than 157 with units get a tick 2 pixels wide and the units' core height plus 2
      // tall, left of the units.
      if (s32Width > 157 && bUnits) {
        const S32 h = (S32)G_FONTS_u32GetCoreHeight(pUnitsFont) + 2;
        G_BOX_vDrawFilled(pBitmap, tick, POINT{right - 2 - s32UnitsWidth - 8 - 2, top - h - 1}, 2, (U32)h);
      }
      break;
    }
  }
  if (eJustification != CHARTPLOTTER_JUSTIFY_RIGHT && bUnits) {
    // The units sit at the bottom right, 2 pixels in from the edge.
    vPutText(pBitmap, text, right - 2 - s32UnitsWidth + 1, unitsBaseline, pUnitsFont, acUnits);
  }
  // Title.
  const FONT_DEF* pTitleFont = std_9x13_font_def_ptr.load();
  // These two justifications put the title 108 pixels in, on the units baseline. The others put it
  // 4 pixels in and 15 above the bottom row.
  if (eJustification == CHARTPLOTTER_JUSTIFY_RIGHT || eJustification == JUSTIFY_LEFT) {
    T_INFO_vDrawInfoBoxTitle(pBitmap, POINT{x + 108, unitsBaseline}, key, pTitleFont, language);
  } else {
    T_INFO_vDrawInfoBoxTitle(pBitmap, POINT{x + 4, top - 15}, key, pTitleFont, language);
  }
  // The speed boxes show when the autopilot drives the boat: the propeller
  // turns while it reports thrust, the cruise mark while it holds a speed.
  if (key == FCID("ISOG") || key == FCID("ISPD")) {
    BOOLEAN bSteers = FALSE;
    if (H_DATABASE_bFetchBoolean(FCID("IPUF"), &bSteers) && bSteers && U_NAV_KEELAR_bIsKeelarNavigationEnabled()) {
      // The icons use the same anchor as the title, one icon height plus 12 above it.
      const S32 titleY = (eJustification == CHARTPLOTTER_JUSTIFY_RIGHT || eJustification == JUSTIFY_LEFT)
                             ? unitsBaseline
                             : top - 15;
      const S32 iconX = (eJustification == CHARTPLOTTER_JUSTIFY_RIGHT || eJustification == JUSTIFY_LEFT) ? x + 108
                                                                                                          : x + 4;
      const POINT iconAt{iconX, titleY - 12 - INFO_ICON_SIZE + 1};
      BOOLEAN bThrust = FALSE, bCruise = FALSE;
      U32 u32Thrust = 0;
      const bool bTurning = H_DATABASE_bFetchBoolean(FCID("IPRP"), &bThrust) && bThrust &&
                            H_DATABASE_bFetchU32(FCID("IPPT"), &u32Thrust) && u32Thrust != 0;
      // Icon id 0 is drawn unless IPRP is true and IPPT is nonzero. The cruise icon sits 34 pixels
      // to the right of the propeller.
      T_INFO_vDrawPropellerIcon(pBitmap, iconAt, bTurning ? T_INFO_nPropIconId() : 0);
      if (H_DATABASE_bFetchBoolean(FCID("IPCA"), &bCruise) && bCruise) {
        T_INFO_vDrawCruiseIcon(pBitmap, POINT{iconAt.x + 34, iconAt.y});
      }
    }
  }
  return s32Width;
}

S32 T_INFO_nDrawInfoBox(BITMAP* pBitmap, S32 s32MinWidth, S32 s32Height, S32 x, S32 y, FOURCHARID key,
                        const FONT_DEF* pValueFont, const FONT_DEF* pUnitsFont, INFO_BOX_STYLE eStyle,
                        INFO_JUSTIFICATION eJustification, U32 language) {
  // Uses the value font for the tenths too and reads the digits format from the settings.
  return T_INFO_nDrawDigitsInfoBox(pBitmap, s32MinWidth, s32Height, x, y, key, pValueFont, pUnitsFont, pValueFont,
                                   DONT_FORCE, eStyle, eJustification, language);
}
