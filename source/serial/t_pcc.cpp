// The PC-connection task: the command stream of port 0, its handlers and
// the "PC Connect" view (see t_pcc.h).
#include "source/serial/t_pcc.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <string>
#include <vector>

#include "source/base/cmd_id.h"
#include "source/common/db_types.h"
#include "source/common/key_types.h"
#include "source/common/language.h"
#include "source/common/view_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_backlight.h"
#include "source/core/h_database.h"
#include "source/core/h_nvram.h"
#include "source/core/u_shutdown.h"
#include "source/core/version.h"
#include "source/graphics/g_bmp.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/u_fonts.h"
#include "source/graphics/u_view.h"
#include "source/navstore/t_nav_data_stream.h"
#include "source/navstore/t_nav_group_data.h"
#include "source/navstore/t_nav_track_store.h"
#include "source/navstore/t_nav_twr.h"
#include "source/navstore/t_nav_wpt_search.h"
#include "source/serial/t_uart.h"
#include "source/serial/u_xmodem.h"
#include "source/startup/startup_upcalls.h"
#include "source/startup/t_nvram.h"
#include "source/ui/t_keyboard.h"
#include "source/ui/t_keyboard_shutdown.h"
#include "source/ui/u_dialog.h"

// Every language gets the same text.
#define PCC_TEXT(name, text)                                                                     \
  const char* const name[NUMBER_OF_LANGUAGES] = {text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text, text, text, \
                                                 text, text, text, text, text, text}
PCC_TEXT(PC_Connect, "PC Connect");

namespace {

// ACK and NAK end with LF then CR, unlike data replies, which end with CR LF.
const char ACK[] = "#ACK\n\r";
const char NAK[] = "#NAK\n\r";
// Limits reported in the "I" reply; nothing here enforces them.
constexpr U32 PCC_WAYPOINT_LIMIT = 3000;
constexpr U32 PCC_SLOT_LIMIT = 50;
constexpr U32 SEND_WAIT_MS = 2000;     // the longest wait for room in the transmit queue
constexpr U32 DRAIN_WAIT_MS = 2000;    // the longest wait for a reply to leave before a rate change
// An extra pause after the queue drains, before the rate changes.
constexpr U32 NORMAL_RATE_PAUSE_MS = 100;
constexpr U32 UART_TRY_MS = 50;        // polling for the serial task at start

// The command stream's state between bytes; only the task touches it.
PCC_RX s_rx;
// True until a connection records the system state it interrupted; set again when the connection
// ends.
std::atomic<bool> s_bFirstOn{true};
// The system state before the connection, restored when it ends. A value of STATE_PC_CONNECT means
// CCST already held that state when the connection began.
std::atomic<U32> s_u32PreviousSystemState{0};
// Set by the "G" handler and cleared by a new connection. The view draws the warning band while it
// is set.
std::atomic<bool> s_bShowWarningWindow{false};
// True between vSetPCConnectMode and vEndConnection.
std::atomic<bool> s_bConnected{false};
S32 s_s32BacklightStep = 0;  // the view task's only
// When set, replies go through this function instead of port 0's transmit queue.
PCC_SEND_FUNCTION* s_pfnSend = nullptr;

// Each entry holds a letter, a handler and whether a payload line follows. The lookup is linear
// and case-sensitive, and "B" and "d" share a handler.
const PCC_COMMAND s_tLookupCommand[PCC_COMMANDS] = {
    {T_PCC_bSendAccessories, 'A', FALSE},   {T_PCC_bStartReFlash, 'B', FALSE},
    {T_PCC_bFetchNavNVRAMVer, 'C', FALSE},  {T_PCC_bReadFeatures, 'F', FALSE},
    {T_PCC_bGetGPSData, 'G', FALSE},        {T_PCC_bGetNavDataSpace, 'I', FALSE},
    {T_PCC_bSendModel, 'M', FALSE},         {T_PCC_bPersonalize, 'P', TRUE},
    {T_PCC_bQuit, 'Q', FALSE},              {T_PCC_bSendSItems, 'R', TRUE},
    {T_PCC_bSendSerialNum, 'S', FALSE},     {T_PCC_bSendTest, 'T', FALSE},
    {T_PCC_bSendVersion, 'V', FALSE},       {T_PCC_bWipeFlash, 'W', TRUE},
    {T_PCC_bSetFastBaudRate, 'b', FALSE},   {T_PCC_bFetchNavVersions, 'c', FALSE},
    {T_PCC_bStartReFlash, 'd', FALSE},      {T_PCC_bWriteFeatures, 'f', TRUE},
    {T_PCC_bSendGPSData, 'g', TRUE},        {T_PCC_bSetNormalBaudRate, 'n', FALSE},
    {T_PCC_bWriteSettings, 's', TRUE},      {T_PCC_bGetExGPSData, 'E', FALSE},
    {T_PCC_bSendExGPSData, 'e', TRUE},
};

// ------------------------------------------------------------ replies
void vSend(const char* pcBytes, int nSize) {
  // Without a send function, each byte waits up to SEND_WAIT_MS for room in the queue. At the
  // first timeout the rest of the reply is dropped.
  if (s_pfnSend != nullptr) {
    s_pfnSend(pcBytes, nSize);
    return;
  }
  for (int i = 0; i < nSize; ++i) {
    const U8 byte = (U8)pcBytes[i];
    if (L_QUEUE_PutWaitTicks(Q_TRANSMIT_UART0, &byte, SEND_WAIT_MS) != lsSUCCESS) {
      log_me("PCC: port 0 does not send, reply cut short");
      return;
    }
  }
}
void vSend(const char* pcText) { vSend(pcText, (int)strlen(pcText)); }
void vSend(const std::string& text) { vSend(text.data(), (int)text.size()); }

// "#" + the items joined by "," + CR LF; NAK without items.
void vSendList(const std::vector<std::string>& items) {
  if (items.empty()) {
    vSend(NAK);
    return;
  }
  // Items "a" and "b" give "#a,b\r\n".
  std::string reply = "#";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) reply += ",";
    reply += items[i];
  }
  vSend(reply + "\r\n");
}

