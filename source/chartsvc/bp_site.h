// Port records: the sites of a port-services database by port code (the
// 1-based number of the site's header record), the site filters and the
// name-index walk, and the icons and texts of service items and groups.
//
// A reader of one site still returns the site's data when it fails the
// kind filter and then reports 0x10010012. Port codes, offsets and record
// numbers read from the card are checked against their tables (0x00010009).
#pragma once

#include "source/chartsvc/bp_types.h"

// Service kinds of the item and group readers.
constexpr S32 BP_KIND_GROUP = 0, BP_KIND_ITEM = 1;

// Site filters and the name-index walk (walk null: the context's own, as
// it stands).
U32 bp_SetSiteFilters(BPTABLE* pTable, SITE_QUALIFIER eQualifier, SITE_TYPE eType, WALKINFOTABLE* pWalk);
U32 bp_SetFilterQualifier(BPTABLE* pTable, SITE_QUALIFIER eQualifier);
U32 bp_SetNamePrevIdx(BPTABLE* pTable, S32 s32Index, WALKINFOTABLE* pWalk);
U32 bp_SetNameNextIdx(BPTABLE* pTable, S32 s32Index, WALKINFOTABLE* pWalk);
U32 bp_GetPortFlag(BPTABLE* pTable, S32 s32PortCode, U32* pFlags);
U32 bp_GetSiteQualifier(BPTABLE* pTable, S32 s32PortCode, SITE_QUALIFIER* pQualifier);
U32 bp_ConvertSiteQualifier(U32 u32Flags, SITE_QUALIFIER* pQualifier);
U32 bp_SelectSiteByType(BPTABLE* pTable, S32 s32PortCode, S32* pSelected);

// One site.
U32 bp_CalcPortCode(BPTABLE* pTable, U32 u32HeaderOffset, S32* pPortCode, SITE_QUALIFIER* pQualifier);
U32 bp_GetPortName(BPTABLE* pTable, S32 s32PortCode, char* pcText, S32 s32Length);
U32 bp_GetPortCoord(BPTABLE* pTable, S32 s32PortCode, POINT* pPosition);
U32 bp_GetPortIconCoord(BPTABLE* pTable, S32 s32PortCode, POINT* pPosition);
U32 bp_GetPortNumItems(BPTABLE* pTable, S32 s32PortCode, S32* pCount);
U32 bp_GetMainPort(BPTABLE* pTable, S32 s32PortCode, S32* pMainCode);
U32 bp_GetPortsNumber(BPTABLE* pTable, S32* pCount);
U32 bp_GetMaxSiteRange(BPTABLE* pTable, double* pRange, S32 s32AllSites);
U32 bp_GetMaxIconsRange(BPTABLE* pTable, double* pRange);

// Items (kind 1) and groups (other kinds).
U32 bp_GetIconCode(BPTABLE* pTable, S32 s32Kind, S32 s32Code, U32* pIconCode);
U32 bp_GetTokenCode(BPTABLE* pTable, S32 s32Kind, S32 s32Code, U32* pTokenCode);
U32 bp_GetToken(BPTABLE* pTable, S32 s32Kind, S32 s32Code, char* pcText, S32 s32Length);
U32 bp_GetIcon(BPTABLE* pTable, S32 s32Kind, S32 s32Code, BP_ICON* pIcon);
// headerAddress: the file address of the site's header record.
U32 bp_PortSupportItem(BPTABLE* pTable, U32 u32HeaderAddress, S32 s32ItemCode, S32* pSupported);
U32 bp_PortSupportGroup(BPTABLE* pTable, U32 u32HeaderAddress, S32 s32GroupCode, S32* pSupported);
