// The info window's tide and current graph (see t_nav_info.h): 24 hours of
// one station, one sample per 15 minutes, with the present time of day.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "source/chartcache/u_chart_cache.h"
#include "source/chartsvc/bp_site.h"
#include "source/common/language.h"
#include "source/common/u_convert.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_line.h"
#include "source/graphics/u_fonts.h"
#include "source/navoverlay/navoverlay_upcalls.h"
#include "source/tides/tc_query.h"
#include "source/tides/tc_sun_moon.h"
#include "source/navoverlay/t_nav_info.h"
#include "source/navoverlay/t_nav_info_priv.h"
#include "source/ui/t_info.h"
#include "source/ui/u_menu_controls.h"

namespace {

using navinfo::s_Info;

// Midnight, the next midnight, pixels a sample.
constexpr S32 X0 = 68, X1 = 452, STEP = 4;
// 97 samples of 15 minutes span midnight to midnight inclusive: 96 intervals of STEP 4 pixels make
// the 384 pixels from X0 to X1.
constexpr U32 PLOTTED = 97;
// The SITF value for 12-hour labels, also used when SITF cannot be read.
constexpr U32 F_12HOUR = 3;
constexpr S32 DAY = 86400;

// A colour of the palette, by entry in gCOLOR_pcolColorTable.
COLOR colour(U32 entry) { return G_COLOR_Load(gCOLOR_pcolColorTable + entry); }

// What the graph is of, copied under the window's lock.
struct GRAPH {
  // Copied from s_Info so the prediction and drawing can run without the window's lock.
  BPTABLE* pTable = nullptr;
  U32 u32Code = 0;
  BOOLEAN bTide = FALSE;
  S32 s32Date = 0;
  U32 nLang = 0;
};

// The predictions, made without the window's lock: a failed read of the
// station's card ends at the graph's own recovery point. 25 hours, one
// sample every 5 × 3 minutes.
constexpr S32 SPAN = 25;
// 25 × 20 / 5 = 100 samples of 15 minutes fill 25 hours; only the first 97 are plotted.
constexpr U32 STEP_UNITS = 5, SAMPLES_ASKED = SPAN * 20 / STEP_UNITS;
struct SAMPLES {
  TIDE tide[SAMPLES_ASKED];
  CURRENT current[SAMPLES_ASKED];
};

// The station's local time offset from its harmonic table; 0 without a table.
S32 s32Offset(const GRAPH& g) { return g.pTable != nullptr ? g.pTable->HarmonicInfoTable.LocalTimeOffset : 0; }

// Turns the graph date into the station's local date and predicts from that day's midnight.
BOOLEAN bPredict(const GRAPH& g, SAMPLES* p) {
  UT_DATE date = 0;
  UT_TIME time = 0;
  (void)ut_time2date(g.s32Date, &date, &time, s32Offset(g));
  UT_DATETIME start{};
  (void)ut_mkdatetime(&start, date, 0);
  // Zeroed so a failed read leaves no stale samples.
  memset(p, 0, sizeof *p);
  ERRORCODE status = TC_ERR_NO_DATA;
  // The recovery point returns FALSE when the card read failed; status stays TC_ERR_NO_DATA unless
  // the prediction ran. Variation 0 keeps directions true.
  const BOOLEAN bRead = g.pTable != nullptr && U_CHART_CACHE_bRecoveryPoint([&] {
    (void)tc_SetMagneticVariation(g.pTable, 0.0);
    status = g.bTide ? tc_GetTidesByPortCode(g.pTable, (S32)g.u32Code, start, SPAN, STEP_UNITS, p->tide)
                     : tc_GetCurrentsByPortCode(g.pTable, (S32)g.u32Code, start, SPAN, STEP_UNITS, p->current);
  });
  // The two logs tell a card that could not be read from a station without a prediction.
  if (bRead && status == TC_OK) return TRUE;
  if (!bRead)
    log_me("NAV INFO: the card of station %u not read", (unsigned)g.u32Code);
  else
    log_me("NAV INFO: no prediction for station %u (0x%08x)", (unsigned)g.u32Code, (unsigned)status);
  return FALSE;
}

// All graph text uses the standard 11x14 font.
void vText(BITMAP* b, U32 entry, S32 x, S32 y, const char* s) {
  POINT at{x, y};
  G_STRING_vPut(b, colour(entry), &at, std_11x14_font_def_ptr.load(), s);
}
S32 s32Width(const char* s) { return (S32)G_STRING_u32GetWidth(std_11x14_font_def_ptr.load(), s); }
void vLine(BITMAP* b, U32 entry, S32 x0, S32 y0, S32 x1, S32 y1) {
  G_LINE_vDraw(b, colour(entry), POINT{x0, y0}, POINT{x1, y1});
}

// Station name, date box, day arrows, hour labels and the present time.
void vDrawFrame(BITMAP* b, const GRAPH& g) {
  // Terminated after the read as well, in case the name filled the buffer.
  char name[45] = "";
  // The name is read from the card: a card taken out leaves it empty.
  if (g.pTable != nullptr &&
      !U_CHART_CACHE_bRecoveryPoint([&] { (void)bp_GetPortName(g.pTable, (S32)g.u32Code, name, sizeof name); }))
    name[0] = '\0';
  name[sizeof name - 1] = '\0';
  // Cut before the first character at which the width reaches 317 pixels.
  for (size_t n = 1; n <= strlen(name); ++n) {
    if (s32Width(std::string(name, n).c_str()) >= 317) {
      name[n - 1] = '\0';
      break;
    }
  }
  vText(b, 131, 5, 156, name);
  char date[INFO_STRING_SIZE] = "";
  T_INFO_vFormatTime((U32)g.s32Date, FALSE, FALSE, nullptr, date, nullptr);
  // Date box 111×25 at (328,153), the date centred in its 110 pixels between the day arrows.
  G_BOX_vDrawRounded(b, colour(130), POINT{328, 153}, 111, 25, 2);
  vText(b, 131, 328 + (110 - s32Width(date)) / 2, 156, date);
  U_MENU_vDrawArrowLeft(b, POINT{325, 154}, 22, colour(131));
  U_MENU_vDrawArrowRight(b, POINT{441, 154}, 22, colour(131));
  U32 u32Format = F_12HOUR;
  // Any SITF value other than F_12HOUR gives 24-hour labels.
  if (!H_DATABASE_bFetchU32(FCID("SITF"), &u32Format)) u32Format = F_12HOUR;
  static const char* const s_a12[] = {"12AM", "6AM", "12PM", "6PM", "12AM"};
  static const char* const s_a24[] = {"0:00", "6:00", "12:00", "18:00", "0:00"};
  const char* const* labels = u32Format == F_12HOUR ? s_a12 : s_a24;
  // Tide labels go along the top; current labels at y 67, between the two panels.
  const S32 y = g.bTide ? 2 : 67;
  for (int i = 0; i < 5; ++i) {
    // 96 pixels are 6 hours (24 samples × 4). The first label starts at X0, the last ends 2 pixels
    // past X1, the others are centred on their mark.
    const S32 x = X0 + 96 * i;
    const S32 w = s32Width(labels[i]);
    vText(b, 131, i == 0 ? x : (i == 4 ? x + 2 - w : x - w / 2), y, labels[i]);
  }
}

// The present time of day at the station: x of the line.
S32 s32NowX(const GRAPH& g) {
  // Seconds into the station's local day, made non-negative. x = 68 + s/225 in 2-pixel steps; e.g.
  // noon 43200 gives 2 × (96 + 34) = 260.
  S32 s = (S32)(((S64)g.s32Date + s32Offset(g)) % DAY);
  if (s < 0) s += DAY;
  return 2 * (s / 450 + 34);
}

// Two horizontals and a vertical every 6 hours from X0 to X1.
void vGrid(BITMAP* b, S32 bottom, S32 top) {
  vLine(b, 130, X0, bottom, X1, bottom);
  vLine(b, 130, X0, top, X1, top);
  for (S32 x = X0; x <= X1; x += 96) vLine(b, 130, x, bottom, x, top);
}

// Ends the text at x.
void vRightText(BITMAP* b, S32 x, S32 y, const std::string& s) { vText(b, 131, x - s32Width(s.c_str()), y, s.c_str()); }

// Heights are converted from metres to the depth unit; the negated range test turns NaN and values
// beyond ±100 into 0.
void vDrawTide(BITMAP* b, const GRAPH& g, const SAMPLES& p) {
  const UNIT_TYPE unit = H_DATABASE_CurrentUnits(D_DEPTH);
  double v[PLOTTED], hi = -1000, lo = 1000;
  for (U32 k = 0; k < PLOTTED; ++k) {
    v[k] = dConvertFromInternal(dConvertToInternal(p.tide[k].Intensity, D_DEPTH, U_METRES), D_DEPTH, unit);
    if (!(v[k] >= -100 && v[k] <= 100)) v[k] = 0;
    if (v[k] > hi) hi = v[k];
    if (v[k] < lo) lo = v[k];
  }
  // Example: heights 0.3 to 2.4 give nMax lrint(2.9) = 3 and nMin 0, labelled at y 17 (nMin) and
  // 124 (nMax).
  S32 nMax = (S32)lrint(hi + 0.5);
  if (nMax < 0) nMax = 0;
  const S32 nLow = (S32)lrint(lo - 0.5);
  const S32 nMin = nLow < 0 ? nLow : 0;
  const char* pcUnit = H_DATABASE_pcUnitsString(unit, g.nLang);
  char label[32];
  snprintf(label, sizeof label, "%1d", (int)nMin);
  vRightText(b, X0, 17, std::string(label) + pcUnit);
  snprintf(label, sizeof label, "%1d", (int)nMax);
  vRightText(b, X0, 124, std::string(label) + pcUnit);
  vGrid(b, 17, 137);
  const S32 range = nMax - nMin;
  // Zero line at 17 + 120 × (−nMin) / range when the scale goes below 0, e.g. nMin −1, nMax 3
  // gives 47; otherwise at 77.
  vLine(b, 130, X0, nMin < 0 && range > 0 ? 17 + (-120 * nMin) / range : 77, X1,
        nMin < 0 && range > 0 ? 17 + (-120 * nMin) / range : 77);
  // A flat day (every height 0) has no scale: the curve lies on the bottom.
  auto y = [&](double h) { return range > 0 ? 17 + (S32)lrint((h - nMin) * 120 / range) : 17; };
  // One segment per 15-minute interval, 4 pixels wide.
  for (U32 k = 1; k < PLOTTED; ++k)
    vLine(b, 106, X0 + STEP * (S32)(k - 1), y(v[k - 1]), X0 + STEP * (S32)k, y(v[k]));
  // The present-time line stays inside the grid, y 18 to 136.
  const S32 x = s32NowX(g);
  vLine(b, 129, x, 18, x, 136);
}

// Speed in the panel at y 82..142, direction in the panel at y 1..61.
void vDrawCurrent(BITMAP* b, const GRAPH& g, const SAMPLES& p) {
  const UNIT_TYPE speedUnit = H_DATABASE_CurrentUnits(D_SPEED);
  const UNIT_TYPE headingUnit = H_DATABASE_CurrentUnits(D_HEADING);
  double speed[PLOTTED], dir[PLOTTED], hi = 0;
  for (U32 k = 0; k < PLOTTED; ++k) {
    speed[k] = dConvertFromInternal(dConvertToInternal(p.current[k].Intensity, D_SPEED, U_KNOTS), D_SPEED, speedUnit);
    dir[k] = p.current[k].Direction;
    // An invalid speed or direction zeroes both, which the direction curve treats as slack water.
    if (!(speed[k] >= 0 && speed[k] <= 100) || !(dir[k] >= 0 && dir[k] <= 360)) speed[k] = dir[k] = 0;
    if (speed[k] > hi) hi = speed[k];
  }
  const S32 nMax = (S32)lrint(hi + 0.5);
  const char* pcSpeed = H_DATABASE_pcUnitsString(speedUnit, g.nLang);
  const char* pcHeading = H_DATABASE_pcUnitsString(headingUnit, g.nLang);
  char label[32];
  vRightText(b, X0, 82, std::string("0") + pcSpeed);
  snprintf(label, sizeof label, "%1d", (int)nMax);
  vRightText(b, X0, 129, std::string(label) + pcSpeed);
  vRightText(b, X0, 1, std::string("0") + pcHeading);
  vRightText(b, X0, 48, std::string("359") + pcHeading);
  vGrid(b, 82, 142);
  vGrid(b, 1, 61);
  // Still water has no scale: the speed curve lies on the bottom.
  auto ySpeed = [&](double s) { return nMax > 0 ? 82 + (S32)lrint(s * 60 / nMax) : 82; };
  for (U32 k = 1; k < PLOTTED; ++k)
    vLine(b, 106, X0 + STEP * (S32)(k - 1), ySpeed(speed[k - 1]), X0 + STEP * (S32)k, ySpeed(speed[k]));
  F32 variation = 0;
  // IMGV is read only for magnetic headings; a failed read uses 0.
  if (headingUnit == U_DEG_MAGNETIC && !H_DATABASE_bFetchFloat(FCID("IMGV"), &variation)) variation = 0;
  S32 yPrev = 1;
  for (U32 k = 0; k < PLOTTED; ++k) {
    double d = dir[k];
    // Magnetic is true minus variation, wrapped into 0..360; d / 6 maps 360° onto 60 pixels, e.g.
    // 90° gives y 16.
    if (headingUnit == U_DEG_MAGNETIC) d = fmod(360.0 + d - variation, 360.0);
    if (d < 0) d += 360.0;
    // Slack water keeps the curve where it was rather than dropping it to north.
    const S32 y = speed[k] < 0.2 && dir[k] == 0 && k > 0 ? yPrev : 1 + (S32)lrint(d / 6);
    if (k > 0) vLine(b, 106, X0 + STEP * (S32)(k - 1), yPrev, X0 + STEP * (S32)k, y);
    yPrev = y;
  }
  const S32 x = s32NowX(g);
  vLine(b, 129, x, 83, x, 141);
  vLine(b, 129, x, 2, x, 60);
}

}  // namespace

