// AIS targets: the pool, collision values, danger test, time-out, queries.
#include "source/serial/ais_targets.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "source/common/language.h"
#include "source/common/u_convert.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"
#include "source/navcalc/nv_calc.h"
#include "source/navcalc/u_nav.h"
#include "source/serial/serial_upcalls.h"
#include "source/serial/t_nmea.h"

namespace {

// Mercator metres per minute per knot, over 1024 (the scaling's unit).
constexpr double MM_PER_MIN_PER_KNOT_1024 = 0.030143229166666667;
// 1852 metres per nautical mile over 60 minutes: 10 knots for 6 minutes gives 10 × 30.8667 × 6 =
// 1852 metres in T_NMEA_vCalFuturePos.
constexpr double METRES_PER_MIN_PER_KNOT = 30.866666666666667;

// The one pool, emptied by ais_InitStruct during static initialisation; T_NMEA_vAisInitPool
// empties it again under mutex 68.
AISPOOL s_aAisDB = [] {
  AISPOOL pool;
  (void)ais_InitStruct(&pool);
  return pool;
}();

// Puts the same English text in every language slot, so a lookup in any language finds it.
#define SHIP_TYPE_TEXT(name, text)                                                                \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text}
SHIP_TYPE_TEXT(Wing_In_Ground, "Wing in ground");
SHIP_TYPE_TEXT(Fishing, "Fishing");
SHIP_TYPE_TEXT(Towing, "Towing");
SHIP_TYPE_TEXT(Dredger, "Dredger");
SHIP_TYPE_TEXT(Dive_Vessel, "Dive vessel");
SHIP_TYPE_TEXT(Millitary, "Millitary");
SHIP_TYPE_TEXT(Sailing, "Sailing");
SHIP_TYPE_TEXT(Passenger, "Passenger");
SHIP_TYPE_TEXT(Reserved, "Reserved");
SHIP_TYPE_TEXT(High_Speed_Craft, "High speed craft");
SHIP_TYPE_TEXT(Pilot_Vessel, "Pilot Vessel");
SHIP_TYPE_TEXT(Tugs, "Tugs");
SHIP_TYPE_TEXT(Port_Tenders, "Port tenders");
SHIP_TYPE_TEXT(Vessel_With_Antipollution, "Vessel with antipollution");
SHIP_TYPE_TEXT(Law_Enforcement, "Law enforcement");
SHIP_TYPE_TEXT(Spare_For_Assignment, "Spare for assignment");
SHIP_TYPE_TEXT(Medical_Transport, "Medical transport");
SHIP_TYPE_TEXT(RR_Resolution_N18, "RR resolution N18");
SHIP_TYPE_TEXT(Cargo, "Cargo");
SHIP_TYPE_TEXT(Tanker, "Tanker");
SHIP_TYPE_TEXT(Unknown, "Unknown");

// Whole decades are tested first (20s wing in ground, 40s high speed craft, 60s passenger, 70s
// cargo, 80s tanker, 90s unknown), then single codes of the 30s and 50s. Codes below 20, 51 and
// codes above 99 give null, which T_NMEA_vGetShipTypeStr writes as " ". Example: 52 gives Tugs, 75
// gives Cargo.
DB_TEXT_RECORD pShipTypeText(int type) {
  if (type >= 20 && type <= 29) return Wing_In_Ground;
  if (type >= 40 && type <= 49) return High_Speed_Craft;
  if (type >= 60 && type <= 69) return Passenger;
  if (type >= 70 && type <= 79) return Cargo;
  if (type >= 80 && type <= 89) return Tanker;
  if (type >= 90 && type <= 99) return Unknown;
  switch (type) {
    case 30: return Fishing;
    case 31:
    case 32: return Towing;
    case 33: return Dredger;
    case 34: return Dive_Vessel;
    case 35: return Millitary;
    case 36: return Sailing;
    case 37: return Passenger;
    case 38:
    case 39: return Reserved;
    case 50: return Pilot_Vessel;
    case 52: return Tugs;
    case 53: return Port_Tenders;
    case 54: return Vessel_With_Antipollution;
    case 55: return Law_Enforcement;
    case 56:
    case 57: return Spare_For_Assignment;
    case 58: return Medical_Transport;
    case 59: return RR_Resolution_N18;
    default: return nullptr;
  }
}

// The clock of receive times: IDTM, or the free-running seconds while no
// clock source has set it.
U32 u32Now(void) {
  U32 now = 0;
  if (H_DATABASE_bFetchU32(FCID("IDTM"), &now)) return now;
  // The free-running milliseconds are divided by 1000, so both clock sources give seconds and the
  // time-out can compare them with AIS_TARGET_TIMEOUT_S.
  return H_TICK_u32ReadFreeRunningTimerInMilliSeconds() / 1000u;
}

// Rounds to the nearest whole degree, halves upward: 44.5 gives 45 and 359.6 gives 360.
S32 s32Degrees(double course) { return (S32)floor(course + 0.5); }

// The target's latitude and longitude in degrees, turned into the Mercator metre point that the
// collision math works in.
POINT ptTarget(const aisTargetINFO& info) {
  const POSITION pos{info.Latitude, info.Longitude};
  POINT pt{0, 0};
  (void)nv_DegrToMeter(&pos, &pt);
  return pt;
}

// Velocity magnitude in Mercator metres per minute, single precision.
float fVelocity(double knots, S32 y) { return (float)(knots * MM_PER_MIN_PER_KNOT_1024 * U_NAV_u16ScalingMMPerKm(y)); }

// The 64-bit product is shifted right 16 bits, so the integer sine or cosine acts as a fraction of
// 65536. Example: magnitude 1000 and trig value 32768 give 500.
S32 s32Component(float magnitude, S32 trig) { return (S32)((S64)((double)magnitude * trig) >> 16); }

// IHDC, when held, replaces IHDG; true when either was fetched, and *pCourse keeps its value when
// neither was.
bool bOwnCourse(F32* pCourse) {
  F32 compass = 0;
  const bool have = H_DATABASE_bFetchFloat(FCID("IHDG"), pCourse) != FALSE;
  if (H_DATABASE_bFetchFloat(FCID("IHDC"), &compass)) {
    *pCourse = compass;
    return true;
  }
  return have;
}

// x takes the longitude and y the latitude; false unless both are fetched and flagged valid.
bool bOwnPosition(POINT* pt) {
  BOOLEAN validLat = FALSE, validLon = FALSE;
  S32 lat = 0, lon = 0;
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &lat, &validLat) || !validLat) return false;
  if (!H_DATABASE_bFetchS32(FCID("ILON"), &lon, &validLon) || !validLon) return false;
  pt->x = lon;
  pt->y = lat;
  return true;
}

