// The object information store: the features found near the cursor copied
// with their attributes into descriptions, a master with its slaves in one.
#include "source/chartsvc/xp_priv.h"

using namespace xp;

namespace {

// 0 idle, 1 a master is expected, 2 a master's slaves are collected, 3 a
// single object is expected; consecutive features of one search form a group.
UCHAR ObjectType = 0;

// A feature whose class is on this list opens a master description; any other class at the idle
// state is stored as a single object.
const UCHAR xp_MasterObjectsList[22] = {12, 13, 14, 16, 15, 11, 6, 7, 9, 8, 5, 40, 76, 19, 101, 131, 17, 94, 97, 72, 73, 159};
const UCHAR xp_SlaveObjectsList[4] = {O_LIGHTS, O_FOGSIG, O_TOPMAR, O_POIWRK};

// A new entry with a cleared value; null when the description is full.
XP_OBJECT_VALUE* pNewEntry(XP_OBJ_DESCR* d, XP_OBJECT_TYPE type, XP_OBJECT_CODE code) {
  // A negative count is treated as empty. The new entry takes the type and code, its value is
  // zeroed, and the count moves past it.
  if (d->iMaxLines < 0) d->iMaxLines = 0;
  if (d->iMaxLines >= XP_MAX_ENTRIES) return nullptr;
  const SINT n = d->iMaxLines++;
  d->ucObjType[n] = type;
  d->uiObjCode[n] = code;
  memset(&d->unObjValue[n], 0, sizeof d->unObjValue[n]);
  return &d->unObjValue[n];
}

void vClose(XP_OBJSLIST_CONTEXT* list) {
  // Moves on to the next description and returns the state to idle; each path that finishes a
  // description goes through here.
  ++list->sObjsInfo.iMaxLines;
  ObjectType = 0;
}

}  // namespace

SINT xp_SearchMasterObjectInList(UINT code) {
  for (UCHAR c : xp_MasterObjectsList)
    if (c == code) return 1;
  return 0;
}
SINT xp_SearchSlaveObjectInList(UINT code) {
  for (UCHAR c : xp_SlaveObjectsList)
    if (c == code) return 1;
  return 0;
}

// Empties every description, clears its master flags and slave count, marks its group valid and
// returns the state to idle.
U32 xp_reset_objectinfo_list(XP_OBJSLIST_CONTEXT* list) {
  ObjectType = 0;
  XP_OBJSLIST_INFO& info = list->sObjsInfo;
  info.iMaxLines = 0;
  info.iMaxLength = 0;
  for (SINT i = 0; i < XP_MAX_DESCRIPTIONS; ++i) {
    info.sObjDescr[i].iMaxLines = 0;
    info.sObjDescr[i].ucAbrChr[0] = 0;
    info.sObjDescr[i].sMasterRelationInfo = XP_MASTER_RELATION_INFO{};
    info.sPointLayerData[i].isValidGroup = 1;
    info.sPointLayerData[i].ucNoOfObjectsInGroup = 0;
  }
  return XP_OK;
}

U32 xp_store_attributes(XP_OBJ_DESCR* descr, XP_OBJECT_TYPE type, XP_OBJECT_CODE code, const XP_OBJECT_VALUE* value) {
  XP_OBJECT_VALUE* v = pNewEntry(descr, type, code);
  if (v == nullptr) return XP_FULL;
  *v = *value;
  return XP_OK;
}

