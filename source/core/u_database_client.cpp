/*
 * Turns settings-database requests for another unit into message-layer requests, and answers such
 * requests for this unit's own database. Each client call copies the data name into a bounded
 * local buffer (Name) and builds the message body. It then hands the body to Request, which sends
 * it with the client's mailbox and stored server address, so DATABASE_bClientInitDatabase must
 * fill the client first. Update values pass through the type descriptor's serialiser, and that
 * buffer is freed once the request is sent. On the serving side, the fetch and update handlers map
 * a four-character name to a key, read or write a U32 in the local database, and reply with a
 * new-data notice or a not-handled status.
 */
#include "source/core/u_database_client.h"

#include <cstring>

#include "source/common/db_types.h"
#include "source/lsvc/lsvc.h"
#include "source/core/h_database.h"

namespace {


// A missing client fails without sending anything; otherwise the result of U_GMSG_bRequest is
// passed back unchanged.
BOOLEAN Request(const DATABASE_CLIENT* pClient, U32 id, const G_DATA_TYPE* pType, const void* pBody, U64 token) {
  if (pClient == nullptr) return FALSE;
  return U_GMSG_bRequest(pClient->Mailbox, &pClient->DatabaseAddress, id, pType, pBody, token);
}

// A data name as the message bodies carry it: a copy on a 4-byte boundary,
// where the serialiser expects text.
constexpr size_t NAME_ROOM = 64;
struct Name {
  alignas(8) char ac[NAME_ROOM];
  // ok is false for a null name or for one of NAME_ROOM (64) characters or more, because the
  // terminating zero needs a byte too: a 63-character name fits, a 64-character one does not.
  bool ok;
  explicit Name(const char* name) : ac{}, ok(name != nullptr && strlen(name) < NAME_ROOM) {
    // ac is zero-initialised before this, so it holds an empty string even when ok is false.
    if (ok) memcpy(ac, name, strlen(name) + 1);
  }
};

// Only names of exactly four characters give a key: "ABCD" becomes
// MAKE_FOURCHARID('A','B','C','D'), while "ABC" or "ABCDE" return false and leave *key untouched.
bool KeyOf(const char* name, FOURCHARID* key) {
  if (name == nullptr || strlen(name) != 4) return false;
  *key = MAKE_FOURCHARID(name[0], name[1], name[2], name[3]);
  return true;
}

// Answers with the key's value as a notice; status 2 when it has none.
BOOLEAN AnswerWithValue(MBOX mbox, GMSG_INFO* pInfo, const char* name) {
  FOURCHARID key = 0;
  U32 value = 0;
  BOOLEAN valid = FALSE;
  // A bad name and a failed fetch both land here, so the requester gets the same not-handled
  // status for either.
  if (!KeyOf(name, &key) || !H_DATABASE_bFetchU32(key, &value, &valid)) {
    if (!U_GMSG_bReplyWithStatus(mbox, pInfo, GMSG_STATUS_NOT_HANDLED)) log_me("remote database: reply not sent");
    return TRUE;  // answered here: the message layer must not answer again
  }
  // The value is sent little-endian whatever the host order: 0x12345678 goes out as bytes 78 56 34
  // 12, the order DATABASE_bServeUpdate reads back.
  alignas(4) U8 bytes[4] = {(U8)value, (U8)(value >> 8), (U8)(value >> 16), (U8)(value >> 24)};
  // The name has already passed KeyOf, so it has four characters and this copy cannot be refused.
  Name copy(name);
  // The notice points into bytes and copy, both locals of this call, so it is only usable during
  // the U_GMSG_bReply call below.
  GMSG_DATABASE_NEW_DATA answer{copy.ac, valid ? 1u : 0u, C_BUFFER{4, bytes}};
  if (!U_GMSG_bReply(mbox, pInfo, GMSG_ID_DATABASE_NEW_DATA, &D_GMSG_DATABASE_NEW_DATA, &answer)) {
    log_me("remote database: reply not sent");
  }
  return TRUE;
}

}  // namespace

// Stores the server address and the mailbox by value and sends nothing; every later request reads
// these two fields.
BOOLEAN DATABASE_bClientInitDatabase(DATABASE_CLIENT* pClient, const GMSG_ADDRESS* pServer, MBOX mbox) {
  if (pClient == nullptr || pServer == nullptr) return FALSE;
  pClient->DatabaseAddress = *pServer;
  pClient->Mailbox = mbox;
  return TRUE;
}

// A null or overlong name fails before any message is built.
BOOLEAN DATABASE_bClientFetchData(const DATABASE_CLIENT* pClient, const char* pcDataId, U64 u64Token) {
  Name name(pcDataId);
  if (!name.ok) return FALSE;
  GMSG_DATABASE_FETCH body{name.ac};
  return Request(pClient, GMSG_ID_DATABASE_FETCH, &D_GMSG_DATABASE_FETCH, &body, u64Token);
}

BOOLEAN DATABASE_bClientRegisterData(const DATABASE_CLIENT* pClient, const char* pcDataId, BOOLEAN bChanged,
                                     BOOLEAN bInvalid, BOOLEAN bUpdated, U64 u64Token) {
  // Each requested event sets one bit (changed 1, invalid 2, updated 4), so changed plus updated
  // gives 5.
  const U32 flags = (bChanged ? 1u : 0u) | (bInvalid ? 2u : 0u) | (bUpdated ? 4u : 0u);
  Name name(pcDataId);
  if (!name.ok) return FALSE;
  GMSG_DATABASE_REGISTER body{name.ac, flags};
  return Request(pClient, GMSG_ID_DATABASE_REGISTER, &D_GMSG_DATABASE_REGISTER, &body, u64Token);
}

