// The GPS diagnostic view: date and time, position, the source in use, a sky
// plot of the satellites with their signal bars, the fix values and the two
// card slots. It only reads settings keys and draws; nothing is kept between
// refreshes.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "source/common/u_convert.h"
#include "data/fonts.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_bmp.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_circle.h"
#include "source/graphics/g_line.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/u_view.h"
#include "source/navcalc/u_nav.h"
#include "source/nmea2k/t_ethbcast.h"
#include "source/nmea2k/u_nmea_adaptor.h"
#include "source/serial/serial_upcalls.h"
#include "source/serial/t_nmea.h"
#include "source/startup/t_mmc.h"
#include "source/ui/t_info.h"
#include "source/ui/u_dialog.h"

namespace {

#define DIAG_TEXT(name, text)                                                                    \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text}
DIAG_TEXT(GPS_Diagnostic_View, "GPS Diagnostic View");
DIAG_TEXT(NORTH_cap, "NORTH");
DIAG_TEXT(SOUTH_cap, "SOUTH");
DIAG_TEXT(EAST_cap, "EAST");
DIAG_TEXT(WEST_cap, "WEST");
DIAG_TEXT(Ethernet_GPS_Receiver, "Ethernet GPS");
DIAG_TEXT(Gateway_GPS_Receiver, "Conjunx GPS");
DIAG_TEXT(Local_External_GPS_Receiver, "External GPS");
DIAG_TEXT(Local_Internal_GPS_Receiver, "Internal GPS");
DIAG_TEXT(Remote_External_GPS_Receiver, "Remote External GPS");
DIAG_TEXT(Remote_Internal_GPS_Receiver, "Remote Internal GPS");
DIAG_TEXT(NMEA2K_GPS, "NMEA2K GPS");
DIAG_TEXT(Auto, "Auto");
DIAG_TEXT(Direction_N, "N");
DIAG_TEXT(Direction_E, "E");
DIAG_TEXT(Direction_S, "S");
DIAG_TEXT(Direction_W, "W");
DIAG_TEXT(Fix_Type, "Fix Type");
DIAG_TEXT(HDOP, "HDOP");
DIAG_TEXT(Est_Pos_Error, "Est Pos Error");
DIAG_TEXT(Altitude, "Altitude");
DIAG_TEXT(Speed, "Speed");
DIAG_TEXT(COG, "COG");
DIAG_TEXT(SD_Card, "SD Card");
DIAG_TEXT(MMC_Card1, "MMC Card");
DIAG_TEXT(HCSD_Card, "HCSD Card");
DIAG_TEXT(Chart_Card, "Chart Card");

// Sets the number of satellite key slots read and the size of every satellite and label array.
// T_NMEA_vSpreadLabels clamps its count to this value.
constexpr int MAX_SATELLITES = 20;
constexpr S32 LABEL_RADIUS_HALF = 64;  // label anchors about 128 px out
// Two labels are apart when their anchors differ by at least this much
// across or up: the 64 x 18 boxes with a margin.
constexpr int LABEL_APART_X = 70;
constexpr int LABEL_APART_Y = 26;

// Loads the colour-table entry at that index; no range check is made.
COLOR colour(U32 entry) { return G_COLOR_Load(gCOLOR_pcolColorTable + entry); }

POINT pt(S32 x, S32 y) {
  POINT p;
  p.x = x;
  p.y = y;
  return p;
}

// The label anchor's offset from the plot's centre at the label angle.
POINT labelOffset(int angle) {
  // Multiplying the +512 by 64 gives 32768, half of the >>16 divisor, so the shift rounds instead
  // of truncating. The doubling makes every offset even. Angle 0 lies along +y, the side where the
  // N letter is drawn.
  return pt(2 * (((U_NAV_nIntSin(angle) + 512) * LABEL_RADIUS_HALF) >> 16),
            2 * (((U_NAV_nIntCos(angle) + 512) * LABEL_RADIUS_HALF) >> 16));
}

// For each anchor angle a, upper[a] is the first angle above a whose label anchor no longer
// overlaps a's anchor, and lower[a] is the first such angle below a. Overlap needs closeness both
// across and up. By the radius and gaps above, labels near east or west part after roughly 12
// degrees, and labels near north or south after roughly 33. If nothing up to 358 degrees apart is
// clear, the loop stops at d = 359.
struct LABEL_LIMITS {
  S16 upper[360];
  S16 lower[360];
  LABEL_LIMITS() {
    POINT at[360];
    for (int a = 0; a < 360; ++a) at[a] = labelOffset(a);
    auto overlap = [&](int a, int b) {
      return abs(at[a].x - at[b].x) < LABEL_APART_X && abs(at[a].y - at[b].y) < LABEL_APART_Y;
    };
    for (int a = 0; a < 360; ++a) {
      int d = 1;
      while (d < 359 && overlap(a, (a + d) % 360)) ++d;
      upper[a] = (S16)((a + d) % 360);
      d = 1;
      while (d < 359 && overlap(a, (a - d + 360) % 360)) ++d;
      lower[a] = (S16)((a - d + 360) % 360);
    }
  }
};

// The tables are built once, on first use; initialisation of a function-local static is
// thread-safe in C++11.
const LABEL_LIMITS& limits() {
  static const LABEL_LIMITS s_limits;
  return s_limits;
}

struct SATELLITE {
  U8 number;
  U8 elevation;
  U16 azimuth;
  U8 snr;
  BOOLEAN inUse;
  U16 label;
};

// vStep treats diff(a, b) as the signed turn from b to a and sum(a, d) as a turned by d, both
// wrapping at 360.
S16 diff(int a, int b) { return U_NAV_nHeadingDiff((U16)a, (U16)b); }
U16 sum(int a, int d) { return U_NAV_nHeadingSum((U16)a, (S16)d); }

// One pull of label i toward its satellite, within its neighbours' limits.
void vStep(const U16* az, U16* L, int n, int i) {
  const LABEL_LIMITS& lim = limits();
  const int d = diff(az[i], L[i]);
  if (d > 0) {
    const int m = diff(lim.lower[L[(i + 1) % n]], L[i]);
    L[i] = sum(L[i], d < m ? d : m);
  } else if (d < 0) {
    const int m = diff(lim.upper[L[(i + n - 1) % n]], L[i]);
    L[i] = sum(L[i], d > m ? d : m);
  }
}

// Skips slots whose fetch fails, is invalid or holds 0. It decodes the number from bits 0-6,
// elevation from bits 8-14, azimuth from bits 15-23, SNR from bits 24-30 and the in-use flag from
// bit 31. It then insertion-sorts the entries by azimuth and returns at most MAX_SATELLITES
// entries.
int nReadSatellites(SATELLITE* sats) {
  int n = 0;
  for (int slot = 0; slot < MAX_SATELLITES; ++slot) {
    U32 v = 0;
    BOOLEAN valid = FALSE;
    if (!H_DATABASE_bFetchU32(T_NMEA_fcidSatelliteKey(slot), &v, &valid) || !valid || v == 0) continue;
    SATELLITE s;
    s.number = (U8)(v & 0x7F);
    s.elevation = (U8)((v >> 8) & 0x7F);
    // Nine bits can hold up to 511, so for example 400 folds to 40.
    s.azimuth = (U16)(((v >> 15) & 0x1FF) % 360);
    s.snr = (U8)((v >> 24) & 0x7F);
    s.inUse = (v & 0x80000000u) != 0 ? TRUE : FALSE;
    s.label = 0;
    int same = -1;
    for (int k = 0; k < n; ++k) {
      // The same satellite; another constellation's satellite of the same
      // number stands elsewhere in the sky.
      if (sats[k].number == s.number && sats[k].elevation == s.elevation && sats[k].azimuth == s.azimuth) same = k;
    }
    if (same >= 0) {  // a repeat replaces the entry, kept in azimuth order
      memmove(&sats[same], &sats[same + 1], (size_t)(n - same - 1) * sizeof(SATELLITE));
      --n;
    }
    int at = 0;
    while (at < n && sats[at].azimuth < s.azimuth) ++at;
    memmove(&sats[at + 1], &sats[at], (size_t)(n - at) * sizeof(SATELLITE));
    sats[at] = s;
    ++n;
  }
  return n;
}

// Text drawn ending at x (its right end) with its baseline at y.
void vPutRight(BITMAP* b, COLOR c, S32 x, S32 y, const FONT_DEF* f, const char* text) {
  POINT p = pt(x - (S32)G_STRING_u32GetWidth(f, text), y);
  G_STRING_vPut(b, c, &p, f, text);
}
void vPut(BITMAP* b, COLOR c, S32 x, S32 y, const FONT_DEF* f, const char* text) {
  POINT p = pt(x, y);
  G_STRING_vPut(b, c, &p, f, text);
}

// A position text ending at x in the large digits; the degree sign, which
// the digit font lacks, in the 16 x 17 font at the digits' top.
void vPutPositionRight(BITMAP* b, COLOR c, S32 x, S32 y, const char* text) {
  const FONT_DEF* big = &f18x32_font_def;
  const FONT_DEF* mid = std_16x17_font_def_ptr.load();
  char head[NAV_POSITION_TEXT_SIZE];
  // The work copy is truncated to NAV_POSITION_TEXT_SIZE. Only the first degree sign is split out.
  snprintf(head, sizeof head, "%s", text);
  char* sign = strchr(head, NAV_DEGREE_SIGN);
  if (sign == nullptr) {
    vPutRight(b, c, x, y, big, text);
    return;
  }
  *sign = '\0';
  const char* tail = sign + 1;
  const char degree[2] = {NAV_DEGREE_SIGN, '\0'};
  const S32 wTail = (S32)G_STRING_u32GetWidth(big, tail);
  const S32 wSign = (S32)G_STRING_u32GetWidth(mid, degree);
  const S32 wHead = (S32)G_STRING_u32GetWidth(big, head);
  // Places the start so that head, sign and tail together end exactly at x.
  const S32 left = x - wTail - wSign - wHead;
  vPut(b, c, left, y, big, head);
  // Raises or lowers the sign by the difference between the two fonts' heights above the baseline,
  // so both tops line up.
  vPut(b, c, left + wHead, y + (S32)(G_FONTS_u32GetHeight(big) - G_FONTS_u32GetDescenderHeight(big)) -
                                 (S32)(G_FONTS_u32GetHeight(mid) - G_FONTS_u32GetDescenderHeight(mid)), mid,
       degree);
  vPut(b, c, left + wHead + wSign, y, big, tail);
}

U32 u32Language() {
  U32 language = 0;
  // A failed fetch or an out-of-range value gives 0, so the result always indexes the text arrays
  // within bounds.
  if (!H_DATABASE_bFetchU32(FCID("SLNG"), &language) || language >= (U32)NUMBER_OF_LANGUAGES) language = 0;
  return language;
}

void vDrawTime(BITMAP* b, U32 lang, BOOLEAN* pbBlink) {
  (void)lang;
  T_INFO_vDrawInfoBar(b, 210, 120, 0, 105, IBS_GRAY_ROUNDED_BORDER);
  U32 format = 3;
  (void)H_DATABASE_bFetchU32(FCID("SITF"), &format);
  U32 when = 0;
  BOOLEAN valid = FALSE;
  const BOOLEAN read = H_DATABASE_bFetchU32(FCID("IDTM"), &when, &valid);
  char time[40] = "";
  char date[40] = "";
  *pbBlink = FALSE;
  if (!read) return;
  T_INFO_vFormatTime(when, TRUE, TRUE, time, date, pbBlink);
  // While the blink flag is set, an invalid time is still drawn. The same flag lets the position
  // and source boxes show invalid values.
  if (!valid && !*pbBlink) return;
  const COLOR c = colour(131);
  const FONT_DEF* big = &f18x32_font_def;
  const FONT_DEF* mid = std_16x17_font_def_ptr.load();
  // In format 3, the time's last two characters go in the smaller font at the right edge. The rest
  // of the time and the date are right-aligned just left of them.
  if (format == 3) {
    const size_t len = strlen(time);
    const char* last2 = len >= 2 ? time + len - 2 : time;
    const S32 s = (S32)G_STRING_u32GetWidth(mid, last2);
    vPutRight(b, c, 196 - s, 179, big, date);
    char head[40];
    snprintf(head, sizeof head, "%.*s", (int)(len >= 2 ? len - 2 : 0), time);
    vPutRight(b, c, 200 - s, 119, big, head);
    vPutRight(b, c, 200, 134, mid, last2);
  } else {
    vPut(b, c, 20, 183, big, date);
    vPut(b, c, 20, 122, big, time);
  }
}

void vDrawPosition(BITMAP* b, U32 lang, BOOLEAN bBlink) {
  T_INFO_vDrawInfoBar(b, 323, 120, 210, 105, IBS_GRAY_ROUNDED_BORDER);
  F32 lat = 0, lon = 0;
  BOOLEAN latValid = FALSE, lonValid = FALSE;
  // Both fetches must succeed. After that, the values must both be valid, or the blink must be on.
  if (!H_DATABASE_bFetchFloat(FCID("ILTD"), &lat, &latValid) || !H_DATABASE_bFetchFloat(FCID("ILND"), &lon, &lonValid))
    return;
  if (!((latValid && lonValid) || bBlink)) return;
  U32 format = 6;
  (void)H_DATABASE_bFetchU32(FCID("SIPF"), &format);
  const COLOR c = colour(131);
  const FONT_DEF* mid = std_16x17_font_def_ptr.load();
  char text[NAV_POSITION_TEXT_SIZE];
  // Zero counts as north, and below as east.
  vPut(b, c, 224, 188, mid, (lat >= 0 ? NORTH_cap : SOUTH_cap)[lang]);
  U_NAV_vFormatPosition(D_POSITION_LAT, lat, text, (NAV_FORMAT_ENUM)format, lang, IPS_SPACE);
  // The formatted text is drawn without its first character.
  vPutPositionRight(b, c, 523, 180, text[0] != '\0' ? text + 1 : text);
  vPut(b, c, 224, 126, mid, (lon >= 0 ? EAST_cap : WEST_cap)[lang]);
  U_NAV_vFormatPosition(D_POSITION_LON, lon, text, (NAV_FORMAT_ENUM)format, lang, IPS_SPACE);
  vPutPositionRight(b, c, 523, 118, text[0] != '\0' ? text + 1 : text);
}

void vDrawSource(BITMAP* b, U32 lang, BOOLEAN bBlink) {
  T_INFO_vDrawInfoBar(b, 533, 40, 0, 222, IBS_GRAY_ROUNDED_BORDER);
  U32 source = 0;
  BOOLEAN valid = FALSE;
  const BOOLEAN read = H_DATABASE_bFetchU32(FCID("CGPS"), &source, &valid);
  // A live NMEA2K GPS that is also selected overrides CGPS and is drawn even if CGPS can't be
  // read.
  if (T_NMEA_bNMEA2kGPSAlive() && U_NMEA_Adaptor_bNMEA2kGPSSelected()) {
    source = 10;
    valid = TRUE;
  } else if (!read) {
    return;
  }
  if (!valid && !bBlink) return;
  // Codes not listed, including 0, show Auto. Codes 6, 11 and 12 share the external text.
  DB_TEXT_RECORD text = Auto;
  switch (source) {
    case 4: text = Ethernet_GPS_Receiver; break;
    case 5: text = Gateway_GPS_Receiver; break;
    case 6:
    case 11:
    case 12: text = Local_External_GPS_Receiver; break;
    case 7: text = Local_Internal_GPS_Receiver; break;
    case 8: text = Remote_External_GPS_Receiver; break;
    case 9: text = Remote_Internal_GPS_Receiver; break;
    case 10: text = NMEA2K_GPS; break;
    default: break;
  }
  vPut(b, colour(131), 14, 234, std_16x17_font_def_ptr.load(), text[lang]);
}

void vDrawSkyPlot(BITMAP* b, S32 H, U32 lang) {
  T_INFO_vDrawInfoBar(b, 533, H - 289, 0, 259, IBS_GRAY_ROUNDED_BORDER);
  const POINT C = pt(266, 411);
  SATELLITE sats[MAX_SATELLITES];
  const int n = nReadSatellites(sats);
  U16 az[MAX_SATELLITES];
  U16 L[MAX_SATELLITES];
  for (int k = 0; k < n; ++k) az[k] = sats[k].azimuth;
  // Spread labels keep the azimuth order that nReadSatellites sorted.
  T_NMEA_vSpreadLabels(az, L, n);
  for (int k = 0; k < n; ++k) sats[k].label = L[k];

  const COLOR ring = colour(130);
  G_CIRCLE_vDraw(b, ring, C, 58);
  G_CIRCLE_vDraw(b, ring, C, 118);
  G_CIRCLE_vDraw(b, ring, C, 178);
  const FONT_DEF* small = std_11x14_font_def_ptr.load();
  const struct {
    DB_TEXT_RECORD text;
    S32 dx, dy;
  } letters[] = {{Direction_N, 0, 80}, {Direction_E, 88, -8}, {Direction_S, 0, -96}, {Direction_W, -88, -8}};
  for (const auto& l : letters) {
    const char* t = l.text[lang];
    const S32 w = (S32)G_STRING_u32GetWidth(small, t);
    const POINT corner = pt(C.x + l.dx - w / 2, C.y + l.dy);
    G_BOX_vDrawFilled(b, colour(128), corner, (U32)(w + 1), 16);
    vPut(b, ring, corner.x + 1, corner.y + 1, small, t);
  }
  for (int k = 0; k < n; ++k) {
    const SATELLITE& s = sats[k];
    // Distance from the centre grows with 90 minus the elevation, so elevation 90 sits at the
    // centre. The halving before the rounding shift and the doubling after it give even offsets,
    // as in labelOffset.
    const S32 r = 90 - (S32)s.elevation;
    const POINT P = pt(C.x + 2 * (((r * U_NAV_nIntSin(s.azimuth)) / 2 + 32768) >> 16),
                       C.y + 2 * (((r * U_NAV_nIntCos(s.azimuth)) / 2 + 32768) >> 16));
    const POINT off = labelOffset(s.label);
    const POINT A = pt(C.x + off.x, C.y + off.y);
    // Satellites in use get the brighter entries for both the dot and the bar.
    const COLOR fore = colour(s.inUse ? 131 : 130);
    const COLOR bar = colour(s.inUse ? 130 : 129);
    G_CIRCLE_vDrawFilled(b, fore, P, 10);
    G_LINE_vDraw(b, fore, P, A);
    G_BOX_vDrawRoundedFilled(b, colour(128), pt(A.x - 31, A.y - 8), 62, 16, 6);
    G_BOX_vDrawRounded(b, fore, pt(A.x - 32, A.y - 9), 64, 18, 6);
    char number[8];
    snprintf(number, sizeof number, "%d", (int)s.number);
    // The number is centred in the label's left half, and the divider is at the anchor.
    vPut(b, fore, A.x - 15 - (S32)G_STRING_u32GetWidth(small, number) / 2, A.y - 7, small, number);
    G_LINE_vDraw(b, fore, pt(A.x, A.y - 8), pt(A.x, A.y + 8));
    // The bar is two pixels per four SNR units, capped at 24. For example, SNR 45 gives 22,
    // anything from 48 gives 24, and below 4 draws no bar.
    const S32 w = 2 * (s.snr / 4) < 24 ? 2 * (s.snr / 4) : 24;
    if (w > 0) G_BOX_vDrawFilled(b, bar, pt(A.x + 4, A.y - 7), (U32)w, 14);
  }
}

// A value box of the right column: label, value and its unit text.
void vValueBox(BITMAP* b, S32 bottom, DB_TEXT_RECORD label, const char* value, const char* units, U32 lang) {
  T_INFO_vDrawInfoBar(b, 270, 61, 530, bottom, IBS_GRAY_ROUNDED_BORDER);
  const COLOR c = colour(131);
  vPut(b, c, 540, bottom + 40, std_11x14_font_def_ptr.load(), label[lang]);
  const FONT_DEF* mid = std_16x17_font_def_ptr.load();
  const S32 right = b->s32ClipRight - 10;
  const S32 unitsWidth = units != nullptr ? (S32)G_STRING_u32GetWidth(mid, units) : 0;
  // The value ends where the units begin. With no units it ends 10 px inside the clip edge. A null
  // value leaves only the label.
  if (value != nullptr) vPutRight(b, c, right - unitsWidth, bottom + 10, mid, value);
  if (units != nullptr) vPutRight(b, c, right, bottom + 10, mid, units);
}

void vDrawValues(BITMAP* b, S32 H, U32 lang) {
  const COLOR c = colour(131);
  const FONT_DEF* mid = std_16x17_font_def_ptr.load();
  // Fix type.
  T_INFO_vDrawInfoBar(b, 270, 61, 530, H - 91, IBS_GRAY_ROUNDED_BORDER);
  vPut(b, c, 540, H - 91 + 40, std_11x14_font_def_ptr.load(), Fix_Type[lang]);
  vPutRight(b, c, 787, H - 81, mid, T_NMEA_pFixType()[lang]);

  char value[40];
  F32 f = 0;
  BOOLEAN valid = FALSE;
  const char* v = nullptr;
  if (H_DATABASE_bFetchFloat(FCID("IHDP"), &f, &valid) && valid) {
    snprintf(value, sizeof value, "%6.2f", (double)f);
    v = value;
  }
  vValueBox(b, H - 149, HDOP, v, nullptr, lang);

  v = nullptr;
  const char* units = nullptr;
  if (H_DATABASE_bFetchFloat(FCID("IEPE"), &f, &valid) && valid) {
    UNIT_TYPE unit = H_DATABASE_CurrentUnits(D_DISTANCE);
    T_INFO_vFormatDistance(f, &unit, value);
    v = value;
    units = H_DATABASE_pcUnitsString(unit, lang);
  }
  vValueBox(b, H - 207, Est_Pos_Error, v, units, lang);

  v = nullptr;
  units = nullptr;
  if (H_DATABASE_bFetchFloat(FCID("IALT"), &f, &valid) && valid) {
    const UNIT_TYPE unit = H_DATABASE_CurrentUnits(D_DEPTH);
    T_INFO_vFormatDepth(f, unit, value, FALSE);
    v = value;
    units = H_DATABASE_pcUnitsString(unit, lang);
  }
  vValueBox(b, H - 265, Altitude, v, units, lang);

  v = nullptr;
  units = nullptr;
  if (H_DATABASE_bFetchFloat(FCID("ISPD"), &f, &valid) && valid) {
    const UNIT_TYPE unit = H_DATABASE_CurrentUnits(D_SPEED);
    snprintf(value, sizeof value, "%6.1f", dConvertFromInternal(f, D_SPEED, unit));
    v = value;
    units = H_DATABASE_pcUnitsString(unit, lang);
  }
  vValueBox(b, H - 323, Speed, v, units, lang);

  v = nullptr;
  units = nullptr;
  // With magnetic units, the variation is subtracted and wrapped. For example, 10 minus a
  // variation of 15 gives 355, printed as "355", and 5 prints as "005". Without a valid variation,
  // "---" is shown with no units.
  if (H_DATABASE_bFetchFloat(FCID("IHDG"), &f, &valid) && valid) {
    const UNIT_TYPE unit = H_DATABASE_CurrentUnits(D_HEADING);
    double course = f;
    units = H_DATABASE_pcUnitsString(unit, lang);
    v = value;
    if (unit == U_DEG_MAGNETIC) {
      F32 var = 0;
      BOOLEAN varValid = FALSE;
      if (H_DATABASE_bFetchFloat(FCID("IMGV"), &var, &varValid) && varValid) {
        course = fmod(course + 360.0 - var, 360.0);
      } else {
        snprintf(value, sizeof value, "---");
        units = nullptr;
      }
    }
    if (units != nullptr) snprintf(value, sizeof value, "%03.0f", course);
  }
  vValueBox(b, H - 381, COG, v, units, lang);

  const FONT_DEF* small = std_11x14_font_def_ptr.load();
  T_INFO_vDrawInfoBar(b, 270, 61, 530, H - 439, IBS_GRAY_ROUNDED_BORDER);
  // Card slot 0 goes in a fixed box, and slot 1 fills the space from y 105 up to the box above it.
  T_NMEA_vDrawMMCCardInfo(b, pt(530, H - 439), 0, 10, 10, small, mid, small, lang);
  T_INFO_vDrawInfoBar(b, 270, H - 541, 530, 105, IBS_GRAY_ROUNDED_BORDER);
  T_NMEA_vDrawMMCCardInfo(b, pt(530, 105), 1, 10, 10, small, mid, small, lang);
}

// Set by exchange, so the layers are registered once even with repeated or concurrent calls.
std::atomic<bool> s_bRegistered{false};

}  // namespace

