// The chart image pool, the image memory lent to the chart set-up, the
// per-chart tables and the views' shared helpers.
#include "source/chart/t_chart_image.h"

#include <math.h>
#include <string.h>

#include <atomic>

#include "source/chartengine/ch2_feature.h"
#include "source/chartengine/ch2_record.h"
#include "source/lsvc/l_tables.h"
#include "source/lsvc/lsvc.h"
#include "source/chart/t_chart_view.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_bmp.h"
#include "source/chart/t_chart_text.h"
#include "source/nav/t_nav_alarm.h"
#include "source/platform/platform.h"

namespace {

// One pool holds CHART_IMAGES slots of CHART_IMAGE_SLOT_BYTES each. Bitmaps use the slots from the
// low end. T_CHART_pvMalloc carves memory from the high end downward, and each slot it reaches
// stops being an image.
alignas(16) U8 s_aChartBitmapBuffer[CHART_IMAGES * (size_t)CHART_IMAGE_SLOT_BYTES];
CHART_IMAGE s_aChartImage[CHART_IMAGES];
BITMAP s_aChartBitmap[CHART_IMAGES];
// Number of images that may still be used. Only slots below the malloc position count, so
// T_CHART_pvMalloc lowers it and T_CHART_vResetImageMemory restores it.
S32 s_nChartImageCount = CHART_IMAGES;
// The used list runs from s_pNewest to s_pOldest through pOlder, and back through pNewer. The
// unused list is linked only through pOlder.
CHART_IMAGE* s_pNewest = nullptr;
CHART_IMAGE* s_pOldest = nullptr;
CHART_IMAGE* s_pUnused = nullptr;
// Top of the memory not yet lent; starts at the end of the pool and only moves down until a reset.
U8* s_pbMallocPosition = s_aChartBitmapBuffer + sizeof(s_aChartBitmapBuffer);
bool s_bBitmapsCreated = false;

CHART_TABLES s_Tables;
// Atomic flags, so they can be set and read without taking the image mutex.
std::atomic<bool> s_bChartsAvailable{false};
std::atomic<bool> s_bDropAllImages{false};
std::atomic<bool> s_bChartInPopup{false};
CHART_BITMAP_STATE s_stateMain, s_stateLeft, s_stateSatWx;
// Until the view has drawn a pane, the margins of the whole screen: an
// image can stand for a view only with margins smaller than its own half
// size (half the image would never cover, and every pass drew anew).
CHART_BORDERS s_Borders{G_SCREEN_WIDTH / 2, G_SCREEN_WIDTH / 2, G_SCREEN_HEIGHT / 2, G_SCREEN_HEIGHT / 2};
static_assert(G_SCREEN_WIDTH < CHART_IMAGE_WIDTH && G_SCREEN_HEIGHT < CHART_IMAGE_HEIGHT);
// Last reported GPS state; the nav UI error is set or cleared only when it changes.
GPS_STATE s_GPSState = GPS_STATE_NONE;

// Every lent block is rounded up to this alignment, so each returned pointer keeps it.
constexpr size_t kAlign = alignof(std::max_align_t);

// Holds the chart-image mutex for the scope of the object, so every early return unlocks it.
struct ImageLock {
  ImageLock() { L_MUTEX_LockWait(RES_CHART_IMAGES); }
  ~ImageLock() { L_MUTEX_Unlock(RES_CHART_IMAGES); }
};

// Links the images of the current count into the unused list in index
// order and empties the used list. Mutex 21 held.
void vRelinkUnused(void) {
  for (S32 i = 0; i < s_nChartImageCount; i++) {
    s_aChartImage[i].pOlder = i + 1 < s_nChartImageCount ? &s_aChartImage[i + 1] : nullptr;
    s_aChartImage[i].pNewer = nullptr;
  }
  s_pNewest = s_pOldest = nullptr;
  // With a count of 0 both lists are empty. Images at or above the count stay unreachable until
  // the count grows again.
  s_pUnused = s_nChartImageCount > 0 ? &s_aChartImage[0] : nullptr;
}

// Runs its body once, without the mutex. Each bitmap is built over its own slot of the pool, and
// its image points at it.
void vCreateBitmaps(void) {
  if (s_bBitmapsCreated) return;
  for (S32 i = 0; i < CHART_IMAGES; i++) {
    G_BUFFERS_pCreateBitmap(CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT, &s_aChartBitmap[i],
                            s_aChartBitmapBuffer + (size_t)i * CHART_IMAGE_SLOT_BYTES);
    s_aChartImage[i].pBitmap = &s_aChartBitmap[i];
  }
  s_bBitmapsCreated = true;
}

// The image must be in the used list. At either end, the list head or tail moves to its neighbour.
void vUnlinkUsed(CHART_IMAGE* p) {
  if (p->pNewer != nullptr) p->pNewer->pOlder = p->pOlder; else s_pNewest = p->pOlder;
  if (p->pOlder != nullptr) p->pOlder->pNewer = p->pNewer; else s_pOldest = p->pNewer;
  p->pOlder = p->pNewer = nullptr;
}

// Pushing onto an empty list makes the image both newest and oldest.
void vPushNewest(CHART_IMAGE* p) {
  p->pNewer = nullptr;
  p->pOlder = s_pNewest;
  if (s_pNewest != nullptr) s_pNewest->pNewer = p; else s_pOldest = p;
  s_pNewest = p;
}

// Rotation difference folded into 0..180 degrees.
double dRotationDifference(S32 a, S32 b) {
  // Example: a = 350, b = 10 gives fabs 340, which folds to 360 - 340 = 20.
  double d = fmod(fabs((double)a - (double)b), 360.0);
  return d > 180.0 ? 360.0 - d : d;
}

S32 nMax0(S32 v) { return v > 0 ? v : 0; }

}  // namespace

