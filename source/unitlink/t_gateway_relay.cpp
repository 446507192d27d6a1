// The unit-link driver's relay of the barometer and the downrigger
// controller: this head's barometer and downrigger data go into its
// barometer (320 on) and downrigger (562 on) registers; what the other head
// wrote is read when its attention registers 68 and 69 say so, and handed
// to the barometer functions and to the downrigger task (mailbox 38, the
// whole reply). The downrigger steps ride on the even ticks of the sensor
// sequences.
//
// The downrigger task changes its records under RES_DOWNLINK; the relay
// copies them under the same mutex before it encodes them.
#include <string.h>

#include "source/accessory/acc_db.h"
#include "source/accessory/acc_text.h"
#include "source/accessory/t_barometer.h"
#include "source/accessory/t_downrigger.h"
#include "source/accessory/t_downrigger_state.h"
#include "source/accessory/u_accessory.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"
#include "source/ui/u_menu.h"
#include "source/unitlink/t_gateway.h"
#include "source/unitlink/t_gateway_relay.h"
#include "source/unitlink/t_gateway_sensors.h"
#include "source/unitlink/t_gateway_state.h"

namespace gateway {

// Holds two kinds of bits: the low bits (configurations 0x00FC, command 0x0100, zone 0x0200) copy
// what the other head flagged in register 69 and are waiting to be read, while 0x1000, 0x2000 and
// 0x4000 mark what this head still has to write. The read and send steps pick their next request
// from this word.
U16 s_arDownRiggerAttn = 0;

namespace {

// Menu texts for the remote-downrigger selector and the zone-alarm record; s_offOn and
// s_offOnValues pair each text with its stored value, 0 or 1.
ACC_TEXT_RECORD(s_txtOff, "Off");
ACC_TEXT_RECORD(s_txtOn, "On");
ACC_TEXT_RECORD(s_txtRemoteDownrigger, "Remote Downrigger");
ACC_TEXT_RECORD(s_txtZoneAlarm, "Downrigger Zone Alarm");
const DB_TEXT_RECORD s_offOn[] = {s_txtOff, s_txtOn};
const U32 s_offOnValues[] = {0, 1};

// Register map of the link. Configuration n starts at REG_DL_CONFIG + 17·n, so unit 2 starts at
// 562 + 34 = 596. The operating data hold two counts followed by a mode and a depth for each unit.
constexpr U16 REG_BP_BASE = 320;
constexpr U16 REG_BP_SAMPLE = 332;
constexpr U16 REG_BP_TREND = 333;
constexpr int BP_SAMPLES = 26;
constexpr int BP_TRENDS = 25;
constexpr U16 REG_DL_CONFIG = 562;
constexpr int DL_CONFIG_REGISTERS = 17;
constexpr int DL_UNITS = (int)DR_MAX_DOWNRIGGERS;
constexpr U16 REG_DL_PROBE = 665;
constexpr int DL_PROBE_REGISTERS = 5;
constexpr U16 REG_DL_OPDATA = 704;
constexpr int DL_OPDATA_REGISTERS = 14;
constexpr U16 REG_DL_COMMAND = 718;
constexpr U16 REG_DL_ZONE = 719;
constexpr U16 REG_BP_ATTN = 68;
constexpr U16 REG_DL_ATTN = 69;
// The downrigger bit in both data-request words: the local one for what this head wants, the
// remote one for what the other head asked of it.
constexpr U16 DATA_REQUEST_DOWNRIGGER = 0x80;

// GA bits.
constexpr U16 GA_RX_CONFIG = 0x00FC, GA_RX_COMMAND = 0x0100, GA_RX_ZONE = 0x0200;
// The send bits form this head's queue of writes. T_GATEWAY_vDownriggerSendStep serves the
// configuration first, then the command, then the zone; with none of them set it writes the
// operating data.
constexpr U16 GA_TX_CONFIG = 0x1000, GA_TX_COMMAND = 0x2000, GA_TX_ZONE = 0x4000;

// The unit whose configuration is currently being written or read.
int s_nActiveDR = 0;
// The command word for register 718. It is taken little-endian from a GW_DL_Command message and
// set back to 0 after a good write.
U16 s_u16DrCommand = 0;
// True when the last operating data counted a nonzero number of probes; it decides whether a probe
// transfer follows the operating data.
bool s_bVelothermEnable = false;
// The remote flags hold only when the other head reports the device and this head has none of its
// own.
bool s_bLocalBarometer = false, s_bRemoteBarometer = false;
bool s_bLocalDownrigger = false, s_bRemoteDownrigger = false;
// Whether the remote-downrigger menu item is registered, so it is added and removed only once.
bool s_bDownriggerItem = false;
// Retry counters handed to T_GATEWAY_bHandleResponse: barometer codes use the first, downrigger
// codes the second.
U32 s_nBarometerRetry = 0, s_nRelayRetry = 0;

// The barometer keys and their echo bits, registers and reply codes.
struct BP_SETTING {
  // u16Echo is the bit set in s_U16DatabaseFlags when a value from the other head was written, so
  // that the change notice it causes is not sent back. u16Attn is the setting's bit in register
  // 68.
  FOURCHARID key;
  U16 u16Echo;
  U16 u16Register;
  bool bFloat;
  U32 u32ReadCode;
  U16 u16Attn;
};
// The order of this table matters. T_GATEWAY_vProcessBPAttn's first loop stops at the first entry
// whose attention bit is above 0x0008, so those four entries must come first. Among the rest,
// battery alarm (0x0040) is read before pressure alarm (0x0020) when both are flagged.
const BP_SETTING s_aBpSettings[] = {
    {FCID("SUAT"), 0x0008, 321, false, GW_RSP_READ_BP_ALTITUDE_UNITS, 0x0001},
    {FCID("SUPR"), 0x0010, 320, false, GW_RSP_READ_BP_PRESSURE_UNITS, 0x0002},
    {FCID("SBAO"), 0x0001, 322, true, GW_RSP_READ_BP_ALTITUDE_OFFSET, 0x0004},
    {FCID("SBPO"), 0x0002, 324, true, GW_RSP_READ_BP_PRESSURE_OFFSET, 0x0008},
    {FCID("SBVA"), 0x0040, 328, false, GW_RSP_READ_BP_BATTERY_ALARM, 0x0040},
    {FCID("SBPA"), 0x0020, 326, true, GW_RSP_READ_BP_PRESSURE_ALARM, 0x0020},
    {FCID("SBTS"), 0x0004, 329, false, GW_RSP_READ_BP_TREND_STATE, 0x0080},
};

// Linear search; it returns nullptr for keys not in the table, which lets
// T_GATEWAY_vHandleRelayKey fall through to the downrigger keys.
const BP_SETTING* pBpSettingOfKey(FOURCHARID key) {
  for (const BP_SETTING& s : s_aBpSettings)
    if (s.key == key) return &s;
  return nullptr;
}
// Same search by reply code; nullptr marks a code that is not a barometer setting read.
const BP_SETTING* pBpSettingOfCode(U32 code) {
  for (const BP_SETTING& s : s_aBpSettings)
    if (s.u32ReadCode == code) return &s;
  return nullptr;
}

// A float takes two registers.
void vPutFloat(U16* r, F32 f) { T_GATEWAY_vPutFloat(r, f); }

// A value from the other head: the echo bit only when the write changes
// the stored value, for an equal value causes no change notice.
void vFloatFromOther(FOURCHARID key, U16 u16Echo, F32 f, DATA_TYPE type, DB_TEXT_RECORD text) {
  F32 stored = 0.0f;
  BOOLEAN valid = FALSE;
  // If an equal value were written with the flag set, no notice would arrive to clear the flag,
  // and T_GATEWAY_vHandleRelayKey would then drop the next real local change to this key.
  if (H_DATABASE_bFetchFloat(key, &stored, &valid) && valid && stored == f) return;
  s_U16DatabaseFlags |= u16Echo;
  // With no text, only the value is updated. With a text, the whole record (type, text, no
  // timeout) is written; the zone alarm goes this way as D_DEPTH.
  if (text == nullptr) {
    (void)H_DATABASE_bUpdateValueFloat(key, f, P_NORMAL);  // the setting keeps its own type
  } else {
    (void)H_DATABASE_bUpdateEverythingFloat(key, f, P_NORMAL, type, text, DB_NO_TIMEOUT);
  }
}
// Integer counterpart of vFloatFromOther with the same echo rule.
void vU32FromOther(FOURCHARID key, U16 u16Echo, U32 v) {
  U32 stored = 0;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchU32(key, &stored, &valid) && valid && stored == v) return;
  s_U16DatabaseFlags |= u16Echo;
  (void)H_DATABASE_bUpdateValueU32(key, v, P_NORMAL);
}

void vToDownrigger(GATEWAY_DATA_IDS id, const U8* pu8Reply) {
  // The whole reply goes to mailbox 38. Its length is three plus the reply's third byte; with 34
  // there, 37 bytes are posted.
  U_GATEWAY_vPostDataTo(M_DOWNRIGGER, id, pu8Reply, 3u + pu8Reply[2]);
}
// The other head's controller found or lost: the downrigger task takes it
// on its own thread (its timer and records are its own).
void vDownriggerOnLine(bool bOn) {
  // One byte, 1 for on line and 0 for gone.
  const U8 b = bOn ? 1 : 0;
  U_GATEWAY_vPostDataTo(M_DOWNRIGGER, GW_DL_Unit_OnOffLine, &b, 1);
}

}  // namespace

