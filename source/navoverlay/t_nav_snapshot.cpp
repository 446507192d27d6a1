// Snapshot previews on the chart: the thumbnail of the snapshot taken where
// the cursor waypoint lies, in a framed box beside the waypoint (layer 209,
// placed from the chart pass's copy of its pane), and the whole snapshot
// over the screen (layer 298) from the "View Snapshot" action until it is
// closed.
#include <atomic>
#include <cstring>
#include <mutex>

#include "source/common/mmc_types.h"
#include "source/lsvc/lsvc.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_bmp.h"
#include "source/graphics/g_box.h"
#include "source/graphics/h_display.h"
#include "source/graphics/t_view_review.h"
#include "source/graphics/u_view.h"
#include "source/nav/t_nav_cursor_wp.h"
#include "source/navoverlay/t_nav_overlay_priv.h"

using namespace navov;

namespace {

// Half the width of the cursor waypoint's mark: the box keeps clear of it.
constexpr S32 CURSOR_MARK_HALF = 19;
constexpr S32 BOX_HALF = 107, BOX_W = 214, BOX_H = 164;

// The chart pane of the last overlay pass (view task only).
NAV_VIEW_INFO s_SnapshotNVI;

// The full image: its bitmap, shown while s_bSnapshotPreviewImage is TRUE;
// s_u32ImageDone becomes non-zero once the card task is done loading it.
std::mutex s_imageLock;
BITMAP* s_pSnapshotPreviewImage = nullptr;
std::atomic<BOOLEAN> s_bSnapshotPreviewImage{FALSE};
std::atomic<U32> s_u32ImageDone{0};
// How long a close waits for a load still running (steps of 10 ms).
constexpr U32 LOAD_WAIT_STEPS = 500;

void vFreeImage(BITMAP* b) {
  if (b == nullptr) return;
  H_DISPLAY_vFreeDisplayBuffer(static_cast<U32*>(b->pBuffer));
  G_BUFFERS_vFreeFullScreenBitmapHeader(b);
}

// Gives the image's page back once the card task no longer writes into it;
// a load that never ends keeps its page rather than have it written after
// it was given away. Caller holds s_imageLock.
void vReleaseImage(void) {
  if (s_pSnapshotPreviewImage == nullptr) return;
  for (U32 i = 0; i < LOAD_WAIT_STEPS && s_u32ImageDone.load() == 0; ++i) L_CLOCK_Sleep(10);
  if (s_u32ImageDone.load() != 0) vFreeImage(s_pSnapshotPreviewImage);
  else log_me("NAV: snapshot image still loading after 5 s; its page is kept");
  s_pSnapshotPreviewImage = nullptr;
}

}  // namespace

// ------------------------------------------------------------ thumbnail
void T_NAV_vDrawPreviewThumbnail(BITMAP* pBitmap, const WINDOW_SPECIFICATION*) {
  if (pBitmap == nullptr) return;
  L_MUTEX_LockWait(RES_NAV_DATA);
  const THUMBNAIL_HEADER_TYPE* t = s_pSnapshotThumbnailPreview;
  if (t == nullptr || t->snapshot == nullptr || s_SnapshotNVI.nPixelsPerMMM <= 0) {
    L_MUTEX_Unlock(RES_NAV_DATA);
    return;
  }
  const S32 r = CURSOR_MARK_HALF;
  POINT w = ptRelative(&s_SnapshotNVI, t->snapshot->Header.Image_Waypoint.pt);
  U_NAV_vConvertMMToPixel(&w, &s_SnapshotNVI.RotContext, &s_SnapshotNVI.CenterOffset, s_SnapshotNVI.nPixelsPerMMM);
  S32 c = w.x, b = 0;
  POINT from{};
  if (U_VIEW_eCurrentView() == CHART_PLUS_SI_VIEW_PRIORITY) {
    // Beside the waypoint, to its right.
    c = w.x + r + BOX_HALF;
    b = w.y - 82;
    from = POINT{w.x + r + 1, w.y};
  } else {
    // Below the waypoint, kept inside the right edge.
    if (w.x + BOX_HALF > pBitmap->s32ClipRight) c = pBitmap->s32ClipRight - BOX_HALF;
    b = w.y - r - BOX_H;
    from = POINT{w.x, w.y - r + 1};
  }
  G_BOX_vDrawFilled(pBitmap, colEntry(128), POINT{c - BOX_HALF, b}, BOX_W, BOX_H);
  G_BOX_vDrawFilled(pBitmap, colEntry(131), POINT{c - BOX_HALF + 1, b + 1}, BOX_W - 2, BOX_H - 2);
  G_BOX_vDrawFilled(pBitmap, colEntry(128), POINT{c - BOX_HALF + 6, b + 6}, BOX_W - 12, BOX_H - 12);
  // The file holds the picture's bottom row first: row k is k rows above
  // the image's lower edge. Pixels beyond the bitmap are left out.
  const U16* row = t->snapshot->ImageData;
  const S32 x0 = c - BOX_HALF + 7, y0 = b + 7;
  for (S32 k = 0; k < (S32)THUMBNAIL_HEIGHT; ++k, row += THUMBNAIL_WIDTH)
    for (S32 i = 0; i < (S32)THUMBNAIL_WIDTH; ++i) G_PIXEL_vPut(pBitmap, x0 + i, y0 + k, row[i]);
  L_MUTEX_Unlock(RES_NAV_DATA);

  // The connector from the box to the waypoint, drawn into this layer's
  // bitmap within its clip.
  GR_CONTEXT gc{};
  gr_InitGC(&gc, (SINT)pBitmap->__u32PixelWidthOfBuffer, pBitmap->pixels_high_full_screen,
            reinterpret_cast<VSCREENPTR>(pBitmap->pBuffer));
  gc.pixdim.pw = pBitmap->pixels_wide;
  gr_SetClipArea(&gc, pBitmap->s32ClipLeft, pBitmap->s32ClipBottom, pBitmap->s32ClipRight - pBitmap->s32ClipLeft + 1,
                 pBitmap->s32ClipTop - pBitmap->s32ClipBottom + 1);
  gr_SetPatternStatus(&gc, 0);
  vTool(&gc, BRUSH, 2);
  vSetRaw(&gc, colEntry(131));
  vPenMove(&gc, from.x, from.y);
  vPenLine(&gc, w.x, w.y);
  vTool(&gc, STD_PEN, 1);
}

