// The baseline of the tiled-photo benchmarks: one JPEG tile decoded by
// libjpeg straight from memory, as djpeg would (fast integer DCT), at
// 1/`scale_denom` of its size, line by line into `row`.
#pragma once

#include <jpeglib.h>
#include <stdio.h>

#include <cstdint>
#include <vector>

inline void DecodeJpegTileLines(const std::vector<uint8_t>& s, unsigned scale_denom, std::vector<uint8_t>& row) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, s.data(), (unsigned long)s.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.dct_method = JDCT_IFAST;
  cinfo.scale_num = 1, cinfo.scale_denom = scale_denom;
  jpeg_start_decompress(&cinfo);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW r = row.data();
    jpeg_read_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}
