// The data view: 16 numeric boxes in four rows (3 large, 3 large, 5 small,
// 5 small). Titles and units are drawn once into the static screen; a
// unit change seen while drawing brings the new unit text on the next frame.
#include <math.h>
#include <string.h>

#include "data/gauge_pictures.h"
#include "source/graphics/g_image.h"
#include "source/nmea2k/digital.h"
#include "source/nmea2k/nmea2kdata.h"
#include "source/nmea2k/view.h"

namespace {

// Matches the 16 layout entries and the title and unit arrays; the constructor also uses it as the
// view's window count.
constexpr U32 kDataSlots = 16;

// The value text is right-justified on the unit's x position, so value and unit end at the same
// column; the last number is the slot's extra spacer length fraction.
#define N2K_DATA_TEXT(ts, tx, ty, us, ux, uy, vs, vy, spacer)                                                   \
  {ts, tx, ty, LEFT_JUSTFIED, 0, us, ux, uy, RIGHT_JUSTFIED, 0, vs, ux, vy, RIGHT_JUSTFIED, 0, spacer, 0, 0, 0, \
   0}

// Left writable because the constructor sets its colours and CDigitalWnd stores fitted font sizes
// in it, so every data view shares these entries.
tGAUGE_TEXT sCVardaDataDynamicTextLayout[kDataSlots] = {
    N2K_DATA_TEXT(30, 3, 38, 30, 264, 44, 90, 192, 0.21f),
    N2K_DATA_TEXT(30, 270, 38, 30, 532, 44, 90, 192, 0.21f),
    N2K_DATA_TEXT(30, 538, 38, 30, 797, 44, 90, 192, 0.20f),
    N2K_DATA_TEXT(30, 3, 234, 30, 264, 240, 90, 387, 0.22f),
    N2K_DATA_TEXT(30, 270, 234, 30, 532, 240, 90, 387, 0.22f),
    N2K_DATA_TEXT(30, 538, 234, 30, 797, 240, 90, 387, 0.22f),
    N2K_DATA_TEXT(16, 3, 412, 16, 157, 414, 55, 491, 0.09f),
    N2K_DATA_TEXT(16, 165, 412, 16, 317, 414, 55, 491, 0.09f),
    N2K_DATA_TEXT(16, 325, 412, 16, 477, 414, 55, 491, 0.09f),
    N2K_DATA_TEXT(16, 485, 412, 16, 637, 414, 55, 491, 0.09f),
    N2K_DATA_TEXT(16, 645, 412, 16, 797, 414, 55, 491, 0.09f),
    N2K_DATA_TEXT(16, 3, 517, 16, 157, 519, 55, 596, 0.09f),
    N2K_DATA_TEXT(16, 165, 517, 16, 317, 519, 55, 596, 0.09f),
    N2K_DATA_TEXT(16, 325, 517, 16, 477, 519, 55, 596, 0.09f),
    N2K_DATA_TEXT(16, 485, 517, 16, 637, 519, 55, 596, 0.09f),
    N2K_DATA_TEXT(16, 645, 517, 16, 797, 519, 55, 596, 0.09f),
};
// One static text entry handed to the window; Draw here never draws it.
t_TEXT sCVardaDataStaticTextLayout[1] = {{16, 0, 0, LEFT_JUSTFIED, 0}};

// The unit each item's unit text was last fetched in.
U32 localUnit[DI_MAX];

class CVardaNMEA2KDataView : public CView {
 public:
  // The flag starts set so the first Draw paints background, titles and units.
  explicit CVardaNMEA2KDataView(U32 u32ViewId) : CView(u32ViewId) {
    m_u32DataWndCnt = kDataSlots;
    for (tGAUGE_TEXT& t : sCVardaDataDynamicTextLayout) t.tColor = t.uColor = t.dColor = g_N2K_colText;
    m_DigitalWnd.Initiaze(sCVardaDataDynamicTextLayout, kDataSlots, sCVardaDataStaticTextLayout, 1);
    memset(localUnit, 0, sizeof localUnit);
    bNeedDrawStaticPart = TRUE;
  }
  // Fitted sizes are cleared and slots restored through vRestoreFromKeys; the static part is
  // repainted on the next frame.
  void UpdateDataSource() override {
    bNeedDrawStaticPart = TRUE;
    m_DigitalWnd.RecalcTUVFontSizeEnable();
    vRestoreFromKeys(m_u32DataWndCnt);
  }
  // The texts are fetched for any slot in range before the base class checks the id.
  BOOLEAN SetSource(DATA_ID eId, U32 u32Slot) override {
    if (u32Slot >= kDataSlots) return FALSE;
    vFetchTexts(eId, u32Slot);
    return CDataSource::SetSource(eId, u32Slot);
  }
  void vSetRedrawStaticPart() override {
    for (U32 slot = 0; slot < m_u32DataWndCnt; ++slot) vFetchTexts(eSlot(slot), slot);
    m_DigitalWnd.RecalcTUVFontSizeEnable();
    bNeedDrawStaticPart = TRUE;
  }
  void vAdjustDIRange() override {}
  void Draw(BITMAP* pBitmap, int x, int y) override;

