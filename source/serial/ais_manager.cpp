// AIS decoder: sentence checks, reassembly, target records and the pool.
#include "source/serial/ais_manager.h"

#include <string.h>

#include "source/lsvc/lsvc.h"
#include "source/serial/ais_targets.h"
#include "source/serial/serial_upcalls.h"

using ais_manager::AISManager;
using ais_manager::aisDataVDM;

namespace {

// ------------------------------------------------------------ setters
void vCopyText(UCHAR* pDst, size_t size, const char* pcSrc, bool* pbNotAllAt) {
  // Every byte is zeroed first, so the copy always ends in a NUL and stops one byte short of size.
  memset(pDst, 0, size);
  // Set once any copied character is not '@'. An empty source or one made only of '@' leaves it
  // false, which marks the text as not valid.
  bool notAt = false;
  // Copying stops at the source's NUL, CR or LF, or when only the terminator's byte is left.
  for (size_t i = 0; i + 1 < size && pcSrc[i] != 0 && pcSrc[i] != '\r' && pcSrc[i] != '\n'; ++i) {
    pDst[i] = (UCHAR)pcSrc[i];
    if (pcSrc[i] != '@') notAt = true;
  }
  if (pbNotAllAt != nullptr) *pbNotAllAt = notAt;
}

// MMSI_FLAG_INDEX is set for every message. LastMsg and its flag are set only for the kinds this
// file decodes; any other kind returns AIS_UNKNOWN_MESSAGE, which ais_DecodeVDM passes on.
U32 setMMSI_LastMsg(aisTargetINFO& t, int mmsi, int type) {
  t.MMSI = (ULONG)mmsi;
  t.validityFlag[MMSI_FLAG_INDEX] = TRUE;
  switch (type) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 9:
    case 18:
    case 19:
    case 24:
      t.LastMsg = (UCHAR)type;
      t.validityFlag[LASTMSG_FLAG_INDEX] = TRUE;
      return AIS_OK;
    default: t.validityFlag[LASTMSG_FLAG_INDEX] = FALSE; return AIS_UNKNOWN_MESSAGE;
  }
}

void setNavStatus_Rot(aisTargetINFO& t, int status, int rot) {
  // Only statuses 0..15 are kept. Anything else stores NAV_STATUS_NOT_DEFINED with its flag
  // cleared.
  if (status >= 0 && status <= 15) {
    t.NavStatus = (enNavStatus)status;
    t.validityFlag[NAVSTATUS_FLAG_INDEX] = TRUE;
  } else {
    t.NavStatus = NAV_STATUS_NOT_DEFINED;
    t.validityFlag[NAVSTATUS_FLAG_INDEX] = FALSE;
  }
  // The rate indicator is signed: ROT = (indicator / 4.733)^2 degrees a
  // minute, to starboard when positive; 127 and -127 turn at a rate not
  // known, -128 is not available.
  const S8 indicator = (S8)(U8)rot;
  // For example, a raw rot of 20 gives 20 / 4.733 ≈ 4.23, squared ≈ 17.9, with Right TRUE. A raw
  // 236 reads as S8 -20 and gives the same rate with Right FALSE.
  t.Rot.Value = 0;
  t.Rot.Right = indicator >= 0 ? TRUE : FALSE;
  t.validityFlag[ROT_FLAG_INDEX] = indicator != -128 ? TRUE : FALSE;
  if (indicator == 127 || indicator == -127) {
    t.Rot.Value = AIS_ROT_RATE_UNKNOWN;
  } else if (indicator != -128) {
    const double root = indicator / 4.733;
    t.Rot.Value = root * root;
  }
}

// Flags and values are set separately: 1023 and 3600 clear their flags and leave Sog and Cog
// untouched. Speed is in tenths, 123 giving 12.3, unless wholeKnots is set, as for message 9. Cog
// 900 gives 90.0.
void setSog_PosAccuracy_Cog(aisTargetINFO& t, int sog, int accuracy, int cog, bool wholeKnots) {
  t.PosAccuracy = (enPosAccuracy)accuracy;
  t.validityFlag[POSACC_FLAG_INDEX] = TRUE;
  t.validityFlag[SOG_FLAG_INDEX] = sog != 1023 ? TRUE : FALSE;
  if (sog != 1023) t.Sog = wholeKnots ? sog : sog * 0.1;
  t.validityFlag[COG_FLAG_INDEX] = cog != 3600 ? TRUE : FALSE;
  if (cog != 3600) t.Cog = cog * 0.1;
}

