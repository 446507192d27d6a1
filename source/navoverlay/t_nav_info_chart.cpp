// The info window's chart fillers: the chart objects near the cursor, the
// nearby sites of the port-services tables with their services and the
// day's tides or currents, the port-services guide's entries, and the
// port, pilot-book page and panoramic photo at the cursor (see
// t_nav_info_chart.h). Runs on the chart-info task inside its chart-read
// recovery point; the window's lock is taken only around the duplicate
// checks, the lines and the graph and photo set-up, never around a read.
#include "source/navoverlay/t_nav_info_chart.h"

#include <dirent.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <string>

#include "source/chartengine/ch2_feature.h"
#include "source/chartengine/ch2_search.h"
#include "source/chartengine/ch2_text.h"
#include "source/chartengine/ut_util.h"
#include "source/common/language.h"
#include "source/common/u_convert.h"
#include "source/lsvc/lsvc.h"
#include "source/chart/t_chart_image.h"
#include "source/chartcache/u_chart_cache.h"
#include "source/chartsvc/bp_guide.h"
#include "source/chartsvc/bp_query.h"
#include "source/chartsvc/bp_service.h"
#include "source/chartsvc/bp_site.h"
#include "source/tides/tc_query.h"
#include "source/tides/tc_sun_moon.h"
#include "source/core/h_database.h"
#include "source/core/u_unicode.h"
#include "source/graphics/g_bitmap.h"
#include "source/imagery/iit_toolkit.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navcalc/u_nav.h"
#include "source/navoverlay/navoverlay_upcalls.h"
#include "source/navoverlay/t_nav_info.h"
#include "source/navoverlay/t_nav_info_priv.h"
#include "source/pilotbook/t_html.h"
#include "source/platform/platform.h"
#include "source/ui/t_info.h"

