// Fuzzer of the AIS payload reader: any text read as an armoured payload;
// the record it gives is read whole and given back.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "source/serial/ais_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string payload((const char*)data, size);
  AISMessage* m = AISReader::ReadAISBlob(payload.c_str(), 0);
  if (m != nullptr) {
    if (m->MessageType < 1 || m->MessageType > 24) abort();
    if (auto* r = dynamic_cast<AISClassAExtendedPositionReport*>(m)) {
      if (r->Name[20] != 0 || r->CallSign[7] != 0 || r->Destination[20] != 0) abort();
    }
    AISReader::vDispose(m);
  }
  (void)GetRegInfoFromMMSI((S32)(size * 2654435761u));
  return 0;
}
