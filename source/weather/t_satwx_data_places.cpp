// Places and their weather records, the point query, the nearest searches,
// the area-of-interest summary and the alert list. The view task calls the
// searches and the list; the data task fills the places, answers the point
// and runs the summary: one lock keeps the places, the point exchange and
// the alert list whole between the two.
#include <math.h>
#include <string.h>

#include <mutex>

#include "source/accessory/u_accessory.h"
#include "source/base/cmd_id.h"
#include "source/common/u_convert.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/weather/t_satwx_data.h"
#include "source/weather/t_satwx_data_ring.h"

namespace {

// Place positions in place-id order. The records below share the same index.
const POSITION s_aSatWxCityLocation[SATWX_PLACES] = {
#include "source/weather/satwx_places.inc"
};

// Recursive because holders call into functions that take it again: the reset calls the area
// reset, and the point reply handling runs retries and follow-ons that lock.
std::recursive_mutex s_lock;  // places, point exchange, alert list
// Raw place records as read from the receiver. A record whose byte 4 has any of its low five bits
// set counts as present.
U8 s_aSatWxCityInfo[SATWX_PLACE_RECORDS][SATWX_PLACE_BYTES];
// First place of the next pair to fetch. It advances two at a time and wraps to 0.
int s_nCurrentFetchCityIndex = 0;
READ_POINT_CONTROL s_sReadPointData;
WEATHER_ALERT_DATA s_aSatWxAlerts[SATWX_ALERTS];
// Which entries are free: a code of 0xFF reads as -1 like a free entry.
bool s_abAlertFree[SATWX_ALERTS];
U32 s_u32MaxAlertDisplayCount = 0;
S8 s_s8LastWarningAlert = -1;
// No warning sent since the round began: code 0xFF is -1 like the start.
bool s_bNoWarningYet = true;
POSITION s_posLastNearest{};

// Minimum 8 and maximum 0 so that the first tile index seen sets both. The summary restarts when
// the minimum comes round and is published when the maximum does.
U8 s_u8MinAreaOfInterestDataIdx = 8, s_u8MaxAreaOfInterestDataIdx = 0;
U8 s_u8MostSevereWeather = SATWX_TYPE_NO_DATA, s_u8MostSevere = 0;
bool s_bLightning = false, s_bForecastStorm = false;
U32 s_u32MostSevereVisibility = 0, s_u32MostSevereWind = 0, s_u32MostSevereForecastPrecip = 0;

constexpr S32 WORLD_HALF = NV_MAX_X;

S32 WrapEast(S32 dx) {
  if (dx > WORLD_HALF) dx -= NV_WORLD_WIDTH;
  if (dx < -WORLD_HALF) dx += NV_WORLD_WIDTH;
  return dx;
}

// Own position from the database: ILAT as y, ILON as x. Returns false if either value is missing.
bool Boat(POINT* p) {
  S32 x = 0, y = 0;
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &y) || !H_DATABASE_bFetchS32(FCID("ILON"), &x)) return false;
  *p = POINT{x, y};
  return true;
}

// Rhumb-line distance in metres; false when it cannot be found.
bool Distance(const POINT& from, const POINT& to, double* pMetres) {
  double bearing = 0, nm = 0;
  if (!NV_bUsable(nv_RouteAngle(&from, &to, &bearing))) return false;
  POSITION a{}, b{};
  if (!NV_bUsable(nv_MeterToDegr(&from, &a)) || !NV_bUsable(nv_MeterToDegr(&to, &b))) return false;
  if (!NV_bUsable(nv_CalcDistance(&a, &b, bearing, &nm))) return false;
  *pMetres = (F32)dConvertToInternal(nm, D_DISTANCE, U_NAUT_MILES);
  return true;
}

