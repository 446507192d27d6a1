// GPS receivers on the NMEA task's serial ports: the baud-rate scan, the
// identification of u-blox and SiRF-based receivers, their initialisation,
// the sentence rates matched to the view on screen, baud changes, the
// detection state machine of every port and the GPS source menu.
#include <stdio.h>
#include <string.h>

#include <random>

#include "source/base/cmd_id.h"
#include "source/common/language.h"
#include "source/common/menu_types.h"
#include "source/core/h_database.h"
#include "source/netif/netif.h"
#include "source/serial/t_nmea.h"
#include "source/serial/t_uart.h"
#include "source/sonar/sonar_upcalls.h"
#include "source/ui/t_menu.h"
#include "source/ui/u_menu.h"

namespace {

// Scan order of the receive rates: vHandleScanBaudRate steps through them by u8BaudRateIndex
// modulo 3, so indexes 0, 1 and 2 give 38400, 9600 and 4800, then wrap.
const int s_BaudRates[3] = {38400, 9600, 4800};
// Detection ticks a state may wait (a counter above 10) before it retries, hot-starts or resets.
constexpr int NMEA_STATE_RETRY_TICKS = 10;
// Hot starts allowed after silence; the timeout after the second one resets the port instead.
constexpr int NMEA_WARM_STARTS = 2;

// One array of NUMBER_OF_LANGUAGES text pointers whose 22 initialisers all hold the same English
// string, so every language shows it untranslated.
#define GPS_TEXT(name, text)                                                                     \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text}
GPS_TEXT(GPS_Receiver_Override, "GPS Receiver Override");
GPS_TEXT(Auto, "Auto");
GPS_TEXT(Gateway_GPS_Receiver, "Conjunx GPS");
GPS_TEXT(Local_External_GPS_Receiver, "External GPS");
GPS_TEXT(Remote_External_GPS_Receiver, "Remote External GPS");
GPS_TEXT(Remote_Internal_GPS_Receiver, "Remote Internal GPS");
GPS_TEXT(s_txtNav, "Nav");

// u-blox PUBX,40 rates (every n-th solution) of RMC, GGA, GSV, GSA, VTG, GLL.
const char* const s_apcUBloxSentences[6] = {"RMC", "GGA", "GSV", "GSA", "VTG", "GLL"};
// Index i gives the PUBX,40 rate of s_apcUBloxSentences[i]; 0 turns the sentence off, so the chart
// profile keeps only RMC at every solution and GGA at every fourth.
const int s_aUBloxDiag[6] = {4, 4, 8, 8, 0, 0};
const int s_aUBloxTest[6] = {4, 4, 4, 8, 0, 0};
const int s_aUBloxChart[6] = {1, 4, 0, 0, 0, 0};
// SiRF PSRF103 rates (seconds) of the messages 4, 0, 3, 2, 5, 1, 7.
const int s_aSirfMessages[7] = {4, 0, 3, 2, 5, 1, 7};
// Columns follow s_aSirfMessages. A is used for diagnostics with a fix and whenever port 0 has
// SNOE set; B is used for diagnostics without a fix.
const int s_aSirfA[7] = {5, 5, 10, 10, 0, 0, 5};
const int s_aSirfB[7] = {1, 1, 2, 2, 0, 0, 1};
// C serves the test profile and the inline-test state; D, the default, sends only the first two
// columns, messages 4 and 0.
const int s_aSirfC[7] = {5, 5, 5, 10, 0, 0, 5};
const int s_aSirfD[7] = {1, 5, 0, 0, 0, 0, 0};

std::minstd_rand& rRandom(void) {
  // Built on the first call and seeded from the millisecond clock; one generator serves every
  // port's scan.
  static std::minstd_rand s_random((unsigned)L_CLOCK_qwGetTimeInMillis() + 1u);
  return s_random;
}

// The port's transmit queue: the UART's, also for ports that only receive.
QUEUE qTransmit(const NMEA_SERIAL_INFO* s) { return (QUEUE)T_UART_nGetQueue(s->u8Port, TRUE); }
QUEUE qReceive(const NMEA_SERIAL_INFO* s) { return (QUEUE)T_UART_nGetQueue(s->u8Port, FALSE); }

// Waits for the transmit queue to empty before a rate or mode change, polling at most 50 times at
// 100 ms (5 s). The polling is skipped when the UART has no queue, and 100 ms more always follow.
void vDrain(const NMEA_SERIAL_INFO* s) {
  const S32 q = T_UART_nGetQueue(s->u8Port, TRUE);
  for (int i = 0; q >= 0 && i < 50 && L_QUEUE_Inquire((QUEUE)q) > 0; ++i) L_CLOCK_Sleep(100);
  L_CLOCK_Sleep(100);
}

// Empties both queues of the UART; a negative queue number means that queue does not exist, and it
// is left alone.
void vPurge(const NMEA_SERIAL_INFO* s) {
  if (T_UART_nGetQueue(s->u8Port, TRUE) >= 0) (void)L_QUEUE_Purge(qTransmit(s));
  if (T_UART_nGetQueue(s->u8Port, FALSE) >= 0) (void)L_QUEUE_Purge(qReceive(s));
}

// Sends "$...*" completed with its checksum, carriage return and line feed.
void vSendText(const NMEA_SERIAL_INFO* s, const char* pcText) {
  char line[NMEA_SENTENCE_MAX];
  const char* star = strchr(pcText, '*');
  const size_t head = star == nullptr ? strlen(pcText) : (size_t)(star - pcText);
  // Six more bytes are needed for "*", two hex digits, CR, LF and the terminator. A text that is
  // too long, or one not starting with '$', sends nothing. Example: "$PUBX,04*" gives head 8 and a
  // 13-character line.
  if (head + 6 > sizeof line || pcText[0] != '$') return;
  memcpy(line, pcText, head);
  line[head] = '\0';
  // The checksum starts after the '$' and stops at the terminator written above, where the star
  // was.
  snprintf(line + head, sizeof line - head, "*%02X\r\n", T_NMEA_u8Checksum(line + 1));
  (void)U_UART_bTransmitData(s->u8Port, line, (int)strlen(line));
}

// A u-blox frame: B5 62, class, id, length, payload and the Fletcher pair.
void vSendUbx(const NMEA_SERIAL_INFO* s, U8 u8Class, U8 u8Id, const U8* pu8Payload, U16 u16Length) {
  // 64 bytes hold the 6 header bytes, a payload of up to 56 bytes and the 2 checksum bytes; a
  // longer payload sends nothing.
  U8 frame[64];
  if (u16Length + 8u > sizeof frame) return;
  frame[0] = 0xB5, frame[1] = 0x62, frame[2] = u8Class, frame[3] = u8Id;
  frame[4] = (U8)u16Length, frame[5] = (U8)(u16Length >> 8);
  memcpy(frame + 6, pu8Payload, u16Length);
  U8 a = 0, b = 0;
  // The two 8-bit sums run over class, id, both length bytes and the payload, wrapping modulo 256;
  // the sync bytes are left out.
  for (int i = 2; i < 6 + u16Length; ++i) {
    a = (U8)(a + frame[i]);
    b = (U8)(b + a);
  }
  frame[6 + u16Length] = a;
  frame[7 + u16Length] = b;
  (void)U_UART_bTransmitData(s->u8Port, frame, 8 + u16Length);
}

// A SiRF binary frame: A0 A2, length, payload, 15-bit sum, B0 B3.
void vSendSirf(const NMEA_SERIAL_INFO* s, const U8* pu8Payload, U16 u16Length) {
  U8 frame[64];
  if (u16Length + 8u > sizeof frame) return;
  // The length here is big-endian, unlike the little-endian length of the u-blox frame.
  frame[0] = 0xA0, frame[1] = 0xA2, frame[2] = (U8)(u16Length >> 8), frame[3] = (U8)u16Length;
  memcpy(frame + 4, pu8Payload, u16Length);
  U32 sum = 0;
  // Only the payload is summed; the masked 15-bit sum goes out high byte first, before the B0 B3
  // end bytes.
  for (int i = 0; i < u16Length; ++i) sum += pu8Payload[i];
  sum &= 0x7FFF;
  frame[4 + u16Length] = (U8)(sum >> 8);
  frame[5 + u16Length] = (U8)sum;
  frame[6 + u16Length] = 0xB0;
  frame[7 + u16Length] = 0xB3;
  (void)U_UART_bTransmitData(s->u8Port, frame, 8 + u16Length);
}

// Detection and commands need a serial port with its serial record; other port types take only the
// non-serial branches.
bool bSerial(const NMEA_PORT_INFO* p) { return p->ePortType == NMEA_PORT_TYPE_SERIAL && p->pSerialInfo != nullptr; }
bool bAisPort(const NMEA_PORT_INFO* p) { return p->eSourceID == ID_EXTERNAL_AIS || p->eSourceID == ID_EXTERNAL_AIS2; }

// FALSE when the SNOE fetch fails.
BOOLEAN bOutputOn(void) {
  BOOLEAN on = FALSE;
  (void)H_DATABASE_bFetchBoolean(FCID("SNOE"), &on);
  return on;
}

// -3 asks for the view on screen, read from CVEW; any other value is used as given, and a failed
// fetch yields view 0.
S32 s32CurrentView(S32 s32View) {
  if (s32View != -3) return s32View;
  S32 view = 0;
  (void)H_DATABASE_bFetchS32(FCID("CVEW"), &view);
  return view;
}

// Clears the port and writes its status key back to "none".
void vResetPort(NMEA_PORT_INFO* p) {
  // Resets the source's record with T_NMEA_pInitPortInfo; then, if the record names a status key,
  // that key is written as GPS_TYPE_DISCONNECTED with no timeout.
  log_me("NMEA: source %d silent, port reset", (int)p->eSourceID);
  (void)T_NMEA_pInitPortInfo(p->eSourceID);
  if (p->fcidGPSStatus != 0) {
    (void)H_DATABASE_bUpdateEverythingU32(p->fcidGPSStatus, GPS_TYPE_DISCONNECTED, P_NORMAL, D_UNITS, nullptr,
                                          DB_NO_TIMEOUT);
  }
}

// Counts one more silent period. The first two hot-start the receiver (AIS channels only count),
// and the third resets the port. Detection steps that see a sentence or binary message clear the
// counter.
void vOnlineTimeout(NMEA_PORT_INFO* p) {
  if (++p->nWarmStarts > NMEA_WARM_STARTS) {
    vResetPort(p);
    return;
  }
  log_me("NMEA: source %d silent, hot start %d", (int)p->eSourceID, p->nWarmStarts);
  if (!p->bChannelIsAIS) T_NMEA_vInitializeGPS(p, NMEA_RESET_HOT);
}

// When the send fails the message is freed here, so callers never free it themselves.
void vPostToSelf(void* pvMessage) {
  if (L_MBOX_Send(M_NMEA, pvMessage, 3, 0) != lsSUCCESS) H_MEMORY_vFree(pvMessage);
}

// Returns a zeroed message with its command id set, or nullptr when allocation fails, in which
// case callers post nothing.
template <typename T>
T* pNew(CMD_ID cmd) {
  auto* m = static_cast<T*>(H_MEMORY_pvMalloc(sizeof(T)));
  if (m != nullptr) {
    memset(m, 0, sizeof(T));
    m->Header.Cmd = cmd;
  }
  return m;
}

}  // namespace

