// JPEG glue around libjpeg.
//
// The library reports a fatal error through its error manager's exit; ours
// jumps back into the function that started the work, which destroys the
// (de)compression object, closes its file and returns failure. Between each
// setjmp and the library's frames there is no object with a destructor.
#include "source/imagery/jpeg_glue.h"

#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include <jpeglib.h>

#include "source/platform/platform.h"

namespace {

struct ErrorManager {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

void vErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }
// Warnings (a stream cut short, data after the image) are not errors.
void vNoMessage(j_common_ptr, int) {}
void vNoOutput(j_common_ptr) {}

void vUseErrorManager(ErrorManager* mine) {
  jpeg_std_error(&mine->mgr);
  mine->mgr.error_exit = vErrorExit;
  mine->mgr.emit_message = vNoMessage;
  mine->mgr.output_message = vNoOutput;
}

// ------------------------------------------------------------ memory source
struct MemSource {
  jpeg_source_mgr pub;
  const U8* start;
  size_t length;
  JOCTET eoi[2];
};

void vMemSrcInit(j_decompress_ptr) {}
void vMemSrcTerm(j_decompress_ptr) {}

// The stream has run out: an end-of-image marker ends it as a complete
// image.
boolean bMemSrcFill(j_decompress_ptr cinfo) {
  MemSource* src = reinterpret_cast<MemSource*>(cinfo->src);
  src->eoi[0] = 0xFF;
  src->eoi[1] = JPEG_EOI;
  src->pub.next_input_byte = src->eoi;
  src->pub.bytes_in_buffer = 2;
  return TRUE;
}

// A skip past the end stops at the end: the next read gets the end marker.
void vMemSrcSkip(j_decompress_ptr cinfo, long n) {
  if (n <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  const size_t skip = (size_t)n < src->bytes_in_buffer ? (size_t)n : src->bytes_in_buffer;
  src->next_input_byte += skip;
  src->bytes_in_buffer -= skip;
}

void vMemSrc(j_decompress_ptr cinfo, const U8* data, size_t length) {
  if (cinfo->src == nullptr)
    cinfo->src = static_cast<jpeg_source_mgr*>(
        (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(MemSource)));
  MemSource* src = reinterpret_cast<MemSource*>(cinfo->src);
  src->pub.init_source = vMemSrcInit;
  src->pub.fill_input_buffer = bMemSrcFill;
  src->pub.skip_input_data = vMemSrcSkip;
  src->pub.resync_to_restart = jpeg_resync_to_restart;
  src->pub.term_source = vMemSrcTerm;
  src->start = data;
  src->length = length;
  src->pub.next_input_byte = data;
  src->pub.bytes_in_buffer = length;
}

// ------------------------------------------------------------ memory destination
struct MemDest {
  jpeg_destination_mgr pub;
  U8* start;
  size_t size;
  size_t written;
};

void vMemDestInit(j_compress_ptr) {}
// The buffer never grows: a full buffer suspends, which ends in failure.
boolean bMemDestFull(j_compress_ptr) { return FALSE; }
void vMemDestTerm(j_compress_ptr cinfo) {
  MemDest* d = reinterpret_cast<MemDest*>(cinfo->dest);
  d->written = d->size - d->pub.free_in_buffer;
}

// ------------------------------------------------------------ decoding
enum class Check {
  Header,           // no decoding: width, height and components into desc
  Exact,            // header size and components equal desc's, room for the full image
  TileComponents,   // components equal, room for the full image of the header
  Components,       // components equal; room for the scaled image
};

enum class Source { Memory, File };

FILE* gJpgFileStream = nullptr;

// The scale denominator: the smallest of 1/1, 1/2, 1/4, 1/8 not below
// num / denom (asked for explicitly: the library also has other eighths).
unsigned uDenominator(int num, int denom) {
  if (num <= 0 || denom <= 0) return 1;
  unsigned d = 1;
  while (d < 8 && (S64)num * (d * 2) <= (S64)denom) d *= 2;
  return d;
}

// The one decoder behind every function. The decoded image must fit room
// bytes (below 0: outputSize); pnWidth/pnHeight (or null) get the size
// decoded. No object with a destructor lives in this frame.
int nDecode(JpegDesc* desc, FILE* file, bool bTile, int num, int denom, Check check, S64 room, int* pnWidth,
            int* pnHeight) {
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  memset(&cinfo, 0, sizeof cinfo);
  vUseErrorManager(&err);
  cinfo.err = &err.mgr;
  if (setjmp(err.jump) != 0) {
    jpeg_destroy_decompress(&cinfo);
    return 0;
  }
  jpeg_create_decompress(&cinfo);
  if (file != nullptr) jpeg_stdio_src(&cinfo, file);
  else vMemSrc(&cinfo, desc->input, desc->input != nullptr && desc->inputSize > 0 ? (size_t)desc->inputSize : 0);
  (void)jpeg_read_header(&cinfo, TRUE);
  if (check == Check::Header) {
    desc->width = (int)cinfo.image_width;
    desc->height = (int)cinfo.image_height;
    desc->components = cinfo.num_components;
    jpeg_destroy_decompress(&cinfo);
    return 1;
  }
  const S64 w = cinfo.image_width, h = cinfo.image_height, c = cinfo.num_components;
  bool bOk = c == desc->components;
  if (check == Check::Exact) bOk = bOk && w == desc->width && h == desc->height;
  if (check != Check::Components) bOk = bOk && desc->outputSize >= w * h * c;
  if (!bOk || desc->output == nullptr) {
    jpeg_destroy_decompress(&cinfo);
    return 0;
  }
  cinfo.dct_method = JDCT_IFAST;
  if (bTile) {
    cinfo.do_block_smoothing = FALSE;
    cinfo.dither_mode = JDITHER_NONE;
  }
  cinfo.scale_num = 1;
  cinfo.scale_denom = uDenominator(num, denom);
  jpeg_calc_output_dimensions(&cinfo);
  const size_t rowBytes = (size_t)cinfo.output_width * (size_t)cinfo.output_components;
  // Whatever the header claimed, nothing is written beyond the room.
  if (cinfo.output_components != desc->components ||
      (S64)rowBytes * (S64)cinfo.output_height > (room < 0 ? (S64)desc->outputSize : room)) {
    jpeg_destroy_decompress(&cinfo);
    return 0;
  }
  (void)jpeg_start_decompress(&cinfo);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = desc->output + (size_t)cinfo.output_scanline * rowBytes;
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) break;
  }
  const bool bAll = cinfo.output_scanline == cinfo.output_height;
  if (pnWidth != nullptr) *pnWidth = (int)cinfo.output_width;
  if (pnHeight != nullptr) *pnHeight = (int)cinfo.output_height;
  if (bAll) (void)jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return bAll ? 1 : 0;
}

