/*
 * Reads page files through a seek-then-read wrapper over the platform's stream, opens and closes
 * them for the page reader, finds the suffix binding of a file name, and converts between local
 * paths and addresses. Every read seeks to the stored offset and then refreshes offset, start and
 * end through vUpdateFlags, so the block reader and the small readers share one position. Address
 * work goes through sSplit, built on libxml's raw URI parser, and sResolve, which merges a
 * relative address into its base; HTParse and HTWWWToLocal build new H_MEMORY text from the
 * resolved parts.
 */
#include "source/html/t_html_fileio.h"

#include <errno.h>
#include <string.h>
#include <strings.h>

#include <libxml/uri.h>

#include <string>
#include <vector>

#include "source/core/ls_sync.h"
#include "source/lsvc/lsvc.h"
#include "source/platform/platform.h"

namespace {

void vUpdateFlags(HT_FILE* file) {
  const long pos = ftell(file->fileid);
  // A failed ftell (negative) keeps the old offset rather than storing a wrapped value.
  file->offset = pos < 0 ? file->offset : (U32)pos;
  file->start = file->offset == 0 ? 1 : 0;
  // feof is set only after a read tried to go past the end, so a read that ends exactly at the
  // last byte leaves end at 0 until the next, empty read.
  file->end = feof(file->fileid) ? 1 : 0;
}

U32 u32ReadBytes(HT_FILE* file, U8* bytes, U32 count) {
  // Zeroing first makes a short read yield zeros: two bytes 01 02 left before the end give
  // pb_readlong 0x00000201.
  memset(bytes, 0, count);
  if (file->fileid == nullptr) return 0;
  if (fseek(file->fileid, (long)file->offset, SEEK_SET) != 0) return 0;
  const size_t got = fread(bytes, 1, count, file->fileid);
  vUpdateFlags(file);
  return (U32)got;
}

char* pcHeapCopy(const std::string& s) {
  char* p = static_cast<char*>(H_MEMORY_pvMalloc(s.size() + 1));
  if (p != nullptr) memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

// HTBind_find returns entries 7 ("*.*") and 8 ("*") by index, so these two must stay last and in
// this order.
const HT_BINDING s_Bindings[] = {
    {"pbp", "text/html", "8bit", 1.0},      {"htm", "text/html", "8bit", 1.0},
    {"html", "text/html", "8bit", 1.0},     {"jpe", "image/jpeg", "binary", 1.0},
    {"jpeg", "image/jpeg", "binary", 1.0},  {"jpg", "image/jpeg", "binary", 1.0},
    {"txt", "text/plain", "7bit", 0.5},     {"*.*", "www/unknown", "binary", 0.1},
    {"*", "www/unknown", "7bit", 0.5},
};

// The parts of an address that the conversions use.
struct URL_PARTS {
  bool ok = false;
  bool hasAccess = false, hasHost = false, hasPath = false;
  std::string access, host, path, query;
};

URL_PARTS sSplit(const char* url) {
  URL_PARTS parts;
  if (url == nullptr) return parts;
  // With raw set to 1, libxml does not unescape the parts, which is why percent-escapes stay as
  // written.
  xmlURIPtr uri = xmlParseURIRaw(url, 1);
  if (uri == nullptr) return parts;
  parts.ok = true;
  if (uri->scheme != nullptr) parts.hasAccess = true, parts.access = uri->scheme;
  if (uri->server != nullptr) parts.hasHost = true, parts.host = uri->server;
  if (uri->path != nullptr) parts.hasPath = true, parts.path = uri->path;
  else if (uri->opaque != nullptr) parts.hasPath = true, parts.path = uri->opaque;
  if (uri->query_raw != nullptr) parts.query = uri->query_raw;
  xmlFreeURI(uri);
  return parts;
}

// Resolves url against base as the page toolkit's parser does.
URL_PARTS sResolve(const char* url, const char* base) {
  URL_PARTS given = sSplit(url);
  if (!given.ok) return given;
  // Without a base the address is only split and its path simplified.
  if (base == nullptr || base[0] == '\0') {
    HTSimplify(given.path.data());
    given.path.resize(strlen(given.path.c_str()));
    return given;
  }
  URL_PARTS related = sSplit(base);
  if (!related.ok) return related;
  URL_PARTS out;
  out.ok = true;
  if (given.hasAccess) out.hasAccess = true, out.access = given.access;
  else if (related.hasAccess) out.hasAccess = true, out.access = related.access;
  // The base's host is taken only when either access is missing or both name the same access,
  // compared without case.
  if (given.hasHost) {
    out.hasHost = true, out.host = given.host;
  } else if (related.hasHost &&
             (!given.hasAccess || !related.hasAccess || strcasecmp(given.access.c_str(), related.access.c_str()) == 0)) {
    out.hasHost = true, out.host = related.host;
  }
  const bool sameAccess = !given.hasAccess || (related.hasAccess && strcasecmp(given.access.c_str(),
                                                                                 related.access.c_str()) == 0);
  if (given.hasPath && !given.path.empty() && given.path[0] == '/') {
    out.path = given.path;
  } else if (given.hasPath && !given.path.empty()) {
    // Example: base path "/a/b/c.htm" and path "d/e.htm" give "/a/b/" + "d/e.htm" =
    // "/a/b/d/e.htm"; a base path without a slash gives "d/e.htm" alone.
    if (sameAccess && !given.hasHost) {
      const size_t slash = related.path.rfind('/');
      out.path = (slash == std::string::npos ? std::string() : related.path.substr(0, slash + 1)) + given.path;
    } else {
      out.path = given.path;
    }
  } else {
    // An empty path keeps the base's path, and its query unless one is given.
    out.path = related.path;
    if (given.query.empty()) out.query = related.query;
  }
  if (!given.query.empty()) out.query = given.query;
  out.hasPath = !out.path.empty();
  HTSimplify(out.path.data());
  // HTSimplify only shortens the text and ends it with a null, so the length is cut to that null.
  out.path.resize(strlen(out.path.c_str()));
  return out;
}

}  // namespace

// ---------------------------------------------------------------- reader
int pb_fileopen(const char* path, HT_FILE* file) {
  file->fileid = PLATFORM_pFileOpen(path, "rb");
  if (file->fileid == nullptr) {
    file->start = file->end = file->offset = 0;
    return -1;
  }
  file->offset = 0;
  file->start = 1;
  file->end = feof(file->fileid) ? 1 : 0;
  return 0;
}

int pb_fileclose(HT_FILE* file) {
  if (file->fileid == nullptr) return -1;
  const int rc = LS_fclose(file->fileid);
  file->fileid = nullptr;
  return rc == 0 ? 0 : -1;
}

U32 pb_readblock(void* buffer, U32* size, HT_FILE* file) {
  U32 got = 0;
  // A missing file or a failed seek sets end, so the reader's loop stops instead of asking again.
  if (file->fileid != nullptr && fseek(file->fileid, (long)file->offset, SEEK_SET) == 0) {
    got = (U32)fread(buffer, 1, *size, file->fileid);
    vUpdateFlags(file);
  } else {
    file->end = 1;
  }
  *size = got;
  return file->end;
}

U32 pb_readlong(HT_FILE* file) {
  U8 b[4];
  (void)u32ReadBytes(file, b, 4);
  // Bytes are assembled little-endian: 01 02 03 04 read as 0x04030201.
  return (U32)b[0] | (U32)b[1] << 8 | (U32)b[2] << 16 | (U32)b[3] << 24;
}

U32 pb_readbyte(HT_FILE* file) {
  U8 b = 0;
  (void)u32ReadBytes(file, &b, 1);
  return b;
}

U32 pb_readword(HT_FILE* file) {
  U8 b[2];
  (void)u32ReadBytes(file, b, 2);
  return (U32)b[0] | (U32)b[1] << 8;
}

// ---------------------------------------------------------------- page access
HT_FILE* HTFileOpen(const char* localPath) {
  HT_FILE* file = static_cast<HT_FILE*>(H_MEMORY_pvMalloc(sizeof(HT_FILE)));
  if (file == nullptr) return nullptr;
  if (pb_fileopen(localPath, file) != 0) {
    log_me("HTML: fopen %s failed (%s)", localPath, strerror(errno));
    H_MEMORY_vFree(file);
    return nullptr;
  }
  return file;
}

int HTFileClose(HT_FILE* file) {
  if (file == nullptr) return -1;
  const int rc = pb_fileclose(file);
  H_MEMORY_vFree(file);
  return rc;
}

U32 fillBuffer(char* buffer, U32 size, HT_FILE* file) {
  U32 count = size;
  (void)pb_readblock(buffer, &count, file);
  return count;
}

const HT_BINDING* HTBind_find(const char* name) {
  // The dot is looked for only after the last slash, so in "dir.v2/page" the directory's dot is
  // not taken as a suffix and the "*" entry is returned.
  const char* slash = name != nullptr ? strrchr(name, '/') : nullptr;
  const char* base = slash != nullptr ? slash + 1 : name;
  const char* dot = base != nullptr ? strrchr(base, '.') : nullptr;
  if (dot == nullptr) return &s_Bindings[8];
  for (const HT_BINDING& b : s_Bindings) {
    // Suffixes compare without case: "PAGE.HTM" matches "htm".
    if (strcasecmp(b.suffix, dot + 1) == 0) return &b;
  }
  return &s_Bindings[7];
}


// ---------------------------------------------------------------- addresses
char* HTLocalToWWW(const char* localPath, const char* access) {
  if (localPath == nullptr || localPath[0] == '\0') return nullptr;
  std::string s = (access != nullptr && access[0] != '\0') ? access : "file";
  s += ":///";
  for (const char* p = localPath; *p != '\0'; ++p) s += *p == '\\' ? '/' : *p;
  return pcHeapCopy(s);
}

void HTSimplify(char* path) {
  if (path == nullptr || path[0] == '\0') return;
  // Split into segments; keep the leading slashes as they are.
  std::string in(path);
  // Leading slashes are kept whole, so a "//host" start is not collapsed.
  size_t lead = 0;
  while (lead < in.size() && in[lead] == '/') ++lead;
  std::string prefix = in.substr(0, lead);
  std::string rest = in.substr(lead);
  std::vector<std::string> segs;
  size_t pos = 0;
  bool trailingSlash = false;
  while (pos <= rest.size()) {
    size_t next = rest.find('/', pos);
    std::string seg = rest.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
    const bool last = next == std::string::npos;
    if (seg == ".") {
      if (last) trailingSlash = true;
    } else if (seg == "..") {
      if (!segs.empty() && segs.back() != "..") {
        segs.pop_back();
        if (last) trailingSlash = true;
      } else if (lead == 0) {
        segs.push_back("..");
      }
    } else {
      // Empty segments are kept, so "a//b" stays as written and a trailing "/" survives as an
      // empty last segment.
      segs.push_back(seg);
    }
    if (last) break;
    pos = next + 1;
  }
  std::string out = prefix;
  for (size_t i = 0; i < segs.size(); ++i) {
    if (i > 0) out += '/';
    out += segs[i];
  }
  // A final "." or ".." leaves a slash: "/a/b/.." gives "/a/".
  if (trailingSlash && !segs.empty()) out += '/';
  // The result is never longer than the input.
  if (out.size() > in.size()) out.resize(in.size());
  memcpy(path, out.c_str(), out.size() + 1);
}

char* HTParse(const char* url, const char* base) {
  const URL_PARTS parts = sResolve(url, base);
  if (!parts.ok) return nullptr;
  std::string s;
  if (parts.hasAccess) s += parts.access + ":";
  if (parts.hasHost || parts.hasAccess) s += "//" + parts.host;
  s += parts.path;
  if (!parts.query.empty()) s += "?" + parts.query;
  return pcHeapCopy(s);
}

char* HTWWWToLocal(const char* url, const char* base) {
  if (url == nullptr) return nullptr;
  const URL_PARTS parts = sResolve(url, base);
  if (!parts.ok) return nullptr;
  const std::string& access = parts.access;
  // Only "file", "cache" or no access count as local; any other access gives null.
  if (!(access.empty() || strcasecmp(access.c_str(), "file") == 0 || strcasecmp(access.c_str(), "cache") == 0))
    return nullptr;
  // No user profile: every host counts as this one.
  std::string path = parts.path;
  // Everything from the first ";" on is dropped from the path.
  const size_t cut = path.find(';');
  if (cut != std::string::npos) path.resize(cut);
  // A path starting "//mnt/mmc" loses one leading slash and is returned whatever the host.
  if (path.rfind("//mnt/mmc", 0) == 0) return pcHeapCopy(path.substr(1));
  // A host other than "localhost" is kept as a "//host" prefix on the path.
  if (!parts.host.empty() && strcasecmp(parts.host.c_str(), "localhost") != 0)
    return pcHeapCopy("//" + parts.host + path);
  return pcHeapCopy(path);
}

BOOLEAN HTURL_isAbsolute(const char* url) {
  if (url == nullptr) return FALSE;
  for (const char* p = url; *p != '\0'; ++p) {
    if (*p == ':') return TRUE;
    // A ":" counts only before the first "/", "?" or "#": "a/b:c" is FALSE and "http:x" is TRUE.
    if (*p == '/' || *p == '?' || *p == '#') break;
  }
  return FALSE;
}