// 0 knots when ISOG is not held.
double dOwnKnots(void) {
  F32 sog = 0;
  if (!H_DATABASE_bFetchFloat(FCID("ISOG"), &sog)) return 0;
  return dConvertFromInternal(sog, D_SPEED, U_KNOTS);
}

// Nautical miles, through T_NMEA_vCalculateDistance.
double dDistance(POINT a, POINT b) {
  double d = 0;
  T_NMEA_vCalculateDistance(a.x, a.y, b.x, b.y, &d);
  return d;
}

// One trace line with what the pool holds of a vessel, "-" for a value
// not available.
void vTraceTarget(const aisTargetINFO& t) {
  // Each field is formatted into its own 48-character buffer, indexed by its validity flag;
  // snprintf cuts longer values short.
  const BOOL* valid = t.validityFlag;
  char field[LAST_VALFLAG_INDEX][48];
  // Only a field whose flag is set is formatted from its value; any other prints "-".
  auto put = [&](enValFlagIndex flag, const char* format, auto... values) {
    if (valid[flag]) {
      snprintf(field[flag], sizeof field[flag], format, values...);
    } else {
      snprintf(field[flag], sizeof field[flag], "-");
    }
  };
  put(NAVSTATUS_FLAG_INDEX, "%d", (int)t.NavStatus);
  put(ROT_FLAG_INDEX, "%.10f %s", t.Rot.Value, t.Rot.Right ? "right" : "left");
  put(SOG_FLAG_INDEX, "%.3f", t.Sog);
  put(POSACC_FLAG_INDEX, "%d", (int)t.PosAccuracy);
  put(SHIPPOS_FLAG_INDEX, "%.9f %.9f", t.Latitude, t.Longitude);
  put(COG_FLAG_INDEX, "%.3f", t.Cog);
  put(TRUEHEAD_FLAG_INDEX, "%u", (unsigned)t.TrueHeading);
  put(UTCSEC_FLAG_INDEX, "%u", (unsigned)t.TimeStamp_UTCsec);
  put(ALTITUDE_FLAG_INDEX, "%u", (unsigned)t.Altitude);
  put(NAME_FLAG_INDEX, "\"%.*s\"", (int)ais_TextLength(t.Name, sizeof t.Name), (const char*)t.Name);
  put(SHIPTYPE_FLAG_INDEX, "%u", (unsigned)t.ShipType);
  put(SHIPDIM_FLAG_INDEX, "%u %u %u %u", (unsigned)t.ShipDimension.DimBow_A, (unsigned)t.ShipDimension.DimStern_B,
      (unsigned)t.ShipDimension.DimPort_C, (unsigned)t.ShipDimension.DimStarboard_D);
  put(IMO_FLAG_INDEX, "%lu", (unsigned long)t.IMO);
  put(CALLSIGN_FLAG_INDEX, "\"%.*s\"", (int)ais_TextLength(t.CallSign, sizeof t.CallSign), (const char*)t.CallSign);
  put(ETA_FLAG_INDEX, "%06lu %06lu", (unsigned long)t.Eta.Date, (unsigned long)t.Eta.Time);
  put(DEST_FLAG_INDEX, "\"%.*s\"", (int)ais_TextLength(t.Destination, sizeof t.Destination), (const char*)t.Destination);
  put(DRAUGHT_FLAG_INDEX, "%.2f", t.Draught);
  // Two lines, each within the trace's line length.
  log_me("AIS: %lu after message %u: status %s|turn %s|speed %s|accuracy %s|position %s|course %s|heading %s|"
         "second %s|altitude %s",
         (unsigned long)t.MMSI, (unsigned)t.LastMsg, field[NAVSTATUS_FLAG_INDEX], field[ROT_FLAG_INDEX],
         field[SOG_FLAG_INDEX], field[POSACC_FLAG_INDEX], field[SHIPPOS_FLAG_INDEX], field[COG_FLAG_INDEX],
         field[TRUEHEAD_FLAG_INDEX], field[UTCSEC_FLAG_INDEX], field[ALTITUDE_FLAG_INDEX]);
  log_me("AIS: %lu static data: name %s|ship type %s|dimensions %s|IMO %s|call sign %s|ETA %s|destination %s|"
         "draught %s",
         (unsigned long)t.MMSI, field[NAME_FLAG_INDEX], field[SHIPTYPE_FLAG_INDEX], field[SHIPDIM_FLAG_INDEX],
         field[IMO_FLAG_INDEX], field[CALLSIGN_FLAG_INDEX], field[ETA_FLAG_INDEX], field[DEST_FLAG_INDEX],
         field[DRAUGHT_FLAG_INDEX]);
}

}  // namespace