// Copies unit n's configuration into 17 registers under the downrigger lock, truncating each field
// to 16 bits; it returns false when the unit has no configuration. The pending mark is taken under
// the same lock, so a change made after the copy sets it again.
bool T_GATEWAY_bCopyDownriggerConfig(int n, U16* pu16Registers, bool bTakePending) {
  downrigger::DR_LOCK lock;
  DOWNRIGGER_CONTROL* d = T_DOWNRIGGER_pGetDownriggerConfig((U8)n);
  if (d == nullptr) return false;
  if (bTakePending) d->bSyncPending = FALSE;
  U16* r = pu16Registers;
  r[0] = (U16)d->u32Mode;
  r[1] = (U16)d->u32SpeedUp;
  r[2] = (U16)d->u32SpeedDown;
  r[3] = (U16)d->u32CycleTimeSeconds;
  r[4] = (U16)d->u32Wave;
  r[5] = (U16)d->u32PosIonCtrlVoltsX10;
  r[6] = (U16)d->u32Reel;
  r[7] = (U16)d->u32ParkDepth;
  r[8] = (U16)d->u32Offset;
  r[9] = (U16)d->u32MaxDepth;
  r[10] = (U16)d->u32UpperLimit;
  r[11] = (U16)d->u32LowerLimit;
  r[12] = (U16)d->u32ManualDepth;
  // Register 13 packs the active flag and 0x5500 for a comms power loss; an active unit (TRUE as
  // 1) with a power loss gives 0x5501.
  r[13] = (U16)(d->bDownriggerActive + (d->bCommsPowerLoss ? 0x5500 : 0));
  r[14] = d->u8LinkNo;
  r[15] = d->u8TabNo;
  r[16] = (U16)d->u32MaxBottom;
  return true;
}