CHART_TABLES& T_CHART_Tables(void) { return s_Tables; }

BPTABLE* g_pPortPagesTable[CHART_MAX_CHARTS] = {};
BPTABLE* g_pPortPagesTable2[CHART_MAX_CHARTS] = {};

// Clears every CHART_MAX_CHARTS entry, not just the first nNumCharts, and sets each chart's file
// type back to automatic selection.
void T_CHART_vClearTables(void) {
  for (S32 i = 0; i < CHART_MAX_CHARTS; i++) {
    g_pPortPagesTable[i] = nullptr;
    g_pPortPagesTable2[i] = nullptr;
    s_Tables.pResourceContext[i] = nullptr;
    s_Tables.pMapDirectory[i] = nullptr;
    s_Tables.pnBestChartScale[i] = nullptr;
    s_Tables.bChartDeviceIsRemovable[i] = FALSE;
    s_Tables.eChartSelectFileType[i] = CHART_SELECT_AUTO;
  }
  s_Tables.nNumCharts = 0;
}

// Builds the bitmaps on first use. Any index below CHART_IMAGES is returned, even one above the
// current image count.
CHART_IMAGE* T_CHART_pImage(S32 nIndex) {
  vCreateBitmaps();
  return nIndex >= 0 && nIndex < CHART_IMAGES ? &s_aChartImage[nIndex] : nullptr;
}
S32 T_CHART_nChartImageCount(void) { return s_nChartImageCount; }