// Normalises any int, including negatives. For example, -30 gives (-30 + 360) % 360 = 330.
S16 T_NMEA_nLabelUpperLimit(int nAngle) { return limits().upper[((nAngle % 360) + 360) % 360]; }
S16 T_NMEA_nLabelLowerLimit(int nAngle) { return limits().lower[((nAngle % 360) + 360) % 360]; }

// Fills L with even starts k*360/n; for example, n = 6 gives 0, 60 and so on up to 300. With fewer
// than 5 labels, the azimuths are ignored. Otherwise a backward then a forward pass pull each
// label toward its satellite within its neighbours' limits. A pair pass then balances touching
// neighbours, and a last backward pass follows. With n <= 0, L is left untouched.
void T_NMEA_vSpreadLabels(const U16* az, U16* L, int n) {
  if (n <= 0) return;
  if (n > MAX_SATELLITES) n = MAX_SATELLITES;
  for (int k = 0; k < n; ++k) L[k] = (U16)(k * 360 / n);
  if (n < 5) return;
  const LABEL_LIMITS& lim = limits();
  for (int i = n - 1; i >= 0; --i) vStep(az, L, n, i);
  for (int i = 0; i < n; ++i) vStep(az, L, n, i);
  for (int i = n - 1; i >= 0; --i) {
    const int j = (i + 1) % n;
    // Only pairs where i sits exactly on j's lower limit are touching. Of those, only pairs where
    // i pulls upward and j pulls downward, pressing on each other, are balanced.
    if (L[i] != (U16)lim.lower[L[j]]) continue;
    const int di = diff(az[i], L[i]);
    const int dj = diff(az[j], L[j]);
    if (di < 0 || dj > 0) continue;
    // The pair shifts by half the difference of their pulls. For example, di = 20 and dj = -8 give
    // h = 6: j moves up 6, bounded by its next neighbour, and i is set against it. di = 4 and dj =
    // -12 give h = -4, and i moves down instead. Pulls within 1 of each other leave the pair as it
    // is.
    const int h = (di - abs(dj)) / 2;
    if (di > abs(dj) + 1) {
      const int m = diff(lim.lower[L[(j + 1) % n]], L[j]);
      L[j] = sum(L[j], h < m ? h : m);
      L[i] = (U16)lim.lower[L[j]];
    } else if (abs(dj) > di + 1) {
      const int m = diff(lim.upper[L[(i + n - 1) % n]], L[i]);
      L[i] = sum(L[i], h > m ? h : m);
      L[j] = (U16)lim.upper[L[i]];
    }
  }
  for (int i = n - 1; i >= 0; --i) vStep(az, L, n, i);
}

