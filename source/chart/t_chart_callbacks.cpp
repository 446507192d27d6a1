// The layer-code callbacks of the detailed render and the 2D grid.
#include "source/chart/t_chart_callbacks.h"

#include <math.h>
#include <string.h>

#include "source/chartengine/ap_index.h"
#include "source/chartengine/gr_fill.h"
#include "source/chartengine/gr_raster.h"
#include "source/lsvc/lsvc.h"
#include "source/chart/chart_upcalls.h"
#include "source/chart/t_chart_image.h"
#include "source/chart/u_chart_generic.h"
#include "source/chartcache/u_chart_cache.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/imagery/iit_toolkit.h"
#include "source/imagery/itl_image.h"

const double dLatLonLineSpacing[CHART_GRID_SCALES] = {
    0.5 / 3600, 1.0 / 3600, 1.0 / 3600, 2.0 / 3600, 5.0 / 3600, 10.0 / 3600, 15.0 / 3600, 30.0 / 3600, 1.0 / 60,
    2.0 / 60,   5.0 / 60,   10.0 / 60,  15.0 / 60,  30.0 / 60,  1.0,         2.0,         5.0,         10.0};
const double dLatLonLineSpacingCartography[CHART_GRID_SCALES] = {
    1.0 / 3600, 2.0 / 3600, 3.0 / 3600, 6.0 / 3600, 15.0 / 3600, 30.0 / 3600, 1.0 / 60, 2.0 / 60, 3.0 / 60,
    6.0 / 60,   15.0 / 60,  30.0 / 60,  1.0,        2.0,         3.0,         6.0,      15.0,     30.0};

