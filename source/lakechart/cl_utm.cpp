/*
 * Converts between latitude/longitude and UTM metres on a chosen ellipsoid using transverse
 * Mercator series. The inverse result is refined with a few Newton steps against the forward
 * projection. LLtoUTM projects into the zone its caller gives and only reports the standard zone
 * and band as text; UTMtoLL calls LLtoUTM to measure its own error. A separate path applies a
 * local affine correction read cell by cell from a text grid file, keeping one cell loaded and
 * rereading only when a point leaves it.
 */
#include "source/lakechart/cl_utm.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "source/lakechart/cl_card.h"

// Indexed by ellipsoid number. Each row holds its number, a name, the equatorial radius in metres
// and the squared eccentricity; row 0 has zero radius.
const ClEllipsoid g_clEllipsoids[24] = {
    {-1, "Placeholder", 0, 0},
    {1, "Airy", 6377563, 0.00667054},
    {2, "Australian National", 6378160, 0.006694542},
    {3, "Bessel 1841", 6377397, 0.006674372},
    {4, "Bessel 1841 (Nambia)", 6377484, 0.006674372},
    {5, "Clarke 1866", 6378206, 0.006768658},
    {6, "Clarke 1880", 6378249, 0.006803511},
    {7, "Everest", 6377276, 0.006637847},
    {8, "Fischer 1960 (Mercury)", 6378166, 0.006693422},
    {9, "Fischer 1968", 6378150, 0.006693422},
    {10, "GRS 1967", 6378160, 0.006694605},
    {11, "GRS 1980", 6378137, 0.00669438},
    {12, "Helmert 1906", 6378200, 0.006693422},
    {13, "Hough", 6378270, 0.00672267},
    {14, "International", 6378388, 0.00672267},
    {15, "Krassovsky", 6378245, 0.006693422},
    {16, "Modified Airy", 6377340, 0.00667054},
    {17, "Modified Everest", 6377304, 0.006637847},
    {18, "Modified Fischer 1960", 6378155, 0.006693422},
    {19, "South American 1969", 6378160, 0.006694542},
    {20, "WGS 60", 6378165, 0.006693422},
    {21, "WGS 66", 6378145, 0.006694542},
    {22, "WGS-72", 6378135, 0.006694318},
    {23, "WGS-84", 6378137, 0.00669438},
};

namespace {

// Scale factor on the central meridian; the false northing is added for the southern hemisphere.
constexpr double k0 = 0.9996;
constexpr double kDeg = M_PI / 180.0;
constexpr double kFalseNorthing = 10000000.0;

// Zones are 6-degree strips from 180 W, with the widened zone 32 and the far-north zones 31, 33,
// 35 and 37 as exceptions. Example: 60 N, 4 E lies in strip 31 but gives 32.
int StandardZone(double lat, double lon) {
  int zone = (int)((lon + 180) / 6) + 1;
  if (lon >= 180) zone = 60;
  if (lat >= 56.0 && lat < 64.0 && lon >= 3.0 && lon < 12.0) zone = 32;
  if (lat >= 72.0 && lat < 84.0) {
    if (lon >= 0.0 && lon < 9.0) zone = 31;
    else if (lon >= 9.0 && lon < 21.0) zone = 33;
    else if (lon >= 21.0 && lon < 33.0) zone = 35;
    else if (lon >= 33.0 && lon < 42.0) zone = 37;
  }
  return zone;
}

}  // namespace

char UTMLetterDesignator(double lat) {
  static const char bands[] = "CDEFGHJKLMNPQRSTUVWX";
  if (lat > 84 || lat < -80) return 'Z';
  if (lat >= 72) return 'X';
  return bands[(int)((lat + 80) / 8)];
}

