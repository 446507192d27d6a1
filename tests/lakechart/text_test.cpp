// Contour labels, objects and names of a lake chart: the keyed cell files,
// the grouping and spacing of labels, the text tile scan over a picture,
// the object and name enumerations, the texts at the cursor and the depth
// at a position, on the generated card.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "source/lakechart/cl_card.h"
#include "source/lakechart/cl_chart.h"
#include "source/lakechart/cl_instance.h"
#include "source/lakechart/cl_text.h"
#include "source/lakechart/cl_tiles.h"
#include "tests/lakechart/lake_env.h"

namespace {

using lake_test::LakeTest;
using lake_test::WriteCard;
using lake_test::WriteFile;

using Words = std::array<U32, 3>;

// Packs one text record into three words: start in the low half of word 0 with the character in
// bits 16 to 23, x and y as the halves of word 1, size and angle as the halves of word 2. Each
// value is cut to 16 bits, so x = -5 is stored as 0xFFFB and the decoder has to sign-extend it.
Words Rec(int start, char ch, int x, int y, int size = 12, int angle = 0) {
  return Words{(U32)start | (U32)(U8)ch << 16, (U32)(U16)x | (U32)(U16)y << 16, (U32)(U16)size | (U32)(U16)angle << 16};
}

// The labels grouped from records over a cell 10000 m wide and high.
std::vector<ClTextLabel> Group(std::vector<Words> records) {
  // The tile is zeroed first; only the count, the north-east corner and the records are set. The
  // expected labels show y counted down from north: a mean record y of 2200 gives label y 10000 -
  // 2200 = 7800, while x stays as recorded.
  ClTextTile tile{};
  tile.count = (S32)records.size();
  tile.east = tile.north = 10000;
  // The tile borrows the vector's storage, which lives until this function returns, longer than
  // the grouping call.
  tile.records = (U32(*)[3])records.data();
  std::vector<ClTextLabel> out;
  // A lambda without captures converts to the plain callback type; the vector reaches it through
  // the void pointer.
  ClGroupTextTile(&tile, [](const ClTextLabel& l, void* d) { ((std::vector<ClTextLabel>*)d)->push_back(l); }, &out);
  return out;
}

// Records with start 0 open a label and start 1 extend it. In the first case the mean of x 1000
// and 1200 is 1100, the mean of y 2000 and 2400 is 2200, so y is 7800, and the mean of angles 100
// and 300 is 200.
TEST(ClTextGroup, GroupingTable) {
  struct Want {
    const char* text;
    S32 x, y, angle, size;
    bool unfiltered;
  };
  struct Case {
    const char* what;
    std::vector<Words> records;
    std::vector<Want> labels;
  } cases[] = {
      {"two characters at the mean of their positions and angles",
       {Rec(0, '1', 1000, 2000, 12, 100), Rec(1, '2', 1200, 2400, 12, 300)},
       {{"12", 1100, 7800, 200, 12, false}}},
      {"four characters are drawn", {Rec(0, '1', 0, 0), Rec(1, '2', 0, 0), Rec(1, '3', 0, 0), Rec(1, '4', 0, 0)},
       {{"1234", 0, 10000, 0, 12, false}}},
      {"five characters are not drawn",
       {Rec(0, '1', 0, 0), Rec(1, '2', 0, 0), Rec(1, '3', 0, 0), Rec(1, '4', 0, 0), Rec(1, '5', 0, 0)},
       {}},
      {"six characters: the whole label is dropped, not its tail",
       {Rec(0, '1', 0, 0), Rec(1, '2', 0, 0), Rec(1, '3', 0, 0), Rec(1, '4', 0, 0), Rec(1, '5', 0, 0),
        Rec(1, '6', 5000, 5000), Rec(0, '8', 3000, 3000, 10)},
       {{"8", 3000, 7000, 0, 10, false}}},
      {"a '!' after the last character marks the label unfiltered",
       {Rec(0, '4', 500, 500), Rec(1, '!', 0, 0), Rec(0, '6', 500, 500, 9)},
       {{"4", 500, 9500, 0, 9, true}, {"6", 500, 9500, 0, 9, false}}},
      {"a '!' followed by further characters has no effect",
       {Rec(0, '1', 100, 100), Rec(1, '!', 0, 0), Rec(1, '0', 300, 100)},
       {{"10", 200, 9900, 0, 12, false}}},
      {"the size is the record's being processed when a label is emitted",
       {Rec(0, '3', 0, 0, 12), Rec(0, '4', 0, 0, 20)},
       {{"3", 0, 10000, 0, 20, false}, {"4", 0, 10000, 0, 20, false}}},
      {"no records, no labels", {}, {}},
  };
  // ASSERT_EQ on the count stops the test before the loop could index past the shorter vector.
  for (const Case& c : cases) {
    const std::vector<ClTextLabel> got = Group(c.records);
    ASSERT_EQ(got.size(), c.labels.size()) << c.what;
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_STREQ(got[i].text, c.labels[i].text) << c.what;
      EXPECT_EQ(got[i].x, c.labels[i].x) << c.what;
      EXPECT_EQ(got[i].y, c.labels[i].y) << c.what;
      EXPECT_EQ(got[i].angle, c.labels[i].angle) << c.what;
      EXPECT_EQ(got[i].size, c.labels[i].size) << c.what;
      EXPECT_EQ(got[i].unfiltered, c.labels[i].unfiltered) << c.what;
    }
  }
}