// The last place, in index order, within the square of a point.
int PlaceNear(POINT ptMM, S32 s32MaxDiffMM) {
  int found = -1;
  for (int i = 0; i < SATWX_PLACES; ++i) {
    POINT p{};
    (void)nv_DegrToMeter(&s_aSatWxCityLocation[i], &p);
    const S32 dx = WrapEast(p.x - ptMM.x), dy = p.y - ptMM.y;
    if (labs((long)dx) <= s32MaxDiffMM && labs((long)dy) <= s32MaxDiffMM) found = i;
  }
  return found;
}

// Whether advisory a is due a warning; it becomes the last warned.
bool bWarningDue(S8 a) {
  if (!s_bNoWarningYet && a == s_s8LastWarningAlert) return false;
  s_bNoWarningYet = false;
  s_s8LastWarningAlert = a;
  return true;
}

// Sent only with the alert list released: the message's memory may be
// waited for, and the view's draw reads the list meanwhile.
void SendWarning(S8 a) {
  auto* m = static_cast<MSG_SATWX_WARNING_ALERT*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SATWX_WARNING_ALERT)));
  m->header.Cmd = CMD_ID_SATWX_WARNING_ALERT;
  m->u8AlertType = (U8)a;
  log_me("SATWX: warning of advisory %u", (unsigned)m->u8AlertType);
  if (L_MBOX_Send(M_SATWX, m, P_NORMAL, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}

void FreeAlert(U32 i) {
  s_aSatWxAlerts[i] = WEATHER_ALERT_DATA{POINT{0, 0}, -1};
  s_abAlertFree[i] = true;
}

// TRUE when a warning of the code is due.
bool bUpdateAlertLocked(POINT p, U8 code) {
  if (code == SATWX_ADV_CODE_NONE) {
    for (U32 i = 0; i < s_u32MaxAlertDisplayCount; ++i) {
      if (!s_abAlertFree[i] && s_aSatWxAlerts[i].ptMM.x == p.x && s_aSatWxAlerts[i].ptMM.y == p.y) {
        FreeAlert(i);
        return false;
      }
    }
    return false;
  }
  const S8 a = (S8)code;
  S32 freeSeen = -1;
  for (U32 i = 0; i < s_u32MaxAlertDisplayCount; ++i) {
    if (s_abAlertFree[i]) {
      freeSeen = (S32)i;
      continue;
    }
    WEATHER_ALERT_DATA& e = s_aSatWxAlerts[i];
    if (e.ptMM.x != p.x || e.ptMM.y != p.y) continue;
    if (e.s8AlertType == a) return false;
    e.s8AlertType = a;
    return bWarningDue(a);
  }
  U32 slot = 0;
  if (freeSeen >= 0) {
    slot = (U32)freeSeen;
  } else if (s_u32MaxAlertDisplayCount < SATWX_ALERTS) {
    slot = s_u32MaxAlertDisplayCount++;
  } else {
    return false;
  }
  s_aSatWxAlerts[slot] = WEATHER_ALERT_DATA{p, a};
  s_abAlertFree[slot] = false;
  return bWarningDue(a);
}

// Warnings found due while the area is read under the list's lock; they are
// sent once it is released.
struct DUE_WARNINGS {
  U8 au8Code[(SATWX_TILE_CELLS / 2) * (SATWX_TILE_CELLS / 2)];
  U32 u32Count;
};

// The fields are copied under the lock and sent outside it. bValidData is always TRUE. A failed
// query carries the defaults set when it began.
void SendPointResponse() {
  auto* m = static_cast<MSG_SATWX_INFO_RESPONSE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SATWX_INFO_RESPONSE)));
  m->header.Cmd = CMD_ID_SATWX_INFO_RESPONSE;
  {
    std::lock_guard<std::recursive_mutex> g(s_lock);
    m->eAction = s_sReadPointData.eAction;
    m->pos = s_sReadPointData.pos;
    m->bValidData = TRUE;
    m->u16CurrentData = s_sReadPointData.u16CurrentConditions;
    m->u16AdvisoryData = s_sReadPointData.u16Advisories;
    m->u16CityPlaceID = s_sReadPointData.u16CityPlaceID;
  }
  if (L_MBOX_Send(M_SATWX_DATA, m, P_NORMAL, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}

void SendMenuResponse(bool found, POSITION pos) {
  auto* m = static_cast<MSG_SATWX_INFO_MENU_RESPONSE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SATWX_INFO_MENU_RESPONSE)));
  m->header.Cmd = CMD_ID_SATWX_INFO_MENU_RESPONSE;
  m->bResultFound = found ? TRUE : FALSE;
  m->posWeatherLocation = pos;
  if (L_MBOX_Send(M_SATWX, m, P_NORMAL, 0) != lsSUCCESS) H_MEMORY_vFree(m);
}

