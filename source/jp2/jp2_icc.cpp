// The ICC profile check and its diagnostic listing.
#include "source/jp2/jp2_icc.h"

#include <stdio.h>
#include <string.h>

namespace {

// Packs four characters most significant first, so a signature built here equals Be32 of the same
// four bytes in the profile; being constexpr, it also works inside the static tables below.
constexpr U32 Sig(const char* s) { return (U32)s[0] << 24 | (U32)s[1] << 16 | (U32)s[2] << 8 | (U32)s[3]; }

U32 Be32(const U8* p) { return (U32)p[0] << 24 | (U32)p[1] << 16 | (U32)p[2] << 8 | p[3]; }
U16 Be16(const U8* p) { return (U16)(p[0] << 8 | p[1]); }

// One known colour space: its signature, its channel count, whether it may be restricted (only the
// one- and three-channel spaces are), and the name the listing prints.
struct Space {
  U32 sig;
  U32 channels;
  bool candidate;
  const char* name;
};

const Space SPACES[] = {
    {Sig("GRAY"), 1, true, "GRAY"},   {Sig("RGB "), 3, true, "RGB"},    {Sig("XYZ "), 3, true, "XYZ"},
    {Sig("Lab "), 3, true, "Lab"},    {Sig("Luv "), 3, true, "Luv"},    {Sig("YCbr"), 3, true, "YCbr"},
    {Sig("Yxy "), 3, true, "Yxy"},    {Sig("HSV "), 3, true, "HSV"},    {Sig("HLS "), 3, true, "HLS"},
    {Sig("CMY "), 3, true, "CMY"},    {Sig("3CLR"), 3, true, "3CLR"},   {Sig("2CLR"), 2, false, "2CLR"},
    {Sig("CMYK"), 4, false, "CMYK"},  {Sig("4CLR"), 4, false, "4CLR"},  {Sig("5CLR"), 5, false, "5CLR"},
    {Sig("6CLR"), 6, false, "6CLR"},  {Sig("7CLR"), 7, false, "7CLR"},  {Sig("8CLR"), 8, false, "8CLR"},
    {Sig("9CLR"), 9, false, "9CLR"},  {Sig("ACLR"), 10, false, "ACLR"}, {Sig("BCLR"), 11, false, "BCLR"},
    {Sig("CCLR"), 12, false, "CCLR"}, {Sig("DCLR"), 13, false, "DCLR"}, {Sig("ECLR"), 14, false, "ECLR"},
    {Sig("FCLR"), 15, false, "FCLR"},
};

// Linear search of SPACES; nullptr for a signature not in the table, which JP2_ICC_Check treats as
// an unsound profile.
const Space* FindSpace(U32 sig) {
  for (const Space& s : SPACES)
    if (s.sig == sig) return &s;
  return nullptr;
}

// Reads the fixed 128-byte header, all big-endian; the caller must have checked that at least 128
// bytes are present, since the last field read ends at byte 100.
void ReadHeader(JP2_ICC_Header* h, const U8* p) {
  h->size = Be32(p), h->cmm = Be32(p + 4), h->version = Be32(p + 8), h->deviceClass = Be32(p + 12);
  h->colourSpace = Be32(p + 16), h->pcs = Be32(p + 20);
  h->year = Be16(p + 24), h->month = Be16(p + 26), h->day = Be16(p + 28);
  h->hours = Be16(p + 30), h->minutes = Be16(p + 32), h->seconds = Be16(p + 34);
  h->signature = Be32(p + 36), h->platform = Be32(p + 40), h->flags = Be32(p + 44);
  h->manufacturer = Be32(p + 48), h->model = Be32(p + 52);
  h->attributes[0] = Be32(p + 60), h->attributes[1] = Be32(p + 56);
  h->intent = Be32(p + 64);
  h->illuminant[0] = Be32(p + 68), h->illuminant[1] = Be32(p + 72), h->illuminant[2] = Be32(p + 76);
  h->creator = Be32(p + 80);
  memcpy(h->id, p + 84, 16);
}

// The tag table lies whole inside the profile.
bool TagTableFits(const U8* p, U32 length) {
  // The tag count is the word at byte 128, and each entry takes 12 bytes after it; the sum is
  // computed in 64 bits so a huge count cannot wrap, e.g. a count of 5 needs 132 + 60 = 192 bytes.
  if (length < 132) return false;
  return (unsigned long long)132 + 12ull * Be32(p + 128) <= length;
}

}  // namespace

