// Map zoom, view, conversions and ranges.
#include "source/chartengine/ch2_view.h"

#include <cmath>
#include <cstdlib>

namespace {

// Multiplies Mercator metres to give the fCve, fCvf and fCvd fields of the zoom.
constexpr double kCv = 8.982799339438e-6;
// ch2_CalcMapView sets fRange to fMinField * fEle * kRangeFactor, and ch2_CalcScale divides by
// kRangeFactor * fMinField, so the two functions stay inverse.
constexpr double kRangeFactor = 0.00026993904776301513;
constexpr double kEps = 2.220446049250313e-16;  // 2^-52
// Indexed by gridIndex, which gives 0..19. Repeated entries let neighbouring log2 ranges share one
// grid step.
const double kGridStepTable[20] = {0.1, 0.1, 0.2, 0.5, 1, 2, 2, 5, 10, 20, 60, 60, 120, 300, 600, 1200, 1200, 2400, 2400, 2400};

// Rounds a double through float, so each derived FLOAT field gets float precision.
FLOAT single(double v) { return (double)(float)v; }

// Rounded quotient, half away from zero, in 64 bits.
S64 roundDiv(S64 num, S64 den) {
  // C++ division truncates toward zero, so half is added or subtracted first. With den 4, num 6
  // gives (6 + 2) / 4 = 2 and num -6 gives (-6 - 2) / 4 = -2.
  const S64 half = den / 2;
  return (num >= 0 ? num + half : num - half) / den;
}

// The difference a - b, wrapped into one world width for a map across the
// date line.
S64 xDiff(const MAPHEADER2& h, S64 a, S64 b) {
  // When the right edge is below the left, both coordinates go through nv_AllAround before
  // subtracting; otherwise the plain difference is used. The S32 casts need a and b to fit in 32
  // bits.
  if (h.slRightInMercatorMeters < h.slLeftInMercatorMeters) return (S64)nv_AllAround((S32)a) - nv_AllAround((S32)b);
  return a - b;
}

// Truncates log2 of |range| toward zero, clamps it to -3..17 and adds 3. Range 0.3 gives log2
// -1.74, truncated to -1, index 2 (step 0.2); range 200000 gives 17, which becomes 20 and is
// capped at 19. A near-zero range goes to index 0 without calling log2.
SINT gridIndex(double range) {
  if (std::fabs(range) <= kEps) return 0;
  S64 i = (S64)std::trunc(std::log2(std::fabs(range)));
  if (i < -3) i = -3;
  if (i > 17) i = 17;
  i += 3;
  return i > 19 ? 19 : (SINT)i;
}

// The limit is the smaller of the header's iMaxScale and iMaxOvz + iMaxScale of the environment
// limits. A scaling equal to the limit passes.
U32 scaleStatus(const MAPHEADER2& h, SINT s) {
  SINT limit = h.sEnvLim.iMaxOvz + h.sEnvLim.iMaxScale;
  if (h.iMaxScale < limit) limit = h.iMaxScale;
  if (s > limit) return CH2_ZOOM_TOO_FINE;
  if (s < 0) return CH2_ZOOM_NEGATIVE;
  return CH2_OK;
}

// Multiplies by 2^n in 64 bits, then narrows to S32; shiftLeft(256, 3) is 2048.
S32 shiftLeft(S32 v, SINT n) { return (S32)((S64)v * ((S64)1 << n)); }

}  // namespace

