// View choice and map rendering.
#include "source/chart/t_chart_view.h"

#include <math.h>

#include <atomic>

#include "source/chartengine/ch2_feature.h"
#include "source/chartengine/ch2_record.h"
#include "source/chartengine/gr_fill.h"
#include "source/chartengine/gr_raster.h"
#include "source/chartengine/pl_present.h"
#include "source/common/language.h"
#include "source/common/u_convert.h"
#include "source/lsvc/lsvc.h"
#include "source/chart/chart_upcalls.h"
#include "source/chartsvc/xp_describe.h"
#include "source/chart/t_chart.h"
#include "source/chart/t_chart_callbacks.h"
#include "source/chart/t_chart_image.h"
#include "source/chart/t_chart_layer.h"
#include "source/chart/t_chart_orient.h"
#include "source/chart/u_chart_generic.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_bmp.h"
#include "source/graphics/t_view.h"
#include "source/platform/platform.h"

namespace {

// Scale factor applied to a map header's fMinField both when the best level is derived and when
// the view's range is set, so the two stay consistent.
constexpr double kRangeUnit = 0.00026993904776301513;
// Shared between tasks, hence atomic. The rendering flag is set and read through
// T_CHART_vSetRendering and T_CHART_bRendering. An abort request stays pending until one
// checkpoint consumes it.
std::atomic<bool> s_bDetailedRenderingInProgress{false};
std::atomic<bool> s_bAbortDetailedRender{false};
// Stops taken at a checkpoint since the start: a render that ends without
// one failed on its own.
std::atomic<U32> s_u32StopsTaken{0};
// While set, T_CHART_eChooseView stops filtering vector charts by the Chart Select choice, and the
// detailed render draws the lake chart instead of a vector map.
std::atomic<bool> s_bLakeChartOpen{false};

// One map picked during the view choice: the list entry, the map's index in its directory, its
// best level, and whether its device is removable. nEntry -1 means nothing has been picked.
struct Candidate {
  S32 nEntry = -1;
  S32 nMap = -1;
  S32 nLevel = 0;
  bool bRemovable = false;
  bool Held() const { return nEntry >= 0; }
};

// Brings an east-west difference back within half a world. For example, with a world of 100 and a
// half of 50, 70 becomes -30 and -60 becomes 40; values within plus or minus 50 stay as they are.
S64 s64Wrap(S64 d) {
  if (d > CHART_HALF_WORLD_MM) d -= CHART_WORLD_WIDTH_MM;
  else if (d < -CHART_HALF_WORLD_MM) d += CHART_WORLD_WIDTH_MM;
  return d;
}

// The border pixel count times 2 to the power nShift. The shift is clamped to 40 left or 62 right
// so that it stays defined. For example, border 10 with shift 2 gives 40, and with shift -3 gives
// 1.
S64 s64Scaled(S32 nBorder, S32 nShift) {
  if (nShift >= 0) return (S64)nBorder << (nShift > 40 ? 40 : nShift);
  return (S64)nBorder >> (-nShift > 62 ? 62 : -nShift);
}

// Engine statuses below 0x10000000 are errors, and any larger value counts as no error.
bool bIsError(U32 status) { return status < 0x10000000u; }

// The fast render's contexts, kept between slices.
struct FastState {
  LAYERCONTEXT2 lc{};
  FEATURECONTEXT2 fc{};
  VECTORCONTEXT2 vc{};
  // bInLayer and bInFeature mark a layer or feature left half-read when a slice ended.
  // u32LayerIndex is the next layer to fetch and starts at 1.
  bool bInLayer = false;
  bool bInFeature = false;
  bool bLayerStarted = false;
  UINT32 u32LayerIndex = 1;
};
FastState s_Fast;

// Offsets the point from the view's relative centre, rotates it with the view's rotation, then
// shifts it by the view's centre offset.
void vToView(const NAV_VIEW_INFO* pView, S32 x, S32 y, POINT* out) {
  POINT d{x - pView->ptCenterRel.x, y - pView->ptCenterRel.y};
  U_NAV_vRotatePoint(&pView->RotContext, &d, out);
  out->x += pView->CenterOffset.x;
  out->y += pView->CenterOffset.y;
}

}  // namespace