// Callers hold mutex 68 for as long as they use the pointer.
AISPOOL* T_NMEA_pAisPool(void) { return &s_aAisDB; }

void T_NMEA_vAisInitPool(void) {
  (void)L_MUTEX_LockWait(RES_AIS_DATA);
  (void)ais_InitStruct(&s_aAisDB);
  (void)L_MUTEX_Unlock(RES_AIS_DATA);
}

void T_NMEA_vAisUpdateCollisionValues(void) {
  (void)L_MUTEX_LockWait(RES_AIS_DATA);
  T_NMEA_vAisCalculateCollisionValue();
  (void)L_MUTEX_Unlock(RES_AIS_DATA);
}

// The sentence is decoded into the pool and, on success, the collision values of every target are
// refreshed in the same hold of mutex 68. The dropped-target report, the logs and the trace run
// only after release, because the target list takes mutex 10 before 68.
BOOLEAN T_NMEA_bDecodeVDM(const char* pcSentence, GPS_SOURCE_ID eSource) {
  if (pcSentence == nullptr) return FALSE;
  // The environment variable is read once, at the first sentence; only the exact value "1" turns
  // the trace on.
  static const bool s_bTrace = [] {
    const char* text = getenv("TESSIX_TRACE_AIS");
    return text != nullptr && strcmp(text, "1") == 0;
  }();
  U32 time = u32Now();
  U32 count = 0, number = 0;
  ULONG mmsi = 0;
  bool merged = false;
  aisTargetINFO heard;
  (void)L_MUTEX_LockWait(RES_AIS_DATA);
  // Comparing the count before and after decoding shows whether the sentence added a target.
  const UINT before = s_aAisDB.NumOfTargets;
  const U32 status = ais_DecodeVDM(&s_aAisDB, &count, &number, pcSentence, &time, (U32)eSource, &mmsi);
  if (status == AIS_OK) T_NMEA_vAisCalculateCollisionValue();
  const UINT after = s_aAisDB.NumOfTargets;
  // The heard target is copied out under the lock so the trace can print it after release; an mmsi
  // of 0 traces nothing.
  if (s_bTrace && status == AIS_OK && mmsi != 0) {
    for (UINT i = 0; i < s_aAisDB.NumOfTargets && !merged; ++i) {
      if (s_aAisDB.TargetStruct[i].aisInfo.MMSI == mmsi) {
        heard = s_aAisDB.TargetStruct[i].aisInfo;
        merged = true;
      }
    }
  }
  (void)L_MUTEX_Unlock(RES_AIS_DATA);
  // Reports any drops noted while the pool was locked, now that mutex 68 is free.
  T_NMEA_vAisReportDropped();
  // %.90s limits the logged sentence to 90 characters.
  if (status == AIS_BAD_SENTENCE) log_me("AIS: sentence rejected: %.90s", pcSentence);
  if (after > before) log_me("AIS: new target from source %d, %u held", (int)eSource, (unsigned)after);
  if (merged) vTraceTarget(heard);
  return status == AIS_OK ? TRUE : FALSE;
}