void PublishU32(FOURCHARID key, U32 v) {
  (void)H_DATABASE_bUpdateEverythingU32(key, v, 2, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

// Once the write is acknowledged, the read starts with its tries restarted.
void ReadPointAgain(const MSG_SEND_2_ACCESSORY*, U32) { T_SATWX_DATA_vRequestPointData(1); }

}  // namespace

BOOLEAN T_SATWX_DATA_bCityPosition(U32 i, POSITION* pPosition) {
  // Ids beyond the position table return FALSE and leave pPosition untouched.
  if (i >= SATWX_PLACES) return FALSE;
  *pPosition = s_aSatWxCityLocation[i];
  return TRUE;
}

// Point defaults are 0x0700 and 0x8000, the same values a new query starts with.
void T_SATWX_DATA_vResetPlaces(void) {
  std::lock_guard<std::recursive_mutex> g(s_lock);
  memset(s_aSatWxCityInfo, 0, sizeof s_aSatWxCityInfo);
  s_nCurrentFetchCityIndex = 0;
  s_sReadPointData = READ_POINT_CONTROL{};
  s_sReadPointData.u16CurrentConditions = 0x0700;
  s_sReadPointData.u16Advisories = 0x8000;
  for (U32 i = 0; i < SATWX_ALERTS; ++i) FreeAlert(i);
  s_u32MaxAlertDisplayCount = 0;
  s_s8LastWarningAlert = -1;
  s_bNoWarningYet = true;
  s_posLastNearest = POSITION{};
  T_SATWX_DATA_vResetAreaOfInterest();
}

void T_SATWX_DATA_vReadPlace(U32 i, U8* pu8Record) {
  std::lock_guard<std::recursive_mutex> g(s_lock);
  // The index is taken modulo the record count, so any i reads a stored record.
  memcpy(pu8Record, s_aSatWxCityInfo[i % SATWX_PLACE_RECORDS], SATWX_PLACE_BYTES);
}

U32 T_SATWX_DATA_u32AlertCount(void) {
  std::lock_guard<std::recursive_mutex> g(s_lock);
  return s_u32MaxAlertDisplayCount;
}

READ_POINT_CONTROL T_SATWX_DATA_sPointControl(void) {
  std::lock_guard<std::recursive_mutex> g(s_lock);
  // Returns a copy, so the caller never reads while the data task writes.
  return s_sReadPointData;
}

// ------------------------------------------------------------ place refresh

// The request's private2 carries its tries (low half) and, above them, the
// pair asked for plus one, so that a retry and the reply keep to that pair.
void T_SATWX_DATA_vFetchNextCityData(U32 u32Retries) {
  // 0 in the upper half means no pair was asked for yet, so the current index is taken. Index 6 at
  // try 2 sends 0x00070002. Places are 14 registers apart, so 28 registers cover two places.
  int index = (int)(u32Retries >> 16) - 1;
  if (index < 0) {
    std::lock_guard<std::recursive_mutex> g(s_lock);
    index = s_nCurrentFetchCityIndex;
  }
  T_SATWX_DATA_vReadRegisters((U16)(SATWX_REG_PLACES + 14 * index), 28, SATWX_TAG_PLACES,
                              (u32Retries & 0xFFFF) | (U32)(index + 1) << 16);
}

void T_SATWX_DATA_vProcessSelectedPlacesData(const MSG_SEND_2_ACCESSORY* pMsg, U32) {
  U8 bytes[2 * SATWX_PLACE_BYTES];
  // 28 registers are 56 bytes, so SATWX_PLACE_BYTES must be at least 28 for the buffer.
  if (!T_SATWX_DATA_bReadByteBlock(pMsg, 28, bytes)) return;
  // The pair asked for: the index may have moved on (or been reset) while
  // the reply was on its way.
  const int i = (int)(pMsg->private2 >> 16) - 1;
  // The pair must end inside the table. With SATWX_PLACES of 10, pair 8 is the last one kept.
  if (i < 0 || i + 1 > SATWX_PLACES - 1) {
    log_me("SATWX: place reply for pair %d dropped", i);
    return;
  }
  std::lock_guard<std::recursive_mutex> g(s_lock);
  memcpy(s_aSatWxCityInfo[i], bytes, SATWX_PLACE_BYTES);
  memcpy(s_aSatWxCityInfo[i + 1], bytes + SATWX_PLACE_BYTES, SATWX_PLACE_BYTES);
  // Only the reply of the awaited pair advances the index. A stale reply still stores its records.
  // With 10 places, pair 6 moves on to 8, and pair 8 wraps to 0.
  if (s_nCurrentFetchCityIndex == i) {
    s_nCurrentFetchCityIndex = i + 2 > SATWX_PLACES - 1 ? 0 : i + 2;
    if (s_nCurrentFetchCityIndex == 0) log_me("SATWX: %d places read", SATWX_PLACES);
  }
}

void T_SATWX_DATA_vReplacePlaces(const MSG_SATWX_PLACE_DATA* pMsg) {
  std::lock_guard<std::recursive_mutex> g(s_lock);
  // Replaces the whole table in one step under the lock.
  memcpy(s_aSatWxCityInfo, pMsg->au8CityInfo, sizeof s_aSatWxCityInfo);
}

BOOLEAN T_SATWX_DATA_bLocateCity(U16 u16CityID, POINT ptMM, S32 s32MaxDiffMM, U8* pCityInfo) {
  // The record is zeroed first, so a miss gives an empty record and FALSE. The grid id searches by
  // position, a lower id is used as an index, and a higher id stays empty.
  memset(pCityInfo, 0, SATWX_PLACE_BYTES);
  std::lock_guard<std::recursive_mutex> g(s_lock);
  if (u16CityID == SATWX_GRID_PLACE_ID) {
    const int i = PlaceNear(ptMM, s32MaxDiffMM);
    if (i >= 0) memcpy(pCityInfo, s_aSatWxCityInfo[i], SATWX_PLACE_BYTES);
  } else if (u16CityID < SATWX_GRID_PLACE_ID) {
    memcpy(pCityInfo, s_aSatWxCityInfo[u16CityID], SATWX_PLACE_BYTES);
  }
  return (pCityInfo[4] & 0x1F) != 0 ? TRUE : FALSE;
}

// ------------------------------------------------------------ point query

void T_SATWX_DATA_vPointToGrid(POSITION pos, S16* ps16Latx16, S16* ps16Longx16) {
  // The north-west corner of the cell that holds the point; a point on a
  // cell line is its own corner.
  *ps16Longx16 = (S16)floor(pos.lon * 16);
  *ps16Latx16 = (S16)ceil(pos.lat * 16);
}

void T_SATWX_DATA_vRequestInfoData(const POINT* pptMM, const POSITION* ppos, S32 s32MaxDiffMM) {
  {
    std::lock_guard<std::recursive_mutex> g(s_lock);
    READ_POINT_CONTROL& c = s_sReadPointData;
    // A place near the point with a present record makes this a city query. Otherwise it is a grid
    // query at the given position.
    const int i = PlaceNear(*pptMM, s32MaxDiffMM);
    const U8* record = i >= 0 ? s_aSatWxCityInfo[i] : nullptr;
    if (record == nullptr || (record[4] & 0x1F) == 0) {
      c.u16CityPlaceID = SATWX_GRID_PLACE_ID;
      c.pos = *ppos;
      c.eAction = ACTION_INFO_GRID_INFO;
    } else {
      c.u16CityPlaceID = (U16)(record[3] | ((record[4] & 0x20) >> 4));
      U_SATWX_vConvertLocation(record, &c.pos);
      c.eAction = ACTION_INFO_CITY_INFO;
    }
    // The grid always comes from ppos, even for a city. The conditions keep their defaults until a
    // matching answer arrives.
    c.u32Retries = SATWX_MAX_TRIES;
    T_SATWX_DATA_vPointToGrid(*ppos, &c.s16Latx16, &c.s16Longx16);
    c.u16CurrentConditions = 0x0700;
    c.u16Advisories = 0x8000;
  }
  // The write is sent after the lock is released.
  T_SATWX_DATA_vRequestLoadPointData(0);
}

void T_SATWX_DATA_vRequestLoadPointData(U32) {
  U16 values[2];
  {
    std::lock_guard<std::recursive_mutex> g(s_lock);
    // Longitude, then latitude, each as 16-bit two's complement.
    values[0] = (U16)s_sReadPointData.s16Longx16;
    values[1] = (U16)s_sReadPointData.s16Latx16;
  }
  T_SATWX_DATA_vWriteRegisters(SATWX_REG_POINT, values, 2, SATWX_TAG_POINT_REQUEST, 0);
}

void T_SATWX_DATA_vRequestPointData(U32 u32RestartRetries) {
  // A nonzero argument restarts the tries. 0 keeps counting.
  if (u32RestartRetries != 0) {
    std::lock_guard<std::recursive_mutex> g(s_lock);
    s_sReadPointData.u32Retries = SATWX_MAX_TRIES;
  }
  T_SATWX_DATA_vReadRegisters(SATWX_REG_POINT, 4, SATWX_TAG_POINT_REPLY, 0);
}

void T_SATWX_DATA_vProcessPointData(const MSG_SEND_2_ACCESSORY* pMsg, U32) {
  if (U_ACCESSORY_bReplyHolds(pMsg, 4)) {
    std::lock_guard<std::recursive_mutex> g(s_lock);
    READ_POINT_CONTROL& c = s_sReadPointData;
    // The reply must echo the grid of the current query. A reply to an older query leaves the
    // defaults, and a response is sent either way.
    if (U_ACCESSORY_vExtractRegister(pMsg->pu8Receive, 0) == (U16)c.s16Longx16 &&
        U_ACCESSORY_vExtractRegister(pMsg->pu8Receive, 1) == (U16)c.s16Latx16) {
      c.u16CurrentConditions = U_ACCESSORY_vExtractRegister(pMsg->pu8Receive, 2);
      c.u16Advisories = U_ACCESSORY_vExtractRegister(pMsg->pu8Receive, 3);
    }
  }
  SendPointResponse();
}

// On failure the response carries whatever conditions the query holds, usually the defaults.
void T_SATWX_DATA_vRequestPointFailure(U32) { SendPointResponse(); }

void T_SATWX_DATA_vHandlePlaceReply(MSG_SEND_2_ACCESSORY* pMsg) {
  switch (pMsg->private1) {
    case SATWX_TAG_PLACES: {
      // The tries are in the low half. private2 + 1 counts a try and keeps the pair.
      U32 counter = pMsg->private2 & 0xFFFF;
      (void)T_SATWX_DATA_bHandleResponse(pMsg, 28, T_SATWX_DATA_vFetchNextCityData, pMsg->private2 + 1, &counter,
                                         T_SATWX_DATA_vProcessSelectedPlacesData, 0, nullptr, 0);
      return;
    }
    case SATWX_TAG_POINT_REQUEST:
    case SATWX_TAG_POINT_REPLY: {
      // The exchange's counter is shared with a new query of the view task.
      std::lock_guard<std::recursive_mutex> g(s_lock);
      const bool write = pMsg->private1 == SATWX_TAG_POINT_REQUEST;
      (void)T_SATWX_DATA_bHandleResponse(pMsg, write ? 0 : 4,
                                         write ? T_SATWX_DATA_vRequestLoadPointData : T_SATWX_DATA_vRequestPointData,
                                         0, &s_sReadPointData.u32Retries,
                                         write ? ReadPointAgain : T_SATWX_DATA_vProcessPointData, 0,
                                         T_SATWX_DATA_vRequestPointFailure, 0);
      return;
    }
    default:
      U_ACCESSORY_vFreeReply(pMsg);
      return;
  }
}

// ------------------------------------------------------------ nearest searches

void T_SATWX_DATA_vLocateNearestCity(POSITION pos, POINT posMM, POSITION*) {
  // Best starts at the radius plus one metre, so only places closer than that count. An exact
  // match ends the search at once. The third argument is unused, and the answer goes by message.
  double best = T_SATWX_DATA_fAlertRadiusMeters() + 1.0;
  bool found = false;
  POSITION result{};
  for (int i = 0; i < SATWX_PLACES; ++i) {
    const POSITION& c = s_aSatWxCityLocation[i];
    if (c.lat == pos.lat && c.lon == pos.lon) {
      found = true;
      result = c;
      break;
    }
    POINT cm{};
    double d = 0;
    (void)nv_DegrToMeter(&c, &cm);
    if (Distance(posMM, cm, &d) && d < best) {
      best = d;
      found = true;
      result = c;
    }
  }
  SendMenuResponse(found, result);
}

void T_SATWX_DATA_vLocateNearestWeather(SATWX_INFO_MENU_SELECTION eSelection) {
  switch (eSelection) {
    case INFO_MENU_NEAREST_LIGHTNING:
      T_SATWX_DATA_vProcessInfoNearestWeather(ACTION_INFO_MENU_NEAREST_LIGHTNING);
      break;
    case INFO_MENU_NEAREST_STORM:
      T_SATWX_DATA_vProcessInfoNearestWeather(ACTION_INFO_MENU_NEAREST_STORM);
      break;
    case INFO_MENU_NEAREST_WEATHER:
      T_SATWX_DATA_vProcessInfoNearestWeather(ACTION_INFO_MENU_NEAREST_WEATHER);
      break;
    default:
      break;
  }
}

void T_SATWX_DATA_vProcessInfoNearestWeather(SATWX_DATA_ACTION_SELECTION eAction) {
  POINT boat{};
  if (!Boat(&boat)) return;
  const double radius = T_SATWX_DATA_fAlertRadiusMeters();
  double best = radius + 1.0;
  bool found = false;
  // Only the first SATWX_AREA_OF_INTEREST_TILES ring slots are searched, under the data mutex.
  const DATA_TILE* ring = T_SATWX_DATA_pRing();
  (void)L_MUTEX_LockWait(RES_SATWX_DATA);
  for (int k = 0; k < SATWX_AREA_OF_INTEREST_TILES; ++k) {
    const DATA_TILE& t = ring[k];
    // A slot outside the service area or not yet fetched holds no weather.
    if (!t.flags.bValid || t.u8Resolution == 0) continue;
    for (int c = 0; c < SATWX_TILE_CELLS; ++c) {
      for (int r = 0; r < SATWX_TILE_CELLS; ++r) {
        const WEATHER_DATA w = t.aData[c][r];
        bool qualifies = false;
        if (eAction == ACTION_INFO_MENU_NEAREST_LIGHTNING) {
          qualifies = (w.u16CurrentData & SATWX_CUR_LIGHTNING) != 0;
        } else if (eAction == ACTION_INFO_MENU_NEAREST_STORM) {
          // A storm is any of the low four current bits, or the storm advisory.
          qualifies = (w.u16CurrentData & 0x000F) != 0 || (w.u16AdvisoryData & SATWX_ADV_STORM) != 0;
        } else if (eAction == ACTION_INFO_MENU_NEAREST_WEATHER) {
          const U8 type = U_SATWX_u8CurrentType(w.u16CurrentData);
          qualifies = type == 12 || type == 13 || type == 14 || (w.u16AdvisoryData & SATWX_ADV_WIND_MASK) == 2;
        }
        if (!qualifies) continue;
        // Cells are taken 1/16 degree apart from the slot's start corner, south and east.
        const POSITION pos{t.posStart.lat - r / 16.0, t.posStart.lon + c / 16.0};
        POINT mm{};
        double d = 0;
        (void)nv_DegrToMeter(&pos, &mm);
        if (Distance(boat, mm, &d) && d <= radius && d < best) {
          best = d;
          found = true;
          // This position is kept between searches. A search that finds nothing sends the previous
          // one with found FALSE.
          s_posLastNearest = pos;
        }
      }
    }
  }
  // Copied before the mutex is released.
  const POSITION result = s_posLastNearest;
  (void)L_MUTEX_Unlock(RES_SATWX_DATA);
  SendMenuResponse(found, result);
}

// ------------------------------------------------------------ area of interest

void T_SATWX_DATA_vResetAreaOfInterest(void) {
  std::lock_guard<std::recursive_mutex> g(s_lock);
  s_u8MinAreaOfInterestDataIdx = 8;
  s_u8MaxAreaOfInterestDataIdx = 0;
}

namespace {

// When k is the round's lowest index, the summary and the warning memory restart, so a new round
// may warn again. With no own position, it returns before bUpdate is cleared.
void AreaOfInterestLocked(U32 k, DUE_WARNINGS* pDue) {
  if (k > s_u8MaxAreaOfInterestDataIdx) s_u8MaxAreaOfInterestDataIdx = (U8)k;
  if (k < s_u8MinAreaOfInterestDataIdx) s_u8MinAreaOfInterestDataIdx = (U8)k;
  if (k == s_u8MinAreaOfInterestDataIdx) {
    s_u8MostSevereWeather = SATWX_TYPE_NO_DATA;
    s_u8MostSevere = 0;
    s_bLightning = s_bForecastStorm = false;
    s_u32MostSevereVisibility = s_u32MostSevereWind = s_u32MostSevereForecastPrecip = 0;
    s_s8LastWarningAlert = -1;
    s_bNoWarningYet = true;
  }
  POINT boat{};
  if (!Boat(&boat)) return;
  const double radius = T_SATWX_DATA_fAlertRadiusMeters();
  DATA_TILE& t = T_SATWX_DATA_pRing()[k];
  for (int c = 0; c < SATWX_TILE_CELLS; ++c) {
    for (int r = 0; r < SATWX_TILE_CELLS; ++r) {
      const POSITION pos{t.posStart.lat - r / 16.0, t.posStart.lon + c / 16.0};
      POINT mm{};
      double d = 0;
      (void)nv_DegrToMeter(&pos, &mm);
      // A cell whose distance cannot be found is left out.
      if (!Distance(boat, mm, &d) || d > radius) continue;
      const WEATHER_DATA w = t.aData[c][r];
      const U8 type = U_SATWX_u8CurrentType(w.u16CurrentData);
      const U8 rank = U_SATWX_u8GetWeatherSeverity(type, SATWX_CURRENT_DATA);
      // With >=, a later cell of equal rank replaces the type.
      if (rank >= s_u8MostSevere) {
        s_u8MostSevere = rank;
        s_u8MostSevereWeather = type;
      }
      if (w.u16CurrentData & SATWX_CUR_LIGHTNING) s_bLightning = true;
      const U32 vis = (w.u16AdvisoryData & SATWX_ADV_VISIBILITY_MASK) >> SATWX_ADV_VISIBILITY_SHIFT;
      const U32 wind = w.u16AdvisoryData & SATWX_ADV_WIND_MASK;
      const U32 precip = (w.u16AdvisoryData & SATWX_ADV_FORECAST_MASK) >> SATWX_ADV_FORECAST_SHIFT;
      if (vis > s_u32MostSevereVisibility) s_u32MostSevereVisibility = vis;
      if (wind > s_u32MostSevereWind) s_u32MostSevereWind = wind;
      if (precip > s_u32MostSevereForecastPrecip) s_u32MostSevereForecastPrecip = precip;
      if (w.u16AdvisoryData & SATWX_ADV_STORM) s_bForecastStorm = true;
      // Each even cell updates the alert list at its own mm point.
      if (c % 2 == 0 && r % 2 == 0) {
        const U8 code = (U8)(w.u16AdvisoryData >> SATWX_ADV_CODE_SHIFT);
        if (bUpdateAlertLocked(mm, code)) pDue->au8Code[pDue->u32Count++] = code;
      }
    }
  }
  (void)L_MUTEX_LockWait(RES_SATWX_DATA);
  t.flags.bUpdate = 0;
  (void)L_MUTEX_Unlock(RES_SATWX_DATA);
  // For a round over 2..5, the reset is at 2 and the publish at 5. If k=5 comes first after a
  // reset, both happen at 5. A later 3 lowers the minimum and restarts the round.
  if (k == s_u8MaxAreaOfInterestDataIdx) {
    PublishU32(FCID("IXCC"), s_u8MostSevereWeather);
    (void)H_DATABASE_bUpdateEverythingU32(FCID("IXCL"), s_bLightning ? TRUE : FALSE, 2, D_UNKNOWN, nullptr,
                                          DB_NO_TIMEOUT);
    PublishU32(FCID("IXCV"), s_u32MostSevereVisibility);
    PublishU32(FCID("IXCW"), s_u32MostSevereWind);
    PublishU32(FCID("IXFW"), s_u32MostSevereForecastPrecip);
    (void)H_DATABASE_bUpdateEverythingU32(FCID("IXFS"), s_bForecastStorm ? TRUE : FALSE, 2, D_UNKNOWN, nullptr,
                                          DB_NO_TIMEOUT);
    log_me("SATWX: area summary IXCC %u IXCL %d IXCV %u IXCW %u IXFW %u IXFS %d", (unsigned)s_u8MostSevereWeather,
           (int)s_bLightning, (unsigned)s_u32MostSevereVisibility, (unsigned)s_u32MostSevereWind,
           (unsigned)s_u32MostSevereForecastPrecip, (int)s_bForecastStorm);
  }
}

}  // namespace

void T_SATWX_DATA_vAreaOfInterest(U32 k) {
  DUE_WARNINGS due{};
  {
    std::lock_guard<std::recursive_mutex> g(s_lock);
    AreaOfInterestLocked(k, &due);
  }
  for (U32 i = 0; i < due.u32Count; ++i) SendWarning((S8)due.au8Code[i]);
}

// ------------------------------------------------------------ alert list

BOOLEAN T_SATWX_DATA_bScanAlertDisplayList(S32* pu32Index, WEATHER_ALERT_DATA* pAlertData) {
  std::lock_guard<std::recursive_mutex> g(s_lock);
  // Start the cursor at -1. With count 3 and slot 1 free, calls return 0, then 2, then FALSE with
  // the cursor at 3.
  S32 i = *pu32Index + 1;
  while (i < (S32)s_u32MaxAlertDisplayCount && s_abAlertFree[i]) ++i;
  *pu32Index = i;
  if (i >= (S32)s_u32MaxAlertDisplayCount) return FALSE;
  *pAlertData = s_aSatWxAlerts[i];
  return TRUE;
}

void T_SATWX_DATA_vVerifyAlertDisplayList(void) {
  POINT boat{};
  if (!Boat(&boat)) return;
  const double radius = T_SATWX_DATA_fAlertRadiusMeters();
  std::lock_guard<std::recursive_mutex> g(s_lock);
  // Entries beyond the radius are freed. An entry whose distance cannot be found is kept. The
  // count never shrinks, and freed slots are reused.
  for (U32 i = 0; i < s_u32MaxAlertDisplayCount; ++i) {
    double d = 0;
    if (!s_abAlertFree[i] && Distance(boat, s_aSatWxAlerts[i].ptMM, &d) && d > radius) FreeAlert(i);
  }
}