// ---------------------------------------------------------------- clients
void T_NMEA_vConfigureGPS(S32 s32View) {
  // Callable from any task; the sentence setup itself runs when the NMEA task reads this mail.
  if (auto* m = pNew<GPS_RATE_MSG>(CMD_ID_NMEA_GPS_RATE)) {
    m->view = (LAYER_ID)s32View;
    vPostToSelf(m);
  }
}

void T_NMEA_vGPSDetectedByID(GPS_SOURCE_ID eSourceID) {
  if (auto* m = pNew<GPS_DETECT_MSG>(CMD_ID_NMEA_GPS_DETECT)) {
    m->eSourceID = eSourceID;
    vPostToSelf(m);
  }
}

void T_NMEA_vResetGPS(NMEA_RESET eReset, GPS_SOURCE_ID eSourceID) {
  // Both the reset kind and the source travel in the mail; a failed allocation drops the request
  // without notice.
  if (auto* m = pNew<GPS_RESET_MSG>(CMD_ID_NMEA_GPS_RESET)) {
    m->eReset = eReset;
    m->eSourceID = eSourceID;
    vPostToSelf(m);
  }
}

// ---------------------------------------------------------------- commands
void T_NMEA_vHandleScanBaudRate(NMEA_SERIAL_INFO* s, int nShortest, int nLongest) {
  // No scanning in the point-of-sale, PC-connect or inline-test states, nor once the UART is
  // locked after a sentence was heard.
  const S32 state = T_NMEA_s32SystemState();
  if (state == STATE_POINT_OF_SALE || state == STATE_PC_CONNECT || state == STATE_INLINE_TEST) return;
  if (T_NMEA_bUartLocked(s->u8Port)) return;
  // A counter at zero ends the dwell at the current rate. Example with nShortest 3 and nLongest
  // 12: span 9 gives a dwell of 3 to 11 calls. A dwell of 3 is lowered to 2, 1 and 0 over three
  // calls, and the fourth call switches.
  if (s->u8BaudShiftCounter == 0) {
    s->nNewBaudRate = s_BaudRates[s->u8BaudRateIndex % 3];
    s->u8BaudRateIndex = (U8)((s->u8BaudRateIndex + 1) % 3);
    // A span of zero or less becomes 1, which keeps the modulo defined and fixes the dwell at
    // nShortest.
    const int span = nLongest - nShortest > 0 ? nLongest - nShortest : 1;
    s->u8BaudShiftCounter = (U8)(nShortest + (int)(rRandom()() % (unsigned)span));
    // The UART is only reprogrammed when the rate really changes; the purge drops characters
    // received at the old rate.
    if (s->nNewBaudRate != s->nBaudRate) {
      (void)U_UART_bChangeBaudRate(s->u8Port, (U32)s->nNewBaudRate);
      vPurge(s);
      // The UART's rate now: the scan holds the receiver's rate once found.
      s->nBaudRate = s->nNewBaudRate;
    }
  }
  if (s->u8BaudShiftCounter > 0) --s->u8BaudShiftCounter;
}

