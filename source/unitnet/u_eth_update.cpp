/*
 * Stateless helpers for the accessory updater. They find and measure update images on a card,
 * parse and build the gateway's service URL and commands, and pack and read the 12-byte
 * autopilot-accessory messages. Image handling runs from U_ETH_UPDATE_pFindImage into
 * U_ETH_UPDATE_bReadImage, which checks the header with U_ETH_UPDATE_bIdentify, takes its version
 * with U_ETH_UPDATE_u32Version, then streams the rest of the file into a CRC through the caller's
 * buffer. Every multi-byte field is little-endian, read by u32Le and written by vPutLe.
 */
#include "source/unitnet/u_eth_update.h"

#include <dirent.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "source/common/u_crc16.h"
#include "source/lsvc/lsvc.h"
#include "source/platform/platform.h"

namespace {

const U8 s_au8Marker[] = {'X', 'Y', 'Z', 'Z', 'Y'};
const U8 s_au8VersionMarker[] = {'@', 'V', '@', 'e', '@', 'r', '@', 0};
const char s_acClientService[] = "service:ethacc.strelmon";

// Little-endian read: the bytes 01 02 00 00 give 0x201, that is 513.
U32 u32Le(const U8* p) { return (U32)p[0] | (U32)p[1] << 8 | (U32)p[2] << 16 | (U32)p[3] << 24; }
void vPutLe(U8* p, U32 v) {
  p[0] = (U8)v;
  p[1] = (U8)(v >> 8);
  p[2] = (U8)(v >> 16);
  p[3] = (U8)(v >> 24);
}

// Offset of the first occurrence of the marker followed by four more bytes,
// all within n bytes; -1 when none.
long lFindWithValue(const U8* p, U32 n, const U8* marker, U32 markerBytes) {
  if (p == nullptr || n < markerBytes + 4) return -1;
  // The bound keeps the four value bytes inside n: with the 8-byte version marker and n = 512, the
  // last start tried is 500.
  for (U32 i = 0; i + markerBytes + 4 <= n; ++i)
    if (memcmp(p + i, marker, markerBytes) == 0) return (long)i;
  return -1;
}

}  // namespace

// Any type but the three accessories yields 0, including NO_UPDATE and END_UPDATES.
U32 U_ETH_UPDATE_u32Magic(ETH_UPDATE_TYPE eType) {
  switch (eType) {
    case NMEA2K: return 110;
    case KL2R: return 347;
    case KL2C: return 346;
    default: return 0;
  }
}

BOOLEAN U_ETH_UPDATE_bIdentify(const U8* pu8Header, U32 u32Bytes, U32 u32Magic) {
  // Only the first 512 bytes are searched, even when the caller holds more.
  const U32 n = std::min(u32Bytes, ETH_UPDATE_HEADER_BYTES);
  if (pu8Header == nullptr) return FALSE;
  // Every marker is looked at, not only the first: an image may carry the
  // bytes by chance before its real marker.
  for (U32 i = 0; i + sizeof s_au8Marker + 4 <= n; ++i) {
    if (memcmp(pu8Header + i, s_au8Marker, sizeof s_au8Marker) != 0) continue;
    // The magic is compared as a little-endian word, so a marker followed by 6E 00 00 00 matches
    // magic 110. A marker with another value does not end the search.
    if (u32Le(pu8Header + i + sizeof s_au8Marker) == u32Magic) return TRUE;
  }
  return FALSE;
}

U32 U_ETH_UPDATE_u32Version(const U8* pu8Header, U32 u32Bytes) {
  // Because only the header is searched, a version marker beyond byte 512 is not found and the
  // image reports ETH_UPDATE_NO_VERSION.
  const U32 n = std::min(u32Bytes, ETH_UPDATE_HEADER_BYTES);
  const long at = lFindWithValue(pu8Header, n, s_au8VersionMarker, sizeof s_au8VersionMarker);
  return at < 0 ? ETH_UPDATE_NO_VERSION : u32Le(pu8Header + at + sizeof s_au8VersionMarker);
}

BOOLEAN U_ETH_UPDATE_bIsImageName(const char* pcName) {
  if (pcName == nullptr) return FALSE;
  const size_t n = strlen(pcName);
  // The length test excludes a bare "BIN". "UPDATE.bin" and "XBIN" both pass.
  return n > 3 && strcasecmp(pcName + n - 3, "BIN") == 0 ? TRUE : FALSE;
}

