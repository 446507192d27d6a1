// The unit-link driver's side of the sensors: the GPS source choice, the
// other head's data request, the depth average, the sensor blocks written
// and read on the ticks with their attention bits, the echo guard of the
// shared alarm settings, the device changes and the local data the feeders
// post to mailbox 42. The downrigger and barometer steps of the sequences
// pass straight on to the next step.
#include <string.h>

#include <cmath>

#include "source/accessory/acc_db.h"
#include "source/accessory/acc_text.h"
#include "source/accessory/t_temp.h"
#include "source/accessory/u_accessory.h"
#include "source/common/u_convert.h"
#include "source/common/view_types.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/serial/t_nmea.h"
#include "source/sonar/s_depthalarm.h"
#include "source/sonar/s_sonarmenus.h"
#include "source/ui/u_menu.h"
#include "source/unitlink/t_gateway.h"
#include "source/unitlink/t_gateway_relay.h"
#include "source/unitlink/t_gateway_sensors.h"
#include "source/unitlink/t_gateway_state.h"

namespace gateway {

// The depth block's attention bits. The low bits 0x01, 0x02, 0x20 and 0x40 are receive bits kept
// from the attention poll. The high bits 0x1000 to 0x8000 mark own setting, remote setting, own
// cancel and remote cancel waiting to be written. Writes clear them as they go out and reads clear
// them when their reply is taken.
U16 s_arRemoteDepthAttn = 0;
// Shared by both temperature blocks. The low byte holds receive bits. 0x0100 to 0x0800 are the
// water block's send bits and 0x1000 to 0x8000 the auxiliary block's, in the order own setting,
// remote setting, own cancel, remote cancel.
U16 s_arRemoteTempAttn = 0;
// Echo flags, one per shared alarm setting. vSettingFromOther sets one before storing a value from
// the other head. vHandleSensorKey clears it on that store's change notice instead of sending the
// value back.
U16 s_U16DatabaseFlags = 0;
// The other head's GPS source in use, or 0 when this head uses its own or none; vCheckGpsOverride
// returns early while SGPP still equals it.
U32 s_u32GPS_Override = 0;

namespace {

ACC_TEXT_RECORD(s_txtOff, "Off");
ACC_TEXT_RECORD(s_txtOn, "On");
ACC_TEXT_RECORD(s_txtRemoteTemp, "Remote Temp");
ACC_TEXT_RECORD(s_txtRemoteAuxTemp, "Remote Aux Temp");
ACC_TEXT_RECORD(s_txtRemoteDepth, "Remote Depth");
ACC_TEXT_RECORD(s_txtDepthAlarm, "Depth Alarm");
ACC_TEXT_RECORD(s_txtRemoteDepthAlarm, "Remote Depth Alarm");
ACC_TEXT_RECORD(s_txtTempAlarm, "Temp. Alarm");
ACC_TEXT_RECORD(s_txtAuxTempAlarm, "Aux. Temp. Alarm");
// The Off/On choices and their stored values for the menu items of the other head's sensors (SRTE,
// SRXE, SRDE).
const DB_TEXT_RECORD s_offOn[] = {s_txtOff, s_txtOn};
const U32 s_offOnValues[] = {0, 1};

// Lifetime in seconds of every GPS value taken from the other head: the values lapse unless a
// later block refreshes them.
constexpr U32 GPS_TIMEOUT_S = 4;
// Value of register 0 or 7 of a sensor block when that alarm was cancelled by hand; any other
// value means no cancel.
constexpr U16 ALARM_MANUALLY_CANCELLED = 2;
constexpr U16 GW_REG_GPS_BLOCK = 816;
// The first 22 registers are the position part. The full 46 add twelve satellite words of two
// registers each, from register 22 (22 + 12 × 2 = 46).
constexpr int GPS_POSITION_REGISTERS = 22;
constexpr int GPS_ALL_REGISTERS = 46;

// Presence of this head's own sensors, from the feeders' on/off-line data and SSEN, applied to the
// host status by T_GATEWAY_vHandleDeviceChange.
bool s_bLocalTemperature = false, s_bLocalAuxTemperature = false, s_bLocalDepth = false;
// The user's enables of the other head's sensors, mirrored from SRTE, SRXE and SRDE.
bool s_bRemoteTempEnable = false, s_bRemoteAuxTempEnable = false, s_bRemoteDepthEnable = false;
// Built field by field from the local GGA, GSA and RMC records for the other head's use.
GATEWAY_GPS_POSITION_DATA s_sRemoteGpsPosition;
U32 s_au32SatelliteInfo[12];
ACC_DEPTH_AVERAGE s_depth;
// The depth average last taken, written into the depth block in place of the raw depth.
float s_fAvgDepth = 0.0f;

// TRUE only when the fetch succeeded and the database marks the value valid.
bool bFetchFloat(FOURCHARID key, F32* pf) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchFloat(key, pf, &valid) && valid;
}
// An absent or invalid value reads as 0, which is then what the block write carries.
F32 fFetch(FOURCHARID key) {
  F32 f = 0.0f;
  return bFetchFloat(key, &f) ? f : 0.0f;
}
bool bFetchFlag(FOURCHARID key) {
  BOOLEAN b = FALSE, valid = FALSE;
  return H_DATABASE_bFetchBoolean(key, &b, &valid) && valid && b;
}

}  // namespace

// ------------------------------------------------------------ the blocks
const SENSOR_BLOCK g_aSensorBlocks[3] = {
    {"depth", 800, 0x10, FCID("YSDA"), FCID("CRDA"), FCID("IDEP"), FCID("IDER"), D_DEPTH, s_txtDepthAlarm,
     s_txtRemoteDepthAlarm, s_txtRemoteDepth, 0x0100, 0x0200, GW_RSP_WRITE_DEPTH, GW_RSP_READ_DEPTH,
     GW_RSP_CLEAR_DEPTH_ATTENTION, 72, &s_arRemoteDepthAttn, 0x1000, 0x2000, 0x4000, 0x8000, 0x01, 0x02, 0x20, 0x40},
    {"water temperature", 880, 0x20, FCID("SATM"), FCID("SRTM"), FCID("ITMP"), FCID("IRTP"), D_TEMPERATURE,
     s_txtTempAlarm, s_txtTempAlarm, s_txtRemoteTemp, 0x1000, 0x4000, GW_RSP_WRITE_TEMPERATURE,
     GW_RSP_READ_TEMPERATURE, GW_RSP_CLEAR_TEMPERATURE_ATTENTION, 71, &s_arRemoteTempAttn, 0x0100, 0x0200, 0x0400,
     0x0800, 0x01, 0x04, 0x40, 0x10},
    {"auxiliary temperature", 896, 0x40, FCID("SATX"), FCID("SRTX"), FCID("ITMS"), FCID("IRTS"), D_TEMPERATURE,
     s_txtAuxTempAlarm, s_txtAuxTempAlarm, s_txtRemoteAuxTemp, 0x2000, 0x8000, GW_RSP_WRITE_AUX_TEMPERATURE,
     GW_RSP_READ_AUX_TEMPERATURE, GW_RSP_CLEAR_TEMPERATURE_ATTENTION, 71, &s_arRemoteTempAttn, 0x1000, 0x2000, 0x4000,
     0x8000, 0x02, 0x08, 0x80, 0x20},
};

