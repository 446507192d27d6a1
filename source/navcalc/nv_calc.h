// Navigation calculations on Mercator metres: conversions between the
// system's positions (signed 32-bit Mercator metres) and degrees, rhumb-line
// bearings and distances, midpoints and destinations, and the fixed-factor
// unit conversions, time to go and apparent wind. Plain functions without
// state or locks: any task may call any of them at any time.
//
// "Mercator metres" are x = 6378388 * longitude (radians) and y from a reduced
// latitude on a sphere of 6378388 m; every constant is used as written, so
// results are reproducible bit for bit across the system.
#pragma once

#include "source/common/g_types.h"
#include "source/base/types.h"

// Status of the navigation calculations: top nibble 8 success, 1 a warning
// with a usable result, below 0x10000000 an error.
typedef U32 ERRORCODE;
constexpr ERRORCODE NV_SUCCESS = 0x80000000u;
constexpr ERRORCODE NV_WARN_SPEED_TOO_SMALL = 0x10002001u;
constexpr ERRORCODE NV_WARN_DISTANCE_TOO_LONG = 0x10002002u;
constexpr ERRORCODE NV_WARN_SAME_POINT = 0x10002007u;
constexpr ERRORCODE NV_ERR_LATITUDE = 0x2001u;
constexpr ERRORCODE NV_ERR_LONGITUDE = 0x2002u;
constexpr ERRORCODE NV_ERR_OUTSIDE_MERCATOR = 0x2003u;
constexpr ERRORCODE NV_ERR_DISTANCE = 0x2004u;
constexpr ERRORCODE NV_ERR_ANGLE = 0x2005u;
constexpr ERRORCODE NV_ERR_POWER = 0x2006u;

// A warning or success: the result may be used.
inline bool NV_bUsable(ERRORCODE e) { return (e & 0xF0000000u) != 0; }

// Latitude and longitude in decimal degrees, north and east positive.
struct POSITION {
  double lat;
  double lon;
};

// Degrees, minutes and seconds, each part carrying the sign of its coordinate.
struct DMS_POSITION {
  double latDegrees;
  double latMinutes;
  double latSeconds;
  double lonDegrees;
  double lonMinutes;
  double lonSeconds;
};

// Range in nautical miles and bearing in degrees.
struct POLAR {
  double Range;
  double Bearing;
};

// Hours, minutes and seconds to go.
struct TIME_TO_GO {
  S32 hours;
  S8 minutes;
  S8 seconds;
};

// Half the world width and the accepted y of the conversions to degrees and
// of the bearing and destination functions.
constexpr S32 NV_MAX_X = 20038300;
constexpr S32 NV_WORLD_WIDTH = 40076600;
constexpr S32 NV_MAX_Y_DEGREES = 15433198;
constexpr S32 NV_MAX_Y_ROUTE = 15433199;

// ------------------------------------------- Mercator metres and degrees
ERRORCODE nv_DegrToMeter(const POSITION* in, POINT* out);
ERRORCODE nv_MeterToDegr(const POINT* in, POSITION* out);
ERRORCODE nv_GeographicToMeters(POINT* out, const DMS_POSITION* in);
ERRORCODE nv_MetersToGeographic(const POINT* in, DMS_POSITION* out);

// -------------------------------------------- bearings and distances
ERRORCODE nv_RouteAngle(const POINT* from, const POINT* to, double* bearing);
ERRORCODE nv_GeoRouteAngle(const POSITION* from, const POSITION* to, double* bearing);
ERRORCODE nv_CalcDistance(const POSITION* from, const POSITION* to, double course, double* distance);
// The rhumb line between two Mercator points: its true bearing
// (nv_RouteAngle) and its length in nautical miles along that bearing
// (nv_CalcDistance of the two positions), with the distance's status; a
// point beyond the latitudes the conversion to degrees takes gives its
// error and distance 0.
ERRORCODE nv_RhumbLeg(const POINT* from, const POINT* to, double* bearing, double* distance);
ERRORCODE nv_CalcRngBrg(const POINT* from, const POINT* to, double variation, POLAR* out);
ERRORCODE nv_MiddlePosition(const POSITION* a, const POSITION* b, POSITION* out);
ERRORCODE nv_MiddleMMPosition(const POINT* a, const POINT* b, POINT* out);
ERRORCODE nv_CenteredSquare(POINT centre, double distance, POINT* lowCorner, POINT* highCorner);
ERRORCODE nv_PolarToGeographic(POINT from, POLAR polar, POINT* out);
S32 nv_AllAround(S32 x);
double nv_RoundTo360(double angle);
double nv_Coangle(double angle);
ERRORCODE nv_DistCorrection(double lat, double* factor);

// ------------------------------------------------ unit conversions
double nv_FeetMeters(double value, S32 flag);       // 0: metres to feet
double nv_FathomsMeters(double value, S32 flag);    // 0: metres to fathoms
double nv_NMilesKilometers(double value, S32 flag); // 0: nautical miles to kilometres
double nv_NMilesTMiles(double value, S32 flag);     // 0: nautical miles to statute miles
double nv_LitersGallons(double value, S32 flag);    // 0: gallons to litres

// ----------------------------------- time to go, headings, apparent wind
ERRORCODE nv_CalcTimeToGo(const double* distance, double speed, TIME_TO_GO* out);
ERRORCODE nv_DieselConsumption(double distance, double speed, double power, double* consumption);
double nv_MagHead(double trueHeading, double variation);
double nv_TrueHead(double magneticHeading, double variation);
ERRORCODE nv_SessToDecm(S32 degrees, S32 minutes, S32 seconds, double* decimal);
ERRORCODE nv_ExpOfTwo(S32 value, S32* exponent);
ERRORCODE nv_CalcAppWind(double trueAngle, double trueSpeed, double heading, double boatSpeed, double* appSpeed,
                         double* appAngle, double* appDirection);