// Negative values survive the 16-bit packing of Rec: -5, -10, -1 and -900 come back as they went
// in, so each half-word is sign-extended on decoding.
TEST(ClTextGroup, RecordFieldsAreSigned) {
  TextRec r;
  const Words w = Rec(7, '!', -5, -10, -1, -900);
  DecodeTextRec(w.data(), &r);
  EXPECT_EQ(r.start, 7);
  EXPECT_EQ(r.character, '!');
  EXPECT_EQ(r.x, -5);
  EXPECT_EQ(r.y, -10);
  EXPECT_EQ(r.size, -1);
  EXPECT_EQ(r.angle, -900);
}

// Fixture that opens the generated card as an instance; card_ may be changed before Open, because
// Open writes it out.
class ClText : public LakeTest {
 protected:
  ClInstanceHandle in_ = nullptr;
  lakecard::Card card_ = lakecard::Card::Standard();
  // Text scan state begun by GetLIMNORACTextInit is ended before the instance is destroyed, and
  // in_ is reset for the next test.
  void TearDown() override {
    GetLIMNORACTextTerminate();
    ClDestroyInstance(in_);
    in_ = nullptr;
    LakeTest::TearDown();
  }
  void Open(const char* name = "card") {
    in_ = ClCreateInstance(WriteCard(card_, name).c_str());
    ASSERT_NE(in_, nullptr);
  }
  // The centre of a pixel of the finest grid (2 m) east of the lake's
  // centre on its row whose palette index is wanted.
  void PixelEast(uint8_t wanted, double* x, double* y) {
    // grids[3] is the 2 m grid; the row is taken from the lake centre's y and the column search
    // starts at its x.
    const lakecard::GridSpec& g = card_.grids[3];
    const double m = g.metresPerPixel();
    const int row = (int)((card_.lake.cy - g.minY) / m);
    *y = g.minY + (row + 0.5) * m;
    for (int px = (int)((card_.lake.cx - g.minX) / m); px < g.cols * g.pixels; px++) {
      *x = g.minX + (px + 0.5) * m;
      // The first matching pixel eastward wins; FAIL() returns only from this helper, leaving *x
      // and *y at the last pixel tried while the test is marked failed.
      if (card_.lake.index(*x, *y, m) == wanted) return;
    }
    FAIL() << "no such pixel";
  }
};

