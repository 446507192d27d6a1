// The navigation maths against independent implementations: PROJ's
// Mercator on the International ellipsoid, GeographicLib's rhumb lines on
// WGS 84 and PROJ's datum shifts (three-parameter Helmert on the datum's
// ellipsoid). The tools run as separate programs over a batch of inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "source/navcalc/nv_calc.h"
#include "source/navcalc/u_datum.h"

namespace {

// Runs a command on the given input lines; one output line a line.
std::vector<std::string> RunTool(const std::string& command, const std::vector<std::string>& lines) {
  // Counts calls so each run of a tool gets its own input file.
  static int n = 0;
  const std::string input = testing::TempDir() + "navcalc_reference_" + std::to_string(n++) + ".txt";
  {
    std::ofstream f(input);
    for (const auto& l : lines) f << l << "\n";
  }
  std::vector<std::string> out;
  // stderr is merged into the output, so an error message becomes an extra line and the callers'
  // size checks fail instead of parsing it as numbers.
  FILE* p = popen((command + " < " + input + " 2>&1").c_str(), "r");
  // If the tool cannot be started the empty result fails the same size checks.
  if (p == nullptr) return out;
  char buf[512];
  while (fgets(buf, sizeof buf, p) != nullptr) out.emplace_back(buf);
  pclose(p);
  // The input file is removed once the tool has read it.
  std::remove(input.c_str());
  return out;
}

bool bHave(const char* tool) {
  // command -v exits 0 only when the shell finds the tool.
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// NaN marks the columns not wanted, giving two, three or four fields at ten decimals.
std::string Line(double a, double b, double c = NAN, double d = NAN) {
  char buf[160];
  if (std::isnan(c)) snprintf(buf, sizeof buf, "%.10f %.10f", a, b);
  else if (std::isnan(d)) snprintf(buf, sizeof buf, "%.10f %.10f %.10f", a, b, c);
  else snprintf(buf, sizeof buf, "%.10f %.10f %.10f %.10f", a, b, c, d);
  return buf;
}

// A fixed pseudo-random sequence in [0, 1).
struct SEQUENCE {
  // xorshift with shifts 13, 7 and 17 from a fixed seed, so every run draws the same inputs.
  unsigned long long s = 88172645463325252ull;
  double Next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    // The top 53 bits over 2^53 give a double in [0, 1).
    return (double)(s >> 11) / 9007199254740992.0;
  }
};

TEST(AgainstProj, MercatorMetres) {
  ASSERT_TRUE(bHave("proj") && bHave("invproj")) << "proj-bin is not installed (tools/install-deps.sh)";
  std::vector<std::string> in;
  std::vector<POSITION> where;
  for (double lat = -80.0; lat <= 80.0; lat += 0.25) {
    for (double lon : {-180.0, -123.456, -11.09, 0.0, 0.001, 45.5, 179.999}) {
      where.push_back({lat, lon});
      // Longitude first, as proj reads x before y.
      in.push_back(Line(lon, lat));
    }
  }
  const auto out = RunTool("proj +proj=merc +ellps=intl -f %.4f", in);
  ASSERT_EQ(out.size(), in.size());
  double worstX = 0, worstY45 = 0, worstY80 = 0;
  std::vector<std::string> back;
  std::vector<POINT> ours;
  for (size_t i = 0; i < out.size(); i++) {
    double x = 0, y = 0;
    ASSERT_EQ(sscanf(out[i].c_str(), "%lf %lf", &x, &y), 2) << out[i];
    POINT p{0, 0};
    ASSERT_EQ(nv_DegrToMeter(&where[i], &p), NV_SUCCESS);
    worstX = std::max(worstX, std::fabs(p.x - x));
    (std::fabs(where[i].lat) <= 45.0 ? worstY45 : worstY80) =
        std::max(std::fabs(where[i].lat) <= 45.0 ? worstY45 : worstY80, std::fabs(p.y - y));
    // Only points whose y is within NV_MAX_Y_DEGREES go through the inverse.
    if (std::abs(p.y) <= NV_MAX_Y_DEGREES) {
      ours.push_back(p);
      back.push_back(Line(p.x, p.y));
    }
  }
  // The sphere's y stays within 7 m of the ellipsoid's up to 45° and 25 m up
  // to 80°, plus half a metre of rounding to whole metres.
  EXPECT_LE(worstX, 1.0);
  EXPECT_LE(worstY45, 7.5);
  EXPECT_LE(worstY80, 25.5);

  // The inverse: PROJ's degrees of our metres against ours, as metres of y.
  const auto inv = RunTool("invproj +proj=merc +ellps=intl -f %.10f", back);
  ASSERT_EQ(inv.size(), back.size());
  double worstLon = 0, worstLatM = 0;
  for (size_t i = 0; i < inv.size(); i++) {
    double lon = 0, lat = 0;
    ASSERT_EQ(sscanf(inv[i].c_str(), "%lf %lf", &lon, &lat), 2) << inv[i];
    POSITION d{0, 0};
    ASSERT_EQ(nv_MeterToDegr(&ours[i], &d), NV_SUCCESS);
    // Adding 540, taking fmod 360 and subtracting 180 brings the difference into -180..180, so a
    // pair either side of 180° counts as close; 111323.87 turns degrees into metres.
    worstLon = std::max(worstLon, std::fabs(std::fmod(d.lon - lon + 540.0, 360.0) - 180.0) * 111323.87);
    // On Mercator a degree of latitude spans 1/cos(lat) times as many metres of y, so the error is
    // measured in the same metres as the forward check.
    const double metresPerDegreeY = 111323.87 / std::cos(lat * M_PI / 180);
    worstLatM = std::max(worstLatM, std::fabs(d.lat - lat) * metresPerDegreeY);
  }
  EXPECT_LE(worstLon, 1.0);
  EXPECT_LE(worstLatM, 25.0);
}

TEST(AgainstGeographicLib, RhumbBearingsDistancesAndDestinations) {
  ASSERT_TRUE(bHave("RhumbSolve")) << "geographiclib-tools is not installed (tools/install-deps.sh)";
  SEQUENCE r;
  std::vector<POSITION> from, to;
  std::vector<std::string> in;
  while (from.size() < 400) {
    // Start latitudes within ±68°, ends within 0.05° or 4° of them; ends at 70° or beyond are
    // drawn again and longitudes wrapped into -180..180.
    const POSITION a{r.Next() * 136 - 68, r.Next() * 360 - 180};
    const double span = r.Next() < 0.5 ? 0.05 : 4.0;
    POSITION b{a.lat + (r.Next() * 2 - 1) * span, a.lon + (r.Next() * 2 - 1) * span};
    if (std::fabs(b.lat) >= 70.0) continue;
    if (b.lon > 180) b.lon -= 360;
    if (b.lon < -180) b.lon += 360;
    from.push_back(a);
    to.push_back(b);
    in.push_back(Line(a.lat, a.lon, b.lat, b.lon));
  }
  // -i solves the inverse problem: azimuth and distance in metres for each pair, to six decimals.
  const auto out = RunTool("RhumbSolve -i -p 6", in);
  ASSERT_EQ(out.size(), in.size());
  int legs = 0;
  double worstBearing = 0, worstDistance = 0;
  std::vector<std::string> direct;
  std::vector<size_t> directLeg;
  for (size_t i = 0; i < out.size(); i++) {
    double azi = 0, s12 = 0;
    ASSERT_EQ(sscanf(out[i].c_str(), "%lf %lf", &azi, &s12), 2) << out[i];
    // Legs under 2000 m are skipped; at least 300 of the 400 must remain.
    if (s12 < 2000.0) continue;
    legs++;
    POINT a{0, 0}, b{0, 0};
    ASSERT_EQ(nv_DegrToMeter(&from[i], &a), NV_SUCCESS);
    ASSERT_EQ(nv_DegrToMeter(&to[i], &b), NV_SUCCESS);
    double bearing = 0;
    ASSERT_EQ(nv_RouteAngle(&a, &b, &bearing), NV_SUCCESS);
    double diff = std::fabs(std::fmod(bearing - azi + 540.0, 360.0) - 180.0);
    worstBearing = std::max(worstBearing, diff);
    POSITION da{0, 0}, db{0, 0};
    ASSERT_EQ(nv_MeterToDegr(&a, &da), NV_SUCCESS);
    ASSERT_EQ(nv_MeterToDegr(&b, &db), NV_SUCCESS);
    double nm = 0;
    ASSERT_EQ(nv_CalcDistance(&da, &db, bearing, &nm), NV_SUCCESS);
    // Relative error, nautical miles at 1852 m against GeographicLib's metres.
    worstDistance = std::max(worstDistance, std::fabs(nm * 1852.0 - s12) / s12);
    // Start, azimuth and distance for the direct problem below.
    direct.push_back(Line(from[i].lat, from[i].lon, azi, s12));
    directLeg.push_back(i);
  }
  EXPECT_GE(legs, 300);
  EXPECT_LE(worstBearing, 0.05);
  EXPECT_LE(worstDistance, 0.006);

  // Sailing the same bearing and distance lands where GeographicLib's rhumb
  // line ends, to within 0.6% of the distance sailed.
  const auto ends = RunTool("RhumbSolve -p 6", direct);
  ASSERT_EQ(ends.size(), direct.size());
  double worstEnd = 0;
  for (size_t k = 0; k < ends.size(); k++) {
    double lat2 = 0, lon2 = 0;
    ASSERT_EQ(sscanf(ends[k].c_str(), "%lf %lf", &lat2, &lon2), 2) << ends[k];
    double azi = 0, s12 = 0, lat1 = 0, lon1 = 0;
    ASSERT_EQ(sscanf(direct[k].c_str(), "%lf %lf %lf %lf", &lat1, &lon1, &azi, &s12), 4);
    POINT a{0, 0}, end{0, 0};
    const POSITION start{lat1, lon1};
    ASSERT_EQ(nv_DegrToMeter(&start, &a), NV_SUCCESS);
    // Sails s12/1852 miles on GeographicLib's azimuth from the same start.
    ASSERT_EQ(nv_PolarToGeographic(a, POLAR{s12 / 1852.0, azi}, &end), NV_SUCCESS);
    POSITION e{0, 0};
    ASSERT_EQ(nv_MeterToDegr(&end, &e), NV_SUCCESS);
    const double dLon = std::fmod(e.lon - lon2 + 540.0, 360.0) - 180.0;
    // The miss becomes metres at 111132 m per degree of latitude and 111320·cos(lat) per degree of
    // longitude, then a share of the distance sailed.
    const double north = (e.lat - lat2) * 111132.0;
    const double east = dLon * 111320.0 * std::cos(lat2 * M_PI / 180);
    worstEnd = std::max(worstEnd, std::hypot(north, east) / s12);
  }
  EXPECT_LE(worstEnd, 0.006);
}

// A datum with the PROJ ellipsoid name and three-parameter shift to WGS 84 in metres, from which
// its cs2cs definition is built.
struct MENU_DATUM {
  DATUM_PLANE datum;
  const char* ellps;
  int dx, dy, dz;
};
// Each of the thirty entries is compared against cs2cs in both directions.
const MENU_DATUM kMenuDatums[30] = {
    {DATUM_WGS_84, "WGS84", 0, 0, 0},
    {DATUM_Chatham_1971, "intl", 175, -38, 113},
    {DATUM_European_1950_mean, "intl", -87, -98, -121},
    {DATUM_European_1979_mean, "intl", -86, -98, -119},
    {DATUM_Ireland_1965, "mod_airy", 506, -122, 611},
    {DATUM_Ordnance_Survey_of_Great_Britain_36, "airy", 375, -111, 431},
    {DATUM_Rome_1940, "intl", -225, -65, 9},
    {DATUM_Australian_Geodetic_1966, "aust_SA", -133, -48, 148},
    {DATUM_Australian_Geodetic_1984, "aust_SA", -134, -48, 149},
    {DATUM_Swiss_CH_1903, "bessel", 674, 15, 405},
    {DATUM_Bermuda_1957, "clrk66", -73, 213, 296},
    {DATUM_Cape_Canaveral_Mean, "clrk66", -2, 151, 181},
    {DATUM_Geodetic_Datum_1949, "intl", 84, -22, 209},
    {DATUM_LC_5_Astro, "clrk66", 42, 124, 147},
    {DATUM_North_American_1927_Alaska, "clrk66", -5, 135, 172},
    {DATUM_North_American_1927_Bahamas, "clrk66", -4, 154, 178},
    {DATUM_North_American_1927_Canada_Mean, "clrk66", -10, 158, 187},
    {DATUM_North_American_1927_Canal_Zone, "clrk66", 0, 125, 201},
    {DATUM_North_American_1927_Carribean, "clrk66", -3, 142, 183},
    {DATUM_North_American_1927_Central_America, "clrk66", 0, 125, 194},
    {DATUM_North_American_1927_Cuba, "clrk66", -9, 152, 178},
    {DATUM_North_American_1927_Greenland, "clrk66", 11, 114, 195},
    {DATUM_North_American_1927_Mean, "clrk66", -8, 160, 176},
    {DATUM_North_American_1927_Mexico, "clrk66", -12, 130, 190},
    {DATUM_North_American_1927_San_Salvador, "clrk66", 1, 140, 165},
    {DATUM_North_American_1983, "GRS80", 0, 0, 0},
    {DATUM_Old_Hawaiian_Mean, "clrk66", 61, -285, -181},
    {DATUM_Puerto_Rico, "clrk66", 11, 72, -101},
    {DATUM_South_American_1969_Mean, "aust_SA", -57, 1, -41},
    {DATUM_Tokyo_Mean, "bessel", -148, 507, 685},
};

// A difference of longitude as degrees of a great circle (5e-6 is half a metre).
double dLonMetres(double a, double b, double lat) {
  // For example a difference of 1e-5° at 60° counts as 5e-6.
  return std::fabs(std::fmod(a - b + 540.0, 360.0) - 180.0) * std::cos(lat * M_PI / 180);
}

TEST(AgainstProj, DatumShifts) {
  ASSERT_TRUE(bHave("cs2cs")) << "proj-bin is not installed (tools/install-deps.sh)";
  std::vector<std::string> in;
  std::vector<POSITION> where;
  // A coarse grid from -74.5° by 14.9° and from -179.5° by 29.9°, written lon lat for cs2cs.
  for (double lat = -74.5; lat <= 74.5; lat += 14.9) {
    for (double lon = -179.5; lon < 180; lon += 29.9) {
      where.push_back({lat, lon});
      in.push_back(Line(lon, lat));
    }
  }
  for (const MENU_DATUM& m : kMenuDatums) {
    char datum[160];
    snprintf(datum, sizeof datum, "+proj=longlat +ellps=%s +towgs84=%d,%d,%d", m.ellps, m.dx, m.dy, m.dz);
    const std::string wgs = "+proj=longlat +datum=WGS84";
    // cs2cs runs once in each direction per datum over the same grid.
    const auto toWgs = RunTool(std::string("cs2cs -f %.10f ") + datum + " +to " + wgs, in);
    const auto fromWgs = RunTool("cs2cs -f %.10f " + wgs + " +to " + datum, in);
    ASSERT_EQ(toWgs.size(), in.size()) << m.datum;
    ASSERT_EQ(fromWgs.size(), in.size()) << m.datum;
    for (size_t i = 0; i < in.size(); i++) {
      double lon = 0, lat = 0, a = 0, b = 0;
      ASSERT_EQ(sscanf(toWgs[i].c_str(), "%lf %lf", &lon, &lat), 2) << toWgs[i];
      Datum_2_WGS84(m.datum, where[i].lat, where[i].lon, &a, &b);
      // Both directions must agree within 5e-6° of latitude, and through dLonMetres within the
      // same ground distance in longitude.
      EXPECT_NEAR(a, lat, 5e-6) << m.datum << " " << in[i];
      EXPECT_LE(dLonMetres(b, lon, lat), 5e-6) << m.datum << " " << in[i];
      ASSERT_EQ(sscanf(fromWgs[i].c_str(), "%lf %lf", &lon, &lat), 2) << fromWgs[i];
      WGS84_2_Datum(where[i].lat, where[i].lon, &a, &b, m.datum);
      EXPECT_NEAR(a, lat, 5e-6) << m.datum << " " << in[i];
      EXPECT_LE(dLonMetres(b, lon, lat), 5e-6) << m.datum << " " << in[i];
    }
  }
}

}  // namespace
