// The receive state machine of the NMEA task's serial ports: NMEA 0183
// text, UBX binary frames (B5 62, little-endian length and fields, 8-bit
// Fletcher checksum over class to payload) and SiRF binary frames (A0 A2,
// big-endian length, 15-bit sum of the payload; the trailer B0 B3 is not
// awaited). Good text goes to the parser, good binary frames write the few
// values the unit uses and prove the source alive.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "source/common/db_types.h"
#include "source/core/h_database.h"
#include "source/serial/t_nmea.h"

namespace {

// The timeout argument, in seconds, of both database writes made in this file.
constexpr U32 NMEA_TIMEOUT_S = 4;

// Turns one hexadecimal digit of either case into 0 to 15; for example, 'b' gives 11. Any other
// byte returns false and leaves *value as it was.
bool bHexValue(U8 c, U8* value) {
  if (c >= '0' && c <= '9') {
    *value = (U8)(c - '0');
  } else if (c >= 'A' && c <= 'F') {
    *value = (U8)(c - 'A' + 10);
  } else if (c >= 'a' && c <= 'f') {
    *value = (U8)(c - 'a' + 10);
  } else {
    return false;
  }
  return true;
}

// The byte is written only while the count lies inside the buffer, but the count rises on every
// call. An overlong frame therefore ends with a count past NMEA_SENTENCE_MAX - 1, and the check at
// the top of T_NMEA_vReceiveEntry sends the next byte back to WAITING_DOLLAR.
void vStore(RX_PARSE_INFO* p, U8 c) {
  if (p->nCharCount >= 0 && p->nCharCount < NMEA_SENTENCE_MAX) p->sSentence[p->nCharCount] = (char)c;
  ++p->nCharCount;
}

// One step of the 8-bit Fletcher sum, with both halves kept modulo 256: bytes 0x01 then 0x02 give
// A=1, B=1 and then A=3, B=4.
void vFletcher(RX_PARSE_INFO* p, U8 c) {
  p->cRunningChecksumA = (U8)(p->cRunningChecksumA + c);
  p->cRunningChecksumB = (U8)(p->cRunningChecksumB + p->cRunningChecksumA);
}

const U8* pu8Frame(const RX_PARSE_INFO* p) { return reinterpret_cast<const U8*>(p->sSentence); }

// Little-endian unsigned field of a frame; false when the frame ends first.
bool bFieldLE(const RX_PARSE_INFO* p, int offset, U32* value) {
  // Offsets count from the B5 sync byte and the payload starts at offset 6, so offset 10 is
  // payload byte 4. The four bytes must lie both within the bytes received and within the buffer.
  if (offset + 4 > p->nCharCount || offset + 4 > NMEA_SENTENCE_MAX) return false;
  const U8* f = pu8Frame(p) + offset;
  *value = (U32)f[0] | ((U32)f[1] << 8) | ((U32)f[2] << 16) | ((U32)f[3] << 24);
  return true;
}

// Publishes the estimated position error under IEPE at the port's GPS write priority and keeps the
// same value in the port.
void vWriteError(NMEA_PORT_INFO* pPort, float fError) {
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("IEPE"), fError, pPort->GPSWritePriority, D_DISTANCE, nullptr,
                                          NMEA_TIMEOUT_S);
  pPort->fPositionError = fError;
}