namespace {

const SENSOR_BLOCK& Block(int i) { return g_aSensorBlocks[i]; }
// All four write-side bits of a block (settings and cancels); ReceiveBits gathers the four
// read-side bits the same way.
U16 SendBits(const SENSOR_BLOCK& b) { return (U16)(b.s1 | b.s2 | b.k1 | b.k2); }
U16 ReceiveBits(const SENSOR_BLOCK& b) { return (U16)(b.r1 | b.q1 | b.r2 | b.q2); }
// Even ticks carry the depth write and the downrigger steps; the sensor blocks are read on odd
// ticks. Quarter() picks the one tick in four for the temperature writes, the GPS reads and the
// GPS writes that include satellites.
bool bEvenTick(void) { return (s_u32TimerCtr & 1) == 0; }
U32 Quarter(void) { return s_u32TimerCtr & 3; }

void vPutFloat(U16* r, int i, F32 f) { T_GATEWAY_vPutFloat(r + i, f); }
// High half first, as vPutFloat orders a float's words.
void vPutU32(U16* r, int i, U32 v) {
  r[i] = (U16)(v >> 16);
  r[i + 1] = (U16)v;
}

// The other head cancelled its alarm of this block: this head's own, or
// (vCancelRemote) the one on the other head's reading.
void vCancelOwn(int i) {
  // The index picks the owner: 0 is depth, 1 water temperature, and any other the auxiliary
  // temperature, matching the order of g_aSensorBlocks.
  log_me("GATEWAY: the other head cancelled the %s alarm", Block(i).pcName);
  switch (i) {
    case 0: S_DEPTHALARM_vRemotelyCancelledDepthAlarm(); break;
    case 1: T_TEMP_vRemotelyCancelledTempAlarm(); break;
    default: T_TEMP_vRemotelyCancelledAuxTempAlarm(); break;
  }
}
void vCancelRemote(int i) {
  log_me("GATEWAY: the other head cancelled the remote %s alarm", Block(i).pcName);
  switch (i) {
    case 0: S_DEPTHALARM_vRemotelyCancelledRemoteDepthAlarm(); break;
    case 1: T_TEMP_vRemotelyCancelledRemoteTempAlarm(); break;
    default: T_TEMP_vRemotelyCancelledRemoteAuxTempAlarm(); break;
  }
}
// Tells the sensor's owner whether the other head's sensor is usable, with the same index order as
// vCancelOwn.
void vRemoteSensorFound(int i, bool bOnLine) {
  const BOOLEAN b = bOnLine ? TRUE : FALSE;
  switch (i) {
    case 0: S_TRANSDUCER_vRemoteDepthSensorFound(b); break;
    case 1: T_TEMP_vRemoteTempSensorFound(b); break;
    default: T_TEMP_vRemoteAuxTempSensorFound(b); break;
  }
}

// ------------------------------------------------------------ sequences
void T_GATEWAY_vGpsSatelliteSent(void);
void vSendStep3(void);
void T_GATEWAY_vRemoteAuxTempSent(void);
void T_GATEWAY_vGpsSatelliteRcvd(void);
void vReceiveFrom(int nFirst);
void T_GATEWAY_vRemoteAuxTempRcvd(void);
void vNextStep(U32 code);

// A GPS record goes to the other head only with a fix and a time: without
// them its clock would be set to the start of the epoch and its position to
// 0,0.
bool bHaveFix(void) { return s_sRemoteGpsPosition.FixType != 0 && s_sRemoteGpsPosition.Time != 0; }

// The register image is built from the record as it stands when the write is made, so a retry
// sends the latest values. With no fix the step is skipped exactly as after a finished write.
void vSendGps(void) {
  if (!bHaveFix()) {
    T_GATEWAY_vGpsSatelliteSent();
    return;
  }
  U16 r[GPS_ALL_REGISTERS] = {};
  const GATEWAY_GPS_POSITION_DATA& p = s_sRemoteGpsPosition;
  vPutU32(r, 0, p.Time);
  r[2] = p.FixType;
  r[3] = p.GpsMode;
  vPutFloat(r, 4, p.Latitude);
  vPutFloat(r, 6, p.Longitude);
  vPutFloat(r, 8, p.HDOP);
  vPutFloat(r, 10, p.EPE);
  vPutFloat(r, 12, p.Altitude);
  vPutFloat(r, 14, p.SpeedOvrGnd);
  vPutFloat(r, 16, p.CourseOvrGnd);
  r[18] = p.NumberSatellites;
  vPutFloat(r, 19, p.AgeDifferential);
  r[21] = p.ReferenceStation;
  // Each satellite word takes two registers: word i goes to registers 22+2i and 23+2i, so word 11
  // lands at 44 and 45.
  for (int i = 0; i < 12; ++i) vPutU32(r, 22 + 2 * i, s_au32SatelliteInfo[i]);
  // Satellites go only when the other head asked for them (0x08), and then one tick in four
  // (Quarter 3). Other ticks send the 22 position registers.
  const bool all = (s_u16RemoteDataRequest & 0x08) && Quarter() == 3;
  vWrite(GW_REG_GPS_BLOCK, r, all ? GPS_ALL_REGISTERS : GPS_POSITION_REGISTERS,
         all ? GW_RSP_WRITE_GPS_ALL : GW_RSP_WRITE_GPS, 0);
}

// TRUE when a write of the block went out; FALSE when there was nothing to
// write (its send bits are then cleared). The bits the write carries are
// cleared as it goes and travel as its parameter: a change made while it is
// out sets its bit afresh and goes with the next write, and a failed write
// puts its bits back.
bool bSendBlock(int i) {
  // Block layout: 0 own cancel, 1-2 own setting, 3-4 value, 5-6 remote setting, 7 remote cancel.
  // The other head's request of the block opens the lower part and this head's request the upper
  // part, so the write is one contiguous range.
  const SENSOR_BLOCK& b = Block(i);
  U16& attn = *b.pu16Attn;
  const U16 R = s_u16RemoteDataRequest, L = s_u16LocalDataRequest;
  int start, end;
  if (R & b.q) {
    // Example: the other head asks for the block and only s1 is set, so the write starts at 1.
    // With neither k1 nor s1 it starts at the value, 3. Without the other head's request, start 5
    // skips the value.
    start = (attn & b.k1) ? 0 : (attn & b.s1) ? 1 : 3;
  } else {
    start = 5;
  }
  if (L & b.q) {
    // Example: this head asks for the block with s2 set, so the write ends at 6 with the remote
    // setting. With k2 it reaches 7. Otherwise it ends after the value at 4.
    end = (attn & b.k2) ? 7 : (attn & b.s2) ? 6 : 4;
  } else {
    end = 4;
  }
  // Neither head asks for the block (start 5, end 4): its pending sends can never go, so they are
  // dropped.
  if (end < start) {
    attn &= (U16)~SendBits(b);
    return false;
  }
  U16 r[8] = {};
  // The full image is always built; only registers start to end go out, so the unsent entries do
  // no harm.
  r[0] = (attn & b.k1) ? ALARM_MANUALLY_CANCELLED : 0;
  vPutFloat(r, 1, fFetch(b.ownSetting));
  // Depth sends the running average, not the raw IDEP reading.
  vPutFloat(r, 3, i == 0 ? s_fAvgDepth : fFetch(b.valueKey));
  vPutFloat(r, 5, fFetch(b.remoteSetting));
  r[7] = (attn & b.k2) ? ALARM_MANUALLY_CANCELLED : 0;
  U16 covered = 0;
  // Only bits whose registers fall inside the range are cleared. For example, with start 3 and end
  // 6, s2 is covered but a k1 set later waits for a write starting at 0.
  if (start <= 0) covered |= b.k1;
  if (start <= 1) covered |= b.s1;
  if (end >= 6) covered |= b.s2;
  if (end >= 7) covered |= b.k2;
  const U16 sent = (U16)(attn & covered);
  attn &= (U16)~sent;
  // The register base is offset by start and the data pointer likewise. The cleared bits ride as
  // the parameter so vRetrySensor and vSensorFailure can restore them.
  vWrite((U16)(b.u16Base + start), r + start, end - start + 1, b.u32WriteCode, sent);
  return true;
}

// The block's write; a block with nothing to write goes on as after a
// write.
void vSendRemoteBlock(int i) {
  // Keeps the sequence moving when a block has nothing to write, since no reply would arrive to
  // call vNextStep.
  if (!bSendBlock(i)) vNextStep(Block(i).u32WriteCode);
}
void T_GATEWAY_vSendRemoteDepth(void) { vSendRemoteBlock(0); }
void T_GATEWAY_vSendRemoteTemp(void) { vSendRemoteBlock(1); }
void T_GATEWAY_vSendRemoteAuxTemp(void) { vSendRemoteBlock(2); }

void vSendTemperatures(bool bWater) {
  const U16 R = s_u16RemoteDataRequest, L = s_u16LocalDataRequest;
  // Water temperature goes when the other head asks for it (0x20), or when this head asks and the
  // remote setting or remote cancel (0x0200, 0x0800) waits. bWater false, after the water write,
  // goes straight to the auxiliary check.
  if (bWater && ((R & 0x20) || ((L & 0x20) && (s_arRemoteTempAttn & 0x0A00)))) {
    T_GATEWAY_vSendRemoteTemp();
  } else if ((R & 0x40) || s_arRemoteTempAttn >= 0x1000) {
    T_GATEWAY_vSendRemoteAuxTemp();
  } else {
    T_GATEWAY_vRemoteAuxTempSent();
  }
}

void T_GATEWAY_vGpsSatelliteSent(void) {
  const U16 R = s_u16RemoteDataRequest, L = s_u16LocalDataRequest;
  // Depth is written on even ticks only, when the other head asks for it or when this head asks
  // and the remote setting or remote cancel (0x2000, 0x8000) waits.
  if (bEvenTick() && ((R & 0x10) || ((L & 0x10) && (s_arRemoteDepthAttn & 0xA000)))) {
    T_GATEWAY_vSendRemoteDepth();
  } else if (Quarter() != 0) {
    T_GATEWAY_vRemoteAuxTempSent();
  } else {
    vSendStep3();
  }
}

void vSendStep3(void) { vSendTemperatures(true); }

// The downrigger step on even ticks (the relay's); the receive sequence
// follows.
void T_GATEWAY_vRemoteAuxTempSent(void) {
  if (bEvenTick() && T_GATEWAY_bRelayWantsSend()) {
    T_GATEWAY_vDownriggerSendStep();
  } else {
    T_GATEWAY_vStartRemoteReceiveSequence();
  }
}

void vReadGps(void) {
  // Mirror of vSendGps: satellites are read when this head asks for them (0x08), one tick in four
  // (Quarter 2).
  const bool all = (s_u16LocalDataRequest & 0x08) && Quarter() == 2;
  vRead(GW_REG_GPS_BLOCK, all ? GPS_ALL_REGISTERS : GPS_POSITION_REGISTERS, all ? GW_RSP_READ_GPS_ALL : GW_RSP_READ_GPS,
        0);
}

bool bWanted(int i) {
  const SENSOR_BLOCK& b = Block(i);
  // A block is read when this head asks for its data or the other head has flagged a changed
  // setting or cancel in it.
  return (s_u16LocalDataRequest & b.q) || (*b.pu16Attn & ReceiveBits(b));
}

// The registers a read of the block takes for the receive bits f; FALSE
// when the block is skipped.
bool bReadRange(int i, U16 f, int* pnStart, int* pnEnd) {
  const SENSOR_BLOCK& b = Block(i);
  const U16 R = s_u16RemoteDataRequest, L = s_u16LocalDataRequest;
  int start = -1;
  // The own-side part (0-2) is read only when the other head asks for the block, because that head
  // fills it only then.
  if ((R & b.q) && (f & b.q1)) {
    start = 0;
  } else if ((R & b.q) && (f & b.r1)) {
    start = 1;
  } else if (L & b.q) {
    start = 3;
  }
  if (start < 0) return false;
  // Without this head's request, end 2 reads just the own cancel and own setting. A start of 3
  // then gives end < start, and the block is skipped.
  const int end = (L & b.q) ? ((f & b.q2) ? 7 : (f & b.r2) ? 6 : 4) : 2;
  *pnStart = start;
  *pnEnd = end;
  return end >= start;
}

// A read's parameter: the receive bits in the low half, the first and last
// register of the range asked for above them, so that the reply is taken
// at the registers it holds whatever changed while it was out.
U32 ReadParam(U16 f, int start, int end) { return (U32)f | (U32)start << 16 | (U32)end << 24; }
U16 ReadBits(U32 param) { return (U16)param; }
int ReadStart(U32 param) { return (int)(param >> 16 & 0xFF); }
int ReadEnd(U32 param) { return (int)(param >> 24 & 0xFF); }

bool bReadBlock(int i, U16 f) {
  int start, end;
  if (!bReadRange(i, f, &start, &end)) return false;
  const SENSOR_BLOCK& b = Block(i);
  vRead((U16)(b.u16Base + start), end - start + 1, b.u32ReadCode, ReadParam(f, start, end));
  return true;
}

// The block's read with its receive bits now set; a block skipped goes on
// with the next.
void vRecvRemoteBlock(int i) {
  const SENSOR_BLOCK& b = Block(i);
  // Only the receive bits already set travel with the read, so bits that arrive while it is out
  // are left for the next read.
  if (!bReadBlock(i, (U16)(*b.pu16Attn & ReceiveBits(b)))) vReceiveFrom(i + 1);
}
void T_GATEWAY_vRecvRemoteDepth(void) { vRecvRemoteBlock(0); }
void T_GATEWAY_vRecvRemoteTemp(void) { vRecvRemoteBlock(1); }
void T_GATEWAY_vRecvRemoteAuxTemp(void) { vRecvRemoteBlock(2); }

void vReceiveFrom(int nFirst) {
  // Indexed like g_aSensorBlocks, so vReceiveFrom(i + 1) continues with the block after i.
  static void (*const s_apfnRecv[3])(void) = {&T_GATEWAY_vRecvRemoteDepth, &T_GATEWAY_vRecvRemoteTemp,
                                               &T_GATEWAY_vRecvRemoteAuxTemp};
  for (int i = nFirst; i < 3; ++i) {
    if (bWanted(i)) {
      s_apfnRecv[i]();
      return;
    }
  }
  // No block wanted from nFirst on: the downrigger read or the attention poll follows.
  T_GATEWAY_vRemoteAuxTempRcvd();
}

void T_GATEWAY_vGpsSatelliteRcvd(void) {
  // Nothing to read: no data requested above the GPS bits (0xFFF0), no depth or temperature
  // receive bits, and no relay attention waiting.
  const bool nothing = (s_u16LocalDataRequest & 0xFFF0) == 0 && (s_arRemoteDepthAttn & 0x63) == 0 &&
                       (s_arRemoteTempAttn & 0x00FF) == 0 && !T_GATEWAY_bRelayPending();
  // Locked out or idle, the receive sequence ends with the attention poll. On even ticks the
  // sensor reads are skipped for the downrigger read, and on odd ticks they start at depth.
  if (s_bRemoteLockedOut || nothing) {
    T_GATEWAY_vSendAttnPoll();
  } else if (bEvenTick()) {
    T_GATEWAY_vRemoteAuxTempRcvd();
  } else {
    vReceiveFrom(0);
  }
}

// The downrigger read on even ticks (the relay's, ending with the attention
// poll); else the attention poll.
void T_GATEWAY_vRemoteAuxTempRcvd(void) {
  // Both the downrigger read step and the attention poll end the receive sequence; nothing in this
  // file follows them.
  if (bEvenTick() && T_GATEWAY_bRelayWantsRead()) {
    T_GATEWAY_vDownriggerReadStep();
  } else {
    T_GATEWAY_vSendAttnPoll();
  }
}

// ------------------------------------------------------------ received data
void vSettingFromOther(FOURCHARID key, U16 u16Echo, F32 f, DATA_TYPE type, DB_TEXT_RECORD text) {
  // The echo flag is set before the store so the change notice the store raises finds it already
  // set.
  F32 stored = 0.0f;
  // A value equal to the stored one causes no change notice: the echo bit
  // would stay set and swallow the user's next change.
  if (bFetchFloat(key, &stored) && stored == f) return;
  s_U16DatabaseFlags |= u16Echo;
  (void)H_DATABASE_bUpdateEverythingFloat(key, f, P_NORMAL, type, text, DB_NO_TIMEOUT);
}

// The reply holds the registers start to end of the request; the range
// decides what is taken, as the request asked for it.
void vProcessBlock(int i, U32 param, const U8* reply) {
  const SENSOR_BLOCK& b = Block(i);
  const U16 f = ReadBits(param);
  const int start = ReadStart(param), end = ReadEnd(param);
  // has(reg, n) is TRUE when registers reg to reg+n-1 all came back. Offsets into the reply are
  // reg - start, since the reply begins at register start.
  auto has = [&](int reg, int n) { return reg >= start && reg + n - 1 <= end; };
  F32 v = 0.0f;
  // A float that is not finite is logged and skipped, so the database keeps its previous value.
  auto flt = [&](int reg) { return has(reg, 2) && T_GATEWAY_bTakeFloat(reply, reg - start, b.pcName, &v); };
  auto u16 = [&](int reg) { return U_ACCESSORY_vExtractRegister(reply, reg - start); };
  // The reading is taken whenever registers 3-4 came back; the settings and cancels need their
  // receive bit as well, so a read made only for this head's own request does not overwrite
  // settings.
  if (flt(3)) (void)H_DATABASE_bUpdateEverythingFloat(b.readKey, v, P_NORMAL, b.type, b.valueText, DB_NO_TIMEOUT);
  if ((f & b.r2) && flt(5)) vSettingFromOther(b.remoteSetting, b.u16RemoteEcho, v, b.type, b.remoteText);
  if ((f & b.q2) && has(7, 1) && u16(7) == ALARM_MANUALLY_CANCELLED) vCancelRemote(i);
  if ((f & b.q1) && has(0, 1) && u16(0) == ALARM_MANUALLY_CANCELLED) vCancelOwn(i);
  if ((f & b.r1) && flt(1)) vSettingFromOther(b.ownSetting, b.u16OwnEcho, v, b.type, b.ownText);
}

// The receive bits read are cleared in the accessory and here; bits that
// arrived after the read was asked stay for the next read.
void vClearReceived(int i, U16 f) {
  const SENSOR_BLOCK& b = Block(i);
  if (f == 0) return;
  // The bits are written to the accessory's clear register (72 for depth, 71 for both
  // temperatures) and cleared locally without waiting for the reply.
  vWrite1(b.u16ClearRegister, f, b.u32ClearCode, 0);
  *b.pu16Attn &= (U16)~f;
}

// A block's reply with the receive bits its request carried.
void vProcessRemoteBlock(int i, U32 param, const U8* reply) {
  vProcessBlock(i, param, reply);
  // The receive bits are cleared only after the reply is taken. A failed read leaves them set, so
  // the block is read again on a later round.
  vClearReceived(i, ReadBits(param));
}
void T_GATEWAY_vProcessRemoteDepth(U32 param, const U8* reply) { vProcessRemoteBlock(0, param, reply); }
void T_GATEWAY_vProcessRemoteTemp(U32 param, const U8* reply) { vProcessRemoteBlock(1, param, reply); }
void T_GATEWAY_vProcessRemoteAuxTemp(U32 param, const U8* reply) { vProcessRemoteBlock(2, param, reply); }

U32 Priority(U32* pu32Source) {
  const U16 L = s_u16LocalDataRequest;
  // With none of the three GPS request bits set, the source stays 0 and the priority stays
  // P_UNOWNED.
  U32 source = 0, priority = P_UNOWNED;
  // Only the first bit set counts: attached GPS before remote external before remote internal.
  if (L & 0x01) {
    source = ID_GATEWAY_ATTACHED_GPS;
    priority = P_GATEWAY_ATTACHED_GPS;
  } else if (L & 0x02) {
    source = ID_REMOTE_EXTERNAL_GPS;
    priority = P_REMOTE_EXTERNAL_GPS;
  } else if (L & 0x04) {
    source = ID_REMOTE_INTERNAL_GPS;
    priority = P_REMOTE_INTERNAL_GPS;
  }
  // The source the user picked in SGPP outranks any other of the same kind by taking
  // P_SELECTED_GPS_OVERRIDE.
  if (source != 0 && ACC_u32Fetch(FCID("SGPP"), 0) == source) priority = P_SELECTED_GPS_OVERRIDE;
  *pu32Source = source;
  return priority;
}

// The first four characters of key form the database id, so every key string must have at least
// four.
void vU32(const char* key, U32 v, U32 prio, DATA_TYPE type = D_UNKNOWN) {
  (void)H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), v, prio, type, nullptr,
                                        GPS_TIMEOUT_S);
}
// The GPS block's float at register reg as key (not taken when it is no
// number).
void vFloat(const char* key, const U8* r, int reg, U32 prio, DATA_TYPE type) {
  F32 v = 0.0f;
  if (!T_GATEWAY_bTakeFloat(r, reg, key, &v)) return;
  (void)H_DATABASE_bUpdateEverythingFloat(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), v, prio, type, nullptr,
                                          GPS_TIMEOUT_S);
}

