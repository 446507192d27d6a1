// The navigation maths per call: the chart pane's fixed-point projection and
// the box clip per vertex against the same maths in double with std::lround,
// the Mercator conversion against PROJ's proj_trans, and one magnetic
// variation.
#include <benchmark/benchmark.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "source/navcalc/nv_calc.h"
#include "source/navcalc/u_geomag.h"
#include "source/navcalc/u_nav.h"

namespace {

// Gives the same points on every run because of the fixed seed 7; each coordinate is uniform over
// the inclusive range -range to range.
std::vector<POINT> Offsets(size_t n, S32 range) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<S32> d(-range, range);
  std::vector<POINT> v(n);
  for (POINT& p : v) p = {d(rng), d(rng)};
  return v;
}

// 3 << 18 is 786432, and the double baseline divides the scale by 1048576, which gives its 0.75.
constexpr S32 kScale = 3 << 18;  // 0.75 pixel per Mercator metre
// These are the sine and cosine scaled by 1024: 350 / 1024 is about 0.342 and 962 / 1024 is about
// 0.939.
const GP_ROTCONTEXT kRot{.IntSinAngle = 350, .IntCosAngle = 962};  // about 20°
const POINT kCentre{400, 300};

void BM_ProjectChartFixedPoint(benchmark::State& state) {
  const auto pts = Offsets(4096, 20000);
  for (auto _ : state) {
    for (const POINT& in : pts) {
      POINT p = in;
      U_NAV_vConvertMMToPixel(&p, &kRot, &kCentre, kScale);
      benchmark::DoNotOptimize(p);
    }
  }
  state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)pts.size());
}

// Baseline: rotation and scale in double, rounded with std::lround.
void BM_ProjectChartDouble(benchmark::State& state) {
  const auto pts = Offsets(4096, 20000);
  // Example: offset (1000, 0) gives x = 1000 × 0.939 × 0.75 ≈ 704.6, which rounds to 705, plus 400
  // is 1105. It gives y = 1000 × 0.342 × 0.75 ≈ 256.3, which rounds to 256, plus 300 is 556.
  const double s = kRot.IntSinAngle / 1024.0, c = kRot.IntCosAngle / 1024.0, k = kScale / 1048576.0;
  for (auto _ : state) {
    for (const POINT& in : pts) {
      POINT p{(S32)std::lround((in.x * c - in.y * s) * k) + kCentre.x,
              (S32)std::lround((in.x * s + in.y * c) * k) + kCentre.y};
      benchmark::DoNotOptimize(p);
    }
  }
  state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)pts.size());
}

void BM_ClipBoxFixedPoint(benchmark::State& state) {
  // 4097 points give 4096 consecutive segments. Spreading them over ±40000 against a ±20000 box
  // makes many segments cross an edge or lie wholly outside it.
  const auto pts = Offsets(4097, 40000);
  for (auto _ : state) {
    for (size_t i = 0; i + 1 < pts.size(); i++) {
      POINT a = pts[i], b = pts[i + 1];
      U_NAV_vClipLineToBox(&a, &b, -20000, 20000);
      benchmark::DoNotOptimize(a);
      benchmark::DoNotOptimize(b);
    }
  }
  state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)(pts.size() - 1));
}

