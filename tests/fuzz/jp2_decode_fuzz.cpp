// Fuzzer of the whole JPEG 2000 decode through the decoder's handle:
// arbitrary bytes as a raw codestream or a JP2 file opened with
// JP2_Decompress_Start, its properties, getters and metadata asked, then a decode of
// the whole picture and one of a small region of it (tile-parts by their
// TLM lengths when the stream has them), each through band buffers, the
// wavelet synthesis, the output formatter and the write callback, with an
// allocator capped like the memory service (no block above its largest
// partition, 64 MB in all). The last input byte chooses the 32-bit paths,
// a reduction or an enlargement and the byte order (a codestream decodes
// without its last byte, so the fixtures seed it as they are).
#include "source/jp2/jp2_decoder.h"
#include "tests/fuzz/jp2_fuzz_memory.h"

using namespace jp2fuzz;

namespace {

// Touches every byte it is given, so that a sample outside the line shows.
int Sink(const U8* samples, U16, U32, U32, U32 count, long param) {
  U32* sum = (U32*)param;
  for (U32 i = 0; i < count; i++) *sum += samples[i];
  return 0;
}

// Every property of every output channel, the getters of the first tile.
void AskEverything(JP2_Decomp_Handle h) {
  long v = 0, channels = 0;
  (void)JP2_Decompress_GetProp(h, 3, &channels, 0, 0);
  for (int id = 0; id <= 80; id++)
    for (long c = 0; c <= channels && c < 4; c++) (void)JP2_Decompress_GetProp(h, id, &v, 0, (U16)c);
  U32 a = 0, b = 0, (*defs)[2] = nullptr, (*specs)[3] = nullptr, lab[7];
  U8* profile = nullptr;
  JP2_Palette* palette = nullptr;
  JP2_Resolution_Box r;
  (void)JP2_Decompress_GetPalette(h, &palette);
  (void)JP2_Decompress_GetChannelDefs(h, &defs, &a);
  (void)JP2_Decompress_GetColorSpec(h, &a, &specs);
  for (int kind = 0; kind < 2; kind++)
    for (int unit = 0; unit < 3; unit++) (void)JP2_Decompress_GetResolution(h, &a, &b, &r, kind, unit);
  for (int res = 0; res < 34; res++) (void)JP2_Decompress_GetPrecinct(h, &a, &b, 0, 0, res);
  if (JP2_Decompress_GetICC(h, &profile, &a) == 0 && a > 0) profile[a - 1] ^= 1;  // the caller's own copy
  (void)JP2_Decompress_GetLAB(h, lab);
  // The metadata, whatever the boxes behind the codestream announce.
  U8 id[16];
  U8 *data = nullptr, *url = nullptr;
  U16 n16 = 0;
  U32 n = 0;
  (void)JP2_Decompress_GetUUID_Num(h, &n);
  for (U32 i = 0; i <= n && i < 4; i++) {
    (void)JP2_Decompress_GetUUID_Id(h, i, id);
    (void)JP2_Decompress_GetUUID_Data(h, i, &data, &a);
  }
  (void)JP2_Decompress_GetUUID_Info_Num(h, &n);
  for (U32 i = 0; i <= n && i < 4; i++) (void)JP2_Decompress_GetUUID_Info_Data(h, i, &data, &n16, &url, &a);
  (void)JP2_Decompress_GetIP_Num(h, &n);
  for (U32 i = 0; i <= n && i < 4; i++) (void)JP2_Decompress_GetIP_Data(h, i, &data, &a);
  (void)JP2_Decompress_GetXML_Num(h, &n);
  for (U32 i = 0; i <= n && i < 4; i++) (void)JP2_Decompress_GetXML_Data(h, i, &data, &a);
  (void)JP2_Decompress_GetCOM_Num(h, &n);
  for (U32 i = 0; i <= n && i < 4; i++) (void)JP2_Decompress_GetCOM_Data(h, i, &n16, &data, &a);
  (void)JP2_Decompress_GetIPTC_Num(h, &n);
  for (U32 i = 0; i <= n && i < 4; i++) (void)JP2_Decompress_GetIPTC_Data(h, i, &data, &a);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const U8 choice = data[size - 1];
  Source src{data, size - 1};
  JP2_Decomp_Handle h = nullptr;
  U32 sum = 0;
  if (JP2_Decompress_Start(&h, Alloc, 0, Free, 0, Read, (long)&src) == 0) {
    AskEverything(h);
    (void)JP2_Decompress_SetProp(h, JP2_PROP_WRITE, (long)Sink);
    (void)JP2_Decompress_SetProp(h, JP2_PROP_WRITE_PARAM, (long)&sum);
    (void)JP2_Decompress_SetProp(h, JP2_PROP_WIDE, choice & 1);
    (void)JP2_Decompress_SetProp(h, JP2_PROP_BYTE_ORDER, choice >> 7);
    const long factor = 1L << ((choice >> 1) & 3);
    (void)JP2_Decompress_SetProp(h, (choice & 0x40) ? JP2_PROP_ENLARGE : JP2_PROP_REDUCE, factor);
    long w = 0, hh = 0, channels = 0;
    (void)JP2_Decompress_GetProp(h, JP2_PROP_WIDTH, &w, 0, 0);
    (void)JP2_Decompress_GetProp(h, JP2_PROP_HEIGHT, &hh, 0, 0);
    (void)JP2_Decompress_GetProp(h, JP2_PROP_COMPONENTS, &channels, 0, 0);
    // Pictures too large to decode within the fuzzer's time are left out.
    if ((U64)w * hh * channels <= (1u << 20)) {
      (void)JP2_Decompress_Image(h);
      // The same handle decodes again, from the positions the start kept.
      (void)JP2_Decompress_Region(h, (U32)w / 3, (U32)w / 3 + 3, (U32)hh / 2, (U32)hh / 2 + 2);
    }
    if (JP2_Decompress_End(h) != 0) abort();
  }
  if (g_total != 0) abort();  // everything goes back
  return 0;
}
