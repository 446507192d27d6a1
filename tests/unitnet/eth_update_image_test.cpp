// Accessory update images on a card, the gateway's advertisement and
// answers, and the autopilot accessories' messages, as the updater reads
// and writes them.
#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "source/unitnet/u_eth_update.h"
#include "tests/support/temp_root.h"

namespace {

using Bytes = std::vector<U8>;

// Grows the buffer when the write runs past its end, so a marker placed near or beyond the end
// still fits; Image trims the growth afterwards.
void vPut(Bytes& b, size_t at, const void* p, size_t n) {
  if (b.size() < at + n) b.resize(at + n);
  memcpy(b.data() + at, p, n);
}
// Writes v least significant byte first, so 110 (0x6E) becomes 6E 00 00 00.
void vPutLe(Bytes& b, size_t at, U32 v) {
  const U8 le[4] = {(U8)v, (U8)(v >> 8), (U8)(v >> 16), (U8)(v >> 24)};
  vPut(b, at, le, 4);
}
// An image body of the given size (a pattern that holds no marker) with the
// identification at idAt and the version marker at verAt (none for npos).
Bytes Image(size_t size, size_t idAt, U32 magic, size_t verAt = std::string::npos, U32 version = 0) {
  Bytes b(size);
  // Byte i is (i * 7 + 3) mod 256, so byte 0 is 3 and byte 1 is 10; the markers are written over
  // this pattern afterwards.
  for (size_t i = 0; i < size; ++i) b[i] = (U8)(i * 7 + 3);
  if (idAt != std::string::npos) {
    vPut(b, idAt, "XYZZY", 5);
    // The identification is the five marker bytes and then the four-byte magic, nine bytes in all,
    // so a marker at 503 ends exactly on byte 512.
    vPutLe(b, idAt + 5, magic);
  }
  if (verAt != std::string::npos) {
    // The version marker is eight bytes with its trailing zero and is followed by the four-byte
    // version, twelve bytes in all: at 500 it ends on byte 512, at 501 it crosses it.
    vPut(b, verAt, "@V@e@r@\0", 8);
    vPutLe(b, verAt + 8, version);
  }
  // Cuts off whatever vPut added past size, so a marker placed near the end is truncated rather
  // than lengthening the image.
  b.resize(size);
  return b;
}

// Marks a case with no identification or no version marker.
constexpr size_t NONE = std::string::npos;

TEST(EthUpdateImage, IdentificationAndVersionOnlyWithinTheFirst512Bytes) {
  struct Case {
    const char* what;
    size_t size, idAt;
    U32 magic, asked;
    size_t verAt;
    bool identified;
    U32 version;
  };
  // asked is the magic searched for; an image is identified only when a marker carrying that magic
  // lies wholly within the first 512 bytes, and the version falls back to ETH_UPDATE_NO_VERSION
  // when its twelve bytes do not.
  const Case cases[] = {
      {"gateway image at the start", 2000, 0, 110, 110, 40, true, 2013},
      {"remote image asked as controller", 2000, 0, 347, 346, 40, false, 2013},
      {"magic ends on byte 512", 2000, 503, 346, 346, 100, true, 2013},
      {"magic crosses byte 512", 2000, 504, 346, 346, 100, false, 2013},
      {"marker beyond 512", 4000, 900, 110, 110, 100, false, 2013},
      {"no marker", 2000, NONE, 0, 110, 100, false, 2013},
      {"version missing", 2000, 10, 110, 110, NONE, true, ETH_UPDATE_NO_VERSION},
      {"version ends on byte 512", 2000, 10, 110, 110, 500, true, 2013},
      {"version crosses byte 512", 2000, 10, 110, 110, 501, true, ETH_UPDATE_NO_VERSION},
      {"version beyond 512", 2000, 10, 110, 110, 800, true, ETH_UPDATE_NO_VERSION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b = Image(c.size, c.idAt, c.magic, c.verAt, 2013);
    // The length passed also bounds the search; idAt + 8 (checked below) cuts off the last magic
    // byte, so that marker is not found.
    EXPECT_EQ(U_ETH_UPDATE_bIdentify(b.data(), (U32)b.size(), c.asked), c.identified ? TRUE : FALSE);
    EXPECT_EQ(U_ETH_UPDATE_u32Version(b.data(), (U32)b.size()), c.version);
    // A header read short is searched only within what was read.
    if (c.idAt != NONE) EXPECT_FALSE(U_ETH_UPDATE_bIdentify(b.data(), (U32)c.idAt + 8, c.asked));
  }
  // A second marker after a decoy with another number still identifies.
  Bytes b = Image(600, 0, 347);
  // The image now has a 347 marker at 0 and a 110 marker at 20; both are found, so the search goes
  // on past a marker whose magic does not match.
  vPut(b, 20, "XYZZY", 5);
  vPutLe(b, 25, 110);
  EXPECT_TRUE(U_ETH_UPDATE_bIdentify(b.data(), (U32)b.size(), 110));
  EXPECT_TRUE(U_ETH_UPDATE_bIdentify(b.data(), (U32)b.size(), 347));
}

// The CRC register an independent implementation gives: XMODEM over all but
// the last two bytes, XOR those two bytes.
U16 u16CrcByCrcmod(const std::string& path) {
  // The CRC is computed by python3 with the crcmod package and printed as a decimal integer.
  const std::string cmd =
      "/usr/bin/python3 -c \"import sys,crcmod; d=open(sys.argv[1],'rb').read(); "
      "f=crcmod.predefined.mkCrcFun('xmodem'); print(f(d[:-2]) ^ (d[-2]<<8 | d[-1]))\" " +
      path;
  FILE* p = popen(cmd.c_str(), "r");
  // Gives 0 when the process cannot start; an unreadable answer keeps 0x10000, which fails the
  // check below and then truncates to 0.
  if (p == nullptr) return 0;
  unsigned v = 0x10000;
  if (fscanf(p, "%u", &v) != 1) v = 0x10000;
  pclose(p);
  EXPECT_LT(v, 0x10000u) << "python3-crcmod did not answer";
  return (U16)v;
}

// SetUp makes a directory under the test root; Write puts a file there and returns its path.
class EthUpdateCard : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = temp_root::Make("eth_update_card"); }
  std::string Write(const std::string& name, const Bytes& b) {
    const std::string path = dir_ + "/" + name;
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is used.
    std::ofstream(path, std::ios::binary).write((const char*)b.data(), (std::streamsize)b.size());
    return path;
  }
  std::string dir_;
};