// Walks the used list from newest to oldest. It keeps the best image whose drawable area covers
// the requested centre, or failing that the one that misses by the least. The found image becomes
// newest, so eviction from the oldest end works as least-recently-used.
CHART_IMAGE* T_CHART_pGetChartImage(const POINT* pCenterMM, S32 nRotation, S32 nScale, POINT* pPointOut,
                                    BOOLEAN* pbCovered, BOOLEAN bChartView, BOOLEAN bHasOffset, const char* pcPath,
                                    U8 u8Transparency, U8 u8Pane) {
  ImageLock lock;
  CHART_IMAGE* pCover = nullptr;
  POINT ptCover{0, 0};
  double dCoverDiff = 0.0;
  CHART_IMAGE* pPartial = nullptr;
  POINT ptPartial{0, 0};
  // A partial image is taken only if its shortfall is below this starting value.
  S32 nBestShortfall = 3584;
  // Copied once, so the whole search uses one set of margins even if T_CHART_vSetBorders runs
  // meanwhile.
  const CHART_BORDERS b = s_Borders;
  for (CHART_IMAGE* p = s_pNewest; p != nullptr; p = p->pOlder) {
    const double dDiff = dRotationDifference(p->nChartRotation, nRotation);
    // Rotation is checked only with an offset, where at most 20 degrees of difference is allowed.
    // Without an offset any rotation matches.
    if (bHasOffset && dDiff > 20.0) continue;
    // A null path matches no image.
    if (pcPath == nullptr || strncmp(p->PathID, pcPath, sizeof(p->PathID)) != 0) continue;
    if ((p->bChartView != FALSE) != (bChartView != FALSE) || p->nChartScale != nScale ||
        p->DepthoraTransparency != u8Transparency || p->Chart_Type != u8Pane)
      continue;
    // Once a cover is found, an older image is looked at only if it is fully rendered and either
    // more suitable or closer in rotation. Images failing that are not considered as partials
    // either.
    if (pCover != nullptr &&
        !(p->bRenderComplete && (p->nSuitability > pCover->nSuitability || dDiff < dCoverDiff)))
      continue;
    POINT rel{0, 0};
    // Converts the requested centre to the image's relative pixels, takes its offset from the
    // image's own centre, and rotates it into the image. The half-size shift then puts the origin
    // at the corner. Example: w = 1024, r.x = -100 gives x = 412.
    T_CHART_vConvertMMtoRelPixel(&p->MapContext, pCenterMM, &rel);
    POINT d{rel.x - p->ptCenterRel.x, rel.y - p->ptCenterRel.y};
    POINT r{0, 0};
    U_NAV_vRotatePoint(&p->RotContext, &d, &r);
    const S32 w = p->pBitmap != nullptr ? p->pBitmap->pixels_wide : CHART_IMAGE_WIDTH;
    const S32 h = p->pBitmap != nullptr ? p->pBitmap->pixels_high : CHART_IMAGE_HEIGHT;
    const S32 x = r.x + w / 2, y = r.y + h / 2;
    // The centre must lie strictly inside the image, or the image is skipped.
    if (x <= 0 || x >= w || y <= 0 || y >= h) continue;
    // Covers only when the centre is farther than each margin from its edge. Example: w = 1024
    // with left and right margins of 240 needs 240 < x < 784.
    if (b.nLeft < x && x < w - b.nRight && b.nBottom < y && y < h - b.nTop) {
      pCover = p;
      ptCover = {x, y};
      dCoverDiff = dDiff;
      continue;
    }
    // Sums how far each margin is overrun. Example: nLeft = 240 and x = 200 adds 40.
    const S32 nShort = nMax0(b.nLeft - x) + nMax0(b.nRight + x - w) + nMax0(b.nBottom - y) + nMax0(b.nTop + y - h);
    if (nShort < nBestShortfall) {
      nBestShortfall = nShort;
      pPartial = p;
      ptPartial = {x, y};
    }
  }
  CHART_IMAGE* pFound = pCover != nullptr ? pCover : pPartial;
  // Covered is reported TRUE both when a cover was found and when nothing matched at all. It is
  // FALSE only for a partial hit.
  if (pbCovered != nullptr) *pbCovered = pCover != nullptr || pPartial == nullptr ? TRUE : FALSE;
  if (pFound != nullptr) {
    vUnlinkUsed(pFound);
    vPushNewest(pFound);
    // The position of the requested centre in the chosen image's coordinates.
    if (pPointOut != nullptr) *pPointOut = pCover != nullptr ? ptCover : ptPartial;
  }
  return pFound;
}