// The position part of the last GPS block taken from the other head.
U16 s_au16LastFix[GPS_POSITION_REGISTERS];
// Reads of that block since it was taken.
int s_nSameFixReads = 0;
constexpr int SAME_FIX_TRACED_READS = 4;

}  // namespace

void T_GATEWAY_vParseGpsPosition(const U8* r, bool bSatellites) {
  // Without a fix or a time the block is nothing to take: the other head's
  // registers before its first fix.
  static bool s_bNoFixTraced = false;
  // Register 2 is the fix type and registers 0-1 the time, as vSendGps lays them out; a zero in
  // either stands for no fix.
  if (U_ACCESSORY_vExtractRegister(r, 2) == 0 || U_ACCESSORY_vExtractRegister32(r, 0) == 0) {
    // Logged once per run of fix-less blocks; the first block with a fix re-arms it.
    if (!s_bNoFixTraced) log_me("GATEWAY: GPS block without a fix, not taken");
    s_bNoFixTraced = true;
    return;
  }
  // The flag resets here so the next loss of fix is logged again.
  s_bNoFixTraced = false;
  // The link keeps the other head's last block after its receiver fell
  // silent (and that head may go on writing it): the same fix read again is
  // not taken again, so that the position lapses with its time-out instead
  // of being shown as live for ever.
  U16 position[GPS_POSITION_REGISTERS];
  for (int i = 0; i < GPS_POSITION_REGISTERS; ++i) position[i] = U_ACCESSORY_vExtractRegister(r, i);
  // Only the position part is compared, so changed satellite words alone do not make a block count
  // as new.
  if (memcmp(position, s_au16LastFix, sizeof position) == 0) {
    // Traced once the block has stood for longer than a receiver's second.
    if (++s_nSameFixReads == SAME_FIX_TRACED_READS) {
      log_me("GATEWAY: GPS block of the other head unchanged, not taken again");
    }
    return;
  }
  // The block is recorded before its floats are checked, so a block rejected for a bad latitude or
  // longitude counts as the same fix when it comes back.
  memcpy(s_au16LastFix, position, sizeof position);
  s_nSameFixReads = 0;
  F32 lat = 0.0f, lon = 0.0f;
  if (!T_GATEWAY_bTakeFloat(r, 4, "GPS latitude", &lat) || !T_GATEWAY_bTakeFloat(r, 6, "GPS longitude", &lon)) return;
  U32 source = 0;
  // Every value of this block is stored with the same source and priority, so they lapse or get
  // outranked together.
  const U32 prio = Priority(&source);
  vU32("CGPS", source, prio);
  const U32 time = U_ACCESSORY_vExtractRegister32(r, 0);
  vU32("IDTM", time, prio, D_DATETIME);
  // The other head's GPS time also sets this head's system date.
  L_UTILS_vSetSysDate(time);
  POSITION_DEG pos;
  pos.dLat = lat;
  pos.dLon = lon;
  (void)T_NMEA_bUpdateLatLon(pos, time, prio);
  vU32("IPFI", U_ACCESSORY_vExtractRegister(r, 2), prio);
  vU32("IGSM", U_ACCESSORY_vExtractRegister(r, 3), prio);
  vFloat("IHDP", r, 8, prio, D_FLOAT);
  vFloat("IEPE", r, 10, prio, D_DISTANCE);
  vFloat("IALT", r, 12, prio, D_DEPTH);
  F32 knots = 0.0f, course = 0.0f;
  if (T_GATEWAY_bTakeFloat(r, 14, "ISOG", &knots)) {
    // The link carries speed in knots; the database holds it in internal units, and the heading
    // update gets the converted value.
    const F32 speed = (F32)dConvertToInternal(knots, D_SPEED, U_KNOTS);
    (void)H_DATABASE_bUpdateEverythingFloat(FCID("ISOG"), speed, prio, D_SPEED, nullptr, GPS_TIMEOUT_S);
    // Speed and heading are stored only when the speed is a number. A missing course still updates
    // the heading, with its valid flag FALSE.
    const bool courseTaken = T_GATEWAY_bTakeFloat(r, 16, "course", &course);
    const double delta = (double)course - 0.0001;
    // The course counts as valid unless it lies within 1.1920928955078125e-7 of 0.0001.
    const bool courseValid = courseTaken && (delta > 1.1920928955078125e-7 || delta < -1.1920928955078125e-7);
    (void)T_NMEA_fUpdateHeading(courseValid ? TRUE : FALSE, course, speed, prio);
  }
  vU32("ISAN", U_ACCESSORY_vExtractRegister(r, 18), prio);
  vFloat("IDGA", r, 19, prio, D_FLOAT);
  vU32("IDGS", U_ACCESSORY_vExtractRegister(r, 21), prio);
  // Position reads stop here, since only the 46-register read holds the satellite words.
  if (!bSatellites) return;
  static const char* const keys[12] = {"ISA1", "ISA2", "ISA3", "ISA4", "ISA5", "ISA6",
                                       "ISA7", "ISA8", "ISA9", "ISAA", "ISAB", "ISAC"};
  // Word i is taken from registers 22+2i and 23+2i, the layout vSendGps writes.
  for (int i = 0; i < 12; ++i) vU32(keys[i], U_ACCESSORY_vExtractRegister32(r, 22 + 2 * i), prio, D_SAT_DATA);
}