// At 2 m a pixel the filters are 600 m for the same key and 96 m for different keys, that is 300
// and 48 pixels. The 150 by 150 case is 300 pixels only as dx plus dy, and it passes while 299 by
// 0 is filtered, so the distance is the sum of the offsets and must be below the filter to filter.
TEST_F(ClText, LabelSpacingTable) {
  Open();
  struct Case {
    const char* what;
    S32 key1, key2, dx, dy;
    bool secondFiltered;
  } cases[] = {
      {"same depth 299 pixels apart", 12, 12, 299, 0, true},
      {"same depth 300 pixels apart", 12, 12, 150, 150, false},
      {"different depths 47 pixels apart", 12, 20, 0, 47, true},
      {"different depths 48 pixels apart", 12, 20, 48, 0, false},
  };
  for (const Case& c : cases) {
    S32 scan[2];
    // Two metres a pixel: the spacing in metres is twice the pixels.
    GetLIMNORACTextInit(4000, 4000, 461600, 5149700, 2.0, scan, 'A');
    ASSERT_EQ(SameDepthFilter, 600);
    ASSERT_EQ(DiffDepthFilter, 96);
    // The first label after a fresh init has nothing to compare against, so it is drawn and
    // recorded.
    EXPECT_FALSE(FilterNearbyText(c.key1, 461000, 5149000)) << c.what;
    EXPECT_EQ(FilterNearbyText(c.key2, 461000 + 2 * c.dx, 5149000 + 2 * c.dy), c.secondFiltered) << c.what;
    // Each case runs between its own init and terminate, so the first label of one case is not
    // compared with the next case's.
    GetLIMNORACTextTerminate();
  }
  S32 scan[2];
  // With no label recorded, a label can still be filtered by its position alone: 52 m west or
  // north of the given position is refused, 51 m east and south is kept.
  GetLIMNORACTextInit(100, 100, 461600, 5149700, 1.0, scan, 'A');
  EXPECT_TRUE(FilterNearbyText(1, 461600 - 52, 5149700)) << "west of the picture";
  EXPECT_TRUE(FilterNearbyText(1, 461600, 5149700 + 52)) << "north of the picture";
  EXPECT_FALSE(FilterNearbyText(1, 461600 + 51, 5149700 - 51)) << "on the picture's edge";
}

TEST_F(ClText, BeyondTwoThousandAndFortyEightLabelsTheLaterOnesAreNotRecorded) {
  Open();
  S32 scan[2];
  GetLIMNORACTextInit(20000, 20000, 461600, 5149700, 1.0, scan, 'A');
  // Thresholds of 2 m let labels 4 m apart all pass, so every one of the CL_MAX_TEXT_IN_IMAGE
  // labels is recorded.
  SameDepthFilter = DiffDepthFilter = 2;
  // Labels go in rows of 2000, 4 m apart, with the rest in a second row 4 m north.
  for (S32 i = 0; i < CL_MAX_TEXT_IN_IMAGE; i++) ASSERT_FALSE(FilterNearbyText(i, 452000 + 4 * (i % 2000), 5141000 + 4 * (i / 2000)));
  EXPECT_EQ(nTextInImage, CL_MAX_TEXT_IN_IMAGE);
  // 452001 is 1 m from the first recorded label, within the 2 m filter.
  EXPECT_TRUE(FilterNearbyText(7, 452001, 5141000)) << "still checked against the recorded ones";
  EXPECT_FALSE(FilterNearbyText(7, 461000, 5149000));
  // The same position passes twice: a label drawn once the store is full is not added, so it
  // cannot filter its twin.
  EXPECT_FALSE(FilterNearbyText(7, 461000, 5149000)) << "the previous one was drawn without being recorded";
  EXPECT_EQ(nTextInImage, CL_MAX_TEXT_IN_IMAGE);
}

TEST_F(ClText, TheTextTilesOfAPictureHoldEveryLabelInIt) {
  Open();
  S32 scan[2];
  // The whole card at 2 m a pixel.
  GetLIMNORACTextInit(1100, 1100, 461600, 5149700, 2.0, scan, 'A');
  std::vector<ClTextLabel> labels;
  S32 tiles = 0, lastCell = -1;
  // Tiles come until a null; each returned tile belongs to the caller and is freed with cl_free
  // after grouping.
  while (ClTextTile* t = GetLIMNORACTextTile(scan)) {
    EXPECT_GT(t->cell, lastCell) << "cells come in ascending order";
    lastCell = t->cell;
    EXPECT_EQ(t->subFile, 'A');
    EXPECT_EQ(t->east - t->west, 128);
    tiles++;
    ClGroupTextTile(t, [](const ClTextLabel& l, void* d) { ((std::vector<ClTextLabel>*)d)->push_back(l); }, &labels);
    cl_free(t);
  }
  // The count equals the card's labels, so no label is split across tiles or grouped twice.
  ASSERT_EQ(labels.size(), card_.labels.size());
  EXPECT_GT(tiles, 4);
  for (const lakecard::Label& want : card_.labels) {
    bool found = false;
    for (const ClTextLabel& l : labels) {
      // The characters lie 7 pixels (14 m) apart: the label at their mean.
      const double half = (double)(want.text.size() - 1) * 7;
      const double cx = want.x + half * std::cos(want.angle * M_PI / 1800);
      const double cy = want.y + half * std::sin(want.angle * M_PI / 1800);
      // Two metres of slack cover the rounding of the mean; text and angle must match exactly.
      if (want.text == l.text && std::fabs(l.x - cx) < 2 && std::fabs(l.y - cy) < 2 && l.angle == want.angle) found = true;
    }
    EXPECT_TRUE(found) << want.text << " at " << want.x << " " << want.y;
  }
  // A picture north of the card finds none.
  GetLIMNORACTextInit(100, 100, 461600, 5159700, 2.0, scan, 'A');
  // 10 km north of the card the scan's first call already returns null.
  EXPECT_EQ(GetLIMNORACTextTile(scan), nullptr);
}