// Builds the course over ground from a UBX velocity frame. The signed north and east velocities at
// payload offsets 4 and 8, scaled by 0.01, become a course of 0 to 360 degrees, which is smoothed
// against fLastCOG. The result is written to IHDG, or at low speed the IHDG value already held is
// written back.
void vUbxVelocity(const RX_PARSE_INFO* p, NMEA_PORT_INFO* pPort) {
  U32 north = 0, east = 0, accuracy = 0;
  // A frame too short for both velocities leaves bReceivedVELNED and every value untouched.
  if (!bFieldLE(p, 10, &north) || !bFieldLE(p, 14, &east)) return;
  pPort->bReceivedVELNED = TRUE;
  const double vN = (S32)north * 0.01;
  const double vE = (S32)east * 0.01;
  // w is the speed squared. At or below 0.0001 (a speed of 0.01), fLastCOG is kept unchanged.
  const double w = vE * vE + vN * vN;
  if (w > 0.0001) {
    double course = atan2(vE, vN) * 180.0 / M_PI;
    if (course < 0) course += 360.0;
    double weight = 0;
    // Slower speeds get heavier smoothing: weight 32 below a speed of 0.1 and 16 below 1. Weight 8
    // applies when the field at payload offset 32, scaled by 0.00001, exceeds 360. Otherwise the
    // weight is 0 and the new course is taken unfiltered.
    if (w < 0.01) {
      weight = 32;
    } else if (w < 1) {
      weight = 16;
    } else if (bFieldLE(p, 38, &accuracy) && accuracy * 0.00001 > 360.0) {
      weight = 8;
    }
    if (weight == 0) {
      pPort->fLastCOG = (float)course;
    } else {
      // The new course is unwrapped toward the last one so the average runs the short way round.
      // With last 350, new 10 and weight 16, the new course becomes 370, then (370 + 15 * 350) /
      // 16 = 351.25.
      if (course - pPort->fLastCOG > 180) course -= 360;
      if (course - pPort->fLastCOG < -180) course += 360;
      double filtered = (course + (weight - 1) * pPort->fLastCOG) / weight;
      while (filtered >= 360) filtered -= 360;
      while (filtered < 0) filtered += 360;
      pPort->fLastCOG = (float)filtered;
    }
  }
  float value = pPort->fLastCOG;
  F32 held = 0;
  BOOLEAN valid = FALSE;
  // Below a speed of 0.25 (w < 0.0625), the IHDG value already in the database is written back. If
  // that fetch fails, the course is written instead.
  if (w < 0.0625 && H_DATABASE_bFetchFloat(FCID("IHDG"), &held, &valid)) value = held;
  (void)H_DATABASE_bUpdateEverythingFloat(FCID("IHDG"), value, (U32)pPort->eSourceID, D_HEADING, nullptr,
                                          NMEA_TIMEOUT_S);
}

// In simulation a good frame only marks the port as receiving. Otherwise the ID at frame offset 3
// chooses the work: 0x02 yields the position error, and 0x12 yields the course when bCalculateCOG
// is set. Every non-simulation frame then reports the GPS as detected.
void vUbxGood(RX_PARSE_INFO* p, NMEA_PORT_INFO* pPort) {
  if (T_NMEA_s32SystemState() == STATE_SIMULATION) {
    pPort->bSentenceReceived = TRUE;
    return;
  }
  const U8 id = pu8Frame(p)[3];
  if (id == 0x02) {
    U32 accuracy = 0;
    if (bFieldLE(p, 26, &accuracy)) {
      // The field at payload offset 20 is scaled by 0.001 to give the error.
      const float fError = (float)(accuracy * 0.001);
      vWriteError(pPort, fError);
      char text[64];
      snprintf(text, sizeof text, "$PUBXEPE,%f*", fError);
      const size_t n = strlen(text);
      // The first print ends at '*', which is where T_NMEA_u8Checksum stops. The second print
      // appends that XOR as two hex digits and CR LF. The sentence is sent without its '$'.
      snprintf(text + n, sizeof text - n, "%02X\r\n", T_NMEA_u8Checksum(text + 1));
      (void)T_NMEA_bSendToNetworkDestinations(text + 1, pPort->eSourceID);
    }
  } else if (id == 0x12 && pPort->bCalculateCOG) {
    vUbxVelocity(p, pPort);
  }
  T_NMEA_vGPSDetected(pPort);
}