void T_GATEWAY_vProcessGpsPosition(const U8* r) { T_GATEWAY_vParseGpsPosition(r, false); }

void T_GATEWAY_vProcessGpsSatellite(const U8* r) { T_GATEWAY_vParseGpsPosition(r, true); }

// ------------------------------------------------------------ interface
void T_GATEWAY_vInitSensors(void) {
  // Resets every piece of shared state of the sensors and then the relay's, so the link starts
  // with no pending bits, no remembered fix and no GPS override.
  s_arRemoteDepthAttn = s_arRemoteTempAttn = 0;
  s_U16DatabaseFlags = 0;
  s_u32GPS_Override = 0;
  s_bLocalTemperature = s_bLocalAuxTemperature = s_bLocalDepth = false;
  s_bRemoteTempEnable = s_bRemoteAuxTempEnable = s_bRemoteDepthEnable = false;
  memset(&s_sRemoteGpsPosition, 0, sizeof s_sRemoteGpsPosition);
  memset(s_au32SatelliteInfo, 0, sizeof s_au32SatelliteInfo);
  memset(s_au16LastFix, 0, sizeof s_au16LastFix);
  s_nSameFixReads = 0;
  s_depth = ACC_DEPTH_AVERAGE();
  s_fAvgDepth = 0.0f;
  T_GATEWAY_vInitRelay();
}