TEST_F(ClText, ACardWithoutTheTextFileHasNoLabels) {
  // Set before Open so the card is written without its text file.
  card_.textFiles = false;
  Open();
  S32 scan[2];
  GetLIMNORACTextInit(1100, 1100, 461600, 5149700, 2.0, scan, 'A');
  EXPECT_EQ(GetLIMNORACTextTile(scan), nullptr);
  // No tile and no label store: init leaves TextInImageBuffer null when the card has no text file.
  EXPECT_EQ(TextInImageBuffer, nullptr);
}

TEST_F(ClText, KeyedLookupTable) {
  Open();  // the read buffer of the card's file layer
  std::map<int32_t, lakecard::Bytes> blocks;
  // Block lengths are key % 7 (5 gives 5, 9 gives 2, 77 gives 0) and every byte of a block is its
  // key, so a read after a lookup shows where the file was left.
  for (int32_t key : {5, 9, 10, 40, 41, 77}) blocks[key] = lakecard::Bytes((size_t)key % 7, (uint8_t)key);
  const lakecard::Bytes file = lakecard::KeyedFile(3, blocks);
  WriteFile("/keyed/f.bin", std::string((const char*)file.data(), file.size()));
  FILE* f = db_fopen2((lake_test::Root() + "/keyed/f.bin").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  ClKeyedTrailer t;
  ASSERT_TRUE(ClReadKeyedTrailer(f, &t));
  EXPECT_EQ(t.keySpace, 3);
  EXPECT_EQ(t.depth, 2);
  struct Case {
    S32 key;
    ClKeyedResult result;
    S32 length, jump;
  } cases[] = {
      {5, CL_KEY_FOUND, 5, -1},   {9, CL_KEY_FOUND, 2, 10},   {77, CL_KEY_FOUND, 0, -1}, {4, CL_KEY_ABSENT, 0, 5},
      {6, CL_KEY_ABSENT, 0, 9},   {11, CL_KEY_ABSENT, 0, 40}, {50, CL_KEY_ABSENT, 0, 77}, {78, CL_KEY_ABSENT, 0, -1},
  };
  for (const Case& c : cases) {
    // -5 marks outputs that were not written; only the length on a found key and the jump on an
    // absent key are checked.
    S32 length = -5, jump = -5;
    EXPECT_EQ(ClKeyedLookup(f, t, c.key, &length, &jump), c.result) << c.key;
    if (c.result == CL_KEY_FOUND) {
      EXPECT_EQ(length, c.length) << c.key;
      U8 b = 0;
      if (length > 0) {
        // A found lookup leaves the file at the block's first byte, which holds the key.
        EXPECT_EQ(db_fread(&b, 0, 1, f), 1);
        EXPECT_EQ(b, c.key) << c.key;
      }
    } else {
      // An absent key's jump is the next present key above it (4 gives 5, 11 gives 40, 50 gives
      // 77), and -1 past the last key, 77.
      EXPECT_EQ(jump, c.jump) << c.key;
    }
  }
  db_fclose(f);
  // Trailers out of bounds are refused.
  for (std::array<int32_t, 5> bad : {std::array<int32_t, 5>{3, -1, 2, 0, 0}, {3, 5000, 2, 0, 0}, {3, 2, 0, 0, 0},
                                     {3, 2, 9, 0, 0}, {3, 2, 2, -8, 0}}) {
    lakecard::Bytes b;
    for (int32_t v : bad) lakecard::Put32(b, v);
    WriteFile("/keyed/bad.bin", std::string((const char*)b.data(), b.size()));
    FILE* g = db_fopen((lake_test::Root() + "/keyed/bad.bin").c_str(), "rb");
    EXPECT_FALSE(ClReadKeyedTrailer(g, &t)) << bad[1] << " " << bad[2] << " " << bad[3];
    db_fclose(g);
  }
}

// A point record is a 32-bit text key, four 16-bit values (id, text kind, x, y) and a 64-byte
// name. A negative id makes a shield of its magnitude whatever the name; otherwise text kind 1 or
// a non-empty name makes a chart text, and the rest are symbols.
TEST(ClObjectRecords, DecodingTable) {
  struct Case {
    const char* what;
    int16_t id, textKind;
    const char* name;
    S32 type, wantId;
  } cases[] = {
      {"an empty name and text kind 0 is a symbol", 5, 0, "", CL_OBJ_SYMBOL, 5},
      {"text kind 1 is a chart text even without a name", 5, 1, "", CL_OBJ_CHART_TEXT, 5},
      {"a name makes a chart text", 5, 2, "ACCESS", CL_OBJ_CHART_TEXT, 5},
      {"id -7 is shield 7", -7, 0, "", CL_OBJ_SHIELD, 7},
      {"a negative id with a name is still a shield", -3, 0, "I 35", CL_OBJ_SHIELD, 3},
  };
  for (const Case& c : cases) {
    lakecard::Bytes b;
    lakecard::Put32(b, 77);
    lakecard::Put16(b, c.id);
    lakecard::Put16(b, c.textKind);
    lakecard::Put16(b, 1234);
    lakecard::Put16(b, -1);
    char name[64] = {};
    // strncpy pads the rest of the 64 bytes with zeros, so shorter names end inside the field.
    std::strncpy(name, c.name, 64);
    b.insert(b.end(), name, name + 64);
    PointRec p;
    DecodePointRec(b.data(), &p);
    EXPECT_EQ(p.type, c.type) << c.what;
    EXPECT_EQ(p.id, c.wantId) << c.what;
    EXPECT_EQ(p.textKey, 77) << c.what;
    EXPECT_EQ(p.x, 1234) << c.what;
    EXPECT_EQ(p.y, -1) << c.what;
    EXPECT_STREQ(p.name, c.name) << c.what;
  }
  // A 64-character name is kept whole and terminated.
  lakecard::Bytes b(12, 0);
  b.insert(b.end(), 64, 'N');
  PointRec p;
  DecodePointRec(b.data(), &p);
  EXPECT_EQ(std::strlen(p.name), 64u);
  // Name records: lengths beyond the field are clamped, the code of a lake
  // name read as two digits.
  struct NameCase {
    int16_t kind, length;
    const char* code;
    S32 wantLength, wantCode;
  } names[] = {{2, 5, "07", 5, 7}, {2, 200, "42", 68, 42}, {2, -3, "1x", 0, 1}, {1, 4, "99", 4, 1}};
  // Lengths are clamped to 0..68: 200 gives 68 and -3 gives 0. The code is read only for kind 2,
  // where "07" gives 7 and "1x" gives 1; kind 1 gets code 1 whatever its two characters, and the
  // type is the kind plus 10.
  for (const NameCase& c : names) {
    lakecard::Bytes r;
    // Record layout: 32-bit key, kind, length, two zero half-words, two code characters, one more
    // zero half-word, then the 68-byte name.
    lakecard::Put32(r, 100);
    lakecard::Put16(r, c.kind);
    lakecard::Put16(r, c.length);
    lakecard::Put16(r, 0);
    lakecard::Put16(r, 0);
    r.push_back((uint8_t)c.code[0]);
    r.push_back((uint8_t)c.code[1]);
    lakecard::Put16(r, 0);
    r.insert(r.end(), 68, 'A');
    r.push_back('Z');  // past the field: never read
    NameRec n;
    DecodeNameRec(r.data(), &n);
    EXPECT_EQ(n.length, c.wantLength) << c.length;
    EXPECT_EQ((S32)std::strlen(n.name), c.wantLength) << c.length;
    EXPECT_EQ(n.code, c.wantCode) << c.code;
    EXPECT_EQ(n.type, c.kind + 10);
  }
}

// Copies of an enumerated object's fields, the text copied out before the object is freed.
struct Found {
  S32 type, id, population, code, x, y;
  std::string text;
};

// Cities and lakes go through the name enumerator, every other kind through the object enumerator.
// A failed begin returns an empty list without calling the end function.
std::vector<Found> Enumerate(S32 x, S32 y, double radius, double scale, S32 kind) {
  std::vector<Found> out;
  ClObjectEnum* e;
  if (!LIMNORABeginEnumObjects(x, y, radius, scale, kind, &e)) return out;
  ClObject* o;
  const bool names = kind == CL_OBJ_CITY || kind == CL_OBJ_LAKE;
  while (names ? LIMNORAEnumNextName(e, &o) : LIMNORAEnumNextObject(e, &o)) {
    out.push_back(Found{o->type, o->id, o->population, o->code, o->x, o->y, o->text});
    // textLength must equal the text's length, checked on every object.
    EXPECT_EQ((S32)std::strlen(o->text), o->textLength);
    cl_free(o);
  }
  LIMNORAEndEnumObjects(e);
  return out;
}

TEST_F(ClText, ObjectEnumerationTable) {
  Open();
  // Turns on the long texts the first case expects; the second case asks with the negated kind and
  // gets empty texts.
  WantExtendedText = 1;
  const S32 cx = (S32)card_.lake.cx, cy = (S32)card_.lake.cy;
  struct Case {
    const char* what;
    S32 kind;
    double radius;
    std::vector<std::pair<S32, std::string>> want;  // id and text
  } cases[] = {
      {"symbols with their long texts", CL_OBJ_SYMBOL, 1000, {{9, "Harbour marina\tFuel and water"}, {5, ""}}},
      {"kind -3 reads no long text", -CL_OBJ_SYMBOL, 1000, {{9, ""}, {5, ""}}},
      {"chart texts", CL_OBJ_CHART_TEXT, 1000, {{6, "PUBLIC ACCESS"}}},
      {"shields with their route numbers", CL_OBJ_SHIELD, 1000, {{7, "35"}, {7, "35"}}},
      {"a small square", CL_OBJ_SYMBOL, 250, {{5, ""}}},
  };
  for (const Case& c : cases) {
    const std::vector<Found> got = Enumerate(cx, cy, c.radius, 2, c.kind);
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_EQ(got[i].id, c.want[i].first) << c.what;
      EXPECT_EQ(got[i].text, c.want[i].second) << c.what;
      // Every object of the card reports population 16 and code 1 here.
      EXPECT_EQ(got[i].population, 16) << c.what;
      EXPECT_EQ(got[i].code, 1) << c.what;
      EXPECT_LE(std::abs(got[i].x - cx), c.radius) << c.what;
    }
  }
  // Positions to within the records' resolution.
  const std::vector<Found> access = Enumerate(cx, cy, 1000, 2, CL_OBJ_CHART_TEXT);
  ASSERT_EQ(access.size(), 1u);
  // The chart text lies 420 m west and 380 m south of the lake centre; one metre is allowed for
  // the records' resolution.
  EXPECT_NEAR(access[0].x, cx - 420, 1);
  EXPECT_NEAR(access[0].y, cy - 380, 1);
  EXPECT_EQ(access[0].type, CL_OBJ_CHART_TEXT);
  // A card without the object file.
  std::filesystem::remove(lake_test::Root() + "/card/Limnora/mnpnts.bin");
  // With the object file gone and the read buffer emptied, the begin fails and leaves the handle
  // null.
  ClEmptyReadBuffer();
  ClObjectEnum* e = nullptr;
  EXPECT_FALSE(LIMNORABeginEnumObjects(cx, cy, 1000, 2, CL_OBJ_SYMBOL, &e));
  EXPECT_EQ(e, nullptr);
  // A null enumerator and a null output give false.
  EXPECT_FALSE(LIMNORAEnumNextObject(nullptr, nullptr));
}

