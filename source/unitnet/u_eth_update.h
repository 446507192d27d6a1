// Software update of the network accessories: what the updater reads from a
// card and from its peers, and what it writes to them. Nothing here keeps
// state or touches a socket; the updater task (t_eth_updater) drives it.
//
// Update image: a file in a card's root whose name ends in "BIN" (any case).
// Its first 512 bytes carry "XYZZY" and the accessory's magic number (U32,
// little-endian) right after, and usually "@V@e@r@" and a zero byte followed
// by the version (U32, little-endian, version x 1000). The check word is the
// CRC register over the whole file.
//
// Gateway protocol (this unit listens on TCP 50001): 8-byte commands of a
// four-letter tag and a U32 (or four ASCII digits), 4-byte answers.
//
// Autopilot accessories (they connect to TCP 50945): 12-byte messages, see
// KEELAR_UPDMSG.
#pragma once

#include <stddef.h>
#include <stdio.h>

#include "source/base/types.h"

enum ETH_UPDATE_TYPE : U8 { NO_UPDATE = 0, NMEA2K = 1, KL2R = 2, KL2C = 3, END_UPDATES = 4 };

constexpr U32 ETH_UPDATE_HEADER_BYTES = 512;
// The version of an image without its version marker.
constexpr U32 ETH_UPDATE_NO_VERSION = 9999;
constexpr U32 ETH_UPDATE_GATEWAY_PORT = 50001;
constexpr U32 ETH_UPDATE_KEELAR_PORT = 50945;

// The magic number marking an image for the accessory; 0 for none.
U32 U_ETH_UPDATE_u32Magic(ETH_UPDATE_TYPE eType);

// TRUE when "XYZZY" followed by u32Magic lies wholly within the first
// min(u32Bytes, 512) bytes of the header.
BOOLEAN U_ETH_UPDATE_bIdentify(const U8* pu8Header, U32 u32Bytes, U32 u32Magic);

// The version after the first "@V@e@r@\0" wholly within the first
// min(u32Bytes, 512) bytes; ETH_UPDATE_NO_VERSION without one.
U32 U_ETH_UPDATE_u32Version(const U8* pu8Header, U32 u32Bytes);

// True for a file name the updater looks at: longer than three letters and
// ending in "BIN" in any case (a dot is not required).
BOOLEAN U_ETH_UPDATE_bIsImageName(const char* pcName);

// What the updater knows of an image found on a card.
struct ETH_UPDATE_IMAGE {
  U32 updateVersion;
  U32 fileSize;
  U16 crcVal;
};

// Looks at an open file as an image for u32Magic, reading it through the
// caller's buffer (at least 512 bytes): its header, then the whole file for
// the check word. TRUE with the file rewound to its start; FALSE (traced
// under pcName) when it cannot be read, is shorter than 512 bytes or is not
// marked for it. The file stays open either way.
BOOLEAN U_ETH_UPDATE_bReadImage(FILE* pFile, const char* pcName, U32 u32Magic, U8* pu8Buffer, U32 u32BufferBytes,
                                ETH_UPDATE_IMAGE* pImage);

// The first image for u32Magic in the root of pcMount ("/mnt/mmc0"), in
// directory order: the file open and rewound, or none. Files that are not
// the image are closed again. pcName (when given) gets the file's name for
// the trace.
FILE* U_ETH_UPDATE_pFindImage(const char* pcMount, U32 u32Magic, U8* pu8Buffer, U32 u32BufferBytes,
                              ETH_UPDATE_IMAGE* pImage, char* pcName = nullptr, size_t nameSize = 0);

// The gateway's software version from its advertised URL
// "service:ethacc.strelmon:NNNN:..." (four characters between two colons,
// read as a decimal number); FALSE when the URL has another form.
BOOLEAN U_ETH_UPDATE_bClientVersion(const char* pcUrl, U32* pu32Version);

// The URL this unit advertises under pcService ("ethhost") while it serves
// a gateway update.
void U_ETH_UPDATE_vHostUrl(char* pcOut, size_t size, const char* pcService, U32 u32Version, U32 u32Size, U16 u16Crc,
                           const char* pcAddress);

