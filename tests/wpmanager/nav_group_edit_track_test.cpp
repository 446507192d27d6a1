// Saved-track and autopilot-track dialogs of the manager: Edit Track's
// colour row and what its save changes, Save as Track's full copy, Edit
// Sternix from the manager and from the chart cursor, and the autopilot
// track's information window (golden pictures).
#include "source/common/u_convert.h"
#include "source/graphics/g_bitmap.h"
#include "source/navstore/t_nav_sternix.h"
#include "source/navstore/t_nav_nvram_flashnand.h"
#include "source/navstore/t_nav_track_store.h"
#include "source/wpmanager/t_wpm_edit.h"
#include "tests/support/golden.h"
#include "tests/support/graphics_canvas.h"
#include "tests/wpmanager/wpm_fixture.h"

using namespace wpm;

namespace {

class TrackEdit : public Manager {
 protected:
  void SetUp() override {
    Manager::SetUp();
    COLOR_vResetColorTable();
    // A saved track of 40 points through the store (file and header).
    std::vector<U8> buf(sizeof(TRACK), 0);
    // The track is built in a zeroed buffer of the full TRACK size, so every field not set below,
    // including the unused deltas, stays zero.
    TRACK* t = reinterpret_cast<TRACK*>(buf.data());
    t->sHeader.u16Count = 40;
    t->sHeader.ptFirst = POINT{1000, 2000};
    t->sHeader.ptLowerLeft = POINT{1000, 2000};
    // The 39 deltas of (10, 10) that follow lead from (1000, 2000) to 1000 + 39 * 10 = 1390 on
    // each axis, which gives this upper-right corner.
    t->sHeader.ptUpperRight = POINT{1390, 2390};
    // Forty points need 39 deltas. Each delta also carries depth 500, which the Save as Track test
    // reads back from the copy's last delta, index 38.
    for (int i = 0; i < 39; ++i) t->aDelta[i] = TRACK_DELTA_DEPTH_TRIPLE{10, 10, 500};
    // The date-time value given here is checked again, unchanged, on the Save as Track copy.
    slot = T_NAV_nAddTrack(t, 0x5D000000u, "Shore", FALSE);
    // A slot at or past NAV_TRACKS means the track was not stored, and every later step would act
    // on nothing.
    ASSERT_LT(slot, NAV_TRACKS);
    // The manager lists and highlights tracks by this ID, which is built from the slot and the
    // unit ID, not by the bare slot.
    track = NAV_u16MakeTrackId(slot, T_NAV_GROUP_DATA_u16Getu7UnitID());
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, track));
    // Setup runs after the link is made, so the manager's lists include the track.
    NAV_GROUP_vSetup();
    ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(root, track));
    // The list takes focus so that the edit calls and keys act on the highlighted track.
    g_NG.s_InputState = STATE_ITEM_LIST;
    // Clicks from setup are drained so that any Clicked check in a test sees only that test's
    // clicks.
    DrainClicks();
  }
  // Valid only after an edit dialog has been opened; it reinterprets whatever popup is current.
  POPUP_EDIT_WINDOW* Window() { return reinterpret_cast<POPUP_EDIT_WINDOW*>(g_NG.s_pPopupWindow); }
  U16 slot = NAV_NONE_ID, track = NAV_NONE_ID;
};

TEST_F(TrackEdit, EditTrackShowsTheColourRowOnlyForLineStyles) {
  const struct {
    U32 style;
    bool colourRow;
  } cases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    T_NAV_bSetTrackStyle(slot, c.style);
    T_NAV_GROUP_vEditTrack(FALSE);
    POPUP_EDIT_WINDOW* w = Window();
    ASSERT_NE(w, nullptr);
    // Field 3 is the colour row, so an active field 3 means the row is shown. The footer count
    // below comes from the header's 40 points.
    EXPECT_EQ(w->pEditFields[3].bInactive == FALSE, c.colourRow);
    EXPECT_STREQ(w->parent.ppStrFooter[1], "40 Trackpoints");
    // The style hook follows a stepped style the same way.
    w->pEditFields[2].value_string[0] = (char)c.style;
    T_NAV_GROUP_vEditTrackStyleChange(w);
    EXPECT_EQ(w->pEditFields[3].bInactive == FALSE, c.colourRow);
  }
}

