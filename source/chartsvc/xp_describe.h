// Chart objects described in words: the objects found near the cursor are
// collected into descriptions (a master such as a buoy with its light, fog
// signal and topmark in one) and each is turned into one sentence in
// English, French, German, Italian or Spanish. Plain functions on the
// caller's thread; the language, the resources and the depth unit are
// chosen by xp_Init for the module, so a caller that describes holds an
// XP_DESCRIPTION_GUARD from xp_Init to its last text.
#pragma once

#include <mutex>

#include "source/chartengine/ch2_feature.h"
#include "source/chartengine/ch2_search.h"
#include "source/chartengine/ch2_text.h"

typedef U32 UINT;

constexpr U32 XP_OK = 0x80000000u;
constexpr U32 XP_FULL = 0x10040002u;
constexpr U32 XP_NOT_A_SLAVE = 0x10008111u;
constexpr U32 XP_ATTRIBUTES_END = 0x10008118u;
constexpr U32 XP_VALUE_NOT_AVAILABLE = 0x10008119u;
constexpr U32 XP_VALUE_UNKNOWN = 0x1000811Au;
constexpr SINT XP_MAX_ENTRIES = 100;
constexpr SINT XP_MAX_DESCRIPTIONS = 100;
constexpr SINT XP_TEXT_SIZE = 1024;

// ------------------------------------------------------------ records
typedef UCHAR XP_OBJECT_TYPE;
typedef UINT16 XP_OBJECT_CODE;

union XP_ATTRIB_VALUE {
  SLONG slSignedInteger;
  ULONG ulUnsignedInteger;
  double fFloat;
  UCHAR ucEnum;
  struct {
    SINT iNoOfCharsInString;
    char cString[15];
  } sString;
  struct {
    SINT iNoInList;
    UCHAR ucAttributeListValue[15];
  } sList;
};
static_assert(sizeof(XP_ATTRIB_VALUE) == 24);

struct XP_OBJECT_VALUE {
  UCHAR ucAttributeType;
  XP_ATTRIB_VALUE unAttributeValue;
};

struct XP_MASTER_RELATION_INFO {
  UCHAR isMaster;
  UCHAR ucNoofSlaves;
  UCHAR isLightPresent;
  UCHAR isFogSignalPresent;
  UCHAR isTopMarkPresent;
};

struct XP_OBJ_DESCR {
  SINT iMaxLines;
  UCHAR ucAbrChr[20];
  XP_OBJECT_TYPE ucObjType[XP_MAX_ENTRIES];
  XP_OBJECT_CODE uiObjCode[XP_MAX_ENTRIES];
  XP_OBJECT_VALUE unObjValue[XP_MAX_ENTRIES];
  XP_MASTER_RELATION_INFO sMasterRelationInfo;
};

struct XP_GROUP_INFO {
  UCHAR ucS57Code;
  UCHAR ucFeatureType;
  SLONG sPivotPos[2];
  SINT sBitmap;
  UCHAR ucObjStr[5];
};
struct XP_POINT_LAYER_DATA {
  UCHAR isValidGroup;
  UCHAR ucNoOfObjectsInGroup;
  XP_GROUP_INFO sGroupInfo[4];
};
struct XP_LINE_LAYER_DATA {
  SINT iLayerCode;
};
struct XP_AREA_LAYER_DATA {
  SINT iLayerCode;
};

struct XP_OBJSLIST_INFO {
  SINT iMaxLines;
  SINT iMaxLength;
  UCHAR ucTextMode;
  BOOL bShowInvalidValue;
  XP_OBJ_DESCR sObjDescr[XP_MAX_DESCRIPTIONS];
  XP_POINT_LAYER_DATA sPointLayerData[XP_MAX_DESCRIPTIONS];
  XP_LINE_LAYER_DATA sLineLayerData[XP_MAX_DESCRIPTIONS];
  XP_AREA_LAYER_DATA sAreaLayerData[XP_MAX_DESCRIPTIONS];
};

struct XP_OBJSLIST_CONTEXT {
  FEATURECONTEXT2 sFeatureCtx;
  SEARCHCONTEXT2 sSearchCtx;
  ATTRIBUTEINFO2 sAttributeInfo;
  XP_OBJSLIST_INFO sObjsInfo;
};

// One lock for the module's selection and every description made under it.
std::recursive_mutex& xp_Mutex();
class XP_DESCRIPTION_GUARD {
 public:
  XP_DESCRIPTION_GUARD() : m_lock(xp_Mutex()) {}

 private:
  std::lock_guard<std::recursive_mutex> m_lock;
};