BOOLEAN U_ETH_UPDATE_bReadImage(FILE* pFile, const char* pcName, U32 u32Magic, U8* pu8Buffer, U32 u32BufferBytes,
                                ETH_UPDATE_IMAGE* pImage) {
  if (pFile == nullptr || pImage == nullptr || pu8Buffer == nullptr || u32BufferBytes < ETH_UPDATE_HEADER_BYTES)
    return FALSE;
  // The name appears only in trace lines, so a null one becomes an empty string.
  if (pcName == nullptr) pcName = "";
  // The header must be read in full: a 511-byte file is refused before any other check.
  const size_t got = fread(pu8Buffer, 1, ETH_UPDATE_HEADER_BYTES, pFile);
  if (got < ETH_UPDATE_HEADER_BYTES) {
    log_me("ETHUPDATE: %s shorter than %u bytes or unreadable, skipped", pcName, (unsigned)ETH_UPDATE_HEADER_BYTES);
    return FALSE;
  }
  // A file not marked for this magic returns here with no trace line and is not read further.
  if (!U_ETH_UPDATE_bIdentify(pu8Buffer, (U32)got, u32Magic)) return FALSE;
  const U32 version = U_ETH_UPDATE_u32Version(pu8Buffer, (U32)got);
  // The check word covers the whole file: the header read, then the rest
  // through the same buffer.
  U16 crc = 0;
  // The header goes in with TRUE and each later block with FALSE, so the check word covers the
  // bytes in file order.
  U_CRC16_vCrc16(&crc, pu8Buffer, (U16)got, TRUE);
  U32 size = (U32)got;
  // Each count is passed to the CRC routine as a U16, so blocks are capped at 0xFFFF bytes. A
  // 4096-byte buffer gives 4096-byte blocks.
  const size_t block = std::min<size_t>(u32BufferBytes, 0xFFFF);
  for (;;) {
    const size_t n = fread(pu8Buffer, 1, block, pFile);
    if (n > 0) {
      U_CRC16_vCrc16(&crc, pu8Buffer, (U16)n, FALSE);
      size += (U32)n;
    }
    // A short read ends the loop, whether at end of file or on an error. ferror below tells the
    // two apart.
    if (n < block) break;
  }
  // The rewind leaves the file at its first byte for the caller. pImage is written only after
  // every check has passed, so it is unchanged on FALSE.
  if (ferror(pFile) != 0 || fseek(pFile, 0, SEEK_SET) != 0) {
    log_me("ETHUPDATE: %s could not be read to its end, skipped", pcName);
    return FALSE;
  }
  pImage->updateVersion = version;
  pImage->fileSize = size;
  pImage->crcVal = crc;
  return TRUE;
}

FILE* U_ETH_UPDATE_pFindImage(const char* pcMount, U32 u32Magic, U8* pu8Buffer, U32 u32BufferBytes,
                              ETH_UPDATE_IMAGE* pImage, char* pcName, size_t nameSize) {
  if (pcMount == nullptr) return nullptr;
  // The directory is listed at its resolved path, while each file path is built from pcMount as
  // given and handed to PLATFORM_pFileOpen.
  DIR* d = opendir(PLATFORM_sResolvePath(pcMount).c_str());
  if (d == nullptr) return nullptr;
  FILE* found = nullptr;
  // Directory order decides which image wins when several carry the same magic. Entries such as
  // "." fail the name test.
  while (struct dirent* e = readdir(d)) {
    if (!U_ETH_UPDATE_bIsImageName(e->d_name)) continue;
    const std::string path = std::string(pcMount) + "/" + e->d_name;
    FILE* f = PLATFORM_pFileOpen(path.c_str(), "rb");
    if (f == nullptr) {
      log_me("ETHUPDATE: %s unreadable, skipped", path.c_str());
      continue;
    }
    // On success the loop stops with f still open, and the file now belongs to the caller.
    if (U_ETH_UPDATE_bReadImage(f, path.c_str(), u32Magic, pu8Buffer, u32BufferBytes, pImage)) {
      if (pcName != nullptr && nameSize > 0) snprintf(pcName, nameSize, "%s", path.c_str());
      found = f;
      break;
    }
    fclose(f);
  }
  closedir(d);
  return found;
}

