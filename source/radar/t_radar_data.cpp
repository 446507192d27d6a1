// The radar data task (see t_radar_data.h).
#include "source/radar/t_radar_data.h"

#include <dirent.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "source/base/cmd_id.h"
#include "source/common/db_types.h"
#include "source/core/h_database.h"
#include "source/lsvc/lsvc.h"

namespace {

// The packed-byte capacity of one queued sweep. At most ROW_BYTES (256) of it is ever filled,
// because each sweep is cut to one raw row's worth.
constexpr U32 LINE_BYTES = 512;
// Each byte holds two 4-bit samples, so 256 bytes make the 512 samples of a row.
constexpr U32 ROW_BYTES = RADAR_ROW_SAMPLES / 2;  // packed bytes that fill a raw row
// Serves as both the first delay and the repeat of the build timer started by the first sweep, so
// the picture is rebuilt every half second while sweeps arrive in a radar view.
constexpr U32 TICK_MS = 500;
// The level written into every sample of a blanked row.
constexpr U8 BLANK_LEVEL = 8;

// One sweep as received, waiting for the next tick to unpack it into u8Data[u32SweepPosition].
// s32BytesInLine is how many bytes of u8Data are valid.
struct CONTROL_BUF_LINE {
  S32 s32BytesInLine;
  U32 u32StepSize;
  U32 u32SweepPosition;
  U32 u32RangeIdx;
  U8 u8Data[LINE_BYTES];
};
// The raw rows plus the queue of sweeps not yet unpacked. s32Line counts the queued entries in
// BufLine, and each tick resets it to 0. This struct and s_RadarImage are only touched under the
// RES_RADAR_DATA mutex.
struct RADAR_RAW_DATA_STRUCT {
  S32 s32Line;
  U8 u8Data[RADAR_ROWS][RADAR_ROW_SAMPLES];
  CONTROL_BUF_LINE BufLine[RADAR_ROWS];
};

RADAR_RAW_DATA_STRUCT s_RadarRawData;
RADAR_IMAGE_DATA_STRUCT s_RadarImage;

bool s_bCurrentlyInRadarView = false;
U32 s_eRadarState = RADAR_STATE_NOT_PRESENT;
bool s_bTimedTransmissionOn = false;
U32 s_u32SectorBlankStart = 0;
U32 s_u32SectorBlankEnd = 0;
// Flipped and published as CRDR after every rebuild or clear, so readers act on the change rather
// than on the value.
BOOLEAN s_bRadarDataReadyToggle = FALSE;
bool s_bRadarRecordingOn = false;
FILE* s_pRecordingFile = nullptr;
TIMER_INFO* s_pRadarDataTimer = nullptr;

float s_afTangent[512];
// The table is filled during static initialisation, before any picture can be built. Entry 0, at
// angle 0, gets 2^31, which is above any q in RADAR_vBuildPicture; the largest q there is 65536 ×
// 511 / 1 = 33488896.
const bool s_bTangentMade = [] {
  s_afTangent[0] = 2147483648.0f;
  for (int n = 1; n < 512; ++n) {
    // Entry n is the cotangent of n/4096 of a turn, scaled by 65536 and rounded to the nearest
    // whole number. For example, n = 4 gives about 10.68 million and n = 8 about 5.34 million.
    s_afTangent[n] = (float)nearbyint(65536.0 / tan(2.0 * M_PI * n / 4096.0));
  }
  return true;
}();

// Holds the RES_RADAR_DATA mutex for one scope: it locks on construction and unlocks when the
// scope ends, early returns included.
class Lock {
 public:
  Lock() { L_MUTEX_LockWait(RES_RADAR_DATA); }
  ~Lock() { L_MUTEX_Unlock(RES_RADAR_DATA); }
};

// After this, the next sweep received in a radar view allocates and starts a new timer.
void s_vStopTimer(void) {
  if (s_pRadarDataTimer == nullptr) return;
  (void)L_TIMER_Stop(s_pRadarDataTimer);
  (void)L_TIMER_Release(s_pRadarDataTimer);
  s_pRadarDataTimer = nullptr;
}

// Publishing the flipped value under CRDR is what makes the view copy the picture again.
void s_vToggle(void) {
  s_bRadarDataReadyToggle = !s_bRadarDataReadyToggle;
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("CRDR"), s_bRadarDataReadyToggle, P_NORMAL, D_UNKNOWN, nullptr,
                                            DB_NO_TIMEOUT);
}

