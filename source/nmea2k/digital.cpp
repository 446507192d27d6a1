/*
 * Draws the digital parts of the NMEA 2000 views: CDigitalWnd places the title, unit and value
 * texts of slots from a tGAUGE_TEXT table, and CDigitalGauge draws dial marks, scale numbers,
 * pointers and fills from a GAUGEPROPERTY table. All windows share one 800 by 600 static screen
 * bitmap, created by the first Initiaze and freed when the last created window is destroyed; views
 * paint fixed texts into it and copy it into each frame before drawing values. eFormatValue turns
 * a value into text by data type and data id, reading display settings from the database. Layout y
 * values are mirrored into bitmap rows as 600 minus y.
 */
#include "source/nmea2k/digital.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "source/core/h_database.h"
#include "source/graphics/g_image.h"
#include "source/graphics/g_truetype.h"
#include "source/navcalc/u_nav.h"
#include "source/nmea2k/gui.h"
#include "source/nmea2k/nmea2kdata.h"
#include "source/nmea2k/t_ethbcast.h"
#include "source/startup/startup_upcalls.h"

// Colour table entry 32 is the text colour the data view gives its slots and the gauges give their
// scale numbers.
const COLOR g_N2K_colText = gCOLOR_pcolColorTable[32];
// Null until the first Initiaze; CopyBitmap and the data view's static repaint do nothing while it
// is null.
BITMAP* CDigitalWnd::pScreenBitmap = nullptr;
// The windows made (the views' task makes and ends them).
U32 CDigitalWnd::s_u32ScreenUsers = 0;

