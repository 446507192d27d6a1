// Declination from the World Magnetic Model 2015, by the spherical-harmonic
// sums of the model's reference program. The work arrays live in each call,
// so the navigation and NMEA tasks may evaluate it at the same time.
#include "source/navcalc/u_geomag.h"

#include <cmath>

namespace {

// Highest degree and order of the sums. Each work array has kMax + 1 entries so that n runs from 0
// to 12, matching the 13 × 13 coefficient tables.
constexpr int kMax = 12;
constexpr double kRadPerDeg = 0.017453292519944444;
constexpr double kDegPerRad = 57.29577951307855;
// kC2 equals kA2 − kB2, kA4 is kA2 squared, and kC4 is kA4 − kB2 squared; a change to one of them
// must carry to the others.
constexpr double kA2 = 40680631.59076899;
constexpr double kB2 = 40408299.98408706;
constexpr double kC2 = 272331.6066819355;
constexpr double kA4 = 1654913786623872.2;
constexpr double kC4 = 22083079019902.25;
constexpr double kReferenceRadius = 6371.2;
// The reciprocal of 31,557,600 seconds, which is a 365.25-day year.
constexpr double kYearsPerSecond = 3.168876464081849e-08;

// ((n-1)^2 - m^2) / ((2n-1)(2n-3)), the recursion factor of the Legendre functions.
double dK(int m, int n) { return (double)((n - 1) * (n - 1) - m * m) / (double)((2 * n - 1) * (2 * n - 3)); }

}  // namespace

double dMagneticVariation(double dAltitudeKm, double dLatitude, double dLongitude, U32 u32Time) {
  using wmm2015::c;
  using wmm2015::cd;
  // The product counts years since 1970, so subtracting 45 gives years into the model; for example
  // 1.5e9 s gives 47.53 − 45 = 2.53.
  double dt = u32Time * kYearsPerSecond - 45.0;
  if (dt > 5.0) dt = 5.0;
  if (dt < 0.0) dt = 0.0;

  double sp[kMax + 1] = {}, cp[kMax + 1] = {}, pp[kMax + 1] = {};
  double p[kMax + 1][kMax + 1] = {}, dp[kMax + 1][kMax + 1] = {};
  sp[0] = 0.0;
  cp[0] = 1.0;
  p[0][0] = 1.0;
  pp[0] = 1.0;
  dp[0][0] = 0.0;

  const double rlon = dLongitude * kRadPerDeg, rlat = dLatitude * kRadPerDeg;
  // sin(mλ) and cos(mλ) for every m come from the angle-sum formulas, so only one sine and one
  // cosine call is made.
  sp[1] = std::sin(rlon);
  cp[1] = std::cos(rlon);
  for (int m = 2; m <= kMax; m++) {
    sp[m] = sp[1] * cp[m - 1] + cp[1] * sp[m - 1];
    cp[m] = cp[1] * cp[m - 1] - sp[1] * sp[m - 1];
  }

  const double srlat = std::sin(rlat), crlat = std::cos(rlat);
  const double srlat2 = srlat * srlat, crlat2 = crlat * crlat;
  const double h = dAltitudeKm;
  // Geodetic to geocentric: ct and st are the cosine and sine of the geocentric colatitude, r is
  // the geocentric radius in km, and ca and sa form the rotation that later turns the field back
  // to geodetic north.
  const double q = std::sqrt(kA2 - kC2 * srlat2);
  const double q1 = h * q;
  const double q2 = ((q1 + kA2) / (q1 + kB2)) * ((q1 + kA2) / (q1 + kB2));
  const double ct = srlat / std::sqrt(q2 * crlat2 + srlat2);
  const double st = std::sqrt(1.0 - ct * ct);
  const double r = std::sqrt(h * h + 2.0 * q1 + (kA4 - kC4 * srlat2) / (q * q));
  const double d = std::sqrt(kA2 * crlat2 + kB2 * srlat2);
  const double ca = (h + d) / r;
  const double sa = kC2 * crlat * srlat / (r * d);

  const double aor = kReferenceRadius / r;
  double ar = aor * aor;
  double br = 0.0, bt = 0.0, bp = 0.0, bpp = 0.0;
  for (int n = 1; n <= kMax; n++) {
    // ar is (6371.2 / r)^(n + 2) for the current degree n.
    ar *= aor;
    for (int m = 0; m <= n; m++) {
      // Legendre recursion in three cases: the diagonal from the previous diagonal, order 0 of
      // degree 1, and the rest from the two lower degrees weighted by dK, with a missing degree n
      // − 2 counting as zero.
      if (n == m) {
        p[m][n] = st * p[m - 1][n - 1];
        dp[m][n] = st * dp[m - 1][n - 1] + ct * p[m - 1][n - 1];
      } else if (n == 1 && m == 0) {
        p[m][n] = ct * p[m][n - 1];
        dp[m][n] = ct * dp[m][n - 1] - st * p[m][n - 1];
      } else {
        const double k = dK(m, n);
        const double p2 = n - 2 >= m ? p[m][n - 2] : 0.0;
        const double dp2 = n - 2 >= m ? dp[m][n - 2] : 0.0;
        p[m][n] = ct * p[m][n - 1] - k * p2;
        dp[m][n] = ct * dp[m][n - 1] - st * p[m][n - 1] - k * dp2;
      }
      // g(n, m), and h(n, m) below, are the main field plus dt years of secular change.
      const double g = c[m][n] + dt * cd[m][n];
      const double par = ar * p[m][n];
      double temp1 = 0.0, temp2 = 0.0;
      if (m == 0) {
        temp1 = g * cp[0];
        temp2 = g * sp[0];
      } else {
        const double hh = c[n][m - 1] + dt * cd[n][m - 1];
        temp1 = g * cp[m] + hh * sp[m];
        temp2 = g * sp[m] - hh * cp[m];
      }
      bt -= ar * temp1 * dp[m][n];
      bp += m * temp2 * par;
      br += (n + 1) * temp1 * par;
      // At a pole st is zero and bp / st has no value, so pp carries a separate recursion for the
      // order-1 terms, and their sum bpp takes the place of bp there.
      if (st == 0.0 && m == 1) {
        pp[n] = n == 1 ? pp[n - 1] : ct * pp[n - 1] - dK(m, n) * pp[n - 2];
        bpp += m * temp2 * ar * pp[n];
      }
    }
  }
  bp = st != 0.0 ? bp / st : bpp;
  // bx is the northward component and by the eastward one, so atan2(by, bx) is the declination,
  // positive east.
  const double bx = -bt * ca - br * sa;
  const double by = bp;
  return std::atan2(by, bx) * kDegPerRad;
}