// Any profile other than DIAG or TEST, UNKNOWN included, uses the chart rates.
void T_NMEA_vSetupUBloxSentences(NMEA_PORT_INFO* p) {
  const NMEA_SERIAL_INFO* s = p->pSerialInfo;
  const int* rates = p->eSentenceRate == NMEA_SENTENCE_RATE_DIAG   ? s_aUBloxDiag
                     : p->eSentenceRate == NMEA_SENTENCE_RATE_TEST ? s_aUBloxTest
                                                                   : s_aUBloxChart;
  char text[48];
  for (int i = 0; i < 6; ++i) {
    // Example: the first diagnostic line is "$PUBX,40,RMC,0,4,0,0*", completed by vSendText; 10 ms
    // separate the commands.
    snprintf(text, sizeof text, "$PUBX,40,%s,0,%d,0,0*", s_apcUBloxSentences[i], rates[i]);
    vSendText(s, text);
    L_CLOCK_Sleep(10);
  }
  // Two u-blox frames of class 0x06 and id 0x01 follow, differing only in the second payload byte.
  for (U8 id : {0x02, 0x12}) {
    const U8 payload[6] = {0x01, id, 0, 0, 0, 0};
    vSendUbx(s, 0x06, 0x01, payload, sizeof payload);
    L_CLOCK_Sleep(10);
  }
}