// A file function: the file open in gJpgFileStream while the work runs.
int nWithFile(const char* path, JpegDesc* desc, int num, int denom, Check check) {
  if (path == nullptr || desc == nullptr) return 0;
  FILE* f = PLATFORM_pFileOpen(path, "rb");
  if (f == nullptr) return 0;
  gJpgFileStream = f;
  const int r = nDecode(desc, f, false, num, denom, check, -1, nullptr, nullptr);
  CloseJPGFile();
  return r;
}

}  // namespace

int JpegMemGetInfo(JpegDesc* desc) {
  return desc != nullptr ? nDecode(desc, nullptr, false, 1, 1, Check::Header, -1, nullptr, nullptr) : 0;
}
int JpegMemDecompress(JpegDesc* desc) {
  return desc != nullptr ? nDecode(desc, nullptr, false, 1, 1, Check::Exact, -1, nullptr, nullptr) : 0;
}
int JpegMemDecompressScale(JpegDesc* desc, int num, int denom) {
  return desc != nullptr ? nDecode(desc, nullptr, false, num, denom, Check::Exact, -1, nullptr, nullptr) : 0;
}
int JpegGetFileInfo(const char* path, JpegDesc* desc) { return nWithFile(path, desc, 1, 1, Check::Header); }
int JpegFileDecompress(const char* path, JpegDesc* desc) { return nWithFile(path, desc, 1, 1, Check::Exact); }
int JpegFileDecompressScale(const char* path, JpegDesc* desc, int num, int denom) {
  return nWithFile(path, desc, num, denom, Check::Components);
}
void CloseJPGFile(void) {
  if (gJpgFileStream == nullptr) return;
  fclose(gJpgFileStream);
  gJpgFileStream = nullptr;
}