namespace {

// Layer codes of the chain: 62 and 38 have low bits 10, so bIsArea counts them as areas; 61 has
// low bits 01 and does not.
constexpr UCHAR CODE_LAND_AREAS = 62;
constexpr UCHAR CODE_LAND_LINES = 61;
constexpr UCHAR CODE_DEPTH_AREAS = 38;
// Engine colour index given to gr_PolyFillDrawInverseMask for the pixels no area filled.
constexpr S32 COLOUR_UNFILLED = 15;
// The final photo buffer has the chart image's size, so it maps pixel for pixel onto the chart
// bitmap.
constexpr S32 PHOTO_W = CHART_IMAGE_WIDTH, PHOTO_H = CHART_IMAGE_HEIGHT;
// Side of the square buffer that photos are drawn into when the chart is rotated; it is later
// turned around its centre (640, 640) into the final buffer.
constexpr S32 ROTATE_SIZE = 1280;

// The render under way.
CHART_IMAGE* s_pChartImage = nullptr;
// Set by T_CHART_vSetLayerCallbackRender; T_CHART_bDrawAerialPhotos swaps in its own values and
// puts these back before it returns.
NAV_VIEW_INFO* s_pNVI = nullptr;
GL_POLYFILL* s_pPolyFill_Chart = nullptr;
// With PREMIUM_OVERLAY_HIDDEN, T_CHART_vInstallLayerCallbacks never installs the photo link.
PREMIUM_OVERLAY_STYLE s_eOverlayStyle = PREMIUM_OVERLAY_HIDDEN;

// The photo buffers, reused by each render (chart task only).
COLOR s_aPhotoFinalBuffer[PHOTO_W * PHOTO_H];
// 1280 * 1280 COLOR entries, filled with the background colour before each rotated search.
COLOR s_aPhotoRotateBuffer[ROTATE_SIZE * ROTATE_SIZE];
// Zeroed before every search call; photos are decoded from it straight after the call.
AP_TOPDOWN_INFO_PHOTOS s_ApTopDownInfo;

// An area layer code has 2 in its low two bits, e.g. 62 & 3 = 2.
bool bIsArea(UCHAR ucCode) { return (ucCode & 3u) == 2u; }

// Brings an x difference into plus or minus half the world width, so a view across the date line
// gets a short distance, e.g. half + 10 becomes 10 minus half.
S64 s64WrapX(S64 d) {
  if (d > CHART_HALF_WORLD_MM) d -= CHART_WORLD_WIDTH_MM;
  else if (d < -CHART_HALF_WORLD_MM) d += CHART_WORLD_WIDTH_MM;
  return d;
}

// SPOT is read on every call; 60 is used when the key is missing.
U32 u32Spot(void) {
  U32 v = 60;
  if (!H_DATABASE_bFetchU32(FCID("SPOT"), &v)) v = 60;
  return v;
}

// The next link is installed before it is called, so one layer code passes down the chain in a
// single call. A link that returns early stays installed and sees the next layer code.
void vNext(PLTK_WINDOWINFO* wi, PL_LAYERCODE_CALLBACK next, UCHAR ucCode, UCHAR ucType) {
  wi->LayerCodeCallback = next;
  if (next != nullptr) next(wi, ucCode, ucType);
}

// One photo of the list decoded into its place of the buffer.
void vDecodePhoto(const AP_TOPDOWN_INFO& p, S32 nPhotoChart, const POINT& lb, const POINT& rt, bool bNorthUp) {
  // The photo's covered area in the same mm units as the view box.
  const S64 LLx = p.sAreaCovered.sLowerLeft.ilongitude, LLy = p.sAreaCovered.sLowerLeft.ilatitude;
  const S64 URx = p.sAreaCovered.sUpperRight.ilongitude, URy = p.sAreaCovered.sUpperRight.ilatitude;
  // A photo with no extent is skipped; this also keeps the source divisions below from dividing by
  // zero.
  if (URx <= LLx || URy <= LLy) return;
  // The part of the photo inside the view box, found edge by edge.
  const S64 left = lb.x > LLx ? lb.x : LLx, bottom = lb.y > LLy ? lb.y : LLy;
  const S64 right = rt.x < URx ? rt.x : URx, top = rt.y < URy ? rt.y : URy;
  if (right <= left || top <= bottom) return;
  // North up draws around the view's own centre offset; rotated draws around the middle of the
  // square buffer.
  const POINT centre = bNorthUp ? s_pNVI->CenterOffset : POINT{ROTATE_SIZE / 2, ROTATE_SIZE / 2};
  // Corners relative to the view centre, with x wrapped across the date line before the
  // mm-to-pixel conversion.
  POINT ll{(S32)s64WrapX(left - s_pNVI->ptOffsetCenterMM.x), (S32)(bottom - s_pNVI->ptOffsetCenterMM.y)};
  POINT ur{(S32)s64WrapX(right - s_pNVI->ptOffsetCenterMM.x), (S32)(top - s_pNVI->ptOffsetCenterMM.y)};
  U_NAV_vConvertMMToPixelNoRotation(&ll, &centre, s_pNVI->nPixelsPerMMM);
  U_NAV_vConvertMMToPixelNoRotation(&ur, &centre, s_pNVI->nPixelsPerMMM);
  // The buffers keep the top row first, so the upper-right y is flipped against the buffer height.
  const ItlRect dst{ll.x, (bNorthUp ? PHOTO_H : ROTATE_SIZE) - ur.y, ur.x - ll.x, ur.y - ll.y};
  // Source rectangle in photo pixels, in proportion to the covered area. Example: 1000 px across 0
  // to 2000 mm, seen from 500 to 1500 mm, gives x 250, width 500; y is measured down from the top
  // edge.
  const ItlRect src{(S32)(U32)((S64)p.usXResolution * (left - LLx) / (URx - LLx)),
                    (S32)(U32)((S64)p.usYResolution * (URy - top) / (URy - LLy)),
                    (S32)(U32)((S64)p.usXResolution * (right - left) / (URx - LLx)),
                    (S32)(U32)((S64)p.usYResolution * (top - bottom) / (URy - LLy))};
  ItlImage image = bNorthUp ? ItlImage{reinterpret_cast<U8*>(s_aPhotoFinalBuffer), PHOTO_W, PHOTO_H, 2,
                                       (U32)sizeof(s_aPhotoFinalBuffer)}
                            : ItlImage{reinterpret_cast<U8*>(s_aPhotoRotateBuffer), ROTATE_SIZE, ROTATE_SIZE, 2,
                                       (U32)sizeof(s_aPhotoRotateBuffer)};
  // The image toolkit and the composed path are used only while RES_IIT is held.
  L_MUTEX_LockWait(RES_IIT);
  char* path = U_CHART_CACHE_pComposeAerialPhotoName(nPhotoChart, reinterpret_cast<const char*>(p.ucFilePath));
  if (path != nullptr) {
    const S32 st = iitReadImage(path, &image, &src, &dst);
    // A photo that fails is logged, and the rest of the list is still drawn.
    if (st != 0) log_me("CHART: photo %s not drawn (%d)", path, (int)st);
    H_MEMORY_vFree(path);
  }
  L_MUTEX_Unlock(RES_IIT);
}

}  // namespace