// Starts from table D and replaces it by profile; the two checks after that override the profile,
// and the inline-test state comes last and wins.
void T_NMEA_vSetupSirfRxSentences(NMEA_PORT_INFO* p) {
  const int* table = s_aSirfD;
  if (p->eSentenceRate == NMEA_SENTENCE_RATE_DIAG) {
    U32 gsm = 0, pfi = 0;
    BOOLEAN gsmValid = FALSE, pfiValid = FALSE;
    // A fix counts only when IGSM is valid and above 1 and IPFI is valid and nonzero; a failed
    // fetch means no fix.
    const bool fix = H_DATABASE_bFetchU32(FCID("IGSM"), &gsm, &gsmValid) && gsmValid && gsm > 1 &&
                     H_DATABASE_bFetchU32(FCID("IPFI"), &pfi, &pfiValid) && pfiValid && pfi != 0;
    table = fix ? s_aSirfA : s_aSirfB;
  } else if (p->eSentenceRate == NMEA_SENTENCE_RATE_TEST) {
    table = s_aSirfC;
  }
  if (p->pSerialInfo->u8Port == 0 && bOutputOn()) table = s_aSirfA;
  if (T_NMEA_s32SystemState() == STATE_INLINE_TEST) table = s_aSirfC;
  char text[48];
  for (int i = 0; i < 7; ++i) {
    // Example: table A, column 0 gives "$PSRF103,04,00,05,01*".
    snprintf(text, sizeof text, "$PSRF103,%02d,00,%02d,01*", s_aSirfMessages[i], table[i]);
    vSendText(p->pSerialInfo, text);
    L_CLOCK_Sleep(10);
  }
}

// Sends the u-blox setup, a PUBX,04 query and a PSRF101 command in turn, since the receiver's kind
// is unknown. eGPSType is not set here, and the IDENT state waits until it rises above
// GPS_TYPE_LEGACY.
void T_NMEA_vIdentifyGPS(NMEA_PORT_INFO* p) {
  if (!bSerial(p)) return;
  T_NMEA_vSetupUBloxSentences(p);
  vSendText(p->pSerialInfo, "$PUBX,04*");
  L_CLOCK_Sleep(100);
  vSendText(p->pSerialInfo, "$PSRF101,0,0,0,0,0,0,12,1*");
  L_CLOCK_Sleep(100);
}

