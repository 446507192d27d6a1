// The antenna's command builders and senders (see u_radar_server.h).
#include "source/radar/u_radar_server.h"

#include <string.h>

#include "source/common/db_types.h"
#include "source/core/h_database.h"
#include "source/core/t_gmsg.h"
#include "source/lsvc/lsvc.h"
#include "source/netif/netif.h"
#include "source/radar/radar_types.h"

// Range index to nautical miles. Index 0 is the shortest range and index 16 (48 NM) the longest.
const F32 s_RadarRangeInNMTable[RADAR_RANGE_COUNT] = {0.125f, 0.25f, 0.5f, 0.75f, 1.0f, 1.5f, 2.0f, 3.0f, 4.0f,
                                                      6.0f,   8.0f,  12.0f, 16.0f, 24.0f, 32.0f, 36.0f, 48.0f};
// The operational range in metres for each range index: the nautical miles times 1852 with the
// fraction dropped. For example, 0.125 NM gives 231.5, sent as 231.
const U32 s_aOpRangeValues[RADAR_RANGE_COUNT] = {231,   463,   926,   1389,  1852,  2778,  3704,  5556, 7408,
                                                 11112, 14816, 22224, 29632, 44448, 59264, 66672, 88896};

namespace {

// The single frame buffer that every builder overwrites. A frame is the lead byte, the command
// byte, the parameters, 0x0D and a trailing 0 that the length does not count. A frame must be sent
// before the next build, or it is lost.
U8 s_sOutMsg[RADAR_COMMAND_BUFFER];
// Length of the last built frame. 0 means there is nothing to send, and
// U_RADAR_SERVER_bSendMessageToRadar then refuses.
U32 s_u32MsgLength = 0;

constexpr U8 CMD = '&';
constexpr U8 REQ = '$';
constexpr U8 ACK = '#';
constexpr U8 ON = 0x11;

// Default transport: a UDP broadcast to 0xFFFFFFFF on the antenna port. It refuses an empty frame
// and any send before the Ethernet address is ready.
BOOLEAN s_bSendBroadcast(const U8* data, U32 length) {
  if (length == 0 || !T_ETHERNET_bIsAddressReady()) return FALSE;
  GMSG_ADDRESS dst;
  GMSG_vMakeSocketAddress(&dst, 0xFFFFFFFFu, RADAR_ANTENNA_PORT);
  return U_GMSG_bSendUdpMsgNoReply(M_RADAR_SERVER, &dst, GMSG_ID_RADAR_RECEIVE_DATA, nullptr, data, 0, length);
}
// Replaced through U_RADAR_SERVER_vSetTransport. Passing null there restores the broadcast.
RADAR_SEND_FP s_pfSend = &s_bSendBroadcast;
// Checked in s_bSend only while the default broadcast is the transport.
bool s_bLinkOpen = false;

// Builds the frame in s_sOutMsg and returns its length, 3 plus the parameter count. For example,
// s_n2(CMD, 0x10, 0x0123) gives '&', 0x10, 0x01, 0x23, 0x0D with length 5. The zero after 0x0D is
// written but not counted.
U32 s_nFrame(U8 lead, U8 cmd, const U8* param, U32 count) {
  s_sOutMsg[0] = lead;
  s_sOutMsg[1] = cmd;
  memcpy(&s_sOutMsg[2], param, count);
  s_sOutMsg[2 + count] = 0x0D;
  s_sOutMsg[3 + count] = 0;
  s_u32MsgLength = 3 + count;
  return s_u32MsgLength;
}
// Only the low byte of value is sent, so 0x1FF goes out as 0xFF.
U32 s_n1(U8 lead, U8 cmd, U32 value) {
  const U8 p = (U8)value;
  return s_nFrame(lead, cmd, &p, 1);
}
// Sends a big-endian 16-bit value, high byte first. Bits above 16 are dropped.
U32 s_n2(U8 lead, U8 cmd, U32 value) {
  const U8 p[2] = {(U8)(value >> 8), (U8)value};
  return s_nFrame(lead, cmd, p, 2);
}

// Sends what the builder made; a refused parameter (length 0) sends nothing
// and is traced like any failed send.
BOOLEAN s_bSend(U32 length, const char* name) {
  // Clearing the length stops a later U_RADAR_SERVER_bSendMessageToRadar from resending the
  // previous frame still held in the buffer.
  if (length == 0) s_u32MsgLength = 0;
  // With the broadcast transport and the link closed, the send is skipped silently, with no trace.
  if (s_pfSend == &s_bSendBroadcast && !s_bLinkOpen) return FALSE;
  // A zero length short-circuits, so the transport is never called for a refused parameter.
  const BOOLEAN sent = length != 0 && U_RADAR_SERVER_bSendMessageToRadar();
  if (!sent) log_me("%s UDP Send failed", name);
  return sent;
}

}  // namespace

