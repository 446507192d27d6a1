// Setting up a port-services context and reading its card tables: the
// presence of the database, its directory and table headers, the
// languages and graphic modes and their token and icon tables.
//
// Card reads go through the block cache: a read that fails does not return
// but ends at the calling task's recovery point. Every operation takes the
// context's lock for its span.
#pragma once

#include "source/chartsvc/bp_types.h"

// Clears the context (filters, walk, every table descriptor, the address;
// format 2).
U32 bp_ResetBPTable(BPTABLE* pTable);
// Format 1 (older chart layout), 2 (inside a chart file, address from the
// chart's port-services directory) or 3 (a separate file, address 0).
U32 bp_SetPortPagesStatus(BPTABLE* pTable, U8 ucFormat, U32 ulAddress);
U32 bp_GetChartFormat(BPTABLE* pTable);
// Reads the directory of the database in chart file chartId.
U32 bp_ReadBPTableAddr(BPTABLE* pTable, S32 chartId);
// The file address of the first table of the type.
U32 bp_GetTableAddr(BPTABLE* pTable, U32 u32Type, U32* pAddress, S32 chartId);
// Selects the texts of the language (card codes: 1 English, 2 Italian,
// 3 French, 4 German, 5 Spanish).
U32 bp_SetLanguage(BPTABLE* pTable, U32 u32Language);
// Selects the icons of the graphic mode.
U32 bp_SetGrphMode(BPTABLE* pTable, U32 u32Mode);
// At most capacity languages: for each its code and then its name, one
// character a value with the terminating 0; Count counts languages.
U32 bp_GetSupportedLanguage(BPTABLE* pTable, BUFFER* pList, S32 s32Capacity);
// At most capacity graphic-mode codes.
U32 bp_GetSupportedGrphMode(BPTABLE* pTable, BUFFER* pList, S32 s32Capacity);
// The icon with that code in the selected graphic mode.
U32 bp_GetStandardIcon(BPTABLE* pTable, U32 u32IconCode, BP_ICON* pIcon);

// The presence check of the context's format in file chartId.
U32 bp_ChartPresence(BPTABLE* pTable, S32 chartId);
// Offset of a site's header record in the site-data table.
U32 bp_GetPortHeaderPos(BPTABLE* pTable, S32 s32PortCode, U32* pOffset);
U32 bp_ItemToDataPresence(BPTABLE* pTable);
