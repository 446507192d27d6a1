// Map datums: the Molodensky shifts between a datum and WGS 84.
#include "source/navcalc/u_datum.h"

#include <cmath>

namespace {

// Flattening differences for the table rows; datum_Molodensky scales them by 0.0001.
constexpr double kIntlDf = -0.14192702, kClarkeDf = -0.37264639, kBesselDf = 0.10037483, kAiryDf = 0.11960023;
constexpr double kAustralianDf = -0.00081204;

// datum_Info searches from row 1, so WGS 84 at row 0 is never matched. WGS 84 and any unlisted
// datum end on the last row, whose deltas are zero.
const GEODETIC_DATUM GeodeticDatum[31] = {
    {DATUM_WGS_84, _WGS_84, {0, 0, 0, 0, 0}},
    {DATUM_Chatham_1971, _INTERNATIONAL, {-251, kIntlDf, 175, -38, 113}},
    {DATUM_European_1950_mean, _INTERNATIONAL, {-251, kIntlDf, -87, -98, -121}},
    {DATUM_European_1979_mean, _INTERNATIONAL, {-251, kIntlDf, -86, -98, -119}},
    {DATUM_Ireland_1965, _MODIFIED_AIRY, {796.811, kAiryDf, 506, -122, 611}},
    {DATUM_Ordnance_Survey_of_Great_Britain_36, _AIRY, {573.604, kAiryDf, 375, -111, 431}},
    {DATUM_Rome_1940, _INTERNATIONAL, {-251, kIntlDf, -225, -65, 9}},
    {DATUM_Australian_Geodetic_1966, _AUSTRALIAN_NATIONAL, {-23, kAustralianDf, -133, -48, 148}},
    {DATUM_Australian_Geodetic_1984, _AUSTRALIAN_NATIONAL, {-23, kAustralianDf, -134, -48, 149}},
    {DATUM_Swiss_CH_1903, _BESSEL_1841, {739.845, kBesselDf, 674, 15, 405}},
    {DATUM_Bermuda_1957, _CLARKE_1866, {-69.4, kClarkeDf, -73, 213, 296}},
    {DATUM_Cape_Canaveral_Mean, _CLARKE_1866, {-69.4, kClarkeDf, -2, 151, 181}},
    {DATUM_Geodetic_Datum_1949, _INTERNATIONAL, {-251, kIntlDf, 84, -22, 209}},
    {DATUM_LC_5_Astro, _CLARKE_1866, {-69.4, kClarkeDf, 42, 124, 147}},
    {DATUM_North_American_1927_Alaska, _CLARKE_1866, {-69.4, kClarkeDf, -5, 135, 172}},
    {DATUM_North_American_1927_Bahamas, _CLARKE_1866, {-69.4, kClarkeDf, -4, 154, 178}},
    {DATUM_North_American_1927_Canada_Mean, _CLARKE_1866, {-69.4, kClarkeDf, -10, 158, 187}},
    {DATUM_North_American_1927_Canal_Zone, _CLARKE_1866, {-69.4, kClarkeDf, 0, 125, 201}},
    {DATUM_North_American_1927_Carribean, _CLARKE_1866, {-69.4, kClarkeDf, -3, 142, 183}},
    {DATUM_North_American_1927_Central_America, _CLARKE_1866, {-69.4, kClarkeDf, 0, 125, 194}},
    {DATUM_North_American_1927_Cuba, _CLARKE_1866, {-69.4, kClarkeDf, -9, 152, 178}},
    {DATUM_North_American_1927_Greenland, _CLARKE_1866, {-69.4, kClarkeDf, 11, 114, 195}},
    {DATUM_North_American_1927_Mean, _CLARKE_1866, {-69.4, kClarkeDf, -8, 160, 176}},
    {DATUM_North_American_1927_Mexico, _CLARKE_1866, {-69.4, kClarkeDf, -12, 130, 190}},
    {DATUM_North_American_1927_San_Salvador, _CLARKE_1866, {-69.4, kClarkeDf, 1, 140, 165}},
    {DATUM_North_American_1983, _GRS_1980, {0, -0.00000016, 0, 0, 0}},
    {DATUM_Old_Hawaiian_Mean, _CLARKE_1866, {-69.4, kClarkeDf, 61, -285, -181}},
    {DATUM_Puerto_Rico, _CLARKE_1866, {-69.4, kClarkeDf, 11, 72, -101}},
    {DATUM_South_American_1969_Mean, _SOUTH_AMERICAN_1969, {-23, kAustralianDf, -57, 1, -41}},
    {DATUM_Tokyo_Mean, _BESSEL_1841, {739.845, kBesselDf, -148, 507, 685}},
    {NO_MORE_DATUMS, _WGS_84, {0, 0, 0, 0, 0}},
};

// An ellipsoid from its semi-major axis and inverse flattening.
constexpr ELLIPSOID_SPEC Spec(double a, double inverseFlattening) {
  // Fills the second field with f * (2 - f) and the third with f, where f = 1 / inverse
  // flattening.
  return ELLIPSOID_SPEC{a, (2.0 - 1.0 / inverseFlattening) / inverseFlattening, 1.0 / inverseFlattening};
}

const ELLIPSOID_PARAM ellipsoid[28] = {
    {_AIRY, Spec(6377563.396, 299.3249646)},
    {_MODIFIED_AIRY, Spec(6377340.189, 299.3249646)},
    {_AUSTRALIAN_NATIONAL, Spec(6378160.0, 298.25)},
    {_BESSEL_1841, Spec(6377397.155, 299.1528128)},
    {_BESSEL_1841_NAMBIA, Spec(6377483.865, 299.1528128)},
    {_CLARKE_1866, {6378206.4, 0.00676866, 0.0033900753040885176}},
    {_CLARKE_1880, Spec(6378249.145, 293.465)},
    {_EVEREST_INDIA_1830, Spec(6377276.345, 300.8017)},
    {_EVEREST_INDIA_1956, Spec(6377301.243, 300.8017)},
    {_EVEREST_MALAYSIA_1948, Spec(6377304.063, 300.8017)},
    {_EVEREST_MALAYSIA_1969, Spec(6377295.664, 300.8017)},
    {_EVEREST_BRUNEI, Spec(6377298.556, 300.8017)},
    {_EVEREST_PAKISTAN, Spec(6377309.613, 300.8017)},
    {_FISCHER_1960, Spec(6378166.0, 298.3)},
    {_MODIFIED_FISCHER_1960, Spec(6378155.0, 298.3)},
    {_FISCHER_1968, Spec(6378150.0, 298.3)},
    {_GRS_1967, Spec(6378160.0, 298.247167427)},
    {_GRS_1980, Spec(6378137.0, 298.257222101)},
    {_HELMERT_1906, Spec(6378200.0, 298.3)},
    {_HOUGH, Spec(6378270.0, 297.0)},
    {_INTERNATIONAL, Spec(6378388.0, 297.0)},
    {_KRASSOVSKY, Spec(6378245.0, 298.3)},
    {_SOUTH_AMERICAN_1969, Spec(6378160.0, 298.25)},
    {_WGS_60, Spec(6378165.0, 298.3)},
    {_WGS_66, Spec(6378145.0, 298.25)},
    {_WGS_72, Spec(6378135.0, 298.26)},
    {_WGS_84, {6378137.0, 0.00669437999013, 0.0033528106647474805}},
    {_NO_MORE_ELLIPSOIDS, {0.0, 0.0, 0.0}},
};

constexpr double kRadPerDeg = 0.017453292519943295;
constexpr double kDegPerRad = 57.29577951308232;

// Datums returned as given.
bool bUnchanged(DATUM_PLANE d) {
  // These datums skip the shift entirely and are returned as given.
  return d == DATUM_WGS_84 || d == DATUM_Ghana || d == DATUM_Montjong_Lowe || d == DATUM_Sierra_Leone_1960;
}

double dLongitudeInRange(double lon) {
  // One step each way, so a longitude within one turn lands in (-180, 180].
  if (lon > 180.0) lon -= 360.0;
  if (lon <= -180.0) lon += 360.0;
  return lon;
}

// The position is given in radians at altitude 0, and the shifts come from the datum's deltas.
POSITION_DELTAS Shifts(DATUM_PLANE eDatum, double latRad, double lonRad) {
  const DATUM_INFO info = datum_Info(eDatum);
  const GEODETIC_POSITION p{latRad, lonRad, 0.0};
  POSITION_DELTAS d{0.0, 0.0, 0.0};
  datum_Molodensky(&info, &p, &d);
  return d;
}

}  // namespace

