// View choice and map rendering.
#include "source/chart/t_chart_view.h"

#include <math.h>

#include <atomic>

#include "chartengine/ch2_feature.h"
#include "chartengine/ch2_record.h"
#include "chartengine/gr_raster.h"
#include "lsvc/lsvc.h"
#include "source/chart/t_chart.h"
#include "source/chart/t_chart_image.h"
#include "source/chart/u_chart_generic.h"
#include "source/core/h_database.h"
#include "source/graphics/g_bitmap.h"
#include "source/graphics/g_bmp.h"
#include "source/graphics/t_view.h"
#include "source/platform/platform.h"

namespace {

constexpr double kRangeUnit = 0.00026993904776301513;
std::atomic<bool> s_bDetailedRenderingInProgress{false};
std::atomic<bool> s_bAbortDetailedRender{false};
std::atomic<bool> s_bLakeChartOpen{false};

struct Candidate {
  S32 nEntry = -1;
  S32 nMap = -1;
  S32 nLevel = 0;
  bool bRemovable = false;
  bool Held() const { return nEntry >= 0; }
};

S64 s64Wrap(S64 d) {
  if (d > CHART_HALF_WORLD_MM) d -= CHART_WORLD_WIDTH_MM;
  else if (d < -CHART_HALF_WORLD_MM) d += CHART_WORLD_WIDTH_MM;
  return d;
}

S64 s64Scaled(S32 nBorder, S32 nShift) {
  if (nShift >= 0) return (S64)nBorder << (nShift > 40 ? 40 : nShift);
  return (S64)nBorder >> (-nShift > 62 ? 62 : -nShift);
}

bool bIsError(U32 status) { return status < 0x10000000u; }

// The fast render's contexts, kept between slices.
struct FastState {
  LAYERCONTEXT2 lc{};
  FEATURECONTEXT2 fc{};
  VECTORCONTEXT2 vc{};
  bool bInLayer = false;
  bool bInFeature = false;
  bool bLayerStarted = false;
  UINT32 u32LayerIndex = 1;
};
FastState s_Fast;

void vToView(const NAV_VIEW_INFO* pView, S32 x, S32 y, POINT* out) {
  POINT d{x - pView->ptCenterRel.x, y - pView->ptCenterRel.y};
  U_NAV_vRotatePoint(&pView->RotContext, &d, out);
  out->x += pView->CenterOffset.x;
  out->y += pView->CenterOffset.y;
}

// Draws the polyline pieces of the feature; counts vectors for the caller.
void vDrawFeatureLines(MAPCONTEXT2* pMap, LAYERCONTEXT2* lc, FEATURECONTEXT2* fc, VECTORCONTEXT2* vc,
                       NAV_VIEW_INFO* pView, U32* pu32Vectors) {
  const S32 lim = (pMap->sVideoSize.iWidth > pMap->sVideoSize.iHeight ? pMap->sVideoSize.iWidth
                                                                       : pMap->sVideoSize.iHeight) + 16;
  for (int guard = 0; guard < 100000; guard++) {
    MAPDATA2 out{};
    const U32 st = ch2_GetVector(pMap, lc, fc, vc, &out);
    if (!vc->bIsHiddenLine) {
      for (int i = 0; i + 3 < out.iCount; i += 2) {
        POINT a, b;
        vToView(pView, out.iBuf[i], out.iBuf[i + 1], &a);
        vToView(pView, out.iBuf[i + 2], out.iBuf[i + 3], &b);
        U_NAV_vClipLineToBox(&a, &b, -16, lim);
        gr_SmartDrawLine(&pView->GrContext, 1, a.x, a.y, b.x, b.y);
      }
    }
    (*pu32Vectors)++;
    if (bIsError(st) || lc->usCurrentState == LAYERSTATE_ENDOF_RECORD2) break;
  }
}

void vDrawFeature(MAPCONTEXT2* pMap, LAYERCONTEXT2* lc, FEATURECONTEXT2* fc, NAV_VIEW_INFO* pView,
                  U32* pu32Vectors) {
  const U32 type = lc->sLayerInformation.ucLayerCode & 3u;
  if (type == 0) {
    POINT p;
    vToView(pView, fc->sFeatureRecordInfo.lxViewCoordinates, fc->sFeatureRecordInfo.lyViewCoordinates, &p);
    gr_SetPixel(&pView->GrContext, p.x, p.y);
    (*pu32Vectors)++;
  } else if (type == 1 || type == 2) {
    VECTORCONTEXT2 vc{};
    vDrawFeatureLines(pMap, lc, fc, &vc, pView, pu32Vectors);
  }
}

}  // namespace

S32 T_CHART_nBestLevel(const MAPHEADER2* pHeader) {
  const double f = kRangeUnit * (double)pHeader->fMinField;
  if (!(f > 0.0) || !isfinite(f)) return CHART_NO_BEST_LEVEL;
  const double l = rint(log(f) * 1.4426950420544162);
  if (l > 1e6 || l < -1e6) return CHART_NO_BEST_LEVEL;
  return (S32)l + pHeader->sEnvLim.iMaxOvz + 15;
}

void T_CHART_vSetLakeChartOpen(BOOLEAN bOpen) { s_bLakeChartOpen = bOpen != FALSE; }
BOOLEAN T_CHART_bLakeChartOpen(void) { return s_bLakeChartOpen ? TRUE : FALSE; }

