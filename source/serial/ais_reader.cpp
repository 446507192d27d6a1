// AIS payload reader and the table of Maritime Identification Digits.
#include "source/serial/ais_reader.h"

#include <string.h>

#include <new>

#include "source/chartengine/ut_util.h"
#include "source/lsvc/lsvc.h"

namespace ais_manager {

// Accepts only an optional sign followed by decimal digits, e.g. "-42" gives -42 and "+7" gives 7;
// any other character anywhere (a blank, a point, "12a") makes the whole result 0, and so do an
// empty text and a lone sign.
S32 ut_atoi(const char* pcText) {
  if (pcText == nullptr) return 0;
  const char* p = pcText;
  const bool bNegative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  // Digits build up in an unsigned value, so a text too long for 32 bits wraps modulo 2^32 instead
  // of stopping; the sign is applied only after the loop.
  U32 u = 0;
  for (; *p != 0; ++p) {
    if (*p < '0' || *p > '9') return 0;
    u = u * 10u + (U32)(*p - '0');
  }
  return bNegative ? (S32)(0u - u) : (S32)u;
}

// Only forwards to ut_itoa with the same value, buffer and radix, and returns its result.
char* ut_ltoa(S32 s32Value, char* pcBuffer, S32 s32Radix) { return ut_itoa(s32Value, pcBuffer, s32Radix); }

// A valid number here is an optional '-', at least one digit, and optionally a '.' with at least
// one more digit, then the end: "12", "-3.5" pass; "+1", "1.", ".5" and "" fail.
BOOLEAN ut_NMEAValidNum(const char* pcText) {
  if (pcText == nullptr) return FALSE;
  const char* p = pcText;
  if (*p == '-') ++p;
  if (*p < '0' || *p > '9') return FALSE;
  while (*p >= '0' && *p <= '9') ++p;
  if (*p == '.') {
    ++p;
    if (*p < '0' || *p > '9') return FALSE;
    while (*p >= '0' && *p <= '9') ++p;
  }
  return *p == 0 ? TRUE : FALSE;
}

// Gives the channel letter 'A' or 'B' when the field is exactly that one letter, or '1' or '2' for
// a numeric field equal to 1 or 2; anything else gives 0.
char ut_NMEAValidChannel(const char* pcText) {
  if (pcText == nullptr) return 0;
  if ((pcText[0] == 'A' || pcText[0] == 'B') && pcText[1] == 0) return pcText[0];
  // ut_atoi rejects a point, so "01" gives '1' while "1.0" passes ut_NMEAValidNum yet reads as 0
  // and falls through to 0.
  if (ut_NMEAValidNum(pcText)) {
    const S32 n = ut_atoi(pcText);
    if (n == 1 || n == 2) return (char)('0' + n);
  }
  return 0;
}

}  // namespace ais_manager