void setShipPosition(aisTargetINFO& t, int lon, int lat) {
  // Either of these raw values clears the flag and leaves Latitude and Longitude as they were.
  if (lat == 54600000 || lon == 108600000) {
    t.validityFlag[SHIPPOS_FLAG_INDEX] = FALSE;
    return;
  }
  DmDecoder dLat, dLon;
  dLat.Init(lat);
  dLon.Init(lon);
  t.Latitude = dLat.dDegrees();
  t.Longitude = dLon.dDegrees();
  // The decoded degrees are stored before this check, so an out-of-range result is kept in the
  // fields with its flag cleared.
  const bool inRange = t.Latitude >= -90 && t.Latitude <= 90 && t.Longitude >= -180 && t.Longitude <= 180;
  t.validityFlag[SHIPPOS_FLAG_INDEX] = inRange ? TRUE : FALSE;
}

void setTrueHeading(aisTargetINFO& t, int heading) {
  // Only 0..359 is kept. Any other heading clears the flag and leaves TrueHeading unchanged.
  t.validityFlag[TRUEHEAD_FLAG_INDEX] = heading >= 0 && heading < 360 ? TRUE : FALSE;
  if (t.validityFlag[TRUEHEAD_FLAG_INDEX]) t.TrueHeading = (UINT)heading;
}
void setUTCSec(aisTargetINFO& t, int second) {
  // Only 0..59 is taken as a second. Other values clear the flag.
  t.validityFlag[UTCSEC_FLAG_INDEX] = second >= 0 && second < 60 ? TRUE : FALSE;
  if (t.validityFlag[UTCSEC_FLAG_INDEX]) t.TimeStamp_UTCsec = (UCHAR)second;
}
void setAltitude(aisTargetINFO& t, int altitude) {
  // 0..4094 is kept. 4095 or any negative value clears the flag.
  t.validityFlag[ALTITUDE_FLAG_INDEX] = altitude >= 0 && altitude < 4095 ? TRUE : FALSE;
  if (t.validityFlag[ALTITUDE_FLAG_INDEX]) t.Altitude = (UINT)altitude;
}
void setName(aisTargetINFO& t, const char* name) {
  bool valid = false;
  // An empty name, or one made only of '@', is copied but flagged as not valid.
  vCopyText(t.Name, sizeof t.Name, name, &valid);
  t.validityFlag[NAME_FLAG_INDEX] = valid ? TRUE : FALSE;
}
void setCallSign(aisTargetINFO& t, const char* callSign) {
  bool valid = false;
  vCopyText(t.CallSign, sizeof t.CallSign, callSign, &valid);
  t.validityFlag[CALLSIGN_FLAG_INDEX] = valid ? TRUE : FALSE;
}
// The call sign and the destination each get their own flag from their own text.
void setCallSign_Destination(aisTargetINFO& t, const char* callSign, const char* destination) {
  setCallSign(t, callSign);
  bool valid = false;
  vCopyText(t.Destination, sizeof t.Destination, destination, &valid);
  t.validityFlag[DEST_FLAG_INDEX] = valid ? TRUE : FALSE;
}
void setImo_Eta_Draught(aisTargetINFO& t, int imo, int eta, int draught) {
  // Casting to U32 turns a negative number into a large one, so it fails the 1..999999999 check.
  const U32 uImo = (U32)imo;
  t.validityFlag[IMO_FLAG_INDEX] = uImo >= 1 && uImo <= 999999999u ? TRUE : FALSE;
  if (t.validityFlag[IMO_FLAG_INDEX]) t.IMO = uImo;
  t.validityFlag[DRAUGHT_FLAG_INDEX] = draught != 0 ? TRUE : FALSE;
  // The draught is in tenths: 73 gives 7.3. A raw 0 clears the flag.
  if (draught != 0) t.Draught = draught * 0.1;
  ETADecoder e;
  e.Init(eta);
  // An ETA counts only with all four parts in range.
  const bool valid = e.Month >= 1 && e.Month <= 12 && e.Day >= 1 && e.Day <= 31 && e.Hour <= 23 && e.Minute <= 59;
  t.validityFlag[ETA_FLAG_INDEX] = valid ? TRUE : FALSE;
  if (valid) {
    // The ETA is packed as decimal digits with zero seconds and no year. Day 14, month 3 gives
    // Date 140300; hour 9, minute 30 gives Time 93000.
    t.Eta.Date = (UT_DATE)(e.Day * 10000 + e.Month * 100);
    t.Eta.Time = (UT_TIME)(e.Hour * 10000 + e.Minute * 100);
  }
}
void setType_Dimension(aisTargetINFO& t, int type, int dimension) {
  // Ship types 1..99 are kept. 0 and anything above 99 clear the flag.
  t.validityFlag[SHIPTYPE_FLAG_INDEX] = type >= 1 && type <= 99 ? TRUE : FALSE;
  if (t.validityFlag[SHIPTYPE_FLAG_INDEX]) t.ShipType = (UCHAR)type;
  PosDimDecoder d;
  d.Init(dimension);
  // The dimension counts only if at least one of A and B is nonzero and at least one of C and D is
  // nonzero.
  const bool valid = (d.A != 0 || d.B != 0) && (d.C != 0 || d.D != 0);
  t.validityFlag[SHIPDIM_FLAG_INDEX] = valid ? TRUE : FALSE;
  if (valid) t.ShipDimension = {(UINT)d.A, (UINT)d.B, (UINT)d.C, (UINT)d.D};
}