// A good SiRF frame marks binary traffic on the port. The message ID is the first payload byte, at
// frame offset 4. ID 41 carries the position error; any other ID switches the port to NMEA when it
// has serial info.
void vSirfGood(RX_PARSE_INFO* p, NMEA_PORT_INFO* pPort) {
  pPort->bBinaryMsgReceived = TRUE;
  const U8* f = pu8Frame(p);
  if (f[4] == 41) {
    // Estimated horizontal position error: big-endian at payload offset 50.
    if (58 <= p->nCharCount && 58 <= NMEA_SENTENCE_MAX) {
      // Payload offset 50 is frame offset 54, so 58 bytes are needed. The value is scaled by 0.01.
      const U32 value = ((U32)f[54] << 24) | ((U32)f[55] << 16) | ((U32)f[56] << 8) | (U32)f[57];
      vWriteError(pPort, (float)(value * 0.01));
    }
  } else if (pPort->pSerialInfo != nullptr) {
    T_NMEA_vSirfRxSwitchToNMEA(pPort->pSerialInfo);
  }
  T_NMEA_vGPSDetected(pPort);
}

// The sentence arrives without its '$' or '!', because those bytes are never stored.
void vTextGood(RX_PARSE_INFO* p, NMEA_PORT_INFO* pPort, bool bSimulatorOnly) {
  if (bSimulatorOnly) {
    pPort->bSentenceReceived = TRUE;
    return;
  }
  T_NMEA_vParseSentence(p->sSentence, pPort);
}

// '$' and '!' are not stored, so a text sentence begins with its talker. The binary sync bytes are
// kept at index 0 so that frame offsets count from them. Any other byte is skipped.
void vWaitingDollar(RX_PARSE_INFO* p, U8 c) {
  if (c == '$' || c == '!') {
    p->nCharCount = 0;
    p->cRunningChecksum = 0;
    p->eReceiveState = WAITING_STAR;
  } else if (c == 0xB5) {
    p->sSentence[0] = (char)c;
    p->nCharCount = 1;
    p->cRunningChecksumA = p->cRunningChecksumB = 0;
    p->eReceiveState = WAITING_SCHAR2;
  } else if (c == 0xA0) {
    p->sSentence[0] = (char)c;
    p->nCharCount = 1;
    p->u16Length = 0;
    p->u16RunningChecksum = p->u16GivenChecksum = 0;
    p->eReceiveState = WAITING_NM_SCHAR2;
  }
}

}  // namespace

// XOR of every character up to the end or the first '*'; "AB" gives 0x41 ^ 0x42 = 0x03. Callers
// pass the text that follows the '$'.
U8 T_NMEA_u8Checksum(const char* pcText) {
  U8 sum = 0;
  for (; *pcText != '\0' && *pcText != '*'; ++pcText) sum ^= (U8)*pcText;
  return sum;
}

