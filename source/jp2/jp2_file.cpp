// The JP2 file format's boxes.
#include "source/jp2/jp2_file.h"

#include <string.h>

#include "source/jp2/jp2_decomp.h"
#include "source/jp2/jp2_icc.h"

namespace {

// Box types and brands, each compared with a big-endian 32-bit word read at a box's type field or
// in the file type box's brand list.
constexpr U32 BOX_JP2H = 0x6A703268, BOX_IHDR = 0x69686472, BOX_FTYP = 0x66747970, BOX_JP2C = 0x6A703263,
              BOX_COLR = 0x636F6C72, BOX_PCLR = 0x70636C72, BOX_CMAP = 0x636D6170, BOX_CDEF = 0x63646566,
              BOX_RES = 0x72657320, BOX_RESC = 0x72657363, BOX_RESD = 0x72657364, BOX_XML = 0x786D6C20,
              BOX_JP2I = 0x6A703269, BOX_UINF = 0x75696E66, BOX_UUID = 0x75756964, BRAND_JP2 = 0x6A703220,
              BRAND_JPX = 0x6A707820;
// Codes local to this file: ERR_COLOUR when a colour box is too short to carry a profile, ERR_RES
// for a resolution child that is not 18 bytes of capture or display data.
constexpr int ERR_COLOUR = -14, ERR_RES = -999;

// Reads the header of the box at pos: its length (0: to the end of the
// source) and type, and where its data starts. False when unreadable (with
// *err set when the cache had no memory for it) or when an extended length
// does not fit 32 bits.
bool BoxHeader(JP2_Cache* c, U32 pos, U32* len, U32* type, U32* data, int* err) {
  // Only a no-memory failure reaches *err, so a caller can tell a walk that ended because memory
  // ran out from one that ended because the data ended or was malformed.
  auto read = [&](U32 at, U32* v) {
    const int e = JP2_Cache_Read_ULong(c, at, v);
    if (e == JP2_ERR_NO_MEMORY) *err = e;
    return e == 0;
  };
  if (!read(pos, len) || !read(pos + 4, type)) return false;
  *data = pos + 8;
  // A length of 1 means the real length is in the next 8 bytes; only values whose high word is
  // zero are taken, and the length must cover the 16-byte extended header.
  if (*len == 1) {
    U32 high = 0;
    if (!read(pos + 8, &high) || high != 0) return false;
    if (!read(pos + 12, len) || *len < 16) return false;
    *data = pos + 16;
  }
  return true;
}

}  // namespace

