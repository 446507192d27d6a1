// The gauge view: bars at the screen edges for slots 0 and 3, four dials
// (slots 1, 2, 4, 5), two compass cards (6, 7) and five numeric boxes
// along the bottom (8-12).
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "data/gauge_pictures.h"
#include "source/common/view_types.h"
#include "source/graphics/g_image.h"
#include "source/graphics/g_truetype.h"
#include "source/nmea2k/digital.h"
#include "source/nmea2k/nmea2kdata.h"
#include "source/nmea2k/view.h"

namespace {

// All 13 slots are user slots.
constexpr U32 kGaugeSlots = 13;

// Dial slot: title in font 15, unit in font 17 and value in font 28, all centred.
#define N2K_DIAL_TEXT(tx, ty, ux, uy, dx, dy) \
  {15, tx, ty, CENTER_JUSTFIED, 0, 17, ux, uy, CENTER_JUSTFIED, 0, 28, dx, dy, CENTER_JUSTFIED, 0, 0.0f, 0, 0, 0, 0}
// Data box: title left-aligned at tx, unit right-aligned at ux, and a font-57 value right-aligned
// at ux near the bottom.
#define N2K_BOX_TEXT(tx, ux) \
  {16, tx, 517, LEFT_JUSTFIED, 0, 16, ux, 519, RIGHT_JUSTFIED, 0, 57, ux, 596, RIGHT_JUSTFIED, 0, 0.09f, 0, 0, 0, 0}

// Bar rows 0 and 3 have no value font because Draw writes no value text for them.
tGAUGE_TEXT sCVardaGaugeDynamicTextLayout[kGaugeSlots] = {
    {15, 3, 37, LEFT_JUSTFIED, 0, 17, 3, 479, LEFT_JUSTFIED, 0, 0, 0, 0, LEFT_JUSTFIED, 0, 0.0f, 0, 0, 0, 0},
    N2K_DIAL_TEXT(250, 103, 250, 158, 250, 137),
    N2K_DIAL_TEXT(553, 103, 553, 158, 553, 137),
    {15, 797, 37, RIGHT_JUSTFIED, 0, 17, 797, 479, RIGHT_JUSTFIED, 0, 0, 0, 0, RIGHT_JUSTFIED, 0, 0.0f, 0, 0, 0, 0},
    N2K_DIAL_TEXT(250, 262, 250, 317, 250, 296),
    N2K_DIAL_TEXT(553, 262, 553, 317, 553, 296),
    N2K_DIAL_TEXT(250, 426, 250, 487, 250, 463),
    N2K_DIAL_TEXT(553, 426, 553, 487, 553, 463),
    N2K_BOX_TEXT(3, 157),
    N2K_BOX_TEXT(165, 317),
    N2K_BOX_TEXT(325, 477),
    N2K_BOX_TEXT(485, 637),
    N2K_BOX_TEXT(645, 797),
};
t_TEXT sCVardaGaugeStaticTextLayout[1] = {{15, 0, 0, LEFT_JUSTFIED, 0}};

// Dial sweeping 220 degrees from 340, with 16 grid steps, labels that are not rotated and an empty
// range.
#define N2K_DIAL(x, y) \
  {{340.0f, 220.0f, 16, 4, 16, 0, -1}, {19, FALSE}, {{x, y}, 90, 120, 0}, \
   {nullptr, &CVarda_sgauge_Major_tick, &CVarda_sgauge_Minor_tick, nullptr}, {0, 0, 0, 0}, {123, 120, 300.0f}}
// Compass card with a pointer image and a pointer radius of 15, unlike the plain dials.
#define N2K_CARD(x, y, pointer) \
  {{90.0f, 360.0f, 24, 3, 24, 0, -1}, {19, TRUE}, {{x, y}, 90, 120, 15}, \
   {pointer, &CVarda_sgauge_Major_tick, &CVarda_sgauge_Minor_tick, nullptr}, {0, 0, 0, 0}, {123, 120, 0.0f}}

// Rows 0 and 3 have no dial geometry, but vBar reads their range. Rows 8-12 are the data boxes.
GAUGEPROPERTY sGaugeVardaLayout[kGaugeSlots] = {
    {},
    N2K_DIAL(250, 132),
    N2K_DIAL(550, 132),
    {},
    N2K_DIAL(250, 293),
    N2K_DIAL(550, 293),
    N2K_CARD(250, 453, &CVarda_compassCOG),
    N2K_CARD(550, 453, &CVarda_compassHDG),
    {}, {}, {}, {}, {},
};

class CVardaNMEA2KGaugeView : public CDialView {
 public:
  explicit CVardaNMEA2KGaugeView(U32 u32ViewId) : CDialView(u32ViewId, kGaugeSlots) {
    m_u32DataWndCnt = kGaugeSlots;
    // Rewrites the shared static table's colours on each construction.
    for (tGAUGE_TEXT& t : sCVardaGaugeDynamicTextLayout) t.tColor = t.uColor = t.dColor = g_N2K_colText;
    m_DigitalGauge.Initialize(sGaugeVardaLayout, kGaugeSlots);
    m_DigitalWnd.Initiaze(sCVardaGaugeDynamicTextLayout, kGaugeSlots, sCVardaGaugeStaticTextLayout, 1);
    vRestoreFromKeys(kGaugeSlots);
    bNeedDrawStaticPart = TRUE;
  }
  BOOLEAN SetSource(DATA_ID eId, U32 u32Slot) override {
    if (u32Slot >= kGaugeSlots) return FALSE;
    // Every slot, including bar rows 0 and 3 whose ranges vBar reads, passes through
    // SetSourceFromCSV.
    m_DigitalGauge.SetSourceFromCSV(eId, u32Slot);
    return CDataSource::SetSource(eId, u32Slot);
  }
  void Draw(BITMAP* pBitmap, int x, int y) override;