// One entry as formatted by T_PCC_vFormatItem: the name, "0x" and eight hex digits.
std::string sItem(FOURCHARID key, U32 value) {
  char item[PCC_ENTRY_CHARS + 1];
  T_PCC_vFormatItem(key, value, item);
  return item;
}

// Every key beginning with the letter (with bLowByte: whose value has a
// non-zero low byte).
std::vector<std::string> vKeysBeginningWith(char cFirst, bool bLowByte = false) {
  std::vector<std::string> items;
  MULTI_FETCH_CONTROL_STRUCTURE control;
  // A zeroed control starts the walk at the first key that matches the letter.
  memset(&control, 0, sizeof control);
  control.cMatch = (U8)cFirst;
  while (H_DATABASE_bFetchNextBeginningWith(&control)) {
    if (bLowByte && (control.data.u32Val & 0xFF) == 0) continue;
    items.push_back(sItem(control.id, control.data.u32Val));
  }
  return items;
}

// Replies "#", the entry and CR LF, or NAK when the key is missing.
void vSendKey(FOURCHARID key) {
  U32 value = 0;
  if (!H_DATABASE_bFetchU32(key, &value)) {
    vSend(NAK);
    return;
  }
  vSend("#" + sItem(key, value) + "\r\n");
}

bool bHex(char c) { return isxdigit((unsigned char)c) != 0; }

// ------------------------------------------------------------ requests
// A message to a task's mailbox (found under its key), acknowledged on the
// connect semaphore; false, the message freed, when the key is missing or
// the mailbox refuses it.
bool bSendAcknowledged(FOURCHARID fcidTask, GENERIC_MESSAGE* msg) {
  U32 mbox = 0;
  if (!H_DATABASE_bFetchU32(fcidTask, &mbox)) {
    H_MEMORY_vFree(msg);
    return false;
  }
  // After success the message belongs to the caller again; both callers read their reply fields
  // and then free it.
  if (L_MBOX_SendWait((MBOX)mbox, msg, 3, SEMA_PC_CONNECT) != lsSUCCESS) {
    log_me("PCC: mailbox %u did not take the request", (unsigned)mbox);
    H_MEMORY_vFree(msg);
    return false;
  }
  return true;
}

// Port 0 to a new rate through the serial task's mailbox, acknowledged.
void vShiftBaudrate(U32 u32Baud) {
  auto* msg = static_cast<MSG_CHANGE_BAUD_RATE*>(H_MEMORY_pvMalloc(sizeof(MSG_CHANGE_BAUD_RATE)));
  if (msg == nullptr) return;
  memset(msg, 0, sizeof *msg);
  msg->header.Cmd = CMD_ID_CHANGE_BAUD_RATE;
  msg->uart = 0;
  msg->baud_rate = u32Baud;
  if (bSendAcknowledged(FCID("TURT"), &msg->header)) {
    // flag holds the serial task's answer; when it is false, port 0 keeps its old rate.
    if (!msg->flag) log_me("PCC: port 0 kept its rate, %u baud refused", (unsigned)u32Baud);
    H_MEMORY_vFree(msg);
  } else {
    log_me("PCC: no serial-port task, port 0 kept its rate");
  }
  L_CLOCK_Sleep(2);
}

// Personal data to or from the NVRAM task through the payload buffer.
bool bPersonalData(CMD_ID cmd, char* pcBuffer) {
  auto* msg = static_cast<MSG_WRITE_PERSONALIZED*>(H_MEMORY_pvMalloc(sizeof(MSG_WRITE_PERSONALIZED)));
  if (msg == nullptr) return false;
  memset(msg, 0, sizeof *msg);
  msg->Header.Cmd = cmd;
  // The payload buffer is PCC_PAYLOAD_CHARS + 1 zeroed bytes, so a read leaves its text in place
  // for the reply.
  msg->pPersonData = reinterpret_cast<PERSONALIZATION_DATA_BLOCK*>(pcBuffer);
  if (!bSendAcknowledged(FCID("TNVR"), &msg->Header)) return false;
  const bool ok = msg->bSuccess != FALSE;
  H_MEMORY_vFree(msg);
  return ok;
}

// ------------------------------------------------------------ navigation data
S32 s32FillAll(U8* pu8Buffer, void* pvParam) { return (S32)T_NAV_DATA_u32FillBufferSegment(pu8Buffer, pvParam); }
S32 s32FillNoGroups(U8* pu8Buffer, void*) { return (S32)T_NAV_DATA_u32FillNoGroupBufferSegment(pu8Buffer); }