bool LLtoUTM(int ellipsoid, double lat, double lon, double* northing, double* easting, int zone, char* zoneText,
             int hemisphere) {
  // A NaN latitude fails too, because comparisons with NaN are false.
  if (!(lat >= -90 && lat <= 90) || !std::isfinite(lon)) return false;
  const double a = g_clEllipsoids[ellipsoid].equatorialRadius;
  const double e2 = g_clEllipsoids[ellipsoid].eccentricitySquared;
  const double ep2 = e2 / (1 - e2);
  // Longitude is wrapped into [-180, 180): 190 becomes -170.
  double lonTmp = std::fmod(lon + 180, 360);
  if (lonTmp < 0) lonTmp += 360;
  lonTmp -= 180;
  // zoneText gets the standard zone and band, at most three characters. The projection itself uses
  // the zone argument, whose central meridian is 6*zone-183 degrees, so 9 E for zone 32.
  if (zoneText != nullptr) std::snprintf(zoneText, 4, "%d%c", StandardZone(lat, lonTmp), UTMLetterDesignator(lat));
  const double phi = lat * kDeg;
  const double lam = lonTmp * kDeg;
  const double lam0 = (6.0 * zone - 183.0) * kDeg;
  const double s = std::sin(phi), c = std::cos(phi), t = std::tan(phi);
  const double N = a / std::sqrt(1 - e2 * s * s);
  const double T = t * t;
  const double C = ep2 * c * c;
  const double A = c * (lam - lam0);
  // Meridian arc length from the equator to the latitude.
  const double M = a * ((1 - e2 / 4 - 3 * e2 * e2 / 64 - 5 * e2 * e2 * e2 / 256) * phi -
                        (3 * e2 / 8 + 3 * e2 * e2 / 32 + 45 * e2 * e2 * e2 / 1024) * std::sin(2 * phi) +
                        (15 * e2 * e2 / 256 + 45 * e2 * e2 * e2 / 1024) * std::sin(4 * phi) -
                        (35 * e2 * e2 * e2 / 3072) * std::sin(6 * phi));
  *easting = k0 * N * (A + (1 - T + C) * A * A * A / 6 + (5 - 18 * T + T * T + 72 * C - 58 * ep2) * std::pow(A, 5) / 120) +
             500000.0;
  *northing = k0 * (M + N * t * (A * A / 2 + (5 - T + 9 * C + 4 * C * C) * std::pow(A, 4) / 24 +
                                 (61 - 58 * T + T * T + 600 * C - 330 * ep2) * std::pow(A, 6) / 720));
  // Any hemisphere value below 1 is treated as south.
  if (hemisphere < 1) *northing += kFalseNorthing;
  // Fails when either result is infinite or NaN.
  return std::isfinite(*easting) && std::isfinite(*northing);
}

namespace {

// Finds the footpoint latitude from the meridian arc, then applies series in D, the easting offset
// over the scaled curvature radius. Longitude comes out relative to the central meridian and is
// then shifted onto it.
void Inverse(double a, double e2, double northing, double easting, int zone, int hemisphere, double* lat,
             double* lon) {
  const double ep2 = e2 / (1 - e2);
  const double e1 = (1 - std::sqrt(1 - e2)) / (1 + std::sqrt(1 - e2));
  const double x = easting - 500000.0;
  double y = northing;
  if (hemisphere < 1) y -= kFalseNorthing;
  const double M = y / k0;
  const double mu = M / (a * (1 - e2 / 4 - 3 * e2 * e2 / 64 - 5 * e2 * e2 * e2 / 256));
  const double phi1 = mu + (3 * e1 / 2 - 27 * e1 * e1 * e1 / 32) * std::sin(2 * mu) +
                      (21 * e1 * e1 / 16 - 55 * std::pow(e1, 4) / 32) * std::sin(4 * mu) +
                      (151 * e1 * e1 * e1 / 96) * std::sin(6 * mu);
  const double s = std::sin(phi1), c = std::cos(phi1), t = std::tan(phi1);
  const double N1 = a / std::sqrt(1 - e2 * s * s);
  const double T1 = t * t;
  const double C1 = ep2 * c * c;
  const double R1 = a * (1 - e2) / std::pow(1 - e2 * s * s, 1.5);
  const double D = x / (N1 * k0);
  *lat = phi1 - (N1 * t / R1) * (D * D / 2 - (5 + 3 * T1 + 10 * C1 - 4 * C1 * C1 - 9 * ep2) * std::pow(D, 4) / 24 +
                                 (61 + 90 * T1 + 298 * C1 + 45 * T1 * T1 - 252 * ep2 - 3 * C1 * C1) *
                                     std::pow(D, 6) / 720);
  *lat /= kDeg;
  *lon = (D - (1 + 2 * T1 + C1) * D * D * D / 6 +
          (5 - 2 * C1 + 28 * T1 - 3 * C1 * C1 + 8 * ep2 + 24 * T1 * T1) * std::pow(D, 5) / 120) /
         c;
  *lon = *lon / kDeg + (6.0 * zone - 183.0);
}

bool InRange(double lat, double lon) { return lat >= -90 && lat <= 90 && lon >= -180 && lon <= 180; }

}  // namespace