DATUM_INFO datum_Info(DATUM_PLANE eDatum) {
  // Starts on the terminator row, then scans rows 1 to 30 for the datum. The scan stops early at
  // an id above 123.
  const GEODETIC_DATUM* row = &GeodeticDatum[30];
  for (int i = 1; i < 31; i++) {
    if (GeodeticDatum[i].datum > 123) break;
    if (GeodeticDatum[i].datum == eDatum) {
      row = &GeodeticDatum[i];
      break;
    }
  }
  // Airy is taken directly from row 0. Any other ellipsoid stops the scan on its own id or on an
  // id beyond WGS 84, otherwise it ends on row 27.
  const ELLIPSOID_PARAM* e = &ellipsoid[0];
  if (row->ellipsoid != _AIRY) {
    for (int i = 1; i < 28; i++) {
      e = &ellipsoid[i];
      if (ellipsoid[i].Id == row->ellipsoid || ellipsoid[i].Id > _WGS_84) break;
    }
  }
  return DATUM_INFO{row->deltas, e->spec};
}

void datum_Molodensky(const DATUM_INFO* pInfo, const GEODETIC_POSITION* pPos, POSITION_DELTAS* pDeltas) {
  const ELLIPSOID_DELTAS& D = pInfo->deltas;
  // The datum ellipsoid is WGS 84's with da taken from the semi-major axis and df * 0.0001 from
  // the flattening. Only the deltas are read here; the ellipsoid spec is not used.
  const double dfp = D.df * 0.0001;
  const double a = 6378137.0 - D.da;
  const double f = 0.00335281066474748 - dfp;
  const double e2 = f * (2.0 - f);
  const double b = a * (1.0 - f);
  const double s = std::sin(pPos->lat), c = std::cos(pPos->lat);
  const double sl = std::sin(pPos->lon), cl = std::cos(pPos->lon);
  const double h = pPos->alt;
  const double w = 1.0 - e2 * s * s;
  // Rn is the prime-vertical radius and Rm the meridian radius at this latitude. The shifts come
  // out with latitude and longitude in radians and height in metres.
  const double Rn = a / std::sqrt(w);
  const double Rm = a * (1.0 - e2) / std::pow(w, 1.5);
  pDeltas->d_phi = (-D.dx * s * cl - D.dy * s * sl + D.dz * c + D.da * e2 * s * c * Rn / a +
                    dfp * s * c * (Rm * a / b + Rn * b / a)) /
                   (Rm + h);
  pDeltas->d_lambda = (-D.dx * sl + D.dy * cl) / ((Rn + h) * c);
  pDeltas->dh = D.dx * c * cl + D.dy * c * sl + D.dz * s - D.da * a / Rn + dfp * (b / a) * Rn * s * s;
}