// Keeps the low three bits of this head's data request in step with the chosen GPS source.
// bSendRequest decides whether a change is written to the other head at once; every call in this
// file passes false.
void T_GATEWAY_vCheckGpsOverride(bool bSendRequest) {
  const U16 old = s_u16LocalDataRequest;
  BOOLEAN valid = FALSE;
  U32 sgpp = 0;
  const bool have = H_DATABASE_bFetchU32(FCID("SGPP"), &sgpp, &valid) && valid;
  // The early return also skips checking s_u32GPS_Sources, so the choice changes only when SGPP
  // changes, or when SGPP is 0 or invalid.
  if (have && sgpp != 0 && sgpp == s_u32GPS_Override) return;
  U32 chosen = 0;
  if (have && sgpp != 0 && sgpp != ID_AUTO_SELECT) {
    chosen = sgpp;
  } else {
    // Auto-select takes the lowest-numbered source present, from ID_GATEWAY_ATTACHED_GPS up to
    // ID_REMOTE_INTERNAL_GPS.
    for (U32 id = ID_GATEWAY_ATTACHED_GPS; id <= ID_REMOTE_INTERNAL_GPS; ++id) {
      if (s_u32GPS_Sources & (1u << id)) {
        chosen = id;
        break;
      }
    }
  }
  U16 bits = 0;
  // This head's own receivers need nothing from the link, so they clear the override and the
  // request bits.
  if (chosen == 0 || chosen == ID_EXTERNAL_GPS || chosen == ID_INTERNAL_GPS) {
    s_u32GPS_Override = 0;
  } else {
    s_u32GPS_Override = chosen;
    bits = chosen == ID_REMOTE_EXTERNAL_GPS   ? 0x02
           : chosen == ID_REMOTE_INTERNAL_GPS ? 0x04
           : chosen == ID_GATEWAY_ATTACHED_GPS ? 0x01
                                               : 0;
  }
  // Only bits 0x01-0x04 are replaced; the other request bits are kept as they were.
  s_u16LocalDataRequest = (U16)((s_u16LocalDataRequest & ~0x07) | bits);
  if (bSendRequest && s_u16LocalDataRequest != old) vWriteDataRequest();
}

void T_GATEWAY_vProcessRemoteDataReq(U16 u16Request) {
  // c holds the bits that changed; an identical request is ignored, so a repeated request does not
  // set send bits again.
  const U16 c = (U16)(u16Request ^ s_u16RemoteDataRequest);
  if (c == 0) return;
  // The GPS is reconfigured only when the other head asks for one of this head's receivers (0x06)
  // and its satellite request (0x08) toggled.
  if ((u16Request & 0x06) && (c & 0x08)) T_NMEA_vConfigureGPS((u16Request & 0x08) ? DIAGNOSTIC_GPS_CARTOGRAPHY : -3);
  const U16 wanted = (U16)(c & u16Request);
  // A newly requested block gets its own-setting send bit, so this head's alarm setting is written
  // with its first data.
  if (wanted & 0x20) s_arRemoteTempAttn |= 0x0100;
  if (wanted & 0x40) s_arRemoteTempAttn |= 0x1000;
  if (wanted & 0x10) s_arRemoteDepthAttn |= 0x1000;
  T_GATEWAY_vRelayDataRequest(wanted);
  // Stored last, so the checks above compare against the previous request.
  s_u16RemoteDataRequest = u16Request;
}

