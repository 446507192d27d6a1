// The info window's fillers for an AIS vessel and for the weather text (see
// t_nav_info.h).
#include <inttypes.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "source/common/language.h"
#include "source/lsvc/lsvc.h"
#include "source/nav/t_nav_ui_text.h"
#include "source/navcalc/u_nav.h"
#include "source/navoverlay/t_nav_info.h"
#include "source/navoverlay/t_nav_info_priv.h"
#include "source/serial/ais_reader.h"
#include "source/serial/ais_targets.h"
#include "source/ui/t_info.h"

namespace {

// Labels and status texts of the vessel description, each a per-language text record that pcText
// picks from in the window's language.
NAV_LOCAL_TEXT(Target_Info, "Target Information");
NAV_LOCAL_TEXT(Name, "Name");
NAV_LOCAL_TEXT(Ship_Type, "Ship type");
NAV_LOCAL_TEXT(Ship_Dimension, "Ship Dimension / vessel length");
NAV_LOCAL_TEXT(Bow, "Bow");
NAV_LOCAL_TEXT(Stern, "Stern");
NAV_LOCAL_TEXT(Dimension_Port, "Port");
NAV_LOCAL_TEXT(Starboard, "Starboard");
NAV_LOCAL_TEXT(Speed, "Speed");
NAV_LOCAL_TEXT(Course, "Course");
NAV_LOCAL_TEXT(Position, "Position");
NAV_LOCAL_TEXT(Latitude, "Latitude");
NAV_LOCAL_TEXT(Longitude, "Longitude");
NAV_LOCAL_TEXT(MMSI, "MMSI");
NAV_LOCAL_TEXT(Position_Accuracy, "Position Accuracy");
NAV_LOCAL_TEXT(Greater_Ten_Meters, "Greater Ten Meters");
NAV_LOCAL_TEXT(Lower_Ten_Meters, "Lower Ten Meters");
NAV_LOCAL_TEXT(Rotation, "Rotation");
NAV_LOCAL_TEXT(Heading_True, "Heading True");
NAV_LOCAL_TEXT(Navigation_Status, "Navigation Status");
NAV_LOCAL_TEXT(Under_Way_Using_Engine, "Underway using engine");
NAV_LOCAL_TEXT(At_Anchor, "At Anchor");
NAV_LOCAL_TEXT(Not_Under_Command, "Not Under Command");
NAV_LOCAL_TEXT(Restricted_Man, "Restricted Man");
NAV_LOCAL_TEXT(Constrained_By_Draught, "Constrained By Draught");
NAV_LOCAL_TEXT(Moored, "Moored");
NAV_LOCAL_TEXT(Aground, "Aground");
NAV_LOCAL_TEXT(Engaged_In_Fishing, "Engaged In Fishing");
NAV_LOCAL_TEXT(TCPA, "TCPA");
NAV_LOCAL_TEXT(IMO, "IMO");
NAV_LOCAL_TEXT(Registration, "Registration");
NAV_LOCAL_TEXT(Call_Sign, "Call sign");
NAV_LOCAL_TEXT(Destination, "Destination");
NAV_LOCAL_TEXT(Draught, "Draught");
NAV_LOCAL_TEXT(Last_Message, "Last Message");
NAV_LOCAL_TEXT(Time_Stamp, "Time stamp");

// Shown in place of any field whose validity flag is clear, whose text is empty or whose status
// has no text.
constexpr const char* NONE = "---";
// The line and value buffers of a description line.
constexpr size_t LINE_CHARS = 80, VALUE_CHARS = 64;
// A weather row as the weather task formats it.
constexpr size_t ROW_BYTES = 44;

using navinfo::s_Info;

// A language index past the table, or a language with no text in the record, falls back to entry
// 0; e.g. nLang == NUMBER_OF_LANGUAGES reads r[0].
const char* pcText(DB_TEXT_RECORD r, U32 nLang) {
  const char* s = r[nLang < NUMBER_OF_LANGUAGES ? nLang : 0];
  return s != nullptr ? s : r[0];
}

// A radio text field: at most its size, whether terminated or not.
std::string sField(const UCHAR* p, size_t n) { return std::string((const char*)p, strnlen((const char*)p, n)); }
// A text of a vessel's record without the message's padding.
std::string sAisText(const UCHAR* p, size_t n) { return std::string((const char*)p, ais_TextLength(p, n)); }

// "Label: value" at indent 0, cut to the line buffer as the window would
// keep no more of it either.
BOOLEAN bLine(const std::string& label, const std::string& value) {
  // The value is cut to 63 characters first and the whole line to 79 after, so a long label costs
  // value characters; e.g. a 20-character label, ": " and a 63-character value make 85 characters,
  // kept as 79.
  std::string line = label + ": " + value.substr(0, VALUE_CHARS - 1);
  if (line.size() > LINE_CHARS - 1) line.resize(LINE_CHARS - 1);
  return T_NAV_INFO_bAddLine(const_cast<char*>(line.c_str()), FALSE, 0);
}

// The attribute lets the compiler check the arguments against the format, as for printf.
std::string sFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string sFormat(const char* format, ...) {
  // vsnprintf truncates, so the returned text never exceeds VALUE_CHARS - 1 characters.
  char value[VALUE_CHARS];
  va_list args;
  va_start(args, format);
  vsnprintf(value, sizeof value, format, args);
  va_end(args);
  return value;
}

// Maps navigation status 0..7 to its text; any other value, negative included, gives nullptr,
// which the caller shows as NONE.
DB_TEXT_RECORD pStatusText(S32 s32Status) {
  static const DB_TEXT_RECORD s_aText[] = {Under_Way_Using_Engine, At_Anchor, Not_Under_Command,
                                           Restricted_Man,         Constrained_By_Draught, Moored,
                                           Aground,                Engaged_In_Fishing};
  return s32Status >= 0 && s32Status < 8 ? s_aText[s32Status] : nullptr;
}

// The lines of one target, in order; FALSE once a line is refused.
BOOLEAN bDescribe(const aisTargetINFO& t, UT_TIMEOFS receivedAt, U32 nLang, NAV_FORMAT_ENUM eFormat) {
  // L copies a label in the window's language; valid reads the target's validity flag for one
  // field.
  auto L = [&](DB_TEXT_RECORD r) { return std::string(pcText(r, nLang)); };
  auto valid = [&](enValFlagIndex i) { return t.validityFlag[i] != FALSE; };
  // Lines are added strictly in this order and the first refusal ends the description, so a
  // refused line is never followed by later ones.
  if (!bLine(L(Target_Info), "")) return FALSE;
  const std::string name = sAisText(t.Name, sizeof t.Name);
  // A name that is empty once the message padding is stripped counts as missing, like a clear
  // flag.
  if (!bLine(L(Name), valid(NAME_FLAG_INDEX) && !name.empty() ? name : NONE)) return FALSE;
  std::string type = NONE;
  if (valid(SHIPTYPE_FLAG_INDEX)) {
    // The buffer is twice the value size; sField keeps at most 63 characters whether or not the
    // ship-type text was terminated.
    char text[VALUE_CHARS * 2] = "";
    T_NMEA_vGetShipTypeStr(t.ShipType, (int)nLang, text);
    type = sField((const UCHAR*)text, VALUE_CHARS - 1);
  }
  if (!bLine(L(Ship_Type), type)) return FALSE;
  const bool bDimensions = valid(SHIPDIM_FLAG_INDEX);
  // The heading gets an empty value when the four measurements follow it, NONE when they do not.
  if (!bLine(L(Ship_Dimension), bDimensions ? "" : NONE)) return FALSE;
  if (bDimensions) {
    const struct {
      DB_TEXT_RECORD text;
      UINT value;
    } dims[] = {{Bow, t.ShipDimension.DimBow_A},
                {Stern, t.ShipDimension.DimStern_B},
                {Dimension_Port, t.ShipDimension.DimPort_C},
                {Starboard, t.ShipDimension.DimStarboard_D}};
    for (const auto& d : dims) {
      // Sub-lines are indented by a leading space and added directly, without bLine's ": "
      // separator.
      const std::string line = " " + L(d.text) + " " + sFormat("%u", (unsigned)d.value);
      if (!T_NAV_INFO_bAddLine(const_cast<char*>(line.c_str()), FALSE, 0)) return FALSE;
    }
  }
  // Speed and course use %f, six decimals and no unit.
  if (!bLine(L(Speed), valid(SOG_FLAG_INDEX) ? sFormat("%f", t.Sog) : NONE)) return FALSE;
  if (!bLine(L(Course), valid(COG_FLAG_INDEX) ? sFormat("%f", t.Cog) : NONE)) return FALSE;
  if (!bLine(L(Position), "")) return FALSE;
  // Position, MMSI, TCPA and registration are shown without a validity check; the same buffer is
  // overwritten for the longitude.
  char pos[NAV_POSITION_TEXT_SIZE] = "";
  U_NAV_vFormatPosition(D_POSITION_LAT, t.Latitude, pos, eFormat, nLang, IPS_SPACE);
  if (!bLine(" " + L(Latitude), pos)) return FALSE;
  U_NAV_vFormatPosition(D_POSITION_LON, t.Longitude, pos, eFormat, nLang, IPS_SPACE);
  if (!bLine(" " + L(Longitude), pos)) return FALSE;
  if (!bLine(L(MMSI), sFormat("%" PRIu32, (U32)t.MMSI))) return FALSE;
  const std::string accuracy = L(t.PosAccuracy == GREATER_TEN_METERS ? Greater_Ten_Meters : Lower_Ten_Meters);
  if (!bLine(L(Position_Accuracy), valid(POSACC_FLAG_INDEX) ? accuracy : NONE)) return FALSE;
  // A vessel turning at a rate it does not know shows only the direction.
  const std::string rot = t.Rot.Value >= AIS_ROT_RATE_UNKNOWN
                              ? std::string(t.Rot.Right ? "   ---\xBA Right" : "   ---\xBA Left")
                              : sFormat(t.Rot.Right ? "%6.2f\xBA Right" : "%6.2f\xBA Left", t.Rot.Value);
  if (!bLine(L(Rotation), valid(ROT_FLAG_INDEX) ? rot : NONE)) return FALSE;
  if (!bLine(L(Heading_True), valid(TRUEHEAD_FLAG_INDEX) ? sFormat("%u", (unsigned)t.TrueHeading) : NONE))
    return FALSE;
  // A valid flag with a status outside 0..7 still shows NONE, e.g. status 15.
  const DB_TEXT_RECORD status = valid(NAVSTATUS_FLAG_INDEX) ? pStatusText(t.NavStatus) : nullptr;
  if (!bLine(L(Navigation_Status), status != nullptr ? L(status) : NONE)) return FALSE;
  if (!bLine(L(TCPA), sFormat("%f", t.TCPA))) return FALSE;
  if (!bLine(L(IMO), valid(IMO_FLAG_INDEX) ? sFormat("%" PRIu32, (U32)t.IMO) : NONE)) return FALSE;
  // The registration is looked up from the MMSI alone; nullptr shows NONE.
  const char* reg = GetRegInfoFromMMSI((S32)t.MMSI);
  if (!bLine(L(Registration), reg != nullptr ? reg : NONE)) return FALSE;
  const std::string callSign = sAisText(t.CallSign, sizeof t.CallSign);
  if (!bLine(L(Call_Sign), valid(CALLSIGN_FLAG_INDEX) && !callSign.empty() ? callSign : NONE)) return FALSE;
  const std::string destination = sAisText(t.Destination, sizeof t.Destination);
  if (!bLine(L(Destination), valid(DEST_FLAG_INDEX) && !destination.empty() ? destination : NONE)) return FALSE;
  if (!bLine(L(Draught), valid(DRAUGHT_FLAG_INDEX) ? sFormat("%f", t.Draught) : NONE)) return FALSE;
  if (!bLine(L(Last_Message), valid(LASTMSG_FLAG_INDEX) ? sFormat("%d", (int)t.LastMsg) : NONE)) return FALSE;
  // The report's time: the minute it was heard with the report's second.
  const S64 minute = receivedAt > 0 ? (S64)receivedAt / 60 * 60 : 0;
  char time[INFO_STRING_SIZE] = "", date[INFO_STRING_SIZE] = "";
  // Only the time text is shown; the date buffer is filled but unused.
  T_INFO_vFormatTime((U32)(minute + t.TimeStamp_UTCsec), TRUE, TRUE, time, date, nullptr);
  return bLine(L(Time_Stamp), time);
}

// The line numbers of the forecast headings: the line after each heading
// (numbers count from 1); numbers stop at 255, a heading further down gets
// no icon.
void vFindForecastHeadings(void) {
  // k is the 1-based heading index, capped at 255 because the stored numbers are U8; e.g.
  // "Forecast-Night 2" at index 9 stores 10 in u8IconNightLineNumber[1]. A later heading for the
  // same day overwrites an earlier one.
  for (U32 k = 1; k <= s_Info.nCount && k <= 255; ++k) {
    const char* line = s_Info.sLine[k - 1];
    if (line == nullptr) continue;
    for (U32 d = 0; d < 3; ++d) {
      char day[20], night[20];
      snprintf(day, sizeof day, "Forecast-Day %u", (unsigned)(d + 1));
      snprintf(night, sizeof night, "Forecast-Night %u", (unsigned)(d + 1));
      // 14 and 16 are the lengths of "Forecast-Day N" and "Forecast-Night N", so only the prefix
      // up to the digit is compared; "Forecast-Day 12" also matches day 1.
      if (strncmp(line, day, 14) == 0) s_Info.u8IconDayLineNumber[d] = (U8)k;
      if (strncmp(line, night, 16) == 0) s_Info.u8IconNightLineNumber[d] = (U8)k;
    }
  }
}

}  // namespace