U32 ch2_GetMapHeader(const MAPCONTEXT2* mc, MAPHEADER2* out) { *out = mc->sMapHeader; return CH2_OK; }
U32 ch2_SetMapHeader(MAPCONTEXT2* mc, const MAPHEADER2* in) { mc->sMapHeader = *in; return CH2_OK; }
// An iMapId of -1 is what ctk2r_GetViewRange tests to report CH2_NO_MAP. The layer counters are
// reset together with the header.
U32 ch2_ClearMapHeader(MAPCONTEXT2* mc) {
  mc->sMapHeader = MAPHEADER2{};
  mc->sMapHeader.iChartDeviceId = -1;
  mc->sMapHeader.iMapId = -1;
  mc->usNumberOfLayers = 0;
  mc->usCurrentLayerNumber = 0;
  return CH2_OK;
}
U32 ch2_GetMapView(const MAPCONTEXT2* mc, MAPVIEW2* out) { *out = mc->sMapView; return CH2_OK; }
U32 ch2_SetMapView(MAPCONTEXT2* mc, const MAPVIEW2* in) { mc->sMapView = *in; return CH2_OK; }
U32 ch2_GetMapZoom(const MAPCONTEXT2* mc, MAPZOOM2* out) { *out = mc->sMapZoom; return CH2_OK; }
U32 ch2_SetMapZoom(MAPCONTEXT2* mc, const MAPZOOM2* in) { mc->sMapZoom = *in; return CH2_OK; }
U32 ch2_ClearMapView(MAPCONTEXT2* mc) { mc->sMapView = MAPVIEW2{}; return CH2_OK; }
U32 ch2_ClearMapZoom(MAPCONTEXT2* mc) {
  mc->sMapZoom = MAPZOOM2{};
  // A cleared zoom scales sizes by one, which matches iScaling 0.
  mc->sMapZoom.fEle = 1.0;
  return CH2_OK;
}
U32 ch2_ClearChartView(MAPCONTEXT2* mc) { mc->sChartView = CHARTVIEW2{}; return CH2_OK; }

// The header needs positive resolutions. A scaling below iMaxScale sets fEle to 2^s and the size
// to width or height (512 when 0) times fEle: s 2 with width 800 gives 3200. A scaling at or above
// iMaxScale is held at iMaxScale with a 512 by 512 screen. The returned status judges the
// requested s, so CH2_ZOOM_TOO_FINE can come back with the zoom already filled in.
U32 ch2_CalcMapZoom(MAPCONTEXT2* mc, SINT s, SINT width, SINT height) {
  const MAPHEADER2& h = mc->sMapHeader;
  MAPZOOM2& z = mc->sMapZoom;
  if (h.slResolutionX <= 0 || h.slResolutionY <= 0) return CH2_ZERO_DIVISOR;
  if (s < h.iMaxScale) {
    z.iScaling = s;
    z.fEle = std::ldexp(1.0, s);
    z.slGCSizeX = (SLONG)((width != 0 ? width : 512) * z.fEle);
    z.slGCSizeY = (SLONG)((height != 0 ? height : 512) * z.fEle);
  } else {
    z.iScaling = h.iMaxScale;
    z.fEle = std::ldexp(1.0, h.iMaxScale);
    z.slGCSizeX = z.slGCSizeY = (SLONG)(512 * z.fEle);
  }
  z.slMsize = shiftLeft(256, h.sEnvLim.iMaxOvz);
  // xDiff gives the wrapped width when the right edge is below the left. fMmPixX and fMmPixY are
  // metres per absolute pixel.
  const double w = (double)xDiff(h, h.slRightInMercatorMeters, h.slLeftInMercatorMeters);
  z.fMmPixX = single(w / h.slResolutionX);
  z.fMmPixY = single((double)((S64)h.slTopInMercatorMeters - h.slBottomInMercatorMeters) / h.slResolutionY);
  z.fCve = single(h.slLeftInMercatorMeters * kCv);
  z.fCvf = single(z.fMmPixX * kCv);
  z.fCvd = single(h.slRightInMercatorMeters * kCv);
  return scaleStatus(h, s);
}

U32 ch2_SetScreenSize(MAPCONTEXT2* mc, SINT width, SINT height) {
  mc->sMapZoom.slGCSizeX = (SLONG)((width > 512 ? width : 512) * mc->sMapZoom.fEle);
  mc->sMapZoom.slGCSizeY = (SLONG)((height > 512 ? height : 512) * mc->sMapZoom.fEle);
  return CH2_OK;
}