namespace {

// Layout of the payloads (bit offset, width) after type, repeat and MMSI.
constexpr int BIT_REPEAT = 6, BIT_MMSI = 8, WIDTH_MMSI = 30;

// Fields of the position reports of messages 1-3 and 9 (from bit 50) and of
// messages 18 and 19 (from bit 46) share one order.
struct PositionLayout {
  // Each member is a bit offset into the payload; the widths (10, 1, 28, 27, 12) are fixed in
  // vReadPosition.
  int sog, accuracy, lon, lat, cog;
};
// Class B offsets are each 4 bits lower than class A, so one reader serves both layouts.
constexpr PositionLayout CLASS_A_POS{50, 60, 61, 89, 116};
constexpr PositionLayout CLASS_B_POS{46, 56, 57, 85, 112};

template <class RECORD>
void vReadPosition(const char* p, int n, const PositionLayout& l, RECORD* r) {
  // Values are stored raw, in the units of the message; longitude and latitude are read as two's
  // complement, the rest unsigned.
  r->Sog = (int)AISReader::ReadBits(p, n, l.sog, 10);
  r->PositionAccuracy = (int)AISReader::ReadBits(p, n, l.accuracy, 1);
  r->Longitude = AISReader::ReadSignedBits(p, n, l.lon, 28);
  r->Latitude = AISReader::ReadSignedBits(p, n, l.lat, 27);
  r->Cog = (int)AISReader::ReadBits(p, n, l.cog, 12);
}

void ReadClassAPositionReport(const char* p, int n, AISClassAPositionReport* r) {
  r->NavigationStatus = (int)AISReader::ReadBits(p, n, 38, 4);
  // Rate of turn is read unsigned here, so it lands in 0..255.
  r->Rot = (int)AISReader::ReadBits(p, n, 42, 8);
  vReadPosition(p, n, CLASS_A_POS, r);
  r->TrueHeading = (int)AISReader::ReadBits(p, n, 128, 9);
  r->TimeStamp = (int)AISReader::ReadBits(p, n, 137, 6);
}

void ReadClassAExtendedPositionReport(const char* p, int n, AISClassAExtendedPositionReport* r) {
  // The four bits between the end of the dimension field (270) and the ETA at 274 are not read.
  r->ImoNumber = (int)AISReader::ReadBits(p, n, 40, 30);
  AISReader::Read6BitString(p, n, 70, 7, r->CallSign);
  AISReader::Read6BitString(p, n, 112, 20, r->Name);
  r->ShipType = (int)AISReader::ReadBits(p, n, 232, 8);
  r->DimensionReference = (int)AISReader::ReadBits(p, n, 240, 30);
  // The 20-bit ETA is split later by ETADecoder::Init.
  r->Eta = (int)AISReader::ReadBits(p, n, 274, 20);
  r->MaxDraught = (int)AISReader::ReadBits(p, n, 294, 8);
  AISReader::Read6BitString(p, n, 302, 20, r->Destination);
}

void ReadAircraftPositionReport(const char* p, int n, AISAircraftPositionReport* r) {
  r->Altitude = (int)AISReader::ReadBits(p, n, 38, 12);
  vReadPosition(p, n, CLASS_A_POS, r);
  r->TimeStamp = (int)AISReader::ReadBits(p, n, 128, 6);
}

template <class RECORD>
void ReadClassBPositionReport(const char* p, int n, RECORD* r) {
  vReadPosition(p, n, CLASS_B_POS, r);
  r->TrueHeading = (int)AISReader::ReadBits(p, n, 124, 9);
  r->TimeStamp = (int)AISReader::ReadBits(p, n, 133, 6);
}

void ReadClassBExtendedPositionReport(const char* p, int n, AISClassBExtendedPositionReport* r) {
  ReadClassBPositionReport(p, n, r);
  AISReader::Read6BitString(p, n, 143, 20, r->Name);
  r->ShipType = (int)AISReader::ReadBits(p, n, 263, 8);
  r->DimensionReference = (int)AISReader::ReadBits(p, n, 271, 30);
}

// Part 0 carries only the name, part 1 the type, call sign and dimensions; for parts 2 and 3
// nothing past the part number is read and the record keeps the values it was constructed with.
void ReadClassBStaticDataReport(const char* p, int n, AISClassBExtendedPositionReport* r) {
  r->PartNumber = (int)AISReader::ReadBits(p, n, 38, 2);
  if (r->PartNumber == 0) {
    AISReader::Read6BitString(p, n, 40, 20, r->Name);
  } else if (r->PartNumber == 1) {
    r->ShipType = (int)AISReader::ReadBits(p, n, 40, 8);
    AISReader::Read6BitString(p, n, 90, 7, r->CallSign);
    r->DimensionReference = (int)AISReader::ReadBits(p, n, 132, 30);
  }
}

// Returns nullptr when the block cannot be allocated; otherwise the record is built in place by
// value-initialisation, so it has to be released through AISReader::vDispose and not with delete.
template <class RECORD>
RECORD* pNew() {
  void* block = H_MEMORY_pvMalloc(sizeof(RECORD));
  return block == nullptr ? nullptr : new (block) RECORD();
}

// Code holds three letters plus the NUL; Name is the text GetRegInfoFromMMSI returns.
struct REG_INFO {
  S32 MID;
  char Code[4];
  char Name[30];
};

// Searched front to back and the first row with a matching MID wins; the final row is the fallback
// returned when nothing matches, so it has to stay last.
const REG_INFO regTable[] = {
    {201, "ALB", "Albania"},
    {202, "AND", "Andorra"},
    {203, "AUT", "Austria"},
    {204, "POR", "Azores"},
    {205, "BEL", "Belgium"},
    {206, "BLR", "Belarus"},
    {207, "BUL", "Bulgaria"},
    {208, "CVA", "Vatican"},
    {209, "CYP", "Cyprus"},
    {210, "CYP", "Cyprus"},
    {208, "CVA", "Vatican"},
    {209, "CYP", "Cyprus"},
    {210, "CYP", "Cyprus"},
    {211, "D  ", "Germany"},
    {212, "CYP", "Cyprus"},
    {213, "GEO", "Georgia"},
    {214, "MDA", "Moldova"},
    {215, "MLT", "Malta"},
    {218, "D  ", "Germany"},
    {219, "DNK", "Denmark"},
    {220, "DNK", "Denmark"},
    {224, "E  ", "Spain"},
    {225, "E  ", "Spain"},
    {226, "F  ", "France"},
    {227, "F  ", "France"},
    {228, "F  ", "France"},
    {230, "FIN", "Finland"},
    {231, "FRO", "Faroe Islands"},
    {232, "G  ", "United Kingdom"},
    {233, "G  ", "United Kingdom"},
    {234, "G  ", "United Kingdom"},
    {235, "G  ", "United Kingdom"},
    {236, "GIB", "Gibraltar"},
    {237, "GRC", "Greece"},
    {238, "HRV", "Croatia"},
    {239, "GRC", "Greece"},
    {240, "GRC", "Greece"},
    {242, "MRC", "Morocco"},
    {243, "HNG", "Hungary"},
    {244, "HOL", "Netherlands"},
    {245, "HOL", "Netherlands"},
    {246, "HOL", "Netherlands"},
    {247, "I  ", "Italy"},
    {248, "MLT", "Malta"},
    {249, "MLT", "Malta"},
    {250, "IRL", "Ireland"},
    {251, "ISL", "Iceland"},
    {252, "LIE", "Liechtenstein"},
    {253, "LUX", "Luxembourg"},
    {254, "MCO", "Monaco"},
    {255, "POR", "Madeira"},
    {256, "MLT", "Malta"},
    {257, "NOR", "Norway"},
    {258, "NOR", "Norway"},
    {259, "NOR", "Norway"},
    {261, "POL", "Poland"},
    {263, "POR", "Portugal"},
    {264, "ROU", "Romania"},
    {265, "S  ", "Sweden"},
    {266, "S  ", "Sweden"},
    {267, "SVK", "Slovakia"},
    {268, "SMR", "San Marino"},
    {269, "SUI", "Switzerland"},
    {270, "CZE", "Czech Republic"},
    {271, "TUR", "Turkey"},
    {272, "UKR", "Ukraine"},
    {273, "RUS", "Russia"},
    {274, "MKD", "Macedonia"},
    {275, "LVA", "Latvia"},
    {276, "EST", "Estonia"},
    {277, "LTU", "Lithuania"},
    {278, "SVN", "Slovenia"},
    {279, "YUG", "Serbia Montenegro"},
    {301, "AIA", "Anguilla"},
    {303, "USA", "Alaska"},
    {304, "ATG", "Antigua and Barbuda"},
    {306, "ATN", "Netherlands Antilles"},
    {307, "ARU", "Aruba"},
    {308, "BAH", "Bahamas"},
    {309, "BAH", "Bahamas"},
    {310, "BER", "Bermuda"},
    {311, "BAH", "Bahamas"},
    {312, "BLZ", "Belize"},
    {314, "BRB", "Barbados"},
    {316, "CAN", "Canada"},
    {319, "CYM", "Cayman Islands"},
    {321, "CTR", "Costa Rica"},
    {323, "CUB", "Cuba"},
    {325, "DMA", "Dominica"},
    {327, "DOM", "Dominican Republic"},
    {329, "GLP", "Guadeloupe"},
    {330, "GRD", "Grenada"},
    {331, "GRL", "Greenland"},
    {332, "GTM", "Guatemala"},
    {334, "HND", "Honduras"},
    {336, "HTI", "Haiti"},
    {338, "USA", "USA"},
    {339, "JMC", "Jamaica"},
    {341, "KNA", "St Kitts and Nevis"},
    {343, "LCA", "St Lucia"},
    {345, "MEX", "Mexico"},
    {347, "MRT", "Martinique"},
    {348, "MSR", "Montserrat"},
    {350, "NCG", "Nicaragua"},
    {351, "PNR", "Panama"},
    {352, "PNR", "Panama"},
    {353, "PNR", "Panama"},
    {354, "PNR", "Panama"},
    {355, "PNR", "Panama"},
    {356, "PNR", "Panama"},
    {357, "PNR", "Panama"},
    {358, "PTR", "Puerto Rico"},
    {359, "SLV", "El Salvador"},
    {361, "SPM", "St Pierre and Miquelon"},
    {362, "TRD", "Trinidad and Tobago"},
    {364, "TCA", "Turks and Caicos Islands"},
    {366, "USA", "USA"},
    {367, "USA", "USA"},
    {368, "USA", "USA"},
    {369, "USA", "USA"},
    {375, "VCT", "St Vincent and the Grenadines"},
    {376, "VCT", "St Vincent and the Grenadines"},
    {377, "VCT", "St Vincent and the Grenadines"},
    {378, "VRG", "British Virgin Islands"},
    {379, "VIR", "US Virgin Islands"},
    {401, "AFG", "Afghanistan"},
    {403, "ARS", "Saudi Arabia"},
    {405, "BGD", "Bangladesh"},
    {408, "BHR", "Bahrain"},
    {410, "BTN", "Bhutan"},
    {412, "CHN", "China"},
    {413, "CHN", "China"},
    {416, "TWN", "Taiwan"},
    {417, "CLN", "Sri Lanka"},
    {419, "IND", "India"},
    {422, "IRN", "Iran"},
    {423, "AZE", "Azerbaijan"},
    {425, "IRQ", "Iraq"},
    {428, "ISR", "Israel"},
    {431, "J  ", "Japan"},
    {432, "J  ", "Japan"},
    {434, "TKM", "Turkmenistan"},
    {436, "KAZ", "Kazakhstan"},
    {437, "UZB", "Uzbekistan"},
    {438, "JOR", "Jordan"},
    {440, "KOR", "Korea"},
    {441, "KOR", "Korea"},
    {443, "PSE", "Palestine"},
    {445, "KRE", "North Korea"},
    {447, "KWT", "Kuwait"},
    {450, "LBN", "Lebanon"},
    {455, "MLD", "Maldives"},
    {457, "MNG", "Mongolia"},
    {459, "NPL", "Nepal"},
    {461, "OMA", "Oman"},
    {463, "PAK", "Pakistan"},
    {466, "QAT", "Qatar"},
    {468, "SYR", "Syria"},
    {470, "UAE", "United Arab Emirates"},
    {473, "YEM", "Yemen"},
    {475, "YEM", "Yemen"},
    {477, "HKG", "Hong Kong"},
    {501, "ADL", "Adelie Land"},
    {503, "AUS", "Australia"},
    {506, "MYA", "Myanmar"},
    {508, "BRU", "Brunei"},
    {510, "FSM", "Micronesia"},
    {511, "PLW", "Palau"},
    {512, "NZL", "New Zealand"},
    {514, "CBG", "Cambodia"},
    {515, "CBG", "Cambodia"},
    {516, "CHR", "Christmas Island"},
    {518, "CKH", "Cook Islands"},
    {520, "FJI", "Fiji"},
    {523, "ICO", "Cocos Islands"},
    {525, "INS", "Indonesia"},
    {529, "KIR", "Kiribati"},
    {531, "LAO", "Laos"},
    {533, "MLA", "Malaysia"},
    {536, "MRA", "Northern Mariana Islands"},
    {538, "MHL", "Marshall Islands"},
    {540, "NCL", "New Caledonia"},
    {542, "NIU", "Niue"},
    {544, "NRU", "Nauru"},
    {546, "OCE", "French Polynesia"},
    {548, "PHL", "Philippines"},
    {553, "PNG", "Papua New Guinea"},
    {555, "PTC", "Pitcairn Island"},
    {557, "SLM", "Solomon Islands"},
    {559, "SMA", "American Samoa"},
    {561, "SMO", "Samoa"},
    {563, "SNG", "Singapore"},
    {564, "SNG", "Singapore"},
    {567, "THA", "Thailand"},
    {570, "TON", "Tonga"},
    {572, "TUV", "Tuvalu"},
    {574, "VTN", "Vietnam"},
    {576, "VUT", "Vanuatu"},
    {578, "WAL", "Wallis and Futuna"},
    {601, "AFS", "South Africa"},
    {603, "AGL", "Angola"},
    {605, "ALG", "Algeria"},
    {607, "XXX", "St Paul Amsterdam Is"},
    {608, "ASC", "Ascension Island"},
    {609, "BDI", "Burundi"},
    {610, "BEN", "Benin"},
    {611, "BOT", "Botswana"},
    {612, "CAF", "Central African Republic"},
    {613, "CME", "Cameroon"},
    {615, "COG", "Congo"},
    {616, "COM", "Comoros"},
    {617, "CPV", "Cape Verde"},
    {618, "AQA", "Crozet Arch"},
    {619, "CTI", "Ivory Coast"},
    {621, "DJI", "Djibouti"},
    {622, "EGY", "Egypt"},
    {624, "ETH", "Ethiopia"},
    {625, "ERI", "Eritrea"},
    {626, "GAB", "Gabon"},
    {627, "GHA", "Ghana"},
    {629, "GMB", "Gambia"},
    {630, "GNB", "Guinea-Bissau"},
    {631, "GNE", "Equatorial Guinea"},
    {632, "GUI", "Guinea"},
    {633, "BFA", "Burkina Faso"},
    {634, "KEN", "Kenya"},
    {635, "AQA", "Kerguelen Is"},
    {636, "LBR", "Liberia"},
    {637, "LBR", "Liberia"},
    {642, "LBY", "Libya"},
    {644, "LSO", "Lesotho"},
    {645, "MAU", "Mauritius"},
    {647, "MDG", "Madagascar"},
    {649, "MLI", "Mali"},
    {650, "MOZ", "Mozambique"},
    {654, "MTN", "Mauritania"},
    {655, "MWI", "Malawi"},
    {656, "NGR", "Niger"},
    {657, "NIG", "Nigeria"},
    {659, "NMB", "Namibia"},
    {660, "REU", "Reunion"},
    {661, "RRW", "Rwanda"},
    {662, "SDN", "Sudan"},
    {663, "SEN", "Senegal"},
    {664, "SEY", "Seychelles"},
    {665, "SHN", "St Helena"},
    {666, "SOM", "Somalia"},
    {667, "SRL", "Sierra Leone"},
    {668, "STP", "Sao Tome and Principe"},
    {669, "SWZ", "Swaziland"},
    {670, "TCD", "Chad"},
    {671, "TGO", "Togo"},
    {672, "TUN", "Tunisia"},
    {674, "TZA", "Tanzania"},
    {675, "UGA", "Uganda"},
    {676, "COD", "Congo (Dem Rep)"},
    {677, "TZA", "Tanzania"},
    {678, "ZMB", "Zambia"},
    {679, "ZWE", "Zimbabwe"},
    {701, "ARG", "Argentina"},
    {710, "BRA", "Brazil"},
    {720, "BOL", "Bolivia"},
    {725, "CHL", "Chile"},
    {730, "CLM", "Colombia"},
    {735, "EQA", "Ecuador"},
    {740, "FLK", "Falkland Islands"},
    {745, "GUF", "French Guiana"},
    {750, "GUY", "Guyana"},
    {755, "PRG", "Paraguay"},
    {760, "PRU", "Peru"},
    {765, "SUR", "Suriname"},
    {770, "URG", "Uruguay"},
    {775, "VEN", "Venezuela"},
    {1000, "UKN", "UnKnown"},
};
// Pins the row count, so a row added or removed must be matched here.
static_assert(sizeof regTable / sizeof regTable[0] == 274);

}  // namespace