BOOLEAN T_CHART_bRenderingAvailable(NAV_VIEW_INFO* pView, S32 nClipLeft, S32 nClipBottom, BOOLEAN* pbOverzoom,
                                    BOOLEAN* pbCovered, BOOLEAN* pbComplete, BOOLEAN bChartView, BOOLEAN bHasOffset,
                                    U32 u32Pane) {
  if (!T_CHART_bChartsAreLoaded()) return FALSE;
  // No lake chart and no Depthora folders on this build of the view: the
  // path is empty and nothing is overlaid.
  const char* pcPath = "";
  // ptCenterRel receives where the view's centre lies in the chosen image, and the copy below is
  // placed from it.
  CHART_IMAGE* p = T_CHART_pGetChartImage(&pView->ptOffsetCenterMM, pView->nChartRotation, pView->nChartScale,
                                          &pView->ptCenterRel, pbCovered, bChartView, bHasOffset, pcPath, 0,
                                          (U8)u32Pane);
  if (p == nullptr) return FALSE;
  if (PLATFORM_bTraceFrames())
    log_me("CHART: image chosen at %llu ns", (unsigned long long)PLATFORM_u64MonotonicNs());
  // The view takes the image's rotation, rotation context and scale, so anything drawn over the
  // copy lines up with the picture.
  pView->nChartRotation = p->nChartRotation;
  pView->RotContext = p->RotContext;
  pView->nPixelsPerMMM = p->nPixelsPerMMM;
  // Source rectangle in the image, lower-left corner.
  S32 sx = nClipLeft + pView->ptCenterRel.x - pView->CenterOffset.x;
  S32 sy = nClipBottom + pView->ptCenterRel.y - pView->CenterOffset.y;
  S32 dx = nClipLeft, dy = nClipBottom;
  S32 w = pView->nWindowWidth, h = pView->nWindowHeight;
  const S32 iw = p->pBitmap->pixels_wide, ih = p->pBitmap->pixels_high;
  BITMAP* pDst = pView->pBitmap;
  // Colour-table entry 100 fills every part of the window the image does not reach;
  // T_CHART_vSettleFailedImage clears with the same entry.
  const COLOR bg = (COLOR)gCOLOR_pcolColorTable[100];
  auto fill = [&](S32 x, S32 y, S32 fw, S32 fh) {
    for (S32 j = 0; j < fh; j++)
      for (S32 i = 0; i < fw; i++) G_PIXEL_vPut(pDst, x + i, y + j, bg);
  };
  // Each side is clipped in turn. Example: sx = -30, w = 480 fills 30 columns at dx, then copies
  // 450 columns from source column 0. A strip wider than the window fills all of it and leaves w
  // at 0.
  if (sx < 0) { const S32 n = (-sx < w) ? -sx : w; fill(dx, dy, n, h); dx += n; w -= n; sx = 0; }
  // Overflow on the right is filled at the right end of the remaining width.
  if (sx + w > iw) { const S32 n = sx + w - iw < w ? sx + w - iw : w; fill(dx + w - n, dy, n, h); w -= n; }
  if (sy < 0) { const S32 n = (-sy < h) ? -sy : h; fill(dx, dy, w, n); dy += n; h -= n; sy = 0; }
  if (sy + h > ih) { const S32 n = sy + h - ih < h ? sy + h - ih : h; fill(dx, dy + h - n, w, n); h -= n; }
  // Nothing is copied when clipping leaves no width or height, but the fills still happened.
  if (w > 0 && h > 0) G_BMP_vPlaceLogicalOnLogical(pDst, POINT{dx, dy}, p->pBitmap, POINT{sx, sy}, (U32)w, (U32)h);
  // Overzoom means the chart view's scaling is negative, as in the left shifts of
  // T_CHART_vConvertMMtoRelPixel.
  if (pbOverzoom != nullptr) *pbOverzoom = p->MapContext.sChartView.iScaling < 0 ? TRUE : FALSE;
  if (pbComplete != nullptr) *pbComplete = p->bRenderComplete;
  return TRUE;
}

