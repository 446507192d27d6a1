// Service trees, the hierarchy of groups and items, and service data.
#include "source/chartsvc/bp_service.h"

#include <algorithm>

#include "source/chartsvc/bp_read.h"
#include "source/chartsvc/bp_site.h"
#include "source/chartsvc/bp_table.h"
#include "source/lsvc/lsvc.h"

using namespace bp;

namespace {

// Clamps a caller's capacity into 0..limit, so a negative capacity lists nothing and no capacity
// can run past the buffer: Limit(-3, 50) gives 0 and Limit(80, 50) gives 50.
S32 Limit(S32 capacity, S32 limit) { return capacity < 0 ? 0 : capacity > limit ? limit : capacity; }

// The parent code of an item (kind 1) or group record; false when the code
// is not one of its table's.
bool Parent(BPTABLE* t, S32 kind, S32 code, S32* parent) {
  // Item and group records share the layout read here. The parent code is the word at offset 4,
  // and 0 there means no parent, which ends the climb in bp_CreateItemPath.
  const U32 r = Record(kind == BP_KIND_ITEM ? t->ItemTab : t->GroupTab, code);
  if (r == 0) return false;
  *parent = (S32)Word(t->ChartId, r + 4);
  return true;
}

// Lists the children of a node as (type, code) pairs.
U32 Children(const PORTSERV* node, BUFFER* b, S32 capacity) {
  // Each pair takes two slots of Buff, so the capacity in pairs is at most half of BP_BUFFER_SIZE.
  const S32 cap = Limit(capacity, BP_BUFFER_SIZE / 2);
  b->Count = 0;
  const PORTSERV* c = node->Children;
  for (; c != nullptr && b->Count < cap; c = c->Brothers) {
    b->Buff[2 * b->Count] = c->ServType;
    b->Buff[2 * b->Count + 1] = c->ServCode;
    b->Count++;
  }
  // When the loop stops on capacity with siblings left, c still points at one of them, so the list
  // is reported incomplete. Listing exactly all the children returns success.
  return c != nullptr ? BP_BUFFER_FULL : BP_SUCCESS;
}

// Appends the records of a table whose parent is the code as (kind, number).
U32 ListByParent(BPTABLE* t, const INFOTABLE& table, S32 kind, S32 parent, BUFFER* b, S32 cap) {
  // Count is not reset here, so a second call appends after the first call's pairs. The
  // whole-hierarchy queries rely on this to list groups, then items.
  for (U32 n = 1; n <= table.nrecords && b->Count < cap; n++) {
    if ((S32)Word(t->ChartId, Record(table, n) + 4) != parent) continue;
    b->Buff[2 * b->Count] = kind;
    b->Buff[2 * b->Count + 1] = (S32)n;
    b->Count++;
  }
  // Reaching cap counts as full even when no further record would have matched.
  return b->Count == cap ? BP_BUFFER_FULL : BP_SUCCESS;
}

// The site's service list: the address of its first entry and its count.
U32 ServiceList(BPTABLE* t, S32 code, U32* first, U32* count) {
  U32 flags = 0, block = 0;
  // SiteFlags has already checked the code against the site table and checked that the block's
  // 8-byte head lies inside it.
  const U32 s = SiteFlags(t, code, &flags, &block);
  if (s != BP_SUCCESS) return s;
  *count = Word(t->ChartId, block + 6);
  *first = block + 8;
  // Entries are 6 bytes each, starting at block + 8: an item code word, then a 4-byte data
  // reference. A block at 1000 with a count of 3 needs its bytes up to 1026 inside the table.
  if ((U64)*first + 6ull * *count > t->SiteDataTab.EndOfTabAddr) {
    log_me("port services: chart %d: service list of site %d runs past its table", t->ChartId, code);
    return BP_ERR_PAST_END;
  }
  return BP_SUCCESS;
}

// A data table reached through the item-to-table: its descriptor.
U32 ItemTable(BPTABLE* t, S32 item, INFOTABLE* table) {
  U32 address = 0;
  U32 s = bp_GetServiceTableAddr(t, item, &address);
  if (s != BP_SUCCESS) return s;
  // The data table starts with a 12-byte header: its total size as a long, then the record size at
  // offset 8 and the record count at offset 10.
  const U32 size = Long(t->ChartId, address);
  const U32 recordSize = Word(t->ChartId, address + 8), count = Word(t->ChartId, address + 10);
  // Both the table's end and its records must fit. A size of 100 with 8-byte records holds 11 of
  // them (12 + 88). A count of 12 needs 108 bytes and is rejected.
  if ((U64)address + size > 0xFFFFFFFFull || (U64)kHeader + (U64)recordSize * count > size) {
    log_me("port services: chart %d: data table at %u larger than its size", t->ChartId, address);
    return BP_ERR_OUT_OF_TABLE;
  }
  *table = INFOTABLE{address, address + size, count, recordSize};
  return BP_SUCCESS;
}

// The station record at the reference and its data block: the block's
// address (its 8-byte head, then length bytes of data inside the table).
U32 StationBlock(BPTABLE* t, const INFOTABLE& table, U32 reference, U32* station, U32* block, U32* length) {
  // The reference is an offset from the table's start. It must land in the records area, and the
  // station's 6 bytes (a word, then a long) must lie inside the table.
  if (reference < kHeader || (U64)reference >= (U64)kHeader + (U64)table.recordsize * table.nrecords ||
      !Inside(table, table.BeginOfTabAddr + reference, 6)) {
    log_me("port services: chart %d: data reference %u outside its table", t->ChartId, reference);
    return BP_ERR_OUT_OF_TABLE;
  }
  *station = table.BeginOfTabAddr + reference;
  // The long at station + 2 is the block's offset from the table's start. It is summed in 64 bits,
  // so a large offset cannot wrap back into range.
  const U64 b = (U64)table.BeginOfTabAddr + Long(t->ChartId, *station + 2);
  if (b > 0xFFFFFFFFull || !Inside(table, (U32)b, 8)) {
    log_me("port services: chart %d: data block of reference %u outside its table", t->ChartId, reference);
    return BP_ERR_OUT_OF_TABLE;
  }
  *block = (U32)b;
  *length = Word(t->ChartId, *block + 6);
  // The block's head gives its data length at offset 6, and that many bytes follow the 8-byte
  // head. A block at 500 with a length of 40 needs the table to reach 548.
  if ((U64)*block + 8 + *length > table.EndOfTabAddr) {
    log_me("port services: chart %d: data block of reference %u runs past its table", t->ChartId, reference);
    return BP_ERR_OUT_OF_TABLE;
  }
  return BP_SUCCESS;
}

// Count is set to the bytes requested. A count of 0 or less leaves an empty buffer without reading
// the card.
void Copy(BPTABLE* t, U32 from, S32 count, UC_BUFFER* b) {
  b->Count = count;
  if (count <= 0) {
    b->Count = 0;
    return;
  }
  CHART_CONTEXT c{t->ChartId, from};
  ch_ReadBlock(&c, (U32)count, b->Buff);
}

}  // namespace