// Gateway commands and answers.
void U_ETH_UPDATE_vGatewayCommand(U8 au8Out[8], const char acTag[4], U32 u32Value);
// "WSWU" with the version as four ASCII digits (taken modulo 10000).
void U_ETH_UPDATE_vGatewayVersionCommand(U8 au8Out[8], U32 u32Version);
enum ETH_GATEWAY_ANSWER : U8 { GATEWAY_ACK, GATEWAY_DONE, GATEWAY_OTHER };
ETH_GATEWAY_ANSWER U_ETH_UPDATE_eGatewayAnswer(const U8 au8Answer[4]);
// The piece size asked for by the answer to "RPKS"; FALSE when it lies
// outside 1024..1048575.
BOOLEAN U_ETH_UPDATE_bPacketSize(const U8 au8Answer[4], U32* pu32Size);

// Autopilot-accessory messages.
enum KEELAR_UPDMSG_ID : U8 {
  UPDMSG_ACK = 65,
  UPDMSG_NAK = 66,
  UPDMSG_CONNECT = 67,
  UPDMSG_DONE = 68,
  UPDMSG_ERROR = 69,
  UPDMSG_WAIT = 70,
  UPDMSG_WANT_SW = 71,
  UPDMSG_HAVE_SW = 72,
  UPDMSG_RQST_SW = 73,
  UPDMSG_SEND_SW = 74,
  UPDMSG_END_OF_FILE = 75,
  UPDMSG_TIMEOUT = 76,
  UPDMSG_INVALID = 77,
};
constexpr U32 KEELAR_UPDMSG_BYTES = 12;
struct KEELAR_UPDMSG {
  U32 u32Flag;  // "kLsw" from this unit
  U8 u8MsgId;
  U8 u8File;  // 'C' controller, 'R' remote
  U16 u16Version;
  U32 u32Length;
};
void U_ETH_UPDATE_vPackKeelarMsg(const KEELAR_UPDMSG& msg, U8 au8Out[KEELAR_UPDMSG_BYTES]);
KEELAR_UPDMSG U_ETH_UPDATE_UnpackKeelarMsg(const U8 au8In[KEELAR_UPDMSG_BYTES]);
// A message from this unit: flag "kLsw".
KEELAR_UPDMSG U_ETH_UPDATE_KeelarMsg(U8 u8MsgId, U8 u8File, U16 u16Version, U32 u32Length);

// Where the message reader gets its bytes: up to u32Max bytes into pu8Out,
// waiting at most the source's own limit. Returns the count (> 0), 0 when the
// peer closed, KEELAR_READ_TIMEOUT when nothing came in time,
// KEELAR_READ_EXCEPTION for an exception on the socket, or another negative
// value for a failed read.
constexpr S32 KEELAR_READ_TIMEOUT = -1;
constexpr S32 KEELAR_READ_EXCEPTION = -2;
constexpr S32 KEELAR_READ_FAILED = -3;
typedef S32 (*KEELAR_READ_FN)(void* pvSource, U8* pu8Out, U32 u32Max);

// Reads one 12-byte message: its id, UPDMSG_TIMEOUT when nothing came in
// time, UPDMSG_DONE for an exception, UPDMSG_INVALID for a failed read or a
// close before 12 bytes. A complete UPDMSG_WAIT is skipped and the next one
// read. *pMsg holds the message when its id is returned.
KEELAR_UPDMSG_ID U_ETH_UPDATE_eReadKeelarMsg(KEELAR_READ_FN pfRead, void* pvSource, KEELAR_UPDMSG* pMsg);

// The question about an older image: the first brace group of the template
// replaced by the name, its first and second "#.###" by the two versions
// ("%1d.%03d"); marks the template lacks are left out. Always terminated
// within size.
void U_ETH_UPDATE_vComposeQuery(const char* pcTemplate, const char* pcName, U32 u32Current, U32 u32Offered,
                                char* pcOut, size_t size);
// "%1d.%03d" of a version x 1000.
void U_ETH_UPDATE_vFormatVersion(U32 u32Version, char* pcOut, size_t size);