// Undoes the payload character armouring: '0' (48) gives 0 and 'W' (87) gives 39; from '`' (96)
// on, 8 more is taken off, so '`' gives 40 and 'w' (119) gives 63; the mask keeps any other
// character within six bits.
U32 AISReader::_8Bit_2_6Bit(char c) {
  int v = (int)(U8)c - 48;
  if (v > 40) v -= 8;
  return (U32)v & 63u;
}

// Gathers nWidth bits from bit nBit on, most significant first, each payload character
// contributing its bits from shift 5 down. A bit before 0 or past the last character reads as 0,
// so a short payload yields zeros instead of reading past it; widths over 32 keep only the last 32
// bits.
U32 AISReader::ReadBits(const char* pcPayload, int nChars, int nBit, int nWidth) {
  U32 value = 0;
  for (int bit = nBit; bit < nBit + nWidth; ++bit) {
    const int index = bit / AISMessage::SINGLE_CHAR_BIT;
    const int shift = 5 - bit % AISMessage::SINGLE_CHAR_BIT;
    U32 b = 0;
    if (bit >= 0 && index < nChars) b = (_8Bit_2_6Bit(pcPayload[index]) >> shift) & 1u;
    value = (value << 1) | b;
  }
  return value;
}

// Two's complement of the low nWidth bits: with width 27 a raw 0x7FFFFFF gives -1. The width check
// keeps a 32-bit field from shifting 1u by 32.
S32 AISReader::ReadSignedBits(const char* pcPayload, int nChars, int nBit, int nWidth) {
  const U32 raw = ReadBits(pcPayload, nChars, nBit, nWidth);
  if (nWidth < 32 && (raw & (1u << (nWidth - 1))) != 0) return (S32)raw - (S32)(1u << nWidth);
  return (S32)raw;
}