// Both Mercator points are converted to degrees for nv_CalcDistance, while the route angle is
// taken from the Mercator points themselves.
void T_NMEA_vCalculateDistance(S32 x1, S32 y1, S32 x2, S32 y2, double* fDistance) {
  const POINT a{x1, y1}, b{x2, y2};
  POSITION pa{0, 0}, pb{0, 0};
  (void)nv_MeterToDegr(&a, &pa);
  (void)nv_MeterToDegr(&b, &pb);
  double course = 0;
  (void)nv_RouteAngle(&a, &b, &course);
  double distance = 0;
  (void)nv_CalcDistance(&pa, &pb, course, &distance);
  // nv_CalcDistance answers in nautical miles already.
  *fDistance = distance;
}

// Dead reckoning. Metres run = knots × 30.8667 × minutes, scaled into Mercator units by the start
// latitude's factor over 1024, then split by the integer sine (x, east) and cosine (y, north) of
// the rounded course. Example: 10 knots for 6 minutes on course 90 gives 1852 metres, all of it in
// x.
void T_NMEA_vCalFuturePos(POINT ptCurPointMM, double dSpeedKnots, double dCourse, double dMinutes,
                          POINT* ptFuturePointMM) {
  const S32 angle = s32Degrees(dCourse);
  const S64 metres = (S64)(dSpeedKnots * METRES_PER_MIN_PER_KNOT * dMinutes);
  const S64 d = metres * U_NAV_u16ScalingMMPerKm(ptCurPointMM.y) / 1024;
  ptFuturePointMM->x = ptCurPointMM.x + (S32)(((S64)U_NAV_nIntSin(angle) * d) >> 16);
  ptFuturePointMM->y = ptCurPointMM.y + (S32)(((S64)U_NAV_nIntCos(angle) * d) >> 16);
}

