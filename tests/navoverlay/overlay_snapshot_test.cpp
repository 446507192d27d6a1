// Threading test: the full snapshot is loaded by a stand-in card task on a
// thread of its own while the test opens, draws and closes it.
//
// Snapshot previews on the chart: the thumbnail of the cursor waypoint's
// snapshot beside the waypoint (tests/golden/navoverlay/snapshot_*.png),
// placed from the chart pass's pane, and the full image opened, drawn and
// closed with the display pages it takes.
#include <atomic>
#include <cstring>
#include <thread>

#include "source/common/mmc_types.h"
#include "source/graphics/dd_lcd.h"
#include "source/graphics/graphics_upcalls.h"
#include "source/graphics/h_display.h"
#include "source/nav/nav_upcalls.h"
#include "source/nav/t_nav_cursor_wp.h"
#include "source/platform/host/host_png.h"
#include "source/startup/t_mmc_png.h"
#include "tests/navoverlay/overlay_rig.h"
#include "tests/support/wait_for.h"

namespace {

constexpr COLOR kSky = 0x867F, kSeaDark = 0x0010, kMark = 0xF800;
// The snapshot's picture on the card, and its colour at the middle.
constexpr const char* kPicture = "/mnt/mmc0/SNAPSHOT/S00001.PNG";
constexpr COLOR kPictureMiddle = 0x07E0;

// A stand-in for the card task: its picture loads, on a thread of its own.
std::atomic<bool> g_cardRun{false};
std::atomic<int> g_loads{0};  // messages the stand-in has finished with
std::thread g_card;
void vCardTask() {
  while (g_cardRun.load()) {
    void* m = L_MBOX_ReceiveWaitTicks(M_MMC, 20);
    if (m == nullptr) continue;
    (void)T_MMC_bHandlePictureMessage(static_cast<GENERIC_MESSAGE*>(m));
    H_MEMORY_vDumpMail(m);
    g_loads.fetch_add(1);
  }
}

int FreePages() {
  std::vector<U32*> pages;
  for (U32* p = H_DISPLAY_pu32GetDisplayBuffer(); p != nullptr; p = H_DISPLAY_pu32GetDisplayBuffer()) pages.push_back(p);
  for (U32* p : pages) H_DISPLAY_vFreeDisplayBuffer(p);
  return (int)pages.size();
}

bool Signalled(SEMA s) { return L_SEMA_WaitTicks(s, 0) == lsSUCCESS; }
void Drain() {
  while (Signalled(SEMA_KEYCLICK_GOOD) || Signalled(SEMA_KEYCLICK_BAD)) {
  }
}

class OverlaySnapshot : public OverlayRig {
 protected:
  static void SetUpTestSuite() {
    OverlayRig::SetUpTestSuite();
    const std::string screen = PLATFORM_sResolvePath("/screen");
    std::filesystem::create_directories(screen);
    setenv("TESSIX_SCREEN_DIR", screen.c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    H_DISPLAY_vInitScreen(M_DISPLAY);
    ASSERT_EQ(L_MBOX_DefineSema(M_MMC, SEMA_MBOX_MMC), lsSUCCESS);
    g_cardRun.store(true);
    g_card = std::thread(vCardTask);
    // The snapshot's picture: green, with a red band along its top.
    std::vector<U16> px((size_t)800 * 600, kPictureMiddle);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 800; ++x) px[(size_t)y * 800 + x] = kMark;
    const std::string path = PLATFORM_sResolvePath(kPicture);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(HOST_bWritePng565(path.c_str(), px.data(), 800, 600, 800));
  }
  static void TearDownTestSuite() {
    g_cardRun.store(false);
    if (g_card.joinable()) g_card.join();
  }
  void SetUp() override {
    OverlayRig::SetUp();
    SetU("TMMC", (U32)M_MMC);
    std::memset(&m_data, 0, sizeof m_data);
    m_header = THUMBNAIL_HEADER_TYPE{};
    m_header.eType = THUMBNAIL_IMAGE_TYPE;
    std::snprintf(m_header.sName, sizeof m_header.sName, "%s", "/mnt/mmc0/SNAPSHOT/S00001.THB");
    m_header.snapshot = &m_data;
    // The file's rows run from the picture's bottom up: sea below, sky
    // above, a red mark at the top-left corner.
    for (int k = 0; k < THUMBNAIL_HEIGHT; ++k)
      for (int i = 0; i < THUMBNAIL_WIDTH; ++i)
        m_data.ImageData[k * THUMBNAIL_WIDTH + i] =
            k >= THUMBNAIL_HEIGHT - 15 && i < 30 ? kMark : (k < 60 ? kSeaDark : kSky);
    Drain();
  }
  void TearDown() override {
    NAVOVERLAY_vUnRegisterSnapshotPreviewLayer();
    L_MUTEX_LockWait(RES_NAV_DATA);
    s_pSnapshotThumbnailPreview = nullptr;
    s_bRegisterThumbnailLayer = FALSE;
    L_MUTEX_Unlock(RES_NAV_DATA);
    OverlayRig::TearDown();
  }