// f is kRangeUnit times the map's fMinField. A zero, negative, NaN or infinite f gives
// CHART_NO_BEST_LEVEL. So does a rounded result beyond plus or minus a million, which keeps the
// cast to S32 defined. Otherwise the rounded value is raised by the map's iMaxOvz plus 15.
S32 T_CHART_nBestLevel(const MAPHEADER2* pHeader) {
  const double f = kRangeUnit * (double)pHeader->fMinField;
  if (!(f > 0.0) || !isfinite(f)) return CHART_NO_BEST_LEVEL;
  const double l = rint(log(f) * 1.4426950420544162);
  if (l > 1e6 || l < -1e6) return CHART_NO_BEST_LEVEL;
  return (S32)l + pHeader->sEnvLim.iMaxOvz + 15;
}

void T_CHART_vSetLakeChartOpen(BOOLEAN bOpen) { s_bLakeChartOpen = bOpen != FALSE; }
BOOLEAN T_CHART_bLakeChartOpen(void) { return s_bLakeChartOpen ? TRUE : FALSE; }

// Picks the map to show at zoom nZoom around pCenter from every loaded chart of type eType, then
// sets pMap's zoom and view window to it. Returns CHART_NO_CHART when nothing fits. Otherwise
// pnSuitability and pbCovered, when given, report how good the choice is.
ERRORCODE T_CHART_eChooseView(CHART_FILETYPE eType, S32 nZoom, POINT* pCenter, MAPCONTEXT2* pMap, POINT* pRelOut,
                              S32 nOverzoom, S32* pnSuitability, BOOLEAN* pbCovered, BOOLEAN /*bChartView*/) {
  U32 u32Select = 0;
  if (!H_DATABASE_bFetchU32(FCID("SCSL"), &u32Select)) u32Select = CHART_SELECT_AUTO;
  CHART_TABLES& t = T_CHART_Tables();
  if (t.nNumCharts < 1) return CHART_NO_CHART;
  const CHART_BORDERS b = T_CHART_Borders();
  const S64 x = pCenter->x, y = pCenter->y;
  // Filtering applies only to vector charts while the lake chart is closed. The automatic choice
  // drops angler-pack charts, and any other choice keeps just the charts whose select type equals
  // SCSL.
  const bool bFilter = eType == CHART_FILETYPE_ZV2 && !s_bLakeChartOpen;
  Candidate lower, higher, uncovered;
  for (S32 i = 0; i < t.nNumCharts && i < CHART_MAX_CHARTS; i++) {
    const MAPDIRECTORY2* dir = t.pMapDirectory[i];
    const S32* best = t.pnBestChartScale[i];
    const S32 id = t.aChartList[i].iChartId;
    if (dir == nullptr || best == nullptr || id < 0 || id >= CHART_MAX_CHARTS) continue;
    if (U_CHART_CACHE_eGetChartFileType(id) != eType) continue;
    if (bFilter) {
      const U32 sel = t.eChartSelectFileType[id];
      if (u32Select == CHART_SELECT_AUTO) {
        if (sel == CHART_SELECT_BOTTOMANGLERPACK || sel == CHART_SELECT_TOPANGLERPACK) continue;
      } else if (sel != u32Select) {
        continue;
      }
    }
    const bool bRemovable = t.bChartDeviceIsRemovable[id] != FALSE;
    // Both bounds are checked, so the best-scale array, sized by iMaxMaps, is never read past its
    // end.
    for (S32 j = 0; j < dir->iNumOfMaps && j < dir->iMaxMaps; j++) {
      const S32 S = best[j];
      if (S == CHART_NO_BEST_LEVEL) continue;
      // A map whose best level is more than nOverzoom above the zoom is too detailed to use. Maps
      // at or below the held lower level, or at or above the held higher level, are skipped for
      // every bucket. As a result, lower ends with the highest level not above nZoom, and higher
      // with the lowest level above it.
      if (nZoom < S - nOverzoom) continue;
      if (lower.Held() && lower.nLevel >= S) continue;
      if (higher.Held() && higher.nLevel <= S) continue;
      const MAPHEADER2& h = dir->sMapHeader[j];
      const S64 L = h.slLeftInMercatorMeters, R = h.slRightInMercatorMeters;
      const S64 B = h.slBottomInMercatorMeters, T = h.slTopInMercatorMeters;
      if (y < B || y > T) continue;
      // When R is below L, the map crosses the world's seam, and x must lie outside the gap
      // between R and L.
      if (R >= L ? (x < L || x > R) : (x < L && x > R)) continue;
      if (h.slResolutionX <= 0 || h.slResolutionY <= 0) continue;
      // s is the distance in levels between the zoom and the map's best level, plus its iMaxOvz.
      // It scales each border, given in pixels, into map pixels, and W or H divided by the
      // resolution turns those into metres. The map covers the point only when every edge lies at
      // least that far from it.
      const S32 s = (nZoom - S) + h.sEnvLim.iMaxOvz;
      S64 W = R - L;
      if (W < 0) W += CHART_WORLD_WIDTH_MM;
      const S64 H = T - B;
      const bool bCovers = s64Wrap(R - x) >= W * s64Scaled(b.nRight, s) / h.slResolutionX &&
                           s64Wrap(x - L) >= W * s64Scaled(b.nLeft, s) / h.slResolutionX &&
                           (T - y) >= H * s64Scaled(b.nTop, s) / h.slResolutionY &&
                           (y - B) >= H * s64Scaled(b.nBottom, s) / h.slResolutionY;
      const Candidate c{i, j, S, bRemovable};
      if (!bCovers) {
        // A non-covering map competes only for uncovered, where the highest level wins. Within
        // lower and higher, a later map replaces the held one, except that a fixed-device map
        // never replaces a removable-card one.
        if (!uncovered.Held() || S > uncovered.nLevel) uncovered = c;
      } else if (nZoom < S) {
        if (!(higher.Held() && higher.bRemovable && !bRemovable)) higher = c;
      } else {
        if (!(lower.Held() && lower.bRemovable && !bRemovable)) lower = c;
      }
    }
  }
  Candidate chosen;
  S32 nSuit = 0;
  BOOLEAN bCovered = TRUE;
  // Suitability ranking: lower is best, higher costs 50 more, uncovered 100 more, and a
  // non-removable device 25 more. For example, at zoom 12 a removable lower map at level 10 scores
  // -2, a fixed higher map at level 14 scores -2-50-25 = -77, and an uncovered map at level 9
  // scores 9-125 = -116.
  if (lower.Held()) {
    chosen = lower;
    nSuit = (lower.nLevel - nZoom) - (lower.bRemovable ? 0 : 25);
  } else if (higher.Held()) {
    chosen = higher;
    nSuit = (nZoom - higher.nLevel) - 50 - (higher.bRemovable ? 0 : 25);
  } else if (uncovered.Held()) {
    chosen = uncovered;
    nSuit = (uncovered.nLevel - 25) - 100;
    bCovered = FALSE;
  } else {
    return CHART_NO_CHART;
  }
  if (pnSuitability != nullptr) *pnSuitability = nSuit;
  if (pbCovered != nullptr) *pbCovered = bCovered;

  const MAPHEADER2& h = t.pMapDirectory[chosen.nEntry]->sMapHeader[chosen.nMap];
  ch2_SetMapHeader(pMap, &h);
  SetRecordContext(&pMap->sRecordContext, h.iChartDeviceId, 0);
  U32 st = ch2_CalcMapZoom(pMap, nZoom + h.sEnvLim.iMaxOvz - chosen.nLevel, pMap->sVideoSize.iWidth,
                           pMap->sVideoSize.iHeight);
  if (bIsError(st)) return st;
  POINT pix{0, 0};
  st = ch2_MeterToPixel(pMap, pCenter, &pix);
  if (bIsError(st)) return st;
  // The map view around the point.
  MAPZOOM2& z = pMap->sMapZoom;
  MAPVIEW2& v = pMap->sMapView;
  // The GC-sized window is centred on the point's pixel and clamped to stay inside the map raster.
  // When the map is smaller than the window, the clamp to 0 comes last and wins. The origin is
  // then aligned down to a multiple of 2 to the power iMaxOvz, with that power clamped to 0..30;
  // for example, with ovz 3, 1237 becomes 1232.
  S64 ox = (S64)pix.x - z.slGCSizeX / 2, oy = (S64)pix.y - z.slGCSizeY / 2;
  const S64 maxX = (S64)h.slResolutionX - z.slGCSizeX, maxY = (S64)h.slResolutionY - z.slGCSizeY;
  if (ox > maxX) ox = maxX;
  if (oy > maxY) oy = maxY;
  if (ox < 0) ox = 0;
  if (oy < 0) oy = 0;
  const S32 ovz = h.sEnvLim.iMaxOvz < 0 ? 0 : h.sEnvLim.iMaxOvz > 30 ? 30 : h.sEnvLim.iMaxOvz;
  ox &= ~(((S64)1 << ovz) - 1);
  oy &= ~(((S64)1 << ovz) - 1);
  v.sPointScreenOrg = {(S32)ox, (S32)oy};
  v.sPointLeftBottom = v.sPointScreenOrg;
  v.sPointRightTop = {(S32)(ox + z.slGCSizeX), (S32)(oy + z.slGCSizeY)};
  v.sPointMiddle = {(S32)(ox + z.slGCSizeX / 2), (S32)(oy + z.slGCSizeY / 2)};
  // Uses the same kRangeUnit scaling as the best level, multiplied by z.fEle.
  v.fRange = (FLOAT)((double)h.fMinField * z.fEle * kRangeUnit);
  // The right-top corner is converted only when the left-bottom conversion did not fail.
  if (!bIsError(ch2_PixelToMeter(pMap, &v.sPointLeftBottom, &v.sLeftBottomInMM)))
    ch2_PixelToMeter(pMap, &v.sPointRightTop, &v.sRightTopInMM);
  T_CHART_vConvertMMtoRelPixel(pMap, pCenter, pRelOut);
  ch2_CalcChartView(pMap);
  // The choice runs on the chart task, the view task and the chart-info
  // task outside any render: its read needs a recovery point of its own.
  if (!U_CHART_CACHE_bRecoveryPoint([&] { st = ch2_CountLayers(pMap); })) return CHART_STOPPED;
  if (bIsError(st)) return st;
  return CHART_OK;
}

