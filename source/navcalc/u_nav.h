// Screen geometry and small numeric and text helpers of the navigation:
// projection of Mercator-metre offsets onto chart, highway and radar panes,
// rotation, line clipping, segment intersection, a distance test, the
// Mercator scale at a latitude, integer trigonometry, heading sums and
// differences, and latitude and longitude texts. No state: any thread.
#pragma once

#include "source/common/db_types.h"
#include "source/common/g_types.h"
#include "source/common/language.h"
#include "source/base/types.h"

// The chart engine's rotation context (its operations: source/chartengine/
// gr_context.h). The screen geometry reads the sine and cosine of the view
// rotation × 1024, truncated toward zero. Area origins and size are
// {x, y} pairs.
struct GR_CONTEXT;
struct GP_ROTCONTEXT {
  F64 AngleRad;   // the normalised angle, radians
  F64 AngleNorm;  // the residual after whole quarter turns, radians
  S32 Quadrant;   // 1 to 4
  S32 CenterX, CenterY;
  S32 CurrX, CurrY, PrevRotX, PrevRotY, x, y, xrot, yrot;
  GR_CONTEXT* pSrcGC;
  S32 RotAreaSrcOrg[2], RotAreaDestOrg[2];
  S32 RotAreaDim[2];  // area size minus one
  S32 IntSinAngle;    // sin(AngleRad) * 1024, truncated
  S32 IntCosAngle;
  S32 IntShearX;  // tan(-AngleNorm / 2) * 1024, truncated
  S32 IntShearY;  // sin(AngleNorm) * 1024, truncated
};

// Date, time and position formats (the key SIPF holds the last three).
typedef enum : U32 {
  F_MMDDYY = 0,
  F_DDMMYY = 1,
  F_YYMMDD = 2,
  F_12HOUR = 3,
  F_24HOUR = 4,
  F_DD_DDDDD = 5,
  F_DD_MM_MMM = 6,
  F_DD_MM_SS = 7
} NAV_FORMAT_ENUM;

// Whether a blank follows the hemisphere letter.
typedef enum : U32 { IPS_NO_SPACE = 0, IPS_SPACE = 1 } INFO_POSITION_SPACING;

// The degree sign in the unit's font code page.
constexpr char NAV_DEGREE_SIGN = (char)0xBA;
// Room the formatted position needs: letter, blank, 30 characters, end.
constexpr U32 NAV_POSITION_TEXT_SIZE = 33;

// Hemisphere letters, one text a language.
extern const char* const Direction_N[NUMBER_OF_LANGUAGES];
extern const char* const Direction_S[NUMBER_OF_LANGUAGES];
extern const char* const Direction_E[NUMBER_OF_LANGUAGES];
extern const char* const Direction_W[NUMBER_OF_LANGUAGES];

// ------------------------------------------------------ screen projection
// pPoint holds Mercator metres from the pane's centre; it becomes the pixel.
// nPixelsPerMMM is pixels per Mercator metre with 20 fractional bits.
void U_NAV_vConvertMMToPixel(POINT* pPoint, const GP_ROTCONTEXT* pRotContext, const POINT* pCenterOffset,
                             S32 nPixelsPerMMM);
void U_NAV_vConvertMMToPixelNoRotation(POINT* pPoint, const POINT* pCenterOffset, S32 nPixelsPerMMM);
void U_NAV_vConvertMMToHighwayViewPixel(POINT* pPoint, S32 nAltitude, const GP_ROTCONTEXT* pRotContext,
                                        const POINT* pCenterOffset, S32 nPixelsPerMMM, S32 nEyeOffsetMM);
void U_NAV_vConvertMMToRadarPixel(POINT* pPoint, const GP_ROTCONTEXT* pRotContext, const POINT* pCenterOffset,
                                  F32 fPixelsPerMMM);
void U_NAV_vConvertMMToRadarPixelNoRotation(POINT* pPoint, const POINT* pCenterOffset, F32 fPixelsPerMMM);
void U_NAV_vRotatePoint(const GP_ROTCONTEXT* pRotInfo, const POINT* pptBefore, POINT* pptAfter);

// ---------------------------------------------------------------- clipping
// Clips the segment into the square [nLowerLimit, nUpperLimit]² in place;
// a segment that misses the box comes back clamped onto its border.
void U_NAV_vClipLineToBox(POINT* ppt0, POINT* ppt1, S32 nLowerLimit, S32 nUpperLimit);
// FALSE when nothing of the segment is visible in the highway view (points
// unchanged), else TRUE with the visible part written.
BOOLEAN U_NAV_bClipLineToHighwayView(POINT* ppt0, POINT* ppt1, const GP_ROTCONTEXT* pRotContext, S32 nEyeOffsetMM);
// 16.16 parameter along pt1→pt2 where it meets the line pt3-pt4; 0x7FFFFFFF
// when they are parallel. The cross product, saturated, goes to
// *ps32CrossProduct when given.
S32 U_NAV_s32LineSegmentIntersection(POINT pt1, POINT pt2, POINT pt3, POINT pt4, S32* ps32CrossProduct);
BOOLEAN U_NAV_bDistanceLessThanOrEqual(POINT ptMM, S32 nThresholdMM);
// Mercator metres spanned by 1024 metres of true distance at a Mercator y.
U16 U_NAV_u16ScalingMMPerKm(S32 nLatMM);
extern const U16 au16ScalingMMPerKm[256];

// ------------------------------------------------------ integer trigonometry
S32 U_NAV_nIntLog2(S32 nVal);
S32 U_NAV_nIntLog2_S64(S64 nVal);
S32 U_NAV_nIntSin(S32 nAngle);  // × 65536
S32 U_NAV_nIntCos(S32 nAngle);
S16 U_NAV_nHeadingDiff(U16 nHeading1, U16 nHeading2);
U16 U_NAV_nHeadingSum(U16 nHeading, S16 nOffset);

// ------------------------------------------------------------ position text
// One coordinate (D_POSITION_LAT a latitude, any other type a longitude) in
// degrees, as text in a position format with the hemisphere letter of the
// language nLang; sValue holds NAV_POSITION_TEXT_SIZE bytes.
void U_NAV_vFormatPosition(DATA_TYPE eType, double dValue, char* sValue, NAV_FORMAT_ENUM eFormat, U32 nLang,
                           INFO_POSITION_SPACING ePositionHasSpace);
// Reads a text of any position format; TRUE when the hemisphere letter of
// nLang was recognised.
BOOLEAN U_NAV_bParsePosition(DATA_TYPE eType, const char* sValue, double* pdValue, NAV_FORMAT_ENUM eFormat,
                             U32 nLang);