// The operating data are loaded under the lock, then laid out with the lock released. It returns
// the probe count, which the caller treats as 'a probe exists'.
int T_GATEWAY_nCopyDownriggerOpData(U16* pu16Registers) {
  DR_OPERATIONAL_DATA op;
  {
    downrigger::DR_LOCK lock;
    (void)T_DOWNRIGGER_vLoadDownriggerOpData(&op);
  }
  pu16Registers[0] = op.u16NumDRs;
  pu16Registers[1] = op.u16NumSNTs;
  for (int i = 0; i < DL_UNITS; ++i) {
    // The source holds depth/mode pairs and the registers take mode first, so unit 1 gets register
    // 4 from index 3 and register 5 from index 2.
    pu16Registers[2 + 2 * i] = (U16)op.au32DepthMode[2 * i + 1];  // mode
    pu16Registers[3 + 2 * i] = (U16)op.au32DepthMode[2 * i];      // depth
  }
  return op.u16NumSNTs;
}

bool T_GATEWAY_bCopyProbe(U16* pu16Registers) {
  downrigger::DR_LOCK lock;
  // Only probe 0 is relayed; with no probe the caller ends the send round without writing.
  const SNT_CONTROL* s = T_DOWNRIGGER_pGetSNTData(0);
  if (s == nullptr) return false;
  pu16Registers[0] = s->u16Depth;
  pu16Registers[1] = s->u16Temp;
  pu16Registers[2] = s->u16Speed;
  pu16Registers[3] = s->u16Light;
  pu16Registers[4] = s->u16BatteryVoltage;
  return true;
}

namespace {

// A configuration whose write failed is sent again.
void vSetSyncPending(int n) {
  // Marks the unit for another write. A unit with no configuration is ignored.
  downrigger::DR_LOCK lock;
  DOWNRIGGER_CONTROL* d = T_DOWNRIGGER_pGetDownriggerConfig((U8)n);
  if (d != nullptr) d->bSyncPending = TRUE;
}
bool bSyncPending(int n) {
  // Each call takes the lock by itself, so bAnySyncPending locks once per unit.
  downrigger::DR_LOCK lock;
  const DOWNRIGGER_CONTROL* d = T_DOWNRIGGER_pGetDownriggerConfig((U8)n);
  return d != nullptr && d->bSyncPending;
}
bool bAnySyncPending(void) {
  for (int n = 0; n < DL_UNITS; ++n)
    if (bSyncPending(n)) return true;
  return false;
}

// The configurations read in this round (their attention bits); cleared
// in the link at its end, so that one raised again meanwhile stays here.
U16 s_u16ConfigsRead = 0;

// ------------------------------------------------------------ downrigger steps
// Writes configuration n (taking its pending mark as it is copied), or
// ends the round when there is none; a configuration changed during the
// round keeps the send bit for another.
void vWriteConfig(int n) {
  // A round always starts at unit 0, pending or not; vWriteNextConfig supplies the units after it.
  // Past the last unit, TX_CONFIG is cleared only if no mark is left, either from a failed write
  // or a change made mid-round, and the receive sequence then starts.
  U16 r[DL_CONFIG_REGISTERS];
  if (n >= DL_UNITS || !T_GATEWAY_bCopyDownriggerConfig(n, r, true)) {
    if (!bAnySyncPending()) s_arDownRiggerAttn &= (U16)~GA_TX_CONFIG;
    T_GATEWAY_vStartRemoteReceiveSequence();
    return;
  }
  s_nActiveDR = n;
  // Unit 2 is written at 596. The unit number travels as the reply parameter, so the success and
  // retry paths know which unit came back.
  vWrite((U16)(REG_DL_CONFIG + DL_CONFIG_REGISTERS * n), r, DL_CONFIG_REGISTERS, GW_RSP_WRITE_DL_CONFIG, (U32)n);
}
void vWriteNextConfig(int after) {
  // Skips units without the mark. After unit 0, with 1 and 2 clear and 3 pending, unit 3 is
  // written; with none pending, n reaches DL_UNITS and vWriteConfig ends the round.
  int n = after + 1;
  while (n < DL_UNITS && !bSyncPending(n)) ++n;
  vWriteConfig(n);
}

void vWriteOpData(void) {
  U16 r[DL_OPDATA_REGISTERS];
  // The probe flag is set before the write, so the step taken after the reply, good or failed,
  // already knows whether a probe follows.
  s_bVelothermEnable = T_GATEWAY_nCopyDownriggerOpData(r) != 0;
  vWrite(REG_DL_OPDATA, r, DL_OPDATA_REGISTERS, GW_RSP_WRITE_DL_OPDATA, 0);
}
void vWriteProbe(void) {
  U16 r[DL_PROBE_REGISTERS];
  // With no probe to send, the round ends here.
  if (!T_GATEWAY_bCopyProbe(r)) {
    T_GATEWAY_vStartRemoteReceiveSequence();
    return;
  }
  vWrite(REG_DL_PROBE, r, DL_PROBE_REGISTERS, GW_RSP_WRITE_DL_PROBE, 0);
}
void vWriteZone(void) {
  U16 r[2];
  // The zone alarm comes from SDDA, 0.0 when it cannot be fetched, as a two-register float at 719.
  vPutFloat(r, ACC_fFetch(FCID("SDDA"), 0.0f));
  vWrite(REG_DL_ZONE, r, 2, GW_RSP_WRITE_DL_ZONE, 0);
}

// Reads the next flagged configuration from downrigger `first` on, its bit
// taken as the read is asked (a failed read leaves it in the link, whose
// next attention brings it back); at the round's end only the bits read
// are cleared in the link.
void vReadConfigFrom(int first) {
  // Starting at unit 0 forgets the bits of any earlier round.
  if (first == 0) s_u16ConfigsRead = 0;
  for (int n = first; n < DL_UNITS; ++n) {
    // Unit n's bit is 0x0004 shifted by n: 0x0004 for unit 0, 0x0080 for unit 5.
    const U16 bit = (U16)(0x0004 << n);
    if (s_arDownRiggerAttn & bit) {
      s_nActiveDR = n;
      // The bit is dropped before the read, so an attention for the same unit raised during the
      // read sets it again.
      s_arDownRiggerAttn &= (U16)~bit;
      s_u16ConfigsRead |= bit;
      vRead((U16)(REG_DL_CONFIG + DL_CONFIG_REGISTERS * n), DL_CONFIG_REGISTERS, GW_RSP_READ_DL_CONFIG, (U32)n);
      return;
    }
  }
  // Only the bits read are cleared in register 69; reading units 0 and 2 writes 0x0014.
  if (s_u16ConfigsRead != 0) vWrite1(REG_DL_ATTN, s_u16ConfigsRead, GW_RSP_CLEAR_DOWNRIGGER_ATTENTION, 0);
  s_u16ConfigsRead = 0;
  T_GATEWAY_vSendAttnPoll();
}

void vSetDataRequest(bool bSet) {
  if (bSet) {
    s_u16LocalDataRequest |= DATA_REQUEST_DOWNRIGGER;
  } else {
    s_u16LocalDataRequest &= (U16)~DATA_REQUEST_DOWNRIGGER;
  }
}

// The downrigger task and the AC04 value both follow s_bRemoteDownrigger.
void vTellDownrigger(void) {
  vDownriggerOnLine(s_bRemoteDownrigger);
  (void)H_DATABASE_bUpdateValueBoolean(FCID("AC04"), s_bRemoteDownrigger ? TRUE : FALSE, 2);
}

void vSyncDownriggerConfigs(void) {
  {
    // The configuration sync runs under the downrigger lock. The send bit then has the
    // configurations written on the next send step.
    downrigger::DR_LOCK lock;
    T_DOWNRIGGER_vSyncConfig2Conjunx();
  }
  s_arDownRiggerAttn |= GA_TX_CONFIG;
}

}  // namespace