 private:
  void DrawStaticPart();
  void vBar(BITMAP* pBitmap, U32 u32Slot, S32 s32X);
};

// Draws into the shared screen bitmap, so the box titles and units change only when the static
// part is redrawn. Without a screen bitmap nothing is drawn, yet Draw has already cleared the
// flag.
void CVardaNMEA2KGaugeView::DrawStaticPart() {
  BITMAP* screen = CDigitalWnd::pScreenBitmap;
  if (screen == nullptr) return;
  G_IMAGE_vPut(screen, &CVarda_G_background, POINT{0, 0});
  for (S32 y : {338, 180, 22}) G_IMAGE32_vPut(screen, &CVarda_gauge_background, POINT{118, y});
  G_IMAGE_vPut(screen, &CVarda_G_databox, POINT{0, 0});
  CNMEA2kData* data = CNMEA2kData::pGetInstance();
  for (U32 slot = 8; slot <= 12; ++slot) {
    char title[N2K_ITEM_TEXT] = "", unit[N2K_ITEM_TEXT] = "";
    const bool hasTitle = data->bGetName((U32)eSlot(slot), title) != FALSE;
    const bool hasUnit = data->bGetUnit((U32)eSlot(slot), unit) != FALSE;
    U32 tsize = 0, usize = 0;
    m_DigitalWnd.CalcFontSize(slot, title, unit, &tsize, &usize);
    if (hasTitle) m_DigitalWnd.DrawTitle(screen, title, slot, tsize);
    if (hasUnit) {
      m_DigitalWnd.DrawUnit(screen, unit, slot, usize);
      // The spacer is sized from the unit text and the size just used for it.
      if (unit[0] != '\0') m_DigitalWnd.DrawUnitSpacer(screen, &ZZ_CVarda_D_unitsspacer, nullptr, unit, slot, usize, 0);
    }
  }
}

void CVardaNMEA2KGaugeView::vBar(BITMAP* pBitmap, U32 u32Slot, S32 s32X) {
  float v = 0.0f;
  const GAUGEPROPERTYRANGE& r = sGaugeVardaLayout[u32Slot].range;
  // An empty range has no fill.
  if (!bValue(u32Slot, &v) || r.s32MaxTrueValue == r.s32MinTrueValue) return;
  // For range 0-100 and v = 25, f = 0.053 + 0.25 * 0.948 = 0.29. At the maximum f is 1.001, and it
  // is not clamped.
  const float f = 0.053f + (v - (float)r.s32MinTrueValue) / (float)(r.s32MaxTrueValue - r.s32MinTrueValue) * 0.948f;
  G_IMAGE32_PART_vPutNew(pBitmap, &CVarda_G_barfill, POINT{s32X, 152}, 1.0f, f);
}

void CVardaNMEA2KGaugeView::Draw(BITMAP* pBitmap, int x, int y) {
  (void)x;
  (void)y;
  if (pBitmap == nullptr) return;
  if (bNeedDrawStaticPart) {
    bNeedDrawStaticPart = FALSE;
    DrawStaticPart();
  }
  m_DigitalWnd.CopyBitmap(pBitmap, 800, 600);
  for (U32 slot : {1u, 2u, 4u, 5u}) {
    float v = 0.0f;
    // Dials get a fill only with a value; their marks and numbers are drawn every frame.
    if (bValue(slot, &v)) m_DigitalGauge.DrawDynamicFill(pBitmap, &CVarda_sgaugefill, slot, v);
    m_DigitalGauge.DrawMark(pBitmap, slot);
    m_DigitalGauge.DrawText(pBitmap, slot);
  }
  for (U32 slot : {6u, 7u}) {
    float v = 0.0f;
    if (!bValue(slot, &v)) v = 0.0f;
    m_DigitalGauge.DrawFixedPointer(pBitmap, slot, v);
  }
  vBar(pBitmap, 0, 0);
  vBar(pBitmap, 3, 720);
  // Read from the colour table each frame, so the bar numbers follow palette changes, unlike the
  // layout texts.
  const COLOR colour = gCOLOR_pcolColorTable[32];
  const GAUGEPROPERTYRANGE& l = sGaugeVardaLayout[0].range;
  const GAUGEPROPERTYRANGE& r = sGaugeVardaLayout[3].range;
  for (S32 k = 0; k <= 4; ++k) {
    char text[16];
    for (int side = 0; side < 2; ++side) {
      const GAUGEPROPERTYRANGE& g = side == 0 ? l : r;
      // Integer division: for a range of 0-30, the five labels are 0, 7, 15, 22 and 30.
      snprintf(text, sizeof text, "%d", (int)(g.s32MinTrueValue + (k * (g.s32MaxTrueValue - g.s32MinTrueValue)) / 4));
      const S32 w = (S32)G_TRUETYPE_u32GetWidth(text, 15, 1);
      // Centred on x 30 or 770 by its measured width: a 20-pixel label starts at x 20.
      const POINT at{(side == 0 ? 30 : 770) - w / 2, 164 + 90 * k};
      G_TRUETYPE_vPut(pBitmap, text, &at, colour, 15, 1);
    }
  }
  G_IMAGE32_vPut(pBitmap, &ZZ_CVarda_gauge_merge, POINT{0, 0});
  // A part of the static screen 800 wide by 105 high is copied again after the overlay, so that
  // part appears above it.
  m_DigitalWnd.CopyBitmap(pBitmap, 800, 105);
  CNMEA2kData* data = CNMEA2kData::pGetInstance();
  for (U32 slot = 0; slot < kGaugeSlots; ++slot) {
    const U32 id = (U32)eSlot(slot);
    char title[N2K_ITEM_TEXT] = "", unit[N2K_ITEM_TEXT] = "";
    const bool hasTitle = data->bGetName(id, title) != FALSE;
    const bool hasUnit = data->bGetUnit(id, unit) != FALSE;
    if (slot == 0 || slot == 3) {
      U32 size = sCVardaGaugeDynamicTextLayout[slot].u32tfont;
      while (size > 1 && G_TRUETYPE_u32GetWidth(title, size, N2K_FONT_STYLE) > 87) --size;
      if (hasTitle) m_DigitalWnd.DrawTitle(pBitmap, title, slot, size > 1 ? size - 1 : 1);
      if (hasUnit) m_DigitalWnd.DrawUnit(pBitmap, unit, slot);
      continue;
    }
    // Dials and cards draw fixed-size titles and units, while the boxes' labels come from the
    // static part. Every slot from 1 to 12 draws its value.
    if (slot <= 7) {
      if (hasTitle) m_DigitalWnd.DrawTitle(pBitmap, title, slot);
      if (hasUnit) m_DigitalWnd.DrawUnit(pBitmap, unit, slot);
    }
    m_DigitalWnd.DrawSlotValue(pBitmap, *this, slot);
  }
}

}  // namespace

// Returns a gauge view allocated with new.
CView* N2K_pNewGaugeView(U32 u32ViewId) { return new CVardaNMEA2KGaugeView(u32ViewId); }