// The export: ACK, then the stream by XMODEM.
void vExport(TRANSMIT_BLOCK_FUNCTION* pfnFill) {
  vSend(ACK);
  auto* buffer = static_cast<U8*>(H_MEMORY_pvMalloc(XMODEM_BLOCK_SIZE));
  // The ACK has already been sent; without a block buffer, no transfer follows it.
  if (buffer == nullptr) return;
  T_NAV_DATA_vFillBufferInit();
  if (U_XMODEM_bTransmit(0, buffer, XMODEM_BLOCK_SIZE, pfnFill, nullptr)) {
    log_me("PCC: navigation data export sent");
  } else {
    log_me("PCC: navigation data export broken off");
  }
  // A transfer broken off leaves the stream open: it ends here.
  T_NAV_DATA_vFillBufferAbort();
  H_MEMORY_vFree(buffer);
}

// Collects the whole import. bOverflow latches once the data would pass PCC_IMPORT_LIMIT.
struct IMPORT_BUFFER {
  std::vector<U8> data;
  bool bOverflow = false;
};

// A block that would exceed the limit sets the flag, and every later block is ignored.
void vCollect(S32 s32Count, U8* pu8Buffer, void* pvParam) {
  auto* import = static_cast<IMPORT_BUFFER*>(pvParam);
  if (s32Count <= 0 || pu8Buffer == nullptr || import->bOverflow) return;
  if (import->data.size() + (size_t)s32Count > PCC_IMPORT_LIMIT) {
    import->bOverflow = true;
    return;
  }
  import->data.insert(import->data.end(), pu8Buffer, pu8Buffer + s32Count);
}

}  // namespace

// ------------------------------------------------------------ the stream
const PCC_COMMAND* T_PCC_pCommands(void) { return s_tLookupCommand; }

// Passing nullptr returns replies to port 0's queue.
void T_PCC_vSetSend(PCC_SEND_FUNCTION* pfnSend) { s_pfnSend = pfnSend; }

// Frees any payload and goes back to waiting for '#'.
void T_PCC_vResetRx(PCC_RX* pRx) {
  if (pRx->pcPayload != nullptr) H_MEMORY_vFree(pRx->pcPayload);
  pRx->pcPayload = nullptr;
  pRx->u32Used = 0;
  pRx->nCommand = -1;
  pRx->eState = PCC_RX_WAIT;
}

// Parses the command stream byte by byte: '#', then a letter from the table, then either a line
// end or a payload line, with the handler running on the line end. pbKeepGoing changes only when a
// handler runs: it takes the handler's result for commands without a payload and is always TRUE
// for payload commands. For example, "#V\r" runs T_PCC_bSendVersion, and "#Rabcd\r" runs
// T_PCC_bSendSItems with "abcd".
void T_PCC_vFeed(PCC_RX* pRx, U8 u8Byte, BOOLEAN* pbKeepGoing, const PCC_COMMAND* pTable) {
  // A null table selects the built-in one.
  if (pTable == nullptr) pTable = s_tLookupCommand;
  const bool bLineEnd = u8Byte == '\r' || u8Byte == '\n';
  switch (pRx->eState) {
    case PCC_RX_WAIT:
      // Bytes before '#' are ignored.
      if (u8Byte == '#') pRx->eState = PCC_RX_LETTER;
      return;
    case PCC_RX_LETTER:
      for (int i = 0; i < PCC_COMMANDS; ++i) {
        if ((U8)pTable[i].cLetter != u8Byte) continue;
        pRx->nCommand = i;
        if (!pTable[i].bPayload) {
          pRx->eState = PCC_RX_LINE_END;
          return;
        }
        pRx->pcPayload = static_cast<char*>(H_MEMORY_pvMalloc(PCC_PAYLOAD_CHARS + 1));
        if (pRx->pcPayload == nullptr) {
          log_me("PCC: no memory for a payload, command dropped");
          T_PCC_vResetRx(pRx);
          return;
        }
        // The NVRAM task reads a personal-data block from the buffer.
        memset(pRx->pcPayload, 0, PCC_PAYLOAD_CHARS + 1);
        pRx->u32Used = 0;
        pRx->eState = PCC_RX_PAYLOAD;
        return;
      }
      // An unknown letter gets NAK, and waiting starts over.
      log_me("PCC: unknown command 0x%02x", (unsigned)u8Byte);
      vSend(NAK);
      T_PCC_vResetRx(pRx);
      return;
    case PCC_RX_PAYLOAD:
      // Once PCC_PAYLOAD_CHARS characters are stored, the next byte, whatever it is, ends the
      // payload and is consumed.
      if (!bLineEnd && pRx->u32Used < PCC_PAYLOAD_CHARS) {
        pRx->pcPayload[pRx->u32Used++] = (char)u8Byte;
        pRx->pcPayload[pRx->u32Used] = '\0';
        return;
      }
      {
        // The handler may end the program: the state is clean before it runs.
        char* payload = pRx->pcPayload;
        PC_FUNCTION* pfn = pTable[pRx->nCommand].pfn;
        pRx->pcPayload = nullptr;
        T_PCC_vResetRx(pRx);
        (void)pfn(payload);
        H_MEMORY_vFree(payload);
        if (pbKeepGoing != nullptr) *pbKeepGoing = TRUE;
      }
      return;
    case PCC_RX_LINE_END: {
      PC_FUNCTION* pfn = pTable[pRx->nCommand].pfn;
      T_PCC_vResetRx(pRx);
      // Any other byte drops the command and is itself consumed, so a '#' here does not start a
      // new command.
      if (!bLineEnd) {
        log_me("PCC: command without its line end dropped");
        return;
      }
      const BOOLEAN result = pfn(nullptr);
      if (pbKeepGoing != nullptr) *pbKeepGoing = result;
      return;
    }
  }
  T_PCC_vResetRx(pRx);
}