double T_CHART_dLatLonSpacing(S32 nChartScale, BOOLEAN bHasCartography) {
  // Scales 8 to 25 index the 18 table entries, e.g. scale 16 gives index 8: one minute, or three
  // minutes with cartography.
  if (nChartScale < 8 || nChartScale > 25) return 0.0;
  return bHasCartography ? dLatLonLineSpacingCartography[nChartScale - 8] : dLatLonLineSpacing[nChartScale - 8];
}

S32 T_CHART_LatLonLineColor(double dDegrees) {
  const double a = fabs(dDegrees);
  constexpr double kHalfSecond = 1.0 / 7200.0;
  // Within half an arc-second of a whole degree. Example: 12.5 is 0.5 away, so the minute test
  // follows: 750 minutes is whole, giving 17. 10/3600 is 0.1667 minutes, giving 18.
  if (fabs(a - floor(a + 0.5)) <= kHalfSecond) return 16;
  const double m = a * 60.0;
  if (fabs(m - floor(m + 0.5)) / 60.0 <= kHalfSecond) return 17;
  return 18;
}

// ------------------------------------------------------------ the chain

void T_CHART_vSetLayerCallbackRender(CHART_IMAGE* pImage, NAV_VIEW_INFO* pNVI, GL_POLYFILL* pPolyFill,
                                     PREMIUM_OVERLAY_STYLE eStyle) {
  // Only stored here; the links read these at each layer.
  s_pChartImage = pImage;
  s_pNVI = pNVI;
  s_pPolyFill_Chart = pPolyFill;
  s_eOverlayStyle = eStyle;
}

void T_CHART_vInstallLayerCallbacks(PLTK_WINDOWINFO* wi) {
  // At SPOT 100 the blend weight is 255, so the result would be almost all chart; the photos are
  // skipped and the chain starts at the grid.
  wi->LayerCodeCallback = (s_eOverlayStyle != PREMIUM_OVERLAY_HIDDEN && u32Spot() < 100)
                              ? T_CHART_vLayerCodeCallbackDrawAerialPhotos
                              : T_CHART_vLayerCodeCallbackLatLonLines;
}

void T_CHART_vFinishLayerCallbacks(PLTK_WINDOWINFO* wi) {
  // Each link either moves on or empties the field at code 92; the bound
  // only guards against a link that would keep itself installed.
  for (int i = 0; i < 8 && wi->LayerCodeCallback != nullptr; i++) wi->LayerCodeCallback(wi, 92, 0);
  // Cleared even when the bound ran out, so the window info never keeps a link past the render.
  wi->LayerCodeCallback = nullptr;
}

// LAND waits only while the land-area layer passes and draws before the first other layer.
// LAND_AND_WATER waits until a layer that is not an area.
void T_CHART_vLayerCodeCallbackDrawAerialPhotos(PLTK_WINDOWINFO* wi, UCHAR ucCode, UCHAR ucType) {
  switch (s_eOverlayStyle) {
    case PREMIUM_OVERLAY_LAND:
      if (ucCode == CODE_LAND_AREAS) return;
      break;
    case PREMIUM_OVERLAY_LAND_AND_WATER:
      if (bIsArea(ucCode)) return;
      break;
    default:
      return;
  }
  // Draws once, then hands the same layer code on, so the next link can act on it at once.
  if (s_pChartImage != nullptr && s_pNVI != nullptr) (void)T_CHART_bDrawAerialPhotos(s_pChartImage, s_pNVI);
  vNext(wi,
        s_eOverlayStyle == PREMIUM_OVERLAY_LAND ? T_CHART_vLayerCodeCallbackFillUnfilledAreas
                                                : T_CHART_vLayerCodeCallbackLatLonLines,
        ucCode, ucType);
}

