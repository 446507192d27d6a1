// File and device names (u_file.h).
#include "source/core/u_file.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>

#include "source/lsvc/lsvc.h"

namespace {

// A new path block holding the text, or NULL (traced) when the text does
// not fit or no block is free.
char* psNewPath(const char* what, const char* text, size_t length) {
  // length excludes the terminator, so with U_FILE_PATH_SIZE at 127 the longest accepted text is
  // 126 bytes.
  if (length + 1 > U_FILE_PATH_SIZE) {
    log_me("U_FILE: %s of %zu bytes refused (a path holds %zu): %.40s...", what, length, U_FILE_PATH_SIZE - 1,
           text);
    return nullptr;
  }
  // Every block has the full U_FILE_PATH_SIZE bytes, whatever the length of the text it holds.
  char* block = (char*)H_MEMORY_pvMalloc(U_FILE_PATH_SIZE);
  if (block == nullptr) {
    log_me("U_FILE: no block for %s", what);
    return nullptr;
  }
  memcpy(block, text, length);
  block[length] = '\0';
  return block;
}

}  // namespace

char* U_FILE_psCreateDeviceName(const char* psDevice, U8 u8Unit) {
  if (psDevice == nullptr) psDevice = "";
  // The unit becomes a single character, '0' + unit, so unit 1 gives '1'.
  const char digit = (char)('0' + u8Unit);
  // The 512-byte stage takes the whole expansion first, so an overlong device name shows up in
  // snprintf's count instead of being cut; psNewPath then applies the tighter path limit.
  char path[512];
  int n;
  if (strcmp(psDevice, "mmc") == 0) {
    n = snprintf(path, sizeof path, "/mnt/mmc%c/", digit);
  } else if (strcmp(psDevice, "mvn") == 0) {
    n = (u8Unit == 0) ? snprintf(path, sizeof path, "/usr/tessix/")
                      : snprintf(path, sizeof path, "/usr/tessix/data%c/", digit);
  } else {
    n = snprintf(path, sizeof path, "/usr/tessix/%s%c/", psDevice, digit);
  }
  if (n < 0) return nullptr;
  // snprintf returns the length it wanted to write, so n at or above 512 means the text in path
  // was truncated.
  if ((size_t)n >= sizeof path) {
    log_me("U_FILE: device name of %zu bytes refused", strlen(psDevice));
    return nullptr;
  }
  return psNewPath("device path", path, (size_t)n);
}

char* U_FILE_psComposeFileName(const char* psDirectory, const char* psFileName) {
  if (psDirectory == nullptr) psDirectory = "";
  if (psFileName == nullptr) psFileName = "";
  const size_t dir = strlen(psDirectory);
  const size_t name = strlen(psFileName);
  // Checked before anything is copied into joined, which holds exactly U_FILE_PATH_SIZE bytes: a
  // 100-byte directory plus a 27-byte name needs 128 bytes and is refused.
  if (dir + name + 1 > U_FILE_PATH_SIZE) {
    log_me("U_FILE: file name of %zu bytes refused (a path holds %zu): %.40s...", dir + name,
           U_FILE_PATH_SIZE - 1, psFileName);
    return nullptr;
  }
  // joined gets no terminator here; psNewPath copies dir + name bytes and adds the zero itself.
  char joined[U_FILE_PATH_SIZE];
  memcpy(joined, psDirectory, dir);
  memcpy(joined + dir, psFileName, name);
  return psNewPath("file name", joined, dir + name);
}

BOOLEAN U_FILE_bAddExtension(char* psFileName, size_t size, const char* psExtension) {
  if (psFileName == nullptr || psExtension == nullptr) return FALSE;
  // strnlen is bounded by size, so a buffer with no zero in its first size bytes gives name ==
  // size and is refused below.
  const size_t name = strnlen(psFileName, size);
  const size_t ext = strlen(psExtension);
  // Room is needed for the dot, the extension and the zero: name "a" with extension "bin" needs 1
  // + 1 + 3 + 1 = 6 bytes, so size 5 is refused.
  if (name >= size || name + 1 + ext + 1 > size) {
    log_me("U_FILE: extension %.16s refused: %zu bytes do not hold %.40s.%.16s", psExtension, size, psFileName,
           psExtension);
    return FALSE;
  }
  psFileName[name] = '.';
  // ext + 1 also copies the extension's terminating zero.
  memcpy(psFileName + name + 1, psExtension, ext + 1);
  return TRUE;
}

BOOLEAN U_FILE_bCheckExtension(const char* psFileName, const char* psExtension) {
  if (psFileName == nullptr || psExtension == nullptr) return FALSE;
  const size_t name = strlen(psFileName);
  const size_t ext = strlen(psExtension);
  // The name must be longer than the extension so that a character remains for the dot: "a.BIN"
  // with "bin" gives TRUE, while "bin" with "bin" gives FALSE.
  if (ext == 0 || name <= ext) return FALSE;
  if (strcasecmp(psFileName + name - ext, psExtension) != 0) return FALSE;
  return psFileName[name - ext - 1] == '.' ? TRUE : FALSE;
}

BOOLEAN U_FILE_bIsolateFileName(const char* psFullName, char* psShortName, size_t size) {
  if (psShortName == nullptr || size == 0) return FALSE;
  // The buffer is emptied first, so every failure after this leaves an empty string.
  psShortName[0] = '\0';
  if (psFullName == nullptr) return FALSE;
  const char* slash = strrchr(psFullName, '/');
  const char* name = slash != nullptr ? slash + 1 : psFullName;
  const size_t length = strlen(name);
  // "/mnt/mmc1/a.bin" yields "a.bin", which needs a buffer of at least 6 bytes.
  if (length + 1 > size) {
    log_me("U_FILE: file name of %zu bytes refused (the buffer holds %zu): %.40s...", length, size - 1, name);
    return FALSE;
  }
  memcpy(psShortName, name, length + 1);
  return TRUE;
}

void U_FILE_vMarkDeviceName(char* psPath) {
  if (psPath == nullptr || psPath[0] != '/') return;
  if (strncmp(psPath + 1, "mnt", 3) == 0) {
    // p never points at the terminator inside the loop, so p[1] is within the string and at most
    // overwrites the existing zero.
    for (char* p = psPath + 4; *p != '\0'; ++p) {
      if (*p >= '0' && *p <= '9') {
        p[1] = '\0';
        return;
      }
    }
    return;
  }
  psPath[1] = '\0';
}
