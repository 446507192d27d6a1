// The two-engine and one-engine views: a tachometer arc with one pointer
// per engine, curved bars in the upper corners (slots 0, 1), side readouts
// (2, 3), two small dials (4, 6) and a compass card (5) along the bottom,
// and the check-engine lamps. The engine speeds (slots 7, 8) are set by the
// framework; the user's slots are 0-6.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "data/gauge_pictures.h"
#include "source/common/language.h"
#include "source/graphics/g_image.h"
#include "source/nmea2k/digital.h"
#include "source/nmea2k/n2k_texts.h"
#include "source/nmea2k/nmea2kdata.h"
#include "source/nmea2k/view.h"

namespace {

// Title of the speed arc, picked by the current language and drawn in Draw at slot 7's title
// position.
N2K_TEXT(Mid_Tach, "Tach");

// Slots 0-6 are the ones the user can choose; the speed slots 7 and 8 lie beyond this count.
constexpr U32 kUserSlots = 7;

// One text part: font size, x, y and justification, then a zero colour that the constructor
// overwrites with g_N2K_colText.
#define N2K_T(s, x, y, j) s, x, y, j, 0
// Title, unit and value parts of one slot, followed by a zero fAdditionalUnitLenPercent and four
// zero fields.
#define N2K_ROW(t, u, v) {t, u, v, 0.0f, 0, 0, 0, 0}
// Empty value part for bar slots 0 and 1, whose values Draw never writes as text.
#define N2K_NONE N2K_T(0, 0, 0, LEFT_JUSTFIED)
constexpr FONT_JUSTFIED L = LEFT_JUSTFIED, C = CENTER_JUSTFIED, R = RIGHT_JUSTFIED;

// Slots 7 and 8 share one title and unit position at x 400 but place their values at x 330 and
// 470. Draw therefore writes the shared title and unit once, for slot 7 only.
tGAUGE_TEXT sCVardaEngineDynamicTextLayout[9] = {
    N2K_ROW(N2K_T(14, 130, 46, L), N2K_T(14, 232, 46, R), N2K_NONE),
    N2K_ROW(N2K_T(14, 565, 46, L), N2K_T(14, 676, 46, R), N2K_NONE),
    N2K_ROW(N2K_T(14, 8, 322, L), N2K_T(14, 152, 337, R), N2K_T(35, 8, 374, L)),
    N2K_ROW(N2K_T(14, 792, 322, R), N2K_T(14, 649, 337, L), N2K_T(35, 792, 374, R)),
    N2K_ROW(N2K_T(18, 130, 522, C), N2K_T(18, 130, 597, C), N2K_T(35, 130, 567, C)),
    N2K_ROW(N2K_T(20, 400, 445, C), N2K_T(20, 400, 533, C), N2K_T(40, 400, 501, C)),
    N2K_ROW(N2K_T(18, 670, 522, C), N2K_T(18, 670, 597, C), N2K_T(35, 670, 567, C)),
    N2K_ROW(N2K_T(20, 400, 192, C), N2K_T(20, 400, 319, C), N2K_T(40, 330, 293, C)),
    N2K_ROW(N2K_T(20, 400, 192, C), N2K_T(20, 400, 319, C), N2K_T(40, 470, 293, C)),
};
// One-engine layout: eight rows, with the single speed value centred at x 400 in the larger font
// 50.
tGAUGE_TEXT CVardaOneEngineTextLayout[8] = {
    N2K_ROW(N2K_T(15, 130, 46, L), N2K_T(14, 226, 46, R), N2K_NONE),
    N2K_ROW(N2K_T(15, 570, 46, L), N2K_T(14, 670, 46, R), N2K_NONE),
    N2K_ROW(N2K_T(13, 8, 325, L), N2K_T(13, 110, 325, C), N2K_T(40, 8, 374, L)),
    N2K_ROW(N2K_T(13, 665, 325, L), N2K_T(13, 792, 325, R), N2K_T(40, 792, 374, R)),
    N2K_ROW(N2K_T(18, 130, 520, C), N2K_T(18, 130, 587, C), N2K_T(35, 130, 562, C)),
    N2K_ROW(N2K_T(20, 400, 445, C), N2K_T(20, 400, 528, C), N2K_T(40, 400, 493, C)),
    N2K_ROW(N2K_T(18, 670, 520, C), N2K_T(18, 670, 587, C), N2K_T(35, 670, 562, C)),
    N2K_ROW(N2K_T(20, 400, 192, C), N2K_T(20, 400, 319, C), N2K_T(50, 400, 270, C)),
};

// Bar labels (0-4 left, 5-9 right, bottom first) and the engine numbers.
#define N2K_LABELS(r1)                                                                                        \
  {18, 34, 280, L, 0}, {18, 46, 228, L, 0}, {18, 65, 176, L, 0}, {18, 96, 123, L, 0}, {18, 140, 71, L, 0},  \
      {18, 766, 280, R, 0}, {18, r1, 228, R, 0}, {18, 735, 176, R, 0}, {18, 704, 123, R, 0}, {18, 660, 71, R, 0}
// Entries 0-9 are the bar labels and entries 10-27 stay zero. Entries 28 and 29 are the engine
// numbers "1" and "2", placed above x 330 and 470, where the two speed values sit.
t_TEXT sCVardaEngineStaticTextLayout[30] = {N2K_LABELS(755), {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
                                            {}, {}, {}, {}, {}, {}, {}, {}, {20, 330, 231, C, 0},
                                            {20, 470, 231, C, 0}};
// Only the ten bar labels are set; the other 18 entries are zero because this view draws no engine
// numbers.
t_TEXT sCVardaOneEngineStaticTextLayout[28] = {N2K_LABELS(756)};

// Dial images: no pointer, the major and minor tick images, and no 24-bit pointer.
#define N2K_MARKS nullptr, &CVarda_sgauge_Major_tick, &CVarda_sgauge_Minor_tick, nullptr
// Small dial at (x, 549): 211 degrees from the given start, with 16 grid steps and 4 minor marks.
// Its range starts empty, so fValueAngle gives the start angle until a source sets one.
#define N2K_SMALL(x, start, tick) \
  {{start, 211.0f, 16, 4, 16, 0, -1}, {19, FALSE}, {{x, 549}, 90, tick, 0}, {N2K_MARKS}, {}, {123, 120, 271.0f}}
// Full 360-degree card starting at 90 degrees, with 24 grid steps and rotated labels, centred at
// (400, 478).
#define N2K_CARD(text, tick) \
  {{90.0f, 360.0f, 24, 3, 24, 0, -1}, {20, TRUE}, {{400, 478}, text, tick, 0}, {N2K_MARKS}, {}, {142, 139, 0.0f}}

// Rows 0-3 stay empty because the bars and readouts have no dial, though vBar reads the range of
// rows 0 and 1. Row 7 is the speed arc with range 0-7. Row 8 stays empty because slot 8's speed is
// also drawn with row 7.
GAUGEPROPERTY sEngineViewLayout[9] = {
    {}, {}, {}, {},
    N2K_SMALL(130, 344.5f, 118),
    N2K_CARD(100, 136),
    N2K_SMALL(670, 344.5f, 118),
    {{16.0f, 148.0f, 14, 2, 14, 0, -1}, {28, FALSE}, {{400, 320}, 234, 296, 0},
     {&CVarda_eng_port_Pointer, nullptr, nullptr, nullptr}, {7, 7, 0, 0}, {313, 311, 5.0f}},
    {},
};
// Same arrangement as the two-engine table with slightly different centres and radii, and no row
// 8.
GAUGEPROPERTY sOneEngineViewLayout[8] = {
    {}, {}, {}, {},
    N2K_SMALL(130, 344.6f, 123),
    N2K_CARD(106, 145),
    N2K_SMALL(670, 344.6f, 123),
    {{16.0f, 148.0f, 14, 2, 14, 0, -1}, {25, FALSE}, {{397, 317}, 250, 280, 0},
     {&CVarda_1eng_Pointer, nullptr, nullptr, nullptr}, {7, 7, 0, 0}, {313, 311, 1.5f}},
};

// One class for both views; the two-engine view has a second speed slot,
// the engine numbers and a second lamp.
class CEngineView : public CDialView {
 public:
  // bTwo selects the text tables, the dial table and the slot count: 9 slots with the second
  // speed, otherwise 8.
  CEngineView(U32 u32ViewId, bool bTwo)
      : CDialView(u32ViewId, kUserSlots), m_bTwo(bTwo), m_pText(bTwo ? sCVardaEngineDynamicTextLayout : CVardaOneEngineTextLayout),
        m_pDial(bTwo ? sEngineViewLayout : sOneEngineViewLayout), m_u32Slots(bTwo ? 9 : 8) {
    m_u32DataWndCnt = kUserSlots;
    // These tables are shared file-level arrays, so each construction rewrites their colours
    // before they are handed over.
    for (U32 i = 0; i < m_u32Slots; ++i) m_pText[i].tColor = m_pText[i].uColor = m_pText[i].dColor = g_N2K_colText;
    t_TEXT* texts = bTwo ? sCVardaEngineStaticTextLayout : sCVardaOneEngineStaticTextLayout;
    const U32 count = bTwo ? 30 : 28;
    for (U32 i = 0; i < count; ++i) texts[i].tColor = g_N2K_colText;
    // The dial table gets every slot, including the speed rows, while only the user slots are
    // restored from keys.
    m_DigitalGauge.Initialize(m_pDial, m_u32Slots);
    m_DigitalWnd.Initiaze(m_pText, m_u32Slots, texts, count);
    vRestoreFromKeys(kUserSlots);
    // Makes the first Draw paint the background into the shared screen bitmap.
    bNeedDrawStaticPart = TRUE;
    m_DigitalWnd.RecalcTUVFontSizeEnable();
  }
  BOOLEAN SetSource(DATA_ID eId, U32 u32Slot) override {
    // The speed slots 7 and 8 are still recorded in the data source, but they skip
    // SetSourceFromCSV.
    if (u32Slot >= m_u32Slots) return FALSE;
    // The speed arc keeps its fixed range of 0-7 thousand per minute.
    if (u32Slot < kUserSlots) m_DigitalGauge.SetSourceFromCSV(eId, u32Slot);
    return CDataSource::SetSource(eId, u32Slot);
  }
  void Draw(BITMAP* pBitmap, int x, int y) override;
  // Returns the same value it writes to bPercent. It is TRUE for the fuel-level ids that lie
  // between DI_TOTAL_FUEL_LEVEL and DI_TANK_FUEL3_LEVEL in the enum, and for outside humidity.
  static BOOLEAN bIsDataTypePercent(DATA_ID eId, U8& bPercent) {
    bPercent = (eId >= DI_TOTAL_FUEL_LEVEL && eId <= DI_TANK_FUEL3_LEVEL) || eId == DI_HUMIDITY_OUTSIDE;
    return bPercent;
  }

 private:
  // Without a value, neither the fill nor the pointer is drawn. Both speeds use row 7's geometry;
  // scaling by 0.001 maps 3500 per minute to 3.5 on the 0-7 range.
  void vSpeed(BITMAP* pBitmap, U32 u32Slot, const IMAGE32* pFill, const IMAGE32* pPointer) {
    float v = 0.0f;
    if (!bValue(u32Slot, &v)) return;
    v *= 0.001f;
    m_DigitalGauge.DrawDynamicFill(pBitmap, pFill, 7, v);
    m_DigitalGauge.DrawOnlyFloatPointer(pBitmap, pPointer, 7, v);
  }
  void vBar(BITMAP* pBitmap, U32 u32Slot, const IMAGE32* pFill, S32 s32X) {
    float v = 0.0f;
    const GAUGEPROPERTYRANGE& r = m_pDial[u32Slot].range;
    // An empty range has no fill.
    if (!bValue(u32Slot, &v) || r.s32MaxTrueValue == r.s32MinTrueValue) return;
    // For range 0-100 and v = 50, f = 0.5 + 0.072 = 0.572. f is not clamped, so values outside the
    // range give fractions outside 0.072-1.072.
    const float f = (v - (float)r.s32MinTrueValue) / (float)(r.s32MaxTrueValue - r.s32MinTrueValue) + 0.072f;
    G_IMAGE32_PART_vPutNew(pBitmap, pFill, POINT{s32X, 305}, 1.0f, f);
  }
  // Builds all ten label texts first, then draws side 0 into static texts 0-4 and side 1 into
  // texts 5-9.
  void vBarLabels(BITMAP* pBitmap) {
    static const char* const kFuel[5] = {"E", "1/4", "1/2", "3/4", "F"};
    char text[2][5][16];
    for (U32 side = 0; side < 2; ++side) {
      U8 percent = FALSE;
      (void)bIsDataTypePercent(eSlot(side), percent);
      const GAUGEPROPERTYRANGE& r = m_pDial[side].range;
      for (S32 k = 0; k < 5; ++k) {
        if (percent) snprintf(text[side][k], 16, "%s", kFuel[k]);
        else snprintf(text[side][k], 16, "%d", (int)(r.s32MinTrueValue + (k * (r.s32MaxTrueValue - r.s32MinTrueValue)) / 4));
      }
    }
    for (U32 k = 0; k < 5; ++k) {
      m_DigitalWnd.DrawText(pBitmap, text[0][k], k);
      m_DigitalWnd.DrawText(pBitmap, text[1][k], k + 5);
    }
  }
  void vLamp(BITMAP* pBitmap, DATA_ID eId, S32 x, S32 y) {
    // The lamp is drawn only when the stored value is exactly 1; 0 or any other value leaves it
    // off.
    if (CDataSource::GetData1(eId).u32Val == 1) G_IMAGE32_vPut(pBitmap, &CVarda_eng_cel, POINT{x, y});
  }
  bool m_bTwo;
  tGAUGE_TEXT* m_pText;
  GAUGEPROPERTY* m_pDial;
  U32 m_u32Slots;
};

void CEngineView::Draw(BITMAP* pBitmap, int x, int y) {
  (void)x;
  (void)y;
  if (pBitmap == nullptr) return;
  // The background reaches the shared screen only once per request, and every frame copies from
  // it. The flag is cleared even when no screen bitmap exists.
  if (bNeedDrawStaticPart) {
    bNeedDrawStaticPart = FALSE;
    if (CDigitalWnd::pScreenBitmap != nullptr)
      G_IMAGE_vPut(CDigitalWnd::pScreenBitmap, &CVarda_eng_background, POINT{0, 0});
  }
  m_DigitalWnd.CopyBitmap(pBitmap, CVarda_eng_background.s32Width, CVarda_eng_background.s32Height);
  if (m_bTwo) {
    vSpeed(pBitmap, 7, &CVarda_eng_portfill, &CVarda_eng_port_Pointer);
    vSpeed(pBitmap, 8, &CVarda_eng_starfill, &CVarda_eng_star_Pointer);
  } else {
    vSpeed(pBitmap, 7, &CVarda_eng_1engfill, &CVarda_1eng_Pointer);
  }
  // Small dials get a fill only when they have a value, but their numbers are drawn every frame.
  for (U32 slot : {4u, 6u}) {
    float v = 0.0f;
    if (bValue(slot, &v)) m_DigitalGauge.DrawDynamicFill(pBitmap, &CVarda_ENGgaugefill, slot, v);
    m_DigitalGauge.DrawText(pBitmap, slot);
  }
  float card = 0.0f;
  // Without a heading, the card is drawn at angle 0.
  if (!bValue(5, &card)) card = 0.0f;
  m_DigitalGauge.DrawFixedPointer(pBitmap, 5, card);
  vBar(pBitmap, 0, &CVarda_eng_Lbgfill, 4);
  vBar(pBitmap, 1, &CVarda_eng_Rbgfill, 590);
  // The lamps are offset by their own height. In the one-engine view the lamp is centred in a
  // 65-pixel band: for a height of 41, y = 322 + 12 = 334.
  const S32 lampH = CVarda_eng_cel.s32Height;
  if (m_bTwo) {
    G_IMAGE32_vPut(pBitmap, &ZZ_CVarda_2eng_merge, POINT{0, 0});
    vBarLabels(pBitmap);
    m_DigitalWnd.DrawText(pBitmap, "1", 28);
    m_DigitalWnd.DrawText(pBitmap, "2", 29);
    vLamp(pBitmap, DI_CHECK_ENGINE, 353, 394 - lampH);
    // The registry files engine 2's check-engine status under this id.
    vLamp(pBitmap, DI_ENGINE_OVER_TEMPERATORE, 414, 394 - lampH);
  } else {
    vBarLabels(pBitmap);
    // Here the bar labels come before the overlay, so the overlay lies above them, unlike in the
    // two-engine branch.
    G_IMAGE32_vPut(pBitmap, &ZZ_CVarda_1eng_merge, POINT{0, 0});
    vLamp(pBitmap, DI_CHECK_ENGINE, 490, 322 + (65 - lampH) / 2);
  }
  m_DigitalWnd.DrawTitle(pBitmap, Mid_Tach[nCurrentLanguage()], 7);
  CNMEA2kData* data = CNMEA2kData::pGetInstance();
  // Bar slots 0-1 fit their title and unit sizes and draw no value. Slot 7's title is replaced by
  // Mid_Tach, and slot 8 draws neither title nor unit because it shares slot 7's positions. Every
  // other slot also draws its value.
  for (U32 slot = 0; slot < m_u32Slots; ++slot) {
    const U32 id = (U32)eSlot(slot);
    char title[N2K_ITEM_TEXT] = "", unit[N2K_ITEM_TEXT] = "";
    // An empty buffer still goes to CalcFontSize when a slot has no name or unit; only the drawing
    // is skipped.
    const bool hasTitle = data->bGetName(id, title) != FALSE;
    const bool hasUnit = data->bGetUnit(id, unit) != FALSE;
    if (slot <= 1) {
      U32 t = 0, u = 0;
      m_DigitalWnd.CalcFontSize(slot, title, unit, &t, &u);
      if (hasTitle) m_DigitalWnd.DrawTitle(pBitmap, title, slot, t);
      if (hasUnit) m_DigitalWnd.DrawUnit(pBitmap, unit, slot, u);
      continue;
    }
    if (hasTitle && slot < 7) m_DigitalWnd.DrawTitle(pBitmap, title, slot);
    if (hasUnit && slot != 8) m_DigitalWnd.DrawUnit(pBitmap, unit, slot);
    m_DigitalWnd.DrawSlotValue(pBitmap, *this, slot);
  }
}

}  // namespace

// Returns a view allocated with new; the two factories differ only in bTwo.
CView* N2K_pNewEngineView(U32 u32ViewId) { return new CEngineView(u32ViewId, true); }
CView* N2K_pNewOneEngineView(U32 u32ViewId) { return new CEngineView(u32ViewId, false); }
