/*
 * Turns values of the followed NMEA 2000 GPS into NMEA2K_MESSAGE mail for the NMEA task, and keeps
 * a 64-entry satellite table from which GSA and GSV sentence text is built.
 * U_NMEA_Adaptor_vDataAdapt handles one value per call. It mails position, speed, course, altitude
 * and time values at once, and stores satellite status, SNR, fix kind and HDOP in file-scope
 * atomics. U_NMEA_Adaptor_bFetchSatellites later reads those atomics, ages out satellites not
 * updated for 5 s and formats the sentences. The register and unregister calls only flip the
 * selected flag, and unregister also empties the satellite table.
 */
#include "source/nmea2k/u_nmea_adaptor.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <atomic>

#include "source/common/n2k_data_id.h"

namespace {

// One satellite-table entry. Each field is atomic on its own, so a reader can see one field
// already updated and another not yet.
struct SATELLITE_INFO {
  std::atomic<U8> u8Azumith;
  std::atomic<U8> u8SNR;
  std::atomic<U8> u8Elevation;
  std::atomic<U8> u8SatNo;
  std::atomic<bool> bUsed;
  std::atomic<bool> bSearched;
  std::atomic<U32> u32LastUpdate;
};

// The table size, the most satellites named across the GSV sentences, and the most PRNs placed in
// the GSA sentence's twelve slots.
constexpr U32 kSatellites = 64;
constexpr U32 kInView = 20;
constexpr U32 kUsed = 12;

std::atomic<bool> s_bNMEA2kGPSActive{false};
SATELLITE_INFO s_satellite[kSatellites];
// The fix value written into GSA: 3 until a fix kind arrives, then 3 or 1 as mapped in
// U_NMEA_Adaptor_vDataAdapt.
std::atomic<U8> s_u8FixType{3};
std::atomic<float> s_fHDOP{0.0f};
// The time of the last build attempt and whether one has happened; together they space builds at
// least 1500 ms apart.
std::atomic<U32> s_u32LastBuild{0};
std::atomic<bool> s_bBuilt{false};

U32 u32Now() { return H_TICK_u32ReadFreeRunningTimerInMilliSeconds(); }

// Mails one value to the NMEA task. The value is dropped when no memory is free, and the message
// is freed here when sending fails, so only a delivered message leaves this function.
void vSend(FOURCHARID fcid, DB_DATA_TYPE value, DATA_TYPE type) {
  auto* m = static_cast<NMEA2K_MESSAGE*>(H_MEMORY_pvMallocNoWait(sizeof(NMEA2K_MESSAGE)));
  if (m == nullptr) return;
  memset(m, 0, sizeof *m);
  m->Header.Cmd = CMD_ID_NMEA2K_MESSAGE;
  m->fcid = fcid;
  m->dbdata = value;
  m->dtype = type;
  if (L_MBOX_Send(M_NMEA, m, 3, SEMA_NONE) != lsSUCCESS) H_MEMORY_vFree(m);
}

// A wire float made an integer: clamped to the range first (not a number: low).
U32 u32Clamp(float f, U32 u32Max) {
  // Example: -2.0 and NaN give 0, 300.0 with a maximum of 255 gives 255, and 40.7 gives 40.
  if (!(f > 0.0f)) return 0;
  if (f >= (float)u32Max) return u32Max;
  return (U32)f;
}

void vClearSatellites() {
  for (SATELLITE_INFO& s : s_satellite) {
    s.u8Azumith = 0;
    s.u8SNR = 0;
    s.u8Elevation = 0;
    s.u8SatNo = 0;
    s.bUsed = false;
    s.bSearched = false;
    s.u32LastUpdate = 0;
  }
}

}  // namespace

void U_NMEA_Adaptor_vDataAdapt(BOOLEAN bToNMEA2k, U32 u32DataId, FOURCHARID fcidSource, const void* pvValue) {
  (void)fcidSource;
  // Values going the other way and null pointers are ignored. The value is copied out with memcpy
  // before it is read as a union.
  if (bToNMEA2k || pvValue == nullptr) return;
  DB_DATA_TYPE raw;
  memcpy(&raw, pvValue, sizeof raw);
  DB_DATA_TYPE out = raw;
  switch (u32DataId) {
    case DI_SPEED_OVER_GROUND_GPS_SPEED:
      // Scaled by 1/3.6 before mailing: 36.0 becomes 10.0.
      out.fVal = (float)((double)raw.fVal * 0.2777777777777778);
      vSend(FCID("ISOG"), out, D_FLOAT);
      return;
    case DI_COURSE_OVER_GROUND_TRUE:
      vSend(FCID("IHDG"), out, D_FLOAT);
      return;
    case DI_POSITION_1:
      vSend(FCID("ILTD"), out, D_POINTER);
      return;
    case DI_POSITION_2:
      vSend(FCID("ILND"), out, D_POINTER);
      return;
    case DI_ALTITUDE:
      vSend(FCID("IALT"), out, D_FLOAT);
      return;
    case DI_GPS_FIX_TYPE: {
      const U32 kind = raw.u32Val;
      // Kinds 1 to 8 and 18 to 20 become 3, and every other kind becomes 1; for example, kind 9
      // gives 1. The mapped value is both kept for GSA and mailed.
      const U8 fix = (kind >= 1 && kind <= 8) || (kind >= 18 && kind <= 20) ? 3 : 1;
      s_u8FixType = fix;
      out.u32Val = fix;
      vSend(FCID("IGSM"), out, D_UNSIGNED32);
      return;
    }
    case DI_HORIZONTAL_DILUTION_OF_PRECISION:
      // A non-finite HDOP is stored as 0 for the GSA text but mailed as received.
      s_fHDOP = isfinite(raw.fVal) ? raw.fVal : 0.0f;
      vSend(FCID("IHDP"), out, D_FLOAT);
      return;
    case DI_CURRENT_LOCAL_TIME:
      vSend(FCID("ITME"), out, D_UNSIGNED32);
      return;
    case DI_CURRENT_LOCAL_DATE:
      vSend(FCID("IDTM"), out, D_UNSIGNED32);
      return;
    default:
      break;
  }
  // Status word layout: bits 8-15 hold elevation, bits 16-23 azimuth, and bit 31 means used. A
  // status marks the entry searched and stamps it, which keeps the entry in view for the next 5000
  // ms.
  if (u32DataId >= DI_GNSS_PRN_1_STATUS && u32DataId <= DI_WASS_PRN_32_STATUS) {
    SATELLITE_INFO& s = s_satellite[u32DataId - DI_GNSS_PRN_1_STATUS];
    s.u8Elevation = (U8)(raw.u32Val >> 8);
    s.u8Azumith = (U8)(raw.u32Val >> 16);
    s.bUsed = (raw.u32Val & 0x80000000u) != 0;
    s.bSearched = true;
    s.u32LastUpdate = u32Now();
  } else if (u32DataId >= DI_GNSS_SNR_1 && u32DataId <= DI_WASS_SNR_32) {
    s_satellite[u32DataId - DI_GNSS_SNR_1].u8SNR = (U8)u32Clamp(raw.fVal, 255);
  }
}