// Returns TRUE at most once per abort request, because exchange clears the request as it reads it.
// Each such stop is counted.
BOOL T_CHART_bCheckpointDetailed(void) {
  // On the chart task: mail, a pause for the view's own render, the end of
  // the task.
  T_CHART_vRenderCheckpoint();
  if (s_bAbortDetailedRender.exchange(false)) {
    s_u32StopsTaken++;
    return TRUE;
  }
  return FALSE;
}
U32 T_CHART_u32StopsTaken(void) { return s_u32StopsTaken.load(); }
// Reads the pending request without consuming it, unlike the checkpoint.
BOOL T_CHART_bAbortDetailedRender(void) { return s_bAbortDetailedRender ? TRUE : FALSE; }
void T_CHART_vRequestAbortDetailedRender(void) { s_bAbortDetailedRender = true; }
BOOLEAN T_CHART_bRendering(void) { return s_bDetailedRenderingInProgress ? TRUE : FALSE; }
void T_CHART_vSetRendering(BOOLEAN bOn) { s_bDetailedRenderingInProgress = bOn != FALSE; }

namespace {

// The chart polygon filler and its scan and inverse masks (one bit a
// pixel of a 1024 x 768 image).
constexpr size_t kMaskWords = 24576;
// At 32 pixels per word, 1024 / 32 = 32 words a row, and 768 rows give 24576 words.
// T_CHART_eRenderDetailedMap refuses any image whose rows, rounded up to whole words, need more.
GL_POLYFILL s_PolyFill_Chart;
U32 s_VSMem_Chart[kMaskWords];
U32 s_VSMem_Inverse[kMaskWords];
// The panoramic-photo and PSG companions' map context.
MAPCONTEXT2 s_CompanionMap;

// The engine's checkpoint hook: returns 1 when an abort was taken at this checkpoint, and 0 to go
// on.
SINT nCheckpoint(PLTK_WINDOWINFO* /*wi*/) { return T_CHART_bCheckpointDetailed() ? 1 : 0; }

// Returns u32Default when the key cannot be fetched.
U32 u32Key(FOURCHARID key, U32 u32Default) {
  U32 v = 0;
  return H_DATABASE_bFetchU32(key, &v) ? v : u32Default;
}

// The object descriptions' language number for the user-interface language.
U32 u32DescriptionLanguage(void) {
  switch (nCurrentLanguage()) {
    case LANGUAGE_DANISH: return 5;
    case LANGUAGE_DUTCH: return 6;
    case LANGUAGE_FINNISH: return 8;
    case LANGUAGE_FRENCH: return 1;
    case LANGUAGE_GERMAN: return 3;
    case LANGUAGE_GREEK: return 10;
    case LANGUAGE_ITALIAN: return 4;
    case LANGUAGE_NORWEGIAN: return 7;
    case LANGUAGE_SPANISH: return 2;
    case LANGUAGE_SWEDISH: return 9;
    // Languages not listed, English among them, get 0.
    default: return 0;
  }
}

// The chart-list entry's resource context of a companion chart; none for
// chart id -1 or a companion that is not loaded.
RESOURCECONTEXT2* pCompanionResource(S32 nChartId) {
  RESOURCECONTEXT2* p = nullptr;
  if (nChartId < 0 || !T_CHART_bGetResourceContext(&p, nChartId)) return nullptr;
  return p;
}

// The chart view marks both the main and the left bitmap as having an update; any other view marks
// the weather bitmap.
void vSetImageUpdate(BOOLEAN bChartView) {
  T_CHART_pBitmapState(bChartView ? CHART_TYPE_MAIN : CHART_TYPE_WEATHER)->bBitmapUpdateAvailable = TRUE;
  if (bChartView) T_CHART_pBitmapState(CHART_TYPE_LEFT)->bBitmapUpdateAvailable = TRUE;
}

// Draws the layers of a map one after the other, with a checkpoint after
// each: CHART_OK when all are drawn, CHART_STOPPED, or the engine's error.
ERRORCODE eDrawLayers(PLTK_WINDOWINFO* wi, MAPCONTEXT2* pMap, const RESOURCECONTEXT2* pResource,
                      const PLT_CONSTDBASE* cd, BOOLEAN bChartView) {
  PL_DRAW_FLAGS flags{};
  // first is 1 on the first call only, so the engine starts at the first layer and then continues.
  // Any status other than PL_OK ends the loop: an error is passed on, and any other status is
  // taken as all layers drawn.
  for (SINT first = 1;; first = 0) {
    const U32 st = pltr_DrawLayer(wi, pMap, pResource, cd, first, &flags);
    if (st != PL_OK) return bIsError(st) ? st : CHART_OK;
    // The redraw request is acted on here only when no layer-code callback is installed.
    if (flags.bRequiredRedraw && wi->LayerCodeCallback == nullptr) vSetImageUpdate(bChartView);
    if (T_CHART_bCheckpointDetailed()) return CHART_STOPPED;
  }
}

// A companion chart (panoramic photos, PSG) drawn over the image: its map
// for the view's scale and centre, every layer on.
ERRORCODE eDrawCompanion(PLTK_WINDOWINFO* wi, CHART_FILETYPE eType, RESOURCECONTEXT2* pResource,
                         NAV_VIEW_INFO* pView, const PLT_CONSTDBASE* cd, BOOLEAN bChartView) {
  // A missing resource means nothing to draw and counts as success. So does a companion with no
  // map for this view, for which an overzoom of 6 is allowed.
  if (pResource == nullptr) return CHART_OK;
  T_CHART_vInitializeMapContext(&s_CompanionMap, CHART_IMAGE_WIDTH, CHART_IMAGE_HEIGHT);
  POINT centre = pView->ptOffsetCenterMM, rel{0, 0};
  if (T_CHART_eChooseView(eType, pView->nChartScale, &centre, &s_CompanionMap, &rel, 6, nullptr, nullptr,
                          bChartView) != CHART_OK)
    return CHART_OK;
  (void)ch2_SetAllLayersOn(&s_CompanionMap);
  // The companion's own map pixels around the same view centre.
  POINT* pOwnRel = wi->ptrCenterRel;
  // The window's centre pointer is swapped for the companion's and restored after drawing,
  // including when the drawing stopped.
  wi->ptrCenterRel = &rel;
  const ERRORCODE e = eDrawLayers(wi, &s_CompanionMap, pResource, cd, bChartView);
  wi->ptrCenterRel = pOwnRel;
  return e;
}

}  // namespace