// Values 1..31 become 'A'..'_' (1 gives 'A') and 32..63 stay as they are (space to '?'); value 0
// ('@' padding) or a bit run past the payload's end stops the text early. pcOut needs room for
// nMax characters plus the NUL, and trailing blanks are kept.
void AISReader::Read6BitString(const char* pcPayload, int nChars, int nBit, int nMax, char* pcOut) {
  int i = 0;
  for (; i < nMax; ++i) {
    const U32 v = ReadBits(pcPayload, nChars, nBit + i * AISMessage::SINGLE_CHAR_BIT, AISMessage::SINGLE_CHAR_BIT);
    if (v == 0) break;
    pcOut[i] = (char)(v < 32 ? v + 64 : v);
  }
  pcOut[i] = 0;
}

// The message type is the first character's six bits. Types 1-3, 5, 9, 18, 19 and 24 get a record;
// any other type, an empty or null payload, or a failed allocation gives nullptr. The payload
// length is taken from strlen, not from the second argument.
AISMessage* AISReader::ReadAISBlob(const char* pcPayload, int nUnused) {
  (void)nUnused;
  if (pcPayload == nullptr || pcPayload[0] == 0) return nullptr;
  const int n = (int)strlen(pcPayload);
  const int type = (int)_8Bit_2_6Bit(pcPayload[0]);
  AISMessage* message = nullptr;
  S32* mmsi = nullptr;
  switch (type) {
    case 1:
    case 2:
    case 3: {
      auto* r = pNew<AISClassAPositionReport>();
      if (r != nullptr) ReadClassAPositionReport(pcPayload, n, r);
      message = r;
      if (r != nullptr) mmsi = &r->MMSI;
      break;
    }
    case 5: {
      auto* r = pNew<AISClassAExtendedPositionReport>();
      if (r != nullptr) ReadClassAExtendedPositionReport(pcPayload, n, r);
      message = r;
      if (r != nullptr) mmsi = &r->MMSI;
      break;
    }
    case 9: {
      auto* r = pNew<AISAircraftPositionReport>();
      if (r != nullptr) ReadAircraftPositionReport(pcPayload, n, r);
      message = r;
      if (r != nullptr) mmsi = &r->MMSI;
      break;
    }
    case 18: {
      auto* r = pNew<AISClassBPositionReport>();
      if (r != nullptr) ReadClassBPositionReport(pcPayload, n, r);
      message = r;
      if (r != nullptr) mmsi = &r->MMSI;
      break;
    }
    // Types 19 and 24 share one record type; for 24 only the fields of the part it carries are
    // filled.
    case 19:
    case 24: {
      auto* r = pNew<AISClassBExtendedPositionReport>();
      if (r != nullptr) {
        if (type == 19) {
          ReadClassBExtendedPositionReport(pcPayload, n, r);
        } else {
          ReadClassBStaticDataReport(pcPayload, n, r);
        }
        mmsi = &r->MMSI;
      }
      message = r;
      break;
    }
    default: return nullptr;
  }
  // mmsi is set in every case where a record was made, so it is non-null past this check.
  if (message == nullptr) return nullptr;
  message->MessageType = type;
  // Repeat indicator and MMSI sit at the same offsets in every type, so they are read once here
  // for all records.
  message->RepeatIndicator = (int)ReadBits(pcPayload, n, BIT_REPEAT, 2);
  *mmsi = (S32)ReadBits(pcPayload, n, BIT_MMSI, WIDTH_MMSI);
  return message;
}