// ch2_CalcMapZoom must run first, because the view reads iScaling, fEle and the view size. The
// centre is in absolute pixels. At iMaxScale the origin is 0,0 and counts as clamped. notClamped
// gets 1 only when neither axis had to be moved.
U32 ch2_CalcMapView(MAPCONTEXT2* mc, POINT c, SINT margin, BOOL* notClamped) {
  const MAPHEADER2& h = mc->sMapHeader;
  const MAPZOOM2& z = mc->sMapZoom;
  MAPVIEW2& v = mc->sMapView;
  bool clamped = false;
  if (z.iScaling == h.iMaxScale) {
    v.sPointScreenOrg = {0, 0};
    clamped = true;
  } else {
    // The origin is centre minus half the size, kept in 0..res - size. Centre 1000, size 800, res
    // 1500 gives 600 (unchanged); centre 1400 gives 1000, clamped to 700. A view wider than the
    // map pins the origin to 0.
    auto axis = [&](S32 centre, S32 size, S32 res) {
      S64 o = (S64)centre - size / 2;
      const S64 hi = res - size > 0 ? (S64)res - size : 0;
      if (o < 0) { o = 0; clamped = true; }
      if (o > hi) { o = hi; clamped = true; }
      return (S32)o;
    };
    v.sPointScreenOrg.x = axis(c.x, z.slGCSizeX, h.slResolutionX);
    v.sPointScreenOrg.y = axis(c.y, z.slGCSizeY, h.slResolutionY);
  }
  if (notClamped != nullptr) *notClamped = clamped ? 0 : 1;
  const POINT o = v.sPointScreenOrg;
  v.sPointMiddle = {o.x + z.slGCSizeX / 2, o.y + z.slGCSizeY / 2};
  // The margin is in screen pixels, so it is scaled by fEle before insetting the corners.
  const S32 m = (S32)(margin * z.fEle);
  v.sPointLeftBottom = {o.x + m, o.y + m};
  v.sPointRightTop = {o.x + z.slGCSizeX - m, o.y + z.slGCSizeY - m};
  // fRange doubles with each scaling step.
  v.fRange = single(h.fMinField * z.fEle * kRangeFactor);
  // The corners are converted after the pixel rectangle is set. An error returns before the grid
  // fields are touched.
  U32 st = ch2_PixelToMeter(mc, &v.sPointLeftBottom, &v.sLeftBottomInMM);
  if (CH2_bIsError(st)) return st;
  st = ch2_PixelToMeter(mc, &v.sPointRightTop, &v.sRightTopInMM);
  if (CH2_bIsError(st)) return st;
  v.fGridStep = kGridStepTable[gridIndex(v.fRange)];
  const S32 lx = v.sLeftBottomInMM.x, rx = v.sRightTopInMM.x;
  const S32 by = v.sLeftBottomInMM.y, ty = v.sRightTopInMM.y;
  POINT mid;
  // Averages the metre corners only when both have the same sign; otherwise the axis becomes 0.
  // For x, a non-negative left corner with a negative right corner, as PixelToMeter gives after
  // wrapping, yields 20038299.
  mid.y = ((by < 0) == (ty < 0)) ? (S32)(((S64)by + ty) / 2) : 0;
  if ((lx < 0) == (rx < 0)) mid.x = (S32)(((S64)lx + rx) / 2);
  else if (lx < 0) mid.x = 0;
  else mid.x = lx < rx ? 0 : 20038299;
  // An error that NV_bUsable rejects is returned as is, leaving the grid fields from the previous
  // call.
  const ERRORCODE e = nv_MeterToDegr(&mid, &v.sGridMiddle);
  if (!NV_bUsable(e)) return e;
  double klat = 0;
  nv_DistCorrection(v.sGridMiddle.lat, &klat);
  v.fGridKlat = single(klat);
  // Stored as 60 times the coordinate, floored to a multiple of fGridStep: lat 10.37 with step 5
  // gives floor(622.2 / 5) * 5 = 620.
  v.sGridMiddle.lat = std::floor(60 * v.sGridMiddle.lat / v.fGridStep) * v.fGridStep;
  v.sGridMiddle.lon = std::floor(60 * v.sGridMiddle.lon / v.fGridStep) * v.fGridStep;
  // Tested last, so every view field is already updated when CH2_OUTSIDE_MAP is returned. Only the
  // upper bounds are checked.
  if (c.x > h.slResolutionX || c.y > h.slResolutionY) return CH2_OUTSIDE_MAP;
  return CH2_OK;
}

