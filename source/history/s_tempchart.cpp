// The temperature chart: the readings kept by the column builder (newest
// first, -300 for a column without one) drawn as short vertical dashes over
// a band that follows the temperature in steps of whole degrees.
#include "source/history/s_tempchart.h"

#include <cstdio>

#include "source/common/u_convert.h"
#include "source/core/h_database.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_line.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/u_fonts.h"
#include "source/history/s_columns.h"
#include "source/ui/t_info.h"

namespace {

// Indexes into gCOLOR_pcolColorTable, read through entry(). Entry 128 fills the label boxes and
// the two end pixels of each dash; entry 131 draws the label text, the dash bodies and the scale
// ticks.
constexpr U32 kFillEntry = 128;
constexpr U32 kTextEntry = 131;
constexpr U32 kLabelAlphas = 0x8C8C56;
// A reading equal to this value marks a column without a temperature. It is compared exactly with
// ==, so such columns draw no dash and, when newest, leave the band unchanged.
constexpr F32 kNoReading = -300.0f;
// The number of readings held in the temperature record, passed as u32Readings. It caps how many
// readings the draw loop may read.
constexpr U32 kReadings = 800;

// The band drawn last (view task only).
TEMPERATURE_BAND s_Band = {0, 0};

COLOR entry(U32 k) { return gCOLOR_pcolColorTable[k]; }

void vLine(BITMAP* b, U32 k, S32 x0, S32 y0, S32 x1, S32 y1) { G_LINE_vDraw(b, entry(k), POINT{x0, y0}, POINT{x1, y1}); }

// A temperature label ("%d" and the degree sign) on a box 16 high.
void vLabel(BITMAP* pBitmap, S32 x, S32 y, S32 s32Degrees) {
  const FONT_DEF* font = std_11x14_font_def_ptr.load();
  char text[16];
  // snprintf is bounded by the 16-byte buffer, so a long number is cut short rather than overrun.
  snprintf(text, sizeof text, "%d\xBA", (int)s32Degrees);
  const U32 w = G_STRING_u32GetWidth(font, text);
  G_BOX_vDrawFilledAlpha(pBitmap, entry(kFillEntry), POINT{x, y}, w + 4, 16,
                         T_INFO_u8ConvertAlphaVector(kLabelAlphas));
  POINT at{x + 2, y + 1 + (S32)G_FONTS_u32GetDescenderHeight(font)};
  G_STRING_vPut(pBitmap, entry(kTextEntry), &at, font, text);
}

}  // namespace

void S_TEMPCHART_vReset(void) { s_Band = {0, 0}; }

// Example with s = 10, fMin 12.3, fMax 15.8: d = 3 is less than s, so pad = (10-3)*10/2 = 35
// tenths, lower = (123-35)/10 = 8 and upper = (35+158)/10 = 19. That span is 11, so lower becomes
// 9. With a range wider than s, the band is centred on the newest value: 14.7 gives upper
// (S32)19.7 = 19 and lower (S32)9.7 = 9. Casts and integer division truncate toward zero.
TEMPERATURE_BAND S_TEMPCHART_Band(TEMPERATURE_BAND previous, F32 fNewest, F32 fMin, F32 fMax, S32 s) {
  const BOOLEAN bInside = fNewest >= (F32)previous.s32Lower && fNewest <= (F32)previous.s32Upper;
  if (bInside && previous.s32Upper - previous.s32Lower == s) return previous;
  TEMPERATURE_BAND b{};
  const S32 d = (S32)(fMax - fMin);
  if (s < d) {
    b.s32Upper = (S32)(fNewest + (F32)(s / 2));
    b.s32Lower = (S32)(fNewest - (F32)(s / 2));
  } else if (d < s) {
    const S32 pad = ((s - d) * 10) / 2;
    b.s32Lower = ((S32)(fMin * 10.0f) - pad) / 10;
    b.s32Upper = (pad + (S32)(fMax * 10.0f)) / 10;
    if (b.s32Upper - b.s32Lower != s) b.s32Lower = b.s32Upper - s;
  } else {
    b.s32Upper = (S32)fMax;
    b.s32Lower = (S32)fMin;
  }
  return b;
}

void T_N_HISTORY_vDrawTemperatureChart(BITMAP* pBitmap, POINT pt, U32 u32Width, U32 u32Height) {
  const TEMPERATURE_RECORD* t = S_COLUMNS_pTemperature();
  if (pBitmap == nullptr || t->bInitialCycle) return;
  S_TEMPCHART_vDraw(pBitmap, pt, u32Width, u32Height, t->fReading, kReadings, t->fMin, t->fMax);
}

