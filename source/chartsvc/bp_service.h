// The services of a site as a tree (principal services at the top, the
// groups that lead down to the site's items below), the database's whole
// hierarchy of groups and items, and the data tables tied to items: the
// item-to-table records, a site's data reference for an item, station
// records with their data blocks, and the common data.
#pragma once

#include "source/chartsvc/bp_types.h"

// One node of a site's service tree: an item (type 1) or a group (0). A new
// node goes to the front of its parent's list.
struct PORTSERV {
  S32 ServCode;
  S32 ServType;
  PORTSERV* Children;
  PORTSERV* Brothers;
};

// Builds the tree of the site into nodes (element 0 the root; capacity
// counts it).
U32 bp_GetPortBPServices(BPTABLE* pTable, S32 s32PortCode, PORTSERV* pNodes, S32 s32Capacity);
// Adds one item and the groups above it; 1 when added, 0 when the nodes ran
// out (the tree unchanged).
S32 bp_CreateItemPath(BPTABLE* pTable, PORTSERV* pRoot, PORTSERV** ppNext, S32 s32ItemCode, S32* ps32Used,
                      S32 s32Capacity);
// Depth first, each node before its children before its next sibling.
PORTSERV* bp_VisitTree(PORTSERV* pFirst, S32 s32Kind, S32 s32Code);
// The root's children, or a node's, as (type, code) pairs; Count counts
// pairs and the capacity is a number of pairs.
U32 bp_GetPortPrincipalServices(PORTSERV* pRoot, BUFFER* pBuffer, S32 s32Capacity);
U32 bp_GetPortSubServices(PORTSERV* pRoot, S32 s32Kind, S32 s32Code, BUFFER* pBuffer, S32 s32Capacity);

// The database's groups and items of no parent, and those under a group.
U32 bp_GetAllPrincipalServices(BPTABLE* pTable, BUFFER* pBuffer, S32 s32Capacity);
U32 bp_GetAllSubServices(BPTABLE* pTable, S32 s32Kind, S32 s32GroupCode, BUFFER* pBuffer, S32 s32Capacity);

// Service data.
U32 bp_GetItemId(BPTABLE* pTable, U32 u32TableType, S32* pItemCode);
U32 bp_GetServiceTableAddr(BPTABLE* pTable, S32 s32ItemCode, U32* pAddress);
U32 bp_CheckPortDataService(BPTABLE* pTable, S32 s32PortCode, S32 s32ItemCode, U32* pReference);
U32 bp_GetPortServiceDataInfo(BPTABLE* pTable, S32 s32ItemCode, U32 u32Reference, U32* pStationWord,
                              U32* pDataLength, U32* pBlockWord, U32* pBlockValue);
// Copies the data block's bytes from *position (on return: the block's
// length) up to its end, at most limit of them.
U32 bp_GetPortServiceDataOffset(BPTABLE* pTable, S32 s32ItemCode, U32 u32Reference, U32* pPosition,
                                UC_BUFFER* pBuffer, S32 s32Limit);
U32 bp_GetPortServiceData(BPTABLE* pTable, S32 s32ItemCode, U32 u32Reference, U32* pPosition, UC_BUFFER* pBuffer,
                          S32 s32Limit);
U32 bp_GetCommonData(BPTABLE* pTable, U32 u32Id, UC_BUFFER* pBuffer, S32 s32Limit);
U32 bp_GetnCommonData(BPTABLE* pTable, U32 u32Id, S32 s32Start, S32 s32Limit, UC_BUFFER* pBuffer);