TEST_F(EthUpdateCard, AnImageIsReadWithItsSizeVersionAndWholeFileCheckWord) {
  struct Case {
    const char* name;
    size_t size;
    bool taken;
  };
  // 511 bytes is one short of the header and is refused; 512 is exactly the header; 4097 and
  // 150001 leave a partial last block in a 4096-byte buffer, while 12288 is three whole blocks.
  const Case cases[] = {{"SHORT.BIN", 511, false},   {"EXACT.BIN", 512, true},     {"ODD.bin", 4097, true},
                        {"BLOCKS.BIN", 12288, true}, {"LARGE.BIN", 150001, true}};
  // The updater's 4096-byte file buffer, and one of just the header.
  for (size_t buffer : {4096u, 512u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " through " + std::to_string(buffer));
      const std::string path = Write(c.name, Image(c.size, 0, 110, 12, 2100));
      FILE* f = fopen(path.c_str(), "rb");
      ASSERT_NE(f, nullptr);
      Bytes b(buffer);
      ETH_UPDATE_IMAGE image{};
      // The file is read through the buffer given; both the 4096-byte and the 512-byte buffer must
      // give the same size, version and check word.
      EXPECT_EQ(U_ETH_UPDATE_bReadImage(f, path.c_str(), 110, b.data(), (U32)b.size(), &image),
                c.taken ? TRUE : FALSE);
      if (c.taken) {
        EXPECT_EQ(image.fileSize, c.size);
        EXPECT_EQ(image.updateVersion, 2100u);
        EXPECT_EQ(image.crcVal, u16CrcByCrcmod(path));
        // The whole file was read for the check word, yet the position must be back at 0 when the
        // call returns.
        EXPECT_EQ(ftell(f), 0) << "left at its start for the transfer";
      }
      fclose(f);
    }
  }
  // A buffer too small for the header reads nothing.
  const std::string path = Write("GW.BIN", Image(2000, 0, 110, 12, 2100));
  FILE* f = fopen(path.c_str(), "rb");
  // One byte short of the 512-byte header.
  U8 small[511];
  ETH_UPDATE_IMAGE image{};
  EXPECT_FALSE(U_ETH_UPDATE_bReadImage(f, path.c_str(), 110, small, sizeof small, &image));
  fclose(f);
}