void vClearFlags(aisTargetINFO& t) {
  // Each DecodeData_* starts here, so the groups its message does not carry stay flagged as not
  // valid in the fresh record.
  for (BOOL& flag : t.validityFlag) flag = FALSE;
}

// Each DecodeData_* fills only the groups its message carries and returns the status of the MMSI
// and message-type step. A value rejected by its setter only clears that value's flag; it does not
// fail the record.
U32 DecodeData_Msg123(const AISClassAPositionReport& m, aisTargetINFO& t) {
  vClearFlags(t);
  const U32 status = setMMSI_LastMsg(t, m.MMSI, m.MessageType);
  setNavStatus_Rot(t, m.NavigationStatus, m.Rot);
  setSog_PosAccuracy_Cog(t, m.Sog, m.PositionAccuracy, m.Cog, false);
  setShipPosition(t, m.Longitude, m.Latitude);
  setTrueHeading(t, m.TrueHeading);
  setUTCSec(t, m.TimeStamp);
  return status;
}
U32 DecodeData_Msg5(const AISClassAExtendedPositionReport& m, aisTargetINFO& t) {
  vClearFlags(t);
  const U32 status = setMMSI_LastMsg(t, m.MMSI, m.MessageType);
  setName(t, m.Name);
  setType_Dimension(t, m.ShipType, m.DimensionReference);
  setCallSign_Destination(t, m.CallSign, m.Destination);
  setImo_Eta_Draught(t, m.ImoNumber, m.Eta, m.MaxDraught);
  return status;
}
U32 DecodeData_Msg9(const AISAircraftPositionReport& m, aisTargetINFO& t) {
  vClearFlags(t);
  const U32 status = setMMSI_LastMsg(t, m.MMSI, m.MessageType);
  setSog_PosAccuracy_Cog(t, m.Sog, m.PositionAccuracy, m.Cog, true);
  setShipPosition(t, m.Longitude, m.Latitude);
  setUTCSec(t, m.TimeStamp);
  setAltitude(t, m.Altitude);
  return status;
}
U32 DecodeData_Msg18(const AISClassBPositionReport& m, aisTargetINFO& t) {
  vClearFlags(t);
  const U32 status = setMMSI_LastMsg(t, m.MMSI, m.MessageType);
  setSog_PosAccuracy_Cog(t, m.Sog, m.PositionAccuracy, m.Cog, false);
  setShipPosition(t, m.Longitude, m.Latitude);
  setTrueHeading(t, m.TrueHeading);
  setUTCSec(t, m.TimeStamp);
  return status;
}
U32 DecodeData_Msg19(const AISClassBExtendedPositionReport& m, aisTargetINFO& t) {
  vClearFlags(t);
  const U32 status = setMMSI_LastMsg(t, m.MMSI, m.MessageType);
  setSog_PosAccuracy_Cog(t, m.Sog, m.PositionAccuracy, m.Cog, false);
  setShipPosition(t, m.Longitude, m.Latitude);
  setTrueHeading(t, m.TrueHeading);
  setUTCSec(t, m.TimeStamp);
  setName(t, m.Name);
  setType_Dimension(t, m.ShipType, m.DimensionReference);
  return status;
}
// Message 24 part A carries only the name. Part B carries the call sign, type and dimension,
// without a destination.
U32 DecodeData_Msg24_A(const AISClassBExtendedPositionReport& m, aisTargetINFO& t) {
  vClearFlags(t);
  const U32 status = setMMSI_LastMsg(t, m.MMSI, m.MessageType);
  setName(t, m.Name);
  return status;
}
U32 DecodeData_Msg24_B(const AISClassBExtendedPositionReport& m, aisTargetINFO& t) {
  vClearFlags(t);
  const U32 status = setMMSI_LastMsg(t, m.MMSI, m.MessageType);
  setCallSign(t, m.CallSign);
  setType_Dimension(t, m.ShipType, m.DimensionReference);
  return status;
}