namespace {

NAV_LOCAL_TEXT(Latitude, "Latitude");
NAV_LOCAL_TEXT(Longitude, "Longitude");

using navinfo::s_Info;

constexpr U32 ST_OK = 0x80000000u;
constexpr U32 ST_REFUSED = 0x1000811Fu;
constexpr S32 WORLD_HALF_X = 20038300;
constexpr S32 WORLD_MAX_Y = 15433198;
// Object types left out of the listing, and the guide's and photos' types
// and layers.
constexpr UCHAR TYPE_LABEL = 201, TYPE_SOUNDING = 136, TYPE_COVERAGE = 82;
constexpr UCHAR TYPE_GUIDE_ENTRY = 214, TYPE_PHOTO = 215;
constexpr SINT LAYER_GUIDE = 188, LAYER_PHOTO = 184;
constexpr SINT ATTRIBUTE_PHOTO_NUMBER = 213, ATTRIBUTE_PHOTO_FOLDER = 214;
// The description that is remembered, and the one that takes its place.
constexpr UINT CODE_REMEMBERED = 74, CODE_REPLACING = 70;
constexpr U32 SITES_PER_TABLE = 5;
constexpr S32 SERVICE_NODES = 100;
constexpr size_t SITE_TEXT_CHARS = 87;
constexpr size_t GUIDE_LINE_CHARS = 256;
constexpr size_t PILOT_BOOK_BYTES = 127;

// The object list of every search: the chart-info task's alone.
XP_OBJSLIST_CONTEXT s_List;

U32 nLanguage() {
  navinfo::InfoLockGuard lock;
  return s_Info.nLang;
}
BOOLEAN bOpen() {
  navinfo::InfoLockGuard lock;
  return s_Info.bActive;
}

const char* pcText(DB_TEXT_RECORD r, U32 nLang) {
  const char* s = r[nLang < NUMBER_OF_LANGUAGES ? nLang : 0];
  return s != nullptr ? s : r[0];
}

BOOLEAN bAdd(const std::string& text, S32 indent) {
  return T_NAV_INFO_bAddLine(const_cast<char*>(text.c_str()), FALSE, indent);
}

double dRadius(const MAPCONTEXT2& map) { return 0.0390625 * (double)map.sMapView.fRange; }

// The chart offset (SCON, SCOT) added to a position; FALSE when either key
// cannot be fetched (the position unchanged).
BOOLEAN bChartOffset(S32* pX, S32* pY) {
  *pX = *pY = 0;
  return H_DATABASE_bFetchS32(FCID("SCON"), pX) && H_DATABASE_bFetchS32(FCID("SCOT"), pY);
}
POINT ptMoved(const POINT& p) {
  S32 dx = 0, dy = 0;
  if (!bChartOffset(&dx, &dy)) return p;
  S64 x = (S64)p.x + dx, y = (S64)p.y + dy;
  if (x > WORLD_HALF_X) x -= 2 * (S64)WORLD_HALF_X;
  if (x < -WORLD_HALF_X) x += 2 * (S64)WORLD_HALF_X;
  if (y > WORLD_MAX_Y) y = WORLD_MAX_Y;
  if (y < -WORLD_MAX_Y) y = -WORLD_MAX_Y;
  return POINT{(S32)x, (S32)y};
}

// The rhumb-line distance in nautical miles; FALSE when either end has no
// position.
BOOLEAN bDistance(const POINT& a, const POINT& b, double* pNM) {
  POSITION pa{}, pb{};
  double course = 0;
  return NV_bUsable(nv_MeterToDegr(&a, &pa)) && NV_bUsable(nv_MeterToDegr(&b, &pb)) &&
         NV_bUsable(nv_RouteAngle(&a, &b, &course)) && NV_bUsable(nv_CalcDistance(&pa, &pb, course, pNM));
}

void vCriteria(const POINT& at, double dDistance) {
  memset(&s_List.sSearchCtx, 0, sizeof s_List.sSearchCtx);
  SEARCHCRITERIA2& c = s_List.sSearchCtx.sCriteria;
  c.lLatitudeCoordinates = at.y;
  c.lLongitudeCoordinates = at.x;
  c.usVALFLAG = 2;
  c.fMaxDistance = (FLOAT)dDistance;
}

// The description language for the user interface's language.
U32 u32DescriptionLanguage(U32 nLang) {
  switch (nLang) {
    case 1: return 5;
    case 2: return 6;
    case 3: return 8;
    case 4: return 1;
    case 5: return 3;
    case 6: return 10;
    case 8: return 4;
    case 9: return 7;
    case 12: return 2;
    case 13: return 9;
    default: return 0;
  }
}

RESOURCECONTEXT2* pCompanion(S32 nChart) {
  RESOURCECONTEXT2* r = nullptr;
  if (nChart < 0 || !T_CHART_bChartsAreLoaded() || !T_CHART_bGetResourceContext(&r, nChart)) return nullptr;
  return r;
}
S32 s32Companion(S32 nChart, BOOLEAN bGuide) {
  if (nChart < 0 || nChart >= CHART_MAX_CHARTS || !T_CHART_bChartsAreLoaded()) return -1;
  return bGuide ? U_CHART_CACHE_s32GetPSGChartId(nChart) : U_CHART_CACHE_s32GetPPChartId(nChart);
}

// ------------------------------------------------------------ chart objects
// The points, areas and lines at the position, each list converted.
U32 u32Objects(MAPCONTEXT2* pMap, const POINT& at, double r) {
  U32 u32Found = 0;
  struct SEARCH {
    U32 u32Kind;
    double dDistance;
  } searches[] = {{1, r}, {3, r}, {2, 10.0}};
  for (const SEARCH& s : searches) {
    if (!bOpen()) break;
    (void)xp_reset_objectinfo_list(&s_List);
    vCriteria(at, s.dDistance);
    for (SINT start = 1; bOpen(); start = 0) {
      FEATURECONTEXT2& f = s_List.sFeatureCtx;
      const U32 st = s.u32Kind == 1   ? ch2_FindPoint(pMap, 0, &f, &s_List.sSearchCtx, start, 0, 1)
                     : s.u32Kind == 3 ? ch2_FindArea(pMap, 0, &f, &s_List.sSearchCtx, start, 0, 1, 0)
                                      : ch2_FindLine(pMap, 0, &f, &s_List.sSearchCtx, start, 0, 1, 0);
      if (st != CH2_OK) {
        if (CH2_bIsError(st)) log_me("NAV INFO: search of kind %u stopped (%#x)", (unsigned)s.u32Kind, (unsigned)st);
        break;
      }
      const UCHAR type = f.sFeatureRecordInfo.ucS57Type;
      if (s.u32Kind == 1 && (type == TYPE_LABEL || type == TYPE_SOUNDING)) continue;
      if (s.u32Kind == 3 && type == TYPE_COVERAGE) continue;
      (void)xp_load_object_info(pMap, &s_List, s.u32Kind);
      ++u32Found;
    }
    T_NAV_INFO_vConvertObjectList(&s_List);
  }
  return u32Found;
}

// ------------------------------------------------------------ tides and currents
std::string sEventTime(U32 u32Packed, S32 s32Offset) {
  const S32 minutes = (S32)(u32Packed / 10000) * 60 + (S32)(u32Packed / 100 % 100);
  char time[INFO_STRING_SIZE] = "", date[INFO_STRING_SIZE] = "";
  T_INFO_vFormatTime((U32)(60 * minutes - s32Offset + 172800), FALSE, TRUE, time, date, nullptr);
  return time;
}

BOOLEAN bTideLines(const DAILY_TIDES& day, S32 s32Offset, U32 nLang) {
  static const char* const labels[] = {"High Tide: ",   "Low Tide: ",  "Up Tide: ", "Down Tide: ",
                                       "Rising Tide: ", "Falling Tide: "};
  const UNIT_TYPE unit = H_DATABASE_CurrentUnits(D_DEPTH);
  for (const TIDE& e : day.Tide) {
    if (e.Type == 6) continue;
    const double h = dConvertFromInternal(dConvertToInternal(e.Intensity, D_DEPTH, U_METRES), D_DEPTH, unit);
    char value[48];
    snprintf(value, sizeof value, " %3.2f", h);
    const std::string line = std::string(e.Type < 6 ? labels[e.Type] : "Unknown: ") +
                             sEventTime((U32)e.Time, s32Offset) + value + H_DATABASE_pcUnitsString(unit, nLang);
    if (!bAdd(line, 1)) return FALSE;
  }
  return TRUE;
}

BOOLEAN bCurrentLines(const DAILY_CURRENTS& day, S32 s32Offset, U32 nLang) {
  static const char* const labels[] = {"Max Flood:",        "Max Ebb:",      "Slack Before Flood:",
                                       "Slack Before Ebb:", "Flood Current:", "Ebb Current:",
                                       "Indirect Current:", "Slack:"};
  const UNIT_TYPE speedUnit = H_DATABASE_CurrentUnits(D_SPEED);
  const UNIT_TYPE headingUnit = H_DATABASE_CurrentUnits(D_HEADING);
  F32 variation = 0;
  const bool bMagnetic = headingUnit == U_DEG_MAGNETIC && H_DATABASE_bFetchFloat(FCID("IMGV"), &variation);
  for (const CURRENT& e : day.Curr) {
    if (e.Type == 8) continue;
    if (!bAdd(e.Type < 8 ? labels[e.Type] : "Unknown", 1)) return FALSE;
    std::string value = sEventTime((U32)e.Time, s32Offset);
    if (e.Intensity > 0) {
      char text[48];
      const double speed =
          dConvertFromInternal(dConvertToInternal(e.Intensity, D_SPEED, U_KNOTS), D_SPEED, speedUnit);
      snprintf(text, sizeof text, " %3.2f", speed);
      value += std::string(text) + H_DATABASE_pcUnitsString(speedUnit, nLang);
      if (e.Direction >= 0) {
        double direction = e.Direction;
        if (bMagnetic) direction = fmod(direction + 360.0 - (double)variation, 360.0);
        if (direction < 0) direction += 360.0;
        snprintf(text, sizeof text, " %03.0f", direction);
        value += std::string(text) + H_DATABASE_pcUnitsString(headingUnit, nLang);
      }
    }
    if (!bAdd(value, 2)) return FALSE;
  }
  return TRUE;
}

// A tide (kind 5) or current (kind 6) station's day, and the window's graph
// for the first station of the fill. The window turns directions magnetic
// itself: the table's variation stays 0 for its queries. A query leaves the
// table's site filter on its kind of station; the walk over the table's
// sites wants every kind back.
BOOLEAN bStation(BPTABLE* pTable, U32 u32Code, BOOLEAN bTide, U32 nLang) {
  (void)tc_SetMagneticVariation(pTable, 0.0);
  S32 zone = 0;
  BOOLEAN bSummer = FALSE;
  if (H_DATABASE_bFetchS32(FCID("SLTZ"), &zone) && H_DATABASE_bFetchBoolean(FCID("SDST"), &bSummer))
    pTable->HarmonicInfoTable.LocalTimeOffset = zone * 60 + (bSummer ? 3600 : 0);
  U32 now = 0;
  BOOLEAN bValid = FALSE;
  if (!H_DATABASE_bFetchU32(FCID("IDTM"), &now, &bValid) || !bValid) return TRUE;
  UT_DATE date = 0;
  UT_TIME time = 0;
  (void)ut_time2date((S32)now, &date, &time, pTable->HarmonicInfoTable.LocalTimeOffset);
  BOOLEAN bGoOn = TRUE;
  if (bTide) {
    DAILY_TIDES day{};
    const ERRORCODE s = tc_DailyTidesByPortCode(pTable, (S32)u32Code, date, &day);
    (void)bp_SetFilterQualifier(pTable, GENERIC_SITE);
    if (s == TC_OK) {
      int n = 0;
      for (const TIDE& e : day.Tide) n += e.Type != 6;
      log_me("NAV INFO: tide station %u: %d events", (unsigned)u32Code, n);
      bGoOn = bTideLines(day, pTable->HarmonicInfoTable.LocalTimeOffset, nLang);
    } else {
      log_me("NAV INFO: no tides for station %u (0x%08x)", (unsigned)u32Code, (unsigned)s);
    }
  } else {
    DAILY_CURRENTS day{};
    const ERRORCODE s = tc_DailyCurrentsByPortCode(pTable, (S32)u32Code, date, &day);
    (void)bp_SetFilterQualifier(pTable, GENERIC_SITE);
    if (s == TC_OK) {
      int n = 0;
      for (const CURRENT& e : day.Curr) n += e.Type != 8;
      log_me("NAV INFO: current station %u: %d events", (unsigned)u32Code, n);
      bGoOn = bCurrentLines(day, pTable->HarmonicInfoTable.LocalTimeOffset, nLang);
    } else {
      log_me("NAV INFO: no currents for station %u (0x%08x)", (unsigned)u32Code, (unsigned)s);
    }
  }
  navinfo::vAttachGraph(pTable, u32Code, bTide, (S32)now);
  (void)bp_SetFilterQualifier(pTable, GENERIC_SITE);
  return bGoOn;
}

// ------------------------------------------------------------ sites
const char* pcSitePrefix(U32 u32Kind) {
  switch (u32Kind) {
    case 1: return "PORT: ";
    case 2: return "POINT OF INTEREST: ";
    case 3: return "LAKE OR POND: ";
    case 4: return "TOWN: ";
    case 5: return "TIDE STATION: ";
    case 6: return "CURRENT STATION: ";
    default: return "";
  }
}

BOOLEAN bPositionLines(const POINT& site, U32 nLang) {
  NAV_FORMAT_ENUM eFormat = F_DD_MM_MMM;
  {
    navinfo::InfoLockGuard lock;
    eFormat = s_Info.ePosFormat;
  }
  POSITION p{};
  if (!NV_bUsable(nv_MeterToDegr(&site, &p))) return TRUE;
  char text[NAV_POSITION_TEXT_SIZE] = "";
  U_NAV_vFormatPosition(D_POSITION_LAT, p.lat, text, eFormat, nLang, IPS_SPACE);
  if (!bAdd(std::string(pcText(Latitude, nLang)) + ": " + text, 1)) return FALSE;
  U_NAV_vFormatPosition(D_POSITION_LON, p.lon, text, eFormat, nLang, IPS_SPACE);
  return bAdd(std::string(pcText(Longitude, nLang)) + ": " + text, 1);
}

// The sites of one chart's table near the position; FALSE once a line was
// refused.
BOOLEAN bSites(S32 nChart, const POINT& at, double r, U32 nLang) {
  BPTABLE* pTable = g_pPortPagesTable[nChart];
  if (!BP_bSucceeded(bp_SetSiteFilters(pTable, GENERIC_SITE, ALL_SITES, nullptr))) return TRUE;
  static BUFFER s_Codes;
  if (!BP_bSucceeded(bp_GetClosestPortCodes(pTable, at.x, at.y, &s_Codes, (S32)SITES_PER_TABLE))) return TRUE;
  const U32 n = s_Codes.Count < (S32)SITES_PER_TABLE ? (U32)s_Codes.Count : SITES_PER_TABLE;
  S32 dx = 0, dy = 0;
  (void)bChartOffset(&dx, &dy);
  for (U32 i = 0; i < n && bOpen(); ++i) {
    const S32 code = s_Codes.Buff[i];
    POINT site{0, 0};
    double d = 0;
    if (!BP_bSucceeded(bp_GetPortCoord(pTable, code, &site)) || !bDistance(at, site, &d) || d > r) return TRUE;
    const POINT shown{(S32)((S64)site.x - dx), (S32)((S64)site.y - dy)};
    SITE_QUALIFIER eKind = VOID_QUALIFIER;
    if (!BP_bSucceeded(bp_GetSiteQualifier(pTable, code, &eKind))) eKind = VOID_QUALIFIER;
    const U32 kind = (U32)eKind;
    char name[SITE_TEXT_CHARS + 1] = "";
    if (!BP_bSucceeded(bp_GetPortName(pTable, code, name, sizeof name)) || name[0] == '\0') continue;
    std::string text = std::string(pcSitePrefix(kind)) + name;
    if (text.size() > SITE_TEXT_CHARS) text.resize(SITE_TEXT_CHARS);
    if (T_NAV_INFO_bIsListed(text.c_str())) return TRUE;
    if (!bAdd(text, 0) || !bPositionLines(shown, nLang)) return FALSE;
    if (kind == 1 && T_NAV_INFO_eGetPortServices(pTable, g_pPortPagesTable2[nChart], code) != ST_OK) return FALSE;
    if ((kind == 5 || kind == 6) && !bStation(pTable, (U32)code, kind == 5, nLang)) return FALSE;
  }
  return TRUE;
}

// ------------------------------------------------------------ the guide's entries
void vGuideEntries(const POINT& at, double r) {
  MAPCONTEXT2 map;
  RESOURCECONTEXT2* pResource = nullptr;
  if (!T_CHART_bGetCurrentMapContext(CHART_FILETYPE_PSG, &at, &map, &pResource)) return;
  (void)ch2_SetAllLayersOn(&map);
  vCriteria(at, r);
  s_List.sSearchCtx.sCriteria.ucS57Type = TYPE_GUIDE_ENTRY;
  for (SINT start = 1; bOpen(); start = 0) {
    if (ch2_FindPoint(&map, LAYER_GUIDE, &s_List.sFeatureCtx, &s_List.sSearchCtx, start, 0, 0) != CH2_OK) break;
    if (s_List.sFeatureCtx.sFeatureRecordInfo.ucS57Type != TYPE_GUIDE_ENTRY) continue;
    navinfo::GUIDE_ENTRY entry;
    const bool bRead = navinfo::bReadGuideEntry(
        [&](U16 u16Attribute, ATTRIBUTEINFO2* pValue) {
          return ch2_GetSpecificAttribute(&map, &s_List.sFeatureCtx, pValue, u16Attribute);
        },
        [&](U32 u32Id, char* pcText, U16* pu16Room) {
          return pResource != nullptr ? ch2_GetResourceText(u32Id, pResource, pcText, pu16Room) : 0x10000000u;
        },
        &entry);
    if (!bRead) continue;
    std::string whole;
    for (const std::string& line : entry.lines) whole += line;
    if (whole.empty() || T_NAV_INFO_bIsListed(whole.c_str())) continue;
    if (!bAdd("", 0)) return;
    for (const std::string& line : entry.lines)
      if (!line.empty() && !bAdd(line, 0)) return;
  }
}

// ------------------------------------------------------------ the port under the cursor
// The port (kind 1) of the table closest to a point, and where it lies.
BOOLEAN bClosestPort(BPTABLE* pTable, const POINT& at, S32* pCode, POINT* pPort) {
  static BUFFER s_Closest;
  if (!BP_bSucceeded(bp_SetSiteFilters(pTable, PORT, ALL_SITES, nullptr)) ||
      !BP_bSucceeded(bp_GetClosestPortCodes(pTable, at.x, at.y, &s_Closest, 1)) || s_Closest.Count != 1)
    return FALSE;
  *pCode = s_Closest.Buff[0];
  return BP_bSucceeded(bp_GetPortCoord(pTable, *pCode, pPort)) ? TRUE : FALSE;
}

BOOLEAN bPortAt(const POINT& cursor, MAPCONTEXT2* pMap, POINT* pPort, S32* pCode, BPTABLE** ppTable) {
  RESOURCECONTEXT2* pResource = nullptr;
  if (!T_CHART_bGetCurrentMapContext(CHART_FILETYPE_ZV2, &cursor, pMap, &pResource)) return FALSE;
  const S32 nChart = pMap->sMapHeader.iChartDeviceId;
  if (nChart < 0 || nChart >= CHART_MAX_CHARTS) return FALSE;
  BPTABLE* pTable = g_pPortPagesTable[nChart];
  S32 code = 0;
  POINT port{0, 0};
  if (pTable == nullptr || !bClosestPort(pTable, cursor, &code, &port)) return FALSE;
  if (port.x != cursor.x || port.y != cursor.y) {
    double d = 0;
    if (!bDistance(cursor, port, &d) || !(d < dRadius(*pMap))) return FALSE;
  }
  *pPort = port;
  *pCode = code;
  if (ppTable != nullptr) *ppTable = pTable;
  return TRUE;
}

void vRetrieved() {
  navinfo::InfoLockGuard lock;
  s_Info.bRetrievingData = FALSE;
}

// Runs reads of the chart-info task: a card taken out during them ends
// them here, and the window stops waiting.
template <class READS>
void vReadsOfTheChartInfoTask(READS&& reads) {
  if (!U_CHART_CACHE_bRecoveryPoint(std::forward<READS>(reads))) {
    log_me("NAV INFO: chart card not present");
    vRetrieved();
  }
}

}  // namespace

