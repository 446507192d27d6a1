// Screen tiles built from the ring and the loop frames, checked pixel by
// pixel against a reference rasteriser written here from the cells of a
// scenario: tiles inside a slot, across slot borders, straddling the west
// edge, over slots without data, in forecast mode and from loop frames 0 to
// 2; the requests 102 and 103 and their answers to a stand-in of the view
// task, which copies the screen tile before it acknowledges; the thinning of
// icons as its own table.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "source/base/cmd_id.h"
#include "source/lsvc/lsvc.h"
#include "source/navcalc/nv_calc.h"
#include "source/weather/t_satwx_data.h"
#include "source/weather/t_satwx_data_ring.h"
#include "tests/support/acc_mail.h"

namespace {

// Scenario words of the cell whose north-west corner is (lat16, lon16) in
// 1/16 degrees: every type, lightning and hail in a few cells, wind and
// storm where the forecast says so.
WEATHER_DATA Cell(int lat16, int lon16, int frame) {
  const unsigned h = (unsigned)(lat16 * 7 + lon16 * 13 + frame * 5) & 0xFFFF;
  U16 cur = (U16)((h % 15) << 8);
  if (h % 23 == 0) cur |= SATWX_CUR_LIGHTNING;
  if (h % 29 == 0) cur |= SATWX_CUR_HAIL;
  if (h % 31 == 0) cur |= SATWX_CUR_SHEAR_NOW;
  U16 adv = (U16)(0x8000 | (h % 3) | ((h / 3 % 4) << 2));
  if (h % 19 == 0) adv |= SATWX_ADV_STORM;
  return WEATHER_DATA{cur, adv};
}

void FillSlot(DATA_TILE* ring, int slot, int north, int west, bool valid, int frame) {
  DATA_TILE& t = ring[slot];
  memset(&t, 0, sizeof t);
  t.u8Resolution = 16;
  t.posStart = POSITION{(double)north, (double)west};
  t.u16Index = (U16)slot;
  t.flags.bValid = valid ? 1 : 0;
  for (int c = 0; c < 32; ++c) {
    for (int r = 0; r < 32; ++r) t.aData[c][r] = Cell(north * 16 - r, west * 16 + c, frame);
  }
}

// Slots of the scenario: the boat's tile (41, -92) and its neighbours,
// one of them (slot 5, (39, -92)) without a valid tile.
struct SlotDef {
  int slot, north, west;
  bool valid;
};
const SlotDef kSlots[] = {{0, 41, -92, true}, {2, 41, -94, true}, {4, 43, -92, true},
                          {5, 39, -92, false}, {7, 41, -90, true}};

void FillRing(DATA_TILE* ring, int frame) {
  memset(ring, 0, sizeof(DATA_TILE) * SATWX_RING_TILES);
  for (const SlotDef& s : kSlots) FillSlot(ring, s.slot, s.north, s.west, s.valid, frame);
}

// Which scenario tile holds a point, as the reference sees it.
bool Held(double lat, double lon) {
  for (const SlotDef& s : kSlots) {
    if (s.valid && s.west <= lon && lon < s.west + 2 && s.north - 2 < lat && lat <= s.north) return true;
  }
  return false;
}

S32 Px(double metres, S32 scale) { return (S32)floor(metres * scale / 1048576.0 + 0.5); }

// The reference: per pixel, the counts of each type and the icon flags.
struct Expected {
  DATA_DETAIL d[128][128];
  bool any = false;
};

std::unique_ptr<Expected> Reference(POINT ul, POINT lr, S32 scale, SATWX_DATA_SELECTION sel, int frame,
                                    const std::vector<int>& onlySlots = {}) {
  auto e = std::make_unique<Expected>();
  memset(e->d, 0, sizeof e->d);
  for (auto& col : e->d)
    for (auto& p : col) p.au8Weather[7] = 1;
  POSITION a{}, b{};
  (void)nv_MeterToDegr(&ul, &a);
  (void)nv_MeterToDegr(&lr, &b);
  if (a.lat == b.lat) b.lat -= 1 / 16.0;
  if (a.lon == b.lon) b.lon += 1 / 16.0;
  const double L = ((1048576 / scale) + 1) * 128.0;
  for (int ci = 0; a.lon + ci / 16.0 < b.lon; ++ci) {
    for (int ri = 0; a.lat - ri / 16.0 > b.lat; ++ri) {
      const double lat = a.lat - ri / 16.0, lon = a.lon + ci / 16.0;
      bool held = Held(lat, lon);
      if (!onlySlots.empty()) {
        held = false;
        for (const SlotDef& s : kSlots) {
          for (int k : onlySlots) {
            if (k == s.slot && s.valid && s.west <= lon && lon < s.west + 2 && s.north - 2 < lat && lat <= s.north)
              held = true;
          }
        }
      }
      if (!held) continue;
      e->any = true;
      const WEATHER_DATA w = Cell((int)ceil(lat * 16), (int)floor(lon * 16), frame);
      POINT nw{}, se{};
      const POSITION p{lat, lon}, q{lat - 1 / 16.0, lon + 1 / 16.0};
      (void)nv_DegrToMeter(&p, &nw);
      (void)nv_DegrToMeter(&q, &se);
      const S32 x0 = Px(nw.x - ul.x, scale), y0 = 127 + Px(nw.y - ul.y, scale);
      double ex = se.x - ul.x;
      if (ex < 0 || ex > L) ex = L;
      const S32 x1 = Px(ex, scale), y1 = 127 + Px(-std::min(fabs((double)(se.y - ul.y)), L), scale);
      const int raw = (w.u16CurrentData >> 8) & 15;
      const int type = sel == SATWX_CURRENT_DATA ? (raw == 15 ? 7 : raw) : (w.u16AdvisoryData >> 2) & 3;
      for (int x = 0; x < 128; ++x) {
        for (int y = 0; y < 128; ++y) {
          if (x0 <= x && x < x1 && y1 < y && y <= y0) ++e->d[x][y].au8Weather[type];
        }
      }
      const S32 cx = x0 + (x1 - x0) / 2, cy = y0 - (y0 - y1) / 2;
      if (cx < 0 || cx > 127 || cy < 0 || cy > 127) continue;
      DATA_DETAIL& d = e->d[cx][cy];
      if (sel == SATWX_CURRENT_DATA) {
        d.bLightning |= (w.u16CurrentData & SATWX_CUR_LIGHTNING) != 0;
        d.bHail |= (w.u16CurrentData & SATWX_CUR_HAIL) != 0;
        d.bShearNow |= (w.u16CurrentData & SATWX_CUR_SHEAR_NOW) != 0;
        d.u8Wind = std::max<U8>(d.u8Wind, w.u16AdvisoryData & 3);
      } else {
        d.bStorm |= (w.u16AdvisoryData & SATWX_ADV_STORM) != 0;
      }
    }
  }
  return e;
}

// The view task's stand-in: takes each tile response, copies the screen
// tile and acknowledges.
class ViewStandIn {
 public:
  ViewStandIn() {
    m_thread = std::thread([this] {
      while (!m_stop.load()) {
        void* p = L_MBOX_ReceiveWaitTicks(M_SATWX, 20);
        if (p == nullptr) continue;
        const auto* g = static_cast<const GENERIC_MESSAGE*>(p);
        if (g->Cmd == CMD_ID_SATWX_OVERLAY_TILE_RESPONSE) {
          auto shot = std::make_unique<SCREEN_TILE>(*T_SATWX_DATA_pScreenTile());
          responses.push_back(*static_cast<const MSG_SATWX_OVERLAY_TILE_RESPONSE*>(p));
          tiles.push_back(std::move(shot));
          H_MEMORY_vDumpMail(p);  // the acknowledgement
        } else {
          if (g->Cmd == CMD_ID_SATWX_OVERLAY_NEW_DATA)
            newData.push_back((int)static_cast<const MSG_SATWX_OVERLAY_NEW_DATA*>(p)->u32DataIdx);
          if (g->Cmd == CMD_ID_SATWX_INFO_MENU) marked = true;
          H_MEMORY_vFree(p);
        }
      }
    });
  }
  ~ViewStandIn() {
    m_stop = true;
    m_thread.join();
  }
  std::vector<MSG_SATWX_OVERLAY_TILE_RESPONSE> responses;
  std::vector<std::unique_ptr<SCREEN_TILE>> tiles;
  std::vector<int> newData;
  std::atomic<bool> marked{false};