TEST_F(EthUpdateCard, TheCardsRootIsSearchedForTheAccessorysImageOnly) {
  // The unit's own update image (no marker), a gateway image under a name
  // that does not end in BIN, a short gateway image and the real ones.
  Write("UNIT.BIN", Image(3000, NONE, 0));
  // Refused by its name, not its contents.
  Write("GATEWAY.TXT", Image(3000, 0, 110, 20, 3000));
  // Carries the right magic but is shorter than the header.
  Write("TINY.BIN", Image(300, 0, 110, 20, 3000));
  const Bytes remote = Image(1500, 4, 347, 30, 1200);
  const Bytes gateway = Image(2000, 4, 110, 30, 2500);
  // Ends in BIN without a dot, which the name rule accepts.
  Write("REMOTEBIN", remote);
  Write("gw.Bin", gateway);
  // A directory whose name looks like an image must be passed over.
  std::filesystem::create_directories(dir_ + "/SUB.BIN");
  struct Case {
    ETH_UPDATE_TYPE type;
    const Bytes* image;
    U32 version;
  };
  // No file on the card is expected to match the magic asked for KL2C.
  const Case cases[] = {{NMEA2K, &gateway, 2500}, {KL2R, &remote, 1200}, {KL2C, nullptr, 0}};
  U8 buffer[4096];
  for (const Case& c : cases) {
    SCOPED_TRACE((int)c.type);
    ETH_UPDATE_IMAGE image{};
    FILE* f = U_ETH_UPDATE_pFindImage(dir_.c_str(), U_ETH_UPDATE_u32Magic(c.type), buffer, sizeof buffer, &image);
    ASSERT_EQ(f != nullptr, c.image != nullptr);
    if (f == nullptr) continue;
    // The file found is given open at its start.
    Bytes got(c.image->size() + 1);
    EXPECT_EQ(fread(got.data(), 1, got.size(), f), c.image->size());
    got.resize(c.image->size());
    EXPECT_TRUE(got == *c.image);
    EXPECT_EQ(image.updateVersion, c.version);
    fclose(f);
  }
  ETH_UPDATE_IMAGE image{};
  // A folder that does not exist gives no file.
  EXPECT_EQ(U_ETH_UPDATE_pFindImage((dir_ + "/none").c_str(), 110, buffer, sizeof buffer, &image), nullptr);
}

