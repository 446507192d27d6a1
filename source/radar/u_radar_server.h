// The radar antenna's command protocol: every command is composed into one
// buffer and sent from it as a UDP broadcast to the antenna's port. Only
// the radar server task builds and sends, so the buffer needs no lock.
//
// Frame: lead byte ('$' or '&' for commands, '#' for the unit's answers to
// the antenna's reports), command byte, a parameter of 1, 2 (big-endian) or
// 4 bytes, 0x0D. A builder (U_RADAR_SERVER_n...) fills the buffer and
// returns the length, or 0 without touching the buffer when a parameter is
// out of range. A sender (..._vOn..., ..._v..., ..._b...) builds and sends
// at once; a refused parameter sends nothing and is traced as a failed send.
#pragma once

#include "source/base/types.h"
#include "source/radar/radar_types.h"

constexpr U32 RADAR_COMMAND_BUFFER = 2100;

// The buffer as the last builder left it, and its length.
const U8* U_RADAR_SERVER_pu8Buffer(void);
U32 U_RADAR_SERVER_u32Length(void);

// Where the datagrams go. The default sends from the server's UDP mailbox
// to 255.255.255.255:10001 (FALSE when the interface has no address or the
// mailbox is not registered); a test gives its own.
typedef BOOLEAN (*RADAR_SEND_FP)(const U8* pu8Data, U32 u32Length);
void U_RADAR_SERVER_vSetTransport(RADAR_SEND_FP pfSend);
// The default transport is closed until the server has registered its UDP
// mailbox: a command asked for before that (a factory reset during start-up)
// is not tried and not traced as failed; the settings reach the antenna with
// the set-up after its warm-up. A test's own transport is always open.
void U_RADAR_SERVER_vSetLinkOpen(BOOLEAN bOpen);
// Sends the buffer as it is; FALSE for length 0 or a failed hand-over.
BOOLEAN U_RADAR_SERVER_bSendMessageToRadar(void);

// The local copies of the radar settings that the server task and the
// client task each keep of their own (neither reads the other's).
struct RADAR_LOCAL_SETTINGS {
  BOOLEAN bTransmissionOn = FALSE;
  BOOLEAN bTimedPhase = FALSE;
  U32 u32TransmitPeriod = 30;
  U32 u32StandbyPeriod = 30;
  U32 u32TriggerDelay = 166;
  U32 u32MainBang = 221;
  U32 u32HeadingAdjust = 0;
  U32 u32SectorStart = 0;
  U32 u32SectorEnd = 0;
  U32 u32CoarseTune = 0;
  U32 u32FineTune = 0;
  U32 u32AutoTune = 0;
  U32 u32ManualTune = 0;
  F32 fParkDegrees = 0.0f;
  U32 u32ParkSteps = 0;
  U32 u32InterferenceRejection = 0;
  U32 u32STC = 128;
  U32 u32FTC = 0;
  U32 u32RangeIndex = 0;
  U32 u32MaxRangeIndex = 13;
  U32 u32Gain = 128;
  F32 fRange = 0.125f;
  U32 u32ModelCode = 0;
  U32 au32GainTable[RADAR_RANGE_COUNT] = {};
  U32 au32STCTable[RADAR_RANGE_COUNT] = {};
};

// The key of a range's gain ('G') or STC ('S') table entry: SG00..SG16,
// SS00..SS16.
constexpr FOURCHARID U_RADAR_u32TableKey(char cKind, U32 u32Index) {
  return MAKE_FOURCHARID('S', cKind, (char)('0' + u32Index / 10), (char)('0' + u32Index % 10));
}
// A float setting's raw bits as they travel in a setting change, and back.
U32 U_RADAR_u32FloatBits(F32 f);
F32 U_RADAR_fFromBits(U32 u32Bits);
// A key as printable text for the trace (a byte outside ASCII's printable
// range as '?').
void U_RADAR_vKeyText(FOURCHARID key, char (&acName)[5]);
// A setting of the database, or the fallback when it is not there.
U32 U_RADAR_u32Fetch(const char (&acKey)[5], U32 u32Fallback);
F32 U_RADAR_fFetch(const char (&acKey)[5], F32 fFallback);
// The local copies read back from the database (a table entry that is not
// there keeps its value; the range index past the table reads as 0; the
// heading line and the sector as 0-1023); the range, its gain and STC are
// written back for the range index. The transmission flags are left as
// they are.
void U_RADAR_vReadLocalSettings(RADAR_LOCAL_SETTINGS* pLocal);

