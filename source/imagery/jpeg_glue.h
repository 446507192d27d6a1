// JPEG decoding and encoding through libjpeg: headers, whole decodes
// (optionally scaled down to 1/2, 1/4 or 1/8 by the library) from a file or
// from memory into a caller's buffer, and compression into memory.
//
// Every function returns 1 for success and 0 for failure. libjpeg's errors
// come back as failures: a corrupt stream never stops the unit.
#pragma once

#include "source/base/types.h"
#include "source/imagery/itl_image.h"

// What the functions exchange.
struct JpegDesc {
  int width;
  int height;
  int components;     // 3 for RGB, 1 for greyscale
  int quality;        // 0 to 100, compression only
  const U8* input;    // the compressed stream, or for compression the pixel rows
  int inputSize;
  U8* output;         // the caller's room
  int outputSize;
  int compressedSize; // compression only: bytes written
};

// Header of the stream in input: width, height and components.
int JpegMemGetInfo(JpegDesc* desc);
// Decodes input into output, rows of width * components bytes without gap.
// The header must give desc's width, height and components exactly and the
// room must hold the image; else nothing is written.
int JpegMemDecompress(JpegDesc* desc);
// As JpegMemDecompress at the scale num / denom: the smallest of 1/1, 1/2,
// 1/4, 1/8 not below it.
int JpegMemDecompressScale(JpegDesc* desc, int num, int denom);
int JpegGetFileInfo(const char* path, JpegDesc* desc);
int JpegFileDecompress(const char* path, JpegDesc* desc);
// Checks only the component count against desc; the room is checked against
// the scaled image.
int JpegFileDecompressScale(const char* path, JpegDesc* desc, int num, int denom);
// Closes the file a file function has open, if any.
void CloseJPGFile(void);

// The tile decoders: block smoothing and dithering off.
int TJpegGetInfo(JpegDesc* desc);
int TJpegDecompress(JpegDesc* desc);
// Decodes input at the scale num / denom. The header's components must be
// desc's and the room must hold the full-size image of the header (not
// desc's size); every row written is also checked against the room.
int TJpegDecompressScale(JpegDesc* desc, int num, int denom);
// As TJpegDecompressScale, the decoded image also checked against room
// bytes (below 0: outputSize), giving the size decoded.
int TJpegDecompressScaleSize(JpegDesc* desc, int num, int denom, S64 room, int* pnWidth, int* pnHeight);
// Compresses width x height pixels of components bytes from input into
// output; 0 when a size is 0 or the stream does not fit the room.
int TJpegCompress(JpegDesc* desc);

// The denominator the decoders use for num / denom: the smallest of 1/1,
// 1/2, 1/4, 1/8 not below it.
int JpegScaleDenominator(int num, int denom);

// The toolkit's JPEG information: 0, or IIT_ERR_FILE.
int ReadJPGInfo(const char* path, JpegDesc* desc);