BOOLEAN U_ETH_UPDATE_bClientVersion(const char* pcUrl, U32* pu32Version) {
  if (pcUrl == nullptr || pu32Version == nullptr) return FALSE;
  // head excludes the terminating zero of s_acClientService.
  const size_t head = sizeof s_acClientService - 1;
  if (strncmp(pcUrl, s_acClientService, head) != 0 || pcUrl[head] != ':') return FALSE;
  const char* digits = pcUrl + head + 1;
  U32 v = 0;
  // Exactly four decimal digits must follow, then a colon. ":0123:" gives 123, while ":123:" or
  // ":12a4:" fails. A URL that ends early stops at its terminating zero, which is not a digit.
  for (int i = 0; i < 4; ++i) {
    if (digits[i] < '0' || digits[i] > '9') return FALSE;
    v = v * 10 + (U32)(digits[i] - '0');
  }
  if (digits[4] != ':') return FALSE;
  *pu32Version = v;
  return TRUE;
}

void U_ETH_UPDATE_vHostUrl(char* pcOut, size_t size, const char* pcService, U32 u32Version, U32 u32Size, U16 u16Crc,
                           const char* pcAddress) {
  // The version and size are zero-padded decimal and the check word is hex. Version 1234, size
  // 5000 and CRC 0xABCD give ":1234:00005000:0000abcd:" before the fixed word. snprintf truncates
  // the result to size.
  snprintf(pcOut, size, "service:%s.%s:%04u:%08u:%08x:%08x://%s,%u", pcService != nullptr ? pcService : "", "strelmon", (unsigned)u32Version,
           (unsigned)u32Size, (unsigned)u16Crc, 1296194791u, pcAddress != nullptr ? pcAddress : "0.0.0.0",
           (unsigned)ETH_UPDATE_GATEWAY_PORT);
}

void U_ETH_UPDATE_vGatewayCommand(U8 au8Out[8], const char acTag[4], U32 u32Value) {
  // The tag is copied as four raw bytes with no terminator, then the value little-endian. Tag
  // "RPKS" with 2048 gives R P K S 00 08 00 00.
  memcpy(au8Out, acTag, 4);
  vPutLe(au8Out + 4, u32Value);
}

void U_ETH_UPDATE_vGatewayVersionCommand(U8 au8Out[8], U32 u32Version) {
  memcpy(au8Out, "WSWU", 4);
  // Digits are written from the last byte backwards with leading zeros: 12345 becomes "2345" and
  // 42 becomes "0042".
  U32 v = u32Version % 10000;
  for (int i = 3; i >= 0; --i) {
    au8Out[4 + i] = (U8)('0' + v % 10);
    v /= 10;
  }
}

ETH_GATEWAY_ANSWER U_ETH_UPDATE_eGatewayAnswer(const U8 au8Answer[4]) {
  // Anything but these exact four bytes is GATEWAY_OTHER, including "ack " in lower case.
  if (memcmp(au8Answer, "ACK ", 4) == 0) return GATEWAY_ACK;
  if (memcmp(au8Answer, "DONE", 4) == 0) return GATEWAY_DONE;
  return GATEWAY_OTHER;
}

BOOLEAN U_ETH_UPDATE_bPacketSize(const U8 au8Answer[4], U32* pu32Size) {
  const U32 size = u32Le(au8Answer);
  // An out-of-range answer leaves *pu32Size unchanged. The bytes 00 04 00 00 give 1024, the
  // smallest size accepted.
  if (size < 1024 || size > 1048575) return FALSE;
  *pu32Size = size;
  return TRUE;
}

void U_ETH_UPDATE_vPackKeelarMsg(const KEELAR_UPDMSG& msg, U8 au8Out[KEELAR_UPDMSG_BYTES]) {
  // The flag fills bytes 0..3, the id byte 4, the file byte 5, the version bytes 6..7 and the
  // length bytes 8..11. The unpacking below reverses this layout exactly.
  vPutLe(au8Out, msg.u32Flag);
  au8Out[4] = msg.u8MsgId;
  au8Out[5] = msg.u8File;
  au8Out[6] = (U8)msg.u16Version;
  au8Out[7] = (U8)(msg.u16Version >> 8);
  vPutLe(au8Out + 8, msg.u32Length);
}