int TJpegGetInfo(JpegDesc* desc) { return JpegMemGetInfo(desc); }
int TJpegDecompress(JpegDesc* desc) {
  return desc != nullptr ? nDecode(desc, nullptr, true, 1, 1, Check::Exact, -1, nullptr, nullptr) : 0;
}
int TJpegDecompressScale(JpegDesc* desc, int num, int denom) {
  return TJpegDecompressScaleSize(desc, num, denom, -1, nullptr, nullptr);
}
int TJpegDecompressScaleSize(JpegDesc* desc, int num, int denom, S64 room, int* pnWidth, int* pnHeight) {
  return desc != nullptr ? nDecode(desc, nullptr, true, num, denom, Check::TileComponents, room, pnWidth, pnHeight)
                         : 0;
}

int TJpegCompress(JpegDesc* desc) {
  if (desc == nullptr || desc->width <= 0 || desc->height <= 0 || (desc->components != 1 && desc->components != 3) ||
      desc->input == nullptr || desc->output == nullptr || desc->outputSize <= 0 ||
      (S64)desc->inputSize < (S64)desc->width * desc->height * desc->components)
    return 0;
  jpeg_compress_struct cinfo;
  ErrorManager err;
  MemDest dest;
  memset(&cinfo, 0, sizeof cinfo);
  vUseErrorManager(&err);
  cinfo.err = &err.mgr;
  if (setjmp(err.jump) != 0) {
    jpeg_destroy_compress(&cinfo);
    return 0;
  }
  jpeg_create_compress(&cinfo);
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  cinfo.image_width = (JDIMENSION)desc->width;
  cinfo.image_height = (JDIMENSION)desc->height;
  cinfo.input_components = desc->components;
  cinfo.in_color_space = desc->components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  cinfo.optimize_coding = TRUE;
  cinfo.dct_method = JDCT_FLOAT;
  cinfo.data_precision = 8;
  jpeg_default_colorspace(&cinfo);
  jpeg_set_quality(&cinfo, desc->quality, TRUE);
  memset(&dest, 0, sizeof dest);
  dest.pub.init_destination = vMemDestInit;
  dest.pub.empty_output_buffer = bMemDestFull;
  dest.pub.term_destination = vMemDestTerm;
  dest.pub.next_output_byte = desc->output;
  dest.pub.free_in_buffer = (size_t)desc->outputSize;
  dest.start = desc->output;
  dest.size = (size_t)desc->outputSize;
  cinfo.dest = &dest.pub;
  jpeg_start_compress(&cinfo, TRUE);
  const size_t rowBytes = (size_t)desc->width * (size_t)desc->components;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<U8*>(desc->input) + (size_t)cinfo.next_scanline * rowBytes;
    // No line taken: the output is full.
    if (jpeg_write_scanlines(&cinfo, &row, 1) != 1) {
      jpeg_destroy_compress(&cinfo);
      return 0;
    }
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  desc->compressedSize = (int)dest.written;
  return 1;
}

int JpegScaleDenominator(int num, int denom) { return (int)uDenominator(num, denom); }

int ReadJPGInfo(const char* path, JpegDesc* desc) { return JpegGetFileInfo(path, desc) == 1 ? 0 : IIT_ERR_FILE; }