BOOLEAN U_NMEA_Adaptor_bFetchSatellites(char (*pacSentences)[N2K_SENTENCE_SIZE]) {
  const U32 now = u32Now();
  // Unsigned subtraction keeps the spacing right when the millisecond timer wraps. The stamp is
  // taken before anything is known to be in view, so a call that finds no satellite still holds
  // off the next build for 1500 ms.
  if (s_bBuilt && now - s_u32LastBuild < 1500) return FALSE;
  s_u32LastBuild = now;
  s_bBuilt = true;
  U8 inView[kInView], used[kUsed];
  U32 nView = 0, nUsed = 0;
  // Scanning stops once 20 satellites are in view, so entries beyond that point are not aged in
  // this call.
  for (U32 i = 0; i < kSatellites && nView < kInView; ++i) {
    SATELLITE_INFO& s = s_satellite[i];
    if (!s.bSearched) continue;
    if (now - s.u32LastUpdate > 5000) {
      s.bSearched = false;
      continue;
    }
    // Entry i is PRN i + 1 of the satellite table (GNSS 1-32, then the
    // augmentation satellites as 33-64, as NMEA 0183 numbers them): a
    // number 0 is no satellite to any reader of the sentences.
    s.u8SatNo = (U8)(i + 1);
    inView[nView++] = (U8)i;
    if (s.bUsed && nUsed < kUsed) used[nUsed++] = (U8)i;
  }
  if (nView == 0 || pacSentences == nullptr) return FALSE;
  // Four satellites go in each GSV sentence, rounded up. For example, 9 in view gives 3 sentences
  // holding 4, 4 and 1, written to entries 1 to 3.
  const U32 sentences = (nView + 3) / 4;
  for (U32 n = 0; n < sentences; ++n) {
    char* out = pacSentences[1 + n];
    int len = snprintf(out, N2K_SENTENCE_SIZE, "NMGSV,%u,%u,%u,", (unsigned)sentences, (unsigned)(n + 1),
                       (unsigned)nView);
    for (U32 k = n * 4; k < nView && k < n * 4 + 4; ++k) {
      const SATELLITE_INFO& s = s_satellite[inView[k]];
      len += snprintf(out + len, N2K_SENTENCE_SIZE - (size_t)len, "%02u,%02u,%03u,%02u,", (unsigned)inView[k] + 1u,
                      (unsigned)s.u8Elevation.load(), (unsigned)s.u8Azumith.load(), (unsigned)s.u8SNR.load());
    }
    snprintf(out + len, N2K_SENTENCE_SIZE - (size_t)len, "*55");
  }
  // Twelve PRN slots: the used PRNs first, then empty fields, each slot ending in a comma.
  char fields[64] = "";
  int len = 0;
  for (U32 k = 0; k < kUsed; ++k) {
    if (k < nUsed)
      len += snprintf(fields + len, sizeof fields - (size_t)len, "%02u,", (unsigned)used[k] + 1u);
    else
      len += snprintf(fields + len, sizeof fields - (size_t)len, ",");
  }
  // Of the three numbers after the slots, only the middle one carries the stored HDOP; the other
  // two are written as 0.0.
  snprintf(pacSentences[0], N2K_SENTENCE_SIZE, "NMGSA,A,%u,%s%.1f,%.1f,%.1f*55", (unsigned)s_u8FixType.load(), fields,
           0.0, (double)s_fHDOP.load(), 0.0);
  return TRUE;
}

void U_NMEA_Adaptor_vRegisterToNMEA2kView(U32 eNmeaDevice, U32 eDataSourceDevice) {
  (void)eNmeaDevice;
  (void)eDataSourceDevice;
  // Registering another source clears the selected flag; U_NMEA_Adaptor_vDataAdapt itself never
  // checks this flag.
  s_bNMEA2kGPSActive = false;
}

void U_NMEA_Adaptor_vUnregisterToNMEA2kView(U32 eNmeaDevice) {
  (void)eNmeaDevice;
  // Unregistering sets the flag and empties the table, so satellites seen before must report again
  // before they appear in view.
  s_bNMEA2kGPSActive = true;
  vClearSatellites();
}

BOOLEAN U_NMEA_Adaptor_bNMEA2kGPSSelected(void) { return s_bNMEA2kGPSActive ? TRUE : FALSE; }