namespace {

constexpr S32 kScreenH = 600;
constexpr double kPi = 3.14159265358979323846;
// Cumulative days before each month of a non-leap year.
const U32 scMonthDay[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
// Last half of the day drawn in 12-hour format: 0 not yet drawn, 1 before noon, 2 from noon; a
// change asks for a static repaint.
U8 u8AMPMState = 0;

// Layout y to bitmap row: y 44 becomes row 556.
S32 s32Y(U32 y) { return kScreenH - (S32)y; }

// Left edge for a text of that width: right-justified text ends at x, centred text has its middle
// at x.
S32 s32Anchor(U32 x, U32 width, FONT_JUSTFIED eJust) {
  switch (eJust) {
    case RIGHT_JUSTFIED: return (S32)x - (S32)width;
    case CENTER_JUSTFIED: return (S32)x - (S32)(width / 2);
    default: return (S32)x;
  }
}

U32 u32Width(const char* text, U32 size, bool bFixed) {
  return bFixed ? G_TRUETYPE_u32GetWidthNumWidthFixed(text, size, N2K_FONT_STYLE)
                : G_TRUETYPE_u32GetWidth(text, size, N2K_FONT_STYLE);
}

// A float as a whole number for "%d": not finite is refused, the rest held
// to the U32 range.
bool bWhole(float f, U32* pOut) {
  // Negative values give 0 and values from 4294967040, the largest float below 2^32, give
  // 0xFFFFFF00, so the cast only sees values in range; 3.7 gives 3.
  if (!isfinite(f)) return false;
  *pOut = f <= 0.0f ? 0u : f >= 4294967040.0f ? 0xFFFFFF00u : (U32)f;
  return true;
}

// The local-time adjustment in seconds; FALSE when either setting is missing.
bool bLocalAdjust(S64* pSeconds) {
  S32 zone = 0;
  BOOLEAN dst = FALSE;
  // Both settings must exist; the zone is read as minutes and daylight saving adds an hour, so
  // zone 60 with DST gives 3600 + 3600 = 7200 seconds.
  if (!H_DATABASE_bFetchS32(FCID("SLTZ"), &zone) || !H_DATABASE_bFetchBoolean(FCID("SDST"), &dst)) return false;
  *pSeconds = (S64)zone * 60 + (dst ? 3600 : 0);
  return true;
}

// Whole seconds of a time value, 0 when it is not finite; the local adjustment is added only when
// asked for and both settings exist.
U32 u32Seconds(float f, bool bAdjust) {
  U32 t = 0;
  (void)bWhole(f, &t);
  S64 adjust = 0;
  if (bAdjust && bLocalAdjust(&adjust)) t = (U32)(float)(U32)((S64)t + adjust);
  return t;
}

// Counts whole years from 1970, then months by the cumulative table, adding the leap day from
// March on. For t = 5097600 (day 59 of 1970) the month search passes 31 and 59 and stops at 90,
// giving month index 2 and day 59 - 59 + 1 = 1, so 1 March.
void vFormatDate(U32 t, char* out) {
  U32 days = t / 86400;
  U32 year = 1970;
  for (;;) {
    const U32 len = year % 4 == 0 ? 366 : 365;
    if (days < len) break;
    days -= len;
    ++year;
  }
  const bool leap = year % 4 == 0;
  U32 month = 0;
  while (month < 11) {
    const U32 next = scMonthDay[month + 1] + (leap && month + 1 >= 2 ? 1 : 0);
    if (days < next) break;
    ++month;
  }
  const U32 day = days - scMonthDay[month] - (leap && month >= 2 ? 1 : 0) + 1;
  U32 order = 0;
  (void)H_DATABASE_bFetchU32(FCID("SIDF"), &order);
  const int yy = (int)(year % 100), mm = (int)month + 1, dd = (int)day;
  // SIDF picks the order: 1 day/month/year, 2 year/month/day, any other value or a missing setting
  // month/day/year; the year is printed modulo 100.
  if (order == 1) snprintf(out, N2K_VALUE_TEXT, "%02d/%02d/%2d", dd, mm, yy);
  else if (order == 2) snprintf(out, N2K_VALUE_TEXT, "%02d/%02d/%2d", yy, mm, dd);
  else snprintf(out, N2K_VALUE_TEXT, "%02d/%02d/%2d", mm, dd, yy);
}

void vFormatTime(U32 t, DATA_ID eId, char* out) {
  // Engine hours keep the full hour count with no day wrap: 90000 seconds prints 25:00.
  if (eId == DI_ENGINE_HOURS || eId == DI_ENGINE_HOURS1) {
    snprintf(out, N2K_VALUE_TEXT, "%u:%02u", (unsigned)(t / 3600), (unsigned)(t % 3600 / 60));
    return;
  }
  // Clock times keep only the time of day.
  t %= 86400;
  U32 h = t / 3600, m = t % 3600 / 60;
  U32 format = 0;
  (void)H_DATABASE_bFetchU32(FCID("SITF"), &format);
  // In 12-hour format hours 13 to 23 become 1 to 11 while 0 and 12 stay as they are; any format
  // value other than 12 or 24 hours prints 0:00.
  if (format == F_12HOUR) {
    const U8 state = h >= 12 ? 2 : 1;
    if (h > 12) h -= 12;
    if (state != u8AMPMState) {
      // "AM" and "PM" are unit texts of the static part.
      N2K_GUI_vSetRedrawStaticPart();
      u8AMPMState = state;
    }
  } else if (format != F_24HOUR) {
    h = m = 0;
  }
  snprintf(out, N2K_VALUE_TEXT, "%u:%02u", (unsigned)h, (unsigned)m);
}

double dRad(double deg) { return deg * kPi / 180.0; }

}  // namespace

// ------------------------------------------------------------ CDigitalWnd
CDigitalWnd::~CDigitalWnd() {
  // The slot and text tables belong to the caller and are not freed here; the window only drops
  // its pointers.
  m_pGaugeTextArray = nullptr;
  m_pTextArray = nullptr;
  // The shared static screen goes with the last window that uses it: the
  // views still up keep drawing from it.
  if (m_bCreated && --s_u32ScreenUsers == 0 && pScreenBitmap != nullptr) {
    G_BUFFERS_vFreeBitmap(pScreenBitmap);
    pScreenBitmap = nullptr;
  }
}

// With both tables null nothing is stored or counted. Otherwise the tables are kept, the shared
// screen is created if none exists, fitted sizes are cleared, and the window is counted as a
// screen user once however often this is called.
void CDigitalWnd::Initiaze(tGAUGE_TEXT* pSlots, U32 u32Count, t_TEXT* pTexts, U32 u32TextCount) {
  if (pSlots == nullptr && pTexts == nullptr) return;
  m_pGaugeTextArray = pSlots;
  m_u32TotalCount = u32Count;
  m_pTextArray = pTexts;
  m_u32TotalTextCount = u32TextCount;
  if (pScreenBitmap == nullptr) pScreenBitmap = G_BUFFERS_pCreateBitmap(800, kScreenH, nullptr, nullptr);
  RecalcTUVFontSizeEnable();
  if (!m_bCreated) ++s_u32ScreenUsers;
  m_bCreated = TRUE;
}

// Zero fitted sizes and a zero stored value length make CalcFontSize fit every text again on its
// next call.
void CDigitalWnd::RecalcTUVFontSizeEnable() {
  if (m_pGaugeTextArray == nullptr) return;
  for (U32 i = 0; i < m_u32TotalCount; ++i) {
    tGAUGE_TEXT& s = m_pGaugeTextArray[i];
    s.u32tfontreal = s.u32ufontreal = s.u32dfontreal = s.u32dvalstrcnt = 0;
  }
}

// Treats both buffers as rows of s32Width pixels of 2 bytes and copies the bottom s32Height rows
// into the same rows of pDest; the pixel count is capped at 480000, the whole 800 by 600 screen,
// which copies 960000 bytes from row 0.
void CDigitalWnd::CopyBitmap(BITMAP* pDest, S32 s32Width, S32 s32Height) const {
  const BITMAP* src = pScreenBitmap;
  if (src == nullptr || src->pBuffer == nullptr || pDest == nullptr || pDest->pBuffer == nullptr) return;
  if (s32Width <= 0 || s32Height <= 0 || s32Height > kScreenH || (S64)s32Width * s32Height > 480000) return;
  const size_t row = (size_t)kScreenH - (size_t)s32Height;
  memcpy((U16*)pDest->pBuffer + row * (size_t)s32Width, (const U16*)src->pBuffer + row * (size_t)s32Width,
         (size_t)s32Width * (size_t)s32Height * 2);
}

// Null for a slot outside the table, which every drawing call checks before using the entry.
const tGAUGE_TEXT* CDigitalWnd::pSlot(U32 u32Slot) const {
  return m_pGaugeTextArray != nullptr && u32Slot < m_u32TotalCount ? &m_pGaugeTextArray[u32Slot] : nullptr;
}

// Fixed mode measures and draws through the NumWidthFixed calls, which the value texts use; titles
// and units use the plain calls.
void CDigitalWnd::vPut(BITMAP* pBitmap, const char* pText, U32 x, U32 y, FONT_JUSTFIED eJust, COLOR colour,
                       U32 u32Size, bool bFixed) {
  if (pBitmap == nullptr || pText == nullptr) return;
  const POINT at{s32Anchor(x, u32Width(pText, u32Size, bFixed), eJust), s32Y(y)};
  if (bFixed) G_TRUETYPE_vPutNumWidthFixed(pBitmap, pText, &at, colour, u32Size, N2K_FONT_STYLE);
  else G_TRUETYPE_vPut(pBitmap, pText, &at, colour, u32Size, N2K_FONT_STYLE);
}

// Fits title and unit once until the cache is cleared: while both widths together exceed the gap
// from title x to unit x less 5, each size drops by 1 but not below 1. Slot 0 of the data view has
// 264 - 3 - 5 = 256 pixels of room.
void CDigitalWnd::CalcFontSize(U32 u32Slot, const char* pTitle, const char* pUnit, U32* pTitleSize, U32* pUnitSize) {
  if (pTitle == nullptr || pUnit == nullptr || m_pGaugeTextArray == nullptr || u32Slot >= m_u32TotalCount) return;
  tGAUGE_TEXT& s = m_pGaugeTextArray[u32Slot];
  if (s.u32tfontreal == 0 && s.u32ufontreal == 0) {
    U32 t = s.u32tfont, u = s.u32ufont;
    const S64 room = (S64)s.u32ux - (S64)s.u32tx - 5;
    // Lowered together while too wide, never below size 1.
    while ((S64)u32Width(pTitle, t, false) + (S64)u32Width(pUnit, u, false) > room && (t > 1 || u > 1)) {
      if (t > 1) --t;
      if (u > 1) --u;
    }
    s.u32tfontreal = t;
    s.u32ufontreal = u;
  }
  if (pTitleSize != nullptr) *pTitleSize = s.u32tfontreal;
  if (pUnitSize != nullptr) *pUnitSize = s.u32ufontreal;
}

// Refits only when no size is cached, the cached size exceeds the layout size, or the text length
// changed, so a value that keeps its length keeps its size; centred slots use the layout size
// unchanged.
void CDigitalWnd::CalcFontSize(U32 u32Slot, const char* pValue) {
  if (pValue == nullptr || m_pGaugeTextArray == nullptr || u32Slot >= m_u32TotalCount) return;
  tGAUGE_TEXT& s = m_pGaugeTextArray[u32Slot];
  const U32 n = (U32)strlen(pValue);
  if (s.u32dfontreal != 0 && s.u32dfontreal <= s.u32dfont && n == s.u32dvalstrcnt) return;
  s.u32dvalstrcnt = n;
  s.u32dfontreal = s.u32dfont;
  if (s.tJustified == CENTER_JUSTFIED) return;
  // The box is 110 pixels for slots whose title x is one of the three listed positions, otherwise
  // unit x minus title x: 264 - 3 = 261 for the data view's slot 0. Sizes then drop by 2, so 90
  // tries 88, 86 and so on, and 2 drops to 1.
  const S64 box = (s.u32tx == 8 || s.u32tx == 665 || s.u32tx == 792) ? 110 : (S64)s.u32ux - (S64)s.u32tx;
  // Lowered by 2 while too wide, never below size 1.
  while ((S64)u32Width(pValue, s.u32dfontreal, true) > box && s.u32dfontreal > 1)
    s.u32dfontreal = s.u32dfontreal > 2 ? s.u32dfontreal - 2 : 1;
}

// Centred titles longer than five characters shrink until at most 60 pixels wide, or 74 when the
// slot's layout size is larger than both neighbours'; the first and last slots never count as
// larger.
void CDigitalWnd::DrawTitle(BITMAP* pBitmap, const char* pText, U32 u32Slot) {
  const tGAUGE_TEXT* s = pSlot(u32Slot);
  if (s == nullptr || pText == nullptr) return;
  U32 size = s->u32tfont;
  if (s->tJustified == CENTER_JUSTFIED && strlen(pText) > 5) {
    const bool larger = u32Slot > 0 && u32Slot + 1 < m_u32TotalCount &&
                        s->u32tfont > m_pGaugeTextArray[u32Slot - 1].u32tfont &&
                        s->u32tfont > m_pGaugeTextArray[u32Slot + 1].u32tfont;
    const U32 limit = larger ? 74 : 60;
    while (size > 1 && u32Width(pText, size, false) > limit) --size;
  }
  vPut(pBitmap, pText, s->u32tx, s->u32ty, s->tJustified, s->tColor, size, false);
}

// Draws at a size the caller chose, such as the one CalcFontSize fitted.
void CDigitalWnd::DrawTitle(BITMAP* pBitmap, const char* pText, U32 u32Slot, U32 u32Size) {
  const tGAUGE_TEXT* s = pSlot(u32Slot);
  if (s != nullptr) vPut(pBitmap, pText, s->u32tx, s->u32ty, s->tJustified, s->tColor, u32Size, false);
}

void CDigitalWnd::DrawUnit(BITMAP* pBitmap, const char* pText, U32 u32Slot) {
  const tGAUGE_TEXT* s = pSlot(u32Slot);
  if (s != nullptr) vPut(pBitmap, pText, s->u32ux, s->u32uy, s->uJustified, s->uColor, s->u32ufont, false);
}

void CDigitalWnd::DrawUnit(BITMAP* pBitmap, const char* pText, U32 u32Slot, U32 u32Size) {
  const tGAUGE_TEXT* s = pSlot(u32Slot);
  if (s != nullptr) vPut(pBitmap, pText, s->u32ux, s->u32uy, s->uJustified, s->uColor, u32Size, false);
}

// Places the spacer 3 pixels left of the unit's left edge at the given size, stretched vertically
// by the unit's layout size over the picture height plus the slot's extra fraction: size 30 on a
// 100-row picture with 0.21 gives 0.51. A second picture goes a further 3 pixels to the left.
void CDigitalWnd::DrawUnitSpacer(BITMAP* pBitmap, const IMAGE32* pSpacer, const IMAGE* pSpacer24, const char* pUnit,
                                 U32 u32Slot, U32 u32UnitSize, U32 u32AddY) {
  const tGAUGE_TEXT* s = pSlot(u32Slot);
  if (s == nullptr || pBitmap == nullptr || pSpacer == nullptr || pUnit == nullptr || pSpacer->s32Height <= 0) return;
  const S32 left = s32Anchor(s->u32ux, u32Width(pUnit, u32UnitSize, false), s->uJustified);
  const S32 y = s32Y(s->u32uy) + (S32)u32AddY;
  const F32 height = (F32)s->u32ufont / (F32)pSpacer->s32Height + s->fAdditionalUnitLenPercent;
  const S32 x = left - 3 - pSpacer->s32Width;
  G_IMAGE32_PART_vPutNew(pBitmap, pSpacer, POINT{x, y}, 1.0f, height);
  if (pSpacer24 != nullptr) G_IMAGE_PART_vPutNew(pBitmap, pSpacer24, POINT{x - pSpacer24->s32Width - 3, y}, 1.0f, height);
}

// A text entry is drawn at its own layout size; an index past the text table draws nothing.
void CDigitalWnd::DrawText(BITMAP* pBitmap, const char* pText, U32 u32Index) {
  if (m_pTextArray == nullptr || u32Index >= m_u32TotalTextCount) return;
  const t_TEXT& t = m_pTextArray[u32Index];
  vPut(pBitmap, pText, t.u32tx, t.u32ty, t.tJustified, t.tColor, t.u32tfont, false);
}

// The slot's cached size is refitted to this text before it is drawn with fixed-width digits.
void CDigitalWnd::DrawValue(BITMAP* pBitmap, char* pText, U32 u32Size, U32 u32Slot) {
  (void)u32Size;  // the layout decides
  const tGAUGE_TEXT* s = pSlot(u32Slot);
  if (s == nullptr || pText == nullptr) return;
  CalcFontSize(u32Slot, pText);
  vPut(pBitmap, pText, s->u32dx, s->u32dy, s->dJustified, s->dColor, s->u32dfontreal, true);
}

// Draws at the layout size in the proportional calls with no fitting, as used for the "---" text.
void CDigitalWnd::DrawValue(BITMAP* pBitmap, const char* pText, U32 u32Slot) {
  const tGAUGE_TEXT* s = pSlot(u32Slot);
  if (s != nullptr) vPut(pBitmap, pText, s->u32dx, s->u32dy, s->dJustified, s->dColor, s->u32dfont, false);
}

void CDigitalWnd::DrawValue(BITMAP* pBitmap, U32 u32Value, U32 u32Slot) {
  char text[N2K_VALUE_TEXT];
  snprintf(text, sizeof text, "%u", (unsigned)u32Value);
  DrawValue(pBitmap, text, 0, u32Slot);
}

// Floats show one decimal: 12.345 prints 12.3.
void CDigitalWnd::DrawValue(BITMAP* pBitmap, float fValue, U32 u32Slot) {
  char text[N2K_VALUE_TEXT];
  snprintf(text, sizeof text, "%0.1f", (double)fValue);
  DrawValue(pBitmap, text, 0, u32Slot);
}

// Both lines use the size passed in, which the position case takes from the slot's fitted value
// size.
void CDigitalWnd::DrawPositionValue(BITMAP* pBitmap, const char* pLat, const char* pLon, U32 u32Size, U32 u32Slot) {
  const tGAUGE_TEXT* s = pSlot(u32Slot);
  if (s == nullptr || pLat == nullptr || pLon == nullptr) return;
  // The latitude one line above the longitude, both at the value position.
  vPut(pBitmap, pLat, s->u32dx, s->u32dy - u32Size - 10, s->dJustified, s->dColor, u32Size, false);
  vPut(pBitmap, pLon, s->u32dx, s->u32dy, s->dJustified, s->dColor, u32Size, false);
}

// Writes the text for one value and tells the caller how to draw it: VALUE_NONE draws nothing,
// VALUE_PLAIN uses the layout size, VALUE_FITTED fits the size, and VALUE_POSITION also fills
// pLon. Both buffers must hold N2K_VALUE_TEXT characters; non-finite times and floats, and unknown
// waypoints, end as plain "---".
CDigitalWnd::VALUE_FORM CDigitalWnd::eFormatValue(const DB_DATA_TYPE& value, DATA_TYPE eType, DATA_ID eId,
                                                   char* pText, char* pLon) {
  pText[0] = '\0';
  switch (eType) {
    case D_POINTER:
    case D_POSITION_LAT:
    case D_POSITION_LON: {
      // Position types show only for DI_POSITION_1, and the position is fetched from the broadcast
      // side rather than taken from value.
      if (eId != DI_POSITION_1) return VALUE_NONE;
      double lat = 0.0, lon = 0.0;
      if (!T_ETHBCAST_bFetctNMEA2kPosition(&lat, &lon)) {
        snprintf(pText, N2K_VALUE_TEXT, "---");
        return VALUE_PLAIN;
      }
      S32 state = 0;
      U32 format = F_DD_DDDDD;
      (void)H_DATABASE_bFetchS32(FCID("CCST"), &state);
      // In the simulation and point-of-sale states the saved position format is not read and the
      // F_DD_DDDDD default stays.
      if (state != STATE_SIMULATION && state != STATE_POINT_OF_SALE) (void)H_DATABASE_bFetchU32(FCID("SIPF"), &format);
      char lt[NAV_POSITION_TEXT_SIZE], ln[NAV_POSITION_TEXT_SIZE];
      U_NAV_vFormatPosition(D_POSITION_LAT, lat, lt, (NAV_FORMAT_ENUM)format, 0, IPS_SPACE);
      U_NAV_vFormatPosition(D_POSITION_LON, lon, ln, (NAV_FORMAT_ENUM)format, 0, IPS_SPACE);
      snprintf(pText, N2K_VALUE_TEXT, "%s", lt);
      snprintf(pLon, N2K_VALUE_TEXT, "%s", ln);
      return VALUE_POSITION;
    }
    case D_DATETIME:
      if (!isfinite(value.fVal)) break;
      vFormatDate(u32Seconds(value.fVal, true), pText);
      return VALUE_FITTED;
    case D_TIME:
      if (!isfinite(value.fVal)) break;
      // The local adjustment applies to every time except UTC time and engine hours.
      vFormatTime(u32Seconds(value.fVal, eId != DI_UTC_TIME && eId != DI_ENGINE_HOURS && eId != DI_ENGINE_HOURS1), eId,
                  pText);
      return VALUE_FITTED;
    case D_LONG_TIME: {
      if (!isfinite(value.fVal)) break;
      const U32 t = u32Seconds(value.fVal, true);
      // Days kept to 0 to 255, then hours and minutes: 90061 seconds prints 1:01:01.
      snprintf(pText, N2K_VALUE_TEXT, "%u:%02u:%02u", (unsigned)(t / 86400 & 0xFF), (unsigned)(t % 86400 / 3600),
               (unsigned)(t % 3600 / 60));
      return VALUE_FITTED;
    }
    case D_SIGNED32:
      snprintf(pText, N2K_VALUE_TEXT, "%d", (int)value.s32Val);
      return VALUE_FITTED;
    case D_UNSIGNED32:
      snprintf(pText, N2K_VALUE_TEXT, "%d", (int)value.s32Val);
      return VALUE_FITTED;
    default: {
      if (eId == DI_NEXT_WAYPOINT_DISPLAY_OF_WPT_NAME) {
        // The raw value is taken as the waypoint number; the name is printed up to the size of its
        // array.
        const WAYPOINT* wp = T_NAV_pGetWaypoint((U16)value.u32Val);
        if (wp == nullptr) break;
        snprintf(pText, N2K_VALUE_TEXT, "%.*s", (int)sizeof wp->sName, wp->sName);
        return VALUE_FITTED;
      }
      if (eId == DI_NEXT_WAYPOINT_NUMBER) {
        snprintf(pText, N2K_VALUE_TEXT, "%d", (int)value.s32Val);
        return VALUE_FITTED;
      }
      if (!isfinite(value.fVal)) break;
      U32 whole = 0;
      U32 pressureUnit = 0;
      const bool psi = eId == DI_BAROMETRIC_PRESSURE && H_DATABASE_bFetchU32(FCID("SUPN"), &pressureUnit) &&
                       pressureUnit == U_PSI;
      // RPM and barometric pressure outside psi print as whole numbers, psi pressure with two
      // decimals and other floats with one: 1500.7 rpm prints 1500 and 14.696 psi prints 14.70.
      if ((eId >= DI_ENGINE0_RPM && eId <= DI_ENGINE3_RPM) || (eId == DI_BAROMETRIC_PRESSURE && !psi)) {
        (void)bWhole(value.fVal, &whole);
        snprintf(pText, N2K_VALUE_TEXT, "%u", (unsigned)whole);
      } else {
        snprintf(pText, N2K_VALUE_TEXT, psi ? "%0.2f" : "%0.1f", (double)value.fVal);
      }
      return VALUE_FITTED;
    }
  }
  snprintf(pText, N2K_VALUE_TEXT, "---");
  return VALUE_PLAIN;
}

void CDigitalWnd::DrawValue(BITMAP* pBitmap, DB_DATA_TYPE* pValue, DATA_TYPE eType, U32 u32Slot, DATA_ID eId) {
  const tGAUGE_TEXT* s = pSlot(u32Slot);
  if (s == nullptr || pValue == nullptr) return;
  char text[N2K_VALUE_TEXT], lon[N2K_VALUE_TEXT];
  switch (eFormatValue(*pValue, eType, eId, text, lon)) {
    case VALUE_NONE: return;
    case VALUE_PLAIN: DrawValue(pBitmap, (const char*)text, u32Slot); return;
    case VALUE_FITTED: DrawValue(pBitmap, text, 0, u32Slot); return;
    case VALUE_POSITION:
      // The longer of the two position texts fits the value size, and only while no size is
      // cached.
      if (s->u32dfontreal == 0) CalcFontSize(u32Slot, strlen(text) > strlen(lon) ? text : lon);
      DrawPositionValue(pBitmap, text, lon, m_pGaugeTextArray[u32Slot].u32dfontreal, u32Slot);
      return;
  }
}

// The slot's stored value is passed through CNMEA2kData::bGetValue; when that refuses it, "---" is
// drawn. The data type stays 0 when CNMEA2kData has none for the id.
void CDigitalWnd::DrawSlotValue(BITMAP* pBitmap, const CDataSource& source, U32 u32Slot) {
  CNMEA2kData* data = CNMEA2kData::pGetInstance();
  const U32 id = (U32)source.eSlot(u32Slot);
  DB_DATA_TYPE value = source.GetData(u32Slot);
  U32 type = 0;
  (void)data->bGetDataType(id, &type);
  if (data->bGetValue(id, &value)) DrawValue(pBitmap, &value, (DATA_TYPE)type, u32Slot, (DATA_ID)id);
  else DrawValue(pBitmap, "---", u32Slot);
}

// True only for a display value that exists and is finite, so callers never place NaN or infinity
// on a dial.
bool CDigitalWnd::bSlotValue(const CDataSource& source, U32 u32Slot, float* pValue) {
  DB_DATA_TYPE raw = source.GetData(u32Slot);
  return CNMEA2kData::pGetInstance()->bGetValue((U32)source.eSlot(u32Slot), raw, pValue) && isfinite(*pValue);
}

// ------------------------------------------------------------ CDigitalGauge
void CDigitalGauge::Initialize(GAUGEPROPERTY* pTable, U32 u32Count) {
  // With a null table nothing is stored, and pRow keeps returning null for every index.
  if (pTable == nullptr) return;
  m_pGaugeProgertyArray = pTable;
  m_u32TotalCount = u32Count;
  m_bCreated = TRUE;
}

GAUGEPROPERTY* CDigitalGauge::pRow(U32 u32Index) const {
  return m_pGaugeProgertyArray != nullptr && u32Index < m_u32TotalCount ? &m_pGaugeProgertyArray[u32Index] : nullptr;
}

// Scale and true range both take the data id's max and min, each 0 when the item has none.
void CDigitalGauge::SetSourceFromCSV(DATA_ID eId, U32 u32Index) {
  GAUGEPROPERTY* g = pRow(u32Index);
  if (g == nullptr) return;
  S32 mx = 0, mn = 0;
  if (!CNMEA2kData::pGetInstance()->bGetMax((U32)eId, &mx)) mx = 0;
  if (!CNMEA2kData::pGetInstance()->bGetMin((U32)eId, &mn)) mn = 0;
  g->range.s32MaxScaleValue = g->range.s32MaxTrueValue = mx;
  g->range.s32MinScaleValue = g->range.s32MinTrueValue = mn;
}

// Clamps the value into the range and maps it linearly onto the dial: range 0 to 100 over 270
// degrees from 45 puts 50 at 45 + 135 = 180. An empty range or a non-finite value gives the start
// angle.
float CDigitalGauge::fValueAngle(const GAUGEPROPERTY& g, float fValue) {
  const float mn = (float)g.range.s32MinTrueValue, mx = (float)g.range.s32MaxTrueValue;
  if (g.range.s32MaxTrueValue == g.range.s32MinTrueValue || !isfinite(fValue)) return g.mark.fStartAngle;
  float v = fValue;
  const float lo = mn < mx ? mn : mx, hi = mn < mx ? mx : mn;
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return g.mark.fStartAngle + (v - mn) * g.mark.fTotalAngle / (mx - mn);
}

namespace {

// The centre's layout y is mirrored into a bitmap row the same way as s32Y.
POINT ptCentre(const GAUGEPROPERTY& g) { return POINT{g.radius.CirclePoint.x, kScreenH - g.radius.CirclePoint.y}; }

// An upright picture turned to the dial angle about the anchor.
void vTurn(BITMAP* pBitmap, const IMAGE32* pic, POINT anchor, POINT centre, const GAUGEPROPERTY& g, double phi) {
  if (pic == nullptr) return;
  // The turn is a fixed 5π/2 plus the dial angle in radians, signed by the rotation direction.
  G_IMAGE32_vPutRotated(pBitmap, pic, anchor, centre, 5.0 * kPi / 2.0 + g.mark.s32RotationDirection * dRad(phi));
}

}  // namespace

// Marks sit step = total angle / grid count apart, major at multiples of the minor grid and minor
// elsewhere; 270 degrees over 27 grids gives 10 degrees a step. A row with no grid draws nothing.
void CDigitalGauge::DrawMark(BITMAP* pBitmap, U32 u32Index) {
  const GAUGEPROPERTY* g = pRow(u32Index);
  if (g == nullptr || pBitmap == nullptr || g->mark.u32TotalGrid == 0 || g->mark.u32MinorGrid == 0) return;
  const double step = (double)g->mark.fTotalAngle / g->mark.u32TotalGrid;
  for (U32 i = g->mark.u32FirstGridNum; i <= g->mark.u32LastGridNum; ++i) {
    const bool major = i % g->mark.u32MinorGrid == 0;
    if (major && step * i >= 360.0) continue;  // a full circle's first mark again
    const IMAGE32* pic = major ? g->pointer.Image32Major : g->pointer.Image32Minor;
    if (pic == nullptr) continue;
    const S32 r = major ? g->moreinfo.s32MajorTickRadius : g->moreinfo.s32MinorTickRadius;
    // The picture turns about a pivot at three quarters of its height less the tick radius.
    vTurn(pBitmap, pic, ptCentre(*g), POINT{pic->s32Width / 2, (S32)(0.75 * pic->s32Height) - r}, *g,
          g->mark.fStartAngle + step * i);
  }
}

void CDigitalGauge::DrawText(BITMAP* pBitmap, U32 u32Index) {
  const GAUGEPROPERTY* g = pRow(u32Index);
  if (g == nullptr || pBitmap == nullptr || g->mark.u32TotalGrid == 0 || g->mark.u32MinorGrid == 0) return;
  const double step = (double)g->mark.fTotalAngle / g->mark.u32TotalGrid;
  const COLOR colour = gCOLOR_pcolColorTable[32];
  const POINT c = ptCentre(*g);
  const double R = g->radius.u32TextRadius;
  const S32 d = g->mark.s32RotationDirection;
  const U32 size = g->text.u32FontSize;
  for (U32 i = g->mark.u32FirstGridNum; i <= g->mark.u32LastGridNum; ++i) {
    if (i % g->mark.u32MinorGrid != 0 || step * i >= 360.0) continue;
    // Numbers at major marks are interpolated over the scale in 64 bits: scale 0 to 6000 over 12
    // grids gives 6000 * 2 / 12 = 1000 at i = 2.
    const S64 n = ((S64)g->range.s32MaxScaleValue - g->range.s32MinScaleValue) * (S64)i / (S64)g->mark.u32TotalGrid +
                  g->range.s32MinScaleValue;
    char text[16];
    snprintf(text, sizeof text, "%lld", (long long)n);
    const double phi = dRad(g->mark.fStartAngle + step * i);
    // The point lies on the text radius around the centre, x mirrored and y following the rotation
    // direction; unrotated text is centred on it.
    const POINT at{c.x - (S32)floor(R * cos(phi)), c.y - d * (S32)floor(R * sin(phi))};
    const U32 width = G_TRUETYPE_u32GetWidth(text, size, N2K_FONT_STYLE);
    if (g->text.bRotation) {
      const POINT centre{(S32)(width / 2), (S32)(size / 2)};
      G_TRUETYPE_vPutRotated(pBitmap, text, &at, &centre, 5.0 * kPi / 2.0 + d * phi, colour, size, N2K_FONT_STYLE);
    } else {
      const POINT put{at.x - (S32)(width / 2), at.y - (S32)(size / 2)};
      G_TRUETYPE_vPut(pBitmap, text, &put, colour, size, N2K_FONT_STYLE);
    }
  }
}

// A fixed pointer keeps still while the scale turns under it: the start angle is moved by the
// value's angle for marks and numbers, so start 90 with the value 30 degrees in gives 60, then
// restored. The pointer picture is drawn upright at the pointer radius above the centre.
void CDigitalGauge::DrawFixedPointer(BITMAP* pBitmap, U32 u32Index, float fValue) {
  GAUGEPROPERTY* g = pRow(u32Index);
  if (g == nullptr) return;
  const float s = g->mark.fStartAngle;
  const float a = fValueAngle(*g, fValue) - s;
  g->mark.fStartAngle = a < s ? s - a : s + 360.0f - a;
  DrawMark(pBitmap, u32Index);
  DrawText(pBitmap, u32Index);
  g->mark.fStartAngle = s;  // the shared table keeps its scale start
  const POINT c = ptCentre(*g);
  const IMAGE32* p32 = g->pointer.Image32Pointer;
  const IMAGE* p24 = g->pointer.Image24Pointer;
  const S32 w = p32 != nullptr ? p32->s32Width : p24 != nullptr ? p24->s32Width : 0;
  const POINT at{c.x - w / 2, c.y - (S32)g->radius.u32PointerRadius};
  if (pBitmap == nullptr) return;
  if (p24 != nullptr) G_IMAGE_vPut(pBitmap, p24, at);
  if (p32 != nullptr) G_IMAGE32_vPut(pBitmap, p32, at);
}

// The pointer is drawn first, so marks and numbers come out on top of it.
void CDigitalGauge::DrawFloatPointer(BITMAP* pBitmap, U32 u32Index, float fValue) {
  const GAUGEPROPERTY* g = pRow(u32Index);
  if (g == nullptr) return;
  DrawOnlyFloatPointer(pBitmap, g->pointer.Image32Pointer, u32Index, fValue);
  DrawMark(pBitmap, u32Index);
  DrawText(pBitmap, u32Index);
}

// Radius 0 puts the pivot on the picture's top edge at its middle.
void CDigitalGauge::DrawOnlyFloatPointer(BITMAP* pBitmap, const IMAGE32* pPicture, U32 u32Index, float fValue) {
  DrawOnlyFloatPointer(pBitmap, pPicture, 0, u32Index, fValue);
}

void CDigitalGauge::DrawOnlyFloatPointer(BITMAP* pBitmap, const IMAGE32* pPicture, S32 s32Radius, U32 u32Index,
                                         float fValue) {
  const GAUGEPROPERTY* g = pRow(u32Index);
  if (g == nullptr || pBitmap == nullptr || pPicture == nullptr) return;
  vTurn(pBitmap, pPicture, ptCentre(*g), POINT{pPicture->s32Width / 2, -s32Radius}, *g, fValueAngle(*g, fValue));
}

void CDigitalGauge::DrawDynamicFill(BITMAP* pBitmap, const IMAGE32* pFill, U32 u32Index, float fValue) {
  const GAUGEPROPERTY* g = pRow(u32Index);
  if (g == nullptr || pBitmap == nullptr || pFill == nullptr) return;
  // An empty range has no fill (its value has no place on the scale).
  if (g->range.s32MaxTrueValue == g->range.s32MinTrueValue || !isfinite(fValue)) return;
  const S32 r = pFill->s32Width / 2;
  const POINT c = ptCentre(*g);
  // The fill starts at its own angle when that is positive, otherwise at the scale start, and both
  // ends are rounded to whole degrees.
  const float from = g->moreinfo.fFillStartAngle > 0.0f ? g->moreinfo.fFillStartAngle : g->mark.fStartAngle;
  const float to = fValueAngle(*g, fValue);
  const S32 d = g->mark.s32RotationDirection >= 0 ? 1 : -1;
  // Dial angles run from nine o'clock in the dial's direction; the sector
  // takes them counter-clockwise from three o'clock.
  const float startMath = 180.0f + (float)d * from, endMath = 180.0f + (float)d * to;
  // A value whose angle lies before the fill start draws no fill.
  if ((to - from) * 1.0f < 0.0f) return;
  G_IMAGE32_vPutCondition(pBitmap, pFill, POINT{c.x - r, c.y + r - pFill->s32Height}, r, floorf(startMath + 0.5f),
                          floorf(endMath + 0.5f), c, d);
}