// ------------------------------------------------------------ interface
void T_GATEWAY_vInitRelay(void) {
  // Resets the relay's queues, commands and remote flags to their start values.
  s_arDownRiggerAttn = 0;
  s_nActiveDR = 0;
  s_u16DrCommand = 0;
  s_bVelothermEnable = false;
  s_bRemoteBarometer = s_bRemoteDownrigger = false;
  s_bDownriggerItem = false;
  s_nBarometerRetry = s_nRelayRetry = 0;
}

bool T_GATEWAY_bRelayWantsSend(void) {
  // 0x7000 covers the three send bits.
  return (s_u16RemoteDataRequest & DATA_REQUEST_DOWNRIGGER) || (s_arDownRiggerAttn & 0x7000);
}
bool T_GATEWAY_bRelayWantsRead(void) {
  // 0xC3FC covers the received configuration, command and zone bits along with 0x4000 and 0x8000.
  return (s_u16LocalDataRequest & DATA_REQUEST_DOWNRIGGER) || (s_arDownRiggerAttn & 0xC3FC);
}
bool T_GATEWAY_bRelayPending(void) { return (s_arDownRiggerAttn & 0xC3FC) != 0; }

void T_GATEWAY_vDownriggerSendStep(void) {
  // Each step issues at most one request, and its reply chooses what comes next. The operating
  // data are the default write, sent whenever no queued bit asks otherwise.
  if (s_arDownRiggerAttn & GA_TX_CONFIG) {
    vWriteConfig(0);
  } else if (s_arDownRiggerAttn & GA_TX_COMMAND) {
    vWrite1(REG_DL_COMMAND, s_u16DrCommand, GW_RSP_WRITE_DL_COMMAND, 0);
  } else if (!(s_arDownRiggerAttn & GA_TX_ZONE)) {
    vWriteOpData();
  } else {
    vWriteZone();
  }
}

void T_GATEWAY_vDownriggerReadStep(void) {
  // Read priority: configurations, command, zone; with nothing flagged, the operating data are
  // polled.
  if (s_arDownRiggerAttn & GA_RX_CONFIG) {
    vReadConfigFrom(0);
  } else if (s_arDownRiggerAttn & GA_RX_COMMAND) {
    vRead(REG_DL_COMMAND, 1, GW_RSP_READ_DL_COMMAND, 0);
  } else if (s_arDownRiggerAttn & GA_RX_ZONE) {
    vRead(REG_DL_ZONE, 2, GW_RSP_READ_DL_ZONE, 0);
  } else {
    vRead(REG_DL_OPDATA, DL_OPDATA_REGISTERS, GW_RSP_READ_DL_OPDATA, 0);
  }
}