const U8* U_RADAR_SERVER_pu8Buffer(void) { return s_sOutMsg; }
U32 U_RADAR_SERVER_u32Length(void) { return s_u32MsgLength; }
// A null pointer falls back to the broadcast, so s_pfSend is never null.
void U_RADAR_SERVER_vSetTransport(RADAR_SEND_FP pfSend) { s_pfSend = pfSend ? pfSend : &s_bSendBroadcast; }
void U_RADAR_SERVER_vSetLinkOpen(BOOLEAN bOpen) { s_bLinkOpen = bOpen != FALSE; }
// Sends whatever is in the buffer, so it depends on a builder having run just before.
BOOLEAN U_RADAR_SERVER_bSendMessageToRadar(void) {
  if (s_u32MsgLength == 0) return FALSE;
  return s_pfSend(s_sOutMsg, s_u32MsgLength);
}

// ---------------------------------------------------------------- conversions
F32 U_RADAR_fConvertIdxToRange(U32 u32Index) {
  // An index past the table is clamped to the last entry, so 99 gives 48 NM.
  return s_RadarRangeInNMTable[u32Index < RADAR_RANGE_COUNT ? u32Index : RADAR_RANGE_COUNT - 1];
}
U32 U_RADAR_SERVER_u32ConvertRangeToIdx(F32 fNauticalMiles) {
  // The match is exact, so only values taken from the table are found; 1.25 gives
  // RADAR_RANGE_INDEX_NONE. The last entry is tested separately below and gives the same index 16.
  for (U32 i = 0; i < RADAR_RANGE_COUNT - 1; ++i) {
    if (s_RadarRangeInNMTable[i] == fNauticalMiles) return i;
  }
  return fNauticalMiles == 48.0f ? 16 : RADAR_RANGE_INDEX_NONE;
}
// Highest range index allowed for a model code: 10 gives 16 (48 NM), 14 gives 15 (36 NM), and any
// other code gives 13 (24 NM).
U32 U_RADAR_u32MaxOperationalRange(U32 u32ModelCode) {
  if (u32ModelCode == 10) return 16;
  if (u32ModelCode == 14) return 15;
  return 13;
}
U32 U_RADAR_u32ParkSteps(F32 fDegrees) {
  // 1024 steps per turn divided by 360 degrees. For example, 90 degrees gives 256 steps; fractions
  // are truncated, and zero or negative angles give 0.
  const F32 steps = fDegrees * 2.8444445f;
  return steps <= 0.0f ? 0u : (U32)steps;
}
void U_RADAR_SERVER_vSectorFromReport(const U8* p, U32 hla, U32* pu32Start, U32* pu32End) {
  // The report's big-endian words at bytes 2-3 and 4-5 are shifted by twice the heading adjustment
  // and by -2048, then masked to 0..1023. For example, a raw 100 with hla 10 gives -1928, masked
  // to 120.
  const S32 start = (S32)((U32)p[2] << 8 | p[3]) + 2 * (S32)hla - 2048;
  const S32 end = (S32)((U32)p[4] << 8 | p[5]) + 2 * (S32)hla - 2048;
  *pu32Start = (U32)start & 0x3FFu;
  *pu32End = (U32)end & 0x3FFu;
}

// Fails on a null or short packet, on a stated size larger than the packet or the data buffer, and
// on a sweeps-per-turn of 0 or above 4096. Each failure is logged with who.
BOOLEAN U_RADAR_bReadSweepHead(const U8* d, U32 length, RADAR_SWEEP_INFO* info, const char* who) {
  if (d == nullptr || length < RADAR_SWEEP_HEAD) {
    log_me("%s: sweep packet of %u bytes has no whole head, dropped", who, (unsigned)length);
    return FALSE;
  }
  info->u32Count = d[RADAR_SWEEP_COUNT];
  // The head's 16-bit fields are little-endian.
  info->u32Samples = (U32)d[RADAR_SWEEP_SAMPLES] | (U32)d[RADAR_SWEEP_SAMPLES + 1] << 8;
  info->u32PerRevolution = (U32)d[RADAR_SWEEP_PER_REV] | (U32)d[RADAR_SWEEP_PER_REV + 1] << 8;
  info->u32Position = (U32)d[RADAR_SWEEP_POSITION] | (U32)d[RADAR_SWEEP_POSITION + 1] << 8;
  // Two 4-bit samples per byte. For example, 4 sweeps of 512 samples need 4*256 bytes plus the
  // head.
  info->u32Useful = info->u32Count * (info->u32Samples >> 1) + RADAR_SWEEP_HEAD;
  if (info->u32Useful > length || info->u32Useful > RADAR_DATA_BYTES) {
    log_me("%s: sweep packet states %u bytes, %u received, dropped", who, (unsigned)info->u32Useful,
           (unsigned)length);
    return FALSE;
  }
  if (info->u32PerRevolution == 0 || info->u32PerRevolution > 4096) {
    log_me("%s: sweep packet of %u sweeps a turn, dropped", who, (unsigned)info->u32PerRevolution);
    return FALSE;
  }
  return TRUE;
}

