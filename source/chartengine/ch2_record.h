// The chart card record format: tagged records (a U16 header, a length of
// 1, 2 or 4 bytes and a body) in chains continued by link records; the
// record cursor, the presence test, the map directory and map headers and
// the port-services directory.
//
// Every address and length read from a card is checked against its file:
// a chain that loops or leaves the file ends as "not found", a record
// whose body runs past the end of the file is corrupt.
#pragma once

#include "source/chartengine/ch2_types.h"

void SetRecordContext(RECORDCONTEXT2* rc, SINT chartId, UINT32 address);
void SetRecordPointer(RECORDCONTEXT2* rc, UINT32 address);
void SetRecordReadingType(RECORDCONTEXT2* rc, SINT type);
void MoveRecordPointer(RECORDCONTEXT2* rc, SINT n);
void ResetRecordPointer(RECORDCONTEXT2* rc);
void NextRecord(RECORDCONTEXT2* rc);
BOOL IsEndOfRecord(const RECORDCONTEXT2* rc);
BOOL NotEndOfRecord(const RECORDCONTEXT2* rc);
BOOL IsRecordValid(const RECORDCONTEXT2* rc);
BOOL IsRecordDeleted(const RECORDCONTEXT2* rc);
SINT SkipBlockWithinRecord(CHARTCONTEXT2* cc);
// The record's type (0-63); the cursor stays at its body. A record whose
// header lies or whose body ends beyond the file gives type 0 with the
// length set so that the next record lies at the file's end.
SINT GetRecordTypeAndLength(RECORDCONTEXT2* rc);
SINT GetNextRecordTypeAndLength(RECORDCONTEXT2* rc);
// The next live record of the type (the cursor at its body), 0 at the end
// of the chain, when the chain loops or when it leaves the file.
SINT FindRecord(RECORDCONTEXT2* rc, SINT type);
// TRUE when the record's body lies within its file.
bool CH2_bRecordFits(const RECORDCONTEXT2* rc);
// The record at the cursor's address (the cursor at its body) when its
// header and body lie within the file; -1 when they do not.
SINT CH2_s32ReadRecordInFile(RECORDCONTEXT2* rc);

U32 ch2_ChartPresence(SINT chartId);
U32 ch2_GetMapDirectoryCount(const CHARTCONFIG2* cfg, SINT* count);
U32 ch2_ClearMapDirectory(MAPDIRECTORY2* dir);
U32 ch2_LoadMapDirectory(const CHARTCONFIG2* cfg, MAPDIRECTORY2* dir, SINT* count);
U32 ch2_ReadMapHeader(RECORDCONTEXT2* rc, SINT mapIndex, MAPHEADER2* header);
U32 ch2_LoadPortPagesDirectory(SINT chartId, PORTPAGESCONTEXT2* pp);
U32 ch2_GetPortPagesAddress(PORTPAGESCONTEXT2* pp, UINT32* address, SINT first);