void T_GATEWAY_vProcessBPAttn(U16 a) {
  // A zero word needs no request.
  if (a == 0) return;
  const bool local = s_bLocalBarometer;
  // 0x4000 announces the other head's barometer. The barometer functions are told and the trends
  // read only when there is no local barometer; the bit is cleared either way.
  if (a & 0x4000) {
    if (!local) {
      T_BAROMETER_vGatewayUnitFound(TRUE);
      vRead(REG_BP_TREND, BP_TRENDS, GW_RSP_READ_BP_TREND, 0);
    }
    vWrite1(REG_BP_ATTN, 0x4000, GW_RSP_CLEAR_BAROMETER_ATTENTION, 0);
    return;
  }
  if (a & 0x8000) {
    if (!local) T_BAROMETER_vGatewayUnitFound(FALSE);
    vWrite1(REG_BP_ATTN, 0x8000, GW_RSP_CLEAR_BAROMETER_ATTENTION, 0);
    return;
  }
  // Altitude and pressure units and offsets (bits 0x0001 to 0x0008) are read before a history
  // clear. Each read's bit is cleared only after its reply, in vRelaySuccess.
  for (const BP_SETTING& s : s_aBpSettings) {
    if (s.u16Attn > 0x0008) break;
    if (a & s.u16Attn) {
      vRead(s.u16Register, s.bFloat ? 2 : 1, s.u32ReadCode, 0);
      return;
    }
  }
  // A history clear needs no read: it is done here and acknowledged at once.
  if (a & 0x0010) {
    T_BAROMETER_vClearHistory();
    vWrite1(REG_BP_ATTN, 0x0010, GW_RSP_CLEAR_BAROMETER_ATTENTION, 0);
    return;
  }
  // The remaining settings, in table order.
  for (const BP_SETTING& s : s_aBpSettings) {
    if (s.u16Attn > 0x0008 && (a & s.u16Attn)) {
      vRead(s.u16Register, s.bFloat ? 2 : 1, s.u32ReadCode, 0);
      return;
    }
  }
  if (a & 0x0100) {
    vRead(330, 1, GW_RSP_READ_BP_SELFTEST, 0);
  } else if (a & 0x0200) {
    vRead(REG_BP_TREND, BP_TRENDS, GW_RSP_READ_BP_TREND, 0);
  } else if (a & 0x0400) {
    vRead(REG_BP_SAMPLE, BP_SAMPLES, GW_RSP_READ_BP_SAMPLE, 0);
  } else {
    // Only bits this code does not handle are left here, and they are acknowledged as given;
    // 0x0800 alone writes 0x0800. One request per call, the rest on later polls.
    vWrite1(REG_BP_ATTN, a, GW_RSP_CLEAR_BAROMETER_ATTENTION, 0);
  }
}

void T_GATEWAY_vProcessDLAttn(U16 d) {
  if (d == 0) return;
  // Controller found or lost; the downrigger task hears of it only when this head has no
  // controller of its own.
  if (d & 0x4000) {
    if (!s_bLocalDownrigger) vDownriggerOnLine(true);
    vWrite1(REG_DL_ATTN, 0x4000, GW_RSP_CLEAR_DOWNRIGGER_ATTENTION, 0);
  } else if (d & 0x8000) {
    if (!s_bLocalDownrigger) vDownriggerOnLine(false);
    vWrite1(REG_DL_ATTN, 0x8000, GW_RSP_CLEAR_DOWNRIGGER_ATTENTION, 0);
  } else {
    // Configuration, command and zone bits are queued here and cleared in the link after their
    // reads. Bits in 0x3C03 are cleared at once: 0x0105 queues 0x0104 and clears 0x0001.
    s_arDownRiggerAttn |= (U16)(d & 0xC3FC);
    if (d & 0x3C03) vWrite1(REG_DL_ATTN, (U16)(d & 0x3C03), GW_RSP_CLEAR_DOWNRIGGER_ATTENTION, 0);
  }
}

bool T_GATEWAY_bHandleRelayLocalData(const GATEWAY_DATA_MESSAGE* m) {
  const U8* p = m->gwdata;
  // On/off-line messages are handled even before a link exists. Data messages go on to the second
  // switch; any other type returns false as not the relay's.
  switch (m->datatype) {
    case GW_BP_Unit_OnOffLine:
      s_bLocalBarometer = *p != 0;
      s_arDeviceChangeStatus |= GW_HOST_BAROMETER;
      return true;
    case GW_DL_Unit_OnOffLine:
      s_bLocalDownrigger = *p != 0;
      s_arDeviceChangeStatus |= GW_HOST_DOWNRIGGER;
      return true;
    case GW_BP_Configuration:
    case GW_BP_Clear_History:
    case GW_BP_SelfTest_Data:
    case GW_BP_Sample_Data:
    case GW_BP_Trend_Data:
    case GW_DL_SyncConfig:
    case GW_DL_Command:
      break;
    default:
      return false;
  }
  // Without a link the data are dropped but still reported as handled.
  if (!s_bUnitFound) return true;
  switch (m->datatype) {
    case GW_BP_Configuration: {
      U16 r[BARO_CONFIGURATION_BYTES / 2];
      // The configuration arrives as big-endian byte pairs: 0x01, 0x02 gives 0x0102.
      for (U32 i = 0; i < BARO_CONFIGURATION_BYTES / 2; ++i) r[i] = (U16)(p[2 * i] << 8 | p[2 * i + 1]);
      vWrite(REG_BP_BASE, r, (int)(BARO_CONFIGURATION_BYTES / 2), GW_RSP_WRITE_BP_CONFIG, 0);
      break;
    }
    case GW_BP_Clear_History:
      vWrite1(331, 1, GW_RSP_WRITE_BP_DATA, 0);
      break;
    case GW_BP_SelfTest_Data:
      vWrite1(330, *p, GW_RSP_WRITE_BP_DATA, 0);
      break;
    case GW_BP_Sample_Data:
    case GW_BP_Trend_Data: {
      const bool sample = m->datatype == GW_BP_Sample_Data;
      const int n = sample ? BP_SAMPLES : BP_TRENDS;
      // Sized for the 26 samples, which also holds the 25 trends.
      U16 r[BP_SAMPLES];
      // Little-endian 32-bit words, their low 16 bits.
      for (int i = 0; i < n; ++i) r[i] = (U16)(p[4 * i] | p[4 * i + 1] << 8);
      vWrite(sample ? REG_BP_SAMPLE : REG_BP_TREND, r, n, sample ? GW_RSP_WRITE_BP_DATA : GW_RSP_WRITE_BP_TREND, 0);
      break;
    }
    case GW_DL_SyncConfig:
      // Only marks the send; the configurations are copied when the step runs.
      s_arDownRiggerAttn |= GA_TX_CONFIG;
      break;
    case GW_DL_Command:
      // The command arrives little-endian: 0x34, 0x12 gives 0x1234.
      s_u16DrCommand = (U16)(p[0] | p[1] << 8);
      s_arDownRiggerAttn |= GA_TX_COMMAND;
      break;
    default:
      break;
  }
  return true;
}