// ------------------------------------------------------------ shared with the tests and the fuzzer
bool navinfo::bPilotBookPath(const char* pcFile, char* pcPath, size_t size) {
  std::string file = pcFile != nullptr ? pcFile : "";
  for (char& c : file)
    if (c == '\\') c = '/';
  // A name too long for the page's path is not cut into another page's.
  const int n = snprintf(pcPath, size, "zavidoda/charts/pb%s", file.c_str());
  return n >= 0 && (size_t)n < size;
}

void navinfo::vDecodePhoto(const char* pcPath) {
  BITMAP* pBitmap = nullptr;
  {
    navinfo::InfoLockGuard lock;
    if (!s_Info.bActive || !s_Info.bPhotoActive || s_Info.bPhotoPresent || s_Info.pPhotoBitmap != nullptr) return;
    pBitmap = G_BUFFERS_pCreateBitmap(G_SCREEN_WIDTH, G_SCREEN_HEIGHT, nullptr, nullptr);
    if (pBitmap != nullptr && pBitmap->pBuffer == nullptr) {
      G_BUFFERS_vFreeBitmap(pBitmap);
      pBitmap = nullptr;
    }
    const size_t n = strlen(pcPath) + 1;
    char* pName = static_cast<char*>(H_MEMORY_pvMallocNoWait(n));
    if (pBitmap == nullptr || pName == nullptr) {
      if (pBitmap != nullptr) G_BUFFERS_vFreeBitmap(pBitmap);
      if (pName != nullptr) H_MEMORY_vFree(pName);
      log_me("NAV INFO: no memory for the photo");
      return;
    }
    memcpy(pName, pcPath, n);
    s_Info.pPhotoBitmap = pBitmap;
    s_Info.pPhotoName = pName;
  }
  // The decoding writes the window's own bitmap, which only the closing
  // frees: the window's lock is held meanwhile.
  navinfo::InfoLockGuard lock;
  if (s_Info.pPhotoBitmap != pBitmap) return;
  (void)L_MUTEX_LockWait(RES_IIT);
  ImageInfo info{};
  S32 st = iitGetImageInfo(pcPath, &info);
  if (st == 0 && info.width > 0 && info.height > 0) {
    ItlImage image{reinterpret_cast<U8*>(pBitmap->pBuffer), (S32)pBitmap->__u32PixelWidthOfBuffer, G_SCREEN_HEIGHT,
                   2, pBitmap->__u32PixelWidthOfBuffer * pBitmap->__u32PixelHeightOfBuffer * 2};
    const ItlRect src{0, 0, info.width, info.height}, dst{0, 0, G_SCREEN_WIDTH, G_SCREEN_HEIGHT};
    st = iitReadImage(pcPath, &image, &src, &dst);
  }
  (void)L_MUTEX_Unlock(RES_IIT);
  if (st == 0 && info.width > 0) {
    s_Info.bPhotoPresent = TRUE;
    log_me("NAV INFO: photo %s shown (%dx%d)", pcPath, (int)info.width, (int)info.height);
  } else {
    log_me("NAV INFO: photo %s not decoded (%d)", pcPath, (int)st);
  }
}

