// JPEG 2000 decoding of a 2048 x 2048 RGB picture held in memory: our
// decoder (whole picture, a 256 x 256 region in the middle, reduced by 4)
// against the reference library decoding the same bytes the same way on
// one thread. The files are made once per run with the reference
// library's encoder: 5-3 and 9-7, untiled and in 256 tiles, with 1 and 8
// layers. Our decodes also report their peak memory.
#include <benchmark/benchmark.h>
#include <openjpeg.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "source/jp2/jp2_decoder.h"

namespace {

// Width and height of the test picture in pixels; the region decodes are centred on half of it,
// 1024.
constexpr U32 kSize = 2048;

// One cached encoding; an empty vector means it has not been made yet or its encoding failed.
struct File {
  std::vector<U8> bytes;
};

// The write position that the encoder's stream callbacks move through the output vector.
struct Sink {
  std::vector<U8>* out;
  size_t at;
};

// The vector only grows when a write runs past its current end, so a write after a backward seek
// overwrites bytes already there.
OPJ_SIZE_T WriteTo(void* buffer, OPJ_SIZE_T n, void* user) {
  Sink* s = (Sink*)user;
  if (s->out->size() < s->at + n) s->out->resize(s->at + n);
  memcpy(s->out->data() + s->at, buffer, n);
  s->at += n;
  return n;
}
OPJ_OFF_T SkipTo(OPJ_OFF_T n, void* user) {
  ((Sink*)user)->at += (size_t)n;
  return n;
}
OPJ_BOOL SeekTo(OPJ_OFF_T n, void* user) {
  ((Sink*)user)->at = (size_t)n;
  return OPJ_TRUE;
}

// The picture: gradients and a grid, so that every level carries detail.
const std::vector<U8>& Encoded(bool irreversible, bool tiled, int layers) {
  // Files are kept for the whole run, keyed by (9-7, tiled, layers), so each of the eight variants
  // is encoded once and the timed loops never pay for encoding.
  static std::map<std::tuple<bool, bool, int>, File> files;
  File& f = files[{irreversible, tiled, layers}];
  if (!f.bytes.empty()) return f.bytes;
  opj_image_cmptparm_t parms[3];
  memset(parms, 0, sizeof parms);
  // Three unsigned 8-bit components at full size with no subsampling.
  for (auto& p : parms) p.dx = p.dy = 1, p.w = p.h = kSize, p.prec = 8, p.sgnd = 0;
  opj_image_t* image = opj_image_create(3, parms, OPJ_CLRSPC_SRGB);
  image->x0 = image->y0 = 0, image->x1 = image->y1 = kSize;
  for (U32 y = 0; y < kSize; y++)
    for (U32 x = 0; x < kSize; x++) {
      // The parity of the 37 by 23 cell count picks a light or dark square; for example x=37, y=0
      // gives 1, so 200, and (x*y)%51 adds 0..50, keeping the blue channel within 30..250.
      const int grid = ((x / 37 + y / 23) % 2) ? 200 : 30;
      image->comps[0].data[y * kSize + x] = (int)(x * 255 / kSize);
      image->comps[1].data[y * kSize + x] = (int)(y * 255 / kSize);
      image->comps[2].data[y * kSize + x] = (grid + (int)((x * y) % 51)) & 255;
    }
  opj_cparameters_t p;
  opj_set_default_encoder_parameters(&p);
  p.irreversible = irreversible;
  p.tcp_mct = 1;
  // Six resolutions give five wavelet levels, so dropping levels still leaves detail to decode.
  p.numresolution = 6;
  p.tcp_numlayers = layers;
  // With 8 layers the rates run 128, 64, ..., 1, from the coarsest layer to the finest; a single
  // layer gets rate 0, which the library treats as no rate limit.
  for (int l = 0; l < layers; l++) p.tcp_rates[l] = layers == 1 ? 0 : (float)(1 << (layers - 1 - l));
  p.cp_disto_alloc = 1;
  // kSize/16 = 128-pixel tiles, 16 by 16 of them, which is the 256 tiles.
  if (tiled) p.tile_size_on = OPJ_TRUE, p.cp_tdx = p.cp_tdy = kSize / 16;
  opj_codec_t* codec = opj_create_compress(OPJ_CODEC_J2K);
  opj_setup_encoder(codec, &p, image);
  Sink sink{&f.bytes, 0};
  opj_stream_t* stream = opj_stream_default_create(OPJ_FALSE);
  opj_stream_set_user_data(stream, &sink, nullptr);
  opj_stream_set_write_function(stream, WriteTo);
  opj_stream_set_skip_function(stream, SkipTo);
  opj_stream_set_seek_function(stream, SeekTo);
  // If any encoding step fails the bytes are cleared, so the next call for the same key tries
  // again.
  if (!opj_start_compress(codec, image, stream) || !opj_encode(codec, stream) || !opj_end_compress(codec, stream))
    f.bytes.clear();
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  opj_image_destroy(image);
  return f.bytes;
}

// Our decoder's memory: counted, with its peak.
struct Counting {
  long now = 0, peak = 0;
  // Each block carries a 16-byte header holding its size, which Free reads back; peak counts
  // requested bytes only, not headers.
  static void* Alloc(long size, long param) {
    Counting* c = (Counting*)param;
    long* block = (long*)malloc((size_t)size + 16);
    if (block == nullptr) return nullptr;
    block[0] = size;
    c->now += size;
    if (c->now > c->peak) c->peak = c->now;
    return block + 2;
  }
  static int Free(void* p, long param) {
    long* block = (long*)p - 2;
    ((Counting*)param)->now -= block[0];
    free(block);
    return 0;
  }
};

struct Source {
  const std::vector<U8>* bytes;
};

// Random access by position: returns the number of bytes copied, fewer near the end and 0 at or
// past it.
long ReadFrom(U8* dest, U32 pos, U32 count, long param) {
  const std::vector<U8>& b = *((Source*)param)->bytes;
  if (pos >= b.size()) return 0;
  const size_t n = std::min<size_t>(count, b.size() - pos);
  memcpy(dest, b.data() + pos, n);
  return (long)n;
}

// Adds the first and last sample of each delivered run, so the decoded output is used and cannot
// be optimised away.
int Consume(const U8* samples, U16, U32, U32, U32 count, long param) {
  U32* sum = (U32*)param;
  *sum += samples[0] + samples[count - 1];
  return 0;
}

enum Kind { WHOLE, REGION, REDUCED };

// One decode with our decoder through its handle; its peak memory into
// *peak.
U32 OurDecode(const std::vector<U8>& bytes, Kind kind, long* peak) {
  Counting count;
  Source src{&bytes};
  JP2_Decomp_Handle h = nullptr;
  U32 sum = 0;
  // On a failed start nothing is decoded and the reported peak is whatever was allocated before
  // the failure.
  if (JP2_Decompress_Start(&h, Counting::Alloc, (long)&count, Counting::Free, (long)&count, ReadFrom, (long)&src) ==
      0) {
    (void)JP2_Decompress_SetProp(h, JP2_PROP_WRITE, (long)Consume);
    (void)JP2_Decompress_SetProp(h, JP2_PROP_WRITE_PARAM, (long)&sum);
    if (kind == REDUCED) (void)JP2_Decompress_SetProp(h, JP2_PROP_REDUCE, 4);
    const U32 m = kSize / 2;
    if (kind == REGION)
      (void)JP2_Decompress_Region(h, m - 128, m + 128, m - 128, m + 128);
    else
      (void)JP2_Decompress_Image(h);
    (void)JP2_Decompress_End(h);
  }
  *peak = count.peak;
  return sum;
}

struct Reader {
  const std::vector<U8>* bytes;
  size_t at;
};

OPJ_SIZE_T ReadFor(void* buffer, OPJ_SIZE_T n, void* user) {
  Reader* r = (Reader*)user;
  // Returning (OPJ_SIZE_T)-1 is how the library's read callback signals end of stream.
  if (r->at >= r->bytes->size()) return (OPJ_SIZE_T)-1;
  n = std::min(n, r->bytes->size() - r->at);
  memcpy(buffer, r->bytes->data() + r->at, n);
  r->at += n;
  return n;
}
OPJ_OFF_T SkipFor(OPJ_OFF_T n, void* user) {
  ((Reader*)user)->at += (size_t)n;
  return n;
}
OPJ_BOOL SeekFor(OPJ_OFF_T n, void* user) {
  ((Reader*)user)->at = (size_t)n;
  return OPJ_TRUE;
}

// The same decode with the reference library, on one thread.
U32 ReferenceDecode(const std::vector<U8>& bytes, Kind kind) {
  opj_dparameters_t p;
  opj_set_default_decoder_parameters(&p);
  // cp_reduce drops the two highest resolution levels, a quarter of the width and height.
  if (kind == REDUCED) p.cp_reduce = 2;
  opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_J2K);
  opj_setup_decoder(codec, &p);
  Reader r{&bytes, 0};
  opj_stream_t* stream = opj_stream_default_create(OPJ_TRUE);
  opj_stream_set_user_data(stream, &r, nullptr);
  // The input stream needs the total length so the library knows where the data ends.
  opj_stream_set_user_data_length(stream, bytes.size());
  opj_stream_set_read_function(stream, ReadFor);
  opj_stream_set_skip_function(stream, SkipFor);
  opj_stream_set_seek_function(stream, SeekFor);
  opj_image_t* image = nullptr;
  U32 sum = 0;
  if (opj_read_header(stream, codec, &image)) {
    const U32 m = kSize / 2;
    // Area given as x0, y0, x1, y1, here 896..1152 on both axes.
    if (kind == REGION) opj_set_decode_area(codec, image, m - 128, m - 128, m + 128, m + 128);
    if (opj_decode(codec, stream, image) && opj_end_decompress(codec, stream))
      for (U32 c = 0; c < image->numcomps; c++) sum += (U32)image->comps[c].data[0];
  }
  opj_image_destroy(image);
  opj_stream_destroy(stream);
  opj_destroy_codec(codec);
  return sum;
}