// Call after ch2_CalcMapView. iZoomLevel is log2 of fRange rounded to nearest plus 3 (fRange 4
// gives 5), or 0 for no range. Origin and size are shifted right by iMaxOvz clamped to 0..31, and
// iScaling is taken relative to iMaxOvz.
U32 ch2_CalcChartView(MAPCONTEXT2* mc) {
  CHARTVIEW2& cv = mc->sChartView;
  const double r = mc->sMapView.fRange;
  cv.iZoomLevel = r > 0 ? (SINT)std::floor(0.5 + std::log2(r)) + 3 : 0;
  SINT t = mc->sMapHeader.sEnvLim.iMaxOvz;
  if (t > 31) t = 31;
  if (t < 0) t = 0;
  cv.iScaling = mc->sMapZoom.iScaling - mc->sMapHeader.sEnvLim.iMaxOvz;
  cv.ulViewOrigX = (UINT32)mc->sMapView.sPointScreenOrg.x >> t;
  cv.ulViewOrigY = (UINT32)mc->sMapView.sPointScreenOrg.y >> t;
  cv.ulViewSizeX = (UINT32)mc->sMapZoom.slGCSizeX >> t;
  cv.ulViewSizeY = (UINT32)mc->sMapZoom.slGCSizeY >> t;
  return CH2_OK;
}

// Inverts the fRange formula: s = round(log2(range / (kRangeFactor * fMinField))). A range of 8
// times that denominator gives 3. s is clamped to ±1e6 before the cast.
U32 ch2_CalcScale(const MAPCONTEXT2* mc, double range, SINT* scaling) {
  const double den = kRangeFactor * mc->sMapHeader.fMinField;
  if (den <= 0 || range <= 0) {
    *scaling = 0;
    return CH2_ZERO_DIVISOR;
  }
  const double s = std::floor(0.5 + std::log2(range / den));
  *scaling = s > 1e6 ? 1000000 : s < -1e6 ? -1000000 : (SINT)s;
  return scaleStatus(mc->sMapHeader, *scaling);
}

// Returns a / |b|. When b is 0, out is 0 and CH2_ZERO_DIVISOR is returned.
U32 ch2_CalcRatio(double a, SINT b, FLOAT* out) {
  if (b == 0) {
    *out = 0.0;
    return CH2_ZERO_DIVISOR;
  }
  *out = a / std::fabs((double)b);
  return CH2_OK;
}

// Uses the same y bound as ch2_MeterToPixel. The absolute difference of phi for the two y values
// is scaled by two constants, then divided by 2^(a - b), so each step of a - b halves the result.
U32 ch2_CalcField(SLONG y1, SLONG y2, SINT a, SINT b, FLOAT* out) {
  if (std::labs(y1) > 15433198 || std::labs(y2) > 15433198) {
    *out = 0.0;
    return CH2_OUT_OF_RANGE;
  }
  auto phi = [](SLONG y) {
    return std::atan(1.0067642927 * std::tan(2 * std::atan(std::exp(y * 1.5677942451917318e-7)) - 1.570796327));
  };
  *out = single(std::fabs(phi(y2) - phi(y1)) * 57.29577951308 * 111136.2 / std::ldexp(1.0, a - b));
  return CH2_OK;
}

// Same table as the view grid: 3.0 gives log2 1.58, truncated to 1, index 4, step 1.
FLOAT ch2_RoundGridStep(double x) {
  if (std::fabs(x) <= kEps) return 0.1;
  return kGridStepTable[gridIndex(x)];
}