BOOLEAN T_CHART_bIsChartImageSuitable(NAV_VIEW_INFO* pView, CHART_IMAGE* pNew, const CHART_IMAGE* pExisting,
                                      S32 /*nOverzoom*/, S32 /*nSuitability*/, BOOLEAN /*bCovered*/,
                                      BOOLEAN bChartView, BOOLEAN bExistingCovers) {
  S32 nNewSuit = 0;
  BOOLEAN bNewCovered = FALSE;
  // Runs the view choice again for the new image's map context, at the view's scale and centre.
  // This fills the new image's suitability and coverage.
  const ERRORCODE e = T_CHART_eChooseView(CHART_FILETYPE_ZV2, pView->nChartScale, &pView->ptOffsetCenterMM,
                                          &pNew->MapContext, &pView->ptCenterRel, 6, &nNewSuit, &bNewCovered,
                                          bChartView);
  // Any result other than 0x80000000, which T_CHART_bGetCurrentMapContext also requires before
  // going on, returns TRUE at once.
  if (e != 0x80000000u) return TRUE;
  // A map view with zero height returns TRUE.
  if (pNew->MapContext.sMapView.sPointLeftBottom.y == pNew->MapContext.sMapView.sPointRightTop.y) return TRUE;
  if (pExisting == nullptr) return FALSE;
  // When the existing image does not cover but the new one does, the answer is FALSE.
  if (!bExistingCovers && bNewCovered) return FALSE;
  if (dRotationDifference(pExisting->nChartRotation, pView->nChartRotation) > 5.0) return FALSE;
  // The remaining case compares suitability. Equal suitability favours the existing image.
  return pExisting->nSuitability >= nNewSuit ? TRUE : FALSE;
}

// Prefers an unused image and otherwise evicts the oldest used one. Null comes back only when both
// lists are empty, as when the pool is fully lent.
CHART_IMAGE* T_CHART_pTakeChartImage(void) {
  vCreateBitmaps();
  ImageLock lock;
  CHART_IMAGE* p = s_pUnused;
  if (p != nullptr) {
    s_pUnused = p->pOlder;
  } else if (s_pOldest != nullptr) {
    p = s_pOldest;
    vUnlinkUsed(p);
  } else {
    return nullptr;
  }
  // The image gets scale 7 and rotation -5 until the caller sets its real values. It enters the
  // used list at once, marked not complete and not failed.
  p->nChartScale = 7;
  p->nChartRotation = -5;
  p->bRenderComplete = FALSE;
  p->bRenderFailed = FALSE;
  vPushNewest(p);
  return p;
}

// The bitmap is cleared only when the scale changes, so a failed render at the same scale keeps
// the old pixels.
void T_CHART_vSettleFailedImage(CHART_IMAGE* pImage, S32 nScale) {
  if (pImage == nullptr) return;
  ImageLock lock;
  if (pImage->nChartScale != nScale && pImage->pBitmap != nullptr) {
    G_BMP_vSet(pImage->pBitmap, (COLOR)gCOLOR_pcolColorTable[100]);
  }
  pImage->nChartScale = nScale;
  pImage->bRenderComplete = FALSE;
  pImage->bRenderFailed = TRUE;
}

// The image must be in the used list. It goes to the head of the unused list and is handed out
// next.
void T_CHART_vReturnUnusedChartImage(CHART_IMAGE* pImage) {
  if (pImage == nullptr) return;
  ImageLock lock;
  vUnlinkUsed(pImage);
  pImage->pOlder = s_pUnused;
  pImage->pNewer = nullptr;
  s_pUnused = pImage;
}

// Every image becomes unused; bitmaps keep their pixels until they are drawn over.
void T_CHART_vInvalidateChartImages(void) {
  ImageLock lock;
  vRelinkUnused();
}

// A downward bump allocator over the image pool. Example: with 16-byte alignment a request of 100
// takes 112. A request equal to or above what remains fails.
void* T_CHART_pvMalloc(U32 u32Bytes) {
  vCreateBitmaps();
  const size_t n = ((size_t)u32Bytes + kAlign - 1) & ~(kAlign - 1);
  if (n >= (size_t)(s_pbMallocPosition - s_aChartBitmapBuffer)) {
    log_me("T_CHART_pvMalloc failed.");
    return nullptr;
  }
  s_pbMallocPosition -= n;
  // Only whole slots below the new position stay images. Example: a position at 3.5 slots leaves
  // 3. Lowering the count relinks all images, which drops every cached picture.
  const S32 nSlots = (S32)((size_t)(s_pbMallocPosition - s_aChartBitmapBuffer) / CHART_IMAGE_SLOT_BYTES);
  if (nSlots < s_nChartImageCount) {
    ImageLock lock;
    s_nChartImageCount = nSlots;
    vRelinkUnused();
  }
  return s_pbMallocPosition;
}