BOOLEAN T_NAV_INFO_bIsListed(const char* pcText) {
  if (pcText == nullptr) return FALSE;
  const size_t n = strlen(pcText);
  navinfo::InfoLockGuard lock;
  for (U32 i = 0; i < s_Info.nCount; ++i) {
    const char* line = s_Info.sLine[i];
    if (line == nullptr) continue;
    if (s_Info.nIndent[i] == 0 && strcmp(line, pcText) == 0) return TRUE;
    // Consecutive lines that make up the text, as a wrapped text was stored.
    size_t at = 0;
    for (U32 k = i; k < s_Info.nCount && s_Info.sLine[k] != nullptr; ++k) {
      const size_t len = strlen(s_Info.sLine[k]);
      if (len == 0 || at + len > n || strncmp(pcText + at, s_Info.sLine[k], len) != 0) break;
      at += len;
      if (at == n) return TRUE;
    }
  }
  return FALSE;
}

std::string navinfo::sAndForAmpersand(const char* pcText, size_t n) {
  std::string out;
  for (size_t i = 0; i < n && pcText[i] != '\0'; ++i) {
    if (pcText[i] == '&') out += "and";
    else out += pcText[i];
  }
  return out;
}

bool navinfo::bReadGuideEntry(const std::function<U32(U16, ATTRIBUTEINFO2*)>& read,
                              const std::function<U32(U32, char*, U16*)>& resource, GUIDE_ENTRY* pEntry) {
  struct ROW {
    const char* prefix;
    U16 attribute;
    const char* separator;
    const char* postfix;
    PSG_LINE_TYPE line;
  };
  static const ROW rows[] = {
      {"-", 204, "", "-", PSG_LINE_CATSER},
      {"--", 205, ", ", "--", PSG_LINE_CATSUB},
      {"", 109, "", "", PSG_LINE_OBJNAM},
      {"", 223, "", "", PSG_LINE_STRNAM},
      {"", 224, "", ", ", PSG_LINE_CITY_STATE_ZIP},
      {"", 226, "", " ", PSG_LINE_CITY_STATE_ZIP},
      {"", 202, "", "", PSG_LINE_CITY_STATE_ZIP},
      {"", 106, "", "", PSG_LINE_NATION},
      {"tel: ", 221, "", "", PSG_LINE_TELNUM},
      {"toll-free: ", 212, "", "", PSG_LINE_FRENUM},
      {"fax: ", 211, "", "", PSG_LINE_FAXNUM},
      {"email: ", 210, "", "", PSG_LINE_E_MAIL},
      {"http://", 222, "", "", PSG_LINE_WEBSIT},
  };
  for (std::string& line : pEntry->lines) line.clear();
  auto put = [&](std::string& line, const std::string& s) {
    line += s;
    if (line.size() > GUIDE_LINE_CHARS) line.resize(GUIDE_LINE_CHARS);
  };
  for (const ROW& row : rows) {
    ATTRIBUTEINFO2 a;
    memset(&a, 0, sizeof a);
    const U32 st = read(row.attribute, &a);
    if (st < 0x10000000u) return false;  // the feature could not be read
    if (st != CH2_OK) continue;          // no value
    std::string& line = pEntry->lines[row.line];
    std::string value;
    switch (ch2_GetAttributeStorageType(row.attribute)) {
      case 'E': {
        const char* t = ch2_GetAttributeEnumText(row.attribute, a.uAttributeValue.ucEnum);
        if (t != nullptr) value = t;
        break;
      }
      case 'L': {
        const SINT n = a.uAttributeValue.sList.iNoInList;
        const SINT count = n < 0 ? 0 : (n > 256 ? 256 : n);
        for (SINT k = 0; k < count; ++k) {
          const char* t = ch2_GetAttributeEnumText(row.attribute, a.uAttributeValue.sList.ucAttributeListValue[k]);
          if (t == nullptr) continue;
          if (!value.empty()) value += row.separator;
          value += t;
        }
        break;
      }
      case 'S': case 'A': {
        const SINT n = a.uAttributeValue.sString.iNoOfCharsInString;
        value.assign(a.uAttributeValue.sString.cString,
                     strnlen(a.uAttributeValue.sString.cString, n < 0 ? 0 : (n > 255 ? 255 : (size_t)n)));
        break;
      }
      case 'T': {
        char text[GUIDE_LINE_CHARS + 1] = "";
        U16 room = GUIDE_LINE_CHARS;
        if (resource(a.uAttributeValue.ulResourceId, text, &room) != CH2_OK) room = 0;
        text[room < GUIDE_LINE_CHARS ? room : GUIDE_LINE_CHARS] = '\0';
        value = text;
        break;
      }
      default: break;
    }
    put(line, row.prefix);
    put(line, sAndForAmpersand(value.c_str(), value.size()));
    put(line, row.postfix);
  }
  return true;
}