void T_NMEA_vFormatCardSize(U32 u32FreeKB, U32 u32TotalKB, char* pcText, size_t size) {
  // The unit is chosen from the total, and free space is shown in that same unit. For example,
  // 524288 of 2097152 KB gives "0.50/2.0GB". A total of exactly 1024 KB stays in KB.
  if (u32TotalKB >= 1048576u) {
    snprintf(pcText, size, "%.2f/%.1fGB", u32FreeKB / 1048576.0, u32TotalKB / 1048576.0);
  } else if (u32TotalKB >= 102400u) {
    snprintf(pcText, size, "%.0f/%.0fMB", u32FreeKB / 1024.0, u32TotalKB / 1024.0);
  } else if (u32TotalKB > 1024u) {
    snprintf(pcText, size, "%.1f/%.1fMB", u32FreeKB / 1024.0, u32TotalKB / 1024.0);
  } else {
    snprintf(pcText, size, "%d/%dKB", (int)u32FreeKB, (int)u32TotalKB);
  }
}

void T_NMEA_vDrawMMCCardInfo(BITMAP* b, POINT box, S32 nDevice, S32 nTextOffset, S32 nValueOffset,
                             const FONT_DEF* pLabelFont, const FONT_DEF* pValueFont, const FONT_DEF* pAltValueFont,
                             U32 lang) {
  BOOLEAN present = FALSE;
  BOOLEAN valid = FALSE;
  // The defaults of kind 3 and "---" give the SD Card label with no value when no card is
  // reported.
  int kind = 3;
  char value[48] = "---";
  if (H_DATABASE_bFetchBoolean(nDevice == 0 ? FCID("CSD0") : FCID("CSD1"), &present, &valid) && present && valid) {
    void* name = nullptr;
    BOOLEAN nameValid = FALSE;
    // A valid chart name wins over the size and is labelled Chart Card. Sizes are shown only for
    // kinds 2 to 4.
    if (H_DATABASE_bFetchVoidPointer(nDevice == 0 ? FCID("CCHA") : FCID("CCH1"), &name, &nameValid) && nameValid &&
        name != nullptr) {
      snprintf(value, sizeof value, "%s", static_cast<const char*>(name));
      kind = 6;
    } else {
      kind = (int)T_MMC_eReadMMCCardType(nDevice);
      VOL_INFO vi;
      if (kind >= 2 && kind <= 4 && T_MMC_bGetVolumeInfoFromDeviceIndex(nDevice, &vi)) {
        T_NMEA_vFormatCardSize(vi.u32FreeKB, vi.u32TotalKB, value, sizeof value);
      }
    }
  }
  DB_TEXT_RECORD text = kind == 2 ? MMC_Card1 : kind == 4 ? HCSD_Card : kind == 6 ? Chart_Card : SD_Card;
  const COLOR c = colour(131);
  vPut(b, c, box.x + nTextOffset, box.y + 40, pLabelFont, text[lang]);
  const S32 right = b->s32ClipRight - nValueOffset;
  const FONT_DEF* font = pValueFont;
  // If the value would start within 13 px of the box's left edge, the alternate font is used
  // instead.
  if (right - (S32)G_STRING_u32GetWidth(font, value) < box.x + 13) font = pAltValueFont;
  vPutRight(b, c, right, box.y + 10, font, value);
}