BOOLEAN DATABASE_bClientUnregisterData(const DATABASE_CLIENT* pClient, const char* pcDataId, U64 u64Token) {
  Name name(pcDataId);
  if (!name.ok) return FALSE;
  GMSG_DATABASE_UNREGISTER body{name.ac};
  return Request(pClient, GMSG_ID_DATABASE_UNREGISTER, &D_GMSG_DATABASE_UNREGISTER, &body, u64Token);
}

BOOLEAN DATABASE_bClientUpdateData(const DATABASE_CLIENT* pClient, const char* pcDataId, const G_DATA_TYPE* pType,
                                   const void* pValue, U64 u64Token) {
  // Used only in trace lines, where a null id prints as empty.
  const char* name = pcDataId ? pcDataId : "";
  Name copy(pcDataId);
  if (!copy.ok) {
    log_me("DATABASE_bClientUpdateData: Error Processing Request for %s", name);
    return FALSE;
  }
  U8* buffer = nullptr;
  S32 room = 0, count = 0;
  // A missing descriptor or serialiser gives -4, which takes the same error path as a failed
  // serialisation; otherwise n becomes the size of the body's buffer.
  const S32 n = (pType && pType->pfSerialize) ? pType->pfSerialize(pValue, &buffer, &room, &count, pType) : -4;
  if (n < 0) {
    log_me("DATABASE_bClientUpdateData: Error Serializing Data for %s", name);
    return FALSE;
  }
  GMSG_DATABASE_UPDATE body{copy.ac, C_BUFFER{n, buffer}};
  const BOOLEAN sent = Request(pClient, GMSG_ID_DATABASE_UPDATE, &D_GMSG_DATABASE_UPDATE, &body, u64Token);
  // The buffer is freed whether or not the request went out, so body must not be used after this
  // line.
  H_MEMORY_vFree(buffer);
  if (!sent) log_me("DATABASE_bClientUpdateData: Error Processing Request for %s", name);
  return sent;
}

BOOLEAN DATABASE_bGetNewData(const GMSG_DATABASE_NEW_DATA* pNewData, void** ppValue, const G_DATA_TYPE* pType) {
  if (pNewData == nullptr || ppValue == nullptr || pType == nullptr) return FALSE;
  // An empty or absent buffer fails before the deserialiser runs and leaves *ppValue as the caller
  // had it.
  if (pNewData->Buffer.nSize <= 0 || pNewData->Buffer.pData == nullptr) return FALSE;
  *ppValue = nullptr;
  // room starts at the buffer's size and bounds how many bytes the deserialiser may read.
  S32 room = pNewData->Buffer.nSize, count = 0;
  if (pType->pfDeserialize(ppValue, pNewData->Buffer.pData, &room, &count, pType) < 0) {
    log_me("DATABASE_bGetNewData: Deserialization failed");
    *ppValue = nullptr;
    return FALSE;
  }
  return TRUE;
}

BOOLEAN DATABASE_bFreeNewData(const GMSG_DATABASE_NEW_DATA*, void* pValue, const G_DATA_TYPE* pType) {
  if (pValue == nullptr || pType == nullptr) return FALSE;
  // The notice argument is not used; only the descriptor's deallocator is called on the value.
  if (pType->pfDeallocate(pValue, TRUE, pType) < 0) {
    log_me("DATABASE_bFreeNewData: Deallocation failed");
    return FALSE;
  }
  return TRUE;
}

BOOLEAN DATABASE_bServeFetch(MBOX mbox, GMSG_INFO* pInfo, void*, void*) {
  // A message without a body passes a null name on, and AnswerWithValue answers it with the
  // not-handled status.
  const auto* body = static_cast<const GMSG_DATABASE_FETCH*>(pInfo->pStructMsg);
  return AnswerWithValue(mbox, pInfo, body ? body->pDataId : nullptr);
}

BOOLEAN DATABASE_bServeUpdate(MBOX mbox, GMSG_INFO* pInfo, void*, void*) {
  const auto* body = static_cast<const GMSG_DATABASE_UPDATE*>(pInfo->pStructMsg);
  FOURCHARID key = 0;
  // A value is written only when the name has four characters and exactly 4 value bytes arrive;
  // anything else gets the not-handled status and leaves the database untouched.
  if (body == nullptr || !KeyOf(body->pDataId, &key) || body->Buffer.nSize != 4 || body->Buffer.pData == nullptr) {
    if (!U_GMSG_bReplyWithStatus(mbox, pInfo, GMSG_STATUS_NOT_HANDLED)) log_me("remote database: reply not sent");
    return TRUE;
  }
  const U8* b = body->Buffer.pData;
  // Bytes are read little-endian, matching AnswerWithValue: 78 56 34 12 gives 0x12345678. The
  // write's result is not checked; the reply below reports whatever the key holds afterwards.
  H_DATABASE_bUpdateValueU32(key, (U32)b[0] | ((U32)b[1] << 8) | ((U32)b[2] << 16) | ((U32)b[3] << 24), P_NORMAL);
  return AnswerWithValue(mbox, pInfo, body->pDataId);
}