TEST_F(ClText, NameEnumerationTable) {
  Open();
  const S32 cx = (S32)card_.lake.cx, cy = (S32)card_.lake.cy;
  struct Case {
    const char* what;
    S32 kind, maxPerTile, minPopulation;
    std::vector<std::string> want;
  } cases[] = {
      {"before any render no names come", CL_OBJ_LAKE, 0, 0, {}},
      {"both lake names of the cell, the most important first", CL_OBJ_LAKE, 5, 0,
       {"LAKE OF THE WOODS", "MIRROR BAY"}},
      {"one name a cell", CL_OBJ_LAKE, 1, 0, {"LAKE OF THE WOODS"}},
      {"after the first name below the minimum none follow", CL_OBJ_LAKE, 5, 100, {"LAKE OF THE WOODS"}},
      {"cities, their cells from the south", CL_OBJ_CITY, 5, 0, {"MCGREGOR", "AITKIN"}},
  };
  for (const Case& c : cases) {
    // These globals are shared by every test; a count of 0 lets no name through, as before any
    // render.
    MaxNamesPerTile = c.maxPerTile;
    MinPopulation = c.minPopulation;
    std::vector<std::string> got;
    for (const Found& f : Enumerate(cx, cy, 1000, 2, c.kind)) {
      got.push_back(f.text);
      EXPECT_EQ(f.type, c.kind) << c.what;
      // Only the lake's name is checked for its code 7, population 1000 and x at the centre.
      if (f.text == "LAKE OF THE WOODS") {
        EXPECT_EQ(f.code, 7);
        EXPECT_EQ(f.population, 1000);
        EXPECT_NEAR(f.x, cx, 1);
      }
    }
    EXPECT_EQ(got, c.want) << c.what;
  }
  // Reset so later tests start with no names and no minimum.
  MaxNamesPerTile = 0;
  MinPopulation = 0;
}