U32 xp_load_attributes(XP_OBJ_DESCR* descr, const ATTRIBUTEINFO2* a, U32 status) {
  // This check ensures each single pNewEntry call below has room and cannot return null.
  if (descr->iMaxLines >= XP_MAX_ENTRIES) return XP_FULL;
  if (status == XP_VALUE_NOT_AVAILABLE || status == XP_VALUE_UNKNOWN) {
    // Not available is stored as type 2 with value 1, and unknown as type 3 with value 2; any
    // other failure stores a type 1 entry with a zeroed value.
    XP_OBJECT_VALUE* v = pNewEntry(descr, status == XP_VALUE_NOT_AVAILABLE ? 2 : 3, a->usAttributeCode);
    v->unAttributeValue.slSignedInteger = status == XP_VALUE_NOT_AVAILABLE ? 1 : 2;
    return XP_OK;
  }
  if (status != XP_OK) {
    (void)pNewEntry(descr, 1, a->usAttributeCode);
    return XP_OK;
  }
  const auto& in = a->uAttributeValue;
  switch (a->ucAttributeType) {
    case 1: {
      // A MARSYS value of 11 is dropped without an entry.
      if (a->usAttributeCode == A_MARSYS && in.ucEnum == 11) return XP_OK;
      XP_OBJECT_VALUE* v = pNewEntry(descr, 1, a->usAttributeCode);
      v->ucAttributeType = 1;
      v->unAttributeValue.ucEnum = in.ucEnum;
      return XP_OK;
    }
    case 2: {
      const SINT count = in.sList.iNoInList < 0 ? 0 : in.sList.iNoInList;
      // Compared so that a card's count near the integer's top cannot overflow.
      if (count > XP_MAX_ENTRIES - 1 - descr->iMaxLines) return XP_FULL;
      XP_OBJECT_VALUE* v = pNewEntry(descr, 1, a->usAttributeCode);
      v->ucAttributeType = 2;
      // The record holds 15 values; longer lists are cut.
      const SINT kept = count > 15 ? 15 : count;
      v->unAttributeValue.sList.iNoInList = kept;
      memcpy(v->unAttributeValue.sList.ucAttributeListValue, in.sList.ucAttributeListValue, (size_t)kept);
      return XP_OK;
    }
    case 4: {
      // The unit goes in the type's upper bits, so unit 3 gives type 1 + 48 = 49.
      XP_OBJECT_VALUE* v = pNewEntry(descr, (XP_OBJECT_TYPE)(1 + 16 * (a->ucUnitOfMeasure & 0x0F)), a->usAttributeCode);
      v->ucAttributeType = 4;
      v->unAttributeValue.fFloat = in.fFloat;
      return XP_OK;
    }
    case 5:
    case 6:
    case 8: {
      XP_OBJECT_VALUE* v = pNewEntry(descr, 1, a->usAttributeCode);
      v->ucAttributeType = a->ucAttributeType;
      v->unAttributeValue.ulUnsignedInteger = in.ulUnsignedInteger;
      return XP_OK;
    }
    case 7: {
      XP_OBJECT_VALUE* v = pNewEntry(descr, 1, a->usAttributeCode);
      v->ucAttributeType = 7;
      // The record holds 15 characters; longer texts are cut.
      const SINT count = in.sString.iNoOfCharsInString < 0 ? 0 : in.sString.iNoOfCharsInString;
      const SINT kept = count > 15 ? 15 : count;
      v->unAttributeValue.sString.iNoOfCharsInString = kept;
      memcpy(v->unAttributeValue.sString.cString, in.sString.cString, (size_t)kept);
      return XP_OK;
    }
    default: return XP_OK;  // 3 and unknown types are not kept
  }
}

U32 xp_store_object_info(MAPCONTEXT2* map, XP_OBJSLIST_CONTEXT* list) {
  // The first entry has type 0 and holds the feature's class, which the rules later read as
  // uiObjCode[0] & 0xFF.
  XP_OBJ_DESCR* d = &list->sObjsInfo.sObjDescr[list->sObjsInfo.iMaxLines];
  if (pNewEntry(d, 0, list->sFeatureCtx.sFeatureRecordInfo.ucS57Type) == nullptr) return XP_FULL;
  for (SINT first = 1;; first = 0) {
    const U32 st = ch2_GetAttribute(map, &list->sFeatureCtx, &list->sAttributeInfo, first);
    if (st == XP_ATTRIBUTES_END) return XP_OK;
    // Not-available and unknown results are skipped here and leave no entry.
    if (st == XP_VALUE_NOT_AVAILABLE || st == XP_VALUE_UNKNOWN) continue;
    if (st != XP_OK) return st;
    const U32 stored = xp_load_attributes(d, &list->sAttributeInfo, st);
    if (stored != XP_OK) return stored;
  }
}

