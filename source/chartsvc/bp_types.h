// The port-services database of a chart card: the context through which
// every port-services query reads one database, the card's table
// descriptors, the site filters and the name-walk position, the counted
// result buffers, the tide area of the context and the status words.
//
// Statuses: 0x80000000 is success; a word whose top four bits are 1 is an
// expected outcome (end of list, buffer full, nothing found); smaller words
// are errors. Test success on the top four bits only (BP_bSucceeded).
#pragma once

#include <mutex>

#include "source/base/types.h"
#include "source/chartengine/ch_readb.h"
#include "source/common/g_types.h"

// ------------------------------------------------------------ status words
constexpr U32 BP_SUCCESS = 0x80000000u;
constexpr U32 BP_ERR_NO_POSITION = 0x00010001u;   // a position argument is missing
constexpr U32 BP_ERR_NO_TABLE = 0x00010008u;      // a needed table is absent
constexpr U32 BP_ERR_OUT_OF_TABLE = 0x00010009u;  // a reference or index lies outside its table
constexpr U32 BP_ERR_SITE_KIND = 0x0001000Au;     // unknown site kind code
constexpr U32 BP_ERR_PAST_END = 0x0001000Cu;      // a list or name runs past its table's end
constexpr U32 BP_ERR_DIRECTORY = 0x0001000Du;     // 8 entries or fewer, or a type 2 to 10 missing
constexpr U32 BP_ERR_NO_RECORD = 0x00010011u;     // no matching item-to-table or common-data record
constexpr U32 BP_ERR_ATTRIBUTE = 0x00010025u;     // a value of unknown type or kind
constexpr U32 BP_ERR_FILE_NAME = 0x00010027u;     // an external file name over 127 characters
constexpr U32 BP_NO_SITE_TABLES = 0x10010001u;
constexpr U32 BP_NO_MAIN_PORT = 0x10010002u;
constexpr U32 BP_NO_SITE = 0x10010003u;
constexpr U32 BP_NO_SERVICE = 0x10010004u;
constexpr U32 BP_BUFFER_FULL = 0x10010005u;
constexpr U32 BP_NO_SUBSERVICES = 0x10010006u;
constexpr U32 BP_NO_ICON = 0x10010007u;
constexpr U32 BP_NO_LANGUAGE = 0x10010008u;
constexpr U32 BP_NO_GRAPHIC_MODE = 0x10010009u;
constexpr U32 BP_KIND_NOT_ALLOWED = 0x1001000Au;
constexpr U32 BP_GROUP_EMPTY = 0x1001000Bu;
constexpr U32 BP_CODE_OUTSIDE = 0x1001000Cu;
constexpr U32 BP_NO_NAME = 0x1001000Du;
constexpr U32 BP_NONE_IN_LONGITUDES = 0x1001000Eu;
constexpr U32 BP_NONE_IN_AREA = 0x1001000Fu;
constexpr U32 BP_CONTINUE = 0x10010010u;
constexpr U32 BP_FORMAT1_HEADER = 0x10010011u;
constexpr U32 BP_FILTERED = 0x10010012u;
constexpr U32 BP_NOT_PRESENT = 0x10010013u;
constexpr U32 BP_NO_DATA = 0x10010014u;
constexpr U32 BP_NO_ITEM_TABLE = 0x10010015u;
constexpr U32 BP_NOT_AVAILABLE = 0x10010017u;
constexpr U32 BP_TYPE_NOT_LISTED = 0x10010020u;
constexpr U32 BP_NO_MORE = 0x10010022u;
constexpr U32 BP_UNKNOWN_VALUE = 0x10010023u;

inline bool BP_bSucceeded(U32 status) { return (status >> 28) == 8; }

// The mark of a chart card file and of a separate file that carries one.
constexpr U32 BP_CARD_MARK = 0x081273ABu;

