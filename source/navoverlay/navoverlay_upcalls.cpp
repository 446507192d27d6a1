// Defaults of the overlays' upward calls (navoverlay_upcalls.h).
#include "source/navoverlay/navoverlay_upcalls.h"

#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_box.h"
#include "source/graphics/g_fonts.h"
#include "source/graphics/g_line.h"
#include "source/graphics/u_fonts.h"

L_UPCALL_DEFINE(BOOLEAN, T_CHART_3D_bGetCopyOfActiveNVIAndDisplay, (NAV_VIEW_INFO * pNVI, void* pDisplay),
                (pNVI, pDisplay)) {
  (void)pNVI;
  (void)pDisplay;
  return FALSE;
}

L_UPCALL_DEFINE(NAV_VIEW_INFO*, T_CHART_3D_pPush3DView, (const NAV_VIEW_INFO* pNVI), (pNVI)) {
  (void)pNVI;
  return nullptr;
}
L_UPCALL_DEFINE(void, T_CHART_3D_vUpdate3DView, (NAV_VIEW_INFO * pNVI), (pNVI)) { (void)pNVI; }
L_UPCALL_DEFINE(NAV_VIEW_INFO*, T_CHART_3D_pPop3DView, (void), ()) { return nullptr; }

L_UPCALL_DEFINE(void, T_KEELAR_vGetSternixEndPt, (POINT * pPoint), (pPoint)) { (void)pPoint; }

L_UPCALL_DEFINE(BOOLEAN, T_NAV_GROUP_bCheckWaypointIsInVisibleGroup, (U16 u16Id), (u16Id)) {
  (void)u16Id;
  return TRUE;
}

// ------------------------------------------------------------ chart object descriptions
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "source/chartengine/ch2_feature.h"
#include "source/chartengine/ch2_text.h"
#include "source/lsvc/lsvc.h"
#include "source/chart/t_chart_image.h"
#include "source/navoverlay/t_nav_info.h"
#include "source/platform/platform.h"

namespace {
// The name attribute of an object.
constexpr SINT OBJECT_NAME_ATTRIBUTE = 109;
}  // namespace

L_UPCALL_DEFINE(U32, xp_reset_objectinfo_list, (XP_OBJSLIST_CONTEXT * pList), (pList)) {
  if (pList != nullptr) pList->sObjsInfo.iMaxLines = 0;
  return XP_OK;
}

L_UPCALL_DEFINE(U32, xp_load_object_info, (MAPCONTEXT2 * pMap, XP_OBJSLIST_CONTEXT* pList, U32 u32Kind),
                (pMap, pList, u32Kind)) {
  if (pMap == nullptr || pList == nullptr) return XP_NO_TEXT;
  XP_OBJSINFO& info = pList->sObjsInfo;
  if (info.iMaxLines < 0) info.iMaxLines = 0;
  if ((U32)info.iMaxLines >= XP_MAX_DESCRIPTIONS) return XP_NO_TEXT;
  XP_OBJ_DESCR& d = info.sObjDescr[info.iMaxLines];
  memset(&d, 0, sizeof d);
  d.uiObjCode[0] = pList->sFeatureCtx.sFeatureRecordInfo.ucS57Type;
  d.uiCodes = 1;
  d.ucKind = (UCHAR)u32Kind;
  // The feature's name: a text, or a text of the chart's resources.
  ATTRIBUTEINFO2& a = pList->sAttributeInfo;
  memset(&a, 0, sizeof a);
  if (ch2_GetSpecificAttribute(pMap, &pList->sFeatureCtx, &a, OBJECT_NAME_ATTRIBUTE) == CH2_OK) {
    const char storage = ch2_GetAttributeStorageType(OBJECT_NAME_ATTRIBUTE);
    RESOURCECONTEXT2* pResource = nullptr;
    if (storage == 'S') {
      const SINT n = a.uAttributeValue.sString.iNoOfCharsInString;
      const size_t len = n < 0 ? 0 : (size_t)n < sizeof d.acName - 1 ? (size_t)n : sizeof d.acName - 1;
      memcpy(d.acName, a.uAttributeValue.sString.cString, len);
      d.acName[len] = '\0';
    } else if (storage == 'T' && T_CHART_bGetResourceContext(&pResource, pMap->sMapHeader.iChartDeviceId)) {
      UINT16 room = sizeof d.acName - 1;
      if (ch2_GetResourceText(a.uAttributeValue.ulResourceId, pResource, d.acName, &room) != CH2_OK) room = 0;
      d.acName[room < sizeof d.acName ? room : sizeof d.acName - 1] = '\0';
    }
  }
  ++info.iMaxLines;
  return XP_OK;
}

L_UPCALL_DEFINE(U32, xp_GetNaturalLanguageString, (const XP_OBJ_DESCR* pDescr, char* pcText, U32 u32Size),
                (pDescr, pcText, u32Size)) {
  if (pcText == nullptr || u32Size == 0) return XP_NO_TEXT;
  pcText[0] = '\0';
  if (pDescr == nullptr || pDescr->uiCodes == 0) return XP_NO_TEXT;
  const CH2_S57_OBJECT* type = ch2_GetS57CodeTextPointer((SINT)pDescr->uiObjCode[0]);
  if (type == nullptr || type->acronym[0] == '\0') return XP_NO_TEXT;
  const char* name = pDescr->acName;
  const size_t nameLen = strnlen(name, sizeof pDescr->acName);
  snprintf(pcText, u32Size, "%.*s%s%.*s", (int)strnlen(type->acronym, sizeof type->acronym), type->acronym,
           nameLen > 0 ? " " : "", (int)nameLen, name);
  return XP_OK;
}

// ------------------------------------------------------------ weather
L_UPCALL_DEFINE(void, T_SATWX_vRequestInfo, (const POINT* pPointMM, const POSITION* pPosition, S32 s32Distance),
                (pPointMM, pPosition, s32Distance)) {
  (void)pPointMM, (void)pPosition, (void)s32Distance;
  static SWX_WEATHER_FORMAT_STRUCT s_None{};
  T_NAV_INFO_vFillWeather(&s_None, nullptr);
}
L_UPCALL_DEFINE(BOOLEAN, T_SATWX_DATA_bGetCityLocation, (U32 u32City, POSITION* pPosition), (u32City, pPosition)) {
  (void)u32City, (void)pPosition;
  return FALSE;
}