// Inputs are copied under the lock, the prediction runs without it, and the lock is taken again to
// draw; a window closed meanwhile or a failed prediction returns FALSE with nothing drawn.
BOOLEAN T_NAV_INFO_bDrawGraph(void) {
  GRAPH g;
  {
    navinfo::InfoLockGuard lock;
    if (!s_Info.bActive || s_Info.pGraphBitmap == nullptr) return FALSE;
    g.pTable = s_Info.pPortPagesTable;
    g.u32Code = (U32)s_Info.nSiteCode;
    g.bTide = s_Info.bGraphIsTideStation;
    g.s32Date = s_Info.nGraphDate;
    g.nLang = s_Info.nLang;
  }
  SAMPLES samples;
  const BOOLEAN bPredicted = bPredict(g, &samples);
  // The bitmap is read again after relocking, since the window may have changed during the
  // prediction.
  navinfo::InfoLockGuard lock;
  BITMAP* b = s_Info.pGraphBitmap;
  if (!s_Info.bActive || b == nullptr || !bPredicted) return FALSE;
  G_BOX_vDrawFilled(b, colour(128), POINT{0, 0}, NAV_INFO_GRAPH_WIDTH, NAV_INFO_GRAPH_HEIGHT);
  vDrawFrame(b, g);
  if (g.bTide) vDrawTide(b, g, samples);
  else vDrawCurrent(b, g, samples);
  return TRUE;
}

