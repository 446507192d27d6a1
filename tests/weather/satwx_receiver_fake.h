// A weather receiver in the test's thread: it answers the data task's
// tile, part, place and point requests from a scenario of cells, and hands
// each reply back through the task's mailbox handling. The scenario's
// words of a cell are given in 1/16 degrees of its north-west corner.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "source/accessory/t_acc.h"
#include "source/base/cmd_id.h"
#include "source/common/u_convert.h"
#include "source/core/h_database.h"
#include "source/navcalc/nv_calc.h"
#include "source/weather/t_satwx_data.h"
#include "source/weather/t_satwx_data_ring.h"
#include "tests/support/acc_mail.h"

struct SatwxFakeReceiver {
  static constexpr MBOX LINK = M_ACC_COMM;
  // Current and advisory words of the cell whose north-west corner is
  // (lat16 / 16, lon16 / 16).
  std::function<std::pair<U16, U16>(int lat16, int lon16)> cell = [](int, int) {
    return std::pair<U16, U16>{0x0000, 0x8000};
  };
  // Tiles (north edge, west edge) the receiver has no data for.
  std::set<std::pair<int, int>> noData;
  int tileLat = 0, tileLon = 0;
  S16 pointLon16 = 0, pointLat16 = 0;
  // Tile requests seen, as (north edge, west edge), and part reads seen.
  std::vector<std::pair<int, int>> tiles;
  std::vector<int> parts;
  // Replies to a tile request or part read that the bus loses (the link's
  // time-out), counted down.
  int lose = 0;

  U16 Read(U16 r) {
    if (r >= SATWX_REG_TILE_PART) {
      const int k = (r - SATWX_REG_TILE_PART) / 2;
      if (noData.count({tileLat, tileLon})) return 0x8000;
      const auto w = cell(tileLat * 16 - k % 32, tileLon * 16 + k / 32);
      return (r - SATWX_REG_TILE_PART) % 2 == 0 ? w.first : w.second;
    }
    if (r >= SATWX_REG_PLACES) {
      const int byte = (r - SATWX_REG_PLACES) * 2;
      const int place = byte / SATWX_PLACE_BYTES, off = byte % SATWX_PLACE_BYTES;
      return (U16)(Place(place, off) << 8 | Place(place, off + 1));
    }
    if (r == 176) return (U16)pointLon16;
    if (r == 177) return (U16)pointLat16;
    if (r == 178 || r == 179) {
      const auto w = cell(pointLat16, pointLon16);
      return r == 178 ? w.first : w.second;
    }
    return 0;
  }
  // Byte b of place record i: its ID, a valid day, the rest its number.
  static U8 Place(int i, int b) {
    if (b == 3) return (U8)i;
    if (b == 4) return 3;
    return (U8)(b + i);
  }

  // Answers one waiting request; false when none waits.
  bool Step() {
    TEST_ACC_REQUEST r;
    if (!TEST_bNextAccessoryRequest(LINK, &r)) return false;
    ACC_COMM_ERROR e = ERROR_NO_ERROR;
    if (r.what.rfind("W 160 ", 0) == 0) {
      tileLon = (S16)r.values[0];
      tileLat = (S16)r.values[1];
      tiles.push_back({tileLat, tileLon});
    } else if (r.what.rfind("W 176 ", 0) == 0) {
      pointLon16 = (S16)r.values[0];
      pointLat16 = (S16)r.values[1];
    } else if (r.start >= SATWX_REG_TILE_PART && r.what[0] == 'R') {
      parts.push_back((r.start - SATWX_REG_TILE_PART) / SATWX_PART_REGISTERS);
    }
    if ((r.m->private1 == SATWX_TAG_TILE_REQUEST || r.m->private1 == SATWX_TAG_TILE_PART) && lose > 0) {
      --lose;
      e = ERROR_TIMEOUT;
    }
    TEST_vFillAccessoryReply(r, SATWX_ADDRESS, [this](U16 reg) { return Read(reg); }, 0, e);
    T_SATWX_DATA_vHandleMessage(r.m);
    return true;
  }
  // Answers requests until none waits or `most` were answered.
  int Run(int most = 100000) {
    int n = 0;
    while (n < most && Step()) ++n;
    return n;
  }
};

// The boat at a position (degrees), as the navigation task publishes it.
inline void SATWX_TEST_vPutBoat(double lat, double lon) {
  const POSITION p{lat, lon};
  POINT mm{};
  (void)nv_DegrToMeter(&p, &mm);
  (void)H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), mm.y, 2, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingS32(FCID("ILON"), mm.x, 2, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
}

// The data task's notices and answers waiting in its own mailbox, handled.
inline void SATWX_TEST_vHandleOwnMail() {
  while (void* p = L_MBOX_Receive(M_SATWX_DATA)) T_SATWX_DATA_vHandleMessage(p);
}

// A unit-found (or lost) message of a receiver of version 1020, and a bare
// command, handled by the data task.
inline void SATWX_TEST_vFound(bool state) {
  auto* m = static_cast<MSG_UNIT_FOUND*>(H_MEMORY_pvCalloc(1, sizeof(MSG_UNIT_FOUND)));
  m->header.Cmd = CMD_ID_UNIT_FOUND;
  m->state = state ? TRUE : FALSE;
  m->unittype = 5;
  m->versionSoftware = 1020;
  T_SATWX_DATA_vHandleMessage(m);
}
inline void SATWX_TEST_vPost(CMD_ID cmd) {
  auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(MSG_UNIT_FOUND)));
  m->Cmd = cmd;
  T_SATWX_DATA_vHandleMessage(m);
}

// The data task started and run, talking to the fake's link; and, at the
// end, the receiver lost and every mailbox the task writes to emptied.
inline void SATWX_TEST_vStartTask() {
  U_CONVERT_vInitialiseConversionUtility();
  TEST_vRouteAccessoryMail(SatwxFakeReceiver::LINK, M_NMEA);
  T_SATWX_DATA_vStart();
  T_SATWX_DATA_vSetLinkMailbox(SatwxFakeReceiver::LINK);
  SATWX_TEST_vPost(CMD_ID_RUN_SYSTEM);
  TEST_vDrainAccessoryMail(SatwxFakeReceiver::LINK);
}
inline void SATWX_TEST_vEndTask() {
  SATWX_TEST_vFound(false);
  for (MBOX m : {(MBOX)SatwxFakeReceiver::LINK, (MBOX)M_SATWX, (MBOX)M_SATWX_DATA, (MBOX)M_ACCESSORY}) {
    TEST_vDrainAccessoryMail(m);
  }
}