// Snaps fRange to a power of two from 1/32 to 1 when it falls in that value's band. Bands are
// tested in order, so 0.09 takes 0.0625 and 0.17 takes 0.125. Other values round to the nearest
// integer, so 0.4 gives 0.
U32 ctk2r_GetViewRange(const MAPCONTEXT2* mc, FLOAT* out) {
  if (mc->sMapHeader.iMapId == -1) return CH2_NO_MAP;
  const double r = mc->sMapView.fRange;
  if (std::fabs(r - 0.03125) <= 0.015625) *out = 0.03125;
  else if (std::fabs(r - 0.0625) <= 0.03125) *out = 0.0625;
  else if (std::fabs(r - 0.125) <= 0.0625) *out = 0.125;
  else if (std::fabs(r - 0.25) <= 0.0625) *out = 0.25;
  else if (std::fabs(r - 0.5) <= 0.0625) *out = 0.5;
  else if (std::fabs(r - 1) <= 0.0625) *out = 1;
  else *out = std::floor(r + 0.5);
  return CH2_OK;
}

// A linear map from the header's metre rectangle onto 0..resolution, rounded by roundDiv. With
// bottom 0, top 1000, resY 500 and y 301, 150.5 rounds to 151. Pixels off the map are still
// written with CH2_OUTSIDE_MAP; input outside the coordinate bounds writes 0,0.
U32 ch2_MeterToPixel(const MAPCONTEXT2* mc, const POINT* in, POINT* out) {
  const MAPHEADER2& h = mc->sMapHeader;
  if (std::labs(in->y) > 15433198 || std::labs(in->x) > 20038300) {
    *out = {0, 0};
    return CH2_OUT_OF_RANGE;
  }
  const S64 H = (S64)h.slTopInMercatorMeters - h.slBottomInMercatorMeters;
  const S64 W = xDiff(h, h.slRightInMercatorMeters, h.slLeftInMercatorMeters);
  if (H == 0 || W == 0) {
    *out = {0, 0};
    return CH2_ZERO_DIVISOR;
  }
  const S64 py = roundDiv((S64)h.slResolutionY * ((S64)in->y - h.slBottomInMercatorMeters), H);
  const S64 px = roundDiv((S64)h.slResolutionX * xDiff(h, in->x, h.slLeftInMercatorMeters), W);
  out->x = (S32)px;
  out->y = (S32)py;
  return (px >= 0 && px <= h.slResolutionX && py >= 0 && py <= h.slResolutionY) ? CH2_OK : CH2_OUTSIDE_MAP;
}

// The inverse of ch2_MeterToPixel. x is wrapped back into ±20038300 by one add or subtract of
// 40076600. The status judges the input pixel, not the metres.
U32 ch2_PixelToMeter(const MAPCONTEXT2* mc, const POINT* in, POINT* out) {
  const MAPHEADER2& h = mc->sMapHeader;
  if (h.slResolutionX <= 0 || h.slResolutionY <= 0) {
    *out = {0, 0};
    return CH2_ZERO_DIVISOR;
  }
  const S64 H = (S64)h.slTopInMercatorMeters - h.slBottomInMercatorMeters;
  const S64 W = xDiff(h, h.slRightInMercatorMeters, h.slLeftInMercatorMeters);
  const S64 y = h.slBottomInMercatorMeters + roundDiv((S64)in->y * H, h.slResolutionY);
  S64 x = h.slLeftInMercatorMeters + roundDiv((S64)in->x * W, h.slResolutionX);
  if (x < -20038300) x += 40076600;
  else if (x > 20038300) x -= 40076600;
  out->x = (S32)x;
  out->y = (S32)y;
  return (in->x >= 0 && in->x <= h.slResolutionX && in->y >= 0 && in->y <= h.slResolutionY) ? CH2_OK
                                                                                               : CH2_OUTSIDE_MAP;
}

// Screen pixel times 2^iScaling plus the origin, with the shift clamped to 0..31: scaling 2,
// origin 1000 and input 10 give 1040.
U32 ch2_AbsolutePixels(const MAPCONTEXT2* mc, const POINT* in, POINT* out) {
  SINT s = mc->sMapZoom.iScaling;
  if (s < 0) s = 0;
  if (s > 31) s = 31;
  out->x = (S32)((S64)in->x * ((S64)1 << s) + mc->sMapView.sPointScreenOrg.x);
  out->y = (S32)((S64)in->y * ((S64)1 << s) + mc->sMapView.sPointScreenOrg.y);
  return CH2_OK;
}