TEST(EthUpdateNames, ImageNamesEndInBinWithoutRegardToCase) {
  const struct {
    const char* name;
    bool image;
  } cases[] = {{"A.BIN", true}, {"a.bin", true}, {"XBIN", true}, {"BIN", false}, {"A.BIN.TXT", false},
               {"A.BI", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(U_ETH_UPDATE_bIsImageName(c.name), c.image ? TRUE : FALSE) << c.name;
}

TEST(EthUpdateGateway, TheAdvertisedVersionIsReadFromTheUrl) {
  const struct {
    const char* url;
    bool read;
    U32 version;
  } cases[] = {
      {"service:ethacc.strelmon:2013:", true, 2013},
      {"service:ethacc.strelmon:0042:00001234://10.0.0.9", true, 42},
      {"service:ethacc.strelmon:201:", false, 0},
      {"service:ethacc.strelmon:20134:", false, 0},
      {"service:ethacc.strelmon:2a13:", false, 0},
      {"service:ethacc.strelmon", false, 0},
      {"service:ethacc.strelmon:", false, 0},
      {"service:ethacc.strelmonX2013:", false, 0},
      {"service:ethhost.strelmon:2013:", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    // 7 shows that a refused URL leaves the output untouched.
    U32 v = 7;
    EXPECT_EQ(U_ETH_UPDATE_bClientVersion(c.url, &v), c.read ? TRUE : FALSE) << c.url;
    EXPECT_EQ(v, c.read ? c.version : 7u) << c.url;
  }
}

TEST(EthUpdateGateway, CommandsAnswersAndTheHostUrlAreByteExact) {
  U8 cmd[8];
  // The version goes in as four decimal digits, 42 as 0042.
  U_ETH_UPDATE_vGatewayVersionCommand(cmd, 42);
  EXPECT_EQ(0, memcmp(cmd, "WSWU0042", 8));
  U_ETH_UPDATE_vGatewayCommand(cmd, "WTIM", 1292976000u);
  // The value follows the four letters least significant byte first: 1292976000 is 0x4D113F80.
  const U8 wtim[8] = {'W', 'T', 'I', 'M', 0x80, 0x3F, 0x11, 0x4D};
  EXPECT_EQ(0, memcmp(cmd, wtim, 8));
  char url[160];
  U_ETH_UPDATE_vHostUrl(url, sizeof url, "ethhost", 2013, 150001, 0xBEEF, "127.0.0.4");
  // Version as four decimal digits, size as eight decimal digits, check word as eight lowercase
  // hex digits, a further fixed field, then the address and port 50001.
  EXPECT_STREQ(url, "service:ethhost.strelmon:2013:00150001:0000beef:4d425ce7://127.0.0.4,50001");

  EXPECT_EQ(U_ETH_UPDATE_eGatewayAnswer((const U8*)"ACK "), GATEWAY_ACK);
  EXPECT_EQ(U_ETH_UPDATE_eGatewayAnswer((const U8*)"DONE"), GATEWAY_DONE);
  // All four bytes are compared, so a zero in place of the space gives GATEWAY_OTHER.
  EXPECT_EQ(U_ETH_UPDATE_eGatewayAnswer((const U8*)"ACK\0"), GATEWAY_OTHER);
  const struct {
    U32 size;
    bool taken;
  } sizes[] = {{0, false}, {1023, false}, {1024, true}, {65536, true}, {1048575, true}, {1048576, false},
               {0xFFFFFFFF, false}};
  for (const auto& s : sizes) {
    const U8 a[4] = {(U8)s.size, (U8)(s.size >> 8), (U8)(s.size >> 16), (U8)(s.size >> 24)};
    U32 got = 1;
    EXPECT_EQ(U_ETH_UPDATE_bPacketSize(a, &got), s.taken ? TRUE : FALSE) << s.size;
    EXPECT_EQ(got, s.taken ? s.size : 1u);
  }
}

// A byte stream handed out in chunks, then an ending.
struct Stream {
  Bytes data;
  // For example {5, 7, 12} hands out 5, then 7, then 12 on each later call.
  std::vector<size_t> chunks;  // sizes handed out in turn, the last repeated
  // KEELAR_READ_TIMEOUT, KEELAR_READ_EXCEPTION, KEELAR_READ_FAILED or 0 for a closed connection.
  S32 end;                     // what a read past the data returns
  size_t at = 0, turn = 0;
};
S32 s32Read(void* pv, U8* out, U32 max) {
  auto* s = (Stream*)pv;
  if (s->at >= s->data.size()) return s->end;
  // With no chunk sizes each call gets all it asks for.
  size_t n = s->chunks.empty() ? max : s->chunks[std::min(s->turn++, s->chunks.size() - 1)];
  // Never more than the caller's room or the bytes left.
  n = std::min<size_t>({n, max, s->data.size() - s->at});
  memcpy(out, s->data.data() + s->at, n);
  s->at += n;
  return (S32)n;
}
// Builds the message through the same pack routine the updater uses, so the reader tests see the
// true twelve-byte layout.
Bytes Msg(U8 id, U8 file = 'C', U16 version = 0, U32 length = 0) {
  U8 b[12];
  U_ETH_UPDATE_vPackKeelarMsg(U_ETH_UPDATE_KeelarMsg(id, file, version, length), b);
  return Bytes(b, b + 12);
}

TEST(EthUpdateKeelar, MessagesArePackedFieldByField) {
  const Bytes b = Msg(UPDMSG_SEND_SW, 'R', 0x1234, 0x00ABCDEF);
  // Four fixed bytes, the id, the file letter, the 16-bit version and the 32-bit length, both
  // least significant byte first.
  const Bytes want = {'k', 'L', 's', 'w', 74, 'R', 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x00};
  EXPECT_EQ(b, want);
  const KEELAR_UPDMSG m = U_ETH_UPDATE_UnpackKeelarMsg(b.data());
  EXPECT_EQ(m.u8MsgId, UPDMSG_SEND_SW);
  EXPECT_EQ(m.u8File, 'R');
  EXPECT_EQ(m.u16Version, 0x1234);
  EXPECT_EQ(m.u32Length, 0x00ABCDEFu);
}

TEST(EthUpdateKeelar, TheReaderCollectsTwelveBytesAndSkipsWait) {
  auto cat = [](std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
  };
  struct Case {
    const char* what;
    Bytes data;
    std::vector<size_t> chunks;
    S32 end;
    KEELAR_UPDMSG_ID id;
    U16 version;
  };
  // No bytes before a timeout gives UPDMSG_TIMEOUT, an exception UPDMSG_DONE, a closed connection
  // or failed read UPDMSG_INVALID even after part of a message; WAIT messages are dropped and an
  // unknown id is returned as it came.
  const Case cases[] = {
      {"whole", Msg(UPDMSG_WANT_SW, 'C', 1500), {}, KEELAR_READ_TIMEOUT, UPDMSG_WANT_SW, 1500},
      {"one byte at a time", Msg(UPDMSG_WANT_SW, 'R', 900), {1}, KEELAR_READ_TIMEOUT, UPDMSG_WANT_SW, 900},
      {"wait skipped", cat({Msg(UPDMSG_WAIT), Msg(UPDMSG_WAIT), Msg(UPDMSG_ACK, 'C', 3)}), {5, 7, 12}, 0, UPDMSG_ACK,
       3},
      {"nothing in time", {}, {}, KEELAR_READ_TIMEOUT, UPDMSG_TIMEOUT, 0},
      {"wait then nothing", Msg(UPDMSG_WAIT), {}, KEELAR_READ_TIMEOUT, UPDMSG_TIMEOUT, 0},
      {"exception", {}, {}, KEELAR_READ_EXCEPTION, UPDMSG_DONE, 0},
      {"closed", {}, {}, 0, UPDMSG_INVALID, 0},
      {"closed after 11 bytes", Bytes(11, 'A'), {}, 0, UPDMSG_INVALID, 0},
      {"failed read after 6 bytes", Bytes(6, 'A'), {}, KEELAR_READ_FAILED, UPDMSG_INVALID, 0},
      {"silent after 6 bytes", Bytes(6, 'A'), {}, KEELAR_READ_TIMEOUT, UPDMSG_TIMEOUT, 0},
      {"unknown id passed on", Msg(0x20), {}, 0, (KEELAR_UPDMSG_ID)0x20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stream s{c.data, c.chunks, c.end};
    KEELAR_UPDMSG m{};
    EXPECT_EQ(U_ETH_UPDATE_eReadKeelarMsg(&s32Read, &s, &m), c.id);
    // Checked only where the case names a version.
    if (c.version != 0) EXPECT_EQ(m.u16Version, c.version);
  }
}

TEST(EthUpdateQuery, TheMarksOfTheTemplateAreReplacedWithinTheBuffer) {
  const char* english =
      "Are you sure you want to replace {XXXXXX} accessory software version #.### with version #.### from MMC/SD "
      "card?";
  struct Case {
    const char* what;
    const char* tmpl;
    size_t size;
    const char* out;
  };
  // A brace pair and its contents become the name; the first #.### gets the first version given,
  // the second the next; an unclosed brace stays as written; the 20-byte buffer keeps 19
  // characters and the terminator.
  const Case cases[] = {
      {"English", english, 200,
       "Are you sure you want to replace NMEA2K Gateway accessory software version 2.013 with version 1.005 from "
       "MMC/SD card?"},
      {"other order of marks", "#.### -> #.### ({X})", 200, "2.013 -> 1.005 (NMEA2K Gateway)"},
      {"one version mark", "{} #.###", 200, "NMEA2K Gateway 2.013"},
      {"no marks", "Replace?", 200, "Replace?"},
      {"unclosed brace", "{abc #.###", 200, "{abc 2.013"},
      {"small buffer", english, 20, "Are you sure you wa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Filling with z shows the terminator is written within the buffer.
    std::vector<char> out(c.size, 'z');
    U_ETH_UPDATE_vComposeQuery(c.tmpl, "NMEA2K Gateway", 2013, 1005, out.data(), out.size());
    EXPECT_STREQ(out.data(), c.out);
  }
  char v[16];
  // The version is shown in thousandths with three decimals, so 42 gives 0.042.
  U_ETH_UPDATE_vFormatVersion(9999, v, sizeof v);
  EXPECT_STREQ(v, "9.999");
  U_ETH_UPDATE_vFormatVersion(42, v, sizeof v);
  EXPECT_STREQ(v, "0.042");
}

}  // namespace
