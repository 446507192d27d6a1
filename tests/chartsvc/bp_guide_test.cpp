// Guide sections, external file names and S-57 code data of the generated
// database's main port.
#include <memory>
#include <string>
#include <vector>

#include "source/chartsvc/bp_guide.h"
#include "source/chartsvc/bp_table.h"
#include "tests/chartsvc/port_db_fixture.h"
#include "tools/chartcard/port_card.h"

using chartcard::PortCard;

namespace {

using namespace portdb;

// Every guide test runs against the card database loaded here, with the site qualifier set to
// GENERIC_SITE. The site tests' walk shows this qualifier spanning every name, so a site's kind
// never stops these guide queries.
struct Guide : PortDbTest {
  void SetUp() override {
    Load(PortCard::Db(kX0, kY0), 1);
    t->SiteQual = GENERIC_SITE;
  }
};

// The main port's guide fields are read one per call. A call returns BP_CONTINUE while more fields
// follow and BP_NO_MORE once the sequence is used up. The Depth field yields BP_ERR_ATTRIBUTE, yet
// the next call still moves on to Tel., so a bad field does not end the walk.
TEST_F(Guide, FieldsOneAtATime) {
  struct Case {
    U32 status;
    const char* name;
    ATTRIBUTETYPE type;
    std::string text;
    double number;
  };
  const Case cases[] = {
      {BP_CONTINUE, "Berths", ATTRIB_UNSIGNED, "", 120},
      {BP_ERR_ATTRIBUTE, "Depth", ATTRIB_INTEGER, "", 0},  // a counted list, skipped only
      {BP_CONTINUE, "Tel.", ATTRIB_STRING, PortCard::kTelephone, 0},
      {BP_CONTINUE, "Max. draught", ATTRIB_FLOAT, "", 10.0},  // 320 / 32
      {BP_CONTINUE, "Open", ATTRIB_STRING, "Yes", 0},
      {BP_UNKNOWN_VALUE, "Moorings", ATTRIB_UNSIGNED, "", 0xFFFE},  // the last field of the last section
      {BP_NO_MORE, "", ATTRIB_INTEGER, "", 0},
  };
  // One info struct serves every call, and each call overwrites OtherData with the field it reads.
  auto info = std::make_unique<OTHERDATA_INFO>();
  // The value 1 starts the sequence from the first field. Every later call passes 0 to carry on
  // from where the previous call stopped.
  S32 first = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.status, Query([&] { return bp_GetOtherData(t.get(), Code(PortCard::kMainPort), first, info.get()); }));
    first = 0;
    // For these two statuses no field was delivered, so the struct may hold the previous field and
    // is not checked.
    if (c.status == BP_NO_MORE || c.status == BP_ERR_ATTRIBUTE) continue;
    const OTHERDATA& d = info->OtherData;
    EXPECT_STREQ(c.name, d.AttributeName);
    EXPECT_EQ(c.type, d.AttributeType);
    // Every delivered guide field carries exactly one value.
    EXPECT_EQ(1, d.NoOfAttributeValues);
    // Only the union member that matches AttributeType is compared. The Depth integer is never
    // compared, because its field is skipped.
    if (c.type == ATTRIB_STRING) EXPECT_EQ(c.text, d.AttribValue.String);
    if (c.type == ATTRIB_UNSIGNED) EXPECT_EQ((U32)c.number, d.AttribValue.UnSignedInteger);
    if (c.type == ATTRIB_FLOAT) EXPECT_EQ(c.number, d.AttribValue.Float);
  }
  // A site without the guide's item.
  EXPECT_EQ(BP_NO_DATA, Query([&] { return bp_GetOtherData(t.get(), Code(PortCard::kHut), 1, info.get()); }));
}

// With language 2 selected, a field is still looked up by its English name, but its name and value
// come back in the selected language. A name the port lacks gives BP_NO_DATA.
TEST_F(Guide, FieldByEnglishName) {
  ASSERT_EQ(BP_SUCCESS, Query([&] { return bp_SetLanguage(t.get(), 2); }));
  // This copy of the token table, taken after the switch, shows that by-name lookups leave the
  // selected language's table in place. The check compares BeginOfTabAddr at the end of the test.
  const INFOTABLE italian = t->TokenTab;
  auto d = std::make_unique<OTHERDATA>();
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_GetOtherDataByName(t.get(), Code(PortCard::kMainPort), "Tel.", d.get()); }));
  EXPECT_STREQ(PortCard::kTelephone, d->AttribValue.String);
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_GetOtherDataByName(t.get(), Code(PortCard::kMainPort), "Open", d.get()); }));
  EXPECT_STREQ("Aperto", d->AttributeName);  // named in the selected language
  EXPECT_STREQ("Si", d->AttribValue.String);
  EXPECT_EQ(BP_NO_DATA, Query([&] { return bp_GetOtherDataByName(t.get(), Code(PortCard::kMainPort), "Fax", d.get()); }));
  EXPECT_EQ(italian.BeginOfTabAddr, t->TokenTab.BeginOfTabAddr);
  // A buffer of 8 holds seven characters and the terminator, so the Italian berth token is cut to
  // "Posti b".
  char text[8];
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_GetTokenStringById(t.get(), PortCard::kBerths, text, 8); }));
  EXPECT_STREQ("Posti b", text);
}

