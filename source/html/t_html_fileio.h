// Pilot-book page files: the page-file reader through which every page byte
// is read, the open and close of a page for the reader, the conversion
// between local paths and "file" addresses, and the suffix bindings that
// tell which file names hold pages.
#pragma once

#include <stdio.h>

#include "source/base/types.h"

// One open page file. Every read seeks to offset first, so reads do not
// depend on the stream's own position.
struct HT_FILE {
  FILE* fileid;
  U32 start;   // 1 while the read offset is 0
  U32 end;     // the end-of-file flag after the last read
  U32 offset;  // byte offset of the next read
};

// The reader asks for pages in blocks of this size.
constexpr U32 HT_FILE_BLOCK = 512;

int pb_fileopen(const char* path, HT_FILE* file);
int pb_fileclose(HT_FILE* file);
// size: in the bytes wanted, out the bytes read. Returns the end flag.
U32 pb_readblock(void* buffer, U32* size, HT_FILE* file);
U32 pb_readlong(HT_FILE* file);
U32 pb_readbyte(HT_FILE* file);
// Reads two bytes (little-endian); nothing in the unit uses the value.
U32 pb_readword(HT_FILE* file);

// Opens a page for the reader: a new HT_FILE (H_MEMORY) or null, with a
// trace line naming the path and the error, when it cannot be opened.
HT_FILE* HTFileOpen(const char* localPath);
// Closes and frees it: 0, or -1 without a file or when the close failed.
int HTFileClose(HT_FILE* file);
// The next block of up to size bytes: the count read, 0 at the end.
U32 fillBuffer(char* buffer, U32 size, HT_FILE* file);

// Suffix bindings of local pages.
struct HT_BINDING {
  const char* suffix;
  const char* type;
  const char* transfer;
  double quality;
};
// The binding of a file name by its suffix (without case): the "*.*" entry
// for an unknown suffix, "*" for a name without one.
const HT_BINDING* HTBind_find(const char* name);

// Local path to "file" address: access (default "file"), ":///" and the
// path with backslashes turned to slashes. A new H_MEMORY text or null for
// an empty path.
char* HTLocalToWWW(const char* localPath, const char* access);
// Address, relative to base when it is relative, to local path: a new
// H_MEMORY text, or null when the address is not local or does not parse.
// Percent-escapes stay as written.
char* HTWWWToLocal(const char* url, const char* base);
// TRUE when the address names its access (a ":" before any "/", "?", "#").
BOOLEAN HTURL_isAbsolute(const char* url);
// The address resolved against base, with "." and ".." segments removed:
// a new H_MEMORY text, null when either does not parse.
char* HTParse(const char* url, const char* base);
// Removes "." and ".." segments from a path in place.
void HTSimplify(char* path);
