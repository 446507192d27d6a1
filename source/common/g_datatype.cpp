// Standard operations of the typed serialisation and the platform's
// descriptors.
#include "source/common/g_datatype.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>

#include "source/lsvc/lsvc.h"

namespace {

// Word written ahead of the target of a non-null pointer-to-type. On reading, a word of 0 means a
// null pointer and any other word means a target follows, so the decoder never compares against
// this exact value.
constexpr U32 POINTER_MARKER = 0x87654321u;
// DATATYPE_nStandardAlignment uses MEMBER_LIMIT for ALIGN_STRUCT and MEMORY_LIMIT for
// ALIGN_MEMORY. A 64-bit scalar is therefore placed on 8 inside a structure, but its address is
// only checked for 4.
constexpr S32 MEMBER_LIMIT = 8;  // largest alignment of a member
constexpr S32 MEMORY_LIMIT = 4;  // largest alignment asked of a value's address

// The element of an array or pointer-to-type is the first entry of DataTypes. The result is null
// when the descriptor has no list, and callers that index through it depend on a list being
// present.
const G_DATA_TYPE* s_pElement(const G_DATA_TYPE* t) { return t->DataTypes ? t->DataTypes[0] : nullptr; }

// Wire size of a scalar format; -1 for the others.
S32 s_nScalarWire(const G_DATA_TYPE* t) {
  // Wire sizes are fixed whatever the host, so a void pointer always takes 4 bytes on the wire
  // even where it is 8 in memory. ENUM and OPAQUE take their nSizeofType, and a negative size
  // gives -1 so they count as non-scalar. EXCLUDED takes no bytes.
  switch (t->eDataFormat) {
    case G_DF_UNSIGNED64: case G_DF_SIGNED64: case G_DF_DOUBLE: return 8;
    case G_DF_UNSIGNED32: case G_DF_SIGNED32: case G_DF_FLOAT: case G_DF_VOID_POINTER: return 4;
    case G_DF_ENUM: case G_DF_OPAQUE: return t->nSizeofType >= 0 ? t->nSizeofType : -1;
    case G_DF_BOOLEAN: case G_DF_UNSIGNED8: case G_DF_SIGNED8: return 1;
    case G_DF_UNSIGNED16: case G_DF_SIGNED16: return 2;
    case G_DF_EXCLUDED: return 0;
    default: return -1;
  }
}

// Fewest wire bytes one value of the descriptor can take (bounds counts read
// from the wire before anything is allocated).
S64 s_nMinWire(const G_DATA_TYPE* t, int depth = 0) {
  // The depth cap stops recursion through a descriptor that contains itself. Past it, and for a
  // null descriptor, the count is 0, which only loosens the bound and never rejects valid input.
  if (t == nullptr || depth > 16) return 0;
  const S32 scalar = s_nScalarWire(t);
  if (scalar >= 0) return scalar;
  switch (t->eDataFormat) {
    // A string is at least its NUL. The formats on the next case begin with a 4-byte count, marker
    // or first unit.
    case G_DF_STRING: return 1;
    case G_DF_WSTRING: case G_DF_BUFFER: case G_DF_DYNAMIC_ARRAY: case G_DF_NULL_TERM_PTR_ARRAY:
    case G_DF_POINTER_TO_TYPE: return 4;
    case G_DF_FIXED_ARRAY: {
      const G_DATA_TYPE* e = s_pElement(t);
      if (e == nullptr || e->nSizeofType <= 0) return 0;
      // A fixed array is its element count times the element's minimum, e.g. nSizeofType 16 with
      // 4-byte elements gives 4 × 4 = 16 bytes. An element size of 0 or below returns 0 so that
      // nothing is divided by zero.
      return (S64)(t->nSizeofType / e->nSizeofType) * s_nMinWire(e, depth + 1);
    }
    case G_DF_STRUCT: {
      // The 4 bytes are the structure's version word, followed by each member's minimum.
      S64 n = 4;
      for (const G_DATA_TYPE* const* m = t->DataTypes; m && *m; ++m) n += s_nMinWire(*m, depth + 1);
      return n;
    }
    default: return 0;
  }
}

// Rounds the offset up to the member's ALIGN_STRUCT alignment: offset 5 with alignment 4 gives (5
// + 3) / 4 × 4 = 8. No pfAlignment, or an alignment of 1 or below (an error code included), leaves
// the offset as it is. Encoding, length, decoding and deallocation all walk members through this
// function, so they agree on the layout.
S32 s_nMemberOffset(S32 offset, const G_DATA_TYPE* m) {
  const S32 a = m->pfAlignment ? m->pfAlignment(ALIGN_STRUCT, m) : 1;
  if (a <= 1) return offset;
  return (offset + a - 1) / a * a;
}

// ---------------------------------------------------------------- writing
struct Out {
  // All three point at the caller's variables and are updated in place. A nested pfSerialize call
  // receives the same pointers and so continues at the same position.
  U8** ppOut;
  S32* pnRoom;
  S32* pnCount;
  // A write that does not fit is refused whole: nothing is copied and room and count stay
  // unchanged.
  bool Put(const void* p, S32 n) {
    if (n < 0 || *pnRoom < n) return false;
    if (n > 0) memcpy(*ppOut + *pnCount, p, (size_t)n);
    *pnRoom -= n;
    *pnCount += n;
    return true;
  }
  // Words go out little-endian on any host, so 0x01020304 is written as 04 03 02 01.
  bool Word(U32 w) {
    U8 b[4] = {(U8)w, (U8)(w >> 8), (U8)(w >> 16), (U8)(w >> 24)};
    return Put(b, 4);
  }
};

// Members and elements go through their own descriptor's serializer, so a custom pfSerialize is
// honoured. A positive byte count is folded to 0, so callers see only success or an error code.
S32 s_nCallSerialize(const G_DATA_TYPE* t, const void* v, Out& o) {
  if (t == nullptr || t->pfSerialize == nullptr) return DATATYPE_ERR_FORMAT;
  const S32 r = t->pfSerialize(v, o.ppOut, o.pnRoom, o.pnCount, t);
  return r < 0 ? r : 0;
}

S32 s_nEncode(const void* v, Out& o, const G_DATA_TYPE* t) {
  const U8* p = static_cast<const U8*>(v);
  switch (t->eDataFormat) {
    // Only the low 32 bits of the address go on the wire.
    case G_DF_VOID_POINTER: {
      uintptr_t addr;
      memcpy(&addr, p, sizeof addr);
      return o.Word((U32)addr) ? 0 : DATATYPE_ERR_ROOM;
    }
    case G_DF_STRING:
      return o.Put(p, (S32)strlen((const char*)p) + 1) ? 0 : DATATYPE_ERR_ROOM;
    // Wide strings go out as 4-byte units, and the zero unit that ends them is written too.
    case G_DF_WSTRING: {
      const U32* w = static_cast<const U32*>(v);
      do {
        if (!o.Word(*w)) return DATATYPE_ERR_ROOM;
      } while (*w++ != 0);
      return 0;
    }
    case G_DF_BUFFER: {
      const C_BUFFER* b = static_cast<const C_BUFFER*>(v);
      if (!o.Word((U32)b->nSize) || !o.Put(b->pData, b->nSize)) return DATATYPE_ERR_ROOM;
      return 0;
    }
    // A fixed array has no count on the wire; both sides derive it as nSizeofType divided by the
    // element size.
    case G_DF_FIXED_ARRAY: {
      const G_DATA_TYPE* e = s_pElement(t);
      const S32 n = t->nSizeofType / e->nSizeofType;
      for (S32 i = 0; i < n; ++i) {
        if (S32 r = s_nCallSerialize(e, p + (size_t)i * e->nSizeofType, o); r < 0) return r;
      }
      return 0;
    }
    case G_DF_DYNAMIC_ARRAY: {
      const DYNAMIC_ARRAY* a = static_cast<const DYNAMIC_ARRAY*>(v);
      const G_DATA_TYPE* e = s_pElement(t);
      // A negative nMembers is written as a count of 0 and no elements follow.
      const S32 n = a->nMembers > 0 ? a->nMembers : 0;
      if (!o.Word((U32)n)) return DATATYPE_ERR_ROOM;
      for (S32 i = 0; i < n; ++i) {
        if (S32 r = s_nCallSerialize(e, static_cast<const U8*>(a->pData) + (size_t)i * e->nSizeofType, o); r < 0) return r;
      }
      return 0;
    }
    case G_DF_NULL_TERM_PTR_ARRAY: {
      // The value holds a pointer to a null-ended slot array, and a null array is written as count
      // 0. Each element serializer receives the address of its slot, not the slot's contents.
      void* const* slots = *static_cast<void* const* const*>(v);
      S32 n = 0;
      while (slots && slots[n]) ++n;
      if (!o.Word((U32)n)) return DATATYPE_ERR_ROOM;
      for (S32 i = 0; i < n; ++i) {
        if (S32 r = s_nCallSerialize(s_pElement(t), &slots[i], o); r < 0) return r;
      }
      return 0;
    }
    case G_DF_POINTER_TO_TYPE: {
      const void* target = *static_cast<const void* const*>(v);
      if (target == nullptr) return o.Word(0) ? 0 : DATATYPE_ERR_ROOM;
      if (!o.Word(POINTER_MARKER)) return DATATYPE_ERR_ROOM;
      return s_nCallSerialize(s_pElement(t), target, o);
    }
    case G_DF_STRUCT: {
      // The version word comes first so that the decoder can pick an older descriptor before
      // reading any member.
      if (!o.Word((U32)t->nVersion)) return DATATYPE_ERR_ROOM;
      S32 offset = 0;
      for (const G_DATA_TYPE* const* m = t->DataTypes; m && *m; ++m) {
        offset = s_nMemberOffset(offset, *m);
        if (S32 r = s_nCallSerialize(*m, p + offset, o); r < 0) return r;
        offset += (*m)->nSizeofType;
      }
      return 0;
    }
    default: {
      // Scalars are copied byte for byte as they lie in memory, unlike the little-endian count and
      // marker words.
      const S32 n = s_nScalarWire(t);
      if (n < 0) return DATATYPE_ERR_FORMAT;
      return o.Put(p, n) ? 0 : DATATYPE_ERR_ROOM;
    }
  }
}

// ---------------------------------------------------------------- reading
struct In {
  // Reading mirror of Out: pIn is the start of the input, pnRoom the bytes still unread, and
  // pnCount the bytes already consumed, which is also the read offset.
  const U8* pIn;
  S32* pnRoom;
  S32* pnCount;
  // A read that runs past the input is refused whole, and the position does not move.
  bool Get(void* p, S32 n) {
    if (n < 0 || *pnRoom < n) return false;
    if (n > 0) memcpy(p, pIn + *pnCount, (size_t)n);
    *pnRoom -= n;
    *pnCount += n;
    return true;
  }
  bool Word(U32* w) {
    U8 b[4];
    if (!Get(b, 4)) return false;
    *w = (U32)b[0] | ((U32)b[1] << 8) | ((U32)b[2] << 16) | ((U32)b[3] << 24);
    return true;
  }
};

// Sizes of 0 or below, or above DATATYPE_MAX_DECODED_BLOCK, give nullptr just like a failed
// allocation. A caller that must tell the two apart checks the size itself.
void* s_pvZeroed(S64 size) {
  if (size <= 0 || size > (S64)DATATYPE_MAX_DECODED_BLOCK) return nullptr;
  void* p = H_MEMORY_pvMalloc((size_t)size);
  if (p) memset(p, 0, (size_t)size);
  return p;
}

// Decoding recurses through the descriptor's own pfDeserialize. *pp points at the place to fill,
// or is null when the callee is to allocate.
S32 s_nCallDeserialize(const G_DATA_TYPE* t, void** pp, In& in) {
  if (t == nullptr || t->pfDeserialize == nullptr) return DATATYPE_ERR_FORMAT;
  const S32 r = t->pfDeserialize(pp, in.pIn, in.pnRoom, in.pnCount, t);
  return r < 0 ? r : 0;
}

// Checks a count read from the wire against the input left and the largest
// block, before the block is allocated.
S32 s_nCheckCount(S32 count, const G_DATA_TYPE* e, S64 memory_each, const In& in) {
  // Example: 1000 elements of at least 4 wire bytes with 100 bytes left fails because 1000 > 100 /
  // 4 = 25. Elements whose minimum is 0 skip this test. The second test bounds the memory the
  // count would need.
  const S64 wire = s_nMinWire(e);
  if (wire > 0 && (S64)count > *in.pnRoom / wire) return DATATYPE_ERR_SHORT_INPUT;
  if ((S64)count * memory_each > (S64)DATATYPE_MAX_DECODED_BLOCK) return DATATYPE_ERR_TOO_LARGE;
  return 0;
}

// Length of the NUL-ended string at the reading position, or -1 when the
// input ends first.
S32 s_nStringOnWire(const In& in) {
  // The NUL search is limited to the unread bytes, so a string that runs off the end of the input
  // is reported as -1.
  if (*in.pnRoom <= 0) return -1;
  const U8* start = in.pIn + *in.pnCount;
  const void* nul = memchr(start, 0, (size_t)*in.pnRoom);
  return nul ? (S32)(static_cast<const U8*>(nul) - start) : -1;
}

// Decodes the members of a structure into *ppBlock. A string member is held
// in place: when the block is the decoder's own (bGrow), the block is first
// enlarged by the string's length plus one so that the last member's
// characters run on past the structure's own size; otherwise, and for a
// string with members after it, the characters must fit the member's room.
S32 s_nDecodeStruct(void** ppBlock, bool bGrow, In& in, const G_DATA_TYPE* t) {
  S32 offset = 0;
  for (const G_DATA_TYPE* const* m = t->DataTypes; m && *m; ++m) {
    offset = s_nMemberOffset(offset, *m);
    if ((*m)->eDataFormat == G_DF_STRING) {
      const S32 length = s_nStringOnWire(in);
      if (length < 0) return DATATYPE_ERR_SHORT_INPUT;
      const bool last = m[1] == nullptr;
      if (bGrow && last) {
        // Example: an 8-byte structure whose last string has 5 characters grows to 8 + 5 + 1 = 14
        // bytes.
        const S64 size = (S64)t->nSizeofType + length + 1;
        if (size > (S64)DATATYPE_MAX_DECODED_BLOCK) return DATATYPE_ERR_TOO_LARGE;
        // The block may move. Members are addressed by offset from *ppBlock, so the members
        // already decoded stay valid after the move.
        void* grown = H_MEMORY_pvRealloc(*ppBlock, (size_t)size);
        if (grown == nullptr) return DATATYPE_ERR_ALLOC;
        *ppBlock = grown;
        bGrow = false;  // grown once, for its last member
      } else if (length + 1 > (*m)->nSizeofType) {
        return DATATYPE_ERR_TOO_LARGE;
      }
      // This read cannot fail, because s_nStringOnWire found the NUL within the unread bytes.
      in.Get(static_cast<U8*>(*ppBlock) + offset, length + 1);
      offset += (*m)->nSizeofType;
      continue;
    }
    // Every other member is decoded in place: its deserializer receives a non-null address inside
    // the block and fills it there.
    void* member = static_cast<U8*>(*ppBlock) + offset;
    if (S32 r = s_nCallDeserialize(*m, &member, in); r < 0) return r;
    offset += (*m)->nSizeofType;
  }
  return 0;
}

// ppOwned: the value's block when the decoder allocated it (it may move).
S32 s_nDecode(void* v, In& in, const G_DATA_TYPE* t, void** ppOwned = nullptr) {
  U8* p = static_cast<U8*>(v);
  switch (t->eDataFormat) {
    case G_DF_VOID_POINTER: {
      U32 w;
      if (!in.Word(&w)) return DATATYPE_ERR_SHORT_INPUT;
      // The 32-bit wire word is widened to a full host address before it is stored.
      const uintptr_t addr = w;
      memcpy(p, &addr, sizeof addr);
      return 0;
    }
    case G_DF_EXCLUDED:
      // Excluded members have no wire bytes; their memory is zero-filled instead.
      if (t->nSizeofType > 0) memset(p, 0, (size_t)t->nSizeofType);
      return 0;
    case G_DF_BUFFER: {
      C_BUFFER* b = static_cast<C_BUFFER*>(v);
      U32 w;
      // The buffer is cleared before anything can fail, so the deallocator finds either nothing or
      // a complete allocation.
      b->pData = nullptr;
      b->nSize = 0;
      if (!in.Word(&w)) return DATATYPE_ERR_SHORT_INPUT;
      const S32 n = (S32)w;
      // Count words of 0x80000000 and above turn negative here and are refused.
      if (n < 0) return DATATYPE_ERR_TOO_LARGE;
      // The byte count is checked against the unread input before anything is allocated.
      if (n > *in.pnRoom) return DATATYPE_ERR_SHORT_INPUT;
      if (n > 0) {
        if ((U32)n > DATATYPE_MAX_DECODED_BLOCK) return DATATYPE_ERR_TOO_LARGE;
        b->pData = static_cast<U8*>(s_pvZeroed(n));
        if (b->pData == nullptr) return DATATYPE_ERR_ALLOC;
        b->nSize = n;
        in.Get(b->pData, n);
      }
      return 0;
    }
    case G_DF_FIXED_ARRAY: {
      const G_DATA_TYPE* e = s_pElement(t);
      const S32 n = t->nSizeofType / e->nSizeofType;
      for (S32 i = 0; i < n; ++i) {
        void* slot = p + (size_t)i * e->nSizeofType;
        if (S32 r = s_nCallDeserialize(e, &slot, in); r < 0) return r;
      }
      return 0;
    }
    case G_DF_DYNAMIC_ARRAY: {
      DYNAMIC_ARRAY* a = static_cast<DYNAMIC_ARRAY*>(v);
      const G_DATA_TYPE* e = s_pElement(t);
      U32 w;
      // Cleared first for the same reason as the buffer. A count of 0 or below allocates nothing
      // and is stored as read.
      a->nMembers = 0;
      a->pData = nullptr;
      if (!in.Word(&w)) return DATATYPE_ERR_SHORT_INPUT;
      const S32 n = (S32)w;
      if (n <= 0) {
        a->nMembers = n;
        return 0;
      }
      if (S32 r = s_nCheckCount(n, e, e->nSizeofType, in); r < 0) return r;
      a->pData = s_pvZeroed((S64)n * e->nSizeofType);
      if (a->pData == nullptr) return DATATYPE_ERR_ALLOC;
      // nMembers is set before the elements are read, so that on a failure the deallocator
      // releases the elements already decoded.
      a->nMembers = n;
      for (S32 i = 0; i < n; ++i) {
        void* slot = static_cast<U8*>(a->pData) + (size_t)i * e->nSizeofType;
        if (S32 r = s_nCallDeserialize(e, &slot, in); r < 0) return r;
      }
      return 0;
    }
    case G_DF_NULL_TERM_PTR_ARRAY: {
      void*** out = static_cast<void***>(v);
      U32 w;
      *out = nullptr;
      if (!in.Word(&w)) return DATATYPE_ERR_SHORT_INPUT;
      const S32 n = (S32)w;
      if (n <= 0) return 0;
      if (S32 r = s_nCheckCount(n, s_pElement(t), sizeof(void*), in); r < 0) return r;
      // One slot more than the count is allocated. The zeroed extra slot ends the list, and each
      // element is decoded into the address of its slot.
      void** slots = static_cast<void**>(s_pvZeroed((S64)(n + 1) * (S64)sizeof(void*)));
      if (slots == nullptr) return DATATYPE_ERR_ALLOC;
      *out = slots;
      for (S32 i = 0; i < n; ++i) {
        void* slot = &slots[i];
        if (S32 r = s_nCallDeserialize(s_pElement(t), &slot, in); r < 0) return r;
      }
      return 0;
    }
    case G_DF_POINTER_TO_TYPE: {
      void** slot = static_cast<void**>(v);
      U32 w;
      *slot = nullptr;
      if (!in.Word(&w)) return DATATYPE_ERR_SHORT_INPUT;
      // A zero word is a null pointer. Otherwise a null target makes the element's deserializer
      // allocate the pointed-to value.
      if (w == 0) return 0;
      void* target = nullptr;
      if (S32 r = s_nCallDeserialize(s_pElement(t), &target, in); r < 0) return r;
      *slot = target;
      return 0;
    }
    case G_DF_STRUCT: {
      U32 w;
      if (!in.Word(&w)) return DATATYPE_ERR_SHORT_INPUT;
      if ((S32)w == t->nVersion) {
        void* block = v;
        // When the version matches, the value is decoded into v. Only when the decoder owns v
        // (ppOwned) may a trailing string grow and move it.
        return s_nDecodeStruct(ppOwned ? ppOwned : &block, ppOwned != nullptr, in, t);
      }
      const G_DATA_TYPE* older = t->pPreviousVersionType;
      // Walks the chain of older descriptors, at most 64 steps, looking for the version read from
      // the wire. No match, or a match without a converter, gives DATATYPE_ERR_VERSION.
      for (int guard = 0; older && older->nVersion != (S32)w && guard < 64; ++guard) older = older->pPreviousVersionType;
      if (older == nullptr || older->nVersion != (S32)w || older->pfVersionConvert == nullptr) return DATATYPE_ERR_VERSION;
      // The old layout is decoded into a temporary zeroed block, which may grow for a trailing
      // string. pfVersionConvert then builds the current value in v, and the temporary block is
      // freed whether or not that succeeds.
      void* block = s_pvZeroed(older->nSizeofType);
      if (block == nullptr) return DATATYPE_ERR_ALLOC;
      S32 r = s_nDecodeStruct(&block, true, in, older);
      if (r >= 0) r = older->pfVersionConvert(v, block, t, older);
      H_MEMORY_vFree(block);
      return r < 0 ? r : 0;
    }
    default: {
      const S32 n = s_nScalarWire(t);
      if (n < 0) return DATATYPE_ERR_FORMAT;
      return in.Get(p, n) ? 0 : DATATYPE_ERR_SHORT_INPUT;
    }
  }
}

// Strings decode into exactly their own size when the decoder allocates.
S32 s_nDecodeString(void** ppValue, In& in, const G_DATA_TYPE* t) {
  const bool wide = t->eDataFormat == G_DF_WSTRING;
  const S32 unit = wide ? 4 : 1;
  const U8* start = in.pIn + *in.pnCount;
  S32 chars = -1;
  // Scans the unread bytes in units of 1 or 4 bytes for the first zero unit; chars is its index
  // counted in units.
  for (S32 i = 0; i + unit <= *in.pnRoom; i += unit) {
    U32 c = start[i];
    if (wide) c |= (U32)start[i + 1] << 8 | (U32)start[i + 2] << 16 | (U32)start[i + 3] << 24;
    if (c == 0) {
      chars = i / unit;
      break;
    }
  }
  if (chars < 0) return DATATYPE_ERR_SHORT_INPUT;
  // Example: the wide string "hi" has 2 characters, giving (2 + 1) × 4 = 12 bytes. That count is
  // also the result, the bytes consumed.
  const S32 bytes = (chars + 1) * unit;
  if (*ppValue == nullptr) {
    *ppValue = s_pvZeroed(bytes);
    // s_pvZeroed returns null both for an over-large size and for a failed allocation, so the size
    // is checked again here to choose the error code.
    if (*ppValue == nullptr) return bytes > (S32)DATATYPE_MAX_DECODED_BLOCK ? DATATYPE_ERR_TOO_LARGE : DATATYPE_ERR_ALLOC;
  }
  in.Get(*ppValue, bytes);
  return bytes;
}

S32 s_nCheckAligned(const void* v, const G_DATA_TYPE* t) {
  // A negative alignment is an error from the descriptor and is returned unchanged. An address
  // check is made only for alignments above 1.
  const S32 a = t->pfAlignment ? t->pfAlignment(ALIGN_MEMORY, t) : 1;
  if (a < 0) return a;
  if (a > 1 && (uintptr_t)v % (uintptr_t)a != 0) return DATATYPE_ERR_ALIGN;
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- standard operations
S32 DATATYPE_nStandardSerializedLength(const void* v, const G_DATA_TYPE* t) {
  if (t == nullptr || v == nullptr) return DATATYPE_ERR_FORMAT;
  const U8* p = static_cast<const U8*>(v);
  S64 n = 0;
  // Each part is sized by its own descriptor's pfLength. The running total is kept in 64 bits so
  // that the INT32_MAX check sees the sum before it overflows.
  auto add = [&n](const G_DATA_TYPE* e, const void* value) -> S32 {
    if (e == nullptr || e->pfLength == nullptr) return DATATYPE_ERR_FORMAT;
    const S32 r = e->pfLength(value, e);
    if (r < 0) return r;
    n += r;
    return n > INT32_MAX ? DATATYPE_ERR_TOO_LARGE : 0;
  };
  switch (t->eDataFormat) {
    case G_DF_STRING: n = (S64)strlen((const char*)p) + 1; break;
    case G_DF_WSTRING: {
      const U32* w = static_cast<const U32*>(v);
      while (*w++ != 0) n += 4;
      n += 4;
      break;
    }
    case G_DF_BUFFER: {
      const C_BUFFER* b = static_cast<const C_BUFFER*>(v);
      if (b->nSize < 0) return DATATYPE_ERR_FORMAT;
      n = 4 + (S64)b->nSize;
      break;
    }
    case G_DF_FIXED_ARRAY: {
      const G_DATA_TYPE* e = s_pElement(t);
      if (e == nullptr || e->nSizeofType <= 0) return DATATYPE_ERR_FORMAT;
      for (S32 i = 0; i < t->nSizeofType / e->nSizeofType; ++i) {
        if (S32 r = add(e, p + (size_t)i * e->nSizeofType); r < 0) return r;
      }
      break;
    }
    case G_DF_DYNAMIC_ARRAY: {
      const DYNAMIC_ARRAY* a = static_cast<const DYNAMIC_ARRAY*>(v);
      const G_DATA_TYPE* e = s_pElement(t);
      if (e == nullptr) return DATATYPE_ERR_FORMAT;
      // The 4 bytes are the count word. A negative nMembers adds no elements, matching the
      // encoder, which writes count 0.
      n = 4;
      for (S32 i = 0; i < a->nMembers; ++i) {
        if (S32 r = add(e, static_cast<const U8*>(a->pData) + (size_t)i * e->nSizeofType); r < 0) return r;
      }
      break;
    }
    case G_DF_NULL_TERM_PTR_ARRAY: {
      void* const* slots = *static_cast<void* const* const*>(v);
      n = 4;
      for (S32 i = 0; slots && slots[i]; ++i) {
        if (S32 r = add(s_pElement(t), &slots[i]); r < 0) return r;
      }
      break;
    }
    case G_DF_POINTER_TO_TYPE: {
      const void* target = *static_cast<const void* const*>(v);
      // The 4 bytes are the null or marker word; a target adds its own length only when it is
      // present.
      n = 4;
      if (target != nullptr) {
        if (S32 r = add(s_pElement(t), target); r < 0) return r;
      }
      break;
    }
    case G_DF_STRUCT: {
      n = 4;
      S32 offset = 0;
      for (const G_DATA_TYPE* const* m = t->DataTypes; m && *m; ++m) {
        offset = s_nMemberOffset(offset, *m);
        if (S32 r = add(*m, p + offset); r < 0) return r;
        offset += (*m)->nSizeofType;
      }
      break;
    }
    default:
      n = s_nScalarWire(t);
      if (n < 0) return DATATYPE_ERR_FORMAT;
  }
  return n > INT32_MAX ? DATATYPE_ERR_TOO_LARGE : (S32)n;
}

// With *ppOut null, a block of exactly the value's length is allocated and room and count are
// reset. Otherwise bytes are appended at *pnCount within *pnRoom. The length comes first from
// pfLength and is checked against the room before any byte is written.
S32 DATATYPE_nStandardSerializer(const void* v, U8** ppOut, S32* pnRoom, S32* pnCount, const G_DATA_TYPE* t) {
  if (t == nullptr || v == nullptr || ppOut == nullptr || pnRoom == nullptr || pnCount == nullptr) {
    return DATATYPE_ERR_FORMAT;
  }
  if (S32 r = s_nCheckAligned(v, t); r < 0) return r;
  const S32 length = t->pfLength(v, t);
  if (length < 0) return length;
  bool allocated = false;
  if (*ppOut == nullptr) {
    if ((U32)length > DATATYPE_MAX_DECODED_BLOCK) return DATATYPE_ERR_ALLOC;
    *ppOut = static_cast<U8*>(H_MEMORY_pvMalloc(length > 0 ? (size_t)length : 1));
    if (*ppOut == nullptr) return DATATYPE_ERR_ALLOC;
    *pnRoom = length;
    *pnCount = 0;
    allocated = true;
  }
  if (*pnRoom < length) return DATATYPE_ERR_ROOM;
  const S32 before = *pnCount;
  Out o{ppOut, pnRoom, pnCount};
  S32 r = s_nEncode(v, o, t);
  // Bytes written must equal pfLength's result, so a descriptor whose pfLength and pfSerialize
  // disagree fails with DATATYPE_ERR_LENGTH.
  if (r >= 0 && *pnCount - before != length) r = DATATYPE_ERR_LENGTH;
  if (r < 0) {
    // Only a buffer allocated here is freed. A caller's own buffer keeps whatever was already
    // written.
    if (allocated) {
      H_MEMORY_vFree(*ppOut);
      *ppOut = nullptr;
    }
    return r;
  }
  return length;
}

S32 DATATYPE_nStandardDeserializer(void** ppValue, const U8* pIn, S32* pnRoom, S32* pnCount, const G_DATA_TYPE* t) {
  // pIn may be null only when there are no bytes to read.
  if (t == nullptr || ppValue == nullptr || pnRoom == nullptr || pnCount == nullptr || (pIn == nullptr && *pnRoom > 0)) {
    return DATATYPE_ERR_FORMAT;
  }
  if (*pnRoom < 0) return DATATYPE_ERR_SHORT_INPUT;
  In in{pIn, pnRoom, pnCount};
  if (*ppValue != nullptr) {
    if (S32 r = s_nCheckAligned(*ppValue, t); r < 0) return r;
  }
  // Strings are handled before any block is allocated, because their size is known only once the
  // NUL is found on the wire.
  if (t->eDataFormat == G_DF_STRING || t->eDataFormat == G_DF_WSTRING) return s_nDecodeString(ppValue, in, t);
  // A format that is neither scalar nor numbered from G_DF_BUFFER to G_DF_STRUCT is refused. This
  // relies on the order of the format enumeration.
  if (s_nScalarWire(t) < 0 && (t->eDataFormat < G_DF_BUFFER || t->eDataFormat > G_DF_STRUCT)) return DATATYPE_ERR_FORMAT;
  bool allocated = false;
  if (*ppValue == nullptr) {
    *ppValue = s_pvZeroed(t->nSizeofType > 0 ? t->nSizeofType : 1);
    if (*ppValue == nullptr) return DATATYPE_ERR_ALLOC;
    allocated = true;
  }
  const S32 before = *pnCount;
  // Passing ppValue lets structure decoding grow the block and store the moved address back in the
  // caller's pointer.
  const S32 r = s_nDecode(*ppValue, in, t, allocated ? ppValue : nullptr);
  if (r < 0) {
    if (allocated) {
      // On failure the descriptor's deallocator releases whatever the partly decoded members hold;
      // TRUE makes it free the block as well.
      t->pfDeallocate(*ppValue, TRUE, t);
      *ppValue = nullptr;
    }
    return r;
  }
  return *pnCount - before;
}

// bAllocated says whether v's own block is to be freed. Members and array elements live inside
// their container and are released with FALSE, while a pointer's target is released with TRUE.
S32 DATATYPE_nStandardDeallocator(void* v, BOOLEAN bAllocated, const G_DATA_TYPE* t) {
  if (t == nullptr) return DATATYPE_ERR_FORMAT;
  if (v == nullptr) return 0;
  if (S32 r = s_nCheckAligned(v, t); r < 0) return r;
  U8* p = static_cast<U8*>(v);
  auto release = [](const G_DATA_TYPE* e, void* value, BOOLEAN allocated) {
    if (e && e->pfDeallocate) e->pfDeallocate(value, allocated, e);
  };
  switch (t->eDataFormat) {
    case G_DF_FIXED_ARRAY: {
      const G_DATA_TYPE* e = s_pElement(t);
      for (S32 i = 0; e && e->nSizeofType > 0 && i < t->nSizeofType / e->nSizeofType; ++i) {
        release(e, p + (size_t)i * e->nSizeofType, FALSE);
      }
      break;
    }
    case G_DF_DYNAMIC_ARRAY: {
      DYNAMIC_ARRAY* a = static_cast<DYNAMIC_ARRAY*>(v);
      const G_DATA_TYPE* e = s_pElement(t);
      for (S32 i = 0; a->pData && i < a->nMembers; ++i) {
        release(e, static_cast<U8*>(a->pData) + (size_t)i * e->nSizeofType, FALSE);
      }
      // The element array is freed only after each element has released what it holds.
      H_MEMORY_vFree(a->pData);
      a->pData = nullptr;
      break;
    }
    case G_DF_NULL_TERM_PTR_ARRAY: {
      void** slots = *static_cast<void***>(v);
      // Each element receives the address of its slot, matching how slots were filled when
      // decoding.
      for (S32 i = 0; slots && slots[i]; ++i) release(s_pElement(t), &slots[i], FALSE);
      H_MEMORY_vFree(slots);
      *static_cast<void***>(v) = nullptr;
      break;
    }
    case G_DF_POINTER_TO_TYPE: {
      void** slot = static_cast<void**>(v);
      if (*slot) release(s_pElement(t), *slot, TRUE);
      *slot = nullptr;
      break;
    }
    case G_DF_STRUCT: {
      S32 offset = 0;
      for (const G_DATA_TYPE* const* m = t->DataTypes; m && *m; ++m) {
        offset = s_nMemberOffset(offset, *m);
        release(*m, p + offset, FALSE);
        offset += (*m)->nSizeofType;
      }
      break;
    }
    case G_DF_BUFFER: {
      C_BUFFER* b = static_cast<C_BUFFER*>(v);
      H_MEMORY_vFree(b->pData);
      b->pData = nullptr;
      break;
    }
    default:
      break;
  }
  // The block itself is freed only after every member and element has released what it holds.
  if (bAllocated) H_MEMORY_vFree(v);
  return 0;
}

S32 DATATYPE_nStandardAlignment(ALIGN_TYPE eAlign, const G_DATA_TYPE* t) {
  if (t == nullptr) return DATATYPE_ERR_FORMAT;
  const S32 limit = eAlign == ALIGN_STRUCT ? MEMBER_LIMIT : MEMORY_LIMIT;
  switch (t->eDataFormat) {
    case G_DF_UNSIGNED64: case G_DF_SIGNED64: case G_DF_DOUBLE: return limit;
    // An enumeration's size is clamped to between 1 and the limit. A 2-byte enumeration gives 2,
    // while a 16-byte one gives 8 in a structure and 4 for an address.
    case G_DF_ENUM: return std::max(1, std::min(t->nSizeofType, limit));
    case G_DF_BOOLEAN: case G_DF_UNSIGNED8: case G_DF_SIGNED8: return 1;
    case G_DF_UNSIGNED16: case G_DF_SIGNED16: return 2;
    case G_DF_OPAQUE: case G_DF_EXCLUDED: return std::max(1, std::min(t->nAlignment, limit));
    case G_DF_UNSIGNED32: case G_DF_SIGNED32: case G_DF_FLOAT: case G_DF_STRING: case G_DF_WSTRING: return 4;
    // Members that hold a pointer sit where this machine puts pointers.
    case G_DF_VOID_POINTER: case G_DF_BUFFER: case G_DF_DYNAMIC_ARRAY: case G_DF_NULL_TERM_PTR_ARRAY:
    case G_DF_POINTER_TO_TYPE:
      // Pointer-holding formats other than a void pointer and a buffer must have an element
      // descriptor.
      if (t->eDataFormat != G_DF_VOID_POINTER && t->eDataFormat != G_DF_BUFFER && s_pElement(t) == nullptr) {
        return DATATYPE_ERR_FORMAT;
      }
      // Inside a structure these formats align as the host aligns pointers, e.g. 8 on a 64-bit
      // host; the address check is capped at MEMORY_LIMIT.
      return eAlign == ALIGN_STRUCT ? (S32)alignof(void*) : std::min((S32)alignof(void*), MEMORY_LIMIT);
    case G_DF_FIXED_ARRAY: {
      const G_DATA_TYPE* e = s_pElement(t);
      if (e == nullptr || e->pfAlignment == nullptr) return DATATYPE_ERR_FORMAT;
      // A fixed array aligns as its element does.
      return e->pfAlignment(eAlign, e);
    }
    case G_DF_STRUCT: {
      // A structure aligns to its largest member's alignment, and to 1 when it has no members. Any
      // member error is returned instead.
      S32 a = 1;
      for (const G_DATA_TYPE* const* m = t->DataTypes; m && *m; ++m) {
        const S32 r = (*m)->pfAlignment ? (*m)->pfAlignment(eAlign, *m) : DATATYPE_ERR_FORMAT;
        if (r < 0) return r;
        a = std::max(a, r);
      }
      return a;
    }
    default:
      return DATATYPE_ERR_FORMAT;
  }
}

// The standard XML writer and reader do no work and always return their error codes.
S32 DATATYPE_nStandardXmlWriter(const void*, char*, S32, const G_DATA_TYPE*) { return DATATYPE_ERR_XML_WRITE; }
S32 DATATYPE_nStandardXmlReader(void*, const char*, S32, const G_DATA_TYPE*) { return DATATYPE_ERR_XML_READ; }

// ---------------------------------------------------------------- units
namespace {
// A value in a unit, times dConversionRatio plus dConversionOffset, gives the value in the base
// unit of that unit's dimension.
struct DATA_UNIT_CONVERSION_INFO {
  F64 dConversionRatio;
  F64 dConversionOffset;
};
// Indexed by G_DATA_UNIT; a conversion is allowed only between units whose entries here are equal.
const G_DATA_DIMENSION s_DataDimensionTable[G_DU_COUNT] = {
    G_DD_SCALAR, G_DD_DISTANCE_DEPTH_ALTITUDE, G_DD_DISTANCE_DEPTH_ALTITUDE, G_DD_DISTANCE_DEPTH_ALTITUDE,
    G_DD_DISTANCE_DEPTH_ALTITUDE, G_DD_DISTANCE_DEPTH_ALTITUDE, G_DD_DISTANCE_DEPTH_ALTITUDE,
    G_DD_DISTANCE_DEPTH_ALTITUDE, G_DD_SPEED, G_DD_SPEED, G_DD_SPEED, G_DD_SPEED, G_DD_TIME, G_DD_TIME,
    G_DD_TIME, G_DD_TIME, G_DD_PRESSURE, G_DD_PRESSURE, G_DD_PRESSURE, G_DD_PRESSURE, G_DD_VOLUME,
    G_DD_VOLUME, G_DD_VOLUME, G_DD_VOLUME, G_DD_POTENTIAL, G_DD_CURRENT, G_DD_CURRENT, G_DD_TEMPERATURE,
    G_DD_TEMPERATURE, G_DD_HEADING, G_DD_RATEOFTURN, G_DD_LATITUDE, G_DD_LONGITUDE};
// Single-precision constants, as the tables hold them.
const DATA_UNIT_CONVERSION_INFO s_DataConversionTable[G_DU_COUNT] = {
    {1.0f, 0}, {1.0f, 0}, {1609.347f, 0}, {1852.0f, 0}, {1000.0f, 0}, {0.0254f, 0}, {0.3048f, 0},
    {1.8288037f, 0}, {1.0f, 0}, {0.5144456f, 0}, {0.44704f, 0}, {0.2777778f, 0}, {1.0f, 0}, {60.0f, 0},
    {3600.0f, 0}, {86400.0f, 0}, {1.0f, 0}, {1.0f, 0}, {33.8639f, 0}, {1.33322f, 0}, {1.0f, 0}, {0.001f, 0},
    {0.0037854118f, 0}, {0.004546092f, 0}, {1.0f, 0}, {1.0f, 0}, {0.001f, 0}, {1.0f, 0},
    {0.5555556f, -17.777779f}, {1.0f, 0}, {1.0f, 0}, {1.0f, 0}, {1.0f, 0}};
// Also guards the table indexing in DATATYPE_dConvertUnitToUnit.
bool s_bUnitValid(G_DATA_UNIT u) { return (S32)u >= 0 && (S32)u < G_DU_COUNT; }
}  // namespace

// Converts to the base unit, then out of it: (v × ratioFrom + offsetFrom − offsetTo) / ratioTo.
// Example: 2 from a unit with ratio 1000 into one with ratio 1 gives 2000. Out-of-range or
// mismatched units log and return 0.0.
F64 DATATYPE_dConvertUnitToUnit(F64 dValue, G_DATA_UNIT eFrom, G_DATA_UNIT eTo) {
  if (!s_bUnitValid(eFrom) || !s_bUnitValid(eTo) || s_DataDimensionTable[eFrom] != s_DataDimensionTable[eTo]) {
    log_me("DATATYPE_dConvertDataToUnit: Incompatible unit conversion - returning 0.0");
    return 0.0;
  }
  const DATA_UNIT_CONVERSION_INFO& f = s_DataConversionTable[eFrom];
  const DATA_UNIT_CONVERSION_INFO& t = s_DataConversionTable[eTo];
  return (dValue * f.dConversionRatio + f.dConversionOffset - t.dConversionOffset) / t.dConversionRatio;
}

// Uses the descriptor's own unit, and G_DU_NONE when the descriptor is null.
F64 DATATYPE_dConvertDataToUnit(F64 dValue, const G_DATA_TYPE* pType, G_DATA_UNIT eUnit) {
  return DATATYPE_dConvertUnitToUnit(dValue, pType ? pType->eDataUnit : G_DU_NONE, eUnit);
}

F64 DATATYPE_dConvertUnitToData(F64 dValue, G_DATA_UNIT eUnit, const G_DATA_TYPE* pType) {
  return DATATYPE_dConvertUnitToUnit(dValue, eUnit, pType ? pType->eDataUnit : G_DU_NONE);
}

// Descriptors are compatible when they are the same object or have the same shape. Containers
// compare their elements recursively, and structures compare member by member. For any other
// format, equal formats are enough; units are not compared.
BOOLEAN DATATYPE_bCompatibleTypes(const G_DATA_TYPE* a, const G_DATA_TYPE* b) {
  if (a == b) return TRUE;
  if (a == nullptr || b == nullptr || a->eDataFormat != b->eDataFormat) return FALSE;
  if (a->eDataFormat < G_DF_UNSIGNED64 || a->eDataFormat > G_DF_STRUCT) return FALSE;
  switch (a->eDataFormat) {
    case G_DF_ENUM: case G_DF_OPAQUE: case G_DF_EXCLUDED: return a->nSizeofType == b->nSizeofType;
    case G_DF_FIXED_ARRAY: case G_DF_DYNAMIC_ARRAY: case G_DF_NULL_TERM_PTR_ARRAY: case G_DF_POINTER_TO_TYPE:
      return DATATYPE_bCompatibleTypes(s_pElement(a), s_pElement(b));
    case G_DF_STRUCT: {
      const G_DATA_TYPE* const* m = a->DataTypes;
      const G_DATA_TYPE* const* n = b->DataTypes;
      for (; m && n && *m && *n; ++m, ++n) {
        if (!DATATYPE_bCompatibleTypes(*m, *n)) return FALSE;
      }
      // Both member lists must end together, so structures with different member counts are not
      // compatible.
      return (m == nullptr || *m == nullptr) && (n == nullptr || *n == nullptr);
    }
    default: return TRUE;
  }
}

// ---------------------------------------------------------------- descriptors
#define DT_SCALAR(name, format, unit, size) \
  const G_DATA_TYPE name = G_DATA_TYPE_STANDARD(#name, format, unit, 0, size, 0, nullptr)
// Builds a one-entry, null-ended element list for a container or pointer-to-type descriptor.
#define DT_ELEMENT(name, format, size, element)                                          \
  static const G_DATA_TYPE* const name##_elements[] = {&element, nullptr};              \
  const G_DATA_TYPE name = G_DATA_TYPE_STANDARD(#name, format, G_DU_NONE, 0, size, 0, name##_elements)
// Structure descriptors made this way have version 1 and a null-ended member list.
#define DT_STRUCTURE(name, size, ...)                                                   \
  static const G_DATA_TYPE* const name##_members[] = {__VA_ARGS__, nullptr};           \
  const G_DATA_TYPE name = G_DATA_TYPE_STANDARD(#name, G_DF_STRUCT, G_DU_NONE, 1, size, 0, name##_members)

const G_DATA_TYPE DT_DEFAULT = G_DATA_TYPE_STANDARD("DT_DEFAULT", G_DF_UNDEFINED, G_DU_NONE, 0, 0, 0, nullptr);
DT_SCALAR(DT_UNSIGNED64, G_DF_UNSIGNED64, G_DU_NONE, 8);
DT_SCALAR(DT_UNSIGNED32, G_DF_UNSIGNED32, G_DU_NONE, 4);
DT_SCALAR(DT_UNSIGNED16, G_DF_UNSIGNED16, G_DU_NONE, 2);
DT_SCALAR(DT_UNSIGNED8, G_DF_UNSIGNED8, G_DU_NONE, 1);
DT_SCALAR(DT_SIGNED64, G_DF_SIGNED64, G_DU_NONE, 8);
DT_SCALAR(DT_SIGNED32, G_DF_SIGNED32, G_DU_NONE, 4);
DT_SCALAR(DT_SIGNED16, G_DF_SIGNED16, G_DU_NONE, 2);
DT_SCALAR(DT_SIGNED8, G_DF_SIGNED8, G_DU_NONE, 1);
DT_SCALAR(DT_DOUBLE, G_DF_DOUBLE, G_DU_NONE, 8);
DT_SCALAR(DT_FLOAT, G_DF_FLOAT, G_DU_NONE, 4);
// Sized in memory as a host pointer, though only 4 bytes travel on the wire.
DT_SCALAR(DT_POINTER, G_DF_VOID_POINTER, G_DU_NONE, (S32)sizeof(void*));
DT_SCALAR(DT_BOOLEAN, G_DF_BOOLEAN, G_DU_NONE, 1);
// As a structure member its room is nSizeofType, so a string that is not the last member of a
// decoder-owned block holds at most 3 characters plus the NUL.
DT_SCALAR(DT_STRING, G_DF_STRING, G_DU_NONE, 4);
DT_SCALAR(DT_WSTRING, G_DF_WSTRING, G_DU_NONE, 8);
DT_SCALAR(DT_BUFFER, G_DF_BUFFER, G_DU_NONE, (S32)sizeof(C_BUFFER));
// Each of these holds a pointer to one value of the named scalar. A null pointer goes on the wire
// as a single 0 word.
DT_ELEMENT(DT_PTR_TO_UNSIGNED64, G_DF_POINTER_TO_TYPE, (S32)sizeof(void*), DT_UNSIGNED64);
DT_ELEMENT(DT_PTR_TO_UNSIGNED32, G_DF_POINTER_TO_TYPE, (S32)sizeof(void*), DT_UNSIGNED32);
DT_ELEMENT(DT_PTR_TO_UNSIGNED16, G_DF_POINTER_TO_TYPE, (S32)sizeof(void*), DT_UNSIGNED16);
DT_ELEMENT(DT_PTR_TO_UNSIGNED8, G_DF_POINTER_TO_TYPE, (S32)sizeof(void*), DT_UNSIGNED8);
DT_ELEMENT(DT_PTR_TO_SIGNED64, G_DF_POINTER_TO_TYPE, (S32)sizeof(void*), DT_SIGNED64);
DT_ELEMENT(DT_PTR_TO_SIGNED32, G_DF_POINTER_TO_TYPE, (S32)sizeof(void*), DT_SIGNED32);
DT_ELEMENT(DT_PTR_TO_SIGNED16, G_DF_POINTER_TO_TYPE, (S32)sizeof(void*), DT_SIGNED16);
DT_ELEMENT(DT_PTR_TO_SIGNED8, G_DF_POINTER_TO_TYPE, (S32)sizeof(void*), DT_SIGNED8);
DT_ELEMENT(DT_PTR_TO_DOUBLE, G_DF_POINTER_TO_TYPE, (S32)sizeof(void*), DT_DOUBLE);
DT_ELEMENT(DT_PTR_TO_FLOAT, G_DF_POINTER_TO_TYPE, (S32)sizeof(void*), DT_FLOAT);
DT_ELEMENT(DT_PTR_TO_POINTER, G_DF_POINTER_TO_TYPE, (S32)sizeof(void*), DT_POINTER);
DT_ELEMENT(DT_PTR_TO_BOOLEAN, G_DF_POINTER_TO_TYPE, (S32)sizeof(void*), DT_BOOLEAN);
DT_ELEMENT(DT_PTR_TO_STRING, G_DF_POINTER_TO_TYPE, (S32)sizeof(void*), DT_STRING);
DT_ELEMENT(DT_PTR_TO_WSTRING, G_DF_POINTER_TO_TYPE, (S32)sizeof(void*), DT_WSTRING);
DT_ELEMENT(DT_PTR_TO_BUFFER, G_DF_POINTER_TO_TYPE, (S32)sizeof(void*), DT_BUFFER);
// Float values that carry a unit, which the DATATYPE_dConvert* functions read from eDataUnit.
DT_SCALAR(DT_DISTANCE, G_DF_FLOAT, G_DU_METERS, 4);
DT_SCALAR(DT_DEPTH, G_DF_FLOAT, G_DU_METERS, 4);
DT_SCALAR(DT_ALTITUDE, G_DF_FLOAT, G_DU_METERS, 4);
DT_SCALAR(DT_SPEED, G_DF_FLOAT, G_DU_MPS, 4);
DT_SCALAR(DT_TIME, G_DF_FLOAT, G_DU_SECONDS, 4);
DT_SCALAR(DT_PRESSURE, G_DF_FLOAT, G_DU_HECTOPASCALS, 4);
DT_SCALAR(DT_VOLUME, G_DF_FLOAT, G_DU_M3, 4);
DT_SCALAR(DT_POTENTIAL, G_DF_FLOAT, G_DU_VOLTS, 4);
DT_SCALAR(DT_CURRENT, G_DF_FLOAT, G_DU_AMPERES, 4);
DT_SCALAR(DT_TEMPERATURE, G_DF_FLOAT, G_DU_CELSIUS, 4);
DT_SCALAR(DT_HEADING, G_DF_FLOAT, G_DU_DEG_TRUE, 4);
DT_SCALAR(DT_MAGVAR, G_DF_FLOAT, G_DU_DEG_TRUE, 4);
DT_SCALAR(DT_RATEOFTURN, G_DF_FLOAT, G_DU_DEG_PER_MINUTE, 4);
DT_SCALAR(DT_LATITUDE, G_DF_FLOAT, G_DU_DEG_LATITUDE, 4);
DT_SCALAR(DT_LONGITUDE, G_DF_FLOAT, G_DU_DEG_LONGITUDE, 4);
DT_SCALAR(DT_DATETIME, G_DF_UNSIGNED32, G_DU_SECONDS, 4);


// Member offsets 0 and 4, then the 64-bit member aligned to 8 at offset 8, give 16 bytes.
DT_STRUCTURE(DT_GMSG_STATUS, 16, &DT_UNSIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED64);
DT_STRUCTURE(DT_GSOCKET_ADDRESS, 16, &DT_UNSIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED32, &DT_UNSIGNED32);
// The nested socket address aligns to 4, so it starts at offset 4 and ends at 20.
DT_STRUCTURE(DT_GMSG_ADDRESS, 20, &DT_UNSIGNED32, &DT_GSOCKET_ADDRESS);
// The message descriptors take their sizes from the C structures. Each key name is held through a
// pointer to a string.
DT_STRUCTURE(D_GMSG_DATABASE_FETCH, (S32)sizeof(GMSG_DATABASE_FETCH), &DT_PTR_TO_STRING);
DT_STRUCTURE(D_GMSG_DATABASE_REGISTER, (S32)sizeof(GMSG_DATABASE_REGISTER), &DT_PTR_TO_STRING, &DT_UNSIGNED32);
DT_STRUCTURE(D_GMSG_DATABASE_UNREGISTER, (S32)sizeof(GMSG_DATABASE_UNREGISTER), &DT_PTR_TO_STRING);
DT_STRUCTURE(D_GMSG_DATABASE_UPDATE, (S32)sizeof(GMSG_DATABASE_UPDATE), &DT_PTR_TO_STRING, &DT_BUFFER);
DT_STRUCTURE(D_GMSG_DATABASE_NEW_DATA, (S32)sizeof(GMSG_DATABASE_NEW_DATA), &DT_PTR_TO_STRING, &DT_UNSIGNED32, &DT_BUFFER);
// A growable byte array: a count word, then one byte per member.
DT_ELEMENT(DT_ARRAY_U8, G_DF_DYNAMIC_ARRAY, (S32)sizeof(DYNAMIC_ARRAY), DT_UNSIGNED8);
DT_SCALAR(DT_CMD_ID, G_DF_ENUM, G_DU_NONE, 4);
DT_SCALAR(DT_DATASTR, G_DF_STRING, G_DU_NONE, 4);