// Pairs with pNew: the destructor runs first, then the block goes back to H_MEMORY.
void AISReader::vDispose(AISMessage* pMessage) {
  if (pMessage == nullptr) return;
  pMessage->~AISMessage();
  H_MEMORY_vFree(pMessage);
}

// Takes a signed value in ten-thousandths of a minute and keeps the sign apart; zero counts as
// negative. E.g. 3,150,000 is about 315 minutes: 5 degrees and about 15 minutes.
void DmDecoder::Init(int nValue) {
  Sign = nValue > 0 ? TRUE : FALSE;
  const double m = (nValue < 0 ? -(double)nValue : (double)nValue) * 0.0001;
  // Truncation keeps the whole degrees, and Minutes is the remainder below 60.
  Degrees = (int)(m * (1.0 / 60.0));
  Minutes = m - Degrees * 60.0;
}

// For the example above this gives about 5.25; a FALSE Sign negates the result.
double DmDecoder::dDegrees() const {
  const double d = Degrees + Minutes / 60.0;
  return Sign ? d : -d;
}

// The 20 bits hold month (bits 16-19), day (11-15), hour (6-10) and minute (0-5): month 3, day 14,
// hour 12, minute 30 arrive as 3<<16 | 14<<11 | 12<<6 | 30.
void ETADecoder::Init(int nValue) {
  Minute = nValue & 0x3F;
  Hour = (nValue >> 6) & 0x1F;
  Day = (nValue >> 11) & 0x1F;
  Month = (nValue >> 16) & 0x0F;
}

// The 30 bits hold A (bits 21-29, 9 wide), B (12-20, 9 wide), C (6-11) and D (0-5): A=100, B=20,
// C=5, D=5 arrive as 100<<21 | 20<<12 | 5<<6 | 5.
void PosDimDecoder::Init(int nValue) {
  D = nValue & 0x3F;
  C = (nValue >> 6) & 0x3F;
  B = (nValue >> 12) & 0x1FF;
  A = (nValue >> 21) & 0x1FF;
}

// The MID is taken as the first three decimal digits of the MMSI, e.g. 211234567 gives "211" and
// the row for Germany. The name, not the code, is returned.
const char* GetRegInfoFromMMSI(S32 s32MMSI) {
  char text[16];
  (void)ais_manager::ut_ltoa(s32MMSI, text, 10);
  // Cutting the text at index 3 keeps three characters; an MMSI with fewer digits, or a negative
  // one whose text starts with '-', yields a value no row holds and ends at the fallback.
  text[3] = 0;
  const S32 mid = ais_manager::ut_atoi(text);
  for (const REG_INFO& row : regTable) {
    if (row.MID == mid) return row.Name;
  }
  // The fallback is the table's last row.
  return regTable[sizeof regTable / sizeof regTable[0] - 1].Name;
}