// The arithmetic shift floors, so offsets below one screen pixel are lost: 1003 - 1000 >> 2 gives
// 0, and -1 >> 2 gives -1.
U32 ch2_RelativePixels(const MAPCONTEXT2* mc, const POINT* in, POINT* out) {
  SINT s = mc->sMapZoom.iScaling;
  if (s < 0) s = 0;
  if (s > 31) s = 31;
  out->x = (S32)(((S64)in->x - mc->sMapView.sPointScreenOrg.x) >> s);
  out->y = (S32)(((S64)in->y - mc->sMapView.sPointScreenOrg.y) >> s);
  return CH2_OK;
}

// Errors from the nv conversion that NV_bUsable rejects are passed back unchanged.
U32 ch2_GeographicToPixel(const MAPCONTEXT2* mc, const DMS_POSITION* in, POINT* out) {
  POINT m{};
  const ERRORCODE e = nv_GeographicToMeters(&m, in);
  if (!NV_bUsable(e)) return e;
  return ch2_MeterToPixel(mc, &m, out);
}

U32 ch2_DegrToPixel(const MAPCONTEXT2* mc, const POSITION* in, POINT* out) {
  POINT m{};
  const ERRORCODE e = nv_DegrToMeter(in, &m);
  if (!NV_bUsable(e)) return e;
  return ch2_MeterToPixel(mc, &m, out);
}

U32 ch2_PixelToGeographic(const MAPCONTEXT2* mc, const POINT* in, DMS_POSITION* out) {
  POINT m{};
  const U32 st = ch2_PixelToMeter(mc, in, &m);
  if (CH2_bIsError(st)) return st;
  return nv_MetersToGeographic(&m, out);
}

U32 ch2_PixelToDegr(const MAPCONTEXT2* mc, const POINT* in, POSITION* out) {
  POINT m{};
  const U32 st = ch2_PixelToMeter(mc, in, &m);
  if (CH2_bIsError(st)) return st;
  return nv_MeterToDegr(&m, out);
}

// Inclusive test against the view corners shrunk further by margin. The corners already carry the
// ch2_CalcMapView margin. The 64-bit sums keep the margin from overflowing.
U32 ch2_IsPointInsideView(const MAPCONTEXT2* mc, const POINT* p, SINT margin, BOOL* inside) {
  const MAPVIEW2& v = mc->sMapView;
  *inside = (p->x >= (S64)v.sPointLeftBottom.x + margin && p->x <= (S64)v.sPointRightTop.x - margin &&
             p->y >= (S64)v.sPointLeftBottom.y + margin && p->y <= (S64)v.sPointRightTop.y - margin)
                ? 1
                : 0;
  return CH2_OK;
}

// Reports outside only when both ends lie beyond the same edge. Ends beyond different edges give
// 0, even when the segment misses the view.
U32 ch2_IsSegmentOutsideView(const MAPCONTEXT2* mc, const POINT* a, const POINT* b, SINT margin, BOOL* outside) {
  const MAPVIEW2& v = mc->sMapView;
  const S64 l = (S64)v.sPointLeftBottom.x + margin, r = (S64)v.sPointRightTop.x - margin;
  const S64 bo = (S64)v.sPointLeftBottom.y + margin, t = (S64)v.sPointRightTop.y - margin;
  *outside = ((a->x < l && b->x < l) || (a->x > r && b->x > r) || (a->y < bo && b->y < bo) || (a->y > t && b->y > t))
                 ? 1
                 : 0;
  return CH2_OK;
}

// Intersects y = slope * x + intercept with the view rectangle, storing the first two hits in the
// order found. Vertical edges are tested for |slope| below 5729.577893, horizontal edges only for
// positive slope. Outputs not reached stay untouched.
U32 ch2_ViewIntersection(const MAPCONTEXT2* mc, double slope, double intercept, POINT* first, POINT* second) {
  const MAPVIEW2& v = mc->sMapView;
  const double l = v.sPointLeftBottom.x, r = v.sPointRightTop.x, b = v.sPointLeftBottom.y, t = v.sPointRightTop.y;
  int found = 0;
  auto add = [&](double x, double y) {
    POINT p{(S32)x, (S32)y};
    if (found == 0) *first = p; else if (found == 1) *second = p;
    found++;
  };
  if (std::fabs(slope) < 5729.577893) {
    for (double x : {l, r}) {
      const double y = slope * x + intercept;
      if (y >= b && y <= t) add(x, y);
    }
  }
  if (slope > 0) {
    for (double y : {b, t}) {
      const double x = (y - intercept) / slope;
      if (x >= l && x <= r) add(x, y);
    }
  }
  return CH2_OK;
}