void T_GATEWAY_vRemoteSensorsChanged(U16 u16Old, U16 u16New) {
  const U16 changed = (U16)(u16Old ^ u16New);
  // The other head's GPS.
  struct GPS {
    U16 bit;
    U32 source;
    GPS_SOURCE_ID id;
    FOURCHARID key;
  };
  // A GPS of the other head that appears is added to the sources; one that leaves is removed and
  // its key set to 0. Each change re-runs the GPS choice.
  for (const GPS& g : {GPS{GW_HOST_INTERNAL_GPS, ID_REMOTE_INTERNAL_GPS, ID_REMOTE_INTERNAL_GPS, FCID("GPSR")},
                       GPS{GW_HOST_EXTERNAL_GPS, ID_REMOTE_EXTERNAL_GPS, ID_REMOTE_EXTERNAL_GPS, FCID("GPSX")}}) {
    if (!(changed & g.bit)) continue;
    if (u16New & g.bit) {
      s_u32GPS_Sources |= 1u << g.source;
      T_NMEA_vGPSDetectedByID(g.id);
    } else {
      s_u32GPS_Sources &= ~(1u << g.source);
      (void)H_DATABASE_bUpdateValueU32(g.key, 0, P_NORMAL);
    }
    T_GATEWAY_vCheckGpsOverride(false);
  }
  // Its sensors: an item each in the Conjunx sub menu while it has them.
  struct SENSOR {
    U16 bit;
    int block;
    DB_TEXT_RECORD name;
    FOURCHARID key;
    bool* pbEnable;
  };
  for (const SENSOR& s : {SENSOR{GW_HOST_TEMPERATURE, 1, s_txtRemoteTemp, FCID("SRTE"), &s_bRemoteTempEnable},
                          SENSOR{GW_HOST_AUX_TEMPERATURE, 2, s_txtRemoteAuxTemp, FCID("SRXE"), &s_bRemoteAuxTempEnable},
                          SENSOR{GW_HOST_DEPTH, 0, s_txtRemoteDepth, FCID("SRDE"), &s_bRemoteDepthEnable}}) {
    // A sensor that appears gets a menu item, and data is requested only if the user enabled it;
    // one that leaves loses the item and the request.
    if (!(changed & s.bit)) continue;
    const U16 q = Block(s.block).q;
    if (u16New & s.bit) {
      (void)U_MENU_bRegisterSubMenuSelectorMenu(s.name, s_txtConjunx, nullptr, NO_PRIORITY, s.key, 2, s_offOn,
                                                s_offOnValues, M_BASIC);
      *s.pbEnable = bFetchFlag(s.key);
      if (*s.pbEnable) {
        vRemoteSensorFound(s.block, true);
        s_u16LocalDataRequest |= q;
      }
    } else {
      vRemoteSensorFound(s.block, false);
      (void)U_MENU_bUnregisterSubMenuItem(s_txtConjunx, s.name);
      s_u16LocalDataRequest &= (U16)~q;
    }
  }
  // The relay gets the same old and new status for the barometer and downrigger bits.
  T_GATEWAY_vRelayRemoteStatus(u16Old, u16New);
}

// Restarts the average; T_GATEWAY_vUpdateDepthAverage then takes means of the IDEP readings fed in
// since.
void T_GATEWAY_vInitDepthAverage(void) { s_depth.vStart(); }

// The result is ignored; s_fAvgDepth keeps its last value when no mean could be taken.
void T_GATEWAY_vUpdateDepthAverage(void) { (void)s_depth.bTakeMean(&s_fAvgDepth); }

F32 T_GATEWAY_fAverageDepth(void) { return s_fAvgDepth; }

void T_GATEWAY_vProcessTPAttn(U16 u16Temperature) {
  // Only the low byte, the receive bits, is kept. High-byte bits are cleared at once by writing
  // them back to register 71 and dropped locally.
  s_arRemoteTempAttn |= (U16)(u16Temperature & 0x00FF);
  if (u16Temperature & 0xFF00) {
    vWrite1(71, (U16)(u16Temperature & 0xFF00), GW_RSP_CLEAR_TEMPERATURE_ATTENTION, 0);
    s_arRemoteTempAttn &= (U16)~(u16Temperature & 0xFF00);
  }
}

void T_GATEWAY_vProcessDPAttn(U16 u16Depth) {
  // 0x0063 and 0xFF9C split the word between them: the four receive bits are kept and all other
  // bits are cleared through register 72.
  s_arRemoteDepthAttn |= (U16)(u16Depth & 0x0063);
  if (u16Depth & 0xFF9C) {
    vWrite1(72, (U16)(u16Depth & 0xFF9C), GW_RSP_CLEAR_DEPTH_ATTENTION, 0);
    s_arRemoteDepthAttn &= (U16)~(u16Depth & 0xFF9C);
  }
}