// Feeds one queue entry to the port's receive state machine. Each state consumes one byte and
// names the next state, and any byte a state does not expect drops the frame. Text is checked by
// XOR, UBX frames by Fletcher and SiRF frames by a 15-bit sum.
void T_NMEA_vReceiveEntry(NMEA_PORT_INFO* pPort, U16 u16Entry) {
  RX_PARSE_INFO* p = pPort->pRxParseInfo;
  // An entry with any of bits 8 to 11 set is discarded without a state change. The data byte is
  // the low eight bits.
  if ((u16Entry & 0x0F00) != 0) return;
  const U8 c = (U8)u16Entry;
  // A count at the buffer's end, left by vStore on an overlong frame, drops the frame before this
  // byte is examined.
  if (p->nCharCount > NMEA_SENTENCE_MAX - 1) p->eReceiveState = WAITING_DOLLAR;
  const S32 state = T_NMEA_s32SystemState();
  switch (p->eReceiveState) {
    case WAITING_DOLLAR:
      vWaitingDollar(p, c);
      return;
    case WAITING_STAR:
      // A CR before any '*' accepts a sentence that has no checksum. Such a sentence skips the
      // parser in point of sale as well as in simulation, while a checksummed one skips it only in
      // simulation.
      if (c == '\r') {
        p->sSentence[p->nCharCount] = '\0';
        p->eReceiveState = WAITING_DOLLAR;
        vTextGood(p, pPort, state == STATE_POINT_OF_SALE || state == STATE_SIMULATION);
      } else if (c == '*') {
        vStore(p, c);
        p->eReceiveState = WAITING_CHECKSUM1;
      } else if (c == '$' || c == '!') {
        p->nCharCount = 0;
        p->cRunningChecksum = 0;
      } else if (c >= 0x20 && c <= 0x7E && p->nCharCount <= NMEA_SENTENCE_MAX - 2) {
        vStore(p, c);
        p->cRunningChecksum ^= c;
      } else {
        p->eReceiveState = WAITING_DOLLAR;
      }
      return;
    case WAITING_CHECKSUM1: {
      U8 value = 0;
      if (bHexValue(c, &value)) {
        vStore(p, c);
        // The first digit is the high nibble: "*4F" gives 4 * 16 + 15 = 0x4F.
        p->cGivenChecksum = (U8)(value * 16);
        p->eReceiveState = WAITING_CHECKSUM2;
      } else {
        p->eReceiveState = WAITING_DOLLAR;
      }
      return;
    }
    case WAITING_CHECKSUM2: {
      U8 value = 0;
      p->eReceiveState = WAITING_DOLLAR;
      if (!bHexValue(c, &value) || p->nCharCount >= NMEA_SENTENCE_MAX - 1) return;
      vStore(p, c);
      // The parser receives the sentence with its "*hh" and a terminator.
      p->sSentence[p->nCharCount] = '\0';
      p->cGivenChecksum = (U8)(p->cGivenChecksum + value);
      if (p->cGivenChecksum == p->cRunningChecksum) vTextGood(p, pPort, state == STATE_SIMULATION);
      return;
    }
    case WAITING_SCHAR2:
      p->eReceiveState = WAITING_DOLLAR;
      if (c == 0x62) {
        vStore(p, c);
        // The Fletcher sum starts at the class byte, so the two sync bytes stay out of it.
        p->cRunningChecksumA = p->cRunningChecksumB = 0;
        p->eReceiveState = WAITING_CLASS;
      }
      return;
    case WAITING_CLASS:
      p->eReceiveState = WAITING_DOLLAR;
      // Only these classes, and below only these IDs, are taken; any other frame is dropped at its
      // header.
      if (c == 0x0A || c == 0x01 || c == 0x06) {
        vStore(p, c);
        vFletcher(p, c);
        p->eReceiveState = WAITING_ID;
      }
      return;
    case WAITING_ID:
      p->eReceiveState = WAITING_DOLLAR;
      if (c == 0x12 || c == 0x02 || c == 0x41 || c == 0x0D) {
        vStore(p, c);
        vFletcher(p, c);
        p->u32Length = 0;
        p->eReceiveState = WAITING_LENGTH1;
      }
      return;
    case WAITING_LENGTH1:
      vStore(p, c);
      vFletcher(p, c);
      p->u32LengthLSW = c;
      p->eReceiveState = WAITING_LENGTH2;
      return;
    case WAITING_LENGTH2:
      vStore(p, c);
      vFletcher(p, c);
      // The length is little-endian: 0x24 then 0x01 give 36 + 256 = 292.
      p->u32Length = p->u32LengthLSW + 256u * c;
      p->eReceiveState = WAITING_PAYLOAD;
      // A frame that cannot fit the buffer is dropped now.
      if (p->u32Length + 8 > (U32)NMEA_SENTENCE_MAX) p->eReceiveState = WAITING_DOLLAR;
      return;
    case WAITING_PAYLOAD:
      // Payload bytes fill indices 6 to length + 5. With a zero length, count 6 meets neither test
      // and the frame is dropped.
      if ((U32)p->nCharCount < p->u32Length + 5) {
        vStore(p, c);
        vFletcher(p, c);
      } else if ((U32)p->nCharCount == p->u32Length + 5) {
        vStore(p, c);
        vFletcher(p, c);
        p->nCharCount = (int)p->u32Length + 6;
        p->eReceiveState = WAITING_CHECKSUMA;
      } else {
        p->eReceiveState = WAITING_DOLLAR;
      }
      return;
    case WAITING_CHECKSUMA:
      p->eReceiveState = WAITING_DOLLAR;
      // A checksum byte that differs from the running sum drops the frame at once.
      if (c == p->cRunningChecksumA) {
        p->cGivenChecksumA = c;
        vStore(p, c);
        p->eReceiveState = WAITING_CHECKSUMB;
      }
      return;
    case WAITING_CHECKSUMB:
      p->eReceiveState = WAITING_DOLLAR;
      if (c == p->cRunningChecksumB) {
        p->cGivenChecksumB = c;
        vStore(p, c);
        vUbxGood(p, pPort);
      }
      return;
    case WAITING_NM_SCHAR2:
      p->eReceiveState = WAITING_DOLLAR;
      if (c == 0xA2) {
        vStore(p, c);
        p->eReceiveState = WAITING_NM_LENGTH1;
      }
      return;
    case WAITING_NM_LENGTH1:
      vStore(p, c);
      // SiRF lengths are big-endian: 0x00 then 0x5B give 91.
      p->u16Length = (U16)(c * 256);
      p->eReceiveState = WAITING_NM_LENGTH2;
      return;
    case WAITING_NM_LENGTH2:
      vStore(p, c);
      p->u16Length = (U16)(p->u16Length + c);
      p->eReceiveState = WAITING_NM_PAYLOAD;
      // A payload the buffer cannot hold (or none) is dropped now.
      if (p->u16Length == 0 || p->u16Length + 6 > NMEA_SENTENCE_MAX) p->eReceiveState = WAITING_DOLLAR;
      return;
    case WAITING_NM_PAYLOAD:
      // Payload bytes fill indices 4 to length + 3. Each is added to a 16-bit sum, which is cut to
      // 15 bits after the last one.
      if (p->nCharCount > p->u16Length + 3) {
        p->eReceiveState = WAITING_DOLLAR;
        return;
      }
      vStore(p, c);
      p->u16RunningChecksum = (U16)(p->u16RunningChecksum + c);
      if (p->nCharCount == p->u16Length + 4) {
        p->u16RunningChecksum &= 0x7FFF;
        p->eReceiveState = WAITING_NM_CHECKSUM1;
      }
      return;
    case WAITING_NM_CHECKSUM1:
      vStore(p, c);
      // The given checksum is big-endian and is compared whole.
      p->u16GivenChecksum = (U16)(c * 256);
      p->eReceiveState = WAITING_NM_CHECKSUM2;
      return;
    case WAITING_NM_CHECKSUM2:
      p->eReceiveState = WAITING_DOLLAR;
      vStore(p, c);
      p->u16GivenChecksum = (U16)(p->u16GivenChecksum + c);
      if (p->u16GivenChecksum == p->u16RunningChecksum) vSirfGood(p, pPort);
      return;
  }
  p->eReceiveState = WAITING_DOLLAR;
}