void NAVOVERLAY_INFO_vRedrawGraph(void) { navinfo::vRedrawGraph(0); }

// Steps the graph date by whole days of 86400 seconds.
void navinfo::vRedrawGraph(S32 s32Days) {
  {
    navinfo::InfoLockGuard lock;
    if (!s_Info.bActive || !s_Info.bGraphPresent) return;
    s_Info.nGraphDate += s32Days * DAY;
    s_Info.bRetrievingData = TRUE;
  }
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
  const BOOLEAN bDrawn = T_NAV_INFO_bDrawGraph();
  navinfo::InfoLockGuard lock;
  // A failed draw clears bGraphPresent, so the graph is hidden rather than shown stale.
  if (s_Info.bActive) s_Info.bGraphPresent = bDrawn;
  s_Info.bRetrievingData = FALSE;
}

// A bitmap created without a buffer counts as no memory and is freed at once.
void navinfo::vAttachGraph(BPTABLE* pTable, U32 u32Code, BOOLEAN bTide, S32 s32Date) {
  {
    navinfo::InfoLockGuard lock;
    if (!s_Info.bActive || s_Info.bPhotoActive || s_Info.pGraphBitmap != nullptr) return;
    s_Info.pGraphBitmap = G_BUFFERS_pCreateBitmap(NAV_INFO_GRAPH_WIDTH, NAV_INFO_GRAPH_HEIGHT, nullptr, nullptr);
    if (s_Info.pGraphBitmap != nullptr && s_Info.pGraphBitmap->pBuffer == nullptr) {
      G_BUFFERS_vFreeBitmap(s_Info.pGraphBitmap);
      s_Info.pGraphBitmap = nullptr;
    }
    if (s_Info.pGraphBitmap == nullptr) {
      log_me("NAV INFO: no memory for the graph");
      return;
    }
    // The station is stored before drawing because T_NAV_INFO_bDrawGraph reads it from s_Info.
    s_Info.pPortPagesTable = pTable;
    s_Info.nSiteCode = (S32)u32Code;
    s_Info.nGraphDate = s32Date;
    s_Info.bGraphIsTideStation = bTide;
  }
  const BOOLEAN bDrawn = T_NAV_INFO_bDrawGraph();
  navinfo::InfoLockGuard lock;
  // Presence follows the first draw's result, as in vRedrawGraph.
  if (s_Info.bActive) s_Info.bGraphPresent = bDrawn;
}