namespace navov {

// The chart pass hands its pane over to the thumbnail layer and registers
// that layer once the cursor has come to a snapshot waypoint.
void vSnapshotHandOver(NAV_VIEW_INFO* p) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  if (s_pSnapshotThumbnailPreview != nullptr) {
    s_SnapshotNVI.RotContext = p->RotContext;
    s_SnapshotNVI.CenterOffset = p->CenterOffset;
    s_SnapshotNVI.ptCenterMM = p->ptCenterMM;
    s_SnapshotNVI.nPixelsPerMMM = p->nPixelsPerMMM;
    s_SnapshotNVI.GrContext = p->GrContext;
    if (s_bRegisterThumbnailLayer) {
      s_bRegisterThumbnailLayer = FALSE;
      (void)U_VIEW_bRegisterLayer(&T_NAV_vDrawPreviewThumbnail, SNAPSHOT_THUMBNAIL_LAYER, U_VIEW_eCurrentView(), 0, 0,
                                  TRUE, nullptr, nullptr, nullptr);
    }
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
}

}  // namespace navov

// ------------------------------------------------------------ the full image
void T_NAV_vRenderViewSnapshot(BITMAP* pBitmap, const WINDOW_SPECIFICATION*) {
  if (pBitmap == nullptr) return;
  {
    std::lock_guard<std::mutex> g(s_imageLock);
    const BITMAP* image = s_pSnapshotPreviewImage;
    if (image != nullptr) G_BMP_vCopyRegion(image, pBitmap, 0, 0, 800);
  }
  T_VIEW_vDrawSnapshotPreviewBorder(pBitmap);
}

void NAVOVERLAY_vUnRegisterSnapshotPreviewLayer(void) {
  std::lock_guard<std::mutex> g(s_imageLock);
  if (!s_bSnapshotPreviewImage.load()) return;
  (void)U_VIEW_bUnRegisterLayer(SNAPSHOT_PREVIEW_LAYER);
  s_bSnapshotPreviewImage.store(FALSE);
  vReleaseImage();
}

BOOLEAN NAVOVERLAY_bIsSnapshotPreviewShown(void) { return s_bSnapshotPreviewImage.load(); }

void NAVOVERLAY_vViewSnapshot(void) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  const THUMBNAIL_HEADER_TYPE* t = s_pSnapshotThumbnailPreview;
  char name[THUMBNAIL_NAME_SIZE] = {};
  const bool bOpen = t != nullptr && !t->bWrongSizeThumbnail;
  if (bOpen) std::memcpy(name, t->sName, sizeof name - 1);
  L_MUTEX_Unlock(RES_NAV_DATA);
  if (!bOpen) {
    (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  // A full image already shown is closed first: its page is not lost.
  NAVOVERLAY_vUnRegisterSnapshotPreviewLayer();
  std::lock_guard<std::mutex> g(s_imageLock);
  if (!T_VIEW_bRequestSnapshotImage(&s_pSnapshotPreviewImage, name, SEMA_NONE, &s_u32ImageDone) ||
      s_pSnapshotPreviewImage == nullptr) {
    // Nothing was sent: a page taken for it goes back at once.
    vFreeImage(s_pSnapshotPreviewImage);
    s_pSnapshotPreviewImage = nullptr;
    log_me("NAV: snapshot %s cannot be shown", name);
    (void)L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  s_bSnapshotPreviewImage.store(TRUE);
  (void)U_VIEW_bRegisterLayer(&T_NAV_vRenderViewSnapshot, SNAPSHOT_PREVIEW_LAYER, U_VIEW_eCurrentView(), 0, 0, TRUE,
                              nullptr, nullptr, nullptr);
  (void)L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}