// ------------------------------------------------------------ service tree
PORTSERV* bp_VisitTree(PORTSERV* pFirst, S32 s32Kind, S32 s32Code) {
  // Checks each sibling, then that sibling's subtree, depth first, and returns the first node
  // matching both kind and code. The recursion depth follows the tree's depth.
  for (PORTSERV* n = pFirst; n != nullptr; n = n->Brothers) {
    if (n->ServType == s32Kind && n->ServCode == s32Code) return n;
    if (PORTSERV* found = bp_VisitTree(n->Children, s32Kind, s32Code)) return found;
  }
  return nullptr;
}

// Nodes are taken from *ppNext in order, and *ps32Used counts them with the root included. Both
// are updated only when the path is linked in, so the nodes written for a path that does not fit
// are reused by the next call.
S32 bp_CreateItemPath(BPTABLE* t, PORTSERV* pRoot, PORTSERV** ppNext, S32 s32ItemCode, S32* ps32Used,
                      S32 s32Capacity) {
  Guard g(t->Lock);
  S32 used = *ps32Used;
  // No node is left, not even for the item itself.
  if (used >= s32Capacity) return 0;
  S32 parent = 0;
  if (!Parent(t, BP_KIND_ITEM, s32ItemCode, &parent)) {
    log_me("port services: chart %d: item %d outside its table", t->ChartId, s32ItemCode);
    return 1;  // nothing to add for it
  }
  PORTSERV* next = *ppNext;
  // The chain is built from the item upward: each new group node takes the chain so far as its
  // only child. Example: item 5 sits under group 2, which has no parent, and the tree is empty
  // with used at 1. The item node comes first, then group 2 holding it; parent 0 then links group
  // 2 under the root, and used becomes 3.
  PORTSERV* chain = next++;
  *chain = PORTSERV{s32ItemCode, 1, nullptr, nullptr};
  used++;
  while (parent != 0 && used < s32Capacity) {
    // Only groups (kind 0) are looked up. A group already in the tree takes the new chain at the
    // front of its children, and the climb stops there.
    PORTSERV* found = bp_VisitTree(pRoot->Children, 0, parent);
    if (found != nullptr) {
      chain->Brothers = found->Children;
      found->Children = chain;
      *ps32Used = used;
      *ppNext = next;
      return 1;
    }
    PORTSERV* group = next++;
    *group = PORTSERV{parent, 0, chain, nullptr};
    chain = group;
    used++;
    if (!Parent(t, BP_KIND_GROUP, parent, &parent)) {
      log_me("port services: chart %d: group %d outside its table", t->ChartId, group->ServCode);
      return 1;  // the path is dropped; the tree stays as it was
    }
  }
  // Capacity ran out before the top was reached, so nothing is linked and the caller's counters
  // keep their values.
  if (parent != 0) return 0;
  chain->Brothers = pRoot->Children;
  pRoot->Children = chain;
  *ps32Used = used;
  *ppNext = next;
  return 1;
}