// For every target, the time and distance of closest approach against the own vessel, worked out
// from the relative velocity. Nothing changes when ISOG, IHDG, ILAT or ILON is not held. The
// caller holds mutex 68.
void T_NMEA_vAisCalculateCollisionValue(void) {
  F32 sog = 0, course = 0;
  POINT own{0, 0};
  if (!H_DATABASE_bFetchFloat(FCID("ISOG"), &sog) || !H_DATABASE_bFetchFloat(FCID("IHDG"), &course)) return;
  S32 lat = 0, lon = 0;
  if (!H_DATABASE_bFetchS32(FCID("ILAT"), &lat) || !H_DATABASE_bFetchS32(FCID("ILON"), &lon)) return;
  own = {lon, lat};
  F32 compass = 0;
  if (H_DATABASE_bFetchFloat(FCID("IHDC"), &compass)) course = compass;
  const double s = dConvertFromInternal(sog, D_SPEED, U_KNOTS);
  // Below 0.25 knots the own vessel counts as still: with v0 at 0, tcpa stays 0 below, so every
  // target's CPA becomes its present distance.
  const float v0 = s <= 0.25 ? 0.0f : fVelocity(s, own.y);
  const S32 a0 = s32Degrees(course);
  for (UINT i = 0; i < s_aAisDB.NumOfTargets; ++i) {
    aisTargetINFO& t = s_aAisDB.TargetStruct[i].aisInfo;
    const POINT pt = ptTarget(t);
    const float vt = fVelocity(t.Sog, pt.y);
    const S32 at = s32Degrees(t.Cog);
    // dx and dy are the target's velocity minus the own vessel's, east and north, in Mercator
    // metres per minute.
    const S32 dx = s32Component(vt, U_NAV_nIntSin(at)) - s32Component(v0, U_NAV_nIntSin(a0));
    const S32 dy = s32Component(vt, U_NAV_nIntCos(at)) - s32Component(v0, U_NAV_nIntCos(a0));
    const double q = (double)dx * dx + (double)dy * dy;
    double tcpa = 0;
    if (q > 0.0001 && v0 != 0.0f) {
      // tcpa = −(r·v)/|v|², with r = target − own written as own − target. It is positive only
      // while the two still close. A q of 0.0001 or less (nearly equal velocities) leaves it at 0.
      tcpa = ((double)dy * ((double)own.y - pt.y) + (double)dx * ((double)own.x - pt.x)) / q;
    }
    // The target is opening, or there is no relative motion: the closest point is now.
    if (tcpa <= 0) {
      t.TCPA = 0;
      t.CPA = dDistance(own, pt);
      continue;
    }
    t.TCPA = tcpa;
    POINT ownFuture{0, 0}, targetFuture{0, 0};
    // Both vessels are dead-reckoned tcpa minutes ahead; CPA is the distance between those two
    // points.
    T_NMEA_vCalFuturePos(own, s, course, tcpa, &ownFuture);
    T_NMEA_vCalFuturePos(pt, t.Sog, t.Cog, tcpa, &targetFuture);
    t.CPA = dDistance(ownFuture, targetFuture);
  }
}

// Tests in order: present distance within SCPA, then CPA beyond SCPA, then no approach ahead, then
// TCPA within STCP, then the distance after STCP minutes. SCPA is compared with nautical miles and
// STCP with minutes.
BOOLEAN T_NMEA_bAisHasAlarm(ais_DeviceInfo* pAisInfo) {
  if (pAisInfo == nullptr) return FALSE;
  const aisTargetINFO& t = pAisInfo->aisInfo;
  const POINT pt = ptTarget(t);
  F32 course = 0, scpa = 0;
  U32 stcp = 0;
  (void)bOwnCourse(&course);
  POINT own{0, 0};
  if (!bOwnPosition(&own)) return FALSE;
  // Without the user's limits no target is a danger.
  if (!H_DATABASE_bFetchFloat(FCID("SCPA"), &scpa) || !H_DATABASE_bFetchU32(FCID("STCP"), &stcp)) return FALSE;
  const double d = dDistance(own, pt);
  // d > 0 leaves out a target at exactly the own point.
  if (d > 0 && d <= scpa) return TRUE;
  if (t.CPA > scpa) return FALSE;
  if (t.TCPA <= 0) return FALSE;
  // Example: with SCPA 0.5 and STCP 10, CPA 0.3 at TCPA 6 raises the alarm; CPA 0.3 at TCPA 15
  // falls through to the check at 10 minutes.
  if (t.TCPA <= stcp) return TRUE;
  POINT ownFuture{0, 0}, targetFuture{0, 0};
  // The own speed here comes straight from ISOG, without the 0.25-knot floor used for CPA.
  T_NMEA_vCalFuturePos(own, dOwnKnots(), course, stcp, &ownFuture);
  T_NMEA_vCalFuturePos(pt, t.Sog, t.Cog, stcp, &targetFuture);
  const double d2 = dDistance(ownFuture, targetFuture);
  return d2 > 0 && d2 <= scpa ? TRUE : FALSE;
}