// ------------------------------------------------------------ language, tables and units
U32 xp_Init(U32 language, RESOURCECONTEXT2* resources, RESOURCECONTEXT2* psgResources,
            RESOURCECONTEXT2* panphoResources, U32 depthUnit);
U32 xp_SetLanguage(U32 language);
U32 xp_SetLngTable(const char* const* table);
U32 xp_SetLngAttributeTable(const char* const* table);
U32 xp_SetLngSystemTextResourcesTable(const char* const* table);
// Entry n (1-based) of the current tables; an empty text for an index
// outside the table.
const char* xp_GetLangString(SINT n);
const char* xp_GetLangAttributeString(SINT n);
const char* xp_GetLangSystemTextResourcesString(SINT n);
const char* xp_GetLangSystemTextResourcesTerminatedString(SINT n);

U32 xp_ch2_GetResourceText(UINT32 index, const RESOURCECONTEXT2* resources, char* text, UINT16* length);
void xp_GetResourceText(UINT objectCode, UINT32 index, char* text);
const char* xp_ch2_GetResourceTextSystem(SINT index);
const char* xp_ch2_GetAttributeEnumText(SINT attributeCode, SINT value);
const char* xp_ch2_GetS57CodeTextShortDescription(SINT code);
const char* xp_ch2_GetS57CodeTextDetailedDescription(SINT code);
const char* xp_GetExtendS57AttributeEncodingText(SINT attributeCode);

void xp_getstring_from_attrib_value(UINT objectCode, UINT attributeCode, const XP_OBJECT_VALUE* value, char* text);
U32 xp_ConvertUnits(const XP_OBJ_DESCR* descr, SINT entry, char* number, char* unit);
double xp_ConvertMetertoFeet(double v);
double xp_ConvertMetertoFathoms(double v);
double xp_ConvertFeetToMeter(double v);
double xp_ConvertFeetToFathoms(double v);
double xp_ConvertFathomsToMeters(double v);
double xp_ConvertFathomsToFeet(double v);
const char* xp_GetsPlUnitLabel(SINT unit);
void xp_search_attrib_code(UINT objectCode, UINT attributeCode, const XP_OBJ_DESCR* descr, SINT* index, SINT* found);
void xp_get_light_attrib_values(ULONG* litchr, SINT* litchrFound, XP_ATTRIB_VALUE* colour, SINT* colourFound,
                                double* sigper, SINT* sigperFound, double* valnmr, SINT* valnmrFound,
                                const XP_OBJ_DESCR* descr);
SINT xp_GetLayerCodeFromS57Code(SINT code);

U32 xp_FormatTextString(char* text);
U32 xp_MakeStringLowerCase(char* text);
void xp_FormatLineString(const char* label, const char* text, SINT indent, char* line, SINT length);

// ------------------------------------------------------------ the object information store
U32 xp_reset_objectinfo_list(XP_OBJSLIST_CONTEXT* list);
U32 xp_load_object_info(MAPCONTEXT2* map, XP_OBJSLIST_CONTEXT* list, U32 kind);
U32 xp_load_masterslave_object_info(MAPCONTEXT2* map, XP_OBJSLIST_CONTEXT* list);
U32 xp_store_object_info(MAPCONTEXT2* map, XP_OBJSLIST_CONTEXT* list);
U32 xp_load_single_object_info(MAPCONTEXT2* map, XP_OBJSLIST_CONTEXT* list);
SINT xp_SearchMasterObjectInList(UINT code);
SINT xp_SearchSlaveObjectInList(UINT code);
U32 xp_load_attributes(XP_OBJ_DESCR* descr, const ATTRIBUTEINFO2* attribute, U32 status);
U32 xp_store_attributes(XP_OBJ_DESCR* descr, XP_OBJECT_TYPE type, XP_OBJECT_CODE code, const XP_OBJECT_VALUE* value);

// ------------------------------------------------------------ texts
// The sentence of one description into text (XP_TEXT_SIZE bytes holding a
// terminated string on entry); XP_OK when there is one.
U32 xp_GetNaturalLanguageString(const XP_OBJ_DESCR* descr, char* text, BOOL* abbreviated);
U32 xp_GetNaturalLanguageString_SingleObject(const XP_OBJ_DESCR* descr, char* text);
U32 xp_GetNaturalLanguageString_MasterSlaveObject(const XP_OBJ_DESCR* descr, char* text);
U32 xp_IdentifyTextStringRule(UINT code, const XP_OBJ_DESCR* descr, char* text);

// The current language's phrase builder of a slot (0 to 21).
void xp_BuildPhrase(SINT slot, const XP_OBJ_DESCR* descr, char* text);