// Subtracts shifts evaluated at the WGS 84 position. Only the longitude is wrapped.
void WGS84_2_Datum(double dLat, double dLon, double* pdLat, double* pdLon, DATUM_PLANE eDatum) {
  if (bUnchanged(eDatum)) {
    *pdLat = dLat;
    *pdLon = dLon;
    return;
  }
  const double phi = dLat * kRadPerDeg, lambda = dLon * kRadPerDeg;
  const POSITION_DELTAS d = Shifts(eDatum, phi, lambda);
  *pdLat = (phi - d.d_phi) * kDegPerRad;
  *pdLon = dLongitudeInRange((lambda - d.d_lambda) * kDegPerRad);
}

// Adds shifts evaluated at the datum position. Because the two directions evaluate at different
// points, a round trip is close but not exact.
void Datum_2_WGS84(DATUM_PLANE eDatum, double dLat, double dLon, double* pdLat, double* pdLon) {
  if (bUnchanged(eDatum)) {
    *pdLat = dLat;
    *pdLon = dLon;
    return;
  }
  const double phi = dLat * kRadPerDeg, lambda = dLon * kRadPerDeg;
  const POSITION_DELTAS d = Shifts(eDatum, phi, lambda);
  *pdLat = (phi + d.d_phi) * kDegPerRad;
  *pdLon = dLongitudeInRange((lambda + d.d_lambda) * kDegPerRad);
}
