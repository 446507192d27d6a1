// Defaults of the overlays' upward calls (navoverlay_upcalls.h).
#include "source/navoverlay/navoverlay_upcalls.h"

#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_line.h"
#include "source/graphics/u_fonts.h"

L_UPCALL_DEFINE(void, T_NAV_EDIT_vRenderWyptRteTrkName,
                (BITMAP * pBitmap, COLOR colour, POINT anchor, const FONT_DEF* pFont, const char* sName),
                (pBitmap, colour, anchor, pFont, sName)) {
  if (pBitmap == nullptr || pFont == nullptr || sName == nullptr) return;
  G_STRING_vPut(pBitmap, colour, &anchor, pFont, sName);
}

L_UPCALL_DEFINE(U32, T_NAV_EDIT_u32GetWidthWaypointName, (const FONT_DEF* pFont, const char* sName),
                (pFont, sName)) {
  if (pFont == nullptr || sName == nullptr) return 0;
  return G_STRING_u32GetWidth(pFont, sName);
}

L_UPCALL_DEFINE(void, T_NAV_vDrawTitleBox, (BITMAP * pBitmap, DB_TEXT_RECORD pTitle, U32 u32Language),
                (pBitmap, pTitle, u32Language)) {
  if (pBitmap == nullptr || pTitle == nullptr) return;
  const char* s = pTitle[u32Language < NUMBER_OF_LANGUAGES ? u32Language : 0];
  if (s == nullptr) s = pTitle[0];
  if (s == nullptr) return;
  const FONT_DEF* pFont = std_16x17_font_def_ptr.load();
  U32 w = G_STRING_u32GetWidth(pFont, s);
  if (w + 20 > (U32)G_SCREEN_WIDTH) {
    pFont = std_11x14_font_def_ptr.load();
    w = G_STRING_u32GetWidth(pFont, s);
  }
  const U32 h = G_STRING_u32GetHeight(pFont) + 6;
  const S32 x = (S32)(G_SCREEN_WIDTH - (S32)(w + 20)) / 2;
  const POINT box{x < 0 ? 0 : x, G_SCREEN_HEIGHT - (S32)h - 4};
  G_BOX_vDrawRoundedFilled(pBitmap, gCOLOR_pcolColorTable[35], box, w + 20, h, 6);
  POINT text{box.x + 10, box.y + 3};
  G_STRING_vPut(pBitmap, gCOLOR_pcolColorTable[32], &text, pFont, s);
}

L_UPCALL_DEFINE(void, T_NAV_vDrawScrollTab, (BITMAP * pBitmap, POINT anchor, BOOLEAN bUp, BOOLEAN bDown),
                (pBitmap, anchor, bUp, bDown)) {
  if (pBitmap == nullptr || (!bUp && !bDown)) return;
  const COLOR tab = gCOLOR_pcolColorTable[155], mark = gCOLOR_pcolColorTable[33];
  G_BOX_vDrawRoundedFilled(pBitmap, tab, anchor, 16, 40, 4);
  // Triangles of five rows, pointing up at the top and down at the bottom.
  for (S32 r = 0; r < 5; ++r) {
    if (bUp) G_LINE_vDraw(pBitmap, mark, POINT{anchor.x + 3 + r, anchor.y + 30 + r}, POINT{anchor.x + 12 - r, anchor.y + 30 + r});
    if (bDown) G_LINE_vDraw(pBitmap, mark, POINT{anchor.x + 3 + r, anchor.y + 9 - r}, POINT{anchor.x + 12 - r, anchor.y + 9 - r});
  }
}

L_UPCALL_DEFINE(BOOLEAN, T_CHART_3D_bGetCopyOfActiveNVIAndDisplay, (NAV_VIEW_INFO * pNVI, void* pDisplay),
                (pNVI, pDisplay)) {
  (void)pNVI;
  (void)pDisplay;
  return FALSE;
}

L_UPCALL_DEFINE(BOOLEAN, T_NAV_GROUP_bCheckWaypointIsInVisibleGroup, (U16 u16Id), (u16Id)) {
  (void)u16Id;
  return TRUE;
}

L_UPCALL_DEFINE(U32, bp_GetPortName, (BPTABLE * pTable, U32 u32Code, char* pcName, U32 u32Size),
                (pTable, u32Code, pcName, u32Size)) {
  (void)pTable;
  (void)u32Code;
  if (pcName != nullptr && u32Size > 0) pcName[0] = '\0';
  return BP_NOT_FOUND;
}

L_UPCALL_DEFINE(U32, tc_GetTidesByPortCode,
                (BPTABLE * pTable, U32 u32Code, UT_DATETIME start, S32 s32Span, S32 s32Step,
                 TC_TIDE_SAMPLE* pSamples),
                (pTable, u32Code, start, s32Span, s32Step, pSamples)) {
  (void)pTable, (void)u32Code, (void)start, (void)s32Span, (void)s32Step, (void)pSamples;
  return TC_NO_STATION;
}

L_UPCALL_DEFINE(U32, tc_GetCurrentsByPortCode,
                (BPTABLE * pTable, U32 u32Code, UT_DATETIME start, S32 s32Span, S32 s32Step,
                 TC_CURRENT_SAMPLE* pSamples),
                (pTable, u32Code, start, s32Span, s32Step, pSamples)) {
  (void)pTable, (void)u32Code, (void)start, (void)s32Span, (void)s32Step, (void)pSamples;
  return TC_NO_STATION;
}