// The main port has two external files. The start call (1) returns BP_CONTINUE because another
// file follows. The next call returns BP_SUCCESS for the last file, and any further call returns
// BP_NO_MORE.
TEST_F(Guide, ExternalFileNames) {
  auto info = std::make_unique<EXTERNALFILENAME_INFO>();
  const S32 main = Code(PortCard::kMainPort);
  EXPECT_EQ(BP_CONTINUE, Query([&] { return bp_GetExternFileName(t.get(), main, 1, info.get()); }));
  EXPECT_STREQ("\\1.PBP", info->ExtFileName);
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_GetExternFileName(t.get(), main, 0, info.get()); }));
  EXPECT_STREQ("\\3.PBP", info->ExtFileName);
  EXPECT_EQ(BP_NO_MORE, Query([&] { return bp_GetExternFileName(t.get(), main, 0, info.get()); }));
  EXPECT_EQ(BP_NO_SERVICE, Query([&] { return bp_GetExternFileName(t.get(), Code(PortCard::kHut), 1, info.get()); }));
  // The failing call clears ExtFileName, so "\3.PBP" from the earlier call is not left behind.
  EXPECT_STREQ("", info->ExtFileName);
}

TEST_F(Guide, S57CodeData) {
  auto info = std::make_unique<SERVICEDATA_INFO>();
  const S32 main = Code(PortCard::kMainPort);
  // The photos of code 215 are the card's file names from index 2 onward, in order.
  const std::vector<std::string> names = PortCard::FileNameList();
  // The twelve photos of code 215: ten, then two, then nothing left.
  EXPECT_EQ(BP_CONTINUE, Query([&] { return bp_GetXF2ServiceData(t.get(), main, 215, 1, info.get()); }));
  // Each call delivers at most ten entries, and the rest wait for a continuation call with 0. The
  // ASSERT keeps the loop from reading entries that were not filled.
  ASSERT_EQ(10u, info->ServiceData.uNoOfEntites);
  for (U32 i = 0; i < 10; i++) {
    EXPECT_EQ(names[2 + i], info->ServiceData.XF2Data[i].FileName);
    EXPECT_EQ(215, info->ServiceData.XF2Data[i].S57Code);
    // The twelve photos carry UniqueIDs 1000 to 1011 in order, so the second page's entry 1 is
    // 1011.
    EXPECT_EQ(1000 + i, info->ServiceData.XF2Data[i].UniqueID);
  }
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_GetXF2ServiceData(t.get(), main, 215, 0, info.get()); }));
  ASSERT_EQ(2u, info->ServiceData.uNoOfEntites);
  EXPECT_EQ(1011u, info->ServiceData.XF2Data[1].UniqueID);
  EXPECT_EQ(BP_NO_MORE, Query([&] { return bp_GetXF2ServiceData(t.get(), main, 215, 0, info.get()); }));
  // Every group: ten, then the last two photos and the feature of code 5.
  EXPECT_EQ(BP_CONTINUE, Query([&] { return bp_GetXF2ServiceData(t.get(), main, 0, 1, info.get()); }));
  // Code 0 takes every code. The second page therefore holds 3 entries: the two remaining photos
  // and the code-5 feature.
  EXPECT_EQ(BP_SUCCESS, Query([&] { return bp_GetXF2ServiceData(t.get(), main, 0, 0, info.get()); }));
  ASSERT_EQ(3u, info->ServiceData.uNoOfEntites);
  EXPECT_EQ(5, info->ServiceData.XF2Data[2].S57Code);
  EXPECT_EQ(7u, info->ServiceData.XF2Data[2].UniqueID);
  // A code the port lacks gives BP_NO_DATA. A site with no such data at all gives
  // BP_NOT_AVAILABLE, unlike the BP_NO_SERVICE that the external-file reader returns for the same
  // site.
  EXPECT_EQ(BP_NO_DATA, Query([&] { return bp_GetXF2ServiceData(t.get(), main, 99, 1, info.get()); }));
  EXPECT_EQ(BP_NOT_AVAILABLE, Query([&] { return bp_GetXF2ServiceData(t.get(), Code(PortCard::kHut), 0, 1, info.get()); }));
}

}  // namespace