TEST_F(TrackEdit, SavingEditTrackChangesWhatWasEdited) {
  T_NAV_bSetTrackStyle(slot, 2);
  T_NAV_bSetTrackColor(slot, 5);
  T_NAV_vSetTrackVisibility(slot, TRUE);
  T_NAV_GROUP_vEditTrack(FALSE);
  POPUP_EDIT_WINDOW* w = Window();
  // The dialog opens with the stored colour 5 in field 3.
  EXPECT_EQ((U8)w->pEditFields[3].value_string[0], 5);
  w->pEditFields[3].value_string[0] = 9;  // colour only
  T_NAV_GROUP_vEditWindowSaveAndExit();
  // Only the colour changes. The style set before the edit and the stored name are still in place.
  EXPECT_EQ(T_NAV_nGetTrackColor(slot), 9u);
  EXPECT_EQ(T_NAV_nGetTrackStyle(slot), 2u);
  EXPECT_STREQ(T_NAV_pGetTrackHeader(slot)->sName, "Shore");
  // Name and visibility.
  T_NAV_GROUP_vEditTrack(FALSE);
  w = Window();
  // The seven bytes copy "Bank", two trailing blanks and the terminator. The saved name "Bank"
  // shows that trailing blanks are dropped.
  memcpy(w->pEditFields[0].value_string, "Bank  ", 7);
  // Zero in field 1 saves the track as hidden.
  w->pEditFields[1].value_string[0] = 0;
  T_NAV_GROUP_vEditWindowSaveAndExit();
  EXPECT_STREQ(T_NAV_pGetTrackHeader(slot)->sName, "Bank");
  EXPECT_FALSE(T_NAV_bGetTrackVisibility(slot));
  // After saving, the highlight stays on the edited track.
  EXPECT_EQ(NG_u16HighlightedId(), track);
}

TEST_F(TrackEdit, SaveAsTrackCopiesEveryPointUnderTheNewName) {
  T_NAV_bSetTrackStyle(slot, 3);
  T_NAV_bSetTrackColor(slot, 7);
  T_NAV_GROUP_vSaveAsTrack(FALSE);
  POPUP_EDIT_WINDOW* w = Window();
  ASSERT_NE(w, nullptr);
  // The dialog starts with the source's name, so saving it unchanged hits the name check.
  EXPECT_STREQ(w->pEditFields[0].value_string, "Shore");
  // Clicks are drained so the check below sees only the first save's click.
  DrainClicks();
  T_NAV_GROUP_vEditWindowSaveAndExit();
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_BAD)) << "the source's own name is refused";
  // After a refusal the window stays open for another name.
  EXPECT_TRUE(w->parent.bActive);
  // Five bytes copy "Copy" and its terminator.
  memcpy(w->pEditFields[0].value_string, "Copy", 5);
  T_NAV_GROUP_vEditWindowSaveAndExit();
  EXPECT_FALSE(w->parent.bActive);
  EXPECT_EQ(NG_u16HighlightedId(), track) << "the source stays highlighted";
  // The copy's slot is found by scanning the listed items for a track other than the source.
  U16 copySlot = NAV_NONE_ID;
  for (U16 id : Listed()) {
    if (NG_eKind(id) == NG_KIND_TRACK && id != track) copySlot = NG_u16TrackIndex(id);
  }
  ASSERT_LT(copySlot, NAV_TRACKS) << "the copy is listed in the group";
  const TRACK_HEADER* h = T_NAV_pGetTrackHeader(copySlot);
  EXPECT_STREQ(h->sName, "Copy");
  EXPECT_EQ(h->u16Count, 40);
  // The copy keeps the source's date-time, style and colour, not just its points.
  EXPECT_EQ(h->u32DateTime, 0x5D000000u);
  EXPECT_EQ(T_NAV_nGetTrackStyle(copySlot), 3u);
  EXPECT_EQ(T_NAV_nGetTrackColor(copySlot), 7u);
  // Reading the copy back from storage shows the points themselves were written, not only the
  // header.
  const TRACK* loaded = T_NAV_NVRAM_pLoadTrack(copySlot);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->sHeader.u16Count, 40);
  EXPECT_EQ(loaded->aDelta[38].u16Depth, 500);
  // The loaded track is released before the fixture ends.
  T_NAV_NVRAM_vReleaseTrack();
}