// ------------------------------------------------------------ entry points
void T_NAV_INFO_vConvertObjectList(XP_OBJSLIST_CONTEXT* pList) {
  if (pList == nullptr) return;
  const SINT n = pList->sObjsInfo.iMaxLines < XP_MAX_DESCRIPTIONS ? pList->sObjsInfo.iMaxLines : XP_MAX_DESCRIPTIONS;
  std::string remembered;
  bool bRemembered = false;
  for (SINT j = 0; j < n && bOpen(); ++j) {
    const XP_OBJ_DESCR& d = pList->sObjsInfo.sObjDescr[j];
    char latin1[XP_TEXT_SIZE] = "";
    BOOL bAbbreviated = TRUE;
    if (xp_GetNaturalLanguageString(&d, latin1, &bAbbreviated) != XP_OK) continue;
    latin1[sizeof latin1 - 1] = '\0';
    // The sentences are Latin-1; the window draws the unit's code page.
    char text[XP_TEXT_SIZE];
    U_UNICODE_vLatin1ToXJ(reinterpret_cast<U8*>(text), latin1, sizeof text, (int)nLanguage());
    const UINT code = d.iMaxLines > 0 ? d.uiObjCode[0] : 0;
    if (code == CODE_REMEMBERED && !bRemembered) {
      remembered = text;
      bRemembered = true;
      if (!bAdd(text, 0)) return;
      continue;
    }
    if (code == CODE_REPLACING && bRemembered) {
      // In place of the remembered line, cut to a line's length.
      navinfo::InfoLockGuard lock;
      U32 k = 0;
      while (k < s_Info.nCount && (s_Info.sLine[k] == nullptr || strncmp(s_Info.sLine[k], remembered.c_str(), 44) != 0))
        ++k;
      if (k == s_Info.nCount) return;
      char* pCopy = static_cast<char*>(H_MEMORY_pvMallocNoWait(NAV_INFO_MAX_CHARS + 4));
      if (pCopy == nullptr) return;
      snprintf(pCopy, NAV_INFO_MAX_CHARS + 1, "%s", text);
      if (s_Info.bMallocedLine[k]) H_MEMORY_vFree(s_Info.sLine[k]);
      s_Info.sLine[k] = pCopy;
      s_Info.bMallocedLine[k] = TRUE;
      continue;
    }
    if (T_NAV_INFO_bIsListed(text)) continue;
    if (!bAdd(text, 0)) return;
  }
}

