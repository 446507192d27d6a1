/*
 * Describes the two radar-sharing records for the message layer's typed serialisation, lists the
 * settings a client may change on the master, and converts a setting record to and from a 16-byte
 * image. The image keeps Cmd, FourCharId and dbValue as little-endian words at bytes 0, 4 and 8,
 * with bValid at byte 12. Serialise writes these positions and deserialise reads the same ones, so
 * a record survives the round trip.
 */
#include "source/radar/u_radar.h"

#include <string.h>

#include "source/common/db_types.h"
#include "source/lsvc/lsvc.h"

namespace {

// Member types in the field order of RADAR_SETTING_CHANGE (three U32 words, then the BOOLEAN),
// ended by nullptr.
const G_DATA_TYPE* const s_settingMembers[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED32, &DT_BOOLEAN,
                                               nullptr};
const G_DATA_TYPE* const s_requestMembers[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, nullptr};

// The scan in U_RADAR_bIsSharedSetting only tests membership, so the order here does not matter.
const FOURCHARID s_aSharedSettings[] = {FCID("SRHA"), FCID("SRMB"), FCID("SRSB"), FCID("SRSE"), FCID("SRFC"),
                                        FCID("CRSC"), FCID("SRTD"), FCID("CRRG"), FCID("CRXM"), FCID("CRGN"),
                                        FCID("SRPP"), FCID("SRTP"), FCID("SRIR"), FCID("SRTR"), FCID("CRAT"),
                                        FCID("SRCT"), FCID("SRFT"), FCID("CRMT"), FCID("CRXT")};

}  // namespace

const G_DATA_TYPE DT_RADAR_SETTING_CHANGE = G_DATA_TYPE_STANDARD(
    "DT_RADAR_SETTING_CHANGE", G_DF_STRUCT, G_DU_NONE, 1, sizeof(RADAR_SETTING_CHANGE), 0, s_settingMembers);
const G_DATA_TYPE DT_RADAR_REQUEST_DATA = G_DATA_TYPE_STANDARD(
    "DT_RADAR_REQUEST_DATA", G_DF_STRUCT, G_DU_NONE, 1, sizeof(radarRequestDataType), 0, s_requestMembers);

BOOLEAN U_RADAR_bIsSharedSetting(U32 key) {
  for (FOURCHARID k : s_aSharedSettings) {
    if (k == key) return TRUE;
  }
  return FALSE;
}

BOOLEAN U_RADAR_bIsFloatSetting(U32 key) { return key == FCID("CRRG") || key == FCID("SRPP") ? TRUE : FALSE; }

void U_RADAR_vSerializeSettingMessage(const RADAR_SETTING_CHANGE* record, U8** out, U32* length) {
  *out = nullptr;
  *length = 0;
  // The caller owns the block. When the allocation fails, the outputs stay null and 0 as set
  // above.
  auto* image = static_cast<U8*>(H_MEMORY_pvMalloc(RADAR_SETTING_IMAGE_BYTES));
  if (image == nullptr) return;
  memset(image, 0, RADAR_SETTING_IMAGE_BYTES);
  const U32 words[3] = {record->Cmd, record->FourCharId, record->dbValue};
  for (U32 w = 0; w < 3; ++w) {
    // Byte b of word w lands at w*4+b, least significant first. For example, a FourCharId of
    // 0x11223344 fills bytes 4 to 7 with 44 33 22 11.
    for (U32 b = 0; b < 4; ++b) image[w * 4 + b] = (U8)(words[w] >> (8 * b));
  }
  image[12] = record->bValid;
  *out = image;
  *length = RADAR_SETTING_IMAGE_BYTES;
}

// The image must hold at least 13 bytes. Bytes 13 to 15 are never read.
void U_RADAR_vDeSerializeSettingMessage(RADAR_SETTING_CHANGE* record, const U8* image) {
  U32 words[3];
  for (U32 w = 0; w < 3; ++w) {
    words[w] = (U32)image[w * 4] | (U32)image[w * 4 + 1] << 8 | (U32)image[w * 4 + 2] << 16 |
               (U32)image[w * 4 + 3] << 24;
  }
  record->Cmd = words[0];
  record->FourCharId = words[1];
  record->dbValue = words[2];
  record->bValid = image[12];
}