// ------------------------------------------------------------ autopilot tracks
class SternixEdit : public Manager {
 protected:
  // Fixture: one autopilot track of six points, linked under the root and highlighted, with the
  // list focused.
  void SetUp() override {
    Manager::SetUp();
    COLOR_vResetColorTable();
    U_CONVERT_vInitialiseConversionUtility();
    // An autopilot was connected before: its tracks are listed.
    (void)H_DATABASE_bUpdateEverythingBoolean(FCID("SIUF"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NO_TIMEOUT);
    STERNIX s;
    // The STERNIX is zeroed first, so the name copied below stays terminated and the unset fields
    // are zero.
    memset(&s, 0, sizeof s);
    s.tHeader.nCount = 6;
    s.tHeader.u32DateTime = 0x5E000000u;
    strncpy(s.tHeader.sName, "Weedline", sizeof s.tHeader.sName);
    s.tHeader.u32TotalLengthFt = 3280;
    s.tHeader.u64UID = 77;
    // Six points, each 300 further in x and 200 further in y than the last.
    for (int i = 0; i < 6; ++i) s.aTrackPoints[i] = POINT{-117000 + 300 * i, 6532000 + 200 * i};
    // The lower-left and upper-right corners are computed from the points before the track is
    // added.
    T_NAV_KEELAR_vCalculateLLURPoints(&s);
    slot = T_NAV_u16SternixAdd(&s);
    // A slot at or past NAV_STERNIXS means the track was not stored.
    ASSERT_LT(slot, NAV_STERNIXS);
    // Unlike a saved track's ID, this one is built from the slot alone.
    id = NAV_u16MakeSternixId(slot);
    ASSERT_TRUE(T_NAV_GROUP_DATA_bAddLink(root, id));
    NAV_GROUP_vSetup();
    ASSERT_TRUE(T_NAV_GROUP_bEnterGroup(root, id));
    g_NG.s_InputState = STATE_ITEM_LIST;
    DrainClicks();
  }
  U16 slot = NAV_NONE_ID, id = NAV_NONE_ID;
};

TEST_F(SternixEdit, EditSternixSavesAllFourValues) {
  T_NAV_GROUP_vEditSternix(FALSE);
  POPUP_EDIT_WINDOW* w = reinterpret_cast<POPUP_EDIT_WINDOW*>(g_NG.s_pPopupWindow);
  ASSERT_NE(w, nullptr);
  // No destroy function is set on the window when it opens inside the manager.
  EXPECT_EQ(w->parent.pDestoryFunc, nullptr) << "inside the manager";
  EXPECT_STREQ(w->parent.ppStrFooter[1], "6 Sternix Points");
  memcpy(w->pEditFields[0].value_string, "Bar", 4);
  // Field 2 takes the style and field 3 the colour. Field 1 keeps the value the dialog loaded.
  w->pEditFields[2].value_string[0] = 1;
  w->pEditFields[3].value_string[0] = 12;
  T_NAV_GROUP_vEditWindowSaveAndExit();
  EXPECT_STREQ(T_NAV_pGetSternixHeader(slot)->sName, "Bar");
  EXPECT_EQ(T_NAV_nGetSternixStyle(slot), 1u);
  EXPECT_EQ(T_NAV_nGetSternixColor(slot), 12u);
  // After the save, the highlight stays on the autopilot track.
  EXPECT_EQ(NG_u16HighlightedId(), id);
}

TEST_F(SternixEdit, FromTheChartTheDialogModeClosesWithTheWindow) {
  // The manager is closed first, so the dialog opens as it would from the chart cursor.
  NAV_GROUP_vShutdown();
  NAV_GROUP_vEditSelectedSternix_Setup(slot, FALSE);
  EXPECT_EQ(g_NG.s_GroupMgrMode, MODE_STERNIX_SETTINGS);
  EXPECT_EQ(g_NG.s_InputState, STATE_ITEM_LIST);
  // Opened from the chart, the dialog has no current group.
  EXPECT_EQ(g_NG.s_u16CurrentGroupID, NAV_NONE_ID);
  ASSERT_TRUE(Press(KEY_MASK_EXIT));
  // Exit returns to sleep, not to a manager list.
  EXPECT_EQ(g_NG.s_InputState, STATE_SLEEP) << "exit closes the dialog mode";
  // The information window the same way.
  NAV_GROUP_vSelectedSternixInfo(slot, FALSE);
  EXPECT_EQ(g_NG.s_GroupMgrMode, MODE_STERNIX_SETTINGS);
  DrainClicks();
  ASSERT_TRUE(Press(KEY_MASK_CURSOR, CURSOR_NORTH));
  // The information window refuses cursor keys with a bad click.
  EXPECT_TRUE(Clicked(SEMA_KEYCLICK_BAD));
  ASSERT_TRUE(Press(KEY_MASK_EXIT));
  EXPECT_EQ(g_NG.s_InputState, STATE_SLEEP);
}

TEST_F(SternixEdit, InformationWindowGoldens) {
  (void)H_DATABASE_bUpdateEverythingS32(FCID("ILAT"), 6532600, P_NORMAL, D_POSITION_LAT, nullptr, DB_NO_TIMEOUT);
  (void)H_DATABASE_bUpdateEverythingS32(FCID("ILON"), -116000, P_NORMAL, D_POSITION_LON, nullptr, DB_NO_TIMEOUT);
  const struct {
    const char* name;
    // A value of 40 lies beyond the six stored points, which gives the missing-closest picture.
    U32 closest;  // written over the computed one; 0xFFFFFFFF keeps it
  } cases[] = {
      {"wpmanager/sternix_info", 0xFFFFFFFFu},
      {"wpmanager/sternix_info_closest_missing", 40u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    T_NAV_GROUP_vSternixInfo(FALSE);
    POPUP_WINDOW* w = g_NG.s_pPopupWindow;
    ASSERT_NE(w, nullptr);
    // The override is written after the window opens and before it is drawn, so the picture shows
    // it.
    if (c.closest != 0xFFFFFFFFu) T_NAV_pGetSternixHeader(slot)->u32ClosestTP = c.closest;
    // The 800 by 600 canvas is cleared to zero before each draw.
    Canvas canvas(800, 600, 0x0000);
    w->pDrawFunc(w, canvas.bmp());
    // The window's rectangle, rows from the top of the picture; the footer's
    // time line follows the local time zone and is left out.
    const int top = 600 - (w->ptAnchor.y + w->nHeight), rowsAboveFooter = w->nHeight - 34;
    ExpectMatchesGolden(canvas.pixels.data() + canvas.pitch * top + w->ptAnchor.x, w->nWidth, rowsAboveFooter,
                        canvas.pitch, c.name);
    MSG_KEY_CHANGE m = Key(KEY_MASK_EXIT);
    // Exit is handled and closes the window, so the next case opens it afresh.
    EXPECT_TRUE(T_NAV_GROUP_vSternixInfoHandleKeys(w, &m));
  }
}

}  // namespace