void T_GATEWAY_vHandleRelayKey(const MESSAGE_NEW_DATA* m) {
  if (const BP_SETTING* s = pBpSettingOfKey(m->FourCharId)) {
    // The echo bit means this change came from the other head's value, so it is dropped once
    // rather than sent back.
    if (s_U16DatabaseFlags & s->u16Echo) {
      s_U16DatabaseFlags &= (U16)~s->u16Echo;
      return;
    }
    if (!s_bUnitFound) return;
    if (s->bFloat) {
      U16 r[2];
      vPutFloat(r, m->dbValue.fVal);
      vWrite(s->u16Register, r, 2, GW_RSP_WRITE_BP_DATA, 0);
    } else {
      // Integer settings use one register, keeping the value's low 16 bits.
      vWrite1(s->u16Register, (U16)m->dbValue.u32Val, GW_RSP_WRITE_BP_DATA, 0);
    }
    return;
  }
  switch (m->FourCharId) {
    case FCID("SDDA"):
      // 0x0080 is the zone alarm's echo bit, set by the GW_RSP_READ_DL_ZONE reply.
      if (s_U16DatabaseFlags & 0x0080) {
        s_U16DatabaseFlags &= (U16)~0x0080;
      } else {
        s_arDownRiggerAttn |= GA_TX_ZONE;
      }
      break;
    case FCID("SRCE"): {
      const bool want = m->bValid && m->dbValue.u32Val != 0;
      // The remote controller is used only when it is chosen, the other head reports one, and this
      // head has none.
      s_bRemoteDownrigger = want && (s_arRemoteHostStatus & GW_HOST_DOWNRIGGER) &&
                            !(s_arLocalHostStatus & GW_HOST_DOWNRIGGER);
      const U16 old = s_u16LocalDataRequest;
      vSetDataRequest(s_bRemoteDownrigger);
      vTellDownrigger();
      // The data request is written only when it changed and the link exists.
      if (s_bUnitFound && s_u16LocalDataRequest != old) vWriteDataRequest();
      break;
    }
    default:
      break;
  }
}

void T_GATEWAY_vRelayRemoteStatus(U16 u16Old, U16 u16New) {
  // XOR keeps the bits that differ: old 0x0003 and new 0x0001 give 0x0002.
  const U16 changed = (U16)(u16Old ^ u16New);
  if (changed & GW_HOST_BAROMETER) {
    // A local barometer takes precedence over the other head's.
    s_bRemoteBarometer = (u16New & GW_HOST_BAROMETER) && !s_bLocalBarometer;
    T_BAROMETER_vGatewayUnitFound(s_bRemoteBarometer ? TRUE : FALSE);
    (void)H_DATABASE_bUpdateValueBoolean(FCID("AC01"), s_bRemoteBarometer ? TRUE : FALSE, 2);
  }
  if (changed & GW_HOST_DOWNRIGGER) {
    log_me("GATEWAY: downrigger controller of the other head %s", (u16New & GW_HOST_DOWNRIGGER) ? "on line" : "gone");
    // When the other head's controller appears and none is local, the menu item is registered
    // once. The SRCE choice decides s_bRemoteDownrigger, while the data request is raised
    // regardless.
    if ((u16New & GW_HOST_DOWNRIGGER) && !s_bLocalDownrigger) {
      if (!s_bDownriggerItem)
        (void)U_MENU_bRegisterSubMenuSelectorMenu(s_txtRemoteDownrigger, s_txtConjunx, nullptr, NO_PRIORITY,
                                                  FCID("SRCE"), 2, s_offOn, s_offOnValues, M_BASIC);
      s_bDownriggerItem = true;
      s_bRemoteDownrigger = ACC_u32Fetch(FCID("SRCE"), 0) != 0;
      vSetDataRequest(true);
    } else {
      s_bRemoteDownrigger = false;
      if (s_bDownriggerItem) (void)U_MENU_bUnregisterSubMenuItem(s_txtConjunx, s_txtRemoteDownrigger);
      s_bDownriggerItem = false;
      vSetDataRequest(false);
    }
    vTellDownrigger();
  }
}

void T_GATEWAY_vRelayDataRequest(U16 u16Newly) {
  // u16Newly holds the request bits just raised by the other head; a downrigger request triggers a
  // configuration push.
  if (u16Newly & DATA_REQUEST_DOWNRIGGER) vSyncDownriggerConfigs();
}

void T_GATEWAY_vRelayDeviceChange(void) {
  const bool other = s_bRemoteOnLine;
  // Device-change bits come from T_GATEWAY_bHandleRelayLocalData. The host status is written only
  // if the bit changed; a local device that the on-line other head lacks has its configuration
  // pushed to it.
  if (s_arDeviceChangeStatus & GW_HOST_BAROMETER) {
    s_arDeviceChangeStatus &= (U16)~GW_HOST_BAROMETER;
    const U16 old = s_arLocalHostStatus;
    vSetHostBits(GW_HOST_BAROMETER, s_bLocalBarometer);
    if (s_arLocalHostStatus != old) vWriteHostStatus(GW_RSP_HOST_STATUS);
    if (s_bLocalBarometer && other && !(s_arRemoteHostStatus & GW_HOST_BAROMETER)) T_BAROMETER_vSyncConfig2Conjunx();
  }
  if (s_arDeviceChangeStatus & GW_HOST_DOWNRIGGER) {
    s_arDeviceChangeStatus &= (U16)~GW_HOST_DOWNRIGGER;
    const U16 old = s_arLocalHostStatus;
    vSetHostBits(GW_HOST_DOWNRIGGER, s_bLocalDownrigger);
    if (s_arLocalHostStatus != old) vWriteHostStatus(GW_RSP_HOST_STATUS);
    if (s_bLocalDownrigger && other && !(s_arRemoteHostStatus & GW_HOST_DOWNRIGGER)) vSyncDownriggerConfigs();
  }
}