void s_vApplySectorBlank(void) {
  // Equal ends mean no sector is set, so nothing is blanked.
  if (s_u32SectorBlankStart == s_u32SectorBlankEnd) return;
  // Start 10, end 20 gives count 9 (rows 10 to 18). Start 1000, end 10 wraps: (10 - 1000) & 0x3FF
  // = 34, so count is 33 (rows 1000 to 1023, then 0 to 8). An end one past the start gives count
  // 0.
  const U32 count = ((s_u32SectorBlankEnd - s_u32SectorBlankStart) & 0x3FFu) - 1;
  Lock lock;
  for (U32 i = 0; i < count; ++i) {
    memset(s_RadarRawData.u8Data[(s_u32SectorBlankStart + i) & 0x3FFu], BLANK_LEVEL, RADAR_ROW_SAMPLES);
  }
}

// Zeros the raw rows, the queue and the picture in one locked step, then blanks the sector again
// so blanked rows hold BLANK_LEVEL rather than 0. The blanking takes the lock itself, which is why
// it runs outside the inner scope.
void s_vClearAll(void) {
  {
    Lock lock;
    memset(&s_RadarRawData, 0, sizeof s_RadarRawData);
    memset(&s_RadarImage, 0, sizeof s_RadarImage);
  }
  s_vApplySectorBlank();
}

// The next recording number: one past the highest "RadarRecording<N>" in
// the installation folder, so that no older recording is emptied.
U32 s_u32NextRecordingNumber(void) {
  U32 highest = 0;
  if (DIR* d = opendir(L_UTILS_cpGetPathnamePtr())) {
    while (const dirent* e = readdir(d)) {
      static const char prefix[] = "RadarRecording";
      if (strncmp(e->d_name, prefix, sizeof prefix - 1) != 0) continue;
      const char* digits = e->d_name + sizeof prefix - 1;
      // Accepts only digits starting with 1 to 9 and at most nine characters long, so the value
      // fits a U32. Names such as "RadarRecording07" or a bare "RadarRecording" are skipped.
      if (*digits < '1' || *digits > '9' || strlen(digits) > 9) continue;
      char* end = nullptr;
      const unsigned long n = strtoul(digits, &end, 10);
      // A name with anything after its digits is ignored. With RadarRecording3 and
      // RadarRecording12 present the result is 13; an empty folder, or one that cannot be opened,
      // gives 1.
      if (*end == '\0' && n > highest) highest = (U32)n;
    }
    closedir(d);
  }
  return highest + 1;
}

// Opens the file on the first message after recording turns on; if that fails, nothing is written
// and the next message tries again. Each message is stored as the four bytes "CRDR" followed by
// RADAR_RECORD_BYTES of encoded record.
void s_vRecord(const MSG_RADAR_DATA* m) {
  if (!s_bRadarRecordingOn) return;
  if (s_pRecordingFile == nullptr) {
    char path[512];
    snprintf(path, sizeof path, "%s/RadarRecording%u", L_UTILS_cpGetPathnamePtr(),
             (unsigned)s_u32NextRecordingNumber());
    s_pRecordingFile = fopen(path, "wb");
    if (s_pRecordingFile == nullptr) {
      log_me("T_RADAR_DATA_vRadarRecord could not open %s", path);
      return;
    }
    log_me("T_RADAR_DATA_vRadarRecord Recording File opened");
  }
  if (fwrite("CRDR", 1, 4, s_pRecordingFile) != 4) {
    log_me("T_RADAR_DATA_vRadarRecord CRDR write error");
    return;
  }
  // The buffer is static, so it lives off the task's stack and is reused for every message.
  static U8 s_record[RADAR_RECORD_BYTES];
  RADAR_vEncodeRecord(m, s_record);
  if (fwrite(s_record, 1, RADAR_RECORD_BYTES, s_pRecordingFile) != RADAR_RECORD_BYTES) {
    log_me("T_RADAR_DATA_vRadarRecord MSG_RADAR_DATA write error");
  }
}

void s_vCloseRecording(void) {
  if (s_pRecordingFile == nullptr) return;
  fclose(s_pRecordingFile);
  // With the pointer cleared, the next recorded message opens a new file under the next free
  // number.
  s_pRecordingFile = nullptr;
}