// Node 0 is the root and counts against the capacity. Each item in the site's service list adds
// its own node, plus a node for each of its groups not yet in the tree.
U32 bp_GetPortBPServices(BPTABLE* t, S32 s32PortCode, PORTSERV* pNodes, S32 s32Capacity) {
  Guard g(t->Lock);
  if (!Present(t->SiteDataTab) || !Present(t->ItemTab) || !Present(t->GroupTab)) return BP_ERR_NO_TABLE;
  if (pNodes == nullptr || s32Capacity < 1) return BP_BUFFER_FULL;
  return Checked(t, [&]() -> U32 {
    pNodes[0] = PORTSERV{0, 0, nullptr, nullptr};
    const U32 kind = SiteKind(t, s32PortCode);
    // A site that fails the qualifier filter still gets its tree built, but BP_FILTERED is what
    // the query returns at the end.
    if (kind != BP_SUCCESS && kind != BP_FILTERED) return kind;
    U32 first = 0, count = 0;
    const U32 s = ServiceList(t, s32PortCode, &first, &count);
    if (s != BP_SUCCESS) return s;
    if (count == 0) return BP_NO_SERVICE;
    S32 used = 1;
    PORTSERV* next = pNodes + 1;
    bool full = false;
    for (U32 i = 0; i < count; i++) {
      // Stops when no node is left. A path that did not fit only marks the result full, so later,
      // shorter paths may still be added.
      if (used >= s32Capacity) {
        full = true;
        break;
      }
      // The item code is the first word of each 6-byte entry.
      if (bp_CreateItemPath(t, pNodes, &next, (S32)Word(t->ChartId, first + 6 * i), &used, s32Capacity) == 0)
        full = true;
    }
    return full ? BP_BUFFER_FULL : kind;
  });
}

U32 bp_GetPortPrincipalServices(PORTSERV* pRoot, BUFFER* pBuffer, S32 s32Capacity) {
  pBuffer->Count = 0;
  // Only the nodes built by bp_GetPortBPServices are read, so this query takes no lock and reads
  // nothing from the card.
  if (pRoot->Children == nullptr) return BP_NO_SUBSERVICES;
  return Children(pRoot, pBuffer, s32Capacity);
}

U32 bp_GetPortSubServices(PORTSERV* pRoot, S32 s32Kind, S32 s32Code, BUFFER* pBuffer, S32 s32Capacity) {
  pBuffer->Count = 0;
  const PORTSERV* node = bp_VisitTree(pRoot->Children, s32Kind, s32Code);
  if (node == nullptr || node->Children == nullptr) return BP_NO_SUBSERVICES;
  // A node that has children but no room to list them reports full rather than empty.
  if (s32Capacity <= 0) return BP_BUFFER_FULL;
  return Children(node, pBuffer, s32Capacity);
}

// ------------------------------------------------------------ whole hierarchy
U32 bp_GetAllPrincipalServices(BPTABLE* t, BUFFER* pBuffer, S32 s32Capacity) {
  Guard g(t->Lock);
  pBuffer->Count = 0;
  if (!Present(t->ItemTab) || !Present(t->GroupTab)) return BP_ERR_NO_TABLE;
  const S32 cap = Limit(s32Capacity, BP_BUFFER_SIZE / 2);
  return Checked(t, [&]() -> U32 {
    // Groups with no parent come first, then items. Items are listed only when the groups left
    // room.
    U32 s = ListByParent(t, t->GroupTab, BP_KIND_GROUP, 0, pBuffer, cap);
    if (s == BP_SUCCESS) s = ListByParent(t, t->ItemTab, BP_KIND_ITEM, 0, pBuffer, cap);
    return pBuffer->Count == 0 ? BP_NO_SUBSERVICES : s;
  });
}