// All memory lent so far becomes free again, and its earlier holders must no longer use it.
void T_CHART_vResetImageMemory(void) {
  vCreateBitmaps();
  s_pbMallocPosition = s_aChartBitmapBuffer + sizeof(s_aChartBitmapBuffer);
  ImageLock lock;
  s_nChartImageCount = CHART_IMAGES;
  vRelinkUnused();
}

void* T_CHART_pvImageMemory(void) { return s_aChartBitmapBuffer; }

// Any pane other than left or weather shares the main state.
CHART_BITMAP_STATE* T_CHART_pBitmapState(CHART_TYPE ePane) {
  switch (ePane) {
    case CHART_TYPE_LEFT: return &s_stateLeft;
    case CHART_TYPE_WEATHER: return &s_stateSatWx;
    default: return &s_stateMain;
  }
}

// Flags all three saved bitmaps and requests one drop of all images.
void CHART_IMAGE_vReRenderAll(void) {
  s_stateMain.bInvalidateSavedBitmap = TRUE;
  s_stateLeft.bInvalidateSavedBitmap = TRUE;
  s_stateSatWx.bInvalidateSavedBitmap = TRUE;
  s_bDropAllImages = true;
}
// The exchange reads and clears in one step, so each request is seen by exactly one caller.
BOOLEAN T_CHART_bTakeDropAllImages(void) { return s_bDropAllImages.exchange(false) ? TRUE : FALSE; }

// Turning the popup off forces a full re-render.
void T_CHART_vEnableChartInPopupWindow(BOOLEAN bEnable) {
  s_bChartInPopup = bEnable != FALSE;
  if (!bEnable) CHART_IMAGE_vReRenderAll();
}
BOOLEAN T_CHART_bChartInPopupWindow(void) { return s_bChartInPopup ? TRUE : FALSE; }

void T_CHART_vCopyBitmap(BITMAP* pDestination, const BITMAP* pSource, const WINDOW_LOCATION* pWindow) {
  if (pDestination == nullptr || pSource == nullptr || pWindow == nullptr) return;
  // The clip starts at column 0 and reaches the last column, so the raw buffers are copied. The
  // count is 2 bytes per pixel, limited to the smaller buffer.
  if (pWindow->s32ClipLeft == 0 && pWindow->s32ClipRight + 1 >= pDestination->pixels_wide) {
    // The whole buffer: exactly the rows and pitch both bitmaps hold.
    const size_t nDst = (size_t)pDestination->__u32PixelWidthOfBuffer * pDestination->__u32PixelHeightOfBuffer * 2;
    const size_t nSrc = (size_t)pSource->__u32PixelWidthOfBuffer * pSource->__u32PixelHeightOfBuffer * 2;
    memcpy(pDestination->pBuffer, pSource->pBuffer, nDst < nSrc ? nDst : nSrc);
    return;
  }
  const S32 nLeft = pWindow->s32ClipLeft < 0 ? 0 : pWindow->s32ClipLeft;
  const S32 nLen = pWindow->s32ClipRight - nLeft + 1;
  // Source and destination use the same start column.
  if (nLen > 0) G_BMP_vCopyRegion(pSource, pDestination, (U32)nLeft, (U32)nLeft, (U32)nLen);
}

void T_CHART_vSetBorders(S32 nLeft, S32 nRight, S32 nBottom, S32 nTop) { s_Borders = {nLeft, nRight, nBottom, nTop}; }
CHART_BORDERS T_CHART_Borders(void) { return s_Borders; }

// ------------------------------------------------------------ map context and tables
void T_CHART_vInitializeMapContext(MAPCONTEXT2* pMap, S32 nWidth, S32 nHeight) {
  // All header, zoom, view and chart-view state is cleared and every layer turned off before the
  // video size is set.
  ch2_ClearMapHeader(pMap);
  ch2_ClearMapZoom(pMap);
  ch2_ClearMapView(pMap);
  ch2_ClearChartView(pMap);
  ch2_SetAllLayersOff(pMap);
  pMap->sVideoSize.iWidth = nWidth;
  pMap->sVideoSize.iHeight = nHeight;
}