// 2 × 2 × 2 × 3 = 24 cases per benchmark; a nonzero "97" selects the irreversible 9-7 wavelet,
// otherwise 5-3.
void Args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"97", "tiled", "layers", "kind"});
  for (int irreversible : {0, 1})
    for (int tiled : {0, 1})
      for (int layers : {1, 8})
        for (int kind : {WHOLE, REGION, REDUCED}) b->Args({irreversible, tiled, layers, kind});
  b->Unit(benchmark::kMillisecond);
}

void BM_Jp2Decode(benchmark::State& state) {
  // Encoding happens here, before the timed loop.
  const std::vector<U8>& bytes = Encoded(state.range(0), state.range(1), (int)state.range(2));
  long peak = 0;
  for (auto _ : state) benchmark::DoNotOptimize(OurDecode(bytes, (Kind)state.range(3), &peak));
  // The peak of the last iteration's decode.
  state.counters["peak_bytes"] = (double)peak;
  state.counters["file_bytes"] = (double)bytes.size();
}
BENCHMARK(BM_Jp2Decode)->Apply(Args);

void BM_Jp2DecodeReference(benchmark::State& state) {
  const std::vector<U8>& bytes = Encoded(state.range(0), state.range(1), (int)state.range(2));
  for (auto _ : state) benchmark::DoNotOptimize(ReferenceDecode(bytes, (Kind)state.range(3)));
  state.counters["file_bytes"] = (double)bytes.size();
}
BENCHMARK(BM_Jp2DecodeReference)->Apply(Args);

}  // namespace

BENCHMARK_MAIN();