// ------------------------------------------------------- group merges
// A flagged value is copied and its flag set; an unflagged one withdraws
// the target's value (its flag cleared, the value kept).
template <class T>
void vMerge(const aisTargetINFO& s, aisTargetINFO& d, enValFlagIndex flag, T aisTargetINFO::*field) {
  // Only the fields of the incoming message's groups are touched. Their flags follow the fresh
  // record, so a value the new message marks not valid is withdrawn even though the old value
  // stays in the field.
  if (s.validityFlag[flag]) d.*field = s.*field;
  d.validityFlag[flag] = s.validityFlag[flag];
}
template <size_t N>
void vMergeText(const aisTargetINFO& s, aisTargetINFO& d, enValFlagIndex flag, UCHAR (aisTargetINFO::*field)[N]) {
  // Text goes through vCopyText, so the destination is zero-filled and NUL-terminated even if the
  // source filled its array.
  if (s.validityFlag[flag]) vCopyText(d.*field, N, (const char*)(s.*field), nullptr);
  d.validityFlag[flag] = s.validityFlag[flag];
}

void updateMMSI_LastMsg(const aisTargetINFO& s, aisTargetINFO& d) {
  vMerge(s, d, MMSI_FLAG_INDEX, &aisTargetINFO::MMSI);
  vMerge(s, d, LASTMSG_FLAG_INDEX, &aisTargetINFO::LastMsg);
}
void updateNavStatus_Rot(const aisTargetINFO& s, aisTargetINFO& d) {
  vMerge(s, d, NAVSTATUS_FLAG_INDEX, &aisTargetINFO::NavStatus);
  vMerge(s, d, ROT_FLAG_INDEX, &aisTargetINFO::Rot);
}
void updateSog_PosAccuracy_Cog(const aisTargetINFO& s, aisTargetINFO& d) {
  vMerge(s, d, SOG_FLAG_INDEX, &aisTargetINFO::Sog);
  vMerge(s, d, COG_FLAG_INDEX, &aisTargetINFO::Cog);
  vMerge(s, d, POSACC_FLAG_INDEX, &aisTargetINFO::PosAccuracy);
}
void updateShipPosition(const aisTargetINFO& s, aisTargetINFO& d) {
  // Latitude and longitude share one flag, so both are copied by hand as a pair rather than
  // through vMerge.
  if (s.validityFlag[SHIPPOS_FLAG_INDEX]) {
    d.Latitude = s.Latitude;
    d.Longitude = s.Longitude;
  }
  d.validityFlag[SHIPPOS_FLAG_INDEX] = s.validityFlag[SHIPPOS_FLAG_INDEX];
}
void updateTrueHeading(const aisTargetINFO& s, aisTargetINFO& d) {
  vMerge(s, d, TRUEHEAD_FLAG_INDEX, &aisTargetINFO::TrueHeading);
}
void updateUTCSec(const aisTargetINFO& s, aisTargetINFO& d) {
  vMerge(s, d, UTCSEC_FLAG_INDEX, &aisTargetINFO::TimeStamp_UTCsec);
}
void updateAltitude(const aisTargetINFO& s, aisTargetINFO& d) {
  vMerge(s, d, ALTITUDE_FLAG_INDEX, &aisTargetINFO::Altitude);
}
void updateName(const aisTargetINFO& s, aisTargetINFO& d) { vMergeText(s, d, NAME_FLAG_INDEX, &aisTargetINFO::Name); }
void updateCallSign(const aisTargetINFO& s, aisTargetINFO& d) {
  vMergeText(s, d, CALLSIGN_FLAG_INDEX, &aisTargetINFO::CallSign);
}
void updateCallSign_Destination(const aisTargetINFO& s, aisTargetINFO& d) {
  updateCallSign(s, d);
  vMergeText(s, d, DEST_FLAG_INDEX, &aisTargetINFO::Destination);
}
void updateType_Dimension(const aisTargetINFO& s, aisTargetINFO& d) {
  vMerge(s, d, SHIPTYPE_FLAG_INDEX, &aisTargetINFO::ShipType);
  vMerge(s, d, SHIPDIM_FLAG_INDEX, &aisTargetINFO::ShipDimension);
}
void updateImo_Eta_Draught(const aisTargetINFO& s, aisTargetINFO& d) {
  vMerge(s, d, IMO_FLAG_INDEX, &aisTargetINFO::IMO);
  vMerge(s, d, ETA_FLAG_INDEX, &aisTargetINFO::Eta);
  vMerge(s, d, DRAUGHT_FLAG_INDEX, &aisTargetINFO::Draught);
}

typedef void (*GROUP_MERGE)(const aisTargetINFO&, aisTargetINFO&);