// FALSE for a null entry or an index outside the pool. Example: last heard at 1000 s, now 1961 s:
// 961 ≥ 960, so the target is dropped.
BOOLEAN T_NMEA_bAisCheckTimeout(ais_DeviceInfo* pAisInfo, int index) {
  if (pAisInfo == nullptr || index < 0 || (UINT)index >= s_aAisDB.NumOfTargets) return FALSE;
  const U32 silent = H_TICK_u32ElapsedTime((U32)pAisInfo->ReceiveLastTime, u32Now());
  if (silent < AIS_TARGET_TIMEOUT_S) return FALSE;
  // The MMSI is read before ais_RemoveTarget, so the log and the note name the dropped target.
  const U32 mmsi = (U32)pAisInfo->aisInfo.MMSI;
  ais_RemoveTarget(&s_aAisDB, (U32)index);
  log_me("AIS: target %lu last heard %lu s ago: dropped, %u held", (unsigned long)mmsi, (unsigned long)silent,
         (unsigned)s_aAisDB.NumOfTargets);
  // Only noted here: T_NMEA_vAisReportDropped tells the list once mutex 68 is released.
  T_NMEA_vAisNoteDropped(mmsi, index);
  return TRUE;
}

namespace {
// Targets dropped from the pool and not yet reported to the target list
// (under mutex 68). The list takes mutex 10 before 68, so it is told only
// once 68 has been released.
struct DROPPED {
  U32 u32MMSI;
  S32 s32Index;
};
// One slot more than the pool holds targets; a note that finds every slot taken is discarded.
// s_u32Dropped counts the notes not yet reported.
DROPPED s_aDropped[AIS_MAX_TARGETS + 1];
U32 s_u32Dropped = 0;
}  // namespace

void T_NMEA_vAisNoteDropped(U32 u32MMSI, S32 s32Index) {
  if (s_u32Dropped < sizeof s_aDropped / sizeof s_aDropped[0]) s_aDropped[s_u32Dropped++] = DROPPED{u32MMSI, s32Index};
}

// The notes are copied and cleared under mutex 68, and the list is called with 68 released, as the
// list's lock order requires. Notes added after the copy wait for the next call.
void T_NMEA_vAisReportDropped(void) {
  DROPPED aCopy[sizeof s_aDropped / sizeof s_aDropped[0]];
  (void)L_MUTEX_LockWait(RES_AIS_DATA);
  const U32 n = s_u32Dropped;
  memcpy(aCopy, s_aDropped, n * sizeof aCopy[0]);
  s_u32Dropped = 0;
  (void)L_MUTEX_Unlock(RES_AIS_DATA);
  for (U32 i = 0; i < n; ++i) T_NAV_vDeleteTargetListIndex(aCopy[i].u32MMSI, aCopy[i].s32Index);
}

// Hands out a pointer into the pool without locking; it stays valid only while the caller holds
// mutex 68.
BOOLEAN T_NMEA_bScanAisPoints(int nIndex, ais_DeviceInfo** ppAisInfo) {
  if (nIndex < 0 || (UINT)nIndex >= s_aAisDB.NumOfTargets || ppAisInfo == nullptr) return FALSE;
  *ppAisInfo = &s_aAisDB.TargetStruct[nIndex];
  return TRUE;
}

U32 T_NMEA_u32GetAisNumOfTargets(void) { return s_aAisDB.NumOfTargets; }

// The first slot holding the MMSI, or -1 when none does; unlike the other queries, it locks mutex
// 68 itself.
S32 T_NMEA_s32GetAisIndex(U32 nMMSI) {
  S32 found = -1;
  (void)L_MUTEX_LockWait(RES_AIS_DATA);
  for (UINT i = 0; i < s_aAisDB.NumOfTargets; ++i) {
    if (s_aAisDB.TargetStruct[i].aisInfo.MMSI == nMMSI) {
      found = (S32)i;
      break;
    }
  }
  (void)L_MUTEX_Unlock(RES_AIS_DATA);
  return found;
}

// strcpy fills the caller's buffer, which must hold the longest text. A language outside the table
// falls back to English. Example: 31 gives "Towing", 51 gives " ".
void T_NMEA_vGetShipTypeStr(int nShipType, int nLang, char* pShipTypeStr) {
  if (pShipTypeStr == nullptr) return;
  const DB_TEXT_RECORD text = pShipTypeText(nShipType);
  if (text == nullptr) {
    strcpy(pShipTypeStr, " ");
    return;
  }
  if (nLang < 0 || nLang >= NUMBER_OF_LANGUAGES) nLang = LANGUAGE_ENGLISH;
  strcpy(pShipTypeStr, text[nLang]);
}