void T_NMEA_vDrawDiagnosticView(BITMAP* b, const WINDOW_SPECIFICATION* pWindowSpec) {
  (void)pWindowSpec;
  // Time is drawn first because it yields the blink flag that position and source use.
  const U32 lang = u32Language();
  const S32 H = b->pixels_high;
  G_BMP_vSet(b, colour(128));
  (void)U_DIALOG_u32DrawMessageBlock(b, GPS_Diagnostic_View[lang], std_16x17_font_def_ptr.load(), 0,
                                     JUSTIFICATION_CENTER, JUSTIFICATION_TOP, pt(0, b->s32ClipTop), 800, colour(131),
                                     colour(128));
  BOOLEAN blink = FALSE;
  vDrawTime(b, lang, &blink);
  vDrawPosition(b, lang, blink);
  vDrawSource(b, lang, blink);
  vDrawSkyPlot(b, H, lang);
  vDrawValues(b, H, lang);
}

void T_NMEA_vRegisterDiagnosticView(void) {
  if (s_bRegistered.exchange(true)) return;
  (void)U_VIEW_bRegisterLayer(&T_NMEA_vDrawDiagnosticView, DIAGNOSTIC_GPS_CARTOGRAPHY, USED_BY_NONE, 0, FCID("SVGD"),
                              FALSE, nullptr, nullptr, nullptr);
  (void)U_VIEW_bRegisterLayer(&T_INFO_vDrawInfoLayer_Instrumentation_TrackChartView, INFO_GPS_DIAGNOSTIC_LAYER,
                              DIAGNOSTIC_GPS_CARTOGRAPHY, 0, 0, TRUE, nullptr, nullptr, nullptr);
}

void T_NMEA_vPrintPosition(double dLatitude, double dLongitude, char* pcText) {
  // Minutes are rounded to 1/10000 before degrees and minutes are split, so
  // that 59.99995' carries into the next degree instead of reading 60.0000'.
  const long long lat = llround(fabs(dLatitude) * 600000.0), lon = llround(fabs(dLongitude) * 600000.0);
  // Output for degrees below 100 and 1000 is exactly 25 characters plus the NUL, so pcText needs
  // 26 bytes.
  snprintf(pcText, 26, "%02lld%02lld.%04lld,%c,%03lld%02lld.%04lld,%c,", lat / 600000, lat % 600000 / 10000,
           lat % 10000, dLatitude < 0 ? 'S' : 'N', lon / 600000, lon % 600000 / 10000, lon % 10000,
           dLongitude < 0 ? 'W' : 'E');
}
