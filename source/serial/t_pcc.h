// The PC-connection task (task 21, mailbox 21, key TPCC): a PC tool on
// serial port 0 opens a connection with "#" at a line start, the unit shows
// its full-screen "PC Connect" view and answers one-letter commands, each
// "#" + letter [+ payload] + line end: identity, version and storage use,
// settings keys read and written, the owner's personal data, navigation
// data both ways by XMODEM-1K, the line speed, a flash wipe, and the
// factory restore before a reflash.
//
// Replies: ACK is "#ACK\n\r" and NAK "#NAK\n\r" (line feed first); data
// replies end with "\r\n". Key items are the key's four characters, "0x"
// and its value as 8 upper-case hexadecimal digits.
#pragma once

#include "source/base/types.h"
#include "source/common/view_types.h"

constexpr int PCC_COMMANDS = 23;
// The payload buffer holds this many characters and a terminating zero.
constexpr U32 PCC_PAYLOAD_CHARS = 512;
// One entry of "s" and "f": key, "0x", 8 hexadecimal digits.
constexpr U32 PCC_ENTRY_CHARS = 14;
// The largest navigation stream an import takes in.
constexpr U32 PCC_IMPORT_LIMIT = 32u * 1024u * 1024u;

// A command handler: payload commands get their zero-terminated payload,
// the others nullptr. FALSE ends the connection (Q, G).
typedef BOOLEAN PC_FUNCTION(char* pcPayload);

struct PCC_COMMAND {
  PC_FUNCTION* pfn;
  char cLetter;
  BOOLEAN bPayload;
};

enum PCC_RX_STATE : U8 {
  PCC_RX_WAIT = 1,      // for "#"
  PCC_RX_LETTER = 2,    // for the command letter
  PCC_RX_PAYLOAD = 3,   // collecting the payload up to a line end
  PCC_RX_LINE_END = 4,  // a command without payload: its line end
};

// The receive state; it survives connections.
struct PCC_RX {
  PCC_RX_STATE eState = PCC_RX_WAIT;
  int nCommand = -1;
  char* pcPayload = nullptr;
  U32 u32Used = 0;
};

// The command table, in search order.
const PCC_COMMAND* T_PCC_pCommands(void);

// Takes one received byte. A handler run without a payload puts its result
// into *pbKeepGoing; a payload command sets it TRUE. pTable nullptr: the
// command table.
void T_PCC_vFeed(PCC_RX* pRx, U8 u8Byte, BOOLEAN* pbKeepGoing, const PCC_COMMAND* pTable = nullptr);
// Frees a payload under way and returns to waiting for "#".
void T_PCC_vResetRx(PCC_RX* pRx);

// Where replies go: the task writes them to port 0's transmit queue; tests
// and the fuzzer catch them. nullptr restores the port.
typedef void PCC_SEND_FUNCTION(const char* pcBytes, int nSize);
void T_PCC_vSetSend(PCC_SEND_FUNCTION* pfnSend);

// One "s"/"f" entry at pcText: four key characters (letters and digits),
// "0x" and 8 hexadecimal digits, followed by the payload's end or ",".
// TRUE with the key, the value and the start of the next entry (or the
// payload's end); FALSE for anything else.
BOOLEAN T_PCC_bParseEntry(const char* pcText, FOURCHARID* pKey, U32* pValue, const char** ppcNext);
// The item of a key, "ABCD0x0000001E" (15 bytes with the zero).
void T_PCC_vFormatItem(FOURCHARID key, U32 u32Value, char acItem[PCC_ENTRY_CHARS + 1]);

// Handlers (table order of the letters in t_pcc.cpp).
BOOLEAN T_PCC_bSendAccessories(char* pcPayload);
// Marks the factory restore for the next start (SSRD), restores the factory
// defaults and asks the keyboard task (TKBD) for a reset; nothing is sent
// without TKBD.
BOOLEAN T_PCC_bStartReFlash(char* pcPayload);
BOOLEAN T_PCC_bFetchNavNVRAMVer(char* pcPayload);
BOOLEAN T_PCC_bReadFeatures(char* pcPayload);
BOOLEAN T_PCC_bGetGPSData(char* pcPayload);
BOOLEAN T_PCC_bGetNavDataSpace(char* pcPayload);
BOOLEAN T_PCC_bSendModel(char* pcPayload);
BOOLEAN T_PCC_bPersonalize(char* pcPayload);
BOOLEAN T_PCC_bQuit(char* pcPayload);
BOOLEAN T_PCC_bSendSItems(char* pcPayload);
BOOLEAN T_PCC_bSendSerialNum(char* pcPayload);
BOOLEAN T_PCC_bSendTest(char* pcPayload);
BOOLEAN T_PCC_bSendVersion(char* pcPayload);
BOOLEAN T_PCC_bWipeFlash(char* pcPayload);
BOOLEAN T_PCC_bSetFastBaudRate(char* pcPayload);
BOOLEAN T_PCC_bFetchNavVersions(char* pcPayload);
BOOLEAN T_PCC_bWriteFeatures(char* pcPayload);
BOOLEAN T_PCC_bSendGPSData(char* pcPayload);
BOOLEAN T_PCC_bSetNormalBaudRate(char* pcPayload);
BOOLEAN T_PCC_bWriteSettings(char* pcPayload);
BOOLEAN T_PCC_bGetExGPSData(char* pcPayload);
BOOLEAN T_PCC_bSendExGPSData(char* pcPayload);

// Writes SDBV and sends CMD_ID_RESET_POS to every task under a T key but
// the keyboard task's mailbox.
void T_PCC_vRestoreFactoryDefaults(void);

// The "PC Connect" view: the title band at the top and, after a refused
// upload in the older format, the upgrade warning in the middle while the
// backlight steps through its levels.
void T_PCC_vDrawScreen(BITMAP* pBitmap, const WINDOW_SPECIFICATION* pWindowSpec);

// The task; T_PCC_vMain (task 21) runs it once installed.
void T_PCC_vTask(void);