void T_NMEA_vSetupSentences(NMEA_PORT_INFO* pPort, S32 s32View) {
  if (pPort == nullptr || !bSerial(pPort)) return;
  const GPS_TYPE type = pPort->eGPSType;
  if (type != GPS_TYPE_UBLOX && type != GPS_TYPE_SIRFRX && type != GPS_TYPE_COMPASS) return;
  const S32 view = s32CurrentView(s32View);
  NMEA_SENTENCE_RATE profile = NMEA_SENTENCE_RATE_CHART;
  // The diagnostic view gives DIAG outright. Otherwise the test layer gives TEST and a client
  // asking for diagnostics gives DIAG, but port 0 with SNOE set forces DIAG over both.
  if (view == DIAGNOSTIC_GPS_CARTOGRAPHY) {
    profile = NMEA_SENTENCE_RATE_DIAG;
  } else {
    if (view == IN_LINE_TEST_LAYER) {
      profile = NMEA_SENTENCE_RATE_TEST;
    } else if (T_NMEA_bClientWantsDiag(pPort->eSourceID)) {
      profile = NMEA_SENTENCE_RATE_DIAG;
    }
    if (pPort->pSerialInfo->u8Port == 0 && bOutputOn()) profile = NMEA_SENTENCE_RATE_DIAG;
  }
  // Nothing is sent while the profile is unchanged. A port still at NMEA_SENTENCE_RATE_UNKNOWN is
  // always set up, since no profile chosen here equals it.
  if (profile == pPort->eSentenceRate) return;
  pPort->eSentenceRate = profile;
  if (type == GPS_TYPE_SIRFRX) {
    T_NMEA_vSetupSirfRxSentences(pPort);
  } else if (type == GPS_TYPE_COMPASS) {
    if (auto* m = pNew<COMPASS_S8_MSG>(CMD_ID_COMPASS_MODE_CMD)) {
      // Posted as mail to this task: mode 3 (COMPASS_DIAG_MODE) for DIAG, 2 (COMPASS_NORMAL_MODE)
      // otherwise.
      m->s8Value = profile == NMEA_SENTENCE_RATE_DIAG ? 3 : 2;
      vPostToSelf(m);
    }
  } else {
    T_NMEA_vSetupUBloxSentences(pPort);
  }
}

// Only a cold reset adds the first frame; every kind then gets the sentence setup and the three
// frames below, each followed by a pause.
void T_NMEA_vTransmitUBloxInitialization(NMEA_RESET eReset, NMEA_PORT_INFO* pPort) {
  if (pPort == nullptr || !bSerial(pPort)) return;
  const NMEA_SERIAL_INFO* s = pPort->pSerialInfo;
  if (eReset == NMEA_RESET_COLD) {
    const U8 rst[4] = {0xFF, 0xFF, 0x02, 0x00};
    vSendUbx(s, 0x06, 0x04, rst, sizeof rst);
    L_CLOCK_Sleep(100);
  }
  // -3 uses the view on screen; sentences go out only when that profile differs from
  // eSentenceRate.
  T_NMEA_vSetupSentences(pPort, -3);
  const U8 rate[6] = {0xFA, 0x00, 0x01, 0x00, 0x00, 0x00};
  vSendUbx(s, 0x06, 0x08, rate, sizeof rate);
  L_CLOCK_Sleep(100);
  const U8 sbas[8] = {0x03, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
  vSendUbx(s, 0x06, 0x16, sbas, sizeof sbas);
  L_CLOCK_Sleep(100);
  const U8 inf[8] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00};
  vSendUbx(s, 0x06, 0x02, inf, sizeof inf);
  L_CLOCK_Sleep(10);
}

// Cold and factory resets each send a PSRF101 differing in its last field, and other kinds send
// none; the sentence setup and the final PSRF103 follow in every case.
void T_NMEA_vTransmitSirfRxInitialization(NMEA_RESET eReset, NMEA_PORT_INFO* pPort) {
  if (pPort == nullptr || !bSerial(pPort)) return;
  if (eReset == NMEA_RESET_COLD) {
    vSendText(pPort->pSerialInfo, "$PSRF101,0,0,0,0,0,0,12,4*");
    L_CLOCK_Sleep(100);
  } else if (eReset == NMEA_RESET_FACTORY) {
    vSendText(pPort->pSerialInfo, "$PSRF101,0,0,0,0,0,0,12,8*");
    L_CLOCK_Sleep(100);
  }
  T_NMEA_vSetupSentences(pPort, -3);
  vSendText(pPort->pSerialInfo, "$PSRF103,00,6,00,0*");
  L_CLOCK_Sleep(100);
}

// A compass is forgotten rather than commanded; every type other than u-blox and compass, legacy
// and GNSS-II included, gets the SiRF sequence.
void T_NMEA_vInitializeGPS(NMEA_PORT_INFO* pPort, S32 s32Reset) {
  if (pPort == nullptr || !bSerial(pPort)) return;
  if (pPort->eGPSType == GPS_TYPE_UBLOX) {
    T_NMEA_vTransmitUBloxInitialization((NMEA_RESET)s32Reset, pPort);
  } else if (pPort->eGPSType == GPS_TYPE_COMPASS) {
    T_NMEA_vForgetCompass();
  } else {
    T_NMEA_vTransmitSirfRxInitialization((NMEA_RESET)s32Reset, pPort);
  }
}