// Parses one entry: four letters or digits, "0x" or "0X", then hex digits up to PCC_ENTRY_CHARS.
// Each digit shifts the value left by four bits, so "1A" gives 0x1A. A single following comma is
// skipped, and ppcNext points past it.
BOOLEAN T_PCC_bParseEntry(const char* pcText, FOURCHARID* pKey, U32* pValue, const char** ppcNext) {
  if (pcText == nullptr) return FALSE;
  for (U32 i = 0; i < 4; ++i) {
    if (!isalnum((unsigned char)pcText[i])) return FALSE;
  }
  if (pcText[4] != '0' || (pcText[5] != 'x' && pcText[5] != 'X')) return FALSE;
  U32 value = 0;
  for (U32 i = 6; i < PCC_ENTRY_CHARS; ++i) {
    const char c = pcText[i];
    if (!bHex(c)) return FALSE;
    value = value << 4 | (U32)(isdigit((unsigned char)c) ? c - '0' : toupper((unsigned char)c) - 'A' + 10);
  }
  const char* next = pcText + PCC_ENTRY_CHARS;
  if (*next == ',') ++next;
  *pKey = MAKE_FOURCHARID(pcText[0], pcText[1], pcText[2], pcText[3]);
  *pValue = value;
  if (ppcNext != nullptr) *ppcNext = next;
  return TRUE;
}

void T_PCC_vFormatItem(FOURCHARID key, U32 u32Value, char acItem[PCC_ENTRY_CHARS + 1]) {
  char name[5];
  for (int i = 0; i < 4; ++i) {
    // The key's bytes are taken low byte first, so the low byte is the first character.
    // Unprintable bytes show as '?'.
    const char c = (char)(key >> (8 * i));
    name[i] = isprint((unsigned char)c) ? c : '?';
  }
  name[4] = '\0';
  // The entry is the name, "0x" and eight upper-case hex digits, cut to PCC_ENTRY_CHARS
  // characters.
  snprintf(acItem, PCC_ENTRY_CHARS + 1, "%s0x%08X", name, (unsigned)u32Value);
}

// ------------------------------------------------------------ handlers
BOOLEAN T_PCC_bSendAccessories(char*) {
  // Lists the accessory numbers 01 to 30 found in keys of the form X, X, digit, digit, in
  // ascending order and each once; key XX07 yields "07". When no such key exists, the reply is
  // NAK.
  bool found[30] = {};
  MULTI_FETCH_CONTROL_STRUCTURE control;
  memset(&control, 0, sizeof control);
  control.cMatch = 'X';
  while (H_DATABASE_bFetchNextBeginningWith(&control)) {
    const char c1 = (char)(control.id >> 8), c2 = (char)(control.id >> 16), c3 = (char)(control.id >> 24);
    if (c1 != 'X' || !isdigit((unsigned char)c2) || !isdigit((unsigned char)c3)) continue;
    const int number = (c2 - '0') * 10 + (c3 - '0');
    if (number >= 1 && number <= 30) found[number - 1] = true;
  }
  std::vector<std::string> items;
  for (int i = 0; i < 30; ++i) {
    if (!found[i]) continue;
    char number[3];
    snprintf(number, sizeof number, "%02d", i + 1);
    items.push_back(number);
  }
  vSendList(items);
  return TRUE;
}

// Sets SSRD and restores factory defaults, then sends the mailbox held under TKBD a shutdown with
// reset and without power-off. No reply is sent.
BOOLEAN T_PCC_bStartReFlash(char*) {
  (void)H_DATABASE_bUpdateValueBoolean(FCID("SSRD"), TRUE, P_NORMAL);
  T_KEYBOARD_vRestoreFactoryDefaults();
  U32 mbox = 0;
  if (!H_DATABASE_bFetchU32(FCID("TKBD"), &mbox)) {
    log_me("PCC: no keyboard task, no restart before the reflash");
    return TRUE;
  }
  auto* msg = static_cast<MSG_INITIATE_SHUTDOWN*>(H_MEMORY_pvMalloc(sizeof(MSG_INITIATE_SHUTDOWN)));
  if (msg == nullptr) return TRUE;
  memset(msg, 0, sizeof *msg);
  msg->Header.Cmd = CMD_ID_INITIATE_SHUTDOWN;
  msg->bReset = TRUE;
  msg->bPowerOff = FALSE;
  if (L_MBOX_Send((MBOX)mbox, msg, 3, 0) != lsSUCCESS) H_MEMORY_vFree(msg);
  return TRUE;
}

BOOLEAN T_PCC_bFetchNavNVRAMVer(char*) {
  // A fixed reply with no database lookup.
  vSend("#2\r\n");
  return TRUE;
}

BOOLEAN T_PCC_bReadFeatures(char*) {
  vSendList(vKeysBeginningWith('F'));
  return TRUE;
}

