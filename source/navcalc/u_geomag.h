// Magnetic variation (declination) from the World Magnetic Model 2015.
#pragma once

#include "source/base/types.h"

// Declination in degrees, east positive, at an altitude above the ellipsoid
// (km), a geodetic latitude and longitude (degrees) and a time in seconds
// since 1970 (taken as 2015.0 before and as 2020.0 after the model's years).
// Reentrant: any number of tasks may call it at once.
double dMagneticVariation(double dAltitudeKm, double dLatitude, double dLongitude, U32 u32Time);

namespace wmm2015 {
// Main field (nT) and its yearly change (nT a year), Schmidt semi-normalised:
// [m][n] holds g(n, m), [n][m - 1] holds h(n, m).
extern const double c[13][13];
extern const double cd[13][13];
}  // namespace wmm2015