TEST_F(ClText, ObjectNamesFromTheList) {
  Open();
  char b[32];
  // Ids 6 and 9 have names in the list; 7 has none and leaves the buffer untouched, and a
  // five-byte buffer holds four characters and the terminator.
  EXPECT_TRUE(LIMNORAGetObjectNameFromID(6, b, sizeof b));
  EXPECT_STREQ(b, "Public access");
  EXPECT_TRUE(LIMNORAGetObjectNameFromID(9, b, sizeof b));
  EXPECT_STREQ(b, "Marina");
  std::strcpy(b, "kept");
  EXPECT_FALSE(LIMNORAGetObjectNameFromID(7, b, sizeof b));
  EXPECT_STREQ(b, "kept");
  char small[5];
  EXPECT_TRUE(LIMNORAGetObjectNameFromID(6, small, sizeof small)) << "a long name is cut to the buffer";
  EXPECT_STREQ(small, "Publ");
}

// The texts of an enumeration at a world point.
std::vector<std::string> Texts(S32 x, S32 y, double radius, double scale, S32* kind = nullptr) {
  std::vector<std::string> out;
  ClTextEnum* h;
  if (!LIMNORABeginEnumObjectsText(x, y, radius, scale, &h)) return out;
  char b[512];
  while (LIMNORAEnumNextObjectText(h, b, sizeof b - 1)) {
    // Each text is copied out at once, since the buffer is reused by the next call.
    out.push_back(b);
    // The kind is read after the first text only, while the handle is still open.
    if (out.size() == 1 && kind != nullptr) *kind = h->kind;
  }
  LIMNORAEndEnumObjectsText(h);
  return out;
}