U32 T_NAV_INFO_eGetPortServices(BPTABLE* pTable, BPTABLE* pTable2, S32 s32Code) {
  if (pTable2 != nullptr && s32Code > 0) {
    static OTHERDATA s_Tel;
    if (BP_bSucceeded(bp_GetOtherDataByName(pTable2, s32Code, "Tel.", &s_Tel)) &&
        s_Tel.AttributeType == ATTRIB_STRING && s_Tel.AttribValue.String[0] != '\0') {
      s_Tel.AttribValue.String[sizeof s_Tel.AttribValue.String - 1] = '\0';
      if (!bAdd(std::string("TEL: ") + s_Tel.AttribValue.String, 1)) return ST_REFUSED;
    }
  }
  // The site's service tree; the root counts among the nodes.
  static PORTSERV s_aNodes[SERVICE_NODES];
  static BUFFER s_Principal, s_Sub;
  if (!BP_bSucceeded(bp_GetPortBPServices(pTable, s32Code, s_aNodes, SERVICE_NODES)) ||
      !BP_bSucceeded(bp_GetPortPrincipalServices(&s_aNodes[0], &s_Principal, BP_BUFFER_SIZE / 2)))
    return ST_OK;
  // Services as (kind, code) pairs; a service without a text is left out.
  auto token = [&](S32 s32Kind, S32 s32Service, S32 indent) -> BOOLEAN {
    char text[44] = "";
    if (!BP_bSucceeded(bp_GetToken(pTable, s32Kind, s32Service, text, sizeof text)) || text[0] == '\0') return TRUE;
    return bAdd(text, indent);
  };
  for (S32 i = 0; i < s_Principal.Count; ++i) {
    const S32 kind = s_Principal.Buff[2 * i], service = s_Principal.Buff[2 * i + 1];
    if (!token(kind, service, 1)) return ST_REFUSED;
    if (!BP_bSucceeded(bp_GetPortSubServices(&s_aNodes[0], kind, service, &s_Sub, BP_BUFFER_SIZE / 2))) continue;
    for (S32 k = 0; k < s_Sub.Count; ++k)
      if (!token(s_Sub.Buff[2 * k], s_Sub.Buff[2 * k + 1], 2)) return ST_REFUSED;
  }
  return ST_OK;
}