void S_TEMPCHART_vDraw(BITMAP* pBitmap, POINT pt, U32 u32Width, U32 u32Height, const F32* pfReadings,
                       U32 u32Readings, F32 fMin, F32 fMax) {
  if (pBitmap == nullptr || pfReadings == nullptr || u32Readings == 0) return;
  DB_ATTRIBUTES attributes{};
  DB_DATA_TYPE value{};
  DATA_TYPE type = D_TEMPERATURE;
  if (H_DATABASE_bFetch(FCID("ITMP"), &value, nullptr, &attributes)) type = attributes.DataType;
  const UNIT_TYPE unit = H_DATABASE_CurrentUnits(type);
  // A change of units changes s. The band's span then no longer equals s, which makes the test
  // below rebuild it.
  const S32 s = unit == U_FAHRENHEIT ? 20 : 10;
  auto display = [&](F32 v) { return (F32)dConvertFromInternal(v, type, unit); };
  // A column without a reading keeps the band as it is.
  if (pfReadings[0] != kNoReading || s_Band.s32Upper - s_Band.s32Lower != s) {
    s_Band = S_TEMPCHART_Band(s_Band, display(pfReadings[0]), display(fMin), display(fMax), s);
  }
  const S32 lower = s_Band.s32Lower, upper = s_Band.s32Upper;
  const BOOLEAN bBoxes = T_INFO_nBoxWidth_SonarView(pt.y - 15, pt.y) != 0;
  const S32 x0 = pt.x + (bBoxes ? 168 : 2);
  // A full 800-wide chart puts the newest reading on column 799. Otherwise the newest column is
  // pt.x + width, and the loop starts at i = 1 so that it is never drawn.
  const S32 newestX = u32Width == 800 ? 799 : pt.x + (S32)u32Width;
  // Width + 1 readings, but never more than are kept.
  U32 n = u32Width + 1;
  if (n > u32Readings) n = u32Readings;
  const S32 perDegree = (S32)u32Height / s;
  for (U32 i = u32Width == 800 ? 0 : 1; i < n; ++i) {
    const S32 x = newestX - (S32)i;
    // This skips the columns under the info boxes (162 to 179) when they are shown, and the
    // leftmost columns up to 17 when they are not.
    if (bBoxes ? (x >= 162 && x <= 179) : x <= 17) continue;
    const F32 r = pfReadings[i];
    if (r == kNoReading) continue;
    const S32 tenths = (S32)(display(r) * 10.0f);
    // Readings are compared in tenths of a display degree. A value at or beyond either band edge
    // is dropped instead of clipped.
    if (tenths <= 10 * lower || tenths >= 10 * upper) continue;
    // Example: lower 9, height 50 and s 10 give perDegree 5. A reading of 14.2 gives tenths 142,
    // so y = pt.y + (142-90)*5/10 + 5 = pt.y + 31.
    const S32 y = pt.y + (tenths - 10 * lower) * perDegree / 10 + 5;
    // Each dash is a single fill pixel at y and another at y-5, with a four-pixel text-colour run
    // between them.
    vLine(pBitmap, kFillEntry, x, y, x, y);
    vLine(pBitmap, kTextEntry, x, y - 4, x, y - 1);
    vLine(pBitmap, kFillEntry, x, y - 5, x, y - 5);
  }
  G_BOX_vDrawFilled(pBitmap, entry(kTextEntry), POINT{x0, pt.y}, 10, 2);
  // Ticks sit 10 pixels apart from pt.y. The ones at 0, 20 and 40 are 10 wide, and those at 10 and
  // 30 are 5 wide.
  for (const S32 tick : {10, 20, 30, 40}) {
    G_BOX_vDrawFilled(pBitmap, entry(kTextEntry), POINT{x0, pt.y + tick}, tick % 20 == 0 ? 10 : 5, 2);
  }
  const S32 core = (S32)G_FONTS_u32GetCoreHeight(std_11x14_font_def_ptr.load());
  // The lower temperature is labelled just below pt.y by the font's core height, and the upper one
  // at pt.y + 42, beside the tick column.
  vLabel(pBitmap, x0 + 12, pt.y - core - 2, lower);
  vLabel(pBitmap, x0 + 12, pt.y + 42, upper);
}