 private:
  // Both texts are emptied first, so an id without a name or unit shows blank text rather than the
  // slot's previous text.
  void vFetchTexts(DATA_ID eId, U32 u32Slot) {
    s_TitleArray[u32Slot][0] = s_UnitArray[u32Slot][0] = '\0';
    (void)CNMEA2kData::pGetInstance()->bGetName((U32)eId, s_TitleArray[u32Slot]);
    (void)CNMEA2kData::pGetInstance()->bGetUnit((U32)eId, s_UnitArray[u32Slot]);
  }
  // Draws one slot's title, unit and, when the unit is not empty, the spacer picture left of it
  // into the shared static screen, at the sizes CalcFontSize fitted between the title and unit
  // positions.
  BOOLEAN bSetupSrcFixBuf(U32 u32Slot) {
    BITMAP* screen = CDigitalWnd::pScreenBitmap;
    U32 t = 0, u = 0;
    m_DigitalWnd.CalcFontSize(u32Slot, s_TitleArray[u32Slot], s_UnitArray[u32Slot], &t, &u);
    m_DigitalWnd.DrawTitle(screen, s_TitleArray[u32Slot], u32Slot, t);
    m_DigitalWnd.DrawUnit(screen, s_UnitArray[u32Slot], u32Slot, u);
    if (s_UnitArray[u32Slot][0] != '\0')
      m_DigitalWnd.DrawUnitSpacer(screen, &ZZ_CVarda_D_unitsspacer, nullptr, s_UnitArray[u32Slot], u32Slot, u, 0);
    return TRUE;
  }
  CDigitalWnd m_DigitalWnd;
  char s_TitleArray[kDataSlots][N2K_ITEM_TEXT];
  char s_UnitArray[kDataSlots][N2K_ITEM_TEXT];
  BOOLEAN bNeedDrawStaticPart = TRUE;
};

// x and y are unused because the layout holds absolute positions; each frame copies the static
// screen into pBitmap and draws all 16 values over it.
void CVardaNMEA2KDataView::Draw(BITMAP* pBitmap, int x, int y) {
  (void)x;
  (void)y;
  if (pBitmap == nullptr) return;
  // Without a shared screen the flag stays set, so the repaint waits for a frame where the screen
  // exists.
  if (bNeedDrawStaticPart && CDigitalWnd::pScreenBitmap != nullptr) {
    G_IMAGE32_vPut(CDigitalWnd::pScreenBitmap, &CVarda_D_background, POINT{0, 0});
    for (U32 slot = 0; slot < kDataSlots; ++slot) (void)bSetupSrcFixBuf(slot);
    bNeedDrawStaticPart = FALSE;
  }
  m_DigitalWnd.CopyBitmap(pBitmap, 800, 600);
  CNMEA2kData* data = CNMEA2kData::pGetInstance();
  for (U32 slot = 0; slot < kDataSlots; ++slot) {
    const U32 id = (U32)eSlot(slot);
    // Comparing with the unit last seen per item catches a unit change without any notification:
    // the unit text is fetched again and the static part flagged for repainting.
    if (id < DI_MAX && localUnit[id] != CNMEA2kData::m_CurrentUnit[id]) {
      // The new unit text is drawn with the next frame's static part.
      (void)data->bGetUnit(id, s_UnitArray[slot]);
      localUnit[id] = CNMEA2kData::m_CurrentUnit[id];
      bNeedDrawStaticPart = TRUE;
    }
    // Values go onto pBitmap, not the static screen, so they are drawn afresh on every frame.
    m_DigitalWnd.DrawSlotValue(pBitmap, *this, slot);
  }
}

}  // namespace

CView* N2K_pNewDataView(U32 u32ViewId) { return new CVardaNMEA2KDataView(u32ViewId); }