int JP2_ICC_Check(JP2_ICC_Header* h, const U8* p, U32 length, U32* restricted, U32* channels) {
  *restricted = 0, *channels = 0;
  // Rejects a missing profile, one shorter than its header, or one whose declared size runs past
  // the bytes given.
  if (p == nullptr || length < 128 || Be32(p) > length) return JP2_ERR_ICC;
  ReadHeader(h, p);
  const Space* space = FindSpace(h->colourSpace);
  // A sound profile needs a known colour space, an XYZ or Lab connection space and the "acsp" file
  // signature.
  if (space == nullptr || (h->pcs != Sig("XYZ ") && h->pcs != Sig("Lab ")) || h->signature != Sig("acsp"))
    return JP2_ERR_ICC;
  U32 flag = 0;
  // Only an input-device profile of a one- or three-channel space with an XYZ connection space can
  // be restricted; any other sound profile returns 0 with *restricted left 0.
  if (h->deviceClass == Sig("scnr") && space->candidate && h->pcs == Sig("XYZ ")) {
    if (!TagTableFits(p, length)) return JP2_ERR_ICC;
    // Safe to read every entry now, because TagTableFits bounded count against length.
    const U32 count = Be32(p + 128);
    static const U32 RGB_TAGS[6] = {Sig("rTRC"), Sig("gTRC"), Sig("bTRC"), Sig("rXYZ"), Sig("gXYZ"), Sig("bXYZ")};
    U32 seen = 0;
    // The loop ends at the first entry that makes the profile restricted.
    for (U32 i = 0; i < count && !flag; i++) {
      const U32 tag = Be32(p + 132 + 12 * i);
      // A grey profile needs just a kTRC tag; a three-channel one needs all six curve and column
      // tags, in any order. Each sets one bit of seen, so 0x3F means all six, e.g. after rTRC,
      // gXYZ, bTRC, rXYZ, gTRC and bXYZ.
      if (space->channels == 1) {
        flag = tag == Sig("kTRC");
      } else {
        for (int k = 0; k < 6; k++)
          if (tag == RGB_TAGS[k]) seen |= 1u << k;
        flag = seen == 0x3F;
      }
    }
  }
  *restricted = flag, *channels = space->channels;
  return 0;
}