// Baseline: the same Liang-Barsky clip with double parameters.
void BM_ClipBoxDouble(benchmark::State& state) {
  const auto pts = Offsets(4097, 40000);
  const double lo = -20000, hi = 20000;
  for (auto _ : state) {
    for (size_t i = 0; i + 1 < pts.size(); i++) {
      const double x0 = pts[i].x, y0 = pts[i].y, dx = pts[i + 1].x - x0, dy = pts[i + 1].y - y0;
      double u0 = 0, u1 = 1;
      // pp and qq are the Liang-Barsky terms for the four limits x >= lo, x <= hi, y >= lo and y
      // <= hi, in that order.
      const double pp[4] = {-dx, dx, -dy, dy}, qq[4] = {x0 - lo, hi - x0, y0 - lo, hi - y0};
      for (int k = 0; k < 4; k++) {
        // A zero pp means the segment runs parallel to that limit, so the limit is skipped rather
        // than divided by zero.
        if (pp[k] == 0) continue;
        const double t = qq[k] / pp[k];
        // A negative pp is where the line enters the box, so it raises the start parameter;
        // otherwise the line leaves there and the end parameter drops. Example: x from -30000 to
        // 10000 gives pp = -40000, qq = -10000 and t = 0.25, so a starts at x = -20000.
        if (pp[k] < 0) u0 = std::max(u0, t);
        else u1 = std::min(u1, t);
      }
      // Each coordinate is clamped to the box before rounding, so it stays within -20000 to 20000.
      POINT a{(S32)std::lround(std::clamp(x0 + u0 * dx, lo, hi)), (S32)std::lround(std::clamp(y0 + u0 * dy, lo, hi))};
      POINT b{(S32)std::lround(std::clamp(x0 + u1 * dx, lo, hi)), (S32)std::lround(std::clamp(y0 + u1 * dy, lo, hi))};
      benchmark::DoNotOptimize(a);
      benchmark::DoNotOptimize(b);
    }
  }
  state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)(pts.size() - 1));
}

std::vector<POSITION> Places(size_t n) {
  std::mt19937 rng(11);
  // Seed 11 keeps the places identical for the projection benchmarks and the variation benchmark.
  std::uniform_real_distribution<double> lat(-79.0, 79.0), lon(-179.0, 179.0);
  std::vector<POSITION> v(n);
  for (POSITION& p : v) p = {lat(rng), lon(rng)};
  return v;
}

void BM_DegrToMeter(benchmark::State& state) {
  const auto places = Places(1024);
  for (auto _ : state) {
    for (const POSITION& p : places) {
      POINT out{0, 0};
      benchmark::DoNotOptimize(nv_DegrToMeter(&p, &out));
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)places.size());
}

// Baseline: PROJ's Mercator on the International ellipsoid, one point a call.
void BM_ProjTransMercator(benchmark::State& state) {
  const auto places = Places(1024);
  PJ_CONTEXT* ctx = proj_context_create();
  PJ* pj = proj_create(ctx, "+proj=merc +ellps=intl");
  if (pj == nullptr) {
    state.SkipWithError("proj_create failed");
    proj_context_destroy(ctx);
    return;
  }
  for (auto _ : state) {
    for (const POSITION& p : places) {
      // PROJ takes radians here with longitude first, hence proj_torad on each value.
      const PJ_COORD c = proj_trans(pj, PJ_FWD, proj_coord(proj_torad(p.lon), proj_torad(p.lat), 0, 0));
      // Rounded to whole metres so the result has the same POINT form as nv_DegrToMeter's output.
      POINT out{(S32)std::lrint(c.xy.x), (S32)std::lrint(c.xy.y)};
      benchmark::DoNotOptimize(out);
    }
  }
  state.SetItemsProcessed((int64_t)state.iterations() * (int64_t)places.size());
  proj_destroy(pj);
  proj_context_destroy(ctx);
}

void BM_MagneticVariation(benchmark::State& state) {
  const auto places = Places(64);
  size_t i = 0;
  for (auto _ : state) {
    // i & 63 cycles through the 64 places, so successive calls use different positions.
    const POSITION& p = places[i++ & 63];
    benchmark::DoNotOptimize(dMagneticVariation(0.0, p.lat, p.lon, 1500000000u));
  }
}

}  // namespace

BENCHMARK(BM_ProjectChartFixedPoint);
BENCHMARK(BM_ProjectChartDouble);
BENCHMARK(BM_ClipBoxFixedPoint);
BENCHMARK(BM_ClipBoxDouble);
BENCHMARK(BM_DegrToMeter);
BENCHMARK(BM_ProjTransMercator);
BENCHMARK(BM_MagneticVariation);
BENCHMARK_MAIN();