BOOLEAN T_CHART_bGetCurrentMapContext(CHART_FILETYPE eType, const POINT* pCenter, MAPCONTEXT2* pMap,
                                      RESOURCECONTEXT2** ppResource) {
  U32 u32Scale = 0;
  BOOLEAN bValid = FALSE;
  U32 u32View = 0;
  // CVAS equal to 1 selects the scale in SNCL. If that fetch fails, the scale in SNCS is used as
  // for the other case.
  const bool bLeft = H_DATABASE_bFetchU32(FCID("CVAS"), &u32View) && u32View == 1 &&
                     H_DATABASE_bFetchU32(FCID("SNCL"), &u32Scale, &bValid);
  if (!bLeft && !H_DATABASE_bFetchU32(FCID("SNCS"), &u32Scale, &bValid)) return FALSE;
  // Scales of 7 or below are rejected before any view is chosen.
  if ((S32)u32Scale <= 7) return FALSE;
  T_CHART_vInitializeMapContext(pMap, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
  POINT rel{0, 0};
  // Copied so the caller's centre is not passed to eChooseView, which takes a non-const point.
  POINT c = *pCenter;
  if (T_CHART_eChooseView(eType, (S32)u32Scale, &c, pMap, &rel, 6, nullptr, nullptr, TRUE) != 0x80000000u)
    return FALSE;
  if (ppResource != nullptr) {
    *ppResource = nullptr;
    // Searches all CHART_MAX_CHARTS entries by device id. It stays TRUE with a null resource when
    // none matches.
    for (S32 i = 0; i < CHART_MAX_CHARTS; i++) {
      RESOURCECONTEXT2* r = s_Tables.pResourceContext[i];
      if (r != nullptr && r->iChartDeviceId == pMap->sMapHeader.iChartDeviceId) {
        *ppResource = r;
        break;
      }
    }
  }
  return TRUE;
}

// Searches only the first nNumCharts entries by device id; -1 matches nothing.
BOOLEAN T_CHART_bGetResourceContext(RESOURCECONTEXT2** ppResource, S32 nChartId) {
  if (ppResource == nullptr) return FALSE;
  *ppResource = nullptr;
  if (nChartId == -1) return FALSE;
  for (S32 i = 0; i < s_Tables.nNumCharts; i++) {
    RESOURCECONTEXT2* r = s_Tables.pResourceContext[i];
    if (r != nullptr && r->iChartDeviceId == nChartId) {
      *ppResource = r;
      return TRUE;
    }
  }
  return FALSE;
}

// Unlike the resource search, the chart id here is an index into the directory table.
BOOLEAN T_CHART_bGetMapDirectory(MAPDIRECTORY2** ppDirectory, S32 nChartId) {
  if (ppDirectory == nullptr) return FALSE;
  *ppDirectory = nullptr;
  if (nChartId < 0 || nChartId >= CHART_MAX_CHARTS) return FALSE;
  *ppDirectory = s_Tables.pMapDirectory[nChartId];
  return *ppDirectory != nullptr ? TRUE : FALSE;
}

BOOLEAN T_CHART_bChartsAreLoaded(void) { return s_bChartsAvailable ? TRUE : FALSE; }
void T_CHART_vSetChartsAreLoaded(BOOLEAN bLoaded) { s_bChartsAvailable = bLoaded != FALSE; }

void T_CHART_vConvertMMtoRelPixel(const MAPCONTEXT2* pMap, const POINT* pMM, POINT* pRel) {
  const MAPHEADER2& h = pMap->sMapHeader;
  // A chart whose right edge lies west of its left edge crosses the wrap, so the world width is
  // added. Offsets west of the view's corner wrap the same way.
  S64 W = (S64)h.slRightInMercatorMeters - h.slLeftInMercatorMeters;
  if (W < 0) W += CHART_WORLD_WIDTH_MM;
  const S64 H = (S64)h.slTopInMercatorMeters - h.slBottomInMercatorMeters;
  const SINT s = pMap->sMapZoom.iScaling;
  const S64 half = s > 0 ? ((S64)1 << (s - 1)) : 0;
  S64 dx = (S64)pMM->x - pMap->sMapView.sLeftBottomInMM.x;
  if (dx < 0) dx += CHART_WORLD_WIDTH_MM;
  const S64 dy = (S64)pMM->y - pMap->sMapView.sLeftBottomInMM.y;
  // Scales millimetres to pixels by resolution over extent, then adds half of 2^s so the shift
  // rounds. Example: 1000 with s = 2 gives (1000 + 2) >> 2 = 250. A negative s shifts left
  // instead, with no rounding.
  const S64 x = (W != 0 ? dx * h.slResolutionX / W : 0) + half;
  const S64 y = (H != 0 ? dy * h.slResolutionY / H : 0) + half;
  pRel->x = (S32)(s >= 0 ? x >> s : x << -s);
  pRel->y = (S32)(s >= 0 ? y >> s : y << -s);
}

void T_CHART_vConvertRelPixelToMM(const MAPCONTEXT2* pMap, const POINT* pRel, POINT* pMM) {
  const MAPHEADER2& h = pMap->sMapHeader;
  S64 W = (S64)h.slRightInMercatorMeters - h.slLeftInMercatorMeters;
  if (W < 0) W += CHART_WORLD_WIDTH_MM;
  const S64 H = (S64)h.slTopInMercatorMeters - h.slBottomInMercatorMeters;
  const SINT s = pMap->sMapZoom.iScaling;
  // The inverse, without rounding. An x past half the world is wrapped to the negative side.
  const S64 px = s >= 0 ? (S64)pRel->x << s : (S64)pRel->x >> -s;
  const S64 py = s >= 0 ? (S64)pRel->y << s : (S64)pRel->y >> -s;
  S64 x = pMap->sMapView.sLeftBottomInMM.x + (h.slResolutionX != 0 ? px * W / h.slResolutionX : 0);
  if (x > CHART_HALF_WORLD_MM) x -= CHART_WORLD_WIDTH_MM;
  pMM->x = (S32)x;
  pMM->y = (S32)(pMap->sMapView.sLeftBottomInMM.y + (h.slResolutionY != 0 ? py * H / h.slResolutionY : 0));
}

// ------------------------------------------------------------ view functions
BOOLEAN T_CHART_bCheckErrorConditions(S32* pnBoatY, S32* pnBoatX, F32* pfHeading) {
  U32 u32Fix = 0;
  BOOLEAN bFixValid = FALSE, bLatValid = FALSE, bLonValid = FALSE, bHdgValid = FALSE;
  GPS_STATE eNew;
  BOOLEAN bResult;
  // The course only turns the boat's symbol: a receiver that leaves it
  // empty (many do while the boat hardly moves) still has its fix, and the
  // boat is drawn pointing north.
  if (!H_DATABASE_bFetchFloat(FCID("IHDG"), pfHeading, &bHdgValid) || !bHdgValid) *pfHeading = 0.0f;
  // A missing fix entry means no receiver; missing position entries mean no fix. In both cases the
  // result is FALSE.
  if (!H_DATABASE_bFetchU32(FCID("IPFI"), &u32Fix, &bFixValid)) {
    eNew = GPS_STATE_NO_RECEIVER;
    bResult = FALSE;
  } else if (!H_DATABASE_bFetchS32(FCID("ILAT"), pnBoatY, &bLatValid) ||
             !H_DATABASE_bFetchS32(FCID("ILON"), pnBoatX, &bLonValid)) {
    eNew = GPS_STATE_NO_FIX;
    bResult = FALSE;
  } else if (!bFixValid) {
    eNew = GPS_STATE_NO_RECEIVER;
    bResult = TRUE;
  } else if (u32Fix == 0 || !bLatValid || !bLonValid) {
    eNew = GPS_STATE_NO_FIX;
    bResult = TRUE;
  } else {
    eNew = GPS_STATE_FIX;
    bResult = TRUE;
  }
  if (eNew != s_GPSState) {
    s_GPSState = eNew;
    if (eNew == GPS_STATE_NO_RECEIVER) T_NAV_vSetNavUIError(Chart_No_GPS_Receiver);
    else if (eNew == GPS_STATE_NO_FIX) T_NAV_vSetNavUIError(Chart_No_GPS_Fix);
    else T_NAV_vClearNavUIError();
  }
  return bResult;
}
GPS_STATE T_CHART_eGpsState(void) { return s_GPSState; }