TEST_F(ClText, TextsAtThePoint) {
  Open();
  double x, y;
  // The palette index of a contour is kContour0 + depth / 2 - 1, so the 12-foot contour is
  // kContour0 + 5 and the 20-foot one kContour0 + 9.
  PixelEast(lakecard::kContour0 + 12 / 2 - 1, &x, &y);
  S32 kind = 0;
  // On a contour pixel: its depth at once, then the objects around.
  std::vector<std::string> t = Texts((S32)x, (S32)y, 60, 2, &kind);
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t[0], "12 feet ");
  EXPECT_EQ(kind, 1);
  // Near it, across dx and dy both at least 1: the nearest contour.
  t = Texts((S32)x - 4, (S32)y + 4, 60, 2, &kind);
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(t[0], "12 feet ");
  // One pixel west of it the contour due east (dy 0, distance 1) is not
  // seen: the search starts at dx = 1 and dy = 1, and finds the contour one
  // row up or down at distance 2.
  ClTextEnum* h;
  ASSERT_TRUE(LIMNORABeginEnumObjectsText((S32)x - 2, (S32)y, 8, 2, &h));
  char b[64];
  ASSERT_TRUE(LIMNORAEnumNextObjectText(h, b, sizeof b - 1));
  EXPECT_EQ(h->kind, 1);
  // x is the centre of a 2 m pixel, so x - 1 is the west edge of its column, and an offset of 2 in
  // worldY is one row.
  EXPECT_EQ(h->worldX, (S32)x - 1) << "the contour's column";
  EXPECT_EQ(std::abs(h->worldY - ((S32)y - 1)), 2) << "a row above or below the point's";
  LIMNORAEndEnumObjectsText(h);
  // At the lake's centre with a wide radius: the symbols' texts follow the
  // depth, and names of symbols without text come from the list.
  t = Texts((S32)card_.lake.cx, (S32)card_.lake.cy, 600, 2, &kind);
  ASSERT_GE(t.size(), 3u);
  EXPECT_NE(std::find(t.begin(), t.end(), "Harbour marina\tFuel and water"), t.end());
  EXPECT_NE(std::find(t.begin(), t.end(), "Buoy"), t.end());
  // A coarse layer (below the card's depth layers) gives the lake's name.
  MaxNamesPerTile = 5;
  // Scale 16 picks a layer coarser than the depth layers, where the only text is the lake's name,
  // and only while MaxNamesPerTile lets names through.
  t = Texts((S32)card_.lake.cx, (S32)card_.lake.cy, 600, 16);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0], "LAKE OF THE WOODS");
  MaxNamesPerTile = 0;
  EXPECT_TRUE(Texts((S32)card_.lake.cx, (S32)card_.lake.cy, 600, 16).empty()) << "no names before a render";
}

