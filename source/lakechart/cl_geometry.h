// Planar track geometry of the contour following: angles (radians counter-
// clockwise from east, 0 to 2 pi) and distances in world metres, offsetting
// a traced contour sideways, removing the loops that offsetting makes in
// tight bends, smoothing and resampling to equal spacing. Polylines live in
// the private heap; an operation replaces the array it is given.
#pragma once

#include "source/base/types.h"

struct ClPoint {
  double x, y;
};

int ININT(double x);
int iSign(double x);
double BTWNTWOPI(double a);
double LTWOPI(double a);
double getazmd(const ClPoint& p, const ClPoint& q);
double getazm(S32 x1, S32 y1, S32 x2, S32 y2);
double LGETAZ(double x1, double y1, double x2, double y2);
int GetAZMInDegrees(const ClPoint& p, const ClPoint& q);
double DeltaAZ(double a, double b);
void dnewpt(ClPoint* out, const ClPoint& p, double angle, double d);
void inewpt(S32* x, S32* y, S32 px, S32 py, double angle, double d);
double distpd(const ClPoint& p, const ClPoint& q);
double LDIST(double x1, double y1, double x2, double y2);
double distp(S32 x1, S32 y1, S32 x2, S32 y2);
bool AddNewTrackPoint(double x, double y, ClPoint* polyline, S32* count);
bool IntersectLines(const ClPoint& a, const ClPoint& b, double angleAB, const ClPoint& c, const ClPoint& d,
                    double angleCD, ClPoint* x);

// Offsets n traced points by offset metres (positive: right of the way of
// travel) into a new polyline (*out, null when n is 0), then removes knots
// with the margin and smooths with the option; the new count.
S32 OffsetTrackPoints(const ClPoint* traced, S32 n, double offset, S32 margin, S32 option, ClPoint** out);
S32 RemoveKnots(S32 n, ClPoint** polyline, double offset, S32 margin);
S32 SmoothTrackLine(S32 n, ClPoint* polyline, S32 mode);
// n points at equal steps along the polyline, the last one its end; a
// polyline of length 0 gives its first point alone.
S32 ReSampleToOriginalSpacing(S32 count, ClPoint** polyline, S32 n);
