// Fuzzer of the JPEG glue's memory decoders: arbitrary bytes as a JPEG
// stream, described, then decoded whole and at a reduced scale into room of
// exactly the size they need.
#include <vector>

#include "source/imagery/jpeg_glue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  JpegDesc d{};
  d.input = data;
  d.inputSize = (int)(size - 1);
  if (JpegMemGetInfo(&d) != 1 || (long)d.width * d.height > 1 << 20 || d.components < 1 || d.components > 4)
    return 0;
  std::vector<U8> out((size_t)d.width * d.height * d.components);
  d.output = out.data();
  d.outputSize = (int)out.size();
  (void)JpegMemDecompress(&d);
  const int denom = 1 << (data[size - 1] & 3);
  (void)JpegMemDecompressScale(&d, 1, denom);
  (void)TJpegDecompressScale(&d, 1, denom);
  return 0;
}