// The radar settings' defaults written at the priority of a factory reset
// (P_NORMAL) or of a first start (P_DEFAULT_SETTING), the range's gain and
// STC tables from the tables given; IRDR goes to 0. The server and the
// client task write the same ones.
void U_RADAR_vWriteDefaultSettings(BOOLEAN bFactory, const U32* pu32GainTable, const U32* pu32STCTable);

// Conversions.
F32 U_RADAR_fConvertIdxToRange(U32 u32Index);
U32 U_RADAR_SERVER_u32ConvertRangeToIdx(F32 fNauticalMiles);  // 17: not in the table
U32 U_RADAR_u32MaxOperationalRange(U32 u32ModelCode);
U32 U_RADAR_u32ParkSteps(F32 fDegrees);
// The head of a sweep packet (from its '{') as the master reads it from the
// antenna and a client from the radar group.
struct RADAR_SWEEP_INFO {
  U32 u32Count;           // sweeps in the packet
  U32 u32Samples;         // samples per sweep
  U32 u32PerRevolution;   // sweeps per turn
  U32 u32Position;        // position of the first sweep
  U32 u32Useful;          // bytes the head states: count x samples / 2 + 44
};
// FALSE, with a trace line beginning with pcWho, for a packet without a
// whole head, one whose stated bytes are more than it holds or than
// RADAR_DATA_BYTES, or with 0 or more than 4096 sweeps a turn.
BOOLEAN U_RADAR_bReadSweepHead(const U8* pu8Packet, U32 u32Length, RADAR_SWEEP_INFO* pInfo, const char* pcWho);

// The antenna's sector report (bytes 2..5 of "# 0x9C") in 1/1024 turn.
void U_RADAR_SERVER_vSectorFromReport(const U8* pu8Report, U32 u32HeadingAdjust, U32* pu32Start, U32* pu32End);

// Builders.
U32 U_RADAR_SERVER_nBearing(U32 u32Value);
U32 U_RADAR_SERVER_nOperationRange(U32 u32RangeId, U32 u32Metres);
U32 U_RADAR_SERVER_nHeadingLineAdjustment(U32 u32Value);
U32 U_RADAR_SERVER_nManualTuning(U32 u32Value);
U32 U_RADAR_SERVER_nAutoTuneDoneResp(U32 u32Echo);
U32 U_RADAR_SERVER_nTriggerDelay(U32 u32Value);
U32 U_RADAR_SERVER_nEXPOnOff(BOOLEAN bOn);
U32 U_RADAR_SERVER_nFTCAdjustment(U32 u32Value);
U32 U_RADAR_SERVER_nGainAdjustment(U32 u32Value);
U32 U_RADAR_SERVER_nInterferenceRejection(U32 u32Value);
U32 U_RADAR_SERVER_nAutoTuning(void);
U32 U_RADAR_SERVER_nSerialNumber(void);
U32 U_RADAR_SERVER_nDirectionMode(U32 u32Value);
U32 U_RADAR_SERVER_nSTCAdjustment(U32 u32Value);
U32 U_RADAR_SERVER_nFineTuning(U32 u32Value);
U32 U_RADAR_SERVER_nCoarseTuning(U32 u32Value);
U32 U_RADAR_SERVER_nUnknown3(U32 u32Value);
U32 U_RADAR_SERVER_nUnknown4(U32 u32Value);
U32 U_RADAR_SERVER_nDefaultUnknown_62(void);
U32 U_RADAR_SERVER_nUnknown5(U32 u32Value);
U32 U_RADAR_SERVER_nAutoGain(BOOLEAN bOn);
U32 U_RADAR_SERVER_nTransferMode(U32 u32Value);
U32 U_RADAR_SERVER_nTrailSetting(U32 u32Value);
U32 U_RADAR_SERVER_nRadarImageSizeX(U32 u32Value);
U32 U_RADAR_SERVER_nRadarImageSizeY(U32 u32Value);
U32 U_RADAR_SERVER_nAutoSTC_FTC(BOOLEAN bOn);
U32 U_RADAR_SERVER_nAutoGainPreset(U32 u32Value);
U32 U_RADAR_SERVER_nAutoSTCPreset(U32 u32Value);
U32 U_RADAR_SERVER_nManualSTCPreset(U32 u32Value);
U32 U_RADAR_SERVER_nMainBangSuppression(U32 u32Value);
U32 U_RADAR_SERVER_nSTCCurvePreset(U32 u32Value);
U32 U_RADAR_SERVER_nDefaultUnknown_9b(void);
U32 U_RADAR_SERVER_nSectorTransmissionOff(U32 u32Start, U32 u32End);
U32 U_RADAR_SERVER_nSweepResolution(U32 u32Value);
U32 U_RADAR_SERVER_nSweepsPerRotation(U32 u32Value);
U32 U_RADAR_SERVER_nVideoLevel(U32 u32Value);
U32 U_RADAR_SERVER_nSweepsPerPacket(U32 u32Value);
U32 U_RADAR_SERVER_nPulseWidth(U32 u32Value);
U32 U_RADAR_SERVER_nAntennaRotationSpeed(U32 u32Value);
U32 U_RADAR_SERVER_nParkPosition(U32 u32Steps);
U32 U_RADAR_SERVER_nDemoMode(U32 u32Value);
U32 U_RADAR_SERVER_nUnknown1(U32 u32Value);
U32 U_RADAR_SERVER_nSubnetMaskSetting(U8 a, U8 b, U8 c, U8 d);
U32 U_RADAR_SERVER_nBroadcastSetting(BOOLEAN bOn);