bool UTMtoLL(int ellipsoid, double northing, double easting, int zone, int hemisphere, double* lat, double* lon) {
  const double a = g_clEllipsoids[ellipsoid].equatorialRadius;
  const double e2 = g_clEllipsoids[ellipsoid].eccentricitySquared;
  Inverse(a, e2, northing, easting, zone, hemisphere, lat, lon);
  if (!std::isfinite(*lat) || !std::isfinite(*lon)) return false;
  const double lon0 = 6.0 * zone - 183.0;
  // Refinement is skipped when the series result is more than 60 degrees from the central
  // meridian, more than 45 degrees into the other hemisphere, or out of range. The unrefined
  // answer is then returned if it is in range.
  const bool farSide = hemisphere == 0 ? *lat > 45 : (hemisphere < 0 ? *lat < -45 : *lat < -45);
  if (std::fabs(*lon - lon0) > 60 || farSide || !InRange(*lat, *lon)) return InRange(*lat, *lon);
  double j[2][2] = {{0, 0}, {0, 0}};
  bool haveJacobian = false;
  // Up to three Newton steps. Each maps the guess forward and solves the residual through a
  // Jacobian measured once with 0.001-degree differences, stopping under 5 cm (0.0025 squared).
  for (int step = 0; step < 3; step++) {
    double n, e;
    if (!LLtoUTM(ellipsoid, *lat, *lon, &n, &e, zone, nullptr, hemisphere)) break;
    const double de = easting - e, dn = northing - n;
    if (de * de + dn * dn < 0.0025) break;
    if (!haveJacobian) {
      double n1, e1, n2, e2v;
      LLtoUTM(ellipsoid, *lat + 0.001, *lon, &n1, &e1, zone, nullptr, hemisphere);
      LLtoUTM(ellipsoid, *lat, *lon + 0.001, &n2, &e2v, zone, nullptr, hemisphere);
      j[0][0] = e1 - e;  // easting per 0.001 degree of latitude
      j[1][0] = n1 - n;
      j[0][1] = e2v - e;  // per 0.001 degree of longitude
      j[1][1] = n2 - n;
      haveJacobian = true;
    }
    const double det = j[0][0] * j[1][1] - j[0][1] * j[1][0];
    if (det == 0) break;
    // Cramer's rule gives the change in units of 0.001 degree. Example, ignoring cross terms: 111
    // m of northing per unit and a 2.2 m residual give 0.02, that is 0.00002 degrees.
    const double dlat = (j[1][1] * de - j[0][1] * dn) / det;
    const double dlon = (-j[1][0] * de + j[0][0] * dn) / det;
    *lat += dlat * 0.001;
    *lon += dlon * 0.001;
  }
  return InRange(*lat, *lon);
}

// Input x is longitude and y latitude; output is easting and northing. The point is unchanged on
// failure.
bool ConvertLatLontoUTM(CL_DPOINT* point, int zone, char* zoneText, int hemisphere) {
  double n, e;
  if (!LLtoUTM(CL_WGS84, point->y, point->x, &n, &e, zone, zoneText, hemisphere)) return false;
  point->x = e;
  point->y = n;
  return true;
}

bool ConvertUTMtoLatLon(CL_DPOINT* point, int zone, int hemisphere) {
  double lat, lon;
  if (!UTMtoLL(CL_WGS84, point->y, point->x, zone, hemisphere, &lat, &lon)) return false;
  point->x = lon;
  point->y = lat;
  return true;
}

