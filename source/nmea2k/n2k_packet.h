// The NMEA 2000 data-item datagram of the Ethernet gateway: 96 bytes, every
// multi-byte field little-endian, one value with the text of the device that
// sent it. Header-only: the gateway simulator builds its packets with it.
#pragma once

#include <stddef.h>
#include <string.h>

#include "source/base/types.h"
#include "source/common/n2k_data_id.h"
#include "source/common/u_crc16.h"

constexpr U32 N2K_START_TAG = 0x45448083u;
constexpr U32 N2K_END_TAG = 0x45448045u;
constexpr size_t N2K_PACKET_SIZE = 96;
constexpr size_t N2K_PACKET_TEXT = 64;
constexpr U16 N2K_PACKET_LEN = 86;  // the bytes the CRC covers in a 96-byte packet
constexpr U16 N2K_UDP_PORT = 60000;
constexpr size_t N2K_MAX_DATAGRAM = 1024;

// What a received datagram is taken for, in the order of the checks.
enum N2K_CHECK {
  N2K_ACCEPTED = 0,
  N2K_BAD_FRAME,    // length, alignment or tags
  N2K_SHORT,        // tags and CRC right, but shorter than the item
  N2K_BAD_CRC,
  N2K_OTHER_FORM,   // version or len not ours: ignored
  N2K_BAD_DATA_ID,  // above DI_MAX
};

struct N2K_ITEM {
  U32 u32DataId;
  U8 u8DataType;
  U32 u32Value;
  char acSourceInfo[N2K_PACKET_TEXT];  // as received, not always terminated
};

inline U32 N2K_u32Get(const U8* p) { return (U32)p[0] | (U32)p[1] << 8 | (U32)p[2] << 16 | (U32)p[3] << 24; }
inline U16 N2K_u16Get(const U8* p) { return (U16)(p[0] | p[1] << 8); }
inline void N2K_vPut32(U8* p, U32 v) {
  for (int i = 0; i < 4; ++i) p[i] = (U8)(v >> (8 * i));
}
inline void N2K_vPut16(U8* p, U16 v) {
  p[0] = (U8)v;
  p[1] = (U8)(v >> 8);
}

// The CRC register over the bytes from offset 6 up to the end tag.
inline U16 N2K_u16Crc(const U8* pu8Packet, size_t length) {
  U16 crc = 0;
  U_CRC16_vCrc16(&crc, pu8Packet + 6, (U16)(length - 10), TRUE);
  return crc;
}

// Checks a datagram and, when accepted, reads its item.
inline N2K_CHECK N2K_eCheck(const U8* p, size_t length, N2K_ITEM* pItem) {
  if (length < 32 || length % 4 != 0 || N2K_u32Get(p) != N2K_START_TAG || N2K_u32Get(p + length - 4) != N2K_END_TAG)
    return N2K_BAD_FRAME;
  if (N2K_u16Crc(p, length) != N2K_u16Get(p + 4)) return N2K_BAD_CRC;
  // The item's fields lie at fixed offsets up to byte 92: a shorter
  // datagram would have them read past its end.
  if (length < N2K_PACKET_SIZE) return N2K_SHORT;
  if (p[8] != 1 || N2K_u16Get(p + 6) != N2K_PACKET_LEN) return N2K_OTHER_FORM;
  const U32 id = N2K_u32Get(p + 24);
  if (id > (U32)DI_MAX) return N2K_BAD_DATA_ID;
  pItem->u32DataId = id;
  pItem->u8DataType = p[11];
  pItem->u32Value = N2K_u32Get(p + 20);
  memcpy(pItem->acSourceInfo, p + 28, N2K_PACKET_TEXT);
  return N2K_ACCEPTED;
}

// Builds a 96-byte packet; the text is copied up to 64 bytes, zero-padded.
inline void N2K_vBuild(U8* p, U32 u32DataId, U8 u8DataType, U32 u32Value, const char* pcText, U32 u32Sequence) {
  memset(p, 0, N2K_PACKET_SIZE);
  N2K_vPut32(p, N2K_START_TAG);
  N2K_vPut16(p + 6, N2K_PACKET_LEN);
  p[8] = 1;
  p[9] = 1;
  p[11] = u8DataType;
  N2K_vPut32(p + 16, u32Sequence);
  N2K_vPut32(p + 20, u32Value);
  N2K_vPut32(p + 24, u32DataId);
  if (pcText != nullptr) memcpy(p + 28, pcText, strnlen(pcText, N2K_PACKET_TEXT));
  N2K_vPut32(p + 92, N2K_END_TAG);
  N2K_vPut16(p + 4, N2K_u16Crc(p, N2K_PACKET_SIZE));
}
