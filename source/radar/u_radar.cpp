#include "source/radar/u_radar.h"

#include "source/common/db_types.h"

namespace {

const G_DATA_TYPE* const s_settingMembers[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED32, &DT_BOOLEAN,
                                               nullptr};
const G_DATA_TYPE* const s_requestMembers[] = {&DT_UNSIGNED32, &DT_UNSIGNED32, nullptr};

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