void T_CHART_vLayerCodeCallbackFillUnfilledAreas(PLTK_WINDOWINFO* wi, UCHAR ucCode, UCHAR ucType) {
  // Waits past the land and depth area layers.
  if (ucCode == CODE_LAND_AREAS || ucCode == CODE_DEPTH_AREAS) return;
  if (s_pPolyFill_Chart != nullptr && s_pPolyFill_Chart->inversefillmask != nullptr && wi->ptrGC != nullptr) {
    (void)gr_PolyFillDrawInverseMask(s_pPolyFill_Chart, wi->ptrGC, COLOUR_UNFILLED, nullptr);
    // The mask pointer is cleared so that a later pass draws the fill no more than once.
    s_pPolyFill_Chart->inversefillmask = nullptr;
  }
  vNext(wi, T_CHART_vLayerCodeCallbackLatLonLines, ucCode, ucType);
}

void T_CHART_vLayerCodeCallbackLatLonLines(PLTK_WINDOWINFO* wi, UCHAR ucCode, UCHAR ucType) {
  // The grid waits until the area layers are done, so that areas do not paint over it.
  if (bIsArea(ucCode)) return;
  BOOLEAN bGrid = FALSE;
  if (s_pNVI != nullptr && H_DATABASE_bFetchBoolean(FCID("SCLG"), &bGrid) && bGrid)
    T_CHART_vRenderLatLonLines(s_pNVI, TRUE);
  vNext(wi, T_CHART_vLayerCodeCallbackHidden, ucCode, ucType);
}

// The last link: it records the scale the half-made image was drawn at and tells the view task an
// image is ready.
void T_CHART_vLayerCodeCallbackHidden(PLTK_WINDOWINFO* wi, UCHAR ucCode, UCHAR /*ucType*/) {
  if (bIsArea(ucCode) || ucCode == CODE_LAND_LINES) return;
  if (s_pChartImage != nullptr && s_pNVI != nullptr) {
    L_MUTEX_LockWait((MUTEX)RES_CHART_IMAGES);
    // The scale is written under RES_CHART_IMAGES.
    s_pChartImage->nChartScale = s_pNVI->nChartScale;
    L_MUTEX_Unlock((MUTEX)RES_CHART_IMAGES);
    // A chart view marks both the main and left panes; any other image marks the weather pane.
    if (s_pChartImage->bChartView) {
      T_CHART_pBitmapState(CHART_TYPE_MAIN)->bBitmapUpdateAvailable = TRUE;
      T_CHART_pBitmapState(CHART_TYPE_LEFT)->bBitmapUpdateAvailable = TRUE;
    } else {
      T_CHART_pBitmapState(CHART_TYPE_WEATHER)->bBitmapUpdateAvailable = TRUE;
    }
    (void)L_SEMA_Signal(SEMA_VIEW_UPDATE);
  }
  // Ends the chain; later layer codes call nothing.
  wi->LayerCodeCallback = nullptr;
}

// ------------------------------------------------------------ aerial photos

double T_CHART_dPhotoRetryRange(double fRange, S32 nTry) {
  // Odd tries divide and even tries multiply: tries 1 and 2 use factor 2, 3 and 4 use 4, 5 and 6
  // use 8. Example: f 1000, try 3 gives 250.
  const double factor = (double)(1 << ((nTry - 1) / 2 + 1));
  return (nTry % 2 == 1) ? fRange / factor : fRange * factor;
}

void T_CHART_vBlendPhotos(BITMAP* pChart, const COLOR* pPhoto, U32 u32Spot) {
  // SPOT as a percentage mapped to 0 to 255, e.g. 60 gives 153.
  const U32 a = u32Spot * 255u / 100u;
  COLOR* px = G_BITMAP_pPixels(pChart);
  // The loop stays inside both buffers, and the clip margins are taken off both sides.
  const S32 w = pChart->pixels_wide < PHOTO_W ? pChart->pixels_wide : PHOTO_W;
  const S32 h = pChart->pixels_high < PHOTO_H ? pChart->pixels_high : PHOTO_H;
  const S32 l = pChart->s32ClipLeft < 0 ? 0 : pChart->s32ClipLeft;
  const S32 b = pChart->s32ClipBottom < 0 ? 0 : pChart->s32ClipBottom;
  const U32 pitch = pChart->__u32PixelWidthOfBuffer;
  for (S32 y = b; y < h - b; y++) {
    for (S32 x = l; x < w - l; x++) {
      // Both buffers keep the top row first.
      COLOR& c = px[(size_t)y * pitch + (size_t)x];
      const COLOR p = pPhoto[(size_t)y * PHOTO_W + (size_t)x];
      if (a == 0) {
        c = p;
        continue;
      }
      // Example with a = 153: the photo keeps 103/256 and the chart 153/256 of each 5- or 6-bit
      // channel.
      const U32 r = (((p >> 11) & 31u) * (256u - a) + ((c >> 11) & 31u) * a) >> 8;
      const U32 g = (((p >> 5) & 63u) * (256u - a) + ((c >> 5) & 63u) * a) >> 8;
      const U32 bl = ((p & 31u) * (256u - a) + (c & 31u) * a) >> 8;
      c = (COLOR)((r << 11) | (g << 5) | bl);
    }
  }
}