// The older upload format is never accepted.
BOOLEAN T_PCC_bGetGPSData(char*) {
  U32 group = 0;
  if (!H_DATABASE_bFetchU32(FCID("CGRP"), &group)) {
    (void)H_DATABASE_bUpdateValueU32(FCID("CGRP"), 0, P_NORMAL);
  }
  // The PC-connect view then draws the warning band. Returning FALSE ends the connection unless
  // the kept system state is already PC connect.
  s_bShowWarningWindow.store(true);
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
  vSend(NAK);
  return FALSE;
}

BOOLEAN T_PCC_bGetNavDataSpace(char*) {
  U16 routes[NAV_ROUTES + 1] = {};
  U16 tracks[NAV_TRACKS + 1] = {};
  U16 nRoutes = 0;
  U32 nTracks = 0;
  T_NAV_vGetRoutes(&nRoutes, routes);
  T_NAV_vGetTracks(&nTracks, tracks);
  char reply[96];
  // For example, 12 waypoints, 2 of 5 groups visible, one route and no track give
  // "#W:12/3000,G:2/5,R:1/50,T:0/50".
  snprintf(reply, sizeof reply, "#W:%d/%u,G:%d/%d,R:%u/%u,T:%u/%u\r\n", (int)T_NAV_TWR_nGetWaypointCount(),
           (unsigned)PCC_WAYPOINT_LIMIT, T_NAV_TWR_nGetGroupVisibleCount(), T_NAV_TWR_nGetGroupTotalCount(),
           (unsigned)nRoutes, (unsigned)PCC_SLOT_LIMIT, (unsigned)nTracks, (unsigned)PCC_SLOT_LIMIT);
  vSend(reply);
  return TRUE;
}

BOOLEAN T_PCC_bSendModel(char*) {
  U32 model = 0;
  if (!H_DATABASE_bFetchU32(FCID("SMDL"), &model)) {
    vSend(NAK);
    return TRUE;
  }
  char reply[16];
  snprintf(reply, sizeof reply, "#%08X\r\n", (unsigned)model);
  vSend(reply);
  return TRUE;
}

// A non-empty payload is written as personal data. An empty one asks the NVRAM task to fill the
// same buffer, and the reply is that text, at most one block long.
BOOLEAN T_PCC_bPersonalize(char* pcPayload) {
  if (pcPayload == nullptr) {
    vSend(NAK);
    return TRUE;
  }
  if (pcPayload[0] != '\0') {
    vSend(bPersonalData(CMD_ID_WRITE_PERSONALIZED, pcPayload) ? ACK : NAK);
    return TRUE;
  }
  if (!bPersonalData(CMD_ID_READ_PERSONALIZED, pcPayload)) {
    vSend(NAK);
    return TRUE;
  }
  vSend("#" + std::string(pcPayload, strnlen(pcPayload, sizeof(PERSONALIZATION_DATA_BLOCK))) + "\r\n");
  return TRUE;
}

// Returning FALSE ends the connection after the ACK, unless the kept system state is already PC
// connect.
BOOLEAN T_PCC_bQuit(char*) {
  vSend(ACK);
  return FALSE;
}

// An empty payload lists every S key; four or more characters read the key they begin with; fewer
// characters get NAK.
BOOLEAN T_PCC_bSendSItems(char* pcPayload) {
  if (pcPayload == nullptr || pcPayload[0] == '\0') {
    vSendList(vKeysBeginningWith('S'));
  } else if (strnlen(pcPayload, 4) < 4) {
    log_me("PCC: key read refused, fewer than four characters");
    vSend(NAK);
  } else {
    vSendKey(MAKE_FOURCHARID(pcPayload[0], pcPayload[1], pcPayload[2], pcPayload[3]));
  }
  return TRUE;
}

BOOLEAN T_PCC_bSendSerialNum(char*) {
  // Keys missing from the database are left out; if all of them are missing, the reply is NAK.
  static const FOURCHARID s_aKeys[] = {FCID("SEDB"), FCID("SEDU"), FCID("SEIB"), FCID("SEIU"), FCID("SENB"),
                                       FCID("SENU"), FCID("SETB"), FCID("SMDL"), FCID("SIMT")};
  std::vector<std::string> items;
  for (FOURCHARID key : s_aKeys) {
    U32 value = 0;
    if (H_DATABASE_bFetchU32(key, &value)) items.push_back(sItem(key, value));
  }
  vSendList(items);
  return TRUE;
}

BOOLEAN T_PCC_bSendTest(char*) {
  vSend("#1234567890\r\n");
  return TRUE;
}

BOOLEAN T_PCC_bSendVersion(char*) {
  const VERSION_INFO* v = VERSION_pversion_infoGetCurrentVersion();
  if (v == nullptr) {
    vSend(NAK);
    return TRUE;
  }
  vSend(std::string("#Ver.") + v->version + ";Dat." + v->date + ";Rev." + v->rev + ";Spd." + v->speed + "\r\n");
  return TRUE;
}