// ------------------------------------------------------------ filters and walk
enum SITE_QUALIFIER : S32 {
  VOID_QUALIFIER = 0,
  PORT = 1,
  POINT_OF_INTEREST = 2,
  LAKE_POND = 3,
  TOWN = 4,
  TIDE_STATION = 5,
  CURRENT_STATION = 6,
  HUT = 7,
  STARTING_POINT = 8,
  RESORT = 9,
  PARK = 10,
  GENERIC_SITE = 11,
};

enum SITE_TYPE : S32 { VOID_SITES = 0, PRIMARY_SITES = 1, SECONDARY_SITES = 2, ALL_SITES = 3 };

// Indices (0-based) into the name index.
struct WALKINFOTABLE {
  S32 FirstIdx;
  S32 LastIdx;
  S32 PrevIdx;
  S32 NextIdx;
};

// One card table: the file address of its header (0: absent), of its end,
// its record count and record size.
struct INFOTABLE {
  U32 BeginOfTabAddr;
  U32 EndOfTabAddr;
  U32 nrecords;
  U32 recordsize;
};

// ------------------------------------------------------------ tide area
typedef S32 fixed;

// One kept constituent of a station.
struct tide_component {
  fixed phase;    // 16.16 fraction of a cycle
  U16 amplitude;  // thousandths of the unit
  U16 index;      // position in the constituent table
};
struct current_data {
  U32 direction;
  U32 speed;
};

constexpr S32 BP_UC_BUFFER_SIZE = 1536;
constexpr S32 BP_BUFFER_SIZE = 512;

// Counted results: 32-bit values, and bytes.
struct BUFFER {
  S32 Count;
  S32 Buff[BP_BUFFER_SIZE];
};
struct UC_BUFFER {
  S32 Count;
  U8 Buff[BP_UC_BUFFER_SIZE];
};

// The working storage of the tide and current code: the chart's common
// tide data, the station last loaded, a chunk's work buffers and the raw
// station bytes.
struct HARMONICINFOTABLE {
  S32 first_year;
  S32 num_epochs;
  S32 max_cst;
  S32 num_cst;
  S32 LocalTimeOffset;  // seconds added to UTC for the user's local time
  double MagneticVariation;
  struct {
    tide_component HarmonicComponentA[150];
    tide_component HarmonicComponentB[150];
    union {
      struct {
        fixed Fixed[512];
        U32 Enum[256];
        S32 Sint[256];
      } Vect;
      struct {
        fixed Fixed[512];
        U32 Enum[256];
        current_data CurrentData[256];
      } El;
    } Buffer;
  } MHC;
  UC_BUFFER UC_Buffer;
};

// ------------------------------------------------------------ the context
// One port-services database. Its creator resets it, gives it its format
// and address, reads its directory and selects its language; the queries
// then read through it. Queries from several tasks take Lock, a recursive
// lock held for a whole query.
struct BPTABLE {
  S32 ChartId;
  SITE_QUALIFIER SiteQual;
  SITE_TYPE SiteType;
  WALKINFOTABLE WalkNameInd;
  INFOTABLE BPDirTab;  // only BeginOfTabAddr: the table base
  INFOTABLE LangTab;
  INFOTABLE IconTab;
  INFOTABLE ItemTab;
  INFOTABLE GroupTab;
  INFOTABLE GeoIndTab;
  INFOTABLE NameIndTab;
  INFOTABLE SiteDataTab;
  INFOTABLE TokenTab;
  INFOTABLE IconDataTab;
  INFOTABLE ItemToTableTab;
  INFOTABLE CommonDataTab;
  INFOTABLE TideStationDataTab;
  INFOTABLE CurrentStationDataTab;
  HARMONICINFOTABLE HarmonicInfoTable;
  U8 ucChartFormat;
  U32 ulBPTableAddress;
  INFOTABLE Bp2Xf2DataTab;
  INFOTABLE ExternalFileNameDataTab;
  INFOTABLE FieldDescriptiveTab;
  std::recursive_mutex Lock;
};

// An icon of the selected graphic mode: its code, byte count and bytes.
constexpr S32 BP_ICON_BYTES = 1024;
struct BP_ICON {
  U16 Code;
  U16 Size;
  U8 Data[BP_ICON_BYTES];
};
