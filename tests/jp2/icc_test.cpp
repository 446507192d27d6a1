// The ICC profile check: sizes, colour spaces and their channel counts, the
// restricted profiles of a plain JP2 file; and the diagnostic listing,
// written in a scratch folder of the test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "source/jp2/jp2_icc.h"
#include "tests/support/temp_root.h"

namespace {

// Builds a synthetic ICC profile in a byte vector whose 128-byte header starts zeroed.
struct Profile {
  std::vector<U8> b = std::vector<U8>(128);
  // Writes v big-endian at offset at, growing the vector first so that writes past the end extend
  // the profile; Put(128, n) on the fresh 128 bytes grows it to 132.
  void Put(size_t at, U32 v) {
    if (b.size() < at + 4) b.resize(at + 4);
    b[at] = (U8)(v >> 24), b[at + 1] = (U8)(v >> 16), b[at + 2] = (U8)(v >> 8), b[at + 3] = (U8)v;
  }
  // Packs four characters into one U32 with the first character in the top byte, matching how Put
  // lays the value out.
  static U32 Sig(const char* s) { return (U32)s[0] << 24 | (U32)s[1] << 16 | (U32)s[2] << 8 | (U32)(U8)s[3]; }
  // Tag entries are 12 bytes from offset 132, each pointing at offset 200 with length 14; the
  // total size goes in last because the entries grow the vector, e.g. seven tags end at 132 + 12 *
  // 7 = 216 bytes.
  Profile(const char* cls, const char* space, const char* pcs, std::vector<const char*> tags = {}) {
    Put(12, Sig(cls)), Put(16, Sig(space)), Put(20, Sig(pcs)), Put(36, Sig("acsp"));
    Put(8, 0x02100000);
    Put(128, (U32)tags.size());
    for (size_t i = 0; i < tags.size(); i++)
      Put(132 + 12 * i, Sig(tags[i])), Put(136 + 12 * i, 200), Put(140 + 12 * i, 14);
    Put(0, (U32)b.size());
  }
};

const std::vector<const char*> RGB_TAGS = {"rXYZ", "desc", "gXYZ", "bXYZ", "rTRC", "gTRC", "bTRC"};

TEST(Jp2Icc, ProfilesChecked) {
  struct Case {
    const char* what;
    Profile p;
    size_t length;  // 0: the profile's own
    // On an expected error, restricted and channels are both expected to come back as 0.
    int err;
    U32 restricted, channels;
  } cases[] = {
      {"input RGB with XYZ and all six tags", Profile("scnr", "RGB ", "XYZ ", RGB_TAGS), 0, 0, 1, 3},
      {"input RGB with Lab", Profile("scnr", "RGB ", "Lab ", RGB_TAGS), 0, 0, 0, 3},
      {"input RGB without bTRC", Profile("scnr", "RGB ", "XYZ ", {"rXYZ", "gXYZ", "bXYZ", "rTRC", "gTRC"}), 0, 0, 0, 3},
      {"display RGB", Profile("mntr", "RGB ", "XYZ ", RGB_TAGS), 0, 0, 0, 3},
      {"input grey with kTRC", Profile("scnr", "GRAY", "XYZ ", {"kTRC"}), 0, 0, 1, 1},
      {"CMYK", Profile("prtr", "CMYK", "Lab ", {}), 0, 0, 0, 4},
      {"twelve colours", Profile("scnr", "CCLR", "XYZ ", {}), 0, 0, 0, 12},
      {"colour space XCLR", Profile("scnr", "XCLR", "XYZ ", {}), 0, JP2_ERR_ICC, 0, 0},
      {"PCS RGB", Profile("scnr", "RGB ", "RGB ", {}), 0, JP2_ERR_ICC, 0, 0},
      {"127 bytes", Profile("mntr", "RGB ", "XYZ ", {}), 127, JP2_ERR_ICC, 0, 0},
      {"tag table past the end", Profile("scnr", "GRAY", "XYZ ", {"kTRC", "wtpt"}), 140, JP2_ERR_ICC, 0, 0},
  };
  for (Case& c : cases) {
    // A nonzero length also rewrites the size field, so only the tag table disagrees with the
    // length: two tags make 156 bytes, and at 140 the second entry (144 to 155) falls outside.
    const U32 length = c.length ? (U32)c.length : (U32)c.p.b.size();
    if (c.length) c.p.Put(0, length);
    JP2_ICC_Header h;
    // The 9s show that Check writes both outputs, including the 0s on failure.
    U32 restricted = 9, channels = 9;
    EXPECT_EQ(JP2_ICC_Check(&h, c.p.b.data(), length, &restricted, &channels), c.err) << c.what;
    EXPECT_EQ(restricted, c.restricted) << c.what;
    EXPECT_EQ(channels, c.channels) << c.what;
  }
  // The size field says more than the box holds.
  Profile p("mntr", "RGB ", "XYZ ");
  p.Put(0, 3000);
  JP2_ICC_Header h;
  U32 r, n;
  // The vector holds 128 bytes, so 128 is passed, far less than the 3000 in the size field.
  EXPECT_EQ(JP2_ICC_Check(&h, p.b.data(), 2000 > p.b.size() ? (U32)p.b.size() : 2000, &r, &n), JP2_ERR_ICC);
  Profile ok("scnr", "RGB ", "XYZ ", RGB_TAGS);
  // On success the header is filled from the bytes; the version is the value Put at offset 8.
  ASSERT_EQ(JP2_ICC_Check(&h, ok.b.data(), (U32)ok.b.size(), &r, &n), 0);
  EXPECT_EQ(h.version, 0x02100000u);
  EXPECT_EQ(h.deviceClass, Profile::Sig("scnr"));
}

// Parse writes log.txt in the current folder, so the test reads it while in the scratch folder and
// moves back before checking.
TEST(Jp2Icc, ListingGoesToLogTxtOfTheCurrentFolder) {
  const std::string dir = temp_root::Make("jp2_icc_test");
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  Profile p("scnr", "GRAY", "XYZ ", {"kTRC", "wtpt"});
  const int err = JP2_ICC_Parse(p.b.data(), (U32)p.b.size());
  std::ifstream f("log.txt");
  std::stringstream text;
  text << f.rdbuf();
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(err, 0);
  const std::string s = text.str();
  for (const char* line :
       {"\nParsing ICC Profile Header\n--------------------------\n", "Profile Version   : 02.16.00.00\n",
        "(Input Device)\n", "Colour Space      : 'GRAY'\n", "PCS               : 'XYZ'\n",
        "Primary Platform  : None specified\n", "\nParsing ICC Profile Tag Table\n-----------------------------\n",
        "Tag    0 : 0x6b545243 (  200 ->   213)  Gray TRC\n", "Tag    1 : 0x77747074 (  200 ->   213)  \n"})
    EXPECT_NE(s.find(line), std::string::npos) << line << "\nin\n" << s;
}

}  // namespace