void T_NAV_INFO_vAddChartInfo(S32 x, S32 y) {
  const POINT at = ptMoved(POINT{x, y});
  MAPCONTEXT2 map;
  RESOURCECONTEXT2* pResource = nullptr;
  if (!T_CHART_bGetCurrentMapContext(CHART_FILETYPE_ZV2, &at, &map, &pResource)) {
    log_me("NAV INFO: no vector chart at the cursor");
    return;
  }
  (void)ch2_SetAllLayersOn(&map);
  const U32 nLang = nLanguage();
  const S32 nChart = map.sMapHeader.iChartDeviceId;
  const UNIT_TYPE eDepth = H_DATABASE_CurrentUnits(D_DEPTH);
  // The language chosen here holds until the last object is described.
  XP_DESCRIPTION_GUARD guard;
  (void)xp_Init(u32DescriptionLanguage(nLang), pResource, pCompanion(s32Companion(nChart, TRUE)),
                pCompanion(s32Companion(nChart, FALSE)), eDepth == U_FEET ? 2 : eDepth == U_FATHOMS ? 3 : 1);
  const double r = dRadius(map);
  const U32 u32Found = u32Objects(&map, at, r);
  log_me("NAV INFO: chart %d: %u objects within %.3f nm of (%d, %d)", (int)nChart, (unsigned)u32Found, r, (int)at.x,
         (int)at.y);
  navinfo::vAddSites(at, r);
  if (bOpen()) vGuideEntries(at, r);
}

void navinfo::vAddSites(const POINT& at, double r) {
  const U32 nLang = nLanguage();
  for (S32 id = 0; id < CHART_MAX_CHARTS && bOpen(); ++id) {
    if (g_pPortPagesTable[id] == nullptr) continue;
    (void)bSites(id, at, r, nLang);
  }
}

BOOLEAN NAVOVERLAY_INFO_bGetPortAtCursor(const POINT* pCursor, POINT* pPort, S32* pCode) {
  if (pCursor == nullptr) return FALSE;
  MAPCONTEXT2 map;
  POINT port{0, 0};
  S32 code = 0;
  if (!bPortAt(*pCursor, &map, &port, &code, nullptr)) return FALSE;
  if (pPort != nullptr) *pPort = port;
  if (pCode != nullptr) *pCode = code;
  return TRUE;
}

BOOLEAN NAVOVERLAY_INFO_bPortHasPilotBookEntry(const POINT* pPosition, char* pcFile, U32 u32FileSize, char* pcName,
                                               U32 u32NameSize, S32* pChart) {
  if (pPosition == nullptr) return FALSE;
  MAPCONTEXT2 map;
  POINT port{0, 0};
  S32 code = 0;
  BPTABLE* pTable = nullptr;
  if (!bPortAt(*pPosition, &map, &port, &code, &pTable)) return FALSE;
  static EXTERNALFILENAME_INFO s_File;
  // The first name is there when the read filled it, whether or not more
  // names follow (0x10010010).
  const U32 st = bp_GetExternFileName(pTable, code, 1, &s_File);
  if (!(BP_bSucceeded(st) || st == BP_CONTINUE) || s_File.ExtFileName[0] == '\0') return FALSE;
  char file[sizeof s_File.ExtFileName];
  snprintf(file, sizeof file, "%s", s_File.ExtFileName);
  if (pcFile != nullptr && u32FileSize > 0) snprintf(pcFile, u32FileSize, "%s", file);
  if (pChart != nullptr) *pChart = map.sMapHeader.iChartDeviceId;
  if (pcName != nullptr && u32NameSize > 0) {
    if (!BP_bSucceeded(bp_GetPortName(pTable, code, pcName, (S32)u32NameSize))) pcName[0] = '\0';
    pcName[u32NameSize - 1] = '\0';
  }
  return TRUE;
}

namespace {
void vReadOpenPilotBook(const POINT* pPosition) {
  char file[PILOT_BOOK_BYTES] = "", name[PILOT_BOOK_BYTES] = "", path[PILOT_BOOK_BYTES] = "";
  S32 chart = -1;
  if (NAVOVERLAY_INFO_bPortHasPilotBookEntry(pPosition, file, sizeof file - 1, name, sizeof name - 1, &chart)) {
    if (!navinfo::bPilotBookPath(file, path, sizeof path)) {
      log_me("NAV INFO: pilot-book file name too long: %s", file);
    } else {
      const U32 source = U_CHART_CACHE_s32GetChartDevice(chart) != 0 ? 3 : 2;
      char* url = T_HTML_psMakeURL("file", nullptr, source, path);
      if (url != nullptr) {
        T_HTML_vLoadURL(0, url, source, name, 0);
        H_MEMORY_vFree(url);
      } else {
        log_me("NAV INFO: no address for the pilot-book page %s", path);
      }
      BOOLEAN bPilotView = FALSE;
      U32 view = 0;
      if (H_DATABASE_bFetchBoolean(FCID("IPPB"), &bPilotView) && bPilotView &&
          !(H_DATABASE_bFetchU32(FCID("CVEW"), &view) && view == 29)) {
        (void)H_DATABASE_bUpdateValueBoolean(FCID("SVCH"), TRUE, P_NORMAL);
        (void)H_DATABASE_bUpdateValueU32(FCID("CVAS"), 2, P_NORMAL);
        (void)H_DATABASE_bUpdateValueU32(FCID("CVEW"), 29, P_NORMAL);
      }
    }
  }
  vRetrieved();
}
}  // namespace

void NAVOVERLAY_INFO_vOpenPilotBook(const POINT* pPosition) {
  vReadsOfTheChartInfoTask([&] { vReadOpenPilotBook(pPosition); });
}