// The payload must be exactly ALL, NVR or NAV; anything else is logged and gets no reply. A wipe
// shuts down everything except the tasks in the zero-terminated keep list, erases the chosen
// areas, then resets the unit.
BOOLEAN T_PCC_bWipeFlash(char* pcPayload) {
  if (pcPayload == nullptr) return TRUE;
  const bool all = strcmp(pcPayload, "ALL") == 0;
  const bool nvr = all || strcmp(pcPayload, "NVR") == 0;
  const bool nav = all || strcmp(pcPayload, "NAV") == 0;
  if (!nvr && !nav) {
    log_me("PCC: wipe of \"%.16s\" refused", pcPayload);
    return TRUE;
  }
  log_me("PCC: wiping %s", pcPayload);
  static const FOURCHARID s_aKeep[] = {FCID("TPCC"), FCID("TVUE"), FCID("TDSP"), 0};
  (void)U_SHUTDOWN_vShutdown(s_aKeep);
  if (nvr) (void)H_NVRAM_bScratchNVR(H_NVRAM_SCRATCH_CODE_1, H_NVRAM_SCRATCH_CODE_2);
  if (nav) {
    T_NAV_NVRAM_vErase();
    T_NAV_NVRAM_vInit();
  }
  U_RESET_vReset();
}

BOOLEAN T_PCC_bSetFastBaudRate(char*) {
  // The ACK goes out after the change, at the new rate.
  vShiftBaudrate(115200);
  vSend(ACK);
  return TRUE;
}

BOOLEAN T_PCC_bFetchNavVersions(char*) {
  vSend("#3,3,3\r\n");
  return TRUE;
}

namespace {

// The entries of "s" (bMustExist FALSE) or "f" (TRUE): each written one is
// acknowledged; a malformed entry, a task mailbox key or (for "f") a missing
// key ends the command with NAK. Earlier entries stay written.
void vWriteEntries(const char* pcPayload, bool bMustExist) {
  // After the loop, SEMA_NVRAM_UPDATE is signalled even after a NAK, which covers the entries
  // already written.
  const char* p = pcPayload;
  while (*p != '\0') {
    FOURCHARID key = 0;
    U32 value = 0;
    const char* next = nullptr;
    if (!T_PCC_bParseEntry(p, &key, &value, &next)) {
      log_me("PCC: malformed entry \"%.14s\", not written", p);
      vSend(NAK);
      break;
    }
    // The low byte is the first character. Keys beginning with 'T' hold task mailboxes, as TPCC,
    // TURT, TNVR and TKBD do in this file.
    if ((key & 0xFF) == 'T') {
      log_me("PCC: task key %.4s not written", p);
      vSend(NAK);
      break;
    }
    if (bMustExist && !H_DATABASE_bFetch(key, nullptr)) {
      vSend(NAK);
      break;
    }
    (void)H_DATABASE_bUpdateValueU32(key, value, P_NORMAL);
    vSend(ACK);
    p = next;
  }
  (void)L_SEMA_Signal(SEMA_NVRAM_UPDATE);
}

}  // namespace

// An empty payload lists the F keys whose value has a non-zero low byte. Otherwise only keys that
// already exist are written.
BOOLEAN T_PCC_bWriteFeatures(char* pcPayload) {
  if (pcPayload == nullptr || pcPayload[0] == '\0') {
    vSendList(vKeysBeginningWith('F', true));
    return TRUE;
  }
  vWriteEntries(pcPayload, true);
  return TRUE;
}

BOOLEAN T_PCC_bSendGPSData(char*) {
  vExport(&s32FillNoGroups);
  return TRUE;
}

BOOLEAN T_PCC_bSetNormalBaudRate(char*) {
  vSend(ACK);
  // The acknowledgement leaves at the old rate: the queue is emptied first.
  for (U32 waited = 0; waited < DRAIN_WAIT_MS && L_QUEUE_Inquire(Q_TRANSMIT_UART0) > 0; waited += 10) {
    L_CLOCK_Sleep(10);
  }
  // The drain loop gives up after DRAIN_WAIT_MS, checked in 10 ms steps, even if bytes remain;
  // this pause follows either way.
  L_CLOCK_Sleep(NORMAL_RATE_PAUSE_MS);
  vShiftBaudrate(38400);
  return TRUE;
}

BOOLEAN T_PCC_bWriteSettings(char* pcPayload) {
  // An empty payload, or one of exactly four characters, is a read handled as "R" handles it.
  if (pcPayload == nullptr || pcPayload[0] == '\0' || strlen(pcPayload) == 4) return T_PCC_bSendSItems(pcPayload);
  vWriteEntries(pcPayload, false);
  return TRUE;
}

// The import: the whole stream is received first and goes to the store only
// after a complete transfer, so a broken one keeps the old data.
BOOLEAN T_PCC_bGetExGPSData(char*) {
  vSend(ACK);
  auto* buffer = static_cast<U8*>(H_MEMORY_pvMalloc(XMODEM_BLOCK_SIZE));
  if (buffer == nullptr) return TRUE;
  IMPORT_BUFFER import;
  S32 size = XMODEM_BLOCK_SIZE;
  const BOOLEAN complete = U_XMODEM_bReceive(0, buffer, &size, &vCollect, &import);
  H_MEMORY_vFree(buffer);
  // Nothing reaches the store unless the transfer completed within the limit.
  if (!complete || import.bOverflow) {
    log_me("PCC: navigation data import %s, the store is kept", import.bOverflow ? "too large" : "broken off");
    return TRUE;
  }
  T_NAV_DATA_vSaveBufferInit();
  // Stored in segments of NAV_DATA_SEGMENT bytes, with the last one shorter; with a segment of
  // 256, a 600-byte import goes as 256, 256 and 88.
  for (size_t at = 0; at < import.data.size(); at += NAV_DATA_SEGMENT) {
    const size_t n = import.data.size() - at < NAV_DATA_SEGMENT ? import.data.size() - at : NAV_DATA_SEGMENT;
    T_NAV_DATA_vSaveBufferSegment((U32)n, import.data.data() + at);
  }
  const BOOLEAN stored = T_NAV_DATA_vSaveBufferFree();
  // The log distinguishes a stored import from an empty one and from an incomplete one.
  log_me("PCC: navigation data import of %u bytes %s", (unsigned)import.data.size(),
         stored                                 ? "stored"
         : NAV_DATA_u32SaveBufferRecords() == 0 ? "holds nothing to take, the store is kept"
                                                : "incomplete, the store is kept");
  return TRUE;
}

