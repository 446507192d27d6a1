// The two drawing parts of the NMEA 2000 views: CDigitalWnd draws texts
// (titles, units, values formatted by data type) at positions taken from
// the views' layout tables and owns the static screen every frame starts
// from; CDigitalGauge draws dials (marks, numbers, pointers, filled arcs)
// from a table of dial records. Layouts give y downwards from the top of
// the 800 x 600 screen; drawing takes y = 600 - y upwards. View task only.
#pragma once

#include "source/base/types.h"
#include "source/common/db_types.h"
#include "source/common/g_types.h"
#include "source/common/n2k_data_id.h"
#include "source/graphics/g_bitmap.h"
#include "source/nmea2k/datasource.h"

enum FONT_JUSTFIED : U32 { RIGHT_JUSTFIED = 0, CENTER_JUSTFIED = 1, LEFT_JUSTFIED = 2 };

struct tGAUGE_TEXT {
  U32 u32tfont, u32tx, u32ty;
  FONT_JUSTFIED tJustified;
  COLOR tColor;
  U32 u32ufont, u32ux, u32uy;
  FONT_JUSTFIED uJustified;
  COLOR uColor;
  U32 u32dfont, u32dx, u32dy;
  FONT_JUSTFIED dJustified;
  COLOR dColor;
  float fAdditionalUnitLenPercent;
  U32 u32tfontreal, u32ufontreal;
  U32 u32dfontreal;
  U32 u32dvalstrcnt;
};

struct t_TEXT {
  U32 u32tfont, u32tx, u32ty;
  FONT_JUSTFIED tJustified;
  COLOR tColor;
};

struct GAUGEPROPERTYMARK {
  float fStartAngle;
  float fTotalAngle;
  U32 u32TotalGrid;
  U32 u32MinorGrid;
  U32 u32LastGridNum;
  U32 u32FirstGridNum;
  S32 s32RotationDirection;
};
struct GAUGEPROPERTYTEXT {
  U32 u32FontSize;
  BOOLEAN bRotation;
};
struct GAUGEPROPERTYRADIUS {
  POINT CirclePoint;
  U32 u32TextRadius, u32TickRadius, u32PointerRadius;
};
struct GAUGEPROPERTYPOINTER {
  const IMAGE32* Image32Pointer;
  const IMAGE32* Image32Major;
  const IMAGE32* Image32Minor;
  const IMAGE* Image24Pointer;
};
struct GAUGEPROPERTYRANGE {
  S32 s32MaxScaleValue, s32MaxTrueValue, s32MinScaleValue, s32MinTrueValue;
};
struct GAUGEADDITIONINFO {
  S32 s32MajorTickRadius, s32MinorTickRadius;
  float fFillStartAngle;
};
struct GAUGEPROPERTY {
  GAUGEPROPERTYMARK mark;
  GAUGEPROPERTYTEXT text;
  GAUGEPROPERTYRADIUS radius;
  GAUGEPROPERTYPOINTER pointer;
  GAUGEPROPERTYRANGE range;
  GAUGEADDITIONINFO moreinfo;
};

// The colour of every layout text: entry 32 of the colour table as it held
// before start-up (a later palette change does not recolour the texts).
extern const COLOR g_N2K_colText;
// The font style of every text of the views.
constexpr U32 N2K_FONT_STYLE = 2;
// The largest value text (characters and terminator).
constexpr U32 N2K_VALUE_TEXT = 48;

class CWnd : public CObject {
 public:
  CWnd() = default;
  ~CWnd() override = default;
  virtual void Draw() {}
  POINT m_pt{0, 0};
};