// Everything the chart presentation shows at the chart detail level (or
// the lake chart), layer by layer with a checkpoint after each; the layer
// callbacks put the photos, the fill of unfilled areas, the grid and the
// release of the half-made image at their depth in the drawing order.
ERRORCODE T_CHART_eRenderDetailedMap(MAPCONTEXT2* pMap, RESOURCECONTEXT2* pResource, NAV_VIEW_INFO* pView,
                                     BOOLEAN bChartView) {
  // POS mode is drawn like the lake chart, without a vector map, so a null pMap or pResource is
  // allowed then.
  const bool bLake = s_bLakeChartOpen || U_CHART_GENERIC_bIsPOSMode();
  if (!bLake && (pMap == nullptr || pResource == nullptr)) {
    log_me("T_CHART_eRenderDetailedMap: no map or resource context for the chart image");
    return CHART_NO_CHART;
  }
  const S32 nWidth = pView->pBitmap->pixels_wide, nHeight = pView->pBitmap->pixels_high;
  // Each row rounds up to whole 32-bit words. For example, 800 x 600 needs 25 x 600 = 15000 words
  // and fits, while 1280 x 720 needs 40 x 720 = 28800 and is refused.
  if (nWidth <= 0 || nHeight <= 0 || (size_t)((nWidth + 31) / 32) * (size_t)nHeight > kMaskWords) {
    log_me("T_CHART_eRenderDetailedMap: image of %d x %d too large for the polygon filler", (int)nWidth,
           (int)nHeight);
    return CHART_STOPPED;
  }
  ERRORCODE result = CHART_OK;
  PLTK_WINDOWINFO wi{};
  const BOOLEAN bRead = U_CHART_CACHE_bRecoveryPoint([&] {
    // Premium overlay: the land over the photos keeps the image.
    BOOLEAN bPremium = FALSE;
    U32 u32Transparency = u32Key(FCID("SPOT"), 60);
    // SPOT defaults to 60. When IPEN cannot be fetched or is off, or when the lake chart is open,
    // the overlay is fully transparent at 100.
    if (!H_DATABASE_bFetchBoolean(FCID("IPEN"), &bPremium) || !bPremium || s_bLakeChartOpen) u32Transparency = 100;
    U32 u32Style = u32Key(FCID("SPCO"), PREMIUM_OVERLAY_HIDDEN);
    // Values above PREMIUM_OVERLAY_LAND_AND_WATER fall back to hidden.
    if (u32Style > PREMIUM_OVERLAY_LAND_AND_WATER) u32Style = PREMIUM_OVERLAY_HIDDEN;
    const bool bLandOverPhotos = u32Style == PREMIUM_OVERLAY_LAND && u32Transparency <= 99;
    // In every other case the bitmap is first filled with colour-table entry 100.
    if (!bLandOverPhotos) G_BMP_vSet(pView->pBitmap, (COLOR)gCOLOR_pcolColorTable[100]);

    pltr_InitWL(&wi, &pView->GrContext, &pView->RotContext, &pView->ptCenterRel, &pView->CenterOffset);
    wi.pCheckpointFunction = nCheckpoint;

    // The layers and groups of the pane and chart detail.
    U32 u32Detail = 3;
    // A missing SCDL, or level 3, switches layers with mode 2 and no lists. Levels 2 and 1, and
    // level 4 when a custom set is needed, pick their group; anything else picks the basic group.
    // Weather and decluttered views keep mode 3 with their own lists.
    const bool bDetail = H_DATABASE_bFetchU32(FCID("SCDL"), &u32Detail) != FALSE;
    SINT nMode = 3;
    if (!bChartView) {
      T_CHART_LAYERS_vSetupLayers(GRP_WEATHER);
    } else if (T_CHART_bChartDeclutterEnabled()) {
      T_CHART_LAYERS_vSetupChartDeclutterLayer();
    } else if (!bDetail || u32Detail == 3) {
      nMode = 2;
    } else {
      LAYER_TOKENS eToken = GRP_BASIC;
      if (u32Detail == 2) eToken = GRP_UNDERWATER;
      else if (u32Detail == 1) eToken = GRP_NAVIGATION;
      else if (u32Detail == 4 && CHART_LAYER_bIsCustomNeeded()) eToken = GRP_CUSTOM;
      T_CHART_LAYERS_vSetupLayers(eToken);
    }
    if (bLake) {
      // The lake chart has no vector map: nothing to switch.
    } else if (nMode == 2) {
      (void)plt_SetLayerOnOff(&wi, pMap, 2, nullptr, nullptr);
    } else {
      const U32 st = plt_SetLayerOnOff(&wi, pMap, 3, T_CHART_LAYERS_pu8GetGroupListPointer(),
                                       T_CHART_LAYERS_pu8GetLayerListPointer());
      // A failed layer switch ends the render with that status before any layer is drawn.
      if (bIsError(st)) {
        result = st;
        return;
      }
      pl_CreekBedsOn(T_CHART_LAYER_bCreekBedsOn());
      pl_NatureOfSeabedOn(T_CHART_LAYER_bNatureOfSeabedOn());
    }
    // Spot soundings.
    BOOLEAN bSoundings = FALSE;
    const bool bShowSoundings = H_DATABASE_bFetchBoolean(FCID("SCSS"), &bSoundings) && bSoundings;
    wi.pltGroupOn[0] = bShowSoundings ? TRUE : FALSE;
    // The lake chart has no map context in which to switch layer 140.
    if (!bLake) (void)(bShowSoundings ? ch2_SetLayerOn(pMap, 140) : ch2_SetLayerOff(pMap, 140));

    // The polygon filler on the image, with the inverse mask when the
    // unfilled pixels are filled after the land.
    U32 st = gr_PolyFillInit(&s_PolyFill_Chart, nWidth, nHeight, s_VSMem_Chart);
    if (bIsError(st)) {
      result = st;
      return;
    }
    // Reset on each render, so a mask set by an earlier render is not reused.
    s_PolyFill_Chart.inversefillmask = nullptr;
    if (bLandOverPhotos) {
      s_PolyFill_Chart.inversefillmask = s_VSMem_Inverse;
      (void)gr_PolyFillClearInverseMask(&s_PolyFill_Chart);
    }

    // Depth unit and object descriptions.
    const UNIT_TYPE eDepthUnit = H_DATABASE_CurrentUnits(D_DEPTH);
    const PL_DEPTHUNIT eUnit = eDepthUnit == U_FEET ? PL_FEET : eDepthUnit == U_FATHOMS ? PL_FATHOMS : PL_METERS;
    // The -1 ids make pCompanionResource return null and keep both companions out of the lake
    // chart.
    const S32 nChart = bLake ? -1 : pMap->sMapHeader.iChartDeviceId;
    const S32 nPP = bLake ? -1 : U_CHART_CACHE_s32GetPPChartId(nChart);
    const S32 nPSG = bLake ? -1 : U_CHART_CACHE_s32GetPSGChartId(nChart);
    RESOURCECONTEXT2* pPP = pCompanionResource(nPP);
    RESOURCECONTEXT2* pPSG = pCompanionResource(nPSG);
    (void)xp_Init(u32DescriptionLanguage(), pResource, pPSG, pPP, (U32)eUnit);

    // Presentation constants.
    F32 fSafety = 0.0f;
    double dSafety = 0.0;
    if (H_DATABASE_bFetchFloat(FCID("SCSD"), &fSafety)) dSafety = dConvertFromInternal(fSafety, D_DEPTH, eDepthUnit);
    PLT_CONSTDBASE cd{};
    cd.DepthUnit = eUnit;
    cd.ucDepthContour = 255;
    // Clamped into 0..255 and truncated: 12.7 becomes 12, 300 becomes 255, and a negative or
    // missing value becomes 0.
    cd.ucSafetyContour = (UCHAR)(dSafety > 255.0 ? 255 : dSafety > 0.0 ? (int)dSafety : 0);
    cd.pRotateInfo = &pView->RotContext;
    cd.pPolyFillDescr = &s_PolyFill_Chart;
    cd.LightSectorsOn = PL_TOGGLE_ON;
    cd.PresentationType = PL_TOGGLE_US;
    cd.PortogueseSeabedAreaOn = PL_TOGGLE_ON;
    cd.DispMode = PL_DISPMODE_DAY;
    cd.ChartDetail = bDetail && u32Detail == 3 ? PL_DETAILED : PL_USER;

    // The layer callbacks: photos while the overlay shows them, else the grid.
    const PREMIUM_OVERLAY_STYLE eStyle =
        u32Transparency < 100 ? (PREMIUM_OVERLAY_STYLE)u32Style : PREMIUM_OVERLAY_HIDDEN;
    T_CHART_vSetLayerCallbackRender(T_CHART_pRenderImage(), pView, &s_PolyFill_Chart, eStyle);
    T_CHART_vInstallLayerCallbacks(&wi);

    if (bLake) {
      // The lake chart is drawn instead, under the render mutex.
      L_MUTEX_LockWait((MUTEX)104);
      // The mutex is held just for the lake chart's draw.
      const ERRORCODE e = U_CHART_GENERIC_vRenderChart(pView);
      L_MUTEX_Unlock((MUTEX)104);
      if (bIsError(e)) result = e;
    } else {
      result = eDrawLayers(&wi, pMap, pResource, &cd, bChartView);
      // Each companion is drawn only after the step before it succeeded. The PSG companion also
      // needs chart detail level 3.
      if (result == CHART_OK && nPP >= 0)
        result = eDrawCompanion(&wi, CHART_FILETYPE_PP, pPP, pView, &cd, bChartView);
      if (result == CHART_OK && nPSG >= 0 && bDetail && u32Detail == 3)
        result = eDrawCompanion(&wi, CHART_FILETYPE_PSG, pPSG, pView, &cd, bChartView);
    }
    // The grid or photos and the image's release are always finished.
    if (result == CHART_OK) T_CHART_vFinishLayerCallbacks(&wi);
  });
  // Cleared after the recovery point, so it is cleared even when a chart read failed mid-render.
  T_CHART_vSetLayerCallbackRender(nullptr, nullptr, nullptr, PREMIUM_OVERLAY_HIDDEN);
  if (!bRead) log_me("CHART: detailed render stopped, a chart read failed");
  // A failed read overrides whatever status the render had reached.
  return bRead ? result : CHART_STOPPED;
}