BOOLEAN T_PCC_bSendExGPSData(char*) {
  vExport(&s32FillAll);
  return TRUE;
}

// Sets SDBV, then sends CMD_ID_RESET_POS to every mailbox held under a key beginning with 'T',
// except the keyboard's. A failed allocation ends the round, and a refused message is freed. The
// good key click is signalled last.
void T_PCC_vRestoreFactoryDefaults(void) {
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("SDBV"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  MULTI_FETCH_CONTROL_STRUCTURE control;
  memset(&control, 0, sizeof control);
  control.cMatch = 'T';
  while (H_DATABASE_bFetchNextBeginningWith(&control)) {
    const MBOX mbox = (MBOX)control.data.u32Val;
    if (mbox == M_KEYB) continue;
    auto* msg = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    if (msg == nullptr) break;
    memset(msg, 0, sizeof *msg);
    msg->Cmd = CMD_ID_RESET_POS;
    if (L_MBOX_Send(mbox, msg, 3, 0) != lsSUCCESS) H_MEMORY_vFree(msg);
  }
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

// ------------------------------------------------------------ the view
namespace {

// A colour loaded from the given entry of the colour table.
COLOR colour(U32 entry) { return G_COLOR_Load(gCOLOR_pcolColorTable + entry); }

// Draws centred text across the clip width, with its top at the given row.
void vBand(BITMAP* b, const char* text, S32 top) {
  const POINT anchor = {b->s32ClipLeft, top};
  (void)U_DIALOG_u32DrawMessageBlock(b, text, std_11x14_font_def_ptr.load(), 0, JUSTIFICATION_CENTER,
                                     JUSTIFICATION_TOP, anchor, (U16)(b->s32ClipRight - b->s32ClipLeft + 1),
                                     colour(32), colour(35));
}

}  // namespace

// Fills the background and heads it with the view title in the SLNG language, using language 0
// when that key is missing or out of range. While the warning flag is set, it also steps the
// backlight and draws the warning band mid-screen.
void T_PCC_vDrawScreen(BITMAP* pBitmap, const WINDOW_SPECIFICATION*) {
  if (pBitmap == nullptr) return;
  G_BMP_vSet(pBitmap, colour(35));
  U32 language = 0;
  if (!H_DATABASE_bFetchU32(FCID("SLNG"), &language) || language >= (U32)NUMBER_OF_LANGUAGES) language = 0;
  vBand(pBitmap, PC_Connect[language], pBitmap->s32ClipTop);
  if (!s_bShowWarningWindow.load()) return;
  // The backlight runs 0 to 9 once, then 3 to 9 over and over.
  H_BACKLIGHT_vChangeIntensity(s_s32BacklightStep);
  if (++s_s32BacklightStep > 9) s_s32BacklightStep = 3;
  vBand(pBitmap, "Must upgrade software-Quorvane PC", (pBitmap->s32ClipTop + pBitmap->s32ClipBottom) / 2);
}

namespace {

// ------------------------------------------------------------ the connection
void vSetPCConnectMode(SEMA* pWaitRx) {
  // Enters PC connect. It keeps the interrupted system state on the first call only, sets CCST,
  // captures all keys and shows the view. It then puts SEMA_QUEUE_RX0 into the task's wait list so
  // that received bytes wake the task. The view is set at test-mode priority when the kept state
  // is already PC connect.
  U32 state = 0;
  (void)H_DATABASE_bFetchU32(FCID("CCST"), &state);
  if (s_bFirstOn.load()) {
    s_u32PreviousSystemState.store(state);
    s_bFirstOn.store(false);
  }
  (void)H_DATABASE_bUpdateValueU32(FCID("CCST"), STATE_PC_CONNECT, P_NORMAL);
  (void)U_KEYBOARD_bRegisterKeys(M_PCCOM, 0xFFFE, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_PC_CONNECT);
  (void)H_DATABASE_bUpdateEverythingBoolean(FCID("SVPC"), TRUE, P_NORMAL, D_UNKNOWN, PC_Connect, DB_NO_TIMEOUT);
  H_BACKLIGHT_vChangeIntensity(3);
  (void)U_VIEW_bRegisterLayer(&T_PCC_vDrawScreen, PC_CONNECT_VIEW, USED_BY_NONE, 0, FCID("SVPC"), TRUE, nullptr, nullptr,
                              nullptr);
  (void)H_DATABASE_bUpdateValueU32(FCID("CVEW"), PC_CONNECT_VIEW,
                                   s_u32PreviousSystemState.load() == STATE_PC_CONNECT ? P_TESTMODE : P_NORMAL);
  if (!H_DATABASE_bFetch(FCID("CGRP"), nullptr)) (void)H_DATABASE_bUpdateValueU32(FCID("CGRP"), 0, P_NORMAL);
  s_bShowWarningWindow.store(false);
  s_bConnected.store(true);
  (void)L_SEMA_Signal(SEMA_CLEAR_ALARMS);
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
  *pWaitRx = SEMA_QUEUE_RX0;
  log_me("PCC: connected, system state %u before", (unsigned)s_u32PreviousSystemState.load());
}

// Undoes vSetPCConnectMode: restores the kept state, removes the view and the keys, releases port
// 0 and takes SEMA_QUEUE_RX0 out of the wait list.
void vEndConnection(SEMA* pWaitRx) {
  (void)H_DATABASE_bUpdateValueU32(FCID("CCST"), s_u32PreviousSystemState.load(), P_NORMAL);
  s_bFirstOn.store(true);
  (void)H_DATABASE_bUpdateValueBoolean(FCID("SVPC"), FALSE, P_NORMAL);
  (void)U_VIEW_bUnRegisterLayer(PC_CONNECT_VIEW);
  (void)U_KEYBOARD_bUnregisterKeys(M_PCCOM, 0xFFFE);
  (void)U_UART_bReleaseChannel(0, FALSE);
  s_bConnected.store(false);
  (void)L_SEMA_Signal(SEMA_CLEAR_ALARMS);
  (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
  *pWaitRx = 0;
  log_me("PCC: disconnected, back to system state %u", (unsigned)s_u32PreviousSystemState.load());
}

}  // namespace

// ------------------------------------------------------------ the task
void T_PCC_vTask(void) {
  // Until port 0 is registered, the task polls for the serial task every UART_TRY_MS. After that
  // it waits for mail, for the port capture or for received bytes.
  s_bShowWarningWindow.store(false);
  (void)L_MBOX_DefineSema(M_PCCOM, SEMA_MBOX_PCC);
  if (H_DATABASE_bUpdateEverythingU32(FCID("TPCC"), M_PCCOM, P_NORMAL, D_MAILBOX, nullptr, DB_NO_TIMEOUT)) {
    FATAL_ERROR("Somebody else registered the PC Connect Task Maibox");
  }
  bool bRegistered = false;
  // The third slot holds SEMA_QUEUE_RX0 only while connected; the zero after it ends the list.
  SEMA waitList[] = {SEMA_MBOX_PCC, SEMA_PC_CONNECT, 0, 0};
  for (;;) {
    // The serial-port task may still be starting: its key is polled for
    // between the waits.
    if (!bRegistered) {
      U32 uart = 0;
      if (H_DATABASE_bFetchU32(FCID("TURT"), &uart)) {
        // Port 0 is claimed with '#' as its trigger, which is signalled on SEMA_PC_CONNECT.
        bRegistered = U_UART_bRegisterForChannel(0, '#', SEMA_PC_CONNECT) != FALSE;
      }
    }
    const S32 fired = bRegistered ? L_SEMA_WaitMultiple(waitList) : L_SEMA_WaitMultipleTicks(waitList, UART_TRY_MS);
    // A timeout may come back with either sign.
    if (fired == -lsTIMEOUT || fired == lsTIMEOUT) continue;
    if (fired == SEMA_MBOX_PCC) {
      while (void* pMsg = L_MBOX_Receive(M_PCCOM)) {
        const CMD_ID cmd = static_cast<GENERIC_MESSAGE*>(pMsg)->Cmd;
        H_MEMORY_vDumpMail(pMsg);
        // Key presses while connected get the bad key click.
        if (cmd == CMD_ID_KEY_CHANGE) {
          (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
        } else if (cmd == CMD_ID_RUN_SYSTEM) {
          U32 state = 0;
          // CMD_ID_RUN_SYSTEM connects when CCST already says PC connect and no connection exists
          // yet.
          if (H_DATABASE_bFetchU32(FCID("CCST"), &state) && state == STATE_PC_CONNECT && !s_bConnected.load()) {
            vSetPCConnectMode(&waitList[2]);
          }
        }
      }
    } else if (fired == SEMA_PC_CONNECT) {
      // A unit started in the PC-connect state is connected already when
      // the tool's "#" captures the port.
      if (!s_bConnected.load()) vSetPCConnectMode(&waitList[2]);
      // The capture's "#" is already in the queue.
      (void)L_SEMA_Signal(SEMA_QUEUE_RX0);
    } else if (fired == SEMA_QUEUE_RX0) {
      BOOLEAN bKeepGoing = TRUE;
      U16 element = 0;
      while (L_QUEUE_Get(Q_RECEIVE_UART0, &element) == lsSUCCESS) {
        // Only the low byte of each element is a data byte.
        T_PCC_vFeed(&s_rx, (U8)(element & 0xFF), &bKeepGoing);
      }
      // A handler returning FALSE ends the connection, except when the kept state is PC connect,
      // in which case the unit stays connected.
      if (!bKeepGoing && s_u32PreviousSystemState.load() != STATE_PC_CONNECT) vEndConnection(&waitList[2]);
    } else {
      log_me("PCC: cannot wait on its semaphores (%d)", (int)fired);
      L_CLOCK_Sleep(1000);
    }
  }
}