// Rounds to the nearest multiple of step, halves going up: value 0.37, step 0.25 gives floor(1.98)
// * 0.25 = 0.25.
U32 ch2_RoundToMileFrac(double value, double step, FLOAT* out) {
  if (step <= 0) {
    *out = 0.0;
    return CH2_BAD_STEP;
  }
  *out = step * std::floor((value + step / 2) / step);
  return CH2_OK;
}

// Raises x to a power of two: 3 gives ceil(log2 3) = 2, then exp(2 * 0.69314718), about 4. Zero or
// negative x gives 0.
U32 ch2_RoundRange(double x, FLOAT* out) {
  *out = x > 0 ? std::exp(std::ceil(std::log2(x)) * 0.69314718) : 0.0;
  return CH2_OK;
}

// A non-zero inMetres takes a and b as metres and never reads mc, which ch2_AutoRange relies on by
// passing null. The course is computed before converting to degrees. out is written even when
// nv_CalcDistance fails.
U32 ch2_LinearDistance(const MAPCONTEXT2* mc, const POINT* a, const POINT* b, SINT inMetres, FLOAT* out) {
  POINT ma = *a, mb = *b;
  if (inMetres == 0) {
    U32 st = ch2_PixelToMeter(mc, a, &ma);
    if (CH2_bIsError(st)) return st;
    st = ch2_PixelToMeter(mc, b, &mb);
    if (CH2_bIsError(st)) return st;
  }
  double course = 0;
  ERRORCODE e = nv_RouteAngle(&ma, &mb, &course);
  if (!NV_bUsable(e)) return e;
  POSITION pa{}, pb{};
  e = nv_MeterToDegr(&ma, &pa);
  if (!NV_bUsable(e)) return e;
  e = nv_MeterToDegr(&mb, &pb);
  if (!NV_bUsable(e)) return e;
  double d = 0;
  e = nv_CalcDistance(&pa, &pb, course, &d);
  *out = d;
  return NV_bUsable(e) ? CH2_OK : e;
}

// Measures three sides of the box in metres, takes the largest, halves it, raises it to a power of
// two not below minRange, then doubles it while half-extent / range exceeds viewSize / 512. Extent
// 6 gives 3, then 4; with viewSize 256, 0.75 > 0.5 doubles it to 8, and 0.375 stops.
U32 ch2_AutoRange(SLONG x1, SLONG y1, SLONG x2, SLONG y2, double minRange, SINT viewSize, FLOAT* out) {
  const POINT p11{x1, y1}, p12{x1, y2}, p22{x2, y2}, p21{x2, y1};
  FLOAT d1 = 0, d2 = 0, d3 = 0;
  U32 st = ch2_LinearDistance(nullptr, &p11, &p12, 1, &d1);
  if (CH2_bIsError(st)) return st;
  st = ch2_LinearDistance(nullptr, &p12, &p22, 1, &d2);
  if (CH2_bIsError(st)) return st;
  st = ch2_LinearDistance(nullptr, &p11, &p21, 1, &d3);
  if (CH2_bIsError(st)) return st;
  double o = std::fmax(d1, std::fmax(d2, d3));
  // A zero extent gives minRange and CH2_NO_EXTENT.
  if (o <= kEps) {
    *out = minRange;
    return CH2_NO_EXTENT;
  }
  o /= 2;
  FLOAT r = 0;
  ch2_RoundRange(o, &r);
  if (r < minRange) r = minRange;
  const double u = viewSize / 512.0;
  // Bounded: a view size of 0 would double the range for ever.
  for (int i = 0; i < 64 && u < o / r; i++) r *= 2;
  *out = r;
  return CH2_OK;
}