// Drains the port's receive queue through T_NMEA_vReceiveEntry. With bIgnoreInput set outside
// simulation, the queue is emptied unread. The parse state is allocated and zeroed on first use;
// if the allocation fails, the queue is left for a later call.
void T_NMEA_vHandleReceive(BOOLEAN bIgnoreInput, NMEA_PORT_INFO* pPort) {
  if (pPort == nullptr || pPort->pSerialInfo == nullptr) return;
  const QUEUE queue = pPort->pSerialInfo->RxDataQueue;
  U16 entry = 0;
  if (bIgnoreInput && T_NMEA_s32SystemState() != STATE_SIMULATION) {
    while (L_QUEUE_Get(queue, &entry) == lsSUCCESS) {
    }
    return;
  }
  if (pPort->pRxParseInfo == nullptr) {
    pPort->pRxParseInfo = static_cast<RX_PARSE_INFO*>(H_MEMORY_pvMalloc(sizeof(RX_PARSE_INFO)));
    if (pPort->pRxParseInfo == nullptr) return;
    memset(pPort->pRxParseInfo, 0, sizeof(RX_PARSE_INFO));
  }
  pPort->bDataReceived = TRUE;
  while (L_QUEUE_Get(queue, &entry) == lsSUCCESS) T_NMEA_vReceiveEntry(pPort, entry);
}