class CDigitalWnd : public CWnd {
 public:
  CDigitalWnd() = default;
  ~CDigitalWnd() override;
  void Initiaze(tGAUGE_TEXT* pSlots, U32 u32Count, t_TEXT* pTexts, U32 u32TextCount);
  BOOLEAN CreateFlag() const { return m_bCreated; }
  void RecalcTUVFontSizeEnable();
  void CopyBitmap(BITMAP* pDest, S32 s32Width, S32 s32Height) const;
  void CalcFontSize(U32 u32Slot, const char* pTitle, const char* pUnit, U32* pTitleSize, U32* pUnitSize);
  void CalcFontSize(U32 u32Slot, const char* pValue);
  void DrawTitle(BITMAP* pBitmap, const char* pText, U32 u32Slot);
  void DrawTitle(BITMAP* pBitmap, const char* pText, U32 u32Slot, U32 u32Size);
  void DrawUnit(BITMAP* pBitmap, const char* pText, U32 u32Slot);
  void DrawUnit(BITMAP* pBitmap, const char* pText, U32 u32Slot, U32 u32Size);
  void DrawUnitSpacer(BITMAP* pBitmap, const IMAGE32* pSpacer, const IMAGE* pSpacer24, const char* pUnit, U32 u32Slot,
                      U32 u32UnitSize, U32 u32AddY);
  void DrawText(BITMAP* pBitmap, const char* pText, U32 u32Index);
  void DrawValue(BITMAP* pBitmap, char* pText, U32 u32Size, U32 u32Slot);
  void DrawValue(BITMAP* pBitmap, const char* pText, U32 u32Slot);
  void DrawValue(BITMAP* pBitmap, U32 u32Value, U32 u32Slot);
  void DrawValue(BITMAP* pBitmap, float fValue, U32 u32Slot);
  void DrawValue(BITMAP* pBitmap, DB_DATA_TYPE* pValue, DATA_TYPE eType, U32 u32Slot, DATA_ID eId);
  void DrawPositionValue(BITMAP* pBitmap, const char* pLat, const char* pLon, U32 u32Size, U32 u32Slot);
  // A view slot's value formatted by its item, or "---" when it has none.
  void DrawSlotValue(BITMAP* pBitmap, const CDataSource& source, U32 u32Slot);
  // A view slot's value converted for display; FALSE when there is none.
  static bool bSlotValue(const CDataSource& source, U32 u32Slot, float* pValue);

  // How a stored value is shown: its text and the form it is drawn in.
  enum VALUE_FORM { VALUE_NONE, VALUE_FITTED, VALUE_PLAIN, VALUE_POSITION };
  // The text of a stored (converted) value by data type and item; for a
  // position the latitude goes to pText and the longitude to pLon (each
  // N2K_VALUE_TEXT bytes). A 12-hour time that crosses noon or midnight
  // asks the current view to redraw its static part.
  static VALUE_FORM eFormatValue(const DB_DATA_TYPE& value, DATA_TYPE eType, DATA_ID eId, char* pText, char* pLon);

  static BITMAP* pScreenBitmap;

 private:
  static U32 s_u32ScreenUsers;
  const tGAUGE_TEXT* pSlot(U32 u32Slot) const;
  void vPut(BITMAP* pBitmap, const char* pText, U32 x, U32 y, FONT_JUSTFIED eJust, COLOR colour, U32 u32Size,
            bool bFixed);
  BOOLEAN m_bCreated = FALSE;
  U32 m_u32TotalCount = 0;
  U32 m_u32TotalTextCount = 0;
  tGAUGE_TEXT* m_pGaugeTextArray = nullptr;
  t_TEXT* m_pTextArray = nullptr;
};

class CDigitalGauge : public CWnd {
 public:
  CDigitalGauge() = default;
  ~CDigitalGauge() override { m_pGaugeProgertyArray = nullptr; }
  void Initialize(GAUGEPROPERTY* pTable, U32 u32Count);
  BOOLEAN CreateFlag() const { return m_bCreated; }
  void SetSourceFromCSV(DATA_ID eId, U32 u32Index);
  void DrawMark(BITMAP* pBitmap, U32 u32Index);
  void DrawText(BITMAP* pBitmap, U32 u32Index);
  void DrawFixedPointer(BITMAP* pBitmap, U32 u32Index, float fValue);
  void DrawFloatPointer(BITMAP* pBitmap, U32 u32Index, float fValue);
  void DrawOnlyFloatPointer(BITMAP* pBitmap, const IMAGE32* pPicture, U32 u32Index, float fValue);
  void DrawOnlyFloatPointer(BITMAP* pBitmap, const IMAGE32* pPicture, S32 s32Radius, U32 u32Index, float fValue);
  void DrawDynamicFill(BITMAP* pBitmap, const IMAGE32* pFill, U32 u32Index, float fValue);
  // The dial angle of a value (degrees from nine o'clock, in the dial's
  // direction): clamped to the range; the start angle for an empty range.
  static float fValueAngle(const GAUGEPROPERTY& g, float fValue);

 private:
  GAUGEPROPERTY* pRow(U32 u32Index) const;
  BOOLEAN m_bCreated = FALSE;
  U32 m_u32TotalCount = 0;
  GAUGEPROPERTY* m_pGaugeProgertyArray = nullptr;
};