// ------------------------------------------------------------ replies
namespace {

void vRetryRelay(U32 code, U32 param) {
  // Reissues the failed request from its code and parameter; a configuration write copies the
  // unit's current values again. Codes with no case are dropped.
  switch (code) {
    case GW_RSP_WRITE_DL_CONFIG: vWriteConfig((int)param); return;
    case GW_RSP_WRITE_DL_COMMAND: vWrite1(REG_DL_COMMAND, s_u16DrCommand, code, 0); return;
    case GW_RSP_WRITE_DL_ZONE: vWriteZone(); return;
    case GW_RSP_WRITE_DL_OPDATA: vWriteOpData(); return;
    case GW_RSP_WRITE_DL_PROBE: vWriteProbe(); return;
    case GW_RSP_READ_DL_CONFIG:
      vRead((U16)(REG_DL_CONFIG + DL_CONFIG_REGISTERS * param), DL_CONFIG_REGISTERS, code, param);
      return;
    case GW_RSP_READ_DL_COMMAND: vRead(REG_DL_COMMAND, 1, code, 0); return;
    case GW_RSP_READ_DL_ZONE: vRead(REG_DL_ZONE, 2, code, 0); return;
    case GW_RSP_READ_DL_OPDATA: vRead(REG_DL_OPDATA, DL_OPDATA_REGISTERS, code, 0); return;
    case GW_RSP_READ_DL_PROBE: vRead(REG_DL_PROBE, DL_PROBE_REGISTERS, code, 0); return;
    // A failed barometer configuration write is retried by running the configuration sync again.
    case GW_RSP_WRITE_BP_CONFIG: T_BAROMETER_vSyncConfig2Conjunx(); return;
    case GW_RSP_WRITE_BP_TREND: T_BAROMETER_vSyncTrend2Conjunx(); return;
    default: return;
  }
}

// After the operating data, good or failed: the probe when there is one.
void vAfterOpDataWrite(void) {
  if (s_bVelothermEnable) {
    vWriteProbe();
  } else {
    T_GATEWAY_vStartRemoteReceiveSequence();
  }
}
void vAfterOpDataRead(void) {
  // The probe is read only when the other head's operating data counted one.
  if (s_bVelothermEnable) {
    vRead(REG_DL_PROBE, DL_PROBE_REGISTERS, GW_RSP_READ_DL_PROBE, 0);
  } else {
    T_GATEWAY_vSendAttnPoll();
  }
}

void vClearBp(U16 bit) { vWrite1(REG_BP_ATTN, bit, GW_RSP_CLEAR_BAROMETER_ATTENTION, 0); }

void vRelaySuccess(U32 code, U32 param, const U8* r) {
  // A setting reply is applied and its attention bit is cleared even when the float cannot be
  // taken.
  if (const BP_SETTING* s = pBpSettingOfCode(code)) {
    F32 f = 0.0f;
    if (s->bFloat) {
      if (T_GATEWAY_bTakeFloat(r, 0, "barometer setting", &f)) vFloatFromOther(s->key, s->u16Echo, f, D_FLOAT, nullptr);
    } else {
      const U16 v = U_ACCESSORY_vExtractRegister(r, 0);
      // Settings with bit 0x0040 or higher keep only the low byte: 0x1234 becomes 0x34.
      vU32FromOther(s->key, s->u16Echo, (s->u16Attn >= 0x0040) ? (U32)(v & 0xFF) : v);
    }
    vClearBp(s->u16Attn);
    return;
  }
  switch (code) {
    case GW_RSP_READ_BP_SELFTEST:
      T_BAROMETER_vCheckBarometerAlarms((U8)U_ACCESSORY_vExtractRegister(r, 0));
      vClearBp(0x0100);
      return;
    case GW_RSP_READ_BP_TREND: {
      U16 v[BP_TRENDS];
      for (int i = 0; i < BP_TRENDS; ++i) v[i] = U_ACCESSORY_vExtractRegister(r, i);
      T_BAROMETER_vLoadTrendData(v);
      T_BAROMETER_vLoadCurrentTrend();
      T_BAROMETER_vUpdateDatabase();
      vClearBp(0x0200);
      return;
    }
    case GW_RSP_READ_BP_SAMPLE: {
      U16 v[BP_SAMPLES];
      for (int i = 0; i < BP_SAMPLES; ++i) v[i] = U_ACCESSORY_vExtractRegister(r, i);
      T_BAROMETER_vLoadSampleData(v);
      T_BAROMETER_vTrendNextSample();
      vClearBp(0x0400);
      return;
    }
    // A good configuration write is followed by the trend sync.
    case GW_RSP_WRITE_BP_CONFIG: T_BAROMETER_vSyncTrend2Conjunx(); return;
    case GW_RSP_WRITE_DL_CONFIG:
      vWriteNextConfig((int)param);
      return;
    case GW_RSP_WRITE_DL_COMMAND:
      s_u16DrCommand = 0;
      s_arDownRiggerAttn &= (U16)~GA_TX_COMMAND;
      T_GATEWAY_vStartRemoteReceiveSequence();
      return;
    case GW_RSP_WRITE_DL_ZONE:
      s_arDownRiggerAttn &= (U16)~GA_TX_ZONE;
      T_GATEWAY_vStartRemoteReceiveSequence();
      return;
    case GW_RSP_WRITE_DL_OPDATA:
      vAfterOpDataWrite();
      return;
    case GW_RSP_WRITE_DL_PROBE: T_GATEWAY_vStartRemoteReceiveSequence(); return;
    case GW_RSP_READ_DL_CONFIG:
      // An out-of-range unit ends the round with the attention poll.
      if (param >= (U32)DL_UNITS) {
        T_GATEWAY_vSendAttnPoll();
        return;
      }
      // Unit n's data go under GW_DL_Unit1Config + n, and the next flagged unit is read.
      vToDownrigger((GATEWAY_DATA_IDS)(GW_DL_Unit1Config + param), r);
      vReadConfigFrom((int)param + 1);
      return;
    case GW_RSP_READ_DL_COMMAND:
      vToDownrigger(GW_DL_Command, r);
      s_arDownRiggerAttn &= (U16)~GA_RX_COMMAND;
      vWrite1(REG_DL_ATTN, GA_RX_COMMAND, GW_RSP_CLEAR_DOWNRIGGER_ATTENTION, 0);
      T_GATEWAY_vSendAttnPoll();
      return;
    case GW_RSP_READ_DL_ZONE:
      if (F32 f = 0.0f; T_GATEWAY_bTakeFloat(r, 0, "zone alarm", &f))
        vFloatFromOther(FCID("SDDA"), 0x0080, f, D_DEPTH, s_txtZoneAlarm);
      s_arDownRiggerAttn &= (U16)~GA_RX_ZONE;
      vWrite1(REG_DL_ATTN, GA_RX_ZONE, GW_RSP_CLEAR_DOWNRIGGER_ATTENTION, 0);
      T_GATEWAY_vSendAttnPoll();
      return;
    case GW_RSP_READ_DL_OPDATA:
      vToDownrigger(GW_DL_OpData, r);
      // Register 1 is the probe count in the operating-data layout.
      s_bVelothermEnable = U_ACCESSORY_vExtractRegister(r, 1) != 0;
      vAfterOpDataRead();
      return;
    case GW_RSP_READ_DL_PROBE:
      vToDownrigger(GW_DL_Velotherm, r);
      T_GATEWAY_vSendAttnPoll();
      return;
    default: return;
  }
}

// A failed write leaves its send bit for a later even tick; a failed read
// ends the round with the attention poll (operating data: the probe still).
void vRelayFailure(U32 code, U32 param, ACC_COMM_ERROR) {
  // A failed configuration write marks its unit, so TX_CONFIG survives for a later round.
  switch (code) {
    case GW_RSP_WRITE_DL_CONFIG:
      vSetSyncPending((int)param);
      T_GATEWAY_vStartRemoteReceiveSequence();
      return;
    case GW_RSP_WRITE_DL_COMMAND:
    case GW_RSP_WRITE_DL_ZONE:
    case GW_RSP_WRITE_DL_PROBE:
      T_GATEWAY_vStartRemoteReceiveSequence();
      return;
    case GW_RSP_WRITE_DL_OPDATA:
      vAfterOpDataWrite();
      return;
    case GW_RSP_READ_DL_OPDATA:
      vAfterOpDataRead();
      return;
    case GW_RSP_READ_DL_CONFIG:
    case GW_RSP_READ_DL_COMMAND:
    case GW_RSP_READ_DL_ZONE:
    case GW_RSP_READ_DL_PROBE:
      T_GATEWAY_vSendAttnPoll();
      return;
    default: return;
  }
}

// Register counts each read reply must hold; writes and unknown codes give 0.
int nRegistersOfRelay(U32 code) {
  if (const BP_SETTING* s = pBpSettingOfCode(code)) return s->bFloat ? 2 : 1;
  switch (code) {
    case GW_RSP_READ_BP_SELFTEST: return 1;
    case GW_RSP_READ_BP_TREND: return BP_TRENDS;
    case GW_RSP_READ_BP_SAMPLE: return BP_SAMPLES;
    case GW_RSP_READ_DL_CONFIG: return DL_CONFIG_REGISTERS;
    case GW_RSP_READ_DL_COMMAND: return 1;
    case GW_RSP_READ_DL_ZONE: return 2;
    case GW_RSP_READ_DL_OPDATA: return DL_OPDATA_REGISTERS;
    case GW_RSP_READ_DL_PROBE: return DL_PROBE_REGISTERS;
    default: return 0;
  }
}

}  // namespace