KEELAR_UPDMSG U_ETH_UPDATE_UnpackKeelarMsg(const U8 au8In[KEELAR_UPDMSG_BYTES]) {
  KEELAR_UPDMSG m{};
  m.u32Flag = u32Le(au8In);
  m.u8MsgId = au8In[4];
  m.u8File = au8In[5];
  m.u16Version = (U16)(au8In[6] | au8In[7] << 8);
  m.u32Length = u32Le(au8In + 8);
  return m;
}

KEELAR_UPDMSG U_ETH_UPDATE_KeelarMsg(U8 u8MsgId, U8 u8File, U16 u16Version, U32 u32Length) {
  KEELAR_UPDMSG m{};
  // The flag is the four letters read as a little-endian word, so packing it writes "kLsw" back in
  // the same order.
  m.u32Flag = u32Le((const U8*)"kLsw");
  m.u8MsgId = u8MsgId;
  m.u8File = u8File;
  m.u16Version = u16Version;
  m.u32Length = u32Length;
  return m;
}

KEELAR_UPDMSG_ID U_ETH_UPDATE_eReadKeelarMsg(KEELAR_READ_FN pfRead, void* pvSource, KEELAR_UPDMSG* pMsg) {
  for (;;) {
    U8 buf[KEELAR_UPDMSG_BYTES];
    U32 have = 0;
    // Short reads are gathered until all 12 bytes are in. A timeout or exception partway through
    // discards the bytes already read.
    while (have < sizeof buf) {
      const S32 n = pfRead(pvSource, buf + have, (U32)sizeof buf - have);
      if (n == KEELAR_READ_TIMEOUT) return UPDMSG_TIMEOUT;
      if (n == KEELAR_READ_EXCEPTION) return UPDMSG_DONE;
      // Zero (peer closed), any other negative value and a count larger than the space asked for
      // are all treated as invalid.
      if (n <= 0 || (U32)n > sizeof buf - have) return UPDMSG_INVALID;
      have += (U32)n;
    }
    const KEELAR_UPDMSG m = U_ETH_UPDATE_UnpackKeelarMsg(buf);
    // A wait message restarts with an empty buffer and leaves *pMsg untouched. Any other id is
    // returned as it came, even one outside the enum.
    if (m.u8MsgId == UPDMSG_WAIT) continue;
    if (pMsg != nullptr) *pMsg = m;
    return (KEELAR_UPDMSG_ID)m.u8MsgId;
  }
}

void U_ETH_UPDATE_vFormatVersion(U32 u32Version, char* pcOut, size_t size) {
  // The version is in thousandths: 2035 gives "2.035". 12001 gives "12.001", since %1u sets only a
  // minimum width.
  snprintf(pcOut, size, "%1u.%03u", (unsigned)(u32Version / 1000), (unsigned)(u32Version % 1000));
}

void U_ETH_UPDATE_vComposeQuery(const char* pcTemplate, const char* pcName, U32 u32Current, U32 u32Offered,
                                char* pcOut, size_t size) {
  if (pcOut == nullptr || size == 0) return;
  std::string s = pcTemplate != nullptr ? pcTemplate : "";
  // Only the first brace pair is replaced. A "{" with no "}" after it stays as it is.
  const size_t open = s.find('{');
  if (open != std::string::npos) {
    const size_t close = s.find('}', open);
    if (close != std::string::npos) s.replace(open, close - open + 1, pcName != nullptr ? pcName : "");
  }
  char v[16];
  size_t from = 0;
  // Each search starts after the text just inserted, so an inserted version is never taken for the
  // second mark. "#.### to #.###" with 1500 and 2000 becomes "1.500 to 2.000".
  for (U32 version : {u32Current, u32Offered}) {
    const size_t at = s.find("#.###", from);
    if (at == std::string::npos) break;
    U_ETH_UPDATE_vFormatVersion(version, v, sizeof v);
    s.replace(at, 5, v);
    from = at + strlen(v);
  }
  // snprintf truncates to size and terminates the output even when the expanded text is longer.
  snprintf(pcOut, size, "%s", s.c_str());
}