// Senders.
void U_RADAR_SERVER_vOnBearing(void);
void U_RADAR_SERVER_vOnSetOpRange(U32 u32RangeIndex);
void U_RADAR_SERVER_vOnHeadingLineAdjustment(U32 u32Value);
void U_RADAR_SERVER_vManualTuneStart(void);
void U_RADAR_SERVER_vOnManualTuneEnd(void);
void U_RADAR_SERVER_vAutoTuneDone(U32 u32Echo);
void U_RADAR_SERVER_vOnTriggerDelay(U32 u32Value);
void U_RADAR_SERVER_vOnEXPOnOff(void);
void U_RADAR_SERVER_vOnSetFTC(U32 u32Level);
void U_RADAR_SERVER_vOnSetGain(U32 u32Gain);
void U_RADAR_SERVER_vOnSetIR(U32 u32Value);
BOOLEAN U_RADAR_SERVER_bAutoTuneStart(void);
void U_RADAR_SERVER_vOnDirectionMode(void);
void U_RADAR_SERVER_vOnSetSTC(U32 u32Value);
void U_RADAR_SERVER_vOnFineTuneSet(U32 u32Value);
void U_RADAR_SERVER_vOnCoarseTuneSet(U32 u32Value);
void U_RADAR_SERVER_vWarmupACK(void);
void U_RADAR_SERVER_vOnDefaultUnknown_62(void);
void U_RADAR_SERVER_vOnAutoGain(void);
void U_RADAR_SERVER_vOnSetTransferMode(void);
void U_RADAR_SERVER_vOnTrailSetting(void);
void U_RADAR_SERVER_vStartTransmission(void);
void U_RADAR_SERVER_vOnStartTransmission(void);
BOOLEAN U_RADAR_SERVER_bStopTransmission(void);
void U_RADAR_SERVER_vOnSetImageSize(void);
void U_RADAR_SERVER_vOnAutoSTC_FTC(void);
void U_RADAR_SERVER_vOnAutoGainPreset(void);
void U_RADAR_SERVER_vOnManualGainPreset(void);
void U_RADAR_SERVER_vOnAutoSTCPreset(void);
void U_RADAR_SERVER_vOnManualSTCPreset(void);
void U_RADAR_SERVER_vOnMainBangSuppression(U32 u32Value);
void U_RADAR_SERVER_vOnHarborSTCPreset(void);
void U_RADAR_SERVER_vOnSTCCurvePreset(void);
void U_RADAR_SERVER_vSendReadStatusMessage(void);
void U_RADAR_SERVER_vOnStatusRequest(void);
void U_RADAR_SERVER_vOnDefaultUnknown_9b(void);
void U_RADAR_SERVER_vOnSectorTransmissionOff(U32 u32Start, U32 u32End, U32 u32Offset);
void U_RADAR_SERVER_vOnRadarData(U32 u32Resolution, U32 u32SweepsPerRotation, U32 u32VideoLevel,
                                 U32 u32SweepsPerPacket);
void U_RADAR_SERVER_vOnSetPulseWidth(void);
void U_RADAR_SERVER_vOnAntennaRotationSpeed(void);
void U_RADAR_SERVER_vOnIPRequest(void);
void U_RADAR_SERVER_vOnParkPosition(F32 fDegrees);
void U_RADAR_SERVER_vSendHeartBeat(void);
void U_RADAR_SERVER_vOnDemoMode(void);
void U_RADAR_SERVER_vOnUnknown1(void);
void U_RADAR_SERVER_vOnDefaultUnknown_fb(void);
void U_RADAR_SERVER_vOnDefaultUnknown_fc(void);
void U_RADAR_SERVER_vOnBroadcastSetting(void);
void U_RADAR_SERVER_vPresetValuesRequest(void);
void U_RADAR_SERVER_vOnPresetValuesRequest(void);
void U_RADAR_SERVER_vOnTimedTransmissionTimer(void);