namespace {

void vRetrySensor(U32 code, U32 param) {
  switch (code) {
    case GW_RSP_WRITE_GPS:
    case GW_RSP_WRITE_GPS_ALL:
      // The retry rebuilds the block from the current record; without a fix by then, the sequence
      // simply goes on.
      vSendGps();
      return;
    case GW_RSP_READ_GPS:
    case GW_RSP_READ_GPS_ALL:
      vRead(GW_REG_GPS_BLOCK, code == GW_RSP_READ_GPS_ALL ? GPS_ALL_REGISTERS : GPS_POSITION_REGISTERS, code, 0);
      return;
    default:
      break;
  }
  for (int i = 0; i < 3; ++i) {
    if (code == Block(i).u32WriteCode) {
      *Block(i).pu16Attn |= (U16)param;  // the bits of the write sent again
      vSendRemoteBlock(i);
    }
    // A read retried with the same receive bits may now be skipped, as when the request changed;
    // the sequence then continues as after the read.
    if (code == Block(i).u32ReadCode && !bReadBlock(i, ReadBits(param))) vNextStep(code);
  }
}

// A write that failed for good leaves its bits for the next round.
void vSensorFailure(U32 code, U32 param, ACC_COMM_ERROR) {
  // Read failures restore nothing: their receive bits were never cleared.
  for (int i = 0; i < 3; ++i)
    if (code == Block(i).u32WriteCode) *Block(i).pu16Attn |= (U16)param;
}

// Set when a reply was processed, so T_GATEWAY_bHandleSensorReply can tell a finished request from
// one sent again.
bool s_bSensorReplyTaken = false;

void vSensorSuccess(U32 code, U32 param, const U8* r) {
  s_bSensorReplyTaken = true;
  switch (code) {
    case GW_RSP_READ_GPS:
    case GW_RSP_READ_GPS_ALL:
      if (code == GW_RSP_READ_GPS_ALL) {
        T_GATEWAY_vProcessGpsSatellite(r);
      } else {
        T_GATEWAY_vProcessGpsPosition(r);
      }
      return;
    default:
      break;
  }
  switch (code) {
    case GW_RSP_READ_DEPTH: T_GATEWAY_vProcessRemoteDepth(param, r); break;
    case GW_RSP_READ_TEMPERATURE: T_GATEWAY_vProcessRemoteTemp(param, r); break;
    case GW_RSP_READ_AUX_TEMPERATURE: T_GATEWAY_vProcessRemoteAuxTemp(param, r); break;
    default: break;
  }
}

// What follows a sensor request, good or failed.
void vNextStep(U32 code) {
  // Each case continues the sequence where the request left it, the same way whether the request
  // succeeded or failed for good. Example: after the depth read the temperature read is tried
  // next.
  switch (code) {
    case GW_RSP_WRITE_GPS:
    case GW_RSP_WRITE_GPS_ALL:
      T_GATEWAY_vGpsSatelliteSent();
      return;
    case GW_RSP_WRITE_DEPTH:
      // After a depth write, the temperatures follow only on Quarter 0, as in
      // T_GATEWAY_vGpsSatelliteSent.
      if (Quarter() == 0) {
        vSendStep3();
      } else {
        T_GATEWAY_vRemoteAuxTempSent();
      }
      return;
    case GW_RSP_WRITE_TEMPERATURE:
      vSendTemperatures(false);
      return;
    case GW_RSP_WRITE_AUX_TEMPERATURE:
      T_GATEWAY_vRemoteAuxTempSent();
      return;
    case GW_RSP_READ_GPS:
    case GW_RSP_READ_GPS_ALL:
      T_GATEWAY_vGpsSatelliteRcvd();
      return;
    case GW_RSP_READ_DEPTH:
      vReceiveFrom(1);
      return;
    case GW_RSP_READ_TEMPERATURE:
      vReceiveFrom(2);
      return;
    case GW_RSP_READ_AUX_TEMPERATURE:
      T_GATEWAY_vRemoteAuxTempRcvd();
      return;
    default:
      return;
  }
}

// The reply size the response check expects: the GPS sizes for GPS reads, end - start + 1 for a
// block read, and 0 for writes.
int nRegistersOfSensor(U32 code, U32 param) {
  switch (code) {
    case GW_RSP_READ_GPS:
      return GPS_POSITION_REGISTERS;
    case GW_RSP_READ_GPS_ALL:
      return GPS_ALL_REGISTERS;
    default:
      break;
  }
  for (int i = 0; i < 3; ++i)
    if (code == Block(i).u32ReadCode) return ReadEnd(param) - ReadStart(param) + 1;
  return 0;
}

// Retry count of the sensor request out, kept by T_GATEWAY_bHandleResponse.
U32 s_nSensorRetry = 0;

}  // namespace

bool T_GATEWAY_bHandleSensorReply(MSG_SEND_2_ACCESSORY* m) {
  const U32 code = m->private1, param = m->private2;
  // The codes are tested as two ranges, so every sensor code must lie between the bounds of its
  // range.
  const bool sensor = (code >= GW_RSP_WRITE_GPS && code <= GW_RSP_WRITE_AUX_TEMPERATURE) ||
                      (code >= GW_RSP_READ_GPS && code <= GW_RSP_READ_AUX_TEMPERATURE);
  // Not a sensor code: FALSE lets the caller try other handlers, such as the relay's.
  if (!sensor) return false;
  s_bSensorReplyTaken = false;
  // TRUE without the reply taken: sent again, its reply goes on.
  if (T_GATEWAY_bHandleResponse(m, &s_nSensorRetry, &vRetrySensor, &vSensorSuccess, &vSensorFailure,
                                nRegistersOfSensor(code, param)) &&
      !s_bSensorReplyTaken)
    return true;
  // Reached after a taken reply or a failure that is final, and only once per request.
  vNextStep(code);
  return true;
}

void T_GATEWAY_vHandleSensorKey(const MESSAGE_NEW_DATA* m) {
  // A key counts as on only when valid and non-zero.
  const bool b = m->bValid && m->dbValue.u32Val != 0;
  // When the echo flag is set, the change came from the other head: the flag is cleared and
  // nothing is sent. Otherwise the send bit is set if bSend.
  auto echoOr = [&](U16 u16Echo, U16* pu16Attn, U16 u16Bit, bool bSend) {
    if (s_U16DatabaseFlags & u16Echo) {
      s_U16DatabaseFlags &= (U16)~u16Echo;
    } else if (bSend) {
      *pu16Attn |= u16Bit;
    }
  };
  switch (m->FourCharId) {
    case FCID("GPSE"):
      vSetHostBits(GW_HOST_EXTERNAL_GPS, b);
      s_u32GPS_Sources = b ? (s_u32GPS_Sources | (1u << ID_EXTERNAL_GPS)) : (s_u32GPS_Sources & ~(1u << ID_EXTERNAL_GPS));
      T_GATEWAY_vCheckGpsOverride(false);
      break;
    case FCID("GPSI"):
      vSetHostBits(GW_HOST_INTERNAL_GPS, b);
      s_u32GPS_Sources = b ? (s_u32GPS_Sources | (1u << ID_INTERNAL_GPS)) : (s_u32GPS_Sources & ~(1u << ID_INTERNAL_GPS));
      T_GATEWAY_vCheckGpsOverride(false);
      break;
    case FCID("SGPP"):
      T_GATEWAY_vCheckGpsOverride(false);
      break;
    case FCID("YSDA"): echoOr(0x0100, &s_arRemoteDepthAttn, 0x1000, true); break;
    case FCID("CRDA"): echoOr(0x0200, &s_arRemoteDepthAttn, 0x2000, true); break;
    // The own temperature settings are sent only while the other head asks for that block; the
    // depth settings and both remote settings always are.
    case FCID("SATM"): echoOr(0x1000, &s_arRemoteTempAttn, 0x0100, (s_u16RemoteDataRequest & 0x20) != 0); break;
    case FCID("SRTM"): echoOr(0x4000, &s_arRemoteTempAttn, 0x0200, true); break;
    case FCID("SATX"): echoOr(0x2000, &s_arRemoteTempAttn, 0x1000, (s_u16RemoteDataRequest & 0x40) != 0); break;
    case FCID("SRTX"): echoOr(0x8000, &s_arRemoteTempAttn, 0x2000, true); break;
    case FCID("SSEN"):
      s_bLocalDepth = b;
      s_arDeviceChangeStatus |= GW_HOST_DEPTH;
      break;
    case FCID("IDEP"):
      // Each depth reading, valid or not, feeds the running average that the depth write sends.
      s_depth.vUpdate(m->bValid != FALSE, m->dbValue.fVal);
      break;
    case FCID("SRDE"):
    case FCID("SRTE"):
    case FCID("SRXE"): {
      const int block = m->FourCharId == FCID("SRDE") ? 0 : m->FourCharId == FCID("SRTE") ? 1 : 2;
      const U16 hostBit = block == 0 ? GW_HOST_DEPTH : block == 1 ? GW_HOST_TEMPERATURE : GW_HOST_AUX_TEMPERATURE;
      bool* enable = block == 0 ? &s_bRemoteDepthEnable : block == 1 ? &s_bRemoteTempEnable : &s_bRemoteAuxTempEnable;
      *enable = b;
      // Enabling takes effect only while the other head reports the sensor; otherwise only the
      // flag is kept, for T_GATEWAY_vRemoteSensorsChanged.
      if (b && (s_arRemoteHostStatus & hostBit)) {
        vRemoteSensorFound(block, true);
        s_u16LocalDataRequest |= Block(block).q;
      } else if (!b) {
        vRemoteSensorFound(block, false);
        s_u16LocalDataRequest &= (U16)~Block(block).q;
      }
      break;
    }
    default:
      T_GATEWAY_vHandleRelayKey(m);
      break;
  }
}