// Draws the map coarsely in slices of about 100 ms. With bContinue FALSE it starts over and turns
// on layers 61, 60 and 58; otherwise it resumes at the layer, feature and vector kept in s_Fast.
// CHART_STOPPED means the slice ran out of time or the view changed, and a call with bContinue
// TRUE should follow. CHART_OK means the last layer is done.
ERRORCODE T_CHART_eRenderFastMap(MAPCONTEXT2* pMap, RESOURCECONTEXT2* /*pResource*/, NAV_VIEW_INFO* pView,
                                 BOOLEAN bContinue) {
  ERRORCODE result = CHART_OK;
  const BOOLEAN bRead = U_CHART_CACHE_bRecoveryPoint([&] {
    const U64 start = PLATFORM_u64MonotonicNs();
    FastState& f = s_Fast;
    if (!bContinue) {
      f = FastState{};
      ch2_SetLayerOn(pMap, 61);
      ch2_SetLayerOn(pMap, 60);
      ch2_SetLayerOn(pMap, 58);
    }
    U32 u32Vectors = 0;
    for (;;) {
      if (!f.bInLayer) {
        const U32 st = ch2_GetLayer(pMap, &f.lc, f.u32LayerIndex);
        f.u32LayerIndex++;
        // With no more layers, the index goes back to 1 for the next full pass.
        if (st != CHART_OK) {
          result = bIsError(st) ? st : CHART_OK;
          f.u32LayerIndex = 1;
          return;
        }
        if (!ch2_IsLayerOn(pMap, f.lc.sLayerInformation.ucLayerCode)) continue;
        f.bInLayer = true;
        f.fc = FEATURECONTEXT2{};
      }
      gr_SetColor(&pView->GrContext, 0);
      // The low two bits give the geometry: 0 is drawn as a single pixel, 3 is skipped, and 1 and
      // 2 are drawn as polylines.
      const U32 type = f.lc.sLayerInformation.ucLayerCode & 3u;
      for (;;) {
        if (!f.bInFeature) {
          if (ch2_GetFeature(pMap, &f.lc, &f.fc, CH2_FILTER_VIEW | CH2_FILTER_ZOOM) != CHART_OK) break;
          f.bInFeature = true;
          f.vc = VECTORCONTEXT2{};
          if (type == 0) {
            POINT p;
            vToView(pView, f.fc.sFeatureRecordInfo.lxViewCoordinates, f.fc.sFeatureRecordInfo.lyViewCoordinates,
                    &p);
            gr_SetPixel(&pView->GrContext, p.x, p.y);
            f.bInFeature = false;
            u32Vectors++;
            continue;
          }
          if (type == 3) {
            f.bInFeature = false;
            continue;
          }
        }
        // One polyline piece at a time, so that a slice can end between them.
        const S32 lim = (pMap->sVideoSize.iWidth > pMap->sVideoSize.iHeight ? pMap->sVideoSize.iWidth
                                                                             : pMap->sVideoSize.iHeight) + 16;
        MAPDATA2 out{};
        const U32 st = ch2_GetVector(pMap, &f.lc, &f.fc, &f.vc, &out);
        if (!f.vc.bIsHiddenLine) {
          // The buffer holds x, y pairs, and each step joins one point to the next, so n pairs
          // give n-1 segments.
          for (int i = 0; i + 3 < out.iCount; i += 2) {
            POINT a, b;
            vToView(pView, out.iBuf[i], out.iBuf[i + 1], &a);
            vToView(pView, out.iBuf[i + 2], out.iBuf[i + 3], &b);
            U_NAV_vClipLineToBox(&a, &b, -16, lim);
            gr_SmartDrawLine(&pView->GrContext, 1, a.x, a.y, b.x, b.y);
          }
        }
        // The feature is finished when the vector read fails or its layer reaches the end of the
        // record.
        const bool bMore = !bIsError(st) && f.lc.usCurrentState != LAYERSTATE_ENDOF_RECORD2;
        if (!bMore) f.bInFeature = false;
        // Elapsed time and view changes are checked every 64 points or vector pieces. Because
        // s_Fast keeps the position, the next call picks up at the same piece.
        if ((++u32Vectors & 63u) == 0) {
          const bool bChanged = T_VIEW_bViewChangedWhileRendering() != FALSE;
          if (bChanged || PLATFORM_u64MonotonicNs() - start > 100000000ull) {
            result = CHART_STOPPED;
            return;
          }
        }
      }
      f.bInLayer = false;
      f.bInFeature = false;
    }
  });
  return bRead ? result : CHART_OK;
}