 private:
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

POINT MM(double lat, double lon) {
  const POSITION p{lat, lon};
  POINT m{};
  (void)nv_DegrToMeter(&p, &m);
  return m;
}

// A tile of 128 pixels whose north-west corner is at (lat, lon).
void TileAt(double lat, double lon, S32 scale, POINT* ul, POINT* lr) {
  *ul = MM(lat, lon);
  const S32 side = (S32)(128.0 * 1048576.0 / scale);
  *lr = POINT{ul->x + side, ul->y - side};
}

// The reference's flags thinned as the Part says: in scan order, each flag
// still set clears the same flag in the columns x to x + width and the rows
// y - height to y + height, except its own pixel.
void Thin(Expected* e) {
  struct Kind {
    BOOLEAN DATA_DETAIL::*flag;
    int w, h;
  };
  const Kind kinds[] = {{&DATA_DETAIL::bLightning, 16, 18}, {&DATA_DETAIL::bHail, 16, 15},
                        {&DATA_DETAIL::bShearNow, 16, 15}, {&DATA_DETAIL::bStorm, 16, 15}};
  for (int x = 0; x < 128; ++x) {
    for (int y = 0; y < 128; ++y) {
      for (const Kind& k : kinds) {
        if (!(e->d[x][y].*k.flag)) continue;
        for (int i = 0; i <= k.w; ++i) {
          for (int j = -k.h; j <= k.h; ++j) {
            if ((i != 0 || j != 0) && x + i < 128 && y + j >= 0 && y + j < 128) e->d[x + i][y + j].*k.flag = FALSE;
          }
        }
      }
      if (e->d[x][y].u8Wind == 0) continue;
      for (int i = 0; i <= 34; ++i) {
        for (int j = -34; j <= 34; ++j) {
          if ((i != 0 || j != 0) && x + i < 128 && y + j >= 0 && y + j < 128) e->d[x + i][y + j].u8Wind = 0;
        }
      }
    }
  }
}

class OverlayTiles : public ::testing::Test {
 protected:
  void SetUp() override {
    TEST_vDrainAccessoryMail(M_SATWX);
    T_SATWX_DATA_vMeasureIcons();
    T_SATWX_DATA_vSetDataResolution(16);
    FillRing(T_SATWX_DATA_pRing(), 3);
    for (int f = 0; f < 3; ++f) FillRing(T_SATWX_DATA_pLoopFrame((U32)f), f);
  }
};

TEST_F(OverlayTiles, CountsAndFlagsMatchTheReference) {
  struct {
    const char* name;
    double lat, lon;
    S32 scale;
    SATWX_DATA_SELECTION sel;
    U32 source;
    bool answered;
  } const cases[] = {
      {"inside slot 0", 40.7, -91.6, 3000, SATWX_CURRENT_DATA, 3, true},
      {"across slot borders, part uncovered", 41.2, -92.3, 1000, SATWX_CURRENT_DATA, 3, true},
      {"straddling slot 2's west edge", 40.5, -94.4, 2000, SATWX_CURRENT_DATA, 3, true},
      {"over a slot without data", 38.6, -91.0, 3000, SATWX_CURRENT_DATA, 3, false},
      {"forecast", 41.2, -92.3, 1000, SATWX_FORECAST_DATA, 3, true},
      {"loop frame 0", 40.7, -91.6, 3000, SATWX_CURRENT_DATA, 0, true},
      {"loop frame 1", 41.2, -92.3, 1000, SATWX_FORECAST_DATA, 1, true},
      {"loop frame 2", 41.2, -92.3, 1500, SATWX_CURRENT_DATA, 2, true},
      {"a cell wider than the tile", 40.7, -91.6, 60000, SATWX_CURRENT_DATA, 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    POINT ul{}, lr{};
    TileAt(c.lat, c.lon, c.scale, &ul, &lr);
    std::unique_ptr<Expected> e;
    {
      ViewStandIn view;
      T_SATWX_DATA_vProcessOverlayTileData(ul, lr, c.scale, 9, c.sel, 16, c.source, SATWX_ALL_SLOTS);
      e = Reference(ul, lr, c.scale, c.sel, c.source < 3 ? (int)c.source : 3);
      Thin(e.get());
      EXPECT_EQ(c.answered, e->any);
      if (!c.answered) {
        EXPECT_TRUE(view.responses.empty());
        continue;
      }
      // Let the stand-in take the answer before it is read.
      ASSERT_EQ(1u, view.responses.size());
      const MSG_SATWX_OVERLAY_TILE_RESPONSE& r = view.responses[0];
      EXPECT_EQ(9, r.u8TileIdx);
      EXPECT_EQ(c.source, r.u32DataSource);
      EXPECT_EQ(c.sel, r.eSelection);
      EXPECT_EQ(16, r.u8Resolution);
      const SCREEN_TILE& t = *view.tiles[0];
      EXPECT_TRUE(t.header.bValid);
      EXPECT_EQ(ul.x, t.header.ptULMM.x);
      EXPECT_EQ(ul.y, t.header.ptULMM.y);
      EXPECT_EQ(lr.x, t.header.ptLRMM.x);
      EXPECT_EQ(lr.y, t.header.ptLRMM.y);
      const int n = c.sel == SATWX_CURRENT_DATA ? SATWX_CURRENT_TYPES : SATWX_FORECAST_TYPES;
      int wrong = 0;
      for (int x = 0; x < 128 && wrong < 5; ++x) {
        for (int y = 0; y < 128 && wrong < 5; ++y) {
          if (memcmp(e->d[x][y].au8Weather, t.aDetail[x][y].au8Weather, n) != 0) {
            ++wrong;
            ADD_FAILURE() << "counts of pixel " << x << "," << y;
          }
          const DATA_DETAIL &a = e->d[x][y], &b = t.aDetail[x][y];
          if (a.bLightning != !!b.bLightning || a.bHail != !!b.bHail || a.bShearNow != !!b.bShearNow ||
              a.bStorm != !!b.bStorm || a.u8Wind != b.u8Wind) {
            ++wrong;
            ADD_FAILURE() << "flags of pixel " << x << "," << y;
          }
        }
      }
    }
  }
}

// Two lightning cells three pixels apart in one column with an icon 6 high
// keep the lower one; thinning reaches east, never west, and keeps the
// pixel's own flag.
TEST(IconThinning, NeighbourhoodOfOnePixel) {
  struct {
    const char* name;
    int x, y, w, h;
    std::vector<std::pair<int, int>> set, kept;
  } const cases[] = {
      {"lower of two in a column", 10, 10, 4, 6, {{10, 10}, {10, 13}}, {{10, 10}}},
      {"east within the width", 10, 10, 4, 6, {{10, 10}, {14, 4}, {15, 10}}, {{10, 10}, {15, 10}}},
      {"west is not touched", 10, 10, 4, 6, {{10, 10}, {9, 10}, {10, 17}}, {{9, 10}, {10, 10}, {10, 17}}},
      {"at the tile's corner", 127, 0, 4, 6, {{127, 0}, {127, 6}}, {{127, 0}}},
      {"size 0 touches only nothing", 5, 5, 0, 0, {{5, 5}, {6, 5}}, {{5, 5}, {6, 5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    T_SATWX_DATA_vClearScreenTile();
    SCREEN_TILE* t = T_SATWX_DATA_pScreenTile();
    for (auto [x, y] : c.set) t->aDetail[x][y].bLightning = TRUE;
    T_SATWX_DATA_vPostProcessIcons(c.x, c.y, (U8)c.h, (U8)c.w, SWX_ICON_TYPE_LIGHTNING);
    std::vector<std::pair<int, int>> kept;
    for (int x = 0; x < 128; ++x)
      for (int y = 0; y < 128; ++y)
        if (t->aDetail[x][y].bLightning) kept.push_back({x, y});
    EXPECT_EQ(c.kept, kept);
  }
}

// The requests through the data task's mailbox: 103 announces the source's
// valid slots among 0 to 8 and answers every overlay tile with data; 102
// draws from its one slot; a request without a scale is ignored.
// The chart's scale as the data task hears of it.
void Scale(S32 s32PixelsPerMM) {
  auto* n = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA)));
  n->Header.Cmd = CMD_ID_NEW_DATA;
  n->FourCharId = FCID("IWPM");
  n->dbValue.s32Val = s32PixelsPerMM;
  T_SATWX_DATA_vHandleMessage(n);
}

// A request 103 of three tiles, numbered 20 to 22.
void Request103(U32 source, S32 scale, const POINT* ul, const POINT* lr) {
  auto* m = static_cast<MSG_SATWX_OVERLAY_DATA_REQUEST*>(H_MEMORY_pvCalloc(1, sizeof(MSG_SATWX_OVERLAY_DATA_REQUEST)));
  m->header.Cmd = CMD_ID_SATWX_OVERLAY_DATA_REQUEST;
  m->u32DataSource = source;
  m->u8NumberOfTiles = 3;
  m->s32PixelsPerMM = scale;
  for (int j = 0; j < 3; ++j) {
    m->ptULMM[j] = ul[j];
    m->ptLRMM[j] = lr[j];
    m->aTileIdx[j] = (U8)(20 + j);
  }
  T_SATWX_DATA_vHandleMessage(m);
}

// Waits until the stand-in has taken everything sent to it so far.
void Settle(ViewStandIn& view) {
  // Every answer was acknowledged before the request's handling ended;
  // the announcements went without waiting: let the stand-in take them.
  while (void* p = L_MBOX_ReceiveWaitTicks(M_SATWX_DATA, 1)) T_SATWX_DATA_vHandleMessage(p);
  // A marker behind them: once the stand-in has it, it has them all.
  view.marked = false;
  auto* marker = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvCalloc(1, sizeof(GENERIC_MESSAGE)));
  marker->Cmd = CMD_ID_SATWX_INFO_MENU;
  ASSERT_EQ(lsSUCCESS, L_MBOX_Send(M_SATWX, marker, P_NORMAL, 0));
  for (int k = 0; k < 2000 && !view.marked.load(); ++k) L_CLOCK_Sleep(5);
}

std::vector<std::pair<U32, int>> Answered(ViewStandIn& view) {
  std::vector<std::pair<U32, int>> answered;
  for (const auto& r : view.responses) answered.emplace_back(r.u32DataSource, r.u8TileIdx);
  view.responses.clear();
  view.tiles.clear();
  return answered;
}

TEST_F(OverlayTiles, RequestsThroughTheMailbox) {
  Scale(3000);
  struct {
    const char* name;
    CMD_ID cmd;
    U32 source, slot;
    S32 scale;
    std::vector<int> newData;
    std::vector<int> answered;  // tile indexes
  } const cases[] = {
      {"103 from the ring", CMD_ID_SATWX_OVERLAY_DATA_REQUEST, 3, 0, 3000, {0, 2, 4, 7}, {20, 22}},
      {"103 from loop frame 1", CMD_ID_SATWX_OVERLAY_DATA_REQUEST, 1, 0, 3000, {0, 2, 4}, {20}},
      {"103 without a scale", CMD_ID_SATWX_OVERLAY_DATA_REQUEST, 3, 0, 0, {0, 2, 4, 7}, {}},
      {"102 of slot 0", CMD_ID_SATWX_OVERLAY_NEW_DATA_REQUEST, 3, 0, 3000, {}, {20}},
      {"102 of slot 7", CMD_ID_SATWX_OVERLAY_NEW_DATA_REQUEST, 3, 7, 3000, {}, {22}},
      {"102 of a slot past the ring", CMD_ID_SATWX_OVERLAY_NEW_DATA_REQUEST, 3, 200, 3000, {}, {}},
      {"102 with a negative scale", CMD_ID_SATWX_OVERLAY_NEW_DATA_REQUEST, 3, 0, -5, {}, {}},
  };
  // Loop frame 1 lacks slot 7.
  memset(&T_SATWX_DATA_pLoopFrame(1)[7], 0, sizeof(DATA_TILE));
  POINT ul[3], lr[3];
  TileAt(40.7, -91.6, 3000, &ul[0], &lr[0]);    // slot 0
  TileAt(38.6, -91.0, 3000, &ul[1], &lr[1]);    // slot 5, no data
  TileAt(40.7, -89.6, 3000, &ul[2], &lr[2]);    // slot 7
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stand = std::make_unique<ViewStandIn>();
    ViewStandIn& view = *stand;
    if (c.cmd == CMD_ID_SATWX_OVERLAY_DATA_REQUEST) {
      Request103(c.source, c.scale, ul, lr);
    } else {
      auto* m = static_cast<MSG_SATWX_OVERLAY_NEW_DATA_REQUEST*>(
          H_MEMORY_pvCalloc(1, sizeof(MSG_SATWX_OVERLAY_NEW_DATA_REQUEST)));
      m->header.Cmd = c.cmd;
      m->u32DataIdx = c.slot;
      m->u8NumberOfTiles = 3;
      m->s32PixelsPerMM = c.scale;
      for (int j = 0; j < 3; ++j) {
        m->ptULMM[j] = ul[j];
        m->ptLRMM[j] = lr[j];
        m->au8TileIdx[j] = (U8)(20 + j);
      }
      T_SATWX_DATA_vHandleMessage(m);
    }
    Settle(view);
    std::vector<int> answered;
    for (const auto& r : view.responses) {
      answered.push_back(r.u8TileIdx);
      EXPECT_EQ(c.cmd == CMD_ID_SATWX_OVERLAY_DATA_REQUEST ? c.source : 3u, r.u32DataSource);
    }
    EXPECT_EQ(c.answered, answered);
    EXPECT_EQ(c.newData, view.newData);
    stand.reset();
  }
}

// A request that comes before the chart's scale (the view asks when it
// lays its tiles out, before the weather view's first draw publishes the
// scale, and asks no more when the scale equals the one it assumed) is held
// and answered when the scale comes: the last one of each source, once.
TEST_F(OverlayTiles, RequestBeforeTheScaleIsAnsweredWhenItComes) {
  POINT ul[3], lr[3];
  TileAt(40.7, -91.6, 3000, &ul[0], &lr[0]);  // slot 0
  TileAt(38.6, -91.0, 3000, &ul[1], &lr[1]);  // slot 5, no data
  TileAt(40.7, -89.6, 3000, &ul[2], &lr[2]);  // slot 7
  using Answers = std::vector<std::pair<U32, int>>;
  auto stand = std::make_unique<ViewStandIn>();
  ViewStandIn& view = *stand;
  Scale(0);
  Request103(3, 3000, ul, lr);
  Request103(3, 3000, ul, lr);
  Request103(1, 3000, ul, lr);
  Settle(view);
  EXPECT_EQ(Answers{}, Answered(view));
  EXPECT_TRUE(view.newData.empty());
  Scale(3000);
  Settle(view);
  EXPECT_EQ((Answers{{1, 20}, {1, 22}, {3, 20}, {3, 22}}), Answered(view));
  EXPECT_EQ((std::vector<int>{0, 2, 4, 7, 0, 2, 4, 7}), view.newData);
  // Answered once: a later scale answers nothing more.
  view.newData.clear();
  Scale(4000);
  Settle(view);
  EXPECT_EQ(Answers{}, Answered(view));
  // Held requests go when the task starts again.
  Scale(0);
  Request103(3, 3000, ul, lr);
  T_SATWX_DATA_vDropHeldRequests();
  Scale(3000);
  Settle(view);
  EXPECT_EQ(Answers{}, Answered(view));
  stand.reset();
}

}  // namespace