TEST_F(ClText, CursorTextsThroughTheInterface) {
  Open();
  ClEnumTextHandle h = nullptr;
  // Latitude and longitude are turned into a position; a 40 m radius at scale 2.
  ASSERT_TRUE(ClBeginEnumObjectsText(in_, 46.5, -93.5, 40, 2, &h));
  char b[16];
  int n = 0;
  while (ClEnumNextObjectText(h, b, sizeof b)) {
    // Each text fits the 16-byte buffer with its terminator.
    EXPECT_LT(std::strlen(b), sizeof b);
    n++;
  }
  EXPECT_GE(n, 1);
  ClEndEnumObjectsText(h);
  // A null handle is accepted by the end call.
  ClEndEnumObjectsText(nullptr);
  // Latitude 95 is off the globe, so there is no position and no enumeration.
  EXPECT_FALSE(ClBeginEnumObjectsText(in_, 95, -93.5, 40, 2, &h)) << "no position";
}

TEST_F(ClText, DepthAtAPointTable) {
  Open();
  double x, y;
  struct Case {
    const char* what;
    uint8_t index;
    double depth;
  } cases[] = {
      {"a contour of 12", lakecard::kContour0 + 12 / 2 - 1, 12},
      {"a contour of 20", lakecard::kContour0 + 20 / 2 - 1, 20},
      {"a band from 24 to 28", lakecard::kBand0 + 6, 26},
      {"land", lakecard::kLand, -999},
  };
  // A contour gives its own depth, a band the middle of its range (kBand0 + 6 covers 24 to 28 and
  // gives 26), and land gives -999.
  for (const Case& c : cases) {
    PixelEast(c.index, &x, &y);
    // A marker is put in the global picture bounds; GetDepthAtPoint must put them back after its
    // own lookup.
    const ClBounds kept = XJImageBounds = ClBounds{1, 2, 3, 4};
    EXPECT_DOUBLE_EQ(GetDepthAtPoint(x, y), c.depth) << c.what;
    EXPECT_EQ(std::memcmp(&XJImageBounds, &kept, sizeof kept), 0) << "the picture bounds are restored";
  }
  // A point outside every tile gives 0, not the land value.
  EXPECT_DOUBLE_EQ(GetDepthAtPoint(100, 100), 0) << "outside every tile";
}

}  // namespace