BOOLEAN T_CHART_bDrawAerialPhotos(CHART_IMAGE* pImage, NAV_VIEW_INFO* pNVI) {
  // Saved and put back at the end, so a call from inside the chain leaves the chain's globals as
  // they were.
  CHART_IMAGE* const pSavedImage = s_pChartImage;
  NAV_VIEW_INFO* const pSavedNVI = s_pNVI;
  s_pChartImage = pImage;
  s_pNVI = pNVI;
  const MAPCONTEXT2& map = pImage->MapContext;
  const S32 nDevice = map.sMapHeader.iChartDeviceId;
  // -1 (no photos) when the device id is outside the chart table or has no photo chart.
  const S32 nPhotoChart =
      (nDevice >= 0 && nDevice < CHART_MAX_CHARTS) ? U_CHART_CACHE_s32GetAPChartId(nDevice) : -1;
  bool bFound = false;
  if (nPhotoChart >= 0 && pImage->pBitmap != nullptr) {
    U32 u32Rotation = 0;
    if (!H_DATABASE_bFetchU32(FCID("SCOR"), &u32Rotation)) u32Rotation = 0;
    // SCOR 0, or the key missing, means north up.
    const bool bNorthUp = u32Rotation == 0;
    POINT lb, rt;
    if (bNorthUp) {
      lb = map.sMapView.sLeftBottomInMM;
      rt = map.sMapView.sRightTopInMM;
      // North up: the chart is copied into the final buffer first, so pixels no photo covers blend
      // the chart with itself and stay unchanged.
      const COLOR* chart = G_BITMAP_pPixels(pImage->pBitmap);
      for (S32 r = 0; r < PHOTO_H && r < pImage->pBitmap->pixels_high; r++)
        memcpy(&s_aPhotoFinalBuffer[(size_t)r * PHOTO_W], chart + (size_t)r * pImage->pBitmap->__u32PixelWidthOfBuffer,
               sizeof(COLOR) * (size_t)(pImage->pBitmap->pixels_wide < PHOTO_W ? pImage->pBitmap->pixels_wide
                                                                                 : PHOTO_W));
    } else {
      // Rotated: the search box is a square around the view middle whose half side is half the
      // view diagonal, so rotation leaves no corner uncovered. Example: 3000 by 4000 mm gives r
      // 2500.
      POINT m{0, 0};
      (void)nv_MiddleMMPosition(&map.sMapView.sLeftBottomInMM, &map.sMapView.sRightTopInMM, &m);
      const double w = (double)s64WrapX((S64)map.sMapView.sRightTopInMM.x - map.sMapView.sLeftBottomInMM.x);
      const double h = (double)map.sMapView.sRightTopInMM.y - map.sMapView.sLeftBottomInMM.y;
      const S32 r = (S32)((sqrt(w * w + h * h) + 1.0) * 0.5);
      lb = {(S32)s64WrapX((S64)m.x - r), m.y - r};
      rt = {(S32)s64WrapX((S64)m.x + r), m.y + r};
      // Uncovered pixels of the rotated image take colour table entry 151.
      const COLOR fill = G_COLOR_Load(gCOLOR_pcolColorTable + 151);
      for (COLOR& c : s_aPhotoRotateBuffer) c = fill;
      for (COLOR& c : s_aPhotoFinalBuffer) c = fill;
    }
    AP_SECTIONCONTEXT section{};
    const AP_CHARTCONFIG cfg{nPhotoChart};
    const double f = map.sMapView.fRange;
    double range = f;
    // 1 on the first search; 0 asks for the rest of a table that came back full, with the same
    // section context.
    SINT first = 1;
    for (S32 nTry = 0;;) {
      memset(&s_ApTopDownInfo, 0, sizeof(s_ApTopDownInfo));
      U32 st = AP_NO_PHOTO;
      // A failed card read inside the search ends the loop; bFound keeps whatever earlier pages
      // set.
      if (!U_CHART_CACHE_bRecoveryPoint([&] {
            st = ap_GetBestTopdownPhotosInfoInViewInDevice(nPhotoChart, &cfg, first, range, lb.x, lb.y, rt.x, rt.y,
                                                           &section, &s_ApTopDownInfo);
          }))
        break;
      if (st != AP_OK && st != AP_TABLE_FULL && st != AP_NO_PHOTO) break;
      // An empty first search retries with other ranges, up to six times, and with a fresh section
      // context.
      if (first != 0 && s_ApTopDownInfo.iNoOfPhotos == 0) {
        if (++nTry > 6) break;
        range = T_CHART_dPhotoRetryRange(f, nTry);
        section = AP_SECTIONCONTEXT{};
        continue;
      }
      // bFound is set only by a first search that found photos.
      if (first != 0) bFound = true;
      for (S32 i = 0; i < s_ApTopDownInfo.iNoOfPhotos && i < AP_MAX_PHOTOS; i++)
        vDecodePhoto(s_ApTopDownInfo.sAp_TopDown_Info[i], nPhotoChart, lb, rt, bNorthUp);
      // AP_TABLE_FULL means more photos remain, so the loop asks again with first 0.
      if (st != AP_TABLE_FULL) break;
      first = 0;
    }
    if (bFound) {
      if (!bNorthUp) {
        const ItlImage src{reinterpret_cast<U8*>(s_aPhotoRotateBuffer), ROTATE_SIZE, ROTATE_SIZE, 2,
                           (U32)sizeof(s_aPhotoRotateBuffer)};
        ItlImage dst{reinterpret_cast<U8*>(s_aPhotoFinalBuffer), PHOTO_W, PHOTO_H, 2,
                     (U32)sizeof(s_aPhotoFinalBuffer)};
        L_MUTEX_LockWait(RES_IIT);
        // Turns the square buffer around its centre into the final buffer's centre by the view's
        // rotation.
        itlRotateImage(&src, &dst, ROTATE_SIZE / 2, ROTATE_SIZE / 2, PHOTO_W / 2, PHOTO_H / 2,
                             (F32)pNVI->nChartRotation, 0);
        L_MUTEX_Unlock(RES_IIT);
      }
      T_CHART_vBlendPhotos(pImage->pBitmap, s_aPhotoFinalBuffer, u32Spot());
    }
  }
  s_pChartImage = pSavedImage;
  s_pNVI = pSavedNVI;
  return bFound ? TRUE : FALSE;
}