void s_vProcessRadarData(const MSG_RADAR_DATA* m) {
  // While no radar view is shown, sweeps are dropped entirely and are not recorded either, since
  // this return comes before s_vRecord.
  if (!s_bCurrentlyInRadarView) return;
  // The first sweep shown in a radar view starts the 500 ms build timer; running out of timers is
  // fatal.
  if (s_pRadarDataTimer == nullptr) {
    s_pRadarDataTimer = L_TIMER_Allocate();
    if (s_pRadarDataTimer == nullptr) FATAL_ERROR("T_RADAR_DATA_vStart_Timer Data Display Timer- Out of timers");
    (void)L_TIMER_Start(s_pRadarDataTimer, TICK_MS, TICK_MS, SEMA_TIMER_RADAR_DATA);
  }
  const U32 n = m->u32SweepsPerPacket;
  if (m->u32DataLen < RADAR_SWEEP_HEAD || m->u32DataLen > RADAR_DATA_BYTES) {
    log_me("T_RADAR_DATA: sweep message of %u bytes refused", (unsigned)m->u32DataLen);
  } else if (n != 0) {
    // Each sweep's share of the payload. For example, u32DataLen = RADAR_SWEEP_HEAD + 1200 with 4
    // sweeps gives b = 300: kept is capped at 256, and sweep k starts at byte RADAR_SWEEP_HEAD +
    // 300k.
    const U32 b = (m->u32DataLen - RADAR_SWEEP_HEAD) / n;
    const U32 kept = b < ROW_BYTES ? b : ROW_BYTES;
    const U8* data = reinterpret_cast<const U8*>(m->u32Data);
    for (U32 k = 0; k < n; ++k) {
      const U32 position = m->u32SweepPosition + k;
      // A position past the last row is logged and skipped, and the packet's other sweeps are
      // still queued.
      if (position >= RADAR_ROWS) {
        log_me("T_RADAR_DATA: sweep position %u dropped", (unsigned)position);
        continue;
      }
      Lock lock;
      // Once the queue holds RADAR_ROWS sweeps, any further ones are lost until the next tick
      // empties it.
      if (s_RadarRawData.s32Line < (S32)RADAR_ROWS) {
        if (b > LINE_BYTES) log_me("WARNING: received radar data larger than buffer, data will be clipped");
        CONTROL_BUF_LINE& line = s_RadarRawData.BufLine[s_RadarRawData.s32Line++];
        line.s32BytesInLine = (S32)kept;
        line.u32StepSize = m->u32Step;
        line.u32SweepPosition = position;
        line.u32RangeIdx = m->u32RangeIdx;
        memcpy(line.u8Data, data + RADAR_SWEEP_HEAD + k * b, kept);
      } else {
        log_me("WARNING: Control buffer full, discarding data");
      }
    }
  }
  // Every message that gets this far is recorded, including refused and empty ones.
  s_vRecord(m);
}

// Unpacks the queued sweeps in arrival order, so a later sweep at the same position overwrites an
// earlier one. Each byte gives two samples, high nibble first: 0x5A becomes 5 then 10. Only the
// first 2 × s32BytesInLine samples of a row change; the rest keep their old levels.
void s_vTick(void) {
  {
    Lock lock;
    for (S32 i = 0; i < s_RadarRawData.s32Line; ++i) {
      const CONTROL_BUF_LINE& line = s_RadarRawData.BufLine[i];
      U8* row = s_RadarRawData.u8Data[line.u32SweepPosition];
      for (S32 j = 0; j < line.s32BytesInLine; ++j) {
        row[2 * j] = line.u8Data[j] >> 4;
        row[2 * j + 1] = line.u8Data[j] & 0x0F;
      }
    }
    s_RadarRawData.s32Line = 0;
  }
  // Blanking is applied to the fresh rows only in the ACTIVE state. It sits between the two locked
  // blocks because it takes the lock itself.
  if (s_eRadarState == RADAR_STATE_ACTIVE) s_vApplySectorBlank();
  {
    Lock lock;
    // The picture is rebuilt whole from all 1024 rows, and then CRDR is toggled.
    RADAR_vBuildPicture(s_RadarRawData.u8Data, &s_RadarImage);
  }
  s_vToggle();
}

