// Fuzzer of the weather receiver's tile, place and point replies while a
// tile fetch and a point exchange are under way: a returned request of tag
// 14 to 18, of the fetch in hand or another, with any bus result and any
// frame bytes and length; then the place-location decoder and the place
// lookup over the bytes. Nothing is read outside the frame or the tables,
// every message and buffer is freed once.
#include <stdint.h>
#include <string.h>

#include "source/accessory/t_acc_comm.h"
#include "source/common/u_convert.h"
#include "source/base/cmd_id.h"
#include "source/core/h_database.h"
#include "source/weather/t_satwx_data.h"
#include "source/weather/t_satwx_data_ring.h"
#include "tests/support/acc_mail.h"

namespace {

constexpr MBOX LINK = M_ACC_COMM;

void Drain() {
  TEST_vDrainAccessoryMail(LINK);
  TEST_vDrainAccessoryMail(M_SATWX);
  TEST_vDrainAccessoryMail(M_SATWX_DATA);
  TEST_vDrainAccessoryMail(M_NMEA);
}

// The boat at 40.3 N, 91.3 W and the ring assigned: slot 0's fetch runs.
void Restart() {
  const POSITION p{40.3, -91.3};
  POINT mm{};
  (void)nv_DegrToMeter(&p, &mm);
  (void)H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), mm.y, 2, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingS32(FCID("ILON"), mm.x, 2, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  T_SATWX_DATA_vResetRing();
  T_SATWX_DATA_vInitInfoBoxData();
  Drain();
}

bool Start() {
  U_CONVERT_vInitialiseConversionUtility();
  TEST_vRouteAccessoryMail(LINK, M_NMEA);
  T_SATWX_DATA_vStart();
  T_SATWX_DATA_vSetLinkMailbox(LINK);
  T_SATWX_DATA_vSetAccessoryStatus(ACCESSORY_FOUND);
  Restart();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_bReady = Start();
  (void)s_bReady;
  if (size < 4) return 0;
  if (!T_SATWX_DATA_pReadBlockControl()->busy) Restart();
  auto* m = static_cast<MSG_SEND_2_ACCESSORY*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SEND_2_ACCESSORY)));
  m->header.Cmd = CMD_ID_SEND_2_ACCESSORY;
  m->private1 = SATWX_TAG_PLACES + data[0] % 5;
  m->error = (ACC_COMM_ERROR)(1 + data[1] % 10);
  // Mostly the fetch in hand (its number is what the last request carried).
  m->private2 = data[2] < 200 ? 0 : data[2];
  const U8 action = data[3];
  data += 4;
  size -= 4;
  m->pu8Receive = static_cast<U8*>(H_MEMORY_pvMalloc(size == 0 ? 1 : size));
  if (size != 0) memcpy(m->pu8Receive, data, size);
  m->pu8Transmit = m->pu8Receive;
  m->u32RxCount = (U32)size;
  m->replyMailbox = M_SATWX_DATA;
  if (m->private2 == 0) {
    // The number the last tile request or part read went out with.
    TEST_ACC_REQUEST r;
    T_SATWX_DATA_vRequestTileData(0);
    if (TEST_bNextAccessoryRequest(LINK, &r)) {
      m->private2 = r.m->private2;
      TEST_vDrainAccessoryMail(LINK);
      H_MEMORY_vFree(r.m->pu8Receive);
      if (r.m->pu8Transmit != r.m->pu8Receive) H_MEMORY_vFree(r.m->pu8Transmit);
      H_MEMORY_vFree(r.m);
    }
  }
  if (action & 1) {
    const POSITION pos{40.03, -90.03};
    POINT mm{};
    (void)nv_DegrToMeter(&pos, &mm);
    T_SATWX_DATA_vRequestInfoData(&mm, &pos, 20000);
    TEST_vDrainAccessoryMail(LINK);
  }
  T_SATWX_DATA_vHandleAccessoryReply(m);
  // The places as they stand, decoded and looked up.
  U8 record[SATWX_PLACE_BYTES];
  POSITION loc{};
  for (U32 i : {0u, 1u, 154u, 155u}) {
    T_SATWX_DATA_vReadPlace(i, record);
    U_SATWX_vConvertLocation(record, &loc);
  }
  if (size >= 3) U_SATWX_vConvertLocation(data, &loc);
  POINT mm{};
  (void)nv_DegrToMeter(&loc, &mm);
  (void)T_SATWX_DATA_bLocateCity((U16)(action * 3u), mm, 30000, record);
  (void)T_SATWX_DATA_bLocateCity(SATWX_GRID_PLACE_ID, mm, (S32)(action * 1000), record);
  Drain();
  return 0;
}