// ---------------------------------------------------------------- pool
void vEmptySlot(ais_DeviceInfo& slot) {
  // Zeroing the whole slot also clears the alarm flags and the receive time. NavStatus and
  // PosAccuracy are then set to their enum values explicitly.
  memset(&slot, 0, sizeof slot);
  slot.aisInfo.validTarget = FALSE;
  slot.aisInfo.NavStatus = NAV_STATUS_NOT_DEFINED;
  slot.aisInfo.PosAccuracy = LOWER_TEN_METERS;
}

void ais_CopyTarget(aisTargetINFO& dst, const aisTargetINFO& src) {
  // A source that is not valid only marks the destination not valid; the destination's other
  // fields keep their old contents.
  if (!src.validTarget) {
    dst.validTarget = FALSE;
    return;
  }
  dst = src;
  dst.validTarget = TRUE;
}

// Moves the target record, its receive time and both alarm flags. ais_InsertTarget and
// ais_RemoveTarget use it to shift slots.
void vMoveSlot(AISPOOL* pool, UINT to, UINT from) {
  ais_DeviceInfo& d = pool->TargetStruct[to];
  const ais_DeviceInfo& s = pool->TargetStruct[from];
  ais_CopyTarget(d.aisInfo, s.aisInfo);
  d.ReceiveLastTime = s.ReceiveLastTime;
  d.bAisAlarmActive = s.bAisAlarmActive;
  d.bAisAlarmCleared = s.bAisAlarmCleared;
}

void ais_InsertTarget(AISPOOL* pool, const aisTargetINFO& fresh, U32 time) {
  // The pool is kept sorted by ascending MMSI. When the pool is full, one slot is freed first, so
  // the shift below always has room.
  if (pool->NumOfTargets >= AIS_MAX_TARGETS) {
    // A full pool gives up the target heard longest ago.
    UINT oldest = 0;
    // The oldest target is the one with the greatest elapsed time from its ReceiveLastTime to
    // time. Slot 0 wins a tie because the comparison is strict.
    for (UINT i = 1; i < pool->NumOfTargets; ++i) {
      if (H_TICK_u32ElapsedTime((U32)pool->TargetStruct[i].ReceiveLastTime, time) >
          H_TICK_u32ElapsedTime((U32)pool->TargetStruct[oldest].ReceiveLastTime, time)) {
        oldest = i;
      }
    }
    const ULONG mmsi = pool->TargetStruct[oldest].aisInfo.MMSI;
    log_me("AIS: target pool full, %lu replaces %lu", (unsigned long)fresh.MMSI, (unsigned long)mmsi);
    ais_RemoveTarget(pool, oldest);
    // Called after the removal, with the index the dropped target had.
    T_NMEA_vAisNoteDropped((U32)mmsi, (S32)oldest);
  }
  // Finds the first slot whose MMSI is not below the fresh one. With MMSIs 100, 300 and 500 and a
  // fresh 400, the slot is 2: 500 moves to slot 3 and 400 goes into slot 2.
  UINT slot = 0;
  while (slot < pool->NumOfTargets && pool->TargetStruct[slot].aisInfo.MMSI < fresh.MMSI) ++slot;
  for (UINT i = pool->NumOfTargets; i > slot; --i) vMoveSlot(pool, i, i - 1);
  ais_DeviceInfo& d = pool->TargetStruct[slot];
  ais_CopyTarget(d.aisInfo, fresh);
  d.ReceiveLastTime = (UT_TIMEOFS)time;
  // A new target starts with no alarm active or cleared.
  d.bAisAlarmActive = FALSE;
  d.bAisAlarmCleared = FALSE;
  pool->NumOfTargets++;
}

}  // namespace

// ------------------------------------------------------------ manager
AISManager& AISManager::Instance() {
  // A single function-local instance, so every port shares one reassembly state held in its
  // members.
  static AISManager manager;
  return manager;
}

// Splits the sentence into acFields at commas, starting from index 6 and field 0. It stops at a
// NUL, at '*' or CR from index 6 on, after 84 characters, or once AIS_FIELDS fields are filled.
// Every field is zero-filled first, so missing fields read as empty.
bool AISManager::ais_MsgBreak(const char* pcSentence, char acFields[AIS_FIELDS][AIS_FIELD_SIZE]) {
  memset(acFields, 0, (size_t)AIS_FIELDS * AIS_FIELD_SIZE);
  bool fits = true;
  int field = 0, length = 0;
  for (int i = 0; i < 84; ++i) {
    const char c = pcSentence[i];
    if (c == 0 || (i >= 6 && (c == '*' || c == '\r'))) break;
    if (i < 6) continue;
    if (c == ',' || length == AIS_FIELD_SIZE - 1) {
      // A comma ends a field; so does a character beyond the field's
      // room, which is dropped (and the sentence with it).
      if (c != ',') fits = false;
      // A sentence with more fields than AIS_FIELDS has the rest ignored, with fits left
      // unchanged.
      if (++field >= AIS_FIELDS) break;
      length = 0;
      continue;
    }
    acFields[field][length++] = c;
  }
  return fits;
}

