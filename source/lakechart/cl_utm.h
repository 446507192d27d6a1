// UTM and geodetic conversions of the lake charts: Transverse Mercator in a
// given zone (the card's) and hemisphere value (1 or more north, below 1
// south), WGS-84 throughout.
#pragma once

#include "source/base/types.h"

struct CL_POINT {
  S32 x, y;
};
struct CL_DPOINT {
  double x, y;
};

struct ClEllipsoid {
  int id;
  const char* name;
  double equatorialRadius;
  double eccentricitySquared;
};
extern const ClEllipsoid g_clEllipsoids[24];
constexpr int CL_WGS84 = 23;

// Forward projection in zone; zoneText gets the standard zone and band of
// the position ("%d%c", at least 4 characters). False when the position is
// out of range (latitude beyond +-90, or not a number).
bool LLtoUTM(int ellipsoid, double lat, double lon, double* northing, double* easting, int zone, char* zoneText,
             int hemisphere);
// Inverse projection with refinement; false when the result is out of range.
bool UTMtoLL(int ellipsoid, double northing, double easting, int zone, int hemisphere, double* lat, double* lon);
char UTMLetterDesignator(double lat);
// (longitude, latitude) to (easting, northing) and back, WGS-84.
bool ConvertLatLontoUTM(CL_DPOINT* point, int zone, char* zoneText, int hemisphere);
bool ConvertUTMtoLatLon(CL_DPOINT* point, int zone, int hemisphere);
int Convert_Geodetic_To_UTM(double lat, double lon, int zone, int* zoneNumber, int ignored, double* easting,
                            double* northing, int hemisphere);
void CL_POINTtoDPOINT(CL_DPOINT* out, S32 x, S32 y);
void DPOINTtoCL_POINT(CL_POINT* out, const CL_DPOINT* point);
// Local affine correction from the card file "LLTRAN.txt": a point inside
// the box of its cell is mapped by that cell's coefficients; any other
// point is left unchanged. reload reads the point's cell afresh. True when
// the point was corrected.
bool ConvertUTMtoLatLon_grid(CL_DPOINT* point, bool reload);