U32 xp_load_single_object_info(MAPCONTEXT2* map, XP_OBJSLIST_CONTEXT* list) {
  const U32 st = xp_store_object_info(map, list);
  // The description is closed whatever the status, so the next feature starts a new one.
  vClose(list);
  return st;
}

U32 xp_load_masterslave_object_info(MAPCONTEXT2* map, XP_OBJSLIST_CONTEXT* list) {
  XP_OBJSLIST_INFO& info = list->sObjsInfo;
  const SINT n = info.iMaxLines;
  XP_MASTER_RELATION_INFO& m = info.sObjDescr[n].sMasterRelationInfo;
  XP_POINT_LAYER_DATA& layer = info.sPointLayerData[n];
  const UINT code = list->sFeatureCtx.sFeatureRecordInfo.ucS57Type;
  U32 st = XP_OK;
  bool bStored = true;
  // At state 1 this feature is the master; at any other state it must be a slave.
  if (ObjectType == 1) {
    m.isMaster = 1;
    st = xp_store_object_info(map, list);
  } else {
    if (!xp_SearchSlaveObjectInList(code)) {
      // A feature that is not a slave closes the current description and returns XP_NOT_A_SLAVE,
      // so that the caller reclassifies it.
      vClose(list);
      return XP_NOT_A_SLAVE;
    }
    UCHAR* flag = code == O_LIGHTS   ? &m.isLightPresent
                  : code == O_FOGSIG ? &m.isFogSignalPresent
                  : code == O_TOPMAR ? &m.isTopMarkPresent
                                     : nullptr;
    // A second light, fog signal or topmark invalidates the group and is neither stored nor
    // counted; wrecks have no flag, so each one is counted.
    if (flag != nullptr && *flag != 0) {
      layer.isValidGroup = 0;
      bStored = false;
    } else {
      if (flag != nullptr) *flag = 1;
      ++m.ucNoofSlaves;
      st = xp_store_object_info(map, list);
    }
  }
  // On an error the description stays open and the state is left unchanged.
  if (bError(st)) return st;
  // A set group flag keeps the description open for more slaves; otherwise the group ends here.
  if (list->sFeatureCtx.sFeatureRecordInfo.bGroupFlag) {
    ObjectType = 2;
    if (bStored) ++layer.ucNoOfObjectsInGroup;
  } else {
    vClose(list);
  }
  return st;
}

U32 xp_load_object_info(MAPCONTEXT2* map, XP_OBJSLIST_CONTEXT* list, U32 kind) {
  (void)kind;
  XP_DESCRIPTION_GUARD guard;
  // The second pass runs only after XP_NOT_A_SLAVE has reset the state. For example, at state 2 a
  // class 12 feature closes the group, then is classified as a master at state 0 and opens the
  // next description.
  for (int pass = 0; pass < 2; ++pass) {
    // When every description is used, the feature is silently dropped.
    if (list->sObjsInfo.iMaxLines < 0 || list->sObjsInfo.iMaxLines >= XP_MAX_DESCRIPTIONS) return XP_OK;
    if (ObjectType == 0)
      ObjectType = xp_SearchMasterObjectInList(list->sFeatureCtx.sFeatureRecordInfo.ucS57Type) ? 1 : 3;
    if (ObjectType == 3) {
      (void)xp_load_single_object_info(map, list);
      return XP_OK;
    }
    if (xp_load_masterslave_object_info(map, list) != XP_NOT_A_SLAVE) return XP_OK;
  }
  return XP_OK;
}
