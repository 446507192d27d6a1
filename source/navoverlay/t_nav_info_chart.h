// The info window's chart fillers (installed as the chart-info task's
// T_NAV_INFO_ upward calls): what the vector charts know about the place
// under the cursor, the port there, its pilot-book page and its panoramic
// photo. Every function runs on the chart-info task inside its chart-read
// recovery point and never holds the window's lock across a chart read.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "source/chartengine/ch2_feature.h"
#include "source/chartsvc/xp_describe.h"
#include "source/navoverlay/navoverlay_upcalls.h"

// Adds the chart objects (points, areas, lines), the port-services tables'
// sites within 1/25.6 of the chart's range with their services and the
// day's tides or currents (the first station also gets the graph), and the
// port-services guide's entries at the cursor (Mercator metres).
void T_NAV_INFO_vAddChartInfo(S32 x, S32 y);
// Turns the loaded object descriptions into lines: the first land
// description (74) is remembered, a later lake description (70) takes its
// line in place, any other text is added once.
void T_NAV_INFO_vConvertObjectList(XP_OBJSLIST_CONTEXT* pList);
// The telephone (from the second table) and the services of a port;
// 0x80000000, or 0x1000811F when the window refused a line.
U32 T_NAV_INFO_eGetPortServices(BPTABLE* pTable, BPTABLE* pTable2, S32 s32Code);
// Whether the text is already in the window: an indent-0 line equal to it,
// or consecutive lines that together make it up.
BOOLEAN T_NAV_INFO_bIsListed(const char* pcText);

// The only port of the chart's table nearest the cursor, at the cursor or
// nearer than 1/25.6 of the chart's range.
BOOLEAN NAVOVERLAY_INFO_bGetPortAtCursor(const POINT* pCursor, POINT* pPort, S32* pCode);
// That port's pilot-book file (its first external file), its name and its
// chart; FALSE without one.
BOOLEAN NAVOVERLAY_INFO_bPortHasPilotBookEntry(const POINT* pPosition, char* pcFile, U32 u32FileSize, char* pcName,
                                               U32 u32NameSize, S32* pChart);
// Loads the port's pilot-book page and brings up the pilot-book view when
// IPPB asks for it; "Retrieving Data" ends either way.
void NAVOVERLAY_INFO_vOpenPilotBook(const POINT* pPosition);
// The panoramic photo's feature at a port (through its photo service) or
// near a position (on the photo chart).
BOOLEAN NAVOVERLAY_INFO_bSearchForPhoto(const POINT* pPosition, MAPCONTEXT2* pMap, FEATURECONTEXT2* pFeature,
                                        RESOURCECONTEXT2** ppResource, BOOLEAN bIsPort);
// Finds the photo's file on the cards and decodes it into the window
// opened in photo mode; "Retrieving Data" ends either way.
void NAVOVERLAY_INFO_vOpenPanoramicPhoto(const POINT* pPosition, const POSITION* pDegrees, BOOLEAN bIsPort);

namespace navinfo {

// The lines of a port-services guide entry, by line type.
enum PSG_LINE_TYPE {
  PSG_LINE_CATSER = 0,
  PSG_LINE_CATSUB,
  PSG_LINE_OBJNAM,
  PSG_LINE_STRNAM,
  PSG_LINE_CITY_STATE_ZIP,
  PSG_LINE_NATION,
  PSG_LINE_TELNUM,
  PSG_LINE_FRENUM,
  PSG_LINE_FAXNUM,
  PSG_LINE_E_MAIL,
  PSG_LINE_WEBSIT,
  PSG_LINE_COUNT
};
struct GUIDE_ENTRY {
  std::array<std::string, PSG_LINE_COUNT> lines;  // empty when unused
};
// Reads a guide entry's attributes through read (a chart status) and its
// text resources through resource (at most *room bytes, *room set to the
// count): FALSE when an attribute could not be read at all. Every "&"
// becomes "and"; each line holds at most 256 characters.
bool bReadGuideEntry(const std::function<U32(U16, ATTRIBUTEINFO2*)>& read,
                     const std::function<U32(U32, char*, U16*)>& resource, GUIDE_ENTRY* pEntry);
std::string sAndForAmpersand(const char* pcText, size_t n);
// The sites of every chart's port-services tables within r nautical miles
// of the position (moved by the chart offset), as the chart filler lists
// them.
void vAddSites(const POINT& at, double r);
// The pilot-book page's path for a port's file name (every "\\" made "/"):
// "zavidoda/charts/pb" and the name; FALSE when it does not fit the size.
bool bPilotBookPath(const char* pcFile, char* pcPath, size_t size);
// Decodes the photo file into the window's photo bitmap when the window is
// open in photo mode without a photo.
void vDecodePhoto(const char* pcPath);

}  // namespace navinfo