void s_vHandleNewData(const MESSAGE_NEW_DATA* m) {
  const U32 v = m->dbValue.u32Val;
  if (m->FourCharId == FCID("CVEW")) {
    // Leaving the radar views stops the build timer, so ticks stop until the next sweep arrives in
    // a radar view.
    s_bCurrentlyInRadarView = RADAR_bIsRadarViewNumber(v);
    if (!s_bCurrentlyInRadarView) s_vStopTimer();
  } else if (m->FourCharId == FCID("CRSE")) {
    // READY clears the picture only while CRXT is not 1; with timed transmission on, READY keeps
    // the last picture.
    const bool clear = v == RADAR_STATE_NOT_PRESENT || v == RADAR_STATE_WARMING_UP || v == RADAR_STATE_STANDBY ||
                       v == RADAR_STATE_MANUAL_TUNE || (v == RADAR_STATE_READY && !s_bTimedTransmissionOn);
    if (clear) {
      s_vClearAll();
      // Toggling after the clear makes the view copy the blank picture.
      s_vToggle();
      s_vStopTimer();
    }
    s_eRadarState = v;
  } else if (m->FourCharId == FCID("CRRD")) {
    // Any value other than 1 turns recording off and closes the file.
    s_bRadarRecordingOn = v == 1;
    if (!s_bRadarRecordingOn) s_vCloseRecording();
  } else if (m->FourCharId == FCID("CRXT")) {
    s_bTimedTransmissionOn = v == 1;
  }
}

void s_vHandleMail(void* p) {
  const GENERIC_MESSAGE* g = static_cast<const GENERIC_MESSAGE*>(p);
  switch (g->Cmd) {
    case CMD_ID_RADAR_DATA:
      s_vProcessRadarData(static_cast<const MSG_RADAR_DATA*>(p));
      break;
    case CMD_ID_SECTOR_BLANK_DATA: {
      const auto* m = static_cast<const MSG_SECTOR_BLANK_DATA*>(p);
      // Both ends are masked to 0..1023 and blanked at once, without waiting for a tick.
      s_u32SectorBlankStart = m->u32SectorBlankStart & 0x3FFu;
      s_u32SectorBlankEnd = m->u32SectorBlankEnd & 0x3FFu;
      s_vApplySectorBlank();
      break;
    }
    case CMD_ID_NEW_DATA:
      s_vHandleNewData(static_cast<const MESSAGE_NEW_DATA*>(p));
      break;
    case CMD_ID_SHUTDOWN:
      s_vCloseRecording();
      s_vStopTimer();
      break;
    default:
      break;
  }
  // Every mail, whatever its command, is handed back here after handling.
  H_MEMORY_vDumpMail(p);
}

}  // namespace

const float* const fpTangentTable4096 = s_afTangent;