// bFactory writes at P_NORMAL, otherwise at P_DEFAULT_SETTING. gain and stc must each hold
// RADAR_RANGE_COUNT entries. The database results are ignored, so a failed write leaves the old
// value.
void U_RADAR_vWriteDefaultSettings(BOOLEAN bFactory, const U32* gain, const U32* stc) {
  const U32 p = bFactory ? P_NORMAL : P_DEFAULT_SETTING;
  auto u = [p](const char(&key)[5], U32 v) {
    (void)H_DATABASE_bUpdateEverythingU32(FCID(key), v, p, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  };
  auto f = [p](const char(&key)[5], F32 v) {
    (void)H_DATABASE_bUpdateEverythingFloat(FCID(key), v, p, D_FLOAT, nullptr, DB_NO_TIMEOUT);
  };
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("CRXM"), FALSE, p, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("CRXT"), FALSE, p, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  u("SRTR", 30);
  u("SRTP", 30);
  u("SRTD", 166);
  u("SRMB", 221);
  u("CRGN", 128);
  u("SRHA", 0);
  u("CRAT", 0);
  u("CRMT", 0);
  u("SRCT", 0);
  u("SRFT", 0);
  u("SRSB", 0);
  u("SRSE", 0);
  f("SRPP", 0.0f);
  u("SRIR", 0);
  u("CRSC", 128);
  u("SRFC", 0);
  // 0.125 NM is the range of index 0, which matches the SRRI written next.
  f("CRRG", 0.125f);
  u("SRRI", 0);
  u("SRMC", 0);
  // One gain key and one STC key per range index, named through U_RADAR_u32TableKey.
  for (U32 i = 0; i < RADAR_RANGE_COUNT; ++i) {
    (void)H_DATABASE_bUpdateEverythingU32(U_RADAR_u32TableKey('G', i), gain[i], p, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    (void)H_DATABASE_bUpdateEverythingU32(U_RADAR_u32TableKey('S', i), stc[i], p, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  }
  u("IRDR", 0);
}

// Copies the bits without converting the value, so 1.0f gives 0x3F800000. U_RADAR_fFromBits
// reverses it.
U32 U_RADAR_u32FloatBits(F32 f) {
  U32 bits = 0;
  memcpy(&bits, &f, sizeof bits);
  return bits;
}
F32 U_RADAR_fFromBits(U32 bits) {
  F32 f = 0.0f;
  memcpy(&f, &bits, sizeof f);
  return f;
}
void U_RADAR_vKeyText(FOURCHARID key, char (&name)[5]) {
  // Takes the key's bytes lowest first. Any byte outside printable ASCII becomes '?', so the
  // result is always a printable 4-character string.
  for (U32 i = 0; i < 4; ++i) {
    const char c = (char)(key >> (8 * i));
    name[i] = c >= 0x20 && c <= 0x7E ? c : '?';
  }
  name[4] = 0;
}
U32 U_RADAR_u32Fetch(const char (&key)[5], U32 fallback) {
  U32 v = fallback;
  // The fallback is returned whenever the fetch fails, even if the fetch changed v.
  return H_DATABASE_bFetchU32(FCID(key), &v) ? v : fallback;
}
F32 U_RADAR_fFetch(const char (&key)[5], F32 fallback) {
  F32 v = fallback;
  return H_DATABASE_bFetchFloat(FCID(key), &v) ? v : fallback;
}

// l's gain and STC tables must be initialised by the caller. A key that cannot be fetched keeps
// the entry already in l.
void U_RADAR_vReadLocalSettings(RADAR_LOCAL_SETTINGS* l) {
  l->u32RangeIndex = U_RADAR_u32Fetch("SRRI", 0);
  // An out-of-range stored index falls back to 0, so the table lookups below stay in bounds.
  if (l->u32RangeIndex >= RADAR_RANGE_COUNT) l->u32RangeIndex = 0;
  l->u32ModelCode = U_RADAR_u32Fetch("SRMC", 0);
  for (U32 i = 0; i < RADAR_RANGE_COUNT; ++i) {
    U32 v = l->au32GainTable[i];
    if (H_DATABASE_bFetchU32(U_RADAR_u32TableKey('G', i), &v)) l->au32GainTable[i] = v;
    v = l->au32STCTable[i];
    if (H_DATABASE_bFetchU32(U_RADAR_u32TableKey('S', i), &v)) l->au32STCTable[i] = v;
  }
  l->u32TransmitPeriod = U_RADAR_u32Fetch("SRTR", 30);
  l->u32StandbyPeriod = U_RADAR_u32Fetch("SRTP", 30);
  l->u32TriggerDelay = U_RADAR_u32Fetch("SRTD", 166);
  l->u32MainBang = U_RADAR_u32Fetch("SRMB", 221);
  // Heading adjustment and sector ends are kept to one turn, 0..1023.
  l->u32HeadingAdjust = U_RADAR_u32Fetch("SRHA", 0) & 0x3FFu;
  l->u32CoarseTune = U_RADAR_u32Fetch("SRCT", 0);
  l->u32FineTune = U_RADAR_u32Fetch("SRFT", 0);
  l->u32AutoTune = U_RADAR_u32Fetch("CRAT", 0);
  l->u32ManualTune = U_RADAR_u32Fetch("CRMT", 0);
  l->u32SectorStart = U_RADAR_u32Fetch("SRSB", 0) & 0x3FFu;
  l->u32SectorEnd = U_RADAR_u32Fetch("SRSE", 0) & 0x3FFu;
  l->fParkDegrees = U_RADAR_fFetch("SRPP", 0.0f);
  l->u32InterferenceRejection = U_RADAR_u32Fetch("SRIR", 0);
  l->u32FTC = U_RADAR_u32Fetch("SRFC", 0);
  l->fRange = U_RADAR_fConvertIdxToRange(l->u32RangeIndex);
  // The current gain and STC follow the range index's table entries, and the database is brought
  // in line with them.
  l->u32Gain = l->au32GainTable[l->u32RangeIndex];
  l->u32STC = l->au32STCTable[l->u32RangeIndex];
  (void)H_DATABASE_bUpdateValueFloat(FCID("CRRG"), l->fRange, P_NORMAL);
  (void)H_DATABASE_bUpdateValueU32(FCID("CRGN"), l->u32Gain, P_NORMAL);
  (void)H_DATABASE_bUpdateValueU32(FCID("CRSC"), l->u32STC, P_NORMAL);
  l->u32ParkSteps = U_RADAR_u32ParkSteps(l->fParkDegrees);
  l->u32MaxRangeIndex = U_RADAR_u32MaxOperationalRange(l->u32ModelCode);
}

// ---------------------------------------------------------------- builders
U32 U_RADAR_SERVER_nBearing(U32 v) { return s_n2(CMD, 0x10, v); }
// Accepts ids 0..2 and up to 18 bits of metres; bits 16-17 go into the command byte. For example,
// 88896 m (0x15B40) gives command 0x21 and parameter 0x5B40. Anything out of range returns 0, so
// nothing is sent.
U32 U_RADAR_SERVER_nOperationRange(U32 id, U32 metres) {
  if (id > 2 || metres > 0x3FFFFu) return 0;
  return s_n2(CMD, (U8)(0x20 + 4 * id + ((metres >> 16) & 3)), metres & 0xFFFF);
}
U32 U_RADAR_SERVER_nHeadingLineAdjustment(U32 v) { return s_n2(CMD, 0x30, v); }
U32 U_RADAR_SERVER_nManualTuning(U32 v) { return s_n1(REQ, 0x41, v); }
U32 U_RADAR_SERVER_nAutoTuneDoneResp(U32 echo) { return s_n1(ACK, 0x41, echo); }
U32 U_RADAR_SERVER_nTriggerDelay(U32 v) { return s_n1(CMD, 0x44, v); }
U32 U_RADAR_SERVER_nEXPOnOff(BOOLEAN on) { return s_n1(CMD, 0x45, on ? ON : 0); }
// 136 is 8*0x11, the highest value U_RADAR_SERVER_vOnSetFTC produces.
U32 U_RADAR_SERVER_nFTCAdjustment(U32 v) { return v > 136 ? 0 : s_n1(CMD, 0x46, v); }
U32 U_RADAR_SERVER_nGainAdjustment(U32 v) { return v > 255 ? 0 : s_n1(REQ, 0x47, v); }
U32 U_RADAR_SERVER_nInterferenceRejection(U32 v) { return s_n1(CMD, 0x49, v); }
U32 U_RADAR_SERVER_nAutoTuning(void) { return s_n1(CMD, 0x4D, 0); }
U32 U_RADAR_SERVER_nSerialNumber(void) { return s_n1(REQ, 0x4E, ON); }
U32 U_RADAR_SERVER_nDirectionMode(U32 v) { return s_n1(CMD, 0x52, v); }
U32 U_RADAR_SERVER_nSTCAdjustment(U32 v) { return v > 255 ? 0 : s_n1(REQ, 0x53, v); }
U32 U_RADAR_SERVER_nFineTuning(U32 v) { return v > 255 ? 0 : s_n1(REQ, 0x54, v); }
U32 U_RADAR_SERVER_nCoarseTuning(U32 v) { return v > 255 ? 0 : s_n1(REQ, 0x55, v); }
U32 U_RADAR_SERVER_nUnknown3(U32 v) { return s_n2(CMD, 0x58, v); }
U32 U_RADAR_SERVER_nUnknown4(U32 v) { return s_n2(CMD, 0x59, v); }
U32 U_RADAR_SERVER_nDefaultUnknown_62(void) { return s_n1(CMD, 0x62, 0); }
U32 U_RADAR_SERVER_nUnknown5(U32 v) { return s_n1(REQ, 0x63, v); }
U32 U_RADAR_SERVER_nAutoGain(BOOLEAN on) { return s_n1(REQ, 0x67, on ? ON : 0); }
// Only 0, 0x11 and 0x22 are accepted; any other value returns 0.
U32 U_RADAR_SERVER_nTransferMode(U32 v) { return (v == 0 || v == 0x11 || v == 0x22) ? s_n1(CMD, 0x69, v) : 0; }
U32 U_RADAR_SERVER_nTrailSetting(U32 v) { return s_n1(CMD, 0x73, v); }
U32 U_RADAR_SERVER_nRadarImageSizeX(U32 v) { return (v == 240 || v == 480) ? s_n2(CMD, 0x78, v) : 0; }
U32 U_RADAR_SERVER_nRadarImageSizeY(U32 v) { return (v == 240 || v == 480) ? s_n2(CMD, 0x79, v) : 0; }
U32 U_RADAR_SERVER_nAutoSTC_FTC(BOOLEAN on) { return s_n1(REQ, 0x80, on ? ON : 0); }
U32 U_RADAR_SERVER_nAutoGainPreset(U32 v) { return v > 50 ? 0 : s_n1(CMD, 0x81, v); }
U32 U_RADAR_SERVER_nAutoSTCPreset(U32 v) { return v > 50 ? 0 : s_n1(CMD, 0x83, v); }
U32 U_RADAR_SERVER_nManualSTCPreset(U32 v) { return s_n1(CMD, 0x84, v); }
U32 U_RADAR_SERVER_nMainBangSuppression(U32 v) { return s_n1(CMD, 0x86, v); }
U32 U_RADAR_SERVER_nSTCCurvePreset(U32 v) { return v > 8 ? 0 : s_n1(CMD, 0x88, v); }
U32 U_RADAR_SERVER_nDefaultUnknown_9b(void) { return s_n2(CMD, 0x9B, 0); }
// Both ends are sent as big-endian 16-bit values, with no masking here.
U32 U_RADAR_SERVER_nSectorTransmissionOff(U32 start, U32 end) {
  const U8 p[4] = {(U8)(start >> 8), (U8)start, (U8)(end >> 8), (U8)end};
  return s_nFrame(CMD, 0x9C, p, 4);
}
U32 U_RADAR_SERVER_nSweepResolution(U32 v) { return (v == 256 || v == 512 || v == 1024) ? s_n2(CMD, 0xA0, v) : 0; }
U32 U_RADAR_SERVER_nSweepsPerRotation(U32 v) {
  return (v == 1024 || v == 2048 || v == 4096) ? s_n2(CMD, 0xA1, v) : 0;
}
U32 U_RADAR_SERVER_nVideoLevel(U32 v) { return (v == 2 || v == 4) ? s_n1(CMD, 0xA2, v) : 0; }
U32 U_RADAR_SERVER_nSweepsPerPacket(U32 v) { return (v == 2 || v == 4 || v == 8) ? s_n1(CMD, 0xA3, v) : 0; }
U32 U_RADAR_SERVER_nPulseWidth(U32 v) { return v > 1 ? 0 : s_n1(CMD, 0xA4, v); }
U32 U_RADAR_SERVER_nAntennaRotationSpeed(U32 v) { return v > 1 ? 0 : s_n1(CMD, 0xA5, v); }
U32 U_RADAR_SERVER_nParkPosition(U32 steps) { return s_n2(CMD, 0xAA, steps); }
U32 U_RADAR_SERVER_nDemoMode(U32 v) { return s_n1(CMD, 0xAC, v); }
U32 U_RADAR_SERVER_nUnknown1(U32 v) { return s_n1(CMD, 0xB8, v); }
// The four bytes go out in the order given.
U32 U_RADAR_SERVER_nSubnetMaskSetting(U8 a, U8 b, U8 c, U8 d) {
  const U8 p[4] = {a, b, c, d};
  return s_nFrame(CMD, 0xFE, p, 4);
}
U32 U_RADAR_SERVER_nBroadcastSetting(BOOLEAN on) { return s_n1(CMD, 0xFF, on ? ON : 0); }

// ---------------------------------------------------------------- senders
void U_RADAR_SERVER_vOnBearing(void) { (void)s_bSend(U_RADAR_SERVER_nBearing(0), "vOnBearing"); }
void U_RADAR_SERVER_vOnSetOpRange(U32 index) {
  // An index outside the table sends nothing and is traced as a failed send.
  const U32 length = index < RADAR_RANGE_COUNT ? U_RADAR_SERVER_nOperationRange(0, s_aOpRangeValues[index]) : 0;
  (void)s_bSend(length, "vOnSetOpRange");
}
void U_RADAR_SERVER_vOnHeadingLineAdjustment(U32 v) {
  (void)s_bSend(U_RADAR_SERVER_nHeadingLineAdjustment(v), "vOnHeadingLineAdjustment");
}
void U_RADAR_SERVER_vManualTuneStart(void) { (void)s_bSend(U_RADAR_SERVER_nManualTuning(0x00), "vManualTuneStart"); }
void U_RADAR_SERVER_vOnManualTuneEnd(void) { (void)s_bSend(U_RADAR_SERVER_nManualTuning(0x22), "vOnManualTuneEnd"); }
void U_RADAR_SERVER_vAutoTuneDone(U32 echo) { (void)s_bSend(U_RADAR_SERVER_nAutoTuneDoneResp(echo), "vAutoTuneDone"); }
void U_RADAR_SERVER_vOnTriggerDelay(U32 v) { (void)s_bSend(U_RADAR_SERVER_nTriggerDelay(v), "vOnTriggerDelay"); }
void U_RADAR_SERVER_vOnEXPOnOff(void) { (void)s_bSend(U_RADAR_SERVER_nEXPOnOff(FALSE), "vOnEXPOnOff"); }
void U_RADAR_SERVER_vOnSetFTC(U32 level) {
  (void)s_bSend(U_RADAR_SERVER_nFTCAdjustment(level >= 1 && level <= 8 ? level * 0x11 : 0), "vOnSetFTC");
}
void U_RADAR_SERVER_vOnSetGain(U32 gain) { (void)s_bSend(U_RADAR_SERVER_nGainAdjustment(gain), "vOnSetGain"); }
void U_RADAR_SERVER_vOnSetIR(U32 v) { (void)s_bSend(U_RADAR_SERVER_nInterferenceRejection(v), "vOnSetIR"); }
BOOLEAN U_RADAR_SERVER_bAutoTuneStart(void) { return s_bSend(U_RADAR_SERVER_nAutoTuning(), "Auto Tune Start"); }
void U_RADAR_SERVER_vOnDirectionMode(void) { (void)s_bSend(U_RADAR_SERVER_nDirectionMode(0x48), "vOnDirectionMode"); }
void U_RADAR_SERVER_vOnSetSTC(U32 v) { (void)s_bSend(U_RADAR_SERVER_nSTCAdjustment(v), "vOnSetSTC"); }
void U_RADAR_SERVER_vOnFineTuneSet(U32 v) { (void)s_bSend(U_RADAR_SERVER_nFineTuning(v), "vOnFineTuneSet"); }
void U_RADAR_SERVER_vOnCoarseTuneSet(U32 v) { (void)s_bSend(U_RADAR_SERVER_nCoarseTuning(v), "vOnCoarseTuneSet"); }
// Built directly with s_n1; there is no separate builder for this command.
void U_RADAR_SERVER_vWarmupACK(void) { (void)s_bSend(s_n1(ACK, 0x61, ON), "Warmup ACK"); }
void U_RADAR_SERVER_vOnDefaultUnknown_62(void) {
  (void)s_bSend(U_RADAR_SERVER_nDefaultUnknown_62(), "vOnDefaultUnknown_62");
}
void U_RADAR_SERVER_vOnAutoGain(void) { (void)s_bSend(U_RADAR_SERVER_nAutoGain(FALSE), "vOnAutoGain"); }
void U_RADAR_SERVER_vOnSetTransferMode(void) {
  (void)s_bSend(U_RADAR_SERVER_nTransferMode(0x22), "vOnSetTransferMode");
}
void U_RADAR_SERVER_vOnTrailSetting(void) { (void)s_bSend(U_RADAR_SERVER_nTrailSetting(0), "vOnTrailSetting"); }
// Both start functions send the same frame.
void U_RADAR_SERVER_vStartTransmission(void) { (void)s_bSend(s_n1(CMD, 0x74, ON), "vStartTransmission"); }
void U_RADAR_SERVER_vOnStartTransmission(void) { (void)s_bSend(s_n1(CMD, 0x74, ON), "vOnStartTransmission"); }
BOOLEAN U_RADAR_SERVER_bStopTransmission(void) { return s_bSend(s_n1(CMD, 0x74, 0), "bStopTransmission"); }
// The Y frame is built only after the X frame has been sent, since both use the one buffer.
void U_RADAR_SERVER_vOnSetImageSize(void) {
  (void)s_bSend(U_RADAR_SERVER_nRadarImageSizeX(480), "vOnSetImageSize X");
  (void)s_bSend(U_RADAR_SERVER_nRadarImageSizeY(480), "vOnSetImageSize Y");
}
void U_RADAR_SERVER_vOnAutoSTC_FTC(void) { (void)s_bSend(U_RADAR_SERVER_nAutoSTC_FTC(FALSE), "vOnAutoSTC_FTC"); }
void U_RADAR_SERVER_vOnAutoGainPreset(void) {
  (void)s_bSend(U_RADAR_SERVER_nAutoGainPreset(11), "vOnAutoGainPreset");
}
void U_RADAR_SERVER_vOnManualGainPreset(void) { (void)s_bSend(s_n1(CMD, 0x82, 11), "vOnManualGainPreset"); }
void U_RADAR_SERVER_vOnAutoSTCPreset(void) { (void)s_bSend(U_RADAR_SERVER_nAutoSTCPreset(0), "vOnAutoSTCPreset"); }
void U_RADAR_SERVER_vOnManualSTCPreset(void) {
  (void)s_bSend(U_RADAR_SERVER_nManualSTCPreset(0), "vOnManualSTCPreset");
}
void U_RADAR_SERVER_vOnMainBangSuppression(U32 v) {
  (void)s_bSend(U_RADAR_SERVER_nMainBangSuppression(v), "vOnMainBangSuppression");
}
void U_RADAR_SERVER_vOnHarborSTCPreset(void) { (void)s_bSend(s_n1(CMD, 0x87, 0), "vOnHarborSTCPreset"); }
void U_RADAR_SERVER_vOnSTCCurvePreset(void) { (void)s_bSend(U_RADAR_SERVER_nSTCCurvePreset(4), "vOnSTCCurvePreset"); }
void U_RADAR_SERVER_vSendReadStatusMessage(void) { (void)s_bSend(s_n1(CMD, 0x9A, ON), "vSendReadStatusMessage"); }
void U_RADAR_SERVER_vOnStatusRequest(void) { (void)s_bSend(s_n1(CMD, 0x9A, ON), "vOnStatusRequest"); }
void U_RADAR_SERVER_vOnDefaultUnknown_9b(void) {
  (void)s_bSend(U_RADAR_SERVER_nDefaultUnknown_9b(), "vOnDefaultUnknown_9b");
}
// An offset of 1024 leaves the ends unshifted. Otherwise each end moves by twice the offset and
// wraps: start 1000 with offset 20 gives 1040, masked to 16.
void U_RADAR_SERVER_vOnSectorTransmissionOff(U32 start, U32 end, U32 offset) {
  if (offset != 1024) {
    start += 2 * offset;
    end += 2 * offset;
  }
  (void)s_bSend(U_RADAR_SERVER_nSectorTransmissionOff(start & 0x3FFu, end & 0x3FFu), "Sector Transmission Off");
}
// Four separate frames. A value the builder refuses is traced, and the remaining frames are still
// sent.
void U_RADAR_SERVER_vOnRadarData(U32 resolution, U32 perRotation, U32 level, U32 perPacket) {
  (void)s_bSend(U_RADAR_SERVER_nSweepResolution(resolution), "vOnRadarData::SweepResolution");
  (void)s_bSend(U_RADAR_SERVER_nSweepsPerRotation(perRotation), "vOnRadarData::SweepsPerRotation");
  (void)s_bSend(U_RADAR_SERVER_nVideoLevel(level), "vOnRadarData::VideoLevel");
  (void)s_bSend(U_RADAR_SERVER_nSweepsPerPacket(perPacket), "vOnRadarData::SweepsPerPacket");
}
void U_RADAR_SERVER_vOnSetPulseWidth(void) { (void)s_bSend(U_RADAR_SERVER_nPulseWidth(0), "vOnSetPulseWidth"); }
void U_RADAR_SERVER_vOnAntennaRotationSpeed(void) {
  (void)s_bSend(U_RADAR_SERVER_nAntennaRotationSpeed(0), "vOnAntennaRotationSpeed");
}
void U_RADAR_SERVER_vOnIPRequest(void) { (void)s_bSend(s_n1(CMD, 0xA9, ON), "vOnIPRequest"); }
// Degrees go to steps through U_RADAR_u32ParkSteps, so 90 degrees sends 256.
void U_RADAR_SERVER_vOnParkPosition(F32 degrees) {
  (void)s_bSend(U_RADAR_SERVER_nParkPosition(U_RADAR_u32ParkSteps(degrees)), "vOnParkPosition");
}
void U_RADAR_SERVER_vSendHeartBeat(void) { (void)s_bSend(s_n1(CMD, 0xAB, ON), "vSendHeartBeat"); }
void U_RADAR_SERVER_vOnDemoMode(void) { (void)s_bSend(U_RADAR_SERVER_nDemoMode(0), "vOnDemoMode"); }
void U_RADAR_SERVER_vOnUnknown1(void) { (void)s_bSend(U_RADAR_SERVER_nUnknown1(6), "vOnUnknown1"); }
void U_RADAR_SERVER_vOnDefaultUnknown_fb(void) { (void)s_bSend(s_n1(CMD, 0xFB, 0x00), "vOnDefaultUnknown_fb"); }
void U_RADAR_SERVER_vOnDefaultUnknown_fc(void) { (void)s_bSend(s_n1(CMD, 0xFC, 0x01), "vOnDefaultUnknown_fc"); }
void U_RADAR_SERVER_vOnBroadcastSetting(void) {
  (void)s_bSend(U_RADAR_SERVER_nBroadcastSetting(FALSE), "vOnBroadcastSetting");
}
// Five request frames sent one after another; each send failure is traced under its own name.
void U_RADAR_SERVER_vPresetValuesRequest(void) {
  (void)s_bSend(s_n1(CMD, 0xA9, ON), "vOnPresetValuesRequest::IPAddress");
  (void)s_bSend(s_n1(CMD, 0xFD, ON), "vOnPresetValuesRequest::SubnetMask");
  (void)s_bSend(s_n1(CMD, 0xA7, ON), "vOnPresetValuesRequest::MACAddress");
  (void)s_bSend(s_n1(CMD, 0x72, 0xFF), "vOnPresetValuesRequest::ModelCode");
  (void)s_bSend(U_RADAR_SERVER_nSerialNumber(), "vOnPresetValuesRequest::SerialNumber");
}
void U_RADAR_SERVER_vOnPresetValuesRequest(void) { U_RADAR_SERVER_vPresetValuesRequest(); }
// Has no body and sends nothing.
void U_RADAR_SERVER_vOnTimedTransmissionTimer(void) {}

// ---------------------------------------------------------------- shared
const char* RADAR_pcStateName(U32 state) {
  static const char* const names[] = {"Not Present", "WarmingUp",   "Standby",     "Ready",
                                      "Auto Tuning Start", "Auto Tune", "Manual Tuning Start",
                                      "Manual Tune", "Tuning Done", "Active"};
  // States 0 to 9 have names; any higher value reads as "Tune Fail".
  return state < sizeof names / sizeof names[0] ? names[state] : "Tune Fail";
}

namespace {
// Little-endian store, least significant byte first. s_u32Get32 reads it back.
void s_vPut32(U8* p, U32 v) {
  p[0] = (U8)v;
  p[1] = (U8)(v >> 8);
  p[2] = (U8)(v >> 16);
  p[3] = (U8)(v >> 24);
}
U32 s_u32Get32(const U8* p) { return (U32)p[0] | (U32)p[1] << 8 | (U32)p[2] << 16 | (U32)p[3] << 24; }
}  // namespace

void RADAR_vEncodeRecord(const MSG_RADAR_DATA* m, U8 out[RADAR_RECORD_BYTES]) {
  // Layout: bytes 0-15 zero, bytes 16-19 Cmd, bytes 20-47 the seven fields in the order below, and
  // the data from byte 48. out must hold RADAR_RECORD_BYTES.
  memset(out, 0, 16);
  s_vPut32(out + 16, (U32)m->header.Cmd);
  const U32 fields[7] = {m->u32Step, m->u32SweepPosition, m->u32DataLen, m->u32SweepsPerRevolution,
                         m->u32SweepsPerPacket, m->u32RangeIdx, m->u32Gain};
  for (U32 i = 0; i < 7; ++i) s_vPut32(out + 20 + 4 * i, fields[i]);
  // The data words hold the packet's bytes in order, as the unit's memory does.
  memcpy(out + 48, m->u32Data, RADAR_DATA_BYTES);
}

BOOLEAN RADAR_bDecodeRecord(const U8 in[RADAR_RECORD_BYTES], MSG_RADAR_DATA* m) {
  // A record whose Cmd word is not CMD_ID_RADAR_DATA is refused with m untouched. Bytes 0-15 are
  // never read.
  if (s_u32Get32(in + 16) != (U32)CMD_ID_RADAR_DATA) return FALSE;
  m->header.Cmd = CMD_ID_RADAR_DATA;
  U32* fields[7] = {&m->u32Step, &m->u32SweepPosition, &m->u32DataLen, &m->u32SweepsPerRevolution,
                    &m->u32SweepsPerPacket, &m->u32RangeIdx, &m->u32Gain};
  for (U32 i = 0; i < 7; ++i) *fields[i] = s_u32Get32(in + 20 + 4 * i);
  memcpy(m->u32Data, in + 48, RADAR_DATA_BYTES);
  return TRUE;
}
