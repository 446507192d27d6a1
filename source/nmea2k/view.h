// The base of the four NMEA 2000 views: a view's data slots, its layer and
// the operations the framework calls (draw a frame, re-read the slots from
// their keys, redraw the static part, follow unit changes). View task only.
#pragma once

#include "source/base/types.h"
#include "source/common/db_types.h"
#include "source/graphics/g_bitmap.h"
#include "source/nmea2k/datasource.h"
#include "source/nmea2k/digital.h"

class CView : public CDataSource {
 public:
  explicit CView(U32 u32ViewId) : m_u32ViewID(u32ViewId) {}
  virtual void Draw(BITMAP* pBitmap, int x, int y) {
    (void)pBitmap;
    (void)x;
    (void)y;
  }
  virtual void UpdateDataSource() {}
  virtual void vSetRedrawStaticPart() {}
  virtual void vAdjustDIRange() {}
  U32 m_u32DataWndCnt = 0;
  U32 m_u32ViewID;

 protected:
  // The slots 0 to count - 1 set from the data keys of the view's readout
  // table, where a key holds a valid item.
  void vRestoreFromKeys(U32 u32Count);
};

// A view drawn with a text window and dials: the slots 0 to count - 1 are
// re-read from their keys and take their dial ranges from their items.
class CDialView : public CView {
 public:
  CDialView(U32 u32ViewId, U32 u32RangeSlots) : CView(u32ViewId), m_u32RangeSlots(u32RangeSlots) {}
  void UpdateDataSource() override {
    vRestoreFromKeys(m_u32DataWndCnt);
    bNeedDrawStaticPart = TRUE;
    m_DigitalWnd.RecalcTUVFontSizeEnable();
  }
  void vSetRedrawStaticPart() override {
    m_DigitalWnd.RecalcTUVFontSizeEnable();
    bNeedDrawStaticPart = TRUE;
  }
  void vAdjustDIRange() override {
    for (U32 slot = 0; slot < m_u32RangeSlots; ++slot) m_DigitalGauge.SetSourceFromCSV(eSlot(slot), slot);
  }

 protected:
  bool bValue(U32 u32Slot, float* pValue) const { return CDigitalWnd::bSlotValue(*this, u32Slot, pValue); }
  CDigitalWnd m_DigitalWnd;
  CDigitalGauge m_DigitalGauge;
  BOOLEAN bNeedDrawStaticPart = TRUE;
  U32 m_u32RangeSlots;
};

// The gauge view (layer 68): two bars, four dials, two compass cards and
// five numeric boxes.
CView* N2K_pNewGaugeView(U32 u32ViewId);
// The data view (layer 67): 16 numeric boxes.
CView* N2K_pNewDataView(U32 u32ViewId);
// The two-engine (layer 69) and one-engine (layer 70) views.
CView* N2K_pNewEngineView(U32 u32ViewId);
CView* N2K_pNewOneEngineView(U32 u32ViewId);