U32 bp_GetAllSubServices(BPTABLE* t, S32 s32Kind, S32 s32GroupCode, BUFFER* pBuffer, S32 s32Capacity) {
  Guard g(t->Lock);
  pBuffer->Count = 0;
  // In the database hierarchy only groups are parents, so any other kind is refused.
  if (s32Kind != BP_KIND_GROUP) return BP_KIND_NOT_ALLOWED;
  if (!Present(t->ItemTab) || !Present(t->GroupTab)) return BP_ERR_NO_TABLE;
  const S32 cap = Limit(s32Capacity, BP_BUFFER_SIZE / 2);
  return Checked(t, [&]() -> U32 {
    U32 s = ListByParent(t, t->GroupTab, BP_KIND_GROUP, s32GroupCode, pBuffer, cap);
    if (s == BP_SUCCESS) s = ListByParent(t, t->ItemTab, BP_KIND_ITEM, s32GroupCode, pBuffer, cap);
    return pBuffer->Count == 0 ? BP_GROUP_EMPTY : s;
  });
}

// ------------------------------------------------------------ service data
U32 bp_GetItemId(BPTABLE* t, U32 u32TableType, S32* pItemCode) {
  Guard g(t->Lock);
  if (!Present(t->ItemToTableTab)) return BP_NO_ITEM_TABLE;
  return Checked(t, [&]() -> U32 {
    // Item-to-table records hold the table type in their first word and the item code in their
    // second. The first record with the type wins.
    for (U32 n = 1; n <= t->ItemToTableTab.nrecords; n++) {
      const U32 r = Record(t->ItemToTableTab, n);
      if (Word(t->ChartId, r) != u32TableType) continue;
      *pItemCode = (S32)Word(t->ChartId, r + 2);
      return BP_SUCCESS;
    }
    return BP_TYPE_NOT_LISTED;
  });
}

U32 bp_GetServiceTableAddr(BPTABLE* t, S32 s32ItemCode, U32* pAddress) {
  Guard g(t->Lock);
  *pAddress = 0;
  if (!Present(t->ItemToTableTab)) return BP_NO_ITEM_TABLE;
  // This is the reverse lookup: the first record of the item gives the table type passed to
  // bp_GetTableAddr. It is also reached from ItemTable while the lock is held, which the recursive
  // mutex allows.
  for (U32 n = 1; n <= t->ItemToTableTab.nrecords; n++) {
    const U32 r = Record(t->ItemToTableTab, n);
    if ((S32)Word(t->ChartId, r + 2) != s32ItemCode) continue;
    return bp_GetTableAddr(t, Word(t->ChartId, r), pAddress, t->ChartId);
  }
  return BP_ERR_NO_RECORD;
}

U32 bp_CheckPortDataService(BPTABLE* t, S32 s32PortCode, S32 s32ItemCode, U32* pReference) {
  Guard g(t->Lock);
  *pReference = 0;
  if (!Present(t->ItemToTableTab)) return BP_NO_ITEM_TABLE;
  if (!Present(t->SiteDataTab)) return BP_ERR_NO_TABLE;
  return Checked(t, [&]() -> U32 {
    // For a filtered site, the service list is still validated before BP_FILTERED is returned.
    const U32 kind = SiteKind(t, s32PortCode);
    if (kind != BP_SUCCESS && kind != BP_FILTERED) return kind;
    U32 first = 0, count = 0;
    const U32 s = ServiceList(t, s32PortCode, &first, &count);
    if (s != BP_SUCCESS) return s;
    if (kind == BP_FILTERED) return kind;
    for (U32 i = 0; i < count; i++) {
      if ((S32)Word(t->ChartId, first + 6 * i) != s32ItemCode) continue;
      *pReference = Long(t->ChartId, first + 6 * i + 2);
      return *pReference == 0 ? BP_NO_DATA : BP_SUCCESS;
    }
    return BP_SUCCESS;
  });
}

namespace {

// The station and data block of an item's reference, through the item's
// table.
U32 ItemStationBlock(BPTABLE* t, S32 s32ItemCode, U32 u32Reference, U32* pStation, U32* pBlock, U32* pLength) {
  INFOTABLE table{};
  const U32 s = ItemTable(t, s32ItemCode, &table);
  if (s != BP_SUCCESS) return s;
  return StationBlock(t, table, u32Reference, pStation, pBlock, pLength);
}

}  // namespace