// zoneNumber comes from the standard-zone text, which can differ from zone. The return is always
// 0, and the datum argument is not read.
int Convert_Geodetic_To_UTM(double lat, double lon, int zone, int* zoneNumber, int, double* easting, double* northing,
                            int hemisphere) {
  char text[4] = "";
  LLtoUTM(CL_WGS84, lat, lon, northing, easting, zone, text, hemisphere);
  if (zoneNumber != nullptr) *zoneNumber = std::atoi(text);
  return 0;
}

void CL_POINTtoDPOINT(CL_DPOINT* out, S32 x, S32 y) {
  out->x = x;
  out->y = y;
}

// Rounds to nearest, with halves away from zero.
void DPOINTtoCL_POINT(CL_POINT* out, const CL_DPOINT* point) {
  out->x = (S32)std::lround(point->x);
  out->y = (S32)std::lround(point->y);
}

// ---------------------------------------------------------------- local correction
namespace {

// One correction cell: its bounds, the base point the affine is taken about, and two rows of
// coefficients.
struct CorrectionCell {
  bool loaded;
  double xmin, ymin, xmax, ymax, bx, by, a1, b1, c1, a2, b2, c2;
};
CorrectionCell s_cell;

bool Inside(const CorrectionCell& c, const CL_DPOINT* p) {
  return c.loaded && p->x >= c.xmin && p->x <= c.xmax && p->y >= c.ymin && p->y <= c.ymax;
}

// Reads the cell of the point; false when the file or the cell is missing.
bool LoadCell(const CL_DPOINT* p) {
  // Layout is a 100-byte header (grid size n, record length, cell width, height and origin)
  // followed by n by n fixed-length text records, row by row. Example: n 10, length 200, column
  // 3.4, row 2.1 reads at 100 + (3 + 2*10)*200 = 4700.
  s_cell.loaded = false;
  char name[CL_PATH_SIZE + 16];
  std::snprintf(name, sizeof name, "%sLLTRAN.txt", LIMNORAPath);
  FILE* f = db_fopen(name, "rb");
  if (f == nullptr) return false;
  char text[1025];
  bool ok = false;
  int n = 0, length = 0;
  double w = 0, h = 0, ox = 0, oy = 0;
  size_t got = std::fread(text, 1, 100, f);
  text[got] = '\0';
  if (got == 100 && std::sscanf(text, "%i %i %lf %lf %lf %lf", &n, &length, &w, &h, &ox, &oy) == 6 && n > 0 &&
      length > 2 && length <= 1024 && w > 0 && h > 0) {
    const double col = (p->x - ox) / w, row = (p->y - oy) / h;
    if (col >= 0 && col < n && row >= 0 && row < n) {
      const long offset = 100 + ((long)col + (long)row * n) * (long)length;
      if (std::fseek(f, offset, SEEK_SET) == 0 && std::fread(text, 1, length, f) == (size_t)length) {
        text[length] = '\0';
        double extra;
        CorrectionCell& c = s_cell;
        // Parsing starts two bytes into the record and needs thirteen numbers (the twelve fields
        // and one more); otherwise the cell stays unloaded.
        ok = std::sscanf(text + 2, "%lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf", &c.xmin, &c.ymin, &c.xmax,
                         &c.ymax, &c.bx, &c.by, &c.a1, &c.b1, &c.c1, &c.a2, &c.b2, &c.c2, &extra) == 13;
        c.loaded = ok;
      }
    }
  }
  std::fclose(f);
  return ok;
}

}  // namespace

// The loaded cell is reused while points stay inside it, and reload forces a reread. A point
// outside even its newly read cell fails, with p unchanged.
bool ConvertUTMtoLatLon_grid(CL_DPOINT* p, bool reload) {
  if (reload || !Inside(s_cell, p)) {
    if (!LoadCell(p) || !Inside(s_cell, p)) return false;
  }
  const CorrectionCell& c = s_cell;
  // Affine about the base point: x' = a1 + b1 dx + c1 dy and y' = a2 + b2 dy + c2 dx.
  const double x = p->x - c.bx, y = p->y - c.by;
  p->x = c.a1 + c.b1 * x + c.c1 * y;
  p->y = c.a2 + c.b2 * y + c.c2 * x;
  return true;
}