// A null target counts as success with nothing added; a closed window fails. The lock is held from
// the title through the last line.
BOOLEAN navinfo::bFillVessel(const ais_DeviceInfo* pTarget) {
  if (pTarget == nullptr) return TRUE;
  navinfo::InfoLockGuard lock;
  if (!s_Info.bActive) return FALSE;
  s_Info.psTitle = Target_Info;
  if (bDescribe(pTarget->aisInfo, pTarget->ReceiveLastTime, s_Info.nLang, s_Info.ePosFormat)) return TRUE;
  log_me("NAV INFO: vessel description cut short");
  return FALSE;
}

// Callers that need no result use this wrapper; the cut-short case is already logged.
void T_NAV_INFO_vFillVessel(const ais_DeviceInfo* pTarget) { (void)navinfo::bFillVessel(pTarget); }

// The weather text replaces every line of the window rather than adding to them.
void T_NAV_INFO_vFillWeather(const SWX_WEATHER_FORMAT_STRUCT* pWeather, DB_TEXT_RECORD pTitle) {
  if (pWeather == nullptr) return;
  navinfo::InfoLockGuard lock;
  if (!s_Info.bActive) return;
  if (pTitle != nullptr) s_Info.psTitle = pTitle;
  // Lines flagged in bMallocedLine are freed, and every slot, its flag and indentation cleared,
  // before nCount restarts at 0.
  for (U32 i = 0; i < NAV_INFO_MAX_LINES; ++i) {
    if (s_Info.bMallocedLine[i] && s_Info.sLine[i] != nullptr) H_MEMORY_vFree(s_Info.sLine[i]);
    s_Info.sLine[i] = nullptr;
    s_Info.bMallocedLine[i] = FALSE;
    s_Info.nIndent[i] = 0;
  }
  s_Info.nCount = 0;
  BOOLEAN bAll = TRUE;
  // Rows beyond SWX_WEATHER_ROWS are dropped and the drop is logged.
  const U32 rows = pWeather->u32LineCount < SWX_WEATHER_ROWS ? pWeather->u32LineCount : SWX_WEATHER_ROWS;
  if (pWeather->u32LineCount > SWX_WEATHER_ROWS)
    log_me("NAV INFO: weather text of %u rows, %u shown", (unsigned)pWeather->u32LineCount, (unsigned)rows);
  for (U32 r = 0; r < rows && bAll; ++r) {
    // Each row gets its own 44-byte block and is added with TRUE, matching the flag the clearing
    // loop above frees by.
    char* pRow = static_cast<char*>(H_MEMORY_pvMallocNoWait(ROW_BYTES));
    if (pRow == nullptr) {
      log_me("NAV INFO: no memory for a weather row");
      bAll = FALSE;
      break;
    }
    // Copying 43 bytes and terminating keeps an unterminated row inside its block.
    memcpy(pRow, pWeather->sWeatherInfo[r], ROW_BYTES - 1);
    pRow[ROW_BYTES - 1] = '\0';
    bAll = T_NAV_INFO_bAddLine(pRow, TRUE, 0);
  }
  // Icons and heading line numbers are set only when every row was added.
  if (bAll) {
    for (U32 d = 0; d < 3; ++d) {
      s_Info.pForecastIconDay[d] = pWeather->pForecastIconDay[d];
      s_Info.pForecastIconNight[d] = pWeather->pForecastIconNight[d];
    }
    vFindForecastHeadings();
  }
  // A scroll position from before stays within the new text.
  const U32 page = s_Info.bGraphPresent ? NAV_INFO_PAGE_LINES_GRAPH : NAV_INFO_PAGE_LINES;
  if (s_Info.nTop + page > s_Info.nCount) s_Info.nTop = s_Info.nCount > page ? s_Info.nCount - page : 0;
  s_Info.bRetrievingData = FALSE;
  log_me("NAV INFO: weather filled, %u lines", (unsigned)s_Info.nCount);
}