bool T_GATEWAY_bHandleRelayReply(MSG_SEND_2_ACCESSORY* m) {
  const U32 code = m->private1;
  // Codes are classed by range, so these bounds must enclose exactly the relay's codes. Barometer
  // setting, trend and sample reads get no retry, and GW_RSP_WRITE_BP_DATA gets neither a retry
  // nor a success step.
  const bool downrigger = code >= GW_RSP_WRITE_DL_CONFIG && code <= GW_RSP_READ_DL_PROBE;
  const bool barometer = code >= GW_RSP_READ_BP_ALTITUDE_UNITS && code <= GW_RSP_WRITE_BP_DATA;
  if (!downrigger && !barometer) return false;
  const bool noRetry = code >= GW_RSP_READ_BP_ALTITUDE_UNITS && code <= GW_RSP_READ_BP_SAMPLE;
  (void)T_GATEWAY_bHandleResponse(m, barometer ? &s_nBarometerRetry : &s_nRelayRetry,
                                  noRetry || code == GW_RSP_WRITE_BP_DATA ? nullptr : &vRetryRelay,
                                  code == GW_RSP_WRITE_BP_DATA ? nullptr : &vRelaySuccess, &vRelayFailure,
                                  nRegistersOfRelay(code));
  // True means the reply was the relay's and has been handled; false leaves it to the caller.
  return true;
}

}  // namespace gateway
