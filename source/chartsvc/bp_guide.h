// A site's extended data, one entry per call: guide sections (typed fields
// such as the telephone number, named in the selected language), the
// names of files on the card that belong to the site, and S-57 code data
// (chart features with their file names and unique ids).
#pragma once

#include "source/chartsvc/bp_types.h"

enum ATTRIBUTETYPE : S32 {
  ATTRIB_INTEGER = 0,
  ATTRIB_FLOAT = 1,
  ATTRIB_UNSIGNED = 2,
  ATTRIB_IDNUMBER = 3,
  ATTRIB_STRING = 4,
  ATTRIB_SCHAR = 5,
  ATTRIB_UCHAR = 6,
};

union ATTRIBUTEVALUE {
  S32 SignedInteger;
  U32 UnSignedInteger;
  double Float;
  U8 UnSignedChar;
  S8 SignedChar;
  char String[128];
};

struct OTHERDATA {
  char AttributeName[128];
  ATTRIBUTETYPE AttributeType;
  S32 NoOfAttributeValues;
  ATTRIBUTEVALUE AttribValue;
};

struct SECTION_CONTEXT {
  U32 uFirstHandle;
  U32 uEndHandle;
  U32 uNextHandle;
};

// The caller's position in a site's guide sections.
struct OTHERDATA_INFO {
  OTHERDATA OtherData;
  U16 NextTableIdx;             // item-to-table record where the next section's search resumes
  SECTION_CONTEXT DescContext;  // over the site's values
  SECTION_CONTEXT FieldContext; // over the section's fields; uNextHandle all ones at the end
};

struct EXTERNALFILENAME_INFO {
  char ExtFileName[128];
  SECTION_CONTEXT ServiceContext;
};

struct XF2DATA {
  char FileName[128];
  U8 S57Code;
  U32 UniqueID;
};
struct SERVICE_DATA {
  U32 uNoOfEntites;
  XF2DATA XF2Data[10];
};
struct XF2_SECTION_CONTEXT {
  U32 uFirstHandle;
  U32 uEndHandle;
  U32 uNextHandle;
  U32 uNextEntityIndex;
  U16 uLastS57Code;
};
struct SERVICEDATA_INFO {
  SERVICE_DATA ServiceData;
  XF2_SECTION_CONTEXT ServiceContext;
};

// The next guide-section field of the site (first 1 starts over).
U32 bp_GetOtherData(BPTABLE* pTable, S32 s32PortCode, S32 s32First, OTHERDATA_INFO* pInfo);
// The field whose English name is pcName, named in the selected language.
U32 bp_GetOtherDataByName(BPTABLE* pTable, S32 s32PortCode, const char* pcName, OTHERDATA* pResult);
U32 bp_FillSectionContext(BPTABLE* pTable, S32 s32PortCode, OTHERDATA_INFO* pInfo);
U32 bp_GetTokenStringById(BPTABLE* pTable, U32 u32Token, char* pcText, S32 s32Length);
U32 bp_CheckValidDescTable(U32 u32SectionType, S32 chartId, U32 u32FieldTableAddress, U32* pIndex, S32* pFound);
// One external file name of the site per call.
U32 bp_GetExternFileName(BPTABLE* pTable, S32 s32PortCode, S32 s32First, EXTERNALFILENAME_INFO* pInfo);
U32 bp_GetExtFileName(BPTABLE* pTable, U32 u32RecordRef, char* pcName, S32 s32ByOffset);
// At most 10 S-57 entities of the site per call (s57Code 0: of every group).
U32 bp_GetXF2ServiceData(BPTABLE* pTable, S32 s32PortCode, U32 u32S57Code, S32 s32First, SERVICEDATA_INFO* pInfo);
S32 bp_Power(S32 a, S32 b);