// m_u32Next of 0 means no multi-fragment message is held. Any other value is the fragment number
// expected next.
void AISManager::vDropPartial() {
  m_nLength = 0;
  m_acBuffer[0] = 0;
  m_u32Next = 0;
}

U32 AISManager::ais_DecodeSentence(const char* pcSentence, U32& u32FragCount, U32& u32FragNumber, aisDataVDM& data,
                                   U32 u32Port) {
  using namespace ais_manager;
  char fields[AIS_FIELDS][AIS_FIELD_SIZE];
  // A field too long for its place is not taken in part: the sentence is
  // dropped before anything of it is kept.
  if (!ais_MsgBreak(pcSentence, fields)) {
    log_me("AIS: a field of over %d characters: sentence dropped", AIS_FIELD_SIZE - 1);
    data.Status = AIS_BAD_SENTENCE;
    return data.Status;
  }
  bool bad = false;
  // A count or number that is not a valid number reads as -1 and fails its 1..9 range check.
  const S32 count = ut_NMEAValidNum(fields[0]) ? ut_atoi(fields[0]) : -1;
  if (count < 1 || count > 9) bad = true;
  const S32 number = ut_NMEAValidNum(fields[1]) ? ut_atoi(fields[1]) : -1;
  if (number < 1 || number > 9) bad = true;
  S32 sequence = 0;
  // An empty sequence id is allowed and taken as 0. A present one must be 0..9.
  if (fields[2][0] != 0) {
    sequence = ut_NMEAValidNum(fields[2]) ? ut_atoi(fields[2]) : -1;
    if (sequence < 0 || sequence > 9) bad = true;
  }
  const char channel = ut_NMEAValidChannel(fields[3]);
  // An empty channel passes. A non-empty one that ut_NMEAValidChannel rejects fails the sentence.
  if (fields[3][0] != 0 && channel == 0) bad = true;
  if (bad) {
    data.Status = AIS_BAD_SENTENCE;
    return data.Status;
  }
  // These are written only once the header fields pass, so a later drop still reports the
  // fragment's count and number to ais_DecodeVDM.
  data.FragCount = u32FragCount = (U32)count;
  data.FragNumber = u32FragNumber = (U32)number;
  data.SequentialId = (U32)sequence;
  data.Channel = channel;
  data.Status = AIS_OK;
  const char* payload = fields[4];
  // A one-fragment sentence is parsed at once and leaves any multi-fragment message already held
  // untouched. If ReadAISBlob yields nullptr, the status stays AIS_OK and no target is made.
  if (count == 1) {
    data.Message = AISReader::ReadAISBlob(payload, 0);
  } else if (number == 1) {
    // A first fragment always starts over, discarding any message still being assembled.
    vDropPartial();
    const size_t n = strlen(payload);
    memcpy(m_acBuffer, payload, n + 1);
    m_nLength = (int)n;
    m_u32Count = (U32)count;
    m_u32SequentialId = (U32)sequence;
    m_cChannel = channel;
    m_u32Port = u32Port;
    // For example, three fragments run: fragment 1 sets Next to 2, fragment 2 appends and sets 3,
    // and fragment 3 appends, then the whole buffer is parsed and dropped.
    m_u32Next = 2;
  } else {
    // A later fragment continues only the message it belongs to, in order.
    const bool same = m_u32Next == (U32)number && m_u32Count == (U32)count &&
                      m_u32SequentialId == (U32)sequence && m_cChannel == channel && m_u32Port == u32Port;
    if (!same) {
      if (m_u32Next != 0) log_me("AIS: fragment %d of %d does not continue the message held: dropped", number, count);
      vDropPartial();
      data.Status = AIS_BAD_SENTENCE;
    } else if (m_nLength + (int)strlen(payload) > AIS_BUFFER_SIZE - 1) {
      // More than a message holds: the message is dropped whole.
      log_me("AIS: fragment %d of %d overruns the %d characters of a message: dropped", number, count,
             AIS_BUFFER_SIZE - 1);
      vDropPartial();
      data.Status = AIS_BAD_SENTENCE;
    } else {
      const size_t n = strlen(payload);
      memcpy(m_acBuffer + m_nLength, payload, n + 1);
      m_nLength += (int)n;
      m_u32Next++;
      if (number == count) {
        data.Message = AISReader::ReadAISBlob(m_acBuffer, 0);
        vDropPartial();
        // A failed parse of the assembled buffer counts as a bad sentence.
        if (data.Message == nullptr) data.Status = AIS_BAD_SENTENCE;
      }
    }
  }
  // Fill bits are checked on every sentence, including the last fragment. A fill outside 0..5
  // marks the sentence bad even when a Message was parsed, and ais_DecodeVDM then disposes of it.
  const S32 fill = ut_NMEAValidNum(fields[5]) ? ut_atoi(fields[5]) : -1;
  data.FillBits = (U32)fill;
  if (fill < 0 || fill > 5) data.Status = AIS_BAD_SENTENCE;
  return data.Status;
}