// The drain lets the text leave the UART before the state machine starts waiting for
// bBinaryMsgReceived.
void T_NMEA_vSirfRxSwitchToBinary(NMEA_SERIAL_INFO* pSerialInfo) {
  vSendText(pSerialInfo, "$PSRF100,0,38400,8,1,0*");
  vDrain(pSerialInfo);
}

void T_NMEA_vSirfRxSwitchToNMEA(NMEA_SERIAL_INFO* pSerialInfo) {
  // Message 129: GGA, GLL, GSA, GSV and RMC every second with checksums.
  const U8 payload[24] = {0x81, 0x02, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
                          0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x96, 0x00};
  vSendSirf(pSerialInfo, payload, sizeof payload);
  vDrain(pSerialInfo);
}

// Sends the command at 4800, 9600 and 38400 in turn, so the receiver hears it whatever its rate,
// draining after each; with no sentence each rate lasts 100 ms.
void T_NMEA_vSendBaudRateCommand(int nBaudRate, NMEA_SERIAL_INFO* s, const char* pcSentence) {
  for (int rate : {4800, 9600, 38400}) {
    (void)U_UART_bChangeBaudRate(s->u8Port, (U32)rate);
    if (pcSentence != nullptr) {
      vSendText(s, pcSentence);
      vDrain(s);
    } else {
      L_CLOCK_Sleep(100);
    }
  }
  (void)U_UART_bChangeBaudRate(s->u8Port, (U32)nBaudRate);
  // After the final rate is set, the purge drops whatever arrived during the switches.
  L_CLOCK_Sleep(100);
  vPurge(s);
}

void T_NMEA_vChangeBaudRate(int nBaudRate, NMEA_PORT_INFO* pPort) {
  if (pPort == nullptr || !bSerial(pPort)) return;
  const S32 state = T_NMEA_s32SystemState();
  // The point-of-sale and burn-in states always get 4800, whatever was asked.
  if (state == STATE_POINT_OF_SALE || state == STATE_BURN_IN) nBaudRate = 4800;
  NMEA_SERIAL_INFO* s = pPort->pSerialInfo;
  // The wanted rate is stored even without a receiver; ONLINE detection compares it with nBaudRate
  // to start a change.
  s->nNewBaudRate = nBaudRate;
  // No receiver yet: nobody to command; the scan sets the port's rate.
  if (pPort->eGPSType == GPS_TYPE_DISCONNECTED) return;
  log_me("NMEA: source %d to %d baud", (int)pPort->eSourceID, nBaudRate);
  char ublox[48], sirf[48];
  // Each receiver kind gets its own command, each carrying the new rate; any other type gets both,
  // each cycled over three rates.
  snprintf(ublox, sizeof ublox, "$PUBX,41,1,0007,0003,%d,0*", nBaudRate);
  snprintf(sirf, sizeof sirf, "$PSRF100,1,%d,8,1,0*", nBaudRate);
  if (pPort->eGPSType == GPS_TYPE_UBLOX) {
    T_NMEA_vSendBaudRateCommand(nBaudRate, s, ublox);
  } else if (pPort->eGPSType == GPS_TYPE_SIRFRX) {
    T_NMEA_vSendBaudRateCommand(nBaudRate, s, sirf);
  } else {
    T_NMEA_vSendBaudRateCommand(nBaudRate, s, ublox);
    T_NMEA_vSendBaudRateCommand(nBaudRate, s, sirf);
  }
  // A port in use waits for the receiver's first sentence at the new rate.
  if (pPort->eState == NMEA_STATE_ONLINE && s->nBaudRate != nBaudRate) {
    // nBaudRate takes the new rate only once the BAUDRATE state hears a sentence; a zero
    // nStateTimeout gives the retry a full 10 ticks.
    pPort->eState = NMEA_STATE_BAUDRATE;
    pPort->nStateTimeout = 0;
    pPort->bSentenceReceived = FALSE;
  }
}