// ------------------------------------------------------------ 2D grid

BOOLEAN T_CHART_bRenderLatLonPair(NAV_VIEW_INFO* pNVI, POSITION posStep, S32 nLimitsMM, DATUM_PLANE Datum) {
  POSITION wgs{};
  // The grid position is in the chosen datum; it is turned into WGS84 before the conversion to mm.
  Datum_2_WGS84(Datum, posStep.lat, posStep.lon, &wgs.lat, &wgs.lon);
  POINT p{0, 0};
  if (!NV_bUsable(nv_DegrToMeter(&wgs, &p))) return FALSE;
  GR_CONTEXT* gc = &pNVI->GrContext;
  bool bDrawn = false;
  // The latitude line is drawn across plus and minus nLimitsMM when its y lies within that band of
  // the centre.
  const S64 y = (S64)p.y - pNVI->ptCenterMM.y;
  if (y >= -(S64)nLimitsMM && y <= nLimitsMM) {
    POINT a{nLimitsMM, (S32)y}, b{-nLimitsMM, (S32)y};
    U_NAV_vConvertMMToPixel(&a, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
    U_NAV_vConvertMMToPixel(&b, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
    gr_SetColor(gc, T_CHART_LatLonLineColor(posStep.lat));
    gr_SmartDrawLine(gc, 1, a.x, a.y, b.x, b.y);
    bDrawn = true;
  }
  // The longitude offset is wrapped so that lines across the date line are found.
  const S64 x = s64WrapX((S64)p.x - pNVI->ptCenterMM.x);
  if (x >= -(S64)nLimitsMM && x <= nLimitsMM) {
    POINT a{(S32)x, nLimitsMM}, b{(S32)x, -nLimitsMM};
    U_NAV_vConvertMMToPixel(&a, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
    U_NAV_vConvertMMToPixel(&b, &pNVI->RotContext, &pNVI->CenterOffset, pNVI->nPixelsPerMMM);
    gr_SetColor(gc, T_CHART_LatLonLineColor(posStep.lon));
    gr_SmartDrawLine(gc, 1, a.x, a.y, b.x, b.y);
    bDrawn = true;
  }
  // FALSE when neither line is in view; this ends the caller's walk.
  return bDrawn ? TRUE : FALSE;
}

void T_CHART_vRenderLatLonLines(NAV_VIEW_INFO* pNVI, BOOLEAN bHasCartography) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr || pNVI->nPixelsPerMMM <= 0) return;
  // A scale outside the tables (a key written by the PC tool) has no grid.
  const double a = T_CHART_dLatLonSpacing(pNVI->nChartScale, bHasCartography);
  if (a <= 0.0) return;
  const S64 side = pNVI->pBitmap->pixels_wide > pNVI->pBitmap->pixels_high ? pNVI->pBitmap->pixels_wide
                                                                              : pNVI->pBitmap->pixels_high;
  // The longer bitmap side, shifted left 20 bits and divided by nPixelsPerMMM, clamped so that
  // plus and minus the limit fit in S32.
  const S64 limits = (side << 20) / pNVI->nPixelsPerMMM;
  const S32 nLimitsMM = limits > 0x3FFFFFFF ? 0x3FFFFFFF : (S32)limits;
  POSITION centre{};
  // Without a usable centre position there is nothing to walk from.
  if (!NV_bUsable(nv_MeterToDegr(&pNVI->ptCenterMM, &centre))) return;
  if (U_CHART_GENERIC_bIsPOSMode()) return;
  U32 u32Datum = DATUM_WGS_84;
  // A missing or out-of-range SDTM key falls back to WGS 84.
  if (!H_DATABASE_bFetchU32(FCID("SDTM"), &u32Datum) || u32Datum >= NO_MORE_DATUMS) u32Datum = DATUM_WGS_84;
  const DATUM_PLANE datum = (DATUM_PLANE)u32Datum;
  double lat0 = 0, lon0 = 0;
  // The centre is taken into the datum, so lines fall on whole values of that datum.
  WGS84_2_Datum(centre.lat, centre.lon, &lat0, &lon0, datum);
  // Each walk goes on while either of its two lines is still in view; the
  // bound keeps a walk finite whatever the view.
  constexpr int kMaxSteps = 4096;
  // Snaps toward zero to a multiple of the spacing: 12.37 with 0.25 gives 12.25, and -12.37 gives
  // -12.25.
  double lat = lat0 - fmod(lat0, a), lon = lon0 - fmod(lon0, a);
  if (lon < -180.0) lon += 360.0;
  // Each step raises latitude and longitude together, drawing one line of each, until neither is
  // in view.
  for (int i = 0; i < kMaxSteps; i++) {
    if (lon > 180.0) lon -= 360.0;
    if (!T_CHART_bRenderLatLonPair(pNVI, POSITION{lat, lon}, nLimitsMM, datum)) break;
    lat += a;
    lon += a;
  }
  // The second walk starts one step below the first, so the snapped pair is not drawn twice.
  lat = lat0 - fmod(lat0, a) - a;
  lon = lon0 - fmod(lon0, a) - a;
  for (int i = 0; i < kMaxSteps; i++) {
    // Longitude wraps back into range as the walk passes minus 180.
    if (lon < -180.0) lon += 360.0;
    if (!T_CHART_bRenderLatLonPair(pNVI, POSITION{lat, lon}, nLimitsMM, datum)) break;
    lat -= a;
    lon -= a;
  }
}