 public:
  // The snapshot waypoint at the cursor, its thumbnail up.
  void AtCursor(POINT mm) {
    const U16 id = AddWaypoint("S00001", mm, 29);
    m_data.Header.Image_Waypoint = *T_NAV_TWR_pGetWaypoint(id);
    SetU("ICWP", id);
    L_MUTEX_LockWait(RES_NAV_DATA);
    s_pSnapshotThumbnailPreview = &m_header;
    s_bRegisterThumbnailLayer = TRUE;
    L_MUTEX_Unlock(RES_NAV_DATA);
  }
  // A chart pass (which hands its pane over), then the thumbnail layer.
  void Draw(Canvas& c) {
    NAV_VIEW_INFO nvi = Pane(c, 12);
    NAVOVERLAY_vDrawChartOverlay(&nvi, TRUE, FALSE);
    T_NAV_vDrawPreviewThumbnail(c.bmp(), nullptr);
  }

  THUMBNAIL_DATA_FILE m_data;
  THUMBNAIL_HEADER_TYPE m_header;
};

// Near the right edge the box ends at the clip edge; the connector still
// reaches the waypoint. The picture stands upright (its red mark top left).
TEST_F(OverlaySnapshot, ThumbnailNearTheRightEdge) {
  AtCursor(At(340, 200));
  Canvas c(800, 600, kSea);
  Draw(c);
  EXPECT_FALSE(s_bRegisterThumbnailLayer) << "the pass takes the registration on";
  Golden(c, "snapshot_thumbnail_edge");
  // The waypoint at (740, 500): the box hangs below it, 214 wide, centred
  // 107 columns left of the clip edge (799).
  const int right = 798, bottom = 500 - 19 - 164;
  EXPECT_EQ(c.at(right, bottom + 80), gCOLOR_pcolColorTable[128]);
  EXPECT_EQ(c.at(right - 213, bottom + 80), gCOLOR_pcolColorTable[128]);
  const int x0 = right - 213 + 7, y0 = bottom + 7;
  EXPECT_EQ(c.at(x0 + 5, y0 + 145), kMark);
  EXPECT_EQ(c.at(x0 + 100, y0 + 10), kSeaDark);
  EXPECT_EQ(c.at(x0 + 100, y0 + 140), kSky);
  // The connector: from the box's top to the waypoint.
  EXPECT_EQ(c.at(740, 500 - 19 + 2), gCOLOR_pcolColorTable[131]);
}

// In the chart and sonar split view the box stands to the right of the
// waypoint, centred on its row.
TEST_F(OverlaySnapshot, ThumbnailBesideTheWaypoint) {
  SetU("CVEW", CHART_PLUS_SI_VIEW_PRIORITY);
  AtCursor(At(-300, 0));
  Canvas c(800, 600, kSea);
  Draw(c);
  Golden(c, "snapshot_thumbnail_beside");
  const int left = 100 + 19 + 107 - 107, bottom = 300 - 82;
  EXPECT_EQ(c.at(left, bottom + 10), gCOLOR_pcolColorTable[128]);
  EXPECT_EQ(c.at(left - 1, bottom + 10), kSea);
}

// A box partly beyond the bitmap draws only what lies on it.
TEST_F(OverlaySnapshot, ThumbnailCutByTheBitmap) {
  AtCursor(At(0, -200));
  Canvas c(800, 600, kSea);
  Draw(c);
  // The waypoint at (400, 100): the box's lower edge at -83, so the
  // bottom row shows the picture's row 76, in the sky.
  EXPECT_EQ(c.at(400, 0), kSky);
}

// Opening and closing the full image: which click, whether it shows, and
// that every display page comes back.
TEST_F(OverlaySnapshot, FullImage) {
  const int pages = FreePages();
  ASSERT_EQ(pages, DD_LCD_PAGES);
  struct Case {
    const char* what;
    void (*setup)(OverlaySnapshot*);
    bool good;
  };
  const Case refused[] = {
      {"no snapshot at the cursor", [](OverlaySnapshot*) {}, false},
      {"a thumbnail of the wrong size",
       [](OverlaySnapshot* t) {
         t->AtCursor(At(0, 0));
         t->m_header.bWrongSizeThumbnail = TRUE;
       },
       false},
      {"no card task",
       [](OverlaySnapshot* t) {
         t->AtCursor(At(0, 0));
         H_DATABASE_vDeleteEntry(FCID("TMMC"));
       },
       false},
  };
  for (const Case& k : refused) {
    TearDown();
    SetUp();
    k.setup(this);
    T_NAV_vViewSnapshot();
    EXPECT_TRUE(Signalled(SEMA_KEYCLICK_BAD)) << k.what;
    EXPECT_FALSE(Signalled(SEMA_KEYCLICK_GOOD)) << k.what;
    EXPECT_FALSE(T_NAV_bIsSnapshotPreviewShown()) << k.what;
    EXPECT_EQ(FreePages(), pages) << k.what;
  }

  TearDown();
  SetUp();
  AtCursor(At(0, 0));
  const int loads = g_loads.load();
  T_NAV_vViewSnapshot();
  EXPECT_TRUE(Signalled(SEMA_KEYCLICK_GOOD));
  ASSERT_TRUE(T_NAV_bIsSnapshotPreviewShown());
  EXPECT_EQ(FreePages(), pages - 1);
  // The layer shows the picture once the card task has loaded it.
  ASSERT_TRUE(WaitFor([&] { return g_loads.load() > loads; }));
  Canvas c(800, 600, kSea);
  T_NAV_vRenderViewSnapshot(c.bmp(), nullptr);
  EXPECT_EQ(c.at(400, 300), kPictureMiddle);
  EXPECT_EQ(c.at(400, 590), kMark);
  // Opened again while shown: the shown image is closed first, its page
  // not lost.
  T_NAV_vViewSnapshot();
  EXPECT_TRUE(Signalled(SEMA_KEYCLICK_GOOD));
  EXPECT_TRUE(T_NAV_bIsSnapshotPreviewShown());
  EXPECT_EQ(FreePages(), pages - 1);
  // Closed (by way of the upward call the view-key and navigation tasks
  // make): every page back; closing again does nothing.
  T_NAV_vUnRegisterSnapshotPreviewLayer();
  EXPECT_FALSE(T_NAV_bIsSnapshotPreviewShown());
  EXPECT_EQ(FreePages(), pages);
  T_NAV_vUnRegisterSnapshotPreviewLayer();
  EXPECT_EQ(FreePages(), pages);
  // Without an image the layer draws its border only.
  Canvas empty(800, 600, kSea);
  T_NAV_vRenderViewSnapshot(empty.bmp(), nullptr);
  EXPECT_EQ(empty.at(400, 300), kSea);
}

}  // namespace