// The station word is the station record's first word. The block word and block value are the
// block head's first word and the long at its offset 2.
U32 bp_GetPortServiceDataInfo(BPTABLE* t, S32 s32ItemCode, U32 u32Reference, U32* pStationWord, U32* pDataLength,
                              U32* pBlockWord, U32* pBlockValue) {
  Guard g(t->Lock);
  return Checked(t, [&]() -> U32 {
    U32 station = 0, block = 0, length = 0;
    const U32 s = ItemStationBlock(t, s32ItemCode, u32Reference, &station, &block, &length);
    if (s != BP_SUCCESS) return s;
    *pStationWord = Word(t->ChartId, station);
    *pBlockWord = Word(t->ChartId, block);
    *pBlockValue = Long(t->ChartId, block + 2);
    *pDataLength = length;
    return BP_SUCCESS;
  });
}

U32 bp_GetPortServiceDataOffset(BPTABLE* t, S32 s32ItemCode, U32 u32Reference, U32* pPosition, UC_BUFFER* pBuffer,
                                S32 s32Limit) {
  Guard g(t->Lock);
  pBuffer->Count = 0;
  return Checked(t, [&]() -> U32 {
    U32 station = 0, block = 0, length = 0;
    const U32 s = ItemStationBlock(t, s32ItemCode, u32Reference, &station, &block, &length);
    if (s != BP_SUCCESS) return s;
    // *pPosition is an offset into the block's data. Example: with a length of 300, position 100
    // and limit 150, 150 bytes are copied from block + 108 and *pPosition becomes 300. A position
    // at or past the length copies nothing and still succeeds.
    const U32 from = *pPosition;
    *pPosition = length;
    if (from < length) {
      const S64 n = std::min<S64>((S64)(length - from), Limit(s32Limit, BP_UC_BUFFER_SIZE));
      Copy(t, block + 8 + from, (S32)n, pBuffer);
    }
    return BP_SUCCESS;
  });
}

U32 bp_GetPortServiceData(BPTABLE* t, S32 s32ItemCode, U32 u32Reference, U32* pPosition, UC_BUFFER* pBuffer,
                          S32 s32Limit) {
  *pPosition = 0;
  // Starts from the beginning of the block's data, whatever position the caller passed.
  return bp_GetPortServiceDataOffset(t, s32ItemCode, u32Reference, pPosition, pBuffer, s32Limit);
}

U32 bp_GetnCommonData(BPTABLE* t, U32 u32Id, S32 s32Start, S32 s32Limit, UC_BUFFER* pBuffer) {
  Guard g(t->Lock);
  pBuffer->Count = 0;
  if (!Present(t->ItemToTableTab)) return BP_NO_ITEM_TABLE;
  if (!Present(t->CommonDataTab) || t->CommonDataTab.nrecords == 0) return BP_ERR_NO_RECORD;
  return Checked(t, [&]() -> U32 {
    const INFOTABLE& common = t->CommonDataTab;
    for (U32 n = 1; n <= common.nrecords; n++) {
      // Each common record holds an id word, a length word at offset 2, and at offset 4 the data's
      // offset from the table's start.
      const U32 r = Record(common, n);
      if (Word(t->ChartId, r) != u32Id) continue;
      const U32 length = Word(t->ChartId, r + 2);
      const U64 data = (U64)common.BeginOfTabAddr + Long(t->ChartId, r + 4);
      if (data + length > common.EndOfTabAddr) {
        log_me("port services: chart %d: common data %u outside its table", t->ChartId, u32Id);
        return BP_ERR_OUT_OF_TABLE;
      }
      // A negative start counts as 0. Example: a length of 50, start 20 and limit 100 copy 30
      // bytes. A start past the length makes the count negative, so nothing is copied and success
      // is returned.
      const S64 left = (S64)length - (s32Start < 0 ? 0 : s32Start);
      const S64 count = std::min<S64>(left, Limit(s32Limit, BP_UC_BUFFER_SIZE));
      if (count > 0) Copy(t, (U32)data + (U32)(s32Start < 0 ? 0 : s32Start), (S32)count, pBuffer);
      return BP_SUCCESS;
    }
    return BP_ERR_NO_RECORD;
  });
}

U32 bp_GetCommonData(BPTABLE* t, U32 u32Id, UC_BUFFER* pBuffer, S32 s32Limit) {
  // Reads from the start of the common data.
  return bp_GetnCommonData(t, u32Id, 0, s32Limit, pBuffer);
}