// Checks the 12-byte signature, walks the top-level boxes to the header box, then walks that box's
// children to the image header box. Returns 1 with *count set, 0 when the file is not recognised
// or has no image header, or the no-memory error.
int JP2_File_Get_Number_Components(JP2_Cache* c, int* count) {
  static const U8 SIGNATURE[12] = {0, 0, 0, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
  U8 sig[12];
  U32 got = 0;
  int err = JP2_Cache_Read(c, 0, 12, &got, sig);
  // A read failure other than running out of memory means "no count found" (0), not an error.
  if (err != 0) return err == JP2_ERR_NO_MEMORY ? err : 0;
  if (got != 12) return 0;
  for (int i = 0; i < 12; i++)
    if (sig[i] != SIGNATURE[i]) return 0;
  err = 0;
  U32 pos = 12, len, type, data;
  // A box of length 0 runs to the end of the source, so the walk stops there and returns err,
  // which is 0 unless memory ran out.
  while (BoxHeader(c, pos, &len, &type, &data, &err) && len != 0) {
    if (len < 8) return 0;
    if (type == BOX_JP2H) {
      const U32 end = pos + len;
      U32 child = data;
      // Each child's 8-byte header must fit inside the parent, and len >= 8 stops the walk at a
      // child of length 0 or one too short for its header.
      while (child + 8 <= end && BoxHeader(c, child, &len, &type, &data, &err) && len >= 8) {
        if (type == BOX_IHDR) {
          U16 nc = 0;
          // The image header data holds two 32-bit fields first, so the 16-bit component count
          // sits at data + 8.
          const int e = JP2_Cache_Read_UShort(c, data + 8, &nc);
          if (e != 0) return e == JP2_ERR_NO_MEMORY ? e : 0;
          *count = nc;
          return 1;
        }
        // Guards against 32-bit wrap: a length that would carry child past 2^32 ends the walk
        // instead of looping back to an earlier offset.
        if (child + len < child) return 0;
        child += len;
      }
      // Boxes after the header box are not searched once it lacks an image header.
      return err;
    }
    // Same wrap guard for top-level boxes.
    if (pos + len < pos) return 0;
    pos += len;
  }
  return err;
}

namespace {

// A box: where it starts, its length (0: to the end of the source), its
// type and where its data starts.
struct Box {
  U32 pos, len, type, data;
};

// 0, or −35 for an extended length above 32 bits, −2 when unreadable, −50
// for a length shorter than the box's header.
int ReadBox(JP2_Cache* c, U32 pos, Box* b) {
  // Unlike BoxHeader, this returns distinct codes for an unreadable box and a malformed one, and
  // it keeps a length of 0 ("to the end") as valid.
  b->pos = pos;
  int err = JP2_Cache_Read_ULong(c, pos, &b->len);
  if (err == 0) err = JP2_Cache_Read_ULong(c, pos + 4, &b->type);
  if (err != 0) return err;
  b->data = pos + 8;
  if (b->len == 1) {
    U32 high;
    if ((err = JP2_Cache_Read_ULong(c, pos + 8, &high)) != 0) return err;
    if (high != 0) return JP2_ERR_UNSUPPORTED;
    if ((err = JP2_Cache_Read_ULong(c, pos + 12, &b->len)) != 0) return err;
    if (b->len < 16) return JP2_ERR_READ;
    b->data = pos + 16;
  } else if (b->len != 0 && b->len < 8) {
    return JP2_ERR_READ;
  }
  // Rejects a box whose end would pass 2^32, so later pos + len sums never wrap; for example, pos
  // 0xFFFFFF00 with len 0x200 fails here.
  if (b->len != 0 && (U64)pos + b->len > 0xFFFFFFFFu) return JP2_ERR_READ;
  return 0;
}

// These helpers turn every cache failure, no-memory included, into JP2_ERR_READ.
int U8At(JP2_Cache* c, U32 pos, U8* v) { return JP2_Cache_Read_UChar(c, pos, v) == 0 ? 0 : JP2_ERR_READ; }
int U16At(JP2_Cache* c, U32 pos, U16* v) { return JP2_Cache_Read_UShort(c, pos, v) == 0 ? 0 : JP2_ERR_READ; }
int U32At(JP2_Cache* c, U32 pos, U32* v) { return JP2_Cache_Read_ULong(c, pos, v) == 0 ? 0 : JP2_ERR_READ; }

// Reads the method, precedence and approximation bytes. It then adds one colour-spec entry: an
// internal code for an enumerated space, code 40 with the profile bytes for methods 2 and 3, or
// code 10 for any other method.
int ReadColr(JP2_Decomp* d, const Box& b) {
  JP2_Cache* c = d->cache;
  U8 meth, prec, approx;
  int err = U8At(c, b.data, &meth);
  if (err == 0) err = U8At(c, b.data + 1, &prec);
  if (err == 0) err = U8At(c, b.data + 2, &approx);
  if (err != 0) return err;
  if (meth == 1) {
    U32 enumcs;
    if ((err = U32At(c, b.data + 3, &enumcs)) != 0) return err;
    // An enumerated space outside the five listed keeps code 10, and its precedence and
    // approximation are replaced by 128 and 4.
    U32 code = 10;
    S32 precedence = prec;
    U32 approximation = approx;
    switch (enumcs) {
      case 16:
        code = 20;
        break;
      case 17:
        code = 10;
        break;
      case 18:
        code = 30;
        break;
      case 12:
        code = 50;
        break;
      case 14:
        code = 60;
        break;
      default:
        precedence = 128, approximation = 4;
        break;
    }
    if (code == 60) {
      JP2_Colour& col = d->colour;
      // 43 bytes is the 8-byte header, 3 method bytes, the 4-byte enumeration and seven 4-byte
      // parameters, so only a box of exactly that size supplies its own values.
      if (b.len == 43) {
        for (int i = 0; i < 7 && err == 0; i++) err = U32At(c, b.data + 7 + 4 * i, &col.lab[i]);
        if (err != 0) return err;
        col.labDefaults = 0;
      } else {
        const JP2_Image* im = d->image;
        const U32 p1 = im->componentsAllocated > 1 ? im->precision[1] : 0;
        const U32 p2 = im->componentsAllocated > 2 ? im->precision[2] : 0;
        // Defaults come from the precisions of components 1 and 2. Precision 8 gives 1 << 7 = 128.
        // A precision of 0, or a missing component, makes e1 wrap to 0xFFFFFFFF, so the entry is 0
        // rather than an out-of-range shift.
        const U32 e1 = p1 - 1, e2 = p2 - 1;
        const U32 lab[7] = {100, 0, 170, e1 < 32 ? 1u << e1 : 0, 200, e2 < 32 ? 1u << e2 : 0, 0x00443530};
        memcpy(col.lab, lab, sizeof lab);
        col.labDefaults = 1;
      }
    }
    return JP2_File_CSpec_Add(d, &d->cspec, code, precedence, approximation, nullptr, 0);
  }
  if (meth == 2 || meth == 3) {
    // The profile is everything after the 8-byte header and 3 method bytes; for example, a box of
    // length 139 gives a 128-byte profile.
    if (b.len <= 11) return ERR_COLOUR;
    const U32 n = b.len - 11;
    U8* profile = (U8*)JP2_Memory_Alloc(d->mem, 2L * n);
    if (profile == nullptr) return JP2_ERR_NO_MEMORY;
    U32 got = 0;
    err = JP2_Cache_Read(c, b.data + 3, n, &got, profile);
    if (err == 0 && got < n) err = JP2_ERR_READ;
    // The buffer is freed only on a failed read. Otherwise it is handed to JP2_File_CSpec_Add,
    // which owns it from then on and frees it itself if the list cannot grow.
    if (err != 0) {
      (void)JP2_Memory_Free(d->mem, (void**)&profile);
      return err;
    }
    return JP2_File_CSpec_Add(d, &d->cspec, 40, prec, approx, profile, n);
  }
  return JP2_File_CSpec_Add(d, &d->cspec, 10, prec, approx, nullptr, 0);
}

int ReadPclr(JP2_Decomp* d, const Box& b) {
  // Only the first palette box is used; later ones are skipped without being read.
  if (d->palette != nullptr) return 0;
  JP2_Cache* c = d->cache;
  U16 ne;
  U8 npc;
  int err = U16At(c, b.data, &ne);
  if (err == 0) err = U8At(c, b.data + 2, &npc);
  if (err != 0) return err;
  U8 bytes[256];
  for (U32 i = 0; i < npc; i++) {
    if ((err = U8At(c, b.data + 3 + i, &bytes[i])) != 0) return err;
    // The low 7 bits of each column's byte hold the depth minus one, capped here at 32 bits; the
    // top bit is the signed flag.
    if ((bytes[i] & 0x7F) + 1 > 32) return JP2_ERR_UNSUPPORTED;
  }
  // One block: the record, depths, signed flags, column pointers, values.
  const size_t head = sizeof(JP2_Palette) + 2 * (size_t)npc, ptrs = (head + 7) / 8 * 8;
  const size_t total = ptrs + npc * sizeof(U32*) + (size_t)ne * npc * 4;
  U8* block = (U8*)JP2_Memory_Alloc(d->mem, (long)total);
  if (block == nullptr) return JP2_ERR_NO_MEMORY;
  JP2_Palette* p = (JP2_Palette*)block;
  p->entries = ne, p->columns = npc;
  p->depths = block + sizeof(JP2_Palette), p->signedFlags = p->depths + npc;
  p->values = (U32**)(block + ptrs);
  U32* values = (U32*)(p->values + npc);
  for (U32 i = 0; i < npc; i++) {
    p->depths[i] = (U8)((bytes[i] & 0x7F) + 1), p->signedFlags[i] = bytes[i] >> 7;
    p->values[i] = values + (size_t)i * ne;
  }
  // The palette is attached before its values are read, so a read failure below leaves it set for
  // JP2_File_Free_Header_Boxes to release.
  d->palette = p;
  U32 pos = b.data + 3 + npc;
  for (U32 e = 0; e < ne; e++)
    for (U32 i = 0; i < npc; i++) {
      // Values are stored entry by entry, each column taking (depth + 7) / 8 big-endian bytes. A
      // 12-bit column uses 2 bytes, so 0x0A 0xBC reads as 0x0ABC.
      const U32 width = (p->depths[i] + 7u) / 8;
      U8 v[4];
      U32 got = 0;
      err = JP2_Cache_Read(c, pos, width, &got, v);
      if (err == 0 && got < width) err = JP2_ERR_READ;
      if (err != 0) return err;
      U32 x = 0;
      for (U32 k = 0; k < width; k++) x = x << 8 | v[k];
      p->values[i][e] = x;
      pos += width;
    }
  return 0;
}

int ReadCmap(JP2_Decomp* d, const Box& b) {
  // Only the first mapping box counts, and one shorter than a single 4-byte entry after its 8-byte
  // header is ignored.
  if (d->cmap != nullptr || b.len < 12) return 0;
  const U32 count = (b.len - (b.data - b.pos)) / 4;
  JP2_Cmap_Entry* m = (JP2_Cmap_Entry*)JP2_Memory_Alloc(d->mem, (long)(count * sizeof(JP2_Cmap_Entry)));
  if (m == nullptr) return JP2_ERR_NO_MEMORY;
  // direct starts at 0xFFFFFFFF, so a component with no direct (mtyp 0) channel is distinguishable
  // from one mapped by channel 0.
  for (U32 i = 0; i < count; i++) m[i] = {0, 0, 0, 0xFFFFFFFFu};
  d->cmap = m;
  for (U32 i = 0; i < count; i++) {
    U16 cmp;
    U8 mtyp, pcol;
    int err = U16At(d->cache, b.data + 4 * i, &cmp);
    if (err == 0) err = U8At(d->cache, b.data + 4 * i + 2, &mtyp);
    if (err == 0) err = U8At(d->cache, b.data + 4 * i + 3, &pcol);
    if (err != 0) return err;
    m[i].cmp = cmp, m[i].mtyp = mtyp, m[i].pcol = pcol;
    // cmapCount counts only the entries actually read, so the break below leaves it short of
    // count.
    d->cmapCount = i + 1;
    if (cmp > count) break;  // the entries after it stay unread
    // direct is indexed by component and records the channel that uses that component without the
    // palette.
    if (mtyp == 0 && cmp < count) m[cmp].direct = i;
  }
  return 0;
}

int ReadCdef(JP2_Decomp* d, const Box& b) {
  // Only the first non-empty definition box is kept; an empty one returns before recording
  // anything, so a later box can still be used.
  if (d->cdefCount != 0) return 0;
  U16 n;
  int err = U16At(d->cache, b.data, &n);
  if (err != 0 || n == 0) return err;
  JP2_Cdef_Entry* e = (JP2_Cdef_Entry*)JP2_Memory_Alloc(d->mem, (long)(n * sizeof(JP2_Cdef_Entry)));
  if (e == nullptr) return JP2_ERR_NO_MEMORY;
  for (U32 i = 0; i < n && err == 0; i++) {
    U16 v[3];
    // Each definition is three 16-bit words at a 6-byte stride, starting after the 2-byte count.
    for (int k = 0; k < 3 && err == 0; k++) err = U16At(d->cache, b.data + 2 + 6 * i + 2 * k, &v[k]);
    e[i] = {v[0], v[1], v[2]};
  }
  if (err != 0) {
    (void)JP2_Memory_Free(d->mem, (void**)&e);
    return err;
  }
  // The entries are attached only when every one was read, so a failed box leaves cdefCount at 0.
  d->cdef = e, d->cdefCount = n;
  return 0;
}

int ReadRes(JP2_Decomp* d, const Box& b) {
  // A resolution box with no data beyond its header holds no children.
  if (b.len == 8) return 0;
  const U32 end = b.pos + b.len;
  for (U32 pos = b.data; pos < end; pos += 18) {
    Box child;
    int err = ReadBox(d->cache, pos, &child);
    if (err != 0) return err;
    // Each child must be exactly 18 bytes: 8 of header, four 16-bit fields and two 8-bit
    // exponents; anything else ends the walk with ERR_RES.
    if (child.len != 18 || (child.type != BOX_RESC && child.type != BOX_RESD)) return ERR_RES;
    JP2_Resolution_Box r;
    U8 ve, he;
    err = U16At(d->cache, child.data, &r.vn);
    if (err == 0) err = U16At(d->cache, child.data + 2, &r.vd);
    if (err == 0) err = U16At(d->cache, child.data + 4, &r.hn);
    if (err == 0) err = U16At(d->cache, child.data + 6, &r.hd);
    if (err == 0) err = U8At(d->cache, child.data + 8, &ve);
    if (err == 0) err = U8At(d->cache, child.data + 9, &he);
    if (err != 0) return err;
    // The exponents are signed bytes; a later child of the same kind overwrites an earlier one.
    r.ve = (S8)ve, r.he = (S8)he;
    (child.type == BOX_RESC ? d->colour.capture : d->colour.display) = r;
  }
  return 0;
}

int ReadHeaderBox(JP2_Decomp* d, const Box& h) {
  // The caller has rejected header boxes of length 0, and ReadBox keeps pos + len within 32 bits,
  // so end is a real bound.
  const U32 end = h.pos + h.len;
  for (U32 pos = h.data; pos < end;) {
    Box b;
    int err = ReadBox(d->cache, pos, &b);
    if (err != 0) return err;
    // Unknown child types fall through to default and are stepped over by their length.
    if (b.len == 0) return JP2_ERR_SHORT_FIELD;  // a child running to the end ends the walk
    switch (b.type) {
      case BOX_COLR:
        err = ReadColr(d, b);
        break;
      case BOX_PCLR:
        err = ReadPclr(d, b);
        break;
      case BOX_CMAP:
        err = ReadCmap(d, b);
        break;
      case BOX_CDEF:
        err = ReadCdef(d, b);
        break;
      case BOX_RES:
        err = ReadRes(d, b);
        break;
      default:
        break;
    }
    if (err != 0) return err;
    pos += b.len;
  }
  return 0;
}

// Records a metadata box; 1 when the walk must end (a UUID cut short).
int RecordMeta(JP2_Decomp* d, const Box& b) {
  // For a plain box, pos and len are the box's own start and length; for an extended-length box,
  // both are taken from 8 bytes into the box, so the recorded range starts at the extended length
  // field.
  const U32 pos = b.data - 8, len = b.len == 0 ? 0 : b.len - (b.data - 8 - b.pos);
  switch (b.type) {
    case BOX_XML:
      return JP2_File_Meta_Data_Add(d, &d->meta[JP2_META_XML], pos, len, nullptr);
    case BOX_JP2I:
      return JP2_File_Meta_Data_Add(d, &d->meta[JP2_META_IPR], pos, len, nullptr);
    case BOX_UINF:
      return JP2_File_Meta_Data_Add(d, &d->meta[JP2_META_UINF], pos, len, nullptr);
    case BOX_UUID: {
      U8 id[16];
      U32 got = 0;
      // A UUID box's data starts with its 16-byte identifier, which is stored with the entry.
      const int err = JP2_Cache_Read(d->cache, b.data, 16, &got, id);
      if (err != 0) return err;
      if (got < 16) return JP2_ERR_READ;
      return JP2_File_Meta_Data_Add(d, &d->meta[JP2_META_UUID], pos, len, id);
    }
    default:
      return 0;
  }
}

}  // namespace

// Accepts a source only when the 12-byte signature at pos is followed by a file type box with a
// plain header and at least 20 bytes. Either its brand or one of its compatibility entries must be
// one of the two accepted brands. Returns 1 or 0.
int JP2_File_Check_Format(JP2_Decomp* d, U32* ftypEnd, U32 pos) {
  static const U8 SIGNATURE[12] = {0, 0, 0, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
  U8 sig[12];
  U32 got = 0;
  if (JP2_Cache_Read(d->cache, pos, 12, &got, sig) != 0 || got != 12 || memcmp(sig, SIGNATURE, 12) != 0) return 0;
  Box f;
  if (ReadBox(d->cache, pos + 12, &f) != 0 || f.type != BOX_FTYP || f.len < 20 || f.data != pos + 20) return 0;
  // Recording the file type box lets a later walk resume after it.
  d->lastBoxPos = f.pos, d->lastBoxLen = f.len;
  U32 brand;
  bool ok = JP2_Cache_Read_ULong(d->cache, pos + 20, &brand) == 0 && (brand == BRAND_JP2 || brand == BRAND_JPX);
  // Compatibility entries start at pos + 28, after the brand and the 4-byte minor version, and run
  // to the end of the box.
  for (U32 at = pos + 28; !ok && at + 4 <= f.pos + f.len; at += 4) {
    U32 w;
    if (JP2_Cache_Read_ULong(d->cache, at, &w) != 0) return 0;
    ok = w == BRAND_JP2 || w == BRAND_JPX;
  }
  if (!ok) return 0;
  *ftypEnd = 12 + f.len;
  return 1;
}

// Walks top-level boxes from start, reading header boxes and recording metadata, until the
// codestream box. Sets *offset to the distance from start to the codestream's data. Every box read
// is remembered as the last one, so JP2_File_Read_To_Codestream_Box leaves it at the codestream
// box.
int JP2_File_Read_To_Codestream_Box(JP2_Decomp* d, U32* offset, U32 start) {
  U32 pos = start;
  for (;;) {
    Box b;
    int err = ReadBox(d->cache, pos, &b);
    if (err != 0) return err;
    d->lastBoxPos = b.pos, d->lastBoxLen = b.len;
    if (b.type == BOX_JP2C) {
      *offset = b.data - start;
      return 0;
    }
    if (b.len == 0) return JP2_ERR_SHORT_FIELD;  // runs to the end without a codestream
    if (b.type == BOX_JP2H)
      err = ReadHeaderBox(d, b);
    else
      err = RecordMeta(d, b);
    if (err != 0) return err;
    pos += b.len;
  }
}

// Resumes after the last box read, normally the codestream. A last length of 0 means that box ran
// to the end, so there is nothing after it.
int JP2_File_Read_Additional_Boxes(JP2_Decomp* d) {
  if (d->lastBoxLen == 0 || !d->image->isJP2) return 0;
  U32 pos = d->lastBoxPos + d->lastBoxLen;
  for (;;) {
    Box b;
    const int err = ReadBox(d->cache, pos, &b);
    // Only an extended length above 32 bits is reported; any other unreadable or malformed box
    // just ends the walk, and metadata errors are ignored.
    if (err == JP2_ERR_UNSUPPORTED) return err;
    if (err != 0) return 0;
    d->lastBoxPos = b.pos, d->lastBoxLen = b.len;
    (void)RecordMeta(d, b);
    if (b.len == 0) return 0;
    pos += b.len;
  }
}

void JP2_File_CSpec_Init(JP2_CSpec_List* list) {
  memset(list, 0, sizeof *list);
  // -1000 is below any precedence a box can give (0 to 255), so the first entry added always
  // becomes current.
  list->chosen = -1, list->highest = -1000;
}

namespace {

// The profile fields are cleared first, so choosing a non-ICC entry drops any earlier profile; an
// ICC entry attaches its profile only if JP2_ICC_Check accepts it.
int MakeCurrent(JP2_Decomp* d, JP2_CSpec_List* l, U32 i) {
  JP2_Colour& col = d->colour;
  l->chosen = (S32)i;
  col.space = l->codes[i];
  col.profile = nullptr, col.profileLength = col.profileRestricted = col.profileChannels = 0;
  if (l->codes[i] != 40) return 0;
  JP2_ICC_Header h;
  U32 restricted = 0, channels = 0;
  const int err = JP2_ICC_Check(&h, l->profiles[i], l->profileLengths[i], &restricted, &channels);
  if (err != 0) return err;  // the entry stays listed; its profile is not used
  col.profile = l->profiles[i], col.profileLength = l->profileLengths[i];
  col.profileRestricted = restricted, col.profileChannels = channels;
  return 0;
}

}  // namespace

int JP2_File_CSpec_Add(JP2_Decomp* d, JP2_CSpec_List* l, U32 code, S32 precedence, U32 approximation, U8* profile,
                       U32 profileLength) {
  // The list grows by 32 entries into one block: the profile pointers first (kept aligned), then
  // four 4-byte arrays, which is the 16 bytes per entry. Freeing l->profiles therefore frees the
  // whole old block.
  if (l->count == l->capacity) {
    const U32 cap = l->capacity + 32;
    U8* block = (U8*)JP2_Memory_Alloc(d->mem, (long)(cap * (16 + sizeof(U8*))));
    if (block == nullptr) {
      if (profile != nullptr) (void)JP2_Memory_Free(d->mem, (void**)&profile);
      return JP2_ERR_NO_MEMORY;
    }
    U8** profiles = (U8**)block;
    U32* codes = (U32*)(profiles + cap);
    U32* approximations = codes + cap;
    S32* precedences = (S32*)(approximations + cap);
    U32* lengths = (U32*)(precedences + cap);
    if (l->count > 0) {
      memcpy(profiles, l->profiles, l->count * sizeof(U8*));
      memcpy(codes, l->codes, l->count * 4), memcpy(approximations, l->approximations, l->count * 4);
      memcpy(precedences, l->precedences, l->count * 4), memcpy(lengths, l->profileLengths, l->count * 4);
      (void)JP2_Memory_Free(d->mem, (void**)&l->profiles);
    }
    l->profiles = profiles, l->codes = codes, l->approximations = approximations;
    l->precedences = precedences, l->profileLengths = lengths, l->capacity = cap;
  }
  const U32 i = l->count++;
  l->codes[i] = code, l->precedences[i] = precedence, l->approximations[i] = approximation;
  l->profiles[i] = profile, l->profileLengths[i] = profileLength;
  // Only a strictly higher precedence changes the current entry. With precedences 0, 2 and 2, the
  // second entry is chosen and the third is not.
  if (precedence > l->highest) {
    l->highest = precedence;
    return MakeCurrent(d, l, i);
  }
  return 0;
}

int JP2_File_CSpec_Set(JP2_Decomp* d, JP2_CSpec_List* l, U32 index) {
  // -55 for an index past the list.
  if (index >= l->count) return -55;
  return MakeCurrent(d, l, index);
}

int JP2_File_CSpec_Free(JP2_Decomp* d, JP2_CSpec_List* l) {
  // Each entry's profile is freed before the array block; the first failed free stops the routine
  // and skips the reset.
  for (U32 i = 0; i < l->count; i++)
    if (l->profiles[i] != nullptr) {
      const int err = JP2_Memory_Free(d->mem, (void**)&l->profiles[i]);
      if (err != 0) return err;
    }
  int err = 0;
  if (l->profiles != nullptr) err = JP2_Memory_Free(d->mem, (void**)&l->profiles);
  JP2_File_CSpec_Init(l);
  return err;
}

namespace {

constexpr int ERR_CMAP_NO_PALETTE = -59, ERR_PALETTE_NO_CMAP = -61, ERR_CMAP = -62, ERR_CDEF = -63;

// The first channel definition of a type (0, or 1 and 2 for opacity) and
// an association; null when there is none.
const JP2_Cdef_Entry* FindDef(const JP2_Decomp* d, bool opacity, U32 association) {
  for (U32 i = 0; i < d->cdefCount; i++) {
    const JP2_Cdef_Entry& e = d->cdef[i];
    if (e.association == association && (opacity ? e.type == 1 || e.type == 2 : e.type == 0)) return &e;
  }
  return nullptr;
}

// Channels past the entries read from the mapping box never go through the palette.
bool ThroughPalette(const JP2_Decomp* d, U32 channel) { return channel < d->cmapCount && d->cmap[channel].mtyp == 1; }

// Puts the palette's columns in output order.
int OrderPalette(JP2_Decomp* d, U32 n, U32* order) {
  JP2_Palette* p = d->palette;
  U32 used = 0;
  // Columns come from an 8-bit count, so 256 slots cover every palette.
  bool taken[256] = {};
  auto take = [&](U32 pcol, U32 type, U32 association) {
    if (pcol >= p->columns || taken[pcol]) return ERR_CMAP;
    taken[pcol] = true;
    d->channelDefs[used][0] = type, d->channelDefs[used][1] = association;
    order[used++] = pcol;
    return 0;
  };
  int err = 0;
  // With definitions, every colour association 1..n must exist and map through the palette.
  // Opacity channels that are not palette-mapped are skipped here and left to the component
  // placement.
  if (d->cdefCount > 0) {
    for (U32 i = 1; i <= n && err == 0; i++) {
      const JP2_Cdef_Entry* e = FindDef(d, false, i);
      if (e == nullptr) return ERR_CDEF;
      if (!ThroughPalette(d, e->channel)) return ERR_CMAP;
      err = take(d->cmap[e->channel].pcol, 0, i);
    }
    for (U32 j = 0; j <= n && err == 0; j++) {
      for (U32 k = 0; k < d->cdefCount; k++) {
        const JP2_Cdef_Entry& e = d->cdef[k];
        if (e.association != j || (e.type != 1 && e.type != 2) || !ThroughPalette(d, e.channel)) continue;
        err = take(d->cmap[e.channel].pcol, e.type, j);
        break;
      }
    }
  } else {
    // Without definitions, the first n channels must all be palette-mapped and take associations
    // 1..n in order.
    for (U32 i = 0; i < n && err == 0; i++) {
      if (!ThroughPalette(d, i)) return ERR_CMAP;
      err = take(d->cmap[i].pcol, 0, i + 1);
    }
  }
  if (err != 0) return err;
  for (U32 c = 0; c < p->columns; c++)
    if (!taken[c]) (void)take(c, 65535, 0);
  U8 depths[256], flags[256];
  U32* values[256];
  memcpy(depths, p->depths, p->columns), memcpy(flags, p->signedFlags, p->columns);
  memcpy(values, p->values, p->columns * sizeof(U32*));
  for (U32 c = 0; c < p->columns; c++)
    p->depths[c] = depths[order[c]], p->signedFlags[c] = flags[order[c]], p->values[c] = values[order[c]];
  return 0;
}

}  // namespace

// Builds channelMap (output to component, -1 for none) and channelDefs (type, association) for
// each output. Palette columns come first, then components placed by channel definitions, then the
// rest in component order.
int JP2_File_Build_Component_Map(JP2_Decomp* d) {
  if (d->cmap != nullptr && d->palette == nullptr) return ERR_CMAP_NO_PALETTE;
  if (d->palette != nullptr && d->cmap == nullptr) return ERR_PALETTE_NO_CMAP;
  const U32 csiz = d->image->Csiz;
  // A palette expands one component into its columns: for example, 1 component with a 3-column
  // palette gives 3 outputs.
  const U32 outputs = d->palette != nullptr ? csiz - 1 + d->palette->columns : csiz;
  // Earlier maps are freed, so the routine can run again after the colour space changes.
  if (d->channelMap != nullptr) (void)JP2_Memory_Free(d->mem, (void**)&d->channelMap);
  if (d->channelDefs != nullptr) (void)JP2_Memory_Free(d->mem, (void**)&d->channelDefs);
  d->outputCount = 0;
  if (outputs == 0) return ERR_CMAP;
  d->channelMap = (S32*)JP2_Memory_Alloc(d->mem, (long)(outputs * sizeof(S32)));
  d->channelDefs = (U32(*)[2])JP2_Memory_Alloc(d->mem, (long)(outputs * 8));
  if (d->channelMap == nullptr || d->channelDefs == nullptr) return JP2_ERR_NO_MEMORY;
  d->outputCount = outputs;
  // 65535 marks a channel type as unspecified.
  for (U32 i = 0; i < outputs; i++) d->channelMap[i] = -1, d->channelDefs[i][0] = 65535, d->channelDefs[i][1] = 0;
  U32 n = 0;
  // n is the colour channel count of the current space; an ICC space takes it from the profile,
  // and an unknown code leaves it 0.
  switch (d->colour.space) {
    case 10:
      n = 1;
      break;
    case 20:
    case 30:
    case 60:
      n = 3;
      break;
    case 50:
      n = 4;
      break;
    case 40: {
      JP2_ICC_Header h;
      U32 restricted, channels;
      const int err = JP2_ICC_Check(&h, d->colour.profile, d->colour.profileLength, &restricted, &channels);
      if (err != 0) return err;
      n = channels;
      break;
    }
    default:
      break;
  }
  bool placed[JP2_MAX_COMPONENTS] = {};
  U32 next = 0;
  if (d->palette != nullptr) {
    U32 order[256];
    int err = OrderPalette(d, n, order);
    if (err != 0) return err;
    U32 k = 0;
    while (k < d->cmapCount && d->cmap[k].mtyp != 1) k++;
    if (k == d->cmapCount || d->cmap[k].cmp >= csiz) return ERR_CMAP;
    for (U32 c = 0; c < d->palette->columns; c++) d->channelMap[c] = (S32)d->cmap[k].cmp;
    placed[d->cmap[k].cmp] = true;
    next = d->palette->columns;
  }
  // A component placed by a channel definition.
  auto place = [&](U32 channel, U32 type, U32 association) {
    // With a palette, a channel is a mapping-box index translated to its component; without one,
    // channel and component are the same number.
    U32 comp = channel;
    if (d->palette != nullptr) {
      if (ThroughPalette(d, channel)) return;  // placed with the palette
      if (channel >= d->cmapCount) return;
      comp = d->cmap[channel].cmp;
    }
    // Components already placed, out of range, or beyond the outputs are ignored rather than
    // rejected.
    if (comp >= csiz || placed[comp] || next >= outputs) return;
    placed[comp] = true;
    d->channelDefs[next][0] = type, d->channelDefs[next][1] = association;
    d->channelMap[next++] = (S32)comp;
  };
  if (d->cdefCount > 0) {
    for (U32 i = 1; i <= n; i++)
      if (const JP2_Cdef_Entry* e = FindDef(d, false, i)) place(e->channel, 0, i);
    for (U32 j = 0; j <= n; j++)
      if (const JP2_Cdef_Entry* e = FindDef(d, true, j)) place(e->channel, e->type, j);
  }
  // Leftover components fill the remaining outputs in order. Without definitions, the first n
  // outputs are given colour type and association next + 1.
  for (U32 c = 0; c < csiz && next < outputs; c++) {
    if (placed[c]) continue;
    placed[c] = true;
    if (d->cdefCount == 0 && next < n) d->channelDefs[next][0] = 0, d->channelDefs[next][1] = next + 1;
    d->channelMap[next++] = (S32)c;
  }
  return 0;
}

int JP2_File_Free_Header_Boxes(JP2_Decomp* d) {
  int err = 0;
  if (d->channelMap != nullptr) err = JP2_Memory_Free(d->mem, (void**)&d->channelMap);
  if (err == 0 && d->channelDefs != nullptr) err = JP2_Memory_Free(d->mem, (void**)&d->channelDefs);
  // The palette is freed whatever happened before, while the later frees run only if no free has
  // failed so far.
  if (d->palette != nullptr) err = JP2_Memory_Free(d->mem, (void**)&d->palette);
  if (err == 0 && d->cmap != nullptr) err = JP2_Memory_Free(d->mem, (void**)&d->cmap);
  if (err == 0 && d->cdef != nullptr) err = JP2_Memory_Free(d->mem, (void**)&d->cdef);
  // The counts are cleared even after a failed free, so a later read of those boxes starts afresh.
  d->cmapCount = d->cdefCount = 0;
  return err;
}