int JP2_ICC_Parse(const U8* p, U32 length) {
  JP2_ICC_Header h{};
  U32 restricted, channels;
  // The check result is what the listing returns, unless the tag table cannot be listed.
  const int result = JP2_ICC_Check(&h, p, length, &restricted, &channels);
  FILE* f = fopen("log.txt", "w");
  // When the file cannot be opened, nothing is listed and the check result is returned as it
  // stands.
  if (f == nullptr) return result;
  if (p != nullptr && length >= 128) {
    ReadHeader(&h, p);
    fprintf(f, "\nParsing ICC Profile Header\n--------------------------\n");
    fprintf(f, "Profile Size      : %ld\n", (long)h.size);
    fprintf(f, "CMM Type signature: %ld\n", (long)h.cmm);
    fprintf(f, "Profile Version   : %02d.%02d.%02d.%02d\n", p[8], p[9], p[10], p[11]);
    static const struct {
      const char* sig;
      const char* text;
    } CLASSES[] = {{"scnr", "Input Device"}, {"mntr", "Display Device"},        {"prtr", "Output Device"},
                   {"link", "DeviceLink"},   {"spac", "ColorSpace Conversion"}, {"abst", "Abstract"},
                   {"nmcl", "Named Color"}};
    const char* cls = "Unknown";
    // Every entry is compared and the last match wins; "Unknown" stays when none matches.
    for (const auto& c : CLASSES)
      if (Sig(c.sig) == h.deviceClass) cls = c.text;
    fprintf(f, "Device/Profile    : 0x%08lx (%s)\n", (unsigned long)h.deviceClass, cls);
    const Space* space = FindSpace(h.colourSpace);
    if (space != nullptr)
      fprintf(f, "Colour Space      : '%s'\n", space->name);
    else
      fprintf(f, "Colour Space      : error - unknown colour space\n");
    if (h.pcs == Sig("XYZ "))
      fprintf(f, "PCS               : 'XYZ'\n");
    else if (h.pcs == Sig("Lab "))
      fprintf(f, "PCS               : 'Lab'\n");
    else
      fprintf(f, "PCS               : error - unknown PCS\n");
    fprintf(f, "Created           : %02d/%02d/%4d at %02d:%2d:%2d\n", h.day, h.month, h.year, h.hours, h.minutes,
            h.seconds);
    fprintf(f, "Profile File Sig  : 0x%08lx\n", (unsigned long)h.signature);
    static const struct {
      U32 sig;
      const char* text;
    } PLATFORMS[] = {{Sig("APPL"), "Apple Computer, Inc."},  {Sig("MSFT"), "Microsoft Corporation"},
                     {Sig("SGI "), "Silicon Graphics, Inc"}, {Sig("SUNW"), "Sun Microsystems, Inc"},
                     {Sig("TGNT"), "Taligent, Inc"},         {0, "None specified"}};
    const char* platform = "error - unrecognised signature";
    // A platform field of 0 matches the "None specified" entry.
    for (const auto& pl : PLATFORMS)
      if (pl.sig == h.platform) platform = pl.text;
    fprintf(f, "Primary Platform  : %s\n", platform);
    fprintf(f, "Profile Flags     : 0x%08lx\n", (unsigned long)h.flags);
    fprintf(f, "Device Man.       : %c%c%c%c\n", p[48], p[49], p[50], p[51]);
    fprintf(f, "Device Model      : %c%c%c%c\n", p[52], p[53], p[54], p[55]);
    fprintf(f, "Device Attribute  : 0x%0lx8 0x%0lx8\n", (unsigned long)Be32(p + 56), (unsigned long)Be32(p + 60));
    fprintf(f, "Rendering Intent  : 0x%0lx8\n", (unsigned long)h.intent);
    fprintf(f, "XYZ Number        : (%ld, %ld, %ld)\n", (long)(S32)h.illuminant[0], (long)(S32)h.illuminant[1],
            (long)(S32)h.illuminant[2]);
    fprintf(f, "Profile Creator   : '%c%c%c%c'\n", p[80], p[81], p[82], p[83]);
    fprintf(f, "Profile ID        : 0x%02x%02x%02x%02x%02x%02x%02x%02x 0x%02x%02x%02x%02x%02x%02x%02x%02x\n", h.id[0],
            h.id[1], h.id[2], h.id[3], h.id[4], h.id[5], h.id[6], h.id[7], h.id[8], h.id[9], h.id[10], h.id[11],
            h.id[12], h.id[13], h.id[14], h.id[15]);
    fprintf(f, "\nParsing ICC Profile Tag Table\n-----------------------------\n");
  }
  int out = result;
  // A tag table that does not lie whole inside the profile turns the result into −56 even when the
  // header check passed.
  if (p == nullptr || !TagTableFits(p, length)) {
    out = JP2_ERR_ICC;
  } else {
    static const struct {
      U32 sig;
      const char* text;
    } TAGS[] = {{Sig("kTRC"), "Gray TRC"},          {Sig("rTRC"), "Red TRC"},
                {Sig("gTRC"), "Green TRC"},         {Sig("bTRC"), "Blue TRC"},
                {Sig("rXYZ"), "Red matrix column"}, {Sig("gXYZ"), "Green matrix column"},
                {Sig("bXYZ"), "Blue matrix column"}};
    const U32 count = Be32(p + 128);
    for (U32 i = 0; i < count; i++) {
      const U8* e = p + 132 + 12 * i;
      const U32 sig = Be32(e), off = Be32(e + 4), size = Be32(e + 8);
      // Prints each tag's byte range inclusively, e.g. offset 300 and size 14 print as 300 -> 313.
      fprintf(f, "Tag %4ld : 0x%08lx (%5ld -> %5ld)  ", (long)i, (unsigned long)sig, (long)off,
              (long)off + (long)size - 1);
      for (const auto& t : TAGS)
        if (t.sig == sig) fputs(t.text, f);
      fputc('\n', f);
    }
  }
  fclose(f);
  return out;
}