ERRORCODE T_CHART_eChooseView(CHART_FILETYPE eType, S32 nZoom, POINT* pCenter, MAPCONTEXT2* pMap, POINT* pRelOut,
                              S32 nOverzoom, S32* pnSuitability, BOOLEAN* pbCovered, BOOLEAN /*bChartView*/) {
  U32 u32Select = 0;
  if (!H_DATABASE_bFetchU32(FCID("SCSL"), &u32Select)) u32Select = CHART_SELECT_AUTO;
  CHART_TABLES& t = T_CHART_Tables();
  if (t.nNumCharts < 1) return CHART_NO_CHART;
  const CHART_BORDERS b = T_CHART_Borders();
  const S64 x = pCenter->x, y = pCenter->y;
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
    for (S32 j = 0; j < dir->iNumOfMaps && j < dir->iMaxMaps; j++) {
      const S32 S = best[j];
      if (S == CHART_NO_BEST_LEVEL) continue;
      if (nZoom < S - nOverzoom) continue;
      if (lower.Held() && lower.nLevel >= S) continue;
      if (higher.Held() && higher.nLevel <= S) continue;
      const MAPHEADER2& h = dir->sMapHeader[j];
      const S64 L = h.slLeftInMercatorMeters, R = h.slRightInMercatorMeters;
      const S64 B = h.slBottomInMercatorMeters, T = h.slTopInMercatorMeters;
      if (y < B || y > T) continue;
      if (R >= L ? (x < L || x > R) : (x < L && x > R)) continue;
      if (h.slResolutionX <= 0 || h.slResolutionY <= 0) continue;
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
  v.fRange = (FLOAT)((double)h.fMinField * z.fEle * kRangeUnit);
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

BOOL T_CHART_bCheckpointDetailed(void) {
  // On the chart task: mail, a pause for the view's own render, the end of
  // the task.
  T_CHART_vRenderCheckpoint();
  if (s_bAbortDetailedRender.exchange(false)) return TRUE;
  return FALSE;
}
BOOL T_CHART_bAbortDetailedRender(void) { return s_bAbortDetailedRender ? TRUE : FALSE; }
void T_CHART_vRequestAbortDetailedRender(void) { s_bAbortDetailedRender = true; }
BOOLEAN T_CHART_bRendering(void) { return s_bDetailedRenderingInProgress ? TRUE : FALSE; }
void T_CHART_vSetRendering(BOOLEAN bOn) { s_bDetailedRenderingInProgress = bOn != FALSE; }

// Every layer of the map drawn by its outlines in the colour of its kind
// (points, lines, areas), layer by layer with a checkpoint after each.
ERRORCODE T_CHART_eRenderDetailedMap(MAPCONTEXT2* pMap, RESOURCECONTEXT2* /*pResource*/, NAV_VIEW_INFO* pView,
                                     BOOLEAN bChartView) {
  ERRORCODE result = CHART_OK;
  G_BMP_vSet(pView->pBitmap, (COLOR)gCOLOR_pcolColorTable[100]);
  if (s_bLakeChartOpen || U_CHART_GENERIC_bIsPOSMode()) {
    // The lake chart is drawn instead, under the render mutex.
    L_MUTEX_LockWait((MUTEX)104);
    const ERRORCODE e = U_CHART_GENERIC_vRenderChart(pView);
    L_MUTEX_Unlock((MUTEX)104);
    return e;
  }
  const BOOLEAN bRead = U_CHART_CACHE_bRecoveryPoint([&] {
    static const S32 kColour[4] = {(S32)(0x80000000u | 0x0000u), (S32)(0x80000000u | 0x4208u),
                                   (S32)(0x80000000u | 0x8C51u), (S32)(0x80000000u | 0x0010u)};
    LAYERCONTEXT2 lc{};
    U32 u32Vectors = 0;
    for (UINT32 n = 1;; n++) {
      const U32 st = ch2_GetLayer(pMap, &lc, n);
      if (st != CHART_OK) {
        if (bIsError(st)) result = st;
        break;
      }
      gr_SetColor(&pView->GrContext, kColour[lc.sLayerInformation.ucLayerCode & 3u]);
      FEATURECONTEXT2 fc{};
      while (ch2_GetFeature(pMap, &lc, &fc, CH2_FILTER_VIEW | CH2_FILTER_ZOOM) == CHART_OK)
        vDrawFeature(pMap, &lc, &fc, pView, &u32Vectors);
      T_CHART_pBitmapState(bChartView ? CHART_TYPE_MAIN : CHART_TYPE_WEATHER)->bBitmapUpdateAvailable = TRUE;
      if (bChartView) T_CHART_pBitmapState(CHART_TYPE_LEFT)->bBitmapUpdateAvailable = TRUE;
      if (T_CHART_bCheckpointDetailed()) {
        result = CHART_STOPPED;
        break;
      }
    }
  });
  return bRead ? result : CHART_STOPPED;
}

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
          for (int i = 0; i + 3 < out.iCount; i += 2) {
            POINT a, b;
            vToView(pView, out.iBuf[i], out.iBuf[i + 1], &a);
            vToView(pView, out.iBuf[i + 2], out.iBuf[i + 3], &b);
            U_NAV_vClipLineToBox(&a, &b, -16, lim);
            gr_SmartDrawLine(&pView->GrContext, 1, a.x, a.y, b.x, b.y);
          }
        }
        const bool bMore = !bIsError(st) && f.lc.usCurrentState != LAYERSTATE_ENDOF_RECORD2;
        if (!bMore) f.bInFeature = false;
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