BOOLEAN NAVOVERLAY_INFO_bSearchForPhoto(const POINT* pPosition, MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature,
                                        RESOURCECONTEXT2** ppResource, BOOLEAN bIsPort) {
  if (pPosition == nullptr || pMap == nullptr || pFeature == nullptr) return FALSE;
  if (ppResource != nullptr) *ppResource = nullptr;
  if (bIsPort) {
    MAPCONTEXT2 chart;
    RESOURCECONTEXT2* pResource = nullptr;
    if (!T_CHART_bGetCurrentMapContext(CHART_FILETYPE_ZV2, pPosition, &chart, &pResource)) return FALSE;
    const S32 nChart = chart.sMapHeader.iChartDeviceId;
    const S32 nPhotos = s32Companion(nChart, FALSE);
    if (nPhotos == -1 || nChart < 0 || nChart >= CHART_MAX_CHARTS) return FALSE;
    BPTABLE* pTable = g_pPortPagesTable[nChart];
    S32 code = 0;
    POINT port{0, 0};
    if (pTable == nullptr || !bClosestPort(pTable, *pPosition, &code, &port) || port.x != pPosition->x ||
        port.y != pPosition->y)
      return FALSE;
    static SERVICEDATA_INFO s_Data;
    // At least one photo entity: a port naming more than ten photos has
    // its first ten filled with 0x10010010 (more follow).
    const U32 st = bp_GetXF2ServiceData(pTable, code, TYPE_PHOTO, 1, &s_Data);
    if (!(BP_bSucceeded(st) || st == BP_CONTINUE) || s_Data.ServiceData.uNoOfEntites < 1) return FALSE;
    MAPDIRECTORY2* pDirectory = nullptr;
    if (!T_CHART_bGetMapDirectory(&pDirectory, nPhotos) || pDirectory == nullptr) return FALSE;
    if (ch2_FindPointByID(nPhotos, pDirectory, (SINT)s_Data.ServiceData.XF2Data[0].UniqueID, pMap, pFeature) != CH2_OK)
      return FALSE;
    if (ppResource != nullptr) (void)T_CHART_bGetResourceContext(ppResource, nPhotos);
    return TRUE;
  }
  RESOURCECONTEXT2* pResource = nullptr;
  if (!T_CHART_bGetCurrentMapContext(CHART_FILETYPE_PP, pPosition, pMap, &pResource)) return FALSE;
  (void)ch2_SetAllLayersOn(pMap);
  if (ppResource != nullptr) *ppResource = pResource;
  vCriteria(*pPosition, dRadius(*pMap));
  s_List.sSearchCtx.sCriteria.ucS57Type = TYPE_PHOTO;
  if (ch2_FindPoint(pMap, LAYER_PHOTO, pFeature, &s_List.sSearchCtx, 1, 0, 0) != CH2_OK) return FALSE;
  return pFeature->sFeatureRecordInfo.ucS57Type == TYPE_PHOTO;
}

namespace {
void vReadOpenPanoramicPhoto(const POINT* pPosition, const POSITION* pDegrees, BOOLEAN bIsPort) {
  (void)pDegrees;
  static MAPCONTEXT2 s_Map;
  static FEATURECONTEXT2 s_Feature;
  RESOURCECONTEXT2* pResource = nullptr;
  if (!NAVOVERLAY_INFO_bSearchForPhoto(pPosition, &s_Map, &s_Feature, &pResource, bIsPort)) {
    log_me("NAV INFO: no panoramic photo there");
    vRetrieved();
    return;
  }
  ATTRIBUTEINFO2 a;
  memset(&a, 0, sizeof a);
  if (ch2_GetSpecificAttribute(&s_Map, &s_Feature, &a, ATTRIBUTE_PHOTO_NUMBER) != CH2_OK) {
    log_me("NAV INFO: the photo point names no photo");
    vRetrieved();
    return;
  }
  char number[16];
  snprintf(number, sizeof number, "%lu", (unsigned long)a.uAttributeValue.ulUnsignedInteger);
  char folder[PILOT_BOOK_BYTES + 1] = "";
  memset(&a, 0, sizeof a);
  if (ch2_GetSpecificAttribute(&s_Map, &s_Feature, &a, ATTRIBUTE_PHOTO_FOLDER) == CH2_OK) {
    U16 room = PILOT_BOOK_BYTES;
    if (pResource == nullptr || ch2_GetResourceText(a.uAttributeValue.ulResourceId, pResource, folder, &room) != CH2_OK) {
      log_me("NAV INFO: the photo's folder cannot be read");
      vRetrieved();
      return;
    }
    folder[room < PILOT_BOOK_BYTES ? room : PILOT_BOOK_BYTES] = '\0';
    for (char* p = folder; *p != '\0'; ++p)
      if (*p == '\\') *p = '/';
  }
  static const FOURCHARID s_Present[2] = {FCID("CSD0"), FCID("CSD1")};
  bool bFound = false;
  for (U32 slot = 0; slot < 2 && !bFound; ++slot) {
    BOOLEAN bPresent = FALSE;
    if (!H_DATABASE_bFetchBoolean(s_Present[slot], &bPresent) || !bPresent) continue;
    const std::string dir = "/mnt/mmc" + std::to_string(slot) + "/" + folder;
    DIR* d = opendir(PLATFORM_sResolvePath(dir.c_str()).c_str());
    if (d == nullptr) continue;
    std::string found;
    while (const dirent* e = readdir(d)) {
      if (strncasecmp(e->d_name, number, strlen(number)) == 0) {
        found = dir + (dir.back() == '/' ? "" : "/") + e->d_name;
        break;
      }
    }
    closedir(d);
    if (found.empty()) continue;
    navinfo::vDecodePhoto(found.c_str());
    bFound = true;
  }
  if (!bFound) log_me("NAV INFO: photo %s not found in the folder \"%s\" of a card", number, folder);
  vRetrieved();
}
}  // namespace

void NAVOVERLAY_INFO_vOpenPanoramicPhoto(const POINT* pPosition, const POSITION* pDegrees, BOOLEAN bIsPort) {
  vReadsOfTheChartInfoTask([&] { vReadOpenPanoramicPhoto(pPosition, pDegrees, bIsPort); });
}