// ---------------------------------------------------------------- detection
void T_NMEA_vHandleDetection(NMEA_PORT_INFO* p) {
  // One transition at most per call. The timeout counters are only reset here, never increased.
  if (p == nullptr) return;
  const bool serial = bSerial(p);
  const bool external = p->eSourceID == ID_EXTERNAL_GPS;
  NMEA_SERIAL_INFO* s = p->pSerialInfo;
  const NMEA_STATE before = p->eState;
  switch (p->eState) {
    case NMEA_STATE_OFFLINE:
      // Non-serial sources have nothing to scan or configure: their first sentence makes them
      // ONLINE.
      if (!serial) {
        if (p->bSentenceReceived) p->eState = NMEA_STATE_ONLINE;
      } else if (p->bSentenceReceived) {
        p->nWarmStarts = 0;
        // AIS channels and compasses need no identification; any other talker is probed for its
        // kind.
        if (p->bChannelIsAIS || p->eGPSType == GPS_TYPE_COMPASS) {
          p->eState = NMEA_STATE_ONLINE;
        } else {
          T_NMEA_vIdentifyGPS(p);
          p->eState = NMEA_STATE_IDENT;
        }
      } else if (external && p->bBinaryMsgReceived) {
        p->nWarmStarts = 0;
        p->eGPSType = GPS_TYPE_SIRFRX;
        T_NMEA_vLockUart(s->u8Port);
        p->eState = NMEA_STATE_SIRFRX_SBAS_1;
      } else if (external || bAisPort(p)) {
        T_NMEA_vHandleScanBaudRate(s, 3, 12);
        p->nWarmStarts = 0;
        p->eState = NMEA_STATE_SCAN;
      }
      break;
    case NMEA_STATE_SCAN:
      if (p->bSentenceReceived) {
        p->nWarmStarts = 0;
        if (p->bChannelIsAIS) {
          p->eState = NMEA_STATE_ONLINE;
        } else if (p->eGPSType == GPS_TYPE_COMPASS) {
          (void)L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
          p->eState = NMEA_STATE_ONLINE;
        } else {
          T_NMEA_vIdentifyGPS(p);
          p->eState = NMEA_STATE_IDENT;
        }
        // The lock stops further scanning at the rate that just worked.
        T_NMEA_vLockUart(s->u8Port);
      } else if (T_NMEA_bAcquisitionOver() && bOutputOn() && s->u8Port != 1) {
        if (s->nBaudRate != 4800) {
          p->nWarmStarts = 0;
          s->nBaudRate = s->nNewBaudRate = 4800;
          (void)U_UART_bChangeBaudRate(s->u8Port, 4800);
          vPurge(s);
        }
        T_NMEA_vLockUart(s->u8Port);
        p->eState = NMEA_STATE_OFFLINE;
      } else {
        p->nWarmStarts = 0;
        T_NMEA_vHandleScanBaudRate(s, 3, 12);
      }
      break;
    case NMEA_STATE_IDENT:
      // Any type above GPS_TYPE_LEGACY ends identification with a hot-start initialisation; until
      // then the probes repeat every 10 ticks without limit.
      if (p->eGPSType > GPS_TYPE_LEGACY) {
        p->nWarmStarts = 0;
        T_NMEA_vInitializeGPS(p, NMEA_RESET_HOT);
        p->eState = NMEA_STATE_ONLINE;
      } else if (p->nStateTimeout > NMEA_STATE_RETRY_TICKS) {
        T_NMEA_vIdentifyGPS(p);
        p->nStateTimeout = 0;
      }
      break;
    case NMEA_STATE_BAUDRATE:
      if (p->bSentenceReceived) {
        BOOLEAN test = TRUE;
        // Input is re-enabled only when SITP is fetched as FALSE; a failed fetch leaves input as
        // it was.
        if (H_DATABASE_bFetchBoolean(FCID("SITP"), &test) && !test) T_NMEA_vSetIgnoreInput(FALSE);
        s->nBaudRate = s->nNewBaudRate;
        p->eState = NMEA_STATE_ONLINE;
      } else if (p->nStateTimeout > NMEA_STATE_RETRY_TICKS) {
        T_NMEA_vChangeBaudRate(s->nNewBaudRate, p);
        p->nStateTimeout = 0;
        p->bSentenceReceived = FALSE;
      }
      break;
    case NMEA_STATE_SIRFRX_SBAS_1:
      if (p->eGPSType == GPS_TYPE_COMPASS && p->nDataTimeout > NMEA_STATE_RETRY_TICKS) {
        vOnlineTimeout(p);
      } else if (p->bBinaryMsgReceived) {
        p->nWarmStarts = 0;
        const U8 dgps[7] = {0x85, 0x01, 0, 0, 0, 0, 0};
        vSendSirf(s, dgps, sizeof dgps);
        vDrain(s);
        p->eState = NMEA_STATE_SIRFRX_SBAS_2;
      } else if (p->nStateTimeout > NMEA_STATE_RETRY_TICKS) {
        T_NMEA_vSirfRxSwitchToBinary(s);
        p->nStateTimeout = 0;
        p->bBinaryMsgReceived = FALSE;
      }
      break;
    // Step 2 lasts one tick; clearing bSentenceReceived lets step 3 count only sentences heard
    // after the request.
    case NMEA_STATE_SIRFRX_SBAS_2:
      T_NMEA_vSirfRxSwitchToNMEA(s);
      p->nStateTimeout = 0;
      p->bSentenceReceived = FALSE;
      p->eState = NMEA_STATE_SIRFRX_SBAS_3;
      break;
    case NMEA_STATE_SIRFRX_SBAS_3:
      if (p->bSentenceReceived) {
        p->nWarmStarts = 0;
        T_NMEA_vSetupSirfRxSentences(p);
        // Marks SBAS setup done so ONLINE does not restart it; SNOE is rewritten TRUE only when it
        // already reads TRUE.
        p->bConfiguredSirfRxSBAS = TRUE;
        p->eState = NMEA_STATE_ONLINE;
        if (bOutputOn()) (void)H_DATABASE_bUpdateValueBoolean(FCID("SNOE"), TRUE, P_NORMAL);
      } else if (p->nStateTimeout > NMEA_STATE_RETRY_TICKS) {
        // The first two timeouts repeat the request for NMEA; the third resets the port.
        if (++p->nWarmStarts > NMEA_WARM_STARTS) {
          vResetPort(p);
        } else {
          T_NMEA_vSirfRxSwitchToNMEA(s);
          p->bSentenceReceived = FALSE;
          p->nStateTimeout = 0;
        }
      }
      break;
    case NMEA_STATE_ONLINE:
      // Non-serial ports stay ONLINE with no rate, SBAS or silence check.
      if (!serial) break;
      // A pending rate change is checked before the SiRF SBAS setup, which is checked before
      // silence.
      if (s->nBaudRate != s->nNewBaudRate) {
        T_NMEA_vChangeBaudRate(s->nNewBaudRate, p);
        p->bSentenceReceived = FALSE;
        p->eState = NMEA_STATE_BAUDRATE;
      } else if (p->eGPSType == GPS_TYPE_SIRFRX && !p->bConfiguredSirfRxSBAS) {
        T_NMEA_vSirfRxSwitchToBinary(s);
        p->bBinaryMsgReceived = FALSE;
        p->eState = NMEA_STATE_SIRFRX_SBAS_1;
      } else if (p->nDataTimeout > NMEA_STATE_RETRY_TICKS) {
        vOnlineTimeout(p);
      }
      break;
    // DETECT, INIT, RESET and any unknown value fall back to OFFLINE.
    default:
      p->eState = NMEA_STATE_OFFLINE;
      break;
  }
  // Only transitions are logged, so an idle state adds nothing.
  if (p->eState != before) log_me("NMEA: source %d state %d -> %d", (int)p->eSourceID, (int)before, (int)p->eState);
}