// Walks one octant, with column offset a from 511 down to 1 and row offset b from 0 up to a. Each
// element found is written in all eight mirror positions, so the whole disc comes from one radius
// and one row index per octant point.
void RADAR_vBuildPicture(const U8 raw[RADAR_ROWS][RADAR_ROW_SAMPLES], RADAR_IMAGE_DATA_STRUCT* image) {
  (void)s_bTangentMade;
  auto& px = image->u8ImageLayout;
  constexpr S32 C = 511;
  for (S32 a = 511; a >= 1; --a) {
    S32 r2 = a * a;  // a² + b², b from 0
    U32 s = 0;
    for (S32 b = 0; b <= a; r2 += 2 * b + 1, ++b) {
      // r2 only grows with b, so the first point outside a radius of 512 ends this column.
      if (r2 > 262144) break;
      // Only (1,0) and (1,1) have r2 of 3 or less; skipping them leaves the 3 x 3 around the
      // centre untouched.
      if (r2 <= 3) continue;
      // R is the floor of the radius; the two loops correct float rounding so that R·R ≤ r2 <
      // (R+1)². For example, r2 = 25 gives 5 and r2 = 24 gives 4.
      U32 R = (U32)sqrtf((float)r2);
      while (R * R > (U32)r2) --R;
      while ((R + 1) * (R + 1) <= (U32)r2) ++R;
      if (R > 511) R = 511;
      // a is at most 511: no element with an index 1023 is ever written.
      if (b == 0) {
        // Points on an axis take rows 0, 256, 512 and 768, the quarter turns.
        px[C][C + a] = raw[0][R];
        px[C + a][C] = raw[256][R];
        px[C][C - a] = raw[512][R];
        px[C - a][C] = raw[768][R];
        continue;
      }
      // q is 65536 × the cotangent of the point's angle. s restarts at 0 for each a and only moves
      // forward as b grows, passing row s+1 once the angle reaches (s+1)/1024 turn; it stops at
      // 127, the octant's last row. For a = 100, b = 1: q = 6553600 is below table[4] but above
      // table[8], so s = 1.
      const S32 q = (65536 * a) / b;
      while (s < 127 && (float)q <= s_afTangent[4 * (s + 1)]) ++s;
      // The same angle mapped into each octant: rows s, 511 - s, 512 + s and 1023 - s here, and
      // their quarter-turn partners below.
      px[C + b][C + a] = raw[s][R];
      px[C + b][C - a] = raw[511 - s][R];
      px[C - b][C - a] = raw[512 + s][R];
      px[C - b][C + a] = raw[1023 - s][R];
      // On the diagonal, where b equals a, the second four writes would hit the same elements as
      // the first four, so they are skipped.
      if (b != a) {
        px[C + a][C + b] = raw[255 - s][R];
        px[C + a][C - b] = raw[256 + s][R];
        px[C - a][C - b] = raw[767 - s][R];
        px[C - a][C + b] = raw[768 + s][R];
      }
    }
  }
}

U8 T_RADAR_DATA_u8RawLevel(U32 row, U32 sample) {
  Lock lock;
  // Both indices wrap: the row by & 0x3FF, the sample by & 0x1FF.
  return s_RadarRawData.u8Data[row & 0x3FFu][sample & 0x1FFu];
}

BOOLEAN T_RADAR_DATA_bCopyRadarData(RADAR_IMAGE_DATA_STRUCT* dst) {
  Lock lock;
  memcpy(dst, &s_RadarImage, sizeof s_RadarImage);
  return TRUE;
}

void T_RADAR_DATA_vInit(void) {
  (void)H_DATABASE_bUpdateEverythingU32(FCID("TRDD"), M_RADAR_DATA, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT);
  U32 owner = 0;
  // Registers the mailbox under TRDD and reads it back; finding any other owner is fatal.
  if (!H_DATABASE_bFetchU32(FCID("TRDD"), &owner) || owner != (U32)M_RADAR_DATA) {
    FATAL_ERROR("Somebody else registered the Radar Task Maibox");
  }
  for (const char* k : {"CVEW", "CRSE", "CRRD", "CRXT"}) {
    (void)H_DATABASE_bRegisterForDataWithConditions(MAKE_FOURCHARID(k[0], k[1], k[2], k[3]), M_RADAR_DATA, TRUE,
                                                    FALSE, FALSE);
  }
  // Resets all state to its starting values, publishing CRDR and CRRD as FALSE.
  s_vStopTimer();
  s_vCloseRecording();
  s_bCurrentlyInRadarView = false;
  s_eRadarState = RADAR_STATE_NOT_PRESENT;
  s_bTimedTransmissionOn = false;
  s_u32SectorBlankStart = s_u32SectorBlankEnd = 0;
  s_bRadarDataReadyToggle = FALSE;
  s_bRadarRecordingOn = false;
  s_vClearAll();
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("CRDR"), s_bRadarDataReadyToggle, P_NORMAL, D_UNKNOWN, nullptr,
                                            DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("CRRD"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

void T_RADAR_DATA_vHandleSema(S32 fired) {
  if (fired == SEMA_MBOX_RADAR_DATA) {
    while (void* p = L_MBOX_Receive(M_RADAR_DATA)) s_vHandleMail(p);
  } else if (fired == SEMA_TIMER_RADAR_DATA) {
    s_vTick();
  }
}

void T_RADAR_DATA_vTask(void) {
  T_RADAR_DATA_vInit();
  // The 0 ends the list.
  static const SEMA waitList[] = {SEMA_MBOX_RADAR_DATA, SEMA_TIMER_RADAR_DATA, 0};
  for (;;) T_RADAR_DATA_vHandleSema(L_SEMA_WaitMultiple(waitList));
}