// Applies the presence changes recorded by the local data and SSEN. A bit is cleared before its
// change is applied, so a change that arrives meanwhile is handled next time.
void T_GATEWAY_vHandleDeviceChange(void) {
  struct CHANGE {
    U16 bit;
    const bool* pbPresent;
  };
  for (const CHANGE& c : {CHANGE{GW_HOST_AUX_TEMPERATURE, &s_bLocalAuxTemperature},
                          CHANGE{GW_HOST_TEMPERATURE, &s_bLocalTemperature}, CHANGE{GW_HOST_DEPTH, &s_bLocalDepth}}) {
    if (!(s_arDeviceChangeStatus & c.bit)) continue;
    s_arDeviceChangeStatus &= (U16)~c.bit;
    const U16 old = s_arLocalHostStatus;
    vSetHostBits(c.bit, *c.pbPresent);
    // A depth sensor that comes on line also queues this head's own depth setting for the other
    // head.
    if (c.bit == GW_HOST_DEPTH && *c.pbPresent) s_arRemoteDepthAttn |= 0x1000;
    // The host status is written only when a bit actually changed.
    if (s_arLocalHostStatus != old) vWriteHostStatus(GW_RSP_HOST_STATUS);
  }
  T_GATEWAY_vRelayDeviceChange();
}

void T_GATEWAY_vStartRemoteSendSequence(void) {
  // GPS goes only when the other head asks for one of this head's receivers (0x06); the
  // attached-GPS bit 0x01 alone does not send it.
  if ((s_u16RemoteDataRequest & 0x06) && bHaveFix()) {
    vSendGps();
  } else {
    T_GATEWAY_vGpsSatelliteSent();
  }
}

void T_GATEWAY_vStartRemoteReceiveSequence(void) {
  // No GPS is read in playback (CCST), or when this head asked for no GPS.
  if (ACC_u32Fetch(FCID("CCST"), 0) != STATE_PLAYBACK && (s_u16LocalDataRequest & 0x07)) {
    vReadGps();
  } else {
    T_GATEWAY_vGpsSatelliteRcvd();
  }
}

void T_GATEWAY_vHandleLocalData(const GATEWAY_DATA_MESSAGE* m) {
  // A record without data is dropped. The relay's records are taken first.
  if (m->gwdata == nullptr) return;
  if (T_GATEWAY_bHandleRelayLocalData(m)) return;
  const U8 v = *m->gwdata;
  if (m->datatype == GW_DP_Cancel_Depth_Alarm || m->datatype == GW_DP_Cancel_Remote_Depth_Alarm) {
    log_me("gateway: cancel of the %s depth alarm for the other head (kind %d, data %d)",
           m->datatype == GW_DP_Cancel_Depth_Alarm ? "local" : "remote", (int)m->datatype, (int)v);
  }
  // Presence changes are recorded even before the other head is found;
  // T_GATEWAY_vHandleDeviceChange applies them later.
  switch (m->datatype) {
    case GW_TP_Sensor_OnOffLine:
      s_bLocalTemperature = v != 0;
      s_arDeviceChangeStatus |= GW_HOST_TEMPERATURE;
      return;
    case GW_TP_Aux_Sensor_OnOffLine:
      s_bLocalAuxTemperature = v != 0;
      s_arDeviceChangeStatus |= GW_HOST_AUX_TEMPERATURE;
      return;
    case GW_DP_Sensor_OnOffLine:
      s_bLocalDepth = v != 0;
      s_arDeviceChangeStatus |= GW_HOST_DEPTH;
      return;
    default:
      break;
  }
  // Cancels and GPS records are dropped until the unit is found, so no stale bits wait for the
  // first write.
  if (!s_bUnitFound) return;
  switch (m->datatype) {
    case GW_TP_Cancel_Temp_Alarm: s_arRemoteTempAttn |= 0x0400; return;
    case GW_TP_Cancel_Aux_Temp_Alarm: s_arRemoteTempAttn |= 0x4000; return;
    case GW_TP_Cancel_Remote_Temp_Alarm: s_arRemoteTempAttn |= 0x0800; return;
    case GW_TP_Cancel_Remote_Aux_Temp_Alarm: s_arRemoteTempAttn |= 0x8000; return;
    case GW_DP_Cancel_Depth_Alarm:
      s_arRemoteDepthAttn |= 0x4000;
      return;
    case GW_DP_Cancel_Remote_Depth_Alarm:
      s_arRemoteDepthAttn |= 0x8000;
      return;
    default:
      break;
  }
  // GPS records: only while the other head is present and from a source it
  // asked for.
  if (!(s_arRemoteHostStatus & GW_HOST_PRESENT)) return;
  const U16 R = s_u16RemoteDataRequest;
  // Each receiver's records are taken only while the other head asks for that receiver.
  const bool asked = (m->datasrc == ID_EXTERNAL_GPS && (R & 0x02)) || (m->datasrc == ID_INTERNAL_GPS && (R & 0x04));
  if (!asked) return;
  GATEWAY_GPS_POSITION_DATA& p = s_sRemoteGpsPosition;
  switch (m->datatype) {
    case GW_GGA_Data: {
      decltype(GATEWAY_GPS_DATA::GGA_Data) g;
      // The record is copied out of the message bytes into a typed local before any field is read.
      memcpy(&g, m->gwdata, sizeof g);
      p.FixType = g.FixType;
      // GGA and RMC both set the position, so the record holds whichever of them arrived last.
      p.Latitude = g.Latitude;
      p.Longitude = g.Longitude;
      p.HDOP = g.HDOP;
      p.EPE = g.PositionError;
      p.Altitude = g.Altitude;
      p.NumberSatellites = g.NumberSatellites;
      p.AgeDifferential = g.AgeDifferential;
      p.ReferenceStation = g.ReferenceStation;
      break;
    }
    case GW_GSA_Data: {
      decltype(GATEWAY_GPS_DATA::GSA_Data) g;
      memcpy(&g, m->gwdata, sizeof g);
      p.GpsMode = g.SolutionMode;
      break;
    }
    case GW_GSV_Data:
      // Satellite words are kept only while the other head asks for them (0x08).
      if (R & 0x08) {
        decltype(GATEWAY_GPS_DATA::GSV_Data) g;
        memcpy(&g, m->gwdata, sizeof g);
        memcpy(s_au32SatelliteInfo, g.SatelliteInfo, sizeof s_au32SatelliteInfo);
      }
      break;
    case GW_RMC_Data: {
      decltype(GATEWAY_GPS_DATA::RMC_Data) g;
      memcpy(&g, m->gwdata, sizeof g);
      p.Time = g.Time;
      p.Latitude = g.Latitude;
      p.Longitude = g.Longitude;
      p.SpeedOvrGnd = g.SpeedOvrGnd;
      p.CourseOvrGnd = g.CourseOvrGnd;
      break;
    }
    default:
      break;
  }
}

// The float's IEEE bits go high word first: 1.0f, bits 0x3F800000, gives r[0] = 0x3F80 and r[1] =
// 0x0000.
void T_GATEWAY_vPutFloat(U16* r, F32 f) {
  U32 bits;
  memcpy(&bits, &f, sizeof bits);
  r[0] = (U16)(bits >> 16);
  r[1] = (U16)bits;
}

bool T_GATEWAY_bTakeFloat(const U8* pu8Reply, int nRegister, const char* pcWhat, F32* pf) {
  const F32 f = U_ACCESSORY_vExtractRegisterFloat(pu8Reply, nRegister);
  // NaN and infinities are refused with a log naming pcWhat, and *pf is left unchanged.
  if (!std::isfinite(f)) {
    log_me("GATEWAY: %s from the link is not a number, not taken", pcWhat);
    return false;
  }
  *pf = f;
  return true;
}

}  // namespace gateway