// ---------------------------------------------------------------- source menu
void T_NMEA_vRegenerateGPSSourcePriorityMenu(void) {
  // Static, so the pointers handed to the menu registration stay valid after return; the 5 slots
  // hold Auto and up to four sources.
  static DB_TEXT_RECORD s_apChoices[5];
  static U32 s_au32Values[5];
  struct SOURCE {
    const char* key;
    DB_TEXT_RECORD text;
    U32 value;
  };
  static const SOURCE s_aSources[] = {
      {"GPSG", Gateway_GPS_Receiver, ID_GATEWAY_ATTACHED_GPS},
      {"GPSE", Local_External_GPS_Receiver, ID_EXTERNAL_GPS},
      {"GPSX", Remote_External_GPS_Receiver, ID_REMOTE_EXTERNAL_GPS},
      {"GPSR", Remote_Internal_GPS_Receiver, ID_REMOTE_INTERNAL_GPS},
  };
  // Auto always comes first; a source follows only when its status key is valid and nonzero.
  // Example: only GPSE set gives n = 2.
  U32 n = 0;
  s_apChoices[n] = Auto;
  s_au32Values[n++] = ID_AUTO_SELECT;
  for (const SOURCE& source : s_aSources) {
    U32 status = 0;
    BOOLEAN valid = FALSE;
    if (H_DATABASE_bFetchU32(MAKE_FOURCHARID(source.key[0], source.key[1], source.key[2], source.key[3]), &status,
                             &valid) &&
        valid && status != 0) {
      s_apChoices[n] = source.text;
      s_au32Values[n++] = source.value;
    }
  }
  (void)U_MENU_bUnregisterMainMenuItem(GPS_Receiver_Override, s_txtNav);
  // The item is removed before anything else so a rebuild never doubles it; it stays removed while
  // SFEF is valid and TRUE or T_ETHERNET_bIsAddressReady returns TRUE.
  BOOLEAN bSuppressed = FALSE, valid = FALSE;
  const bool suppressed = H_DATABASE_bFetchBoolean(FCID("SFEF"), &bSuppressed, &valid) && valid && bSuppressed;
  // Otherwise the selector is registered with n choices bound to SGPP, the key
  // T_NMEA_vSetSourcePriorities reads.
  if (suppressed || T_ETHERNET_bIsAddressReady()) return;
  (void)U_MENU_bRegisterMainSelectorMenu(GPS_Receiver_Override, s_txtNav, MENU_GPS_RECEIVER_OVERRIDE, FCID("SGPP"), n,
                                         s_apChoices, s_au32Values, M_ADVANCED);
}