// The casts rely on MessageType naming the record's real type. Message 24 chooses part A by
// PartNumber 0 and part B for any other value.
U32 AISManager::DecodeData(const AISMessage* pMessage, aisTargetINFO& info) {
  switch (pMessage->MessageType) {
    case 1:
    case 2:
    case 3: return DecodeData_Msg123(*static_cast<const AISClassAPositionReport*>(pMessage), info);
    case 5: return DecodeData_Msg5(*static_cast<const AISClassAExtendedPositionReport*>(pMessage), info);
    case 9: return DecodeData_Msg9(*static_cast<const AISAircraftPositionReport*>(pMessage), info);
    case 18: return DecodeData_Msg18(*static_cast<const AISClassBPositionReport*>(pMessage), info);
    case 19: return DecodeData_Msg19(*static_cast<const AISClassBExtendedPositionReport*>(pMessage), info);
    case 24: {
      const auto& m = *static_cast<const AISClassBExtendedPositionReport*>(pMessage);
      return m.PartNumber == 0 ? DecodeData_Msg24_A(m, info) : DecodeData_Msg24_B(m, info);
    }
    default: return AIS_UNKNOWN_MESSAGE;
  }
}

// fresh is taken by value. Only the groups of the given message kind are merged into target, in
// table order; the other groups keep their values and flags.
U32 AISManager::UpdateData(int nMessageType, int nPartNumber, aisTargetINFO fresh, aisTargetINFO& target) {
  static const GROUP_MERGE msg123[] = {updateMMSI_LastMsg, updateNavStatus_Rot, updateSog_PosAccuracy_Cog,
                                       updateShipPosition, updateTrueHeading,   updateUTCSec};
  static const GROUP_MERGE msg5[] = {updateMMSI_LastMsg, updateName, updateType_Dimension, updateCallSign_Destination,
                                     updateImo_Eta_Draught};
  static const GROUP_MERGE msg9[] = {updateMMSI_LastMsg, updateSog_PosAccuracy_Cog, updateShipPosition, updateUTCSec,
                                     updateAltitude};
  static const GROUP_MERGE msg18[] = {updateMMSI_LastMsg, updateSog_PosAccuracy_Cog, updateShipPosition,
                                      updateTrueHeading, updateUTCSec};
  static const GROUP_MERGE msg19[] = {updateMMSI_LastMsg, updateSog_PosAccuracy_Cog, updateShipPosition,
                                      updateTrueHeading,  updateUTCSec,              updateName,
                                      updateType_Dimension};
  static const GROUP_MERGE msg24A[] = {updateMMSI_LastMsg, updateName};
  static const GROUP_MERGE msg24B[] = {updateMMSI_LastMsg, updateCallSign, updateType_Dimension};
  const GROUP_MERGE* merges = nullptr;
  size_t n = 0;
  // table binds to the array itself, so sizeof gives the element count of whichever table was
  // chosen.
  auto pick = [&](const auto& table) {
    merges = table;
    n = sizeof table / sizeof table[0];
  };
  switch (nMessageType) {
    case 1:
    case 2:
    case 3: pick(msg123); break;
    case 5: pick(msg5); break;
    case 9: pick(msg9); break;
    case 18: pick(msg18); break;
    case 19: pick(msg19); break;
    case 24:
      if (nPartNumber == 0) {
        pick(msg24A);
      } else {
        pick(msg24B);
      }
      break;
    default: return AIS_NOT_UPDATED;
  }
  for (size_t i = 0; i < n; ++i) merges[i](fresh, target);
  // AIS_OK once any flag is set in target. Called from ais_DecodeVDM, fresh always carries the
  // MMSI flag, which updateMMSI_LastMsg copies, so the result there is AIS_OK.
  for (BOOL flag : target.validityFlag) {
    if (flag) return AIS_OK;
  }
  return AIS_NOT_UPDATED;
}

// ------------------------------------------------------- entry points
U32 ais_InitStruct(AISPOOL* pPool) {
  // A null pool is ignored and still reports AIS_OK.
  if (pPool == nullptr) return AIS_OK;
  for (ais_DeviceInfo& slot : pPool->TargetStruct) vEmptySlot(slot);
  pPool->NumOfTargets = 0;
  return AIS_OK;
}

