// The readout menus of the NMEA 2000 views: which keys a view's selectors
// are bound to, the category page a selector opens, what checking an item
// writes, and how the selectors follow what their slots show.
#include "source/graphics/t_view.h"
#include "source/nmea2k/nmea2kdata.h"
#include "source/nmea2k/readout.h"
#include "tests/nmea2k/n2k_fixture.h"

namespace {

// A key's four characters.
std::string Key(FOURCHARID k) {
  for (U32 n = 0; n < 100; ++n) {
    const char text[5] = {'S', 'R', (char)('0' + n / 10), (char)('0' + n % 10), 0};
    if (MAKE_FOURCHARID(text[0], text[1], text[2], text[3]) == k) return text;
  }
  return "?";
}
U32 Value(const char* key) {
  U32 v = 0xFFFFFFFFu;
  (void)H_DATABASE_bFetchU32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), &v);
  return v;
}
void Write(const char* key, U32 value) {
  (void)H_DATABASE_bUpdateValueU32(MAKE_FOURCHARID(key[0], key[1], key[2], key[3]), value, P_NORMAL);
}

class N2kReadout : public N2kTest {
 protected:
  void SetUp() override {
    N2kTest::SetUp();
    CNMEA2kData* data = CNMEA2kData::pGetInstance();
    if (data->Items().size() == 0) data->vInitiaze();
    readout = CReadout::pGetInstance();
  }
  // The current view changes and the menu is rebuilt for it (its removal
  // first, which waits on the unit's clock, is left out here).
  void Show(U32 view) {
    (void)H_DATABASE_bUpdateValueS32(VIEW_KEY_CURRENT, (S32)view, P_NORMAL);
    readout->UpdateMenuItems();
  }
  CReadout* readout = nullptr;
};

// Each view's selectors: how many, and their index and data keys.
TEST_F(N2kReadout, SelectorsOfEachViewAndTheirKeys) {
  struct CASE {
    U32 view, slots;
    const char *first, *last;  // index keys of the first and last selector
  };
  for (const CASE& c : {CASE{68, 13, "SR01", "SR25"}, CASE{67, 16, "SR61", "SR91"}, CASE{69, 7, "SR27", "SR39"},
                        CASE{70, 7, "SR45", "SR57"}, CASE{28, 0, "", ""}}) {
    U32 slots = 99;
    const READOUTFCID* table = CReadout::pSlotTable(c.view, &slots);
    EXPECT_EQ(slots, c.slots) << c.view;
    if (c.slots == 0) {
      EXPECT_EQ(table, nullptr);
      continue;
    }
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(Key(table[0].IndexFCID), c.first) << c.view;
    EXPECT_EQ(Key(table[c.slots - 1].IndexFCID), c.last) << c.view;
    // Each index key is odd, its data key the next number.
    for (U32 i = 0; i < c.slots; ++i) {
      const int index = atoi(Key(table[i].IndexFCID).c_str() + 2);
      EXPECT_EQ(index % 2, 1) << c.view << " " << i;
      EXPECT_EQ(atoi(Key(table[i].DataFCID).c_str() + 2), index + 1) << c.view << " " << i;
    }
  }
}

TEST_F(N2kReadout, CategoriesOfItems) {
  struct CASE {
    U32 id, category;
  };
  for (const CASE& c : {CASE{146, 0}, CASE{149, 0}, CASE{2, 1}, CASE{8, 2}, CASE{48, 3}, CASE{129, 3}, CASE{160, 4},
                        CASE{42, 5}, CASE{111, 5}, CASE{96, 6}, CASE{167, 7}, CASE{333, 0}, CASE{0, 0}})
    EXPECT_EQ(CReadout::u32CategoryOf(c.id), c.category) << c.id;
}

// Data view, Readout 3 with SR65 = 4: the Environment page; checking
// Barometric Pressure writes 158 to SR66, which is then the checked item.
TEST_F(N2kReadout, SelectorOpensItsCategoryAndCheckingWritesTheSlot) {
  Write("SR66", 155);
  Show(67);
  EXPECT_EQ(Value("SR65"), 4u);  // the selector follows the slot's item
  DB_TEXT_RECORD page = nullptr;
  readout->pGetCurrentItemName(2, &page);
  ASSERT_NE(page, nullptr);
  EXPECT_STREQ(page[0], "Environment");
  EXPECT_TRUE(readout->bGetSubMenuStatus());
  EXPECT_TRUE(CReadout::bSelectReadoutDataSource(158));
  EXPECT_EQ(Value("SR66"), 158u);
  EXPECT_TRUE(CReadout::bIsReadoutDataSourceSelected(158));
  EXPECT_FALSE(CReadout::bIsReadoutDataSourceSelected(155));
  readout->vResetActivateSubMenStatus();
  EXPECT_FALSE(readout->bGetSubMenuStatus());
  // An index key not valid opens the first page; one above 7 opens none.
  H_DATABASE_vDeleteEntry(FCID("SR63"));
  page = nullptr;
  readout->pGetCurrentItemName(1, &page);
  ASSERT_NE(page, nullptr);
  EXPECT_STREQ(page[0], "System");
  readout->vResetActivateSubMenStatus();
  Write("SR63", 9);
  page = nullptr;
  readout->pGetCurrentItemName(1, &page);
  EXPECT_EQ(page, nullptr);
  EXPECT_FALSE(readout->bGetSubMenuStatus());
}

// Humidity in a slot rewrites the slot's index key to 4 when the view's
// menu is built; in a chart view there is no readout menu and the check
// list does nothing.
TEST_F(N2kReadout, SelectorsFollowTheSlotsAndLeaveWithTheView) {
  Write("SR02", 160);
  Write("SR01", 0);
  Show(68);
  EXPECT_EQ(Value("SR01"), 4u);
  Show(28);
  DB_TEXT_RECORD page = nullptr;
  readout->pGetCurrentItemName(0, &page);
  EXPECT_EQ(page, nullptr);
  EXPECT_TRUE(CReadout::bSelectReadoutDataSource(8));
  EXPECT_EQ(Value("SR02"), 160u);
  EXPECT_TRUE(CReadout::bIsReadoutDataSourceSelected(0));
  EXPECT_FALSE(CReadout::bIsReadoutDataSourceSelected(160));
}

// The items offered for a slot are those whose view mask has the slot's
// bit: each engine view's first slot offers items, and no slot past the
// offered ones does.
TEST_F(N2kReadout, ItemsOfferedPerSlot) {
  for (U32 view : {67u, 68u, 69u, 70u}) {
    U32 slots = 0;
    (void)CReadout::pSlotTable(view, &slots);
    U32 offered = 0;
    for (U32 r = 0; r < N2K_READ_ITEMS; ++r) offered += CReadout::bOffered(view, 0, r) ? 1 : 0;
    EXPECT_GT(offered, 0u) << view;
    for (U32 r = 0; r < N2K_READ_ITEMS; ++r) EXPECT_FALSE(CReadout::bOffered(view, 64, r)) << view;
  }
  EXPECT_FALSE(CReadout::bOffered(28, 0, 0));
}

}  // namespace