U32 ais_ResetABM(AISPOOL* pPool) { return ais_InitStruct(pPool); }

U32 ais_CopyData(const AISPOOL* pSource, AISPOOL* pDestination) {
  // The whole pool, count and slots, is copied by assignment. A null pointer or a copy onto itself
  // does nothing.
  if (pSource != nullptr && pDestination != nullptr && pSource != pDestination) *pDestination = *pSource;
  return AIS_OK;
}

U32 ais_DecodeVDM(AISPOOL* pPool, U32* pu32FragCount, U32* pu32FragNumber, const char* pcSentence,
                  U32* pu32ReceiveTime, U32 u32Port, ULONG* pulMMSI) {
  // Each call feeds one sentence. Only a completed message of a decodable kind changes the pool:
  // it updates the target with the same MMSI or inserts a new one.
  if (pPool == nullptr || pcSentence == nullptr) return AIS_BAD_SENTENCE;
  aisTargetINFO fresh;
  memset(&fresh, 0, sizeof fresh);
  aisDataVDM data;
  memset(&data, 0, sizeof data);
  U32 count = 0, number = 0;
  const U32 status = AISManager::Instance().ais_DecodeSentence(pcSentence, count, number, data, u32Port);
  // The fragment numbers are reported on success, or whenever the header fields passed, even if
  // the sentence was then dropped.
  if (status == AIS_OK || data.FragCount != 0) {
    if (pu32FragCount != nullptr) *pu32FragCount = count;
    if (pu32FragNumber != nullptr) *pu32FragNumber = number;
  }
  if (status != AIS_OK) {
    AISReader::vDispose(data.Message);
    return status;
  }
  // A fragment that starts or continues a message returns AIS_OK with nothing decoded yet.
  if (data.Message == nullptr) return AIS_OK;
  // This happens for a count of 1 with a number other than 1: the message parsed, but it is
  // disposed of without a pool change.
  if (data.FragCount != data.FragNumber) {
    AISReader::vDispose(data.Message);
    return AIS_OK;
  }
  // Without a receive time, the target is stamped with 0.
  const U32 time = pu32ReceiveTime != nullptr ? *pu32ReceiveTime : 0;
  const U32 decoded = AISManager::DecodeData(data.Message, fresh);
  if (decoded != AIS_OK) {
    // Only records of the kinds decoded here may enter the pool.
    AISReader::vDispose(data.Message);
    return decoded;
  }
  fresh.validTarget = TRUE;
  U32 result = AIS_OK;
  UINT slot = 0;
  // The match is searched linearly and needs a slot whose MMSI flag is set as well as an equal
  // MMSI.
  while (slot < pPool->NumOfTargets && !(pPool->TargetStruct[slot].aisInfo.validityFlag[MMSI_FLAG_INDEX] &&
                                         pPool->TargetStruct[slot].aisInfo.MMSI == fresh.MMSI)) {
    ++slot;
  }
  if (slot < pPool->NumOfTargets) {
    result = AISManager::UpdateData(data.Message->MessageType, data.Message->PartNumber, fresh,
                                    pPool->TargetStruct[slot].aisInfo);
    // The receive time is refreshed for a known target; it is what ais_InsertTarget compares when
    // the pool is full.
    pPool->TargetStruct[slot].ReceiveLastTime = (UT_TIMEOFS)time;
  } else {
    ais_InsertTarget(pPool, fresh, time);
  }
  // Written on both the update and the insert path.
  if (pulMMSI != nullptr) *pulMMSI = fresh.MMSI;
  AISReader::vDispose(data.Message);
  return result;
}

size_t ais_TextLength(const UCHAR* pText, size_t size) {
  // Counts at most size bytes, then trims trailing spaces and '@'. "ABC@@ " gives 3.
  size_t n = strnlen((const char*)pText, size);
  while (n > 0 && (pText[n - 1] == ' ' || pText[n - 1] == '@')) --n;
  return n;
}

void ais_RemoveTarget(AISPOOL* pPool, U32 u32Index) {
  if (pPool == nullptr || u32Index >= pPool->NumOfTargets) return;
  // Every target after the index moves down one slot, so the MMSI order is kept.
  for (UINT i = u32Index; i + 1 < pPool->NumOfTargets; ++i) vMoveSlot(pPool, i, i + 1);
  pPool->NumOfTargets--;
  // The slot left free past the end is only marked not valid; its other contents stay.
  pPool->TargetStruct[pPool->NumOfTargets].aisInfo.validTarget = FALSE;
}
