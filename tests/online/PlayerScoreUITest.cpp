/*
 * Drives one leaderboard row directly and reads back its labels, its picture link and its
 * picture-due flag. The fixture builds an engine and a row and wires the row's widgets by hand;
 * the tests then call the setters. A changed user id gives a new link and raises the flag, and an
 * engine step lowers it again while the row is active. Settings and the current culture are shared
 * by the whole process, so TearDown puts both back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/NumberText.h"
#include "engine/Engine.h"
#include "online/FacebookManager.h"
#include "online/LeaderboardRecords.h"
#include "online/PlayerScoreUI.h"
#include "platform/GameObject.h"
#include "platform/InterfaceToolkit.h"
#include "platform/Settings.h"

namespace {

class PlayerScoreUITest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings::ResetToDefaults();
    Settings::Set(Settings::GraphEndpoint, "https://graph.example/");
    engine = std::make_unique<Engine>();
    GameObject& o = Ui::CreateElement("Row");
    row = &o.AddComponent<PlayerScoreUI>();
    // The widgets are made as children of the row's object, so a clone of that object brings its
    // own set along. ACopyKeepsItsOwnLabels depends on this.
    row->_Place = &Ui::CreateElement("Place", &o).AddComponent<Text>();
    row->_Name = &Ui::CreateElement("Name", &o).AddComponent<Text>();
    row->_Score = &Ui::CreateElement("Score", &o).AddComponent<Text>();
    row->_Picture = &Ui::CreateElement("Picture", &o).AddComponent<RawImage>();
  }
  void TearDown() override {
    engine.reset();
    SetCurrentCulture(InvariantCulture());
    Settings::ResetToDefaults();
  }
  std::unique_ptr<Engine> engine;
  PlayerScoreUI* row = nullptr;
};

TEST_F(PlayerScoreUITest, PlaceAndScoreAreWholeNumbersWithTheCulturesGrouping) {
  Culture german;
  german.decimalSeparator = ",";
  german.groupSeparator = ".";
  struct Case {
    Culture culture;
    int value;
    const char* text;
  };
  for (const Case& c : {Case{InvariantCulture(), 12345, "12,345"}, Case{InvariantCulture(), 7, "7"},
                        Case{InvariantCulture(), 1234567, "1,234,567"}, Case{german, 12345, "12.345"},
                        Case{InvariantCulture(), 0, "0"}}) {
    SetCurrentCulture(c.culture);
    // The same row takes all the values in turn, so "7" also has to replace the longer "12,345"
    // before it.
    row->SetScore(c.value);
    row->SetPlace(c.value);
    EXPECT_EQ(row->_Score->text(), c.text);
    EXPECT_EQ(row->_Place->text(), c.text);
  }
}

TEST_F(PlayerScoreUITest, NamesAreShownAsGivenEvenWhenEmpty) {
  row->SetName("Ada");
  EXPECT_EQ(row->_Name->text(), "Ada");
  row->SetName("");
  EXPECT_EQ(row->_Name->text(), "");
}

TEST_F(PlayerScoreUITest, ANewUserIdMakesAPictureDueAndTheSameIdDoesNothing) {
  EXPECT_FALSE(row->TextureAwaiting());
  row->SetUserID("4897791021369760");
  EXPECT_TRUE(row->TextureAwaiting());
  EXPECT_EQ(row->ImageLink(), "https://graph.example/4897791021369760/picture?type=square");
  // The physics step starts the download (an unreachable address here) and clears the flag.
  Settings::Set(Settings::GraphEndpoint, "http://127.0.0.1:1");
  engine->Step(0.05);
  EXPECT_FALSE(row->TextureAwaiting());
  row->SetUserID("4897791021369760");
  EXPECT_FALSE(row->TextureAwaiting());
  // Still the first endpoint, although the setting has changed since: the link is fixed when the
  // id is assigned, and repeating the id does not rebuild it.
  EXPECT_EQ(row->ImageLink(), "https://graph.example/4897791021369760/picture?type=square");
}

// A row without an id differs from a row whose id is empty. The first "" therefore raises the
// flag, the second is a repeat and leaves it down, and going from "a" back to "" counts as a
// change again.
TEST_F(PlayerScoreUITest, AnEmptyIdIsAChangeFromNoIdYetAndFromAnother) {
  row->SetUserID("");
  EXPECT_TRUE(row->TextureAwaiting());
  Settings::Set(Settings::GraphEndpoint, "http://127.0.0.1:1");
  engine->Step(0.05);
  row->SetUserID("");
  EXPECT_FALSE(row->TextureAwaiting());
  row->SetUserID("a");
  engine->Step(0.05);
  row->SetUserID("");
  EXPECT_TRUE(row->TextureAwaiting());
}

TEST_F(PlayerScoreUITest, IdsFromRepliesStayInsideTheirPathSegment) {
  struct Case {
    const char* id;
    const char* link;
  };
  // Characters that would end the segment (/, ? and #) come out percent-encoded, and so do dots
  // and braces: "../me" becomes "%2E%2E%2Fme", one segment instead of a step up the path.
  for (const Case& c : {Case{"abc-DEF_9~", "https://graph.example/abc-DEF_9~/picture?type=square"},
                        Case{"../me", "https://graph.example/%2E%2E%2Fme/picture?type=square"},
                        Case{"x?type=large#", "https://graph.example/x%3Ftype%3Dlarge%23/picture?type=square"},
                        Case{"{0}", "https://graph.example/%7B0%7D/picture?type=square"}}) {
    row->SetUserID(c.id);
    EXPECT_EQ(row->ImageLink(), c.link) << c.id;
  }
}

TEST_F(PlayerScoreUITest, ARowHiddenWhileItsPictureIsUnderWayNeitherFetchesNorForgetsIt) {
  Settings::Set(Settings::GraphEndpoint, "http://127.0.0.1:1");
  row->SetUserID("a");
  row->gameObject().SetActive(false);
  engine->Step(0.05);
  EXPECT_TRUE(row->TextureAwaiting());  // hidden rows take no physics steps
  row->gameObject().SetActive(true);
  engine->Step(0.05);
  EXPECT_FALSE(row->TextureAwaiting());
  row->gameObject().SetActive(false);  // ends the download unfinished
  row->gameObject().SetActive(true);
  // Hiding the row cut the download short, so the picture is due again and a later step can start
  // it anew.
  EXPECT_TRUE(row->TextureAwaiting());
}

TEST_F(PlayerScoreUITest, ACopyKeepsItsOwnLabels) {
  row->SetPlace(1);
  GameObject& copy = row->gameObject().Clone();
  auto* other = copy.GetComponent<PlayerScoreUI>();
  ASSERT_NE(other, nullptr);
  // If the copy's fields still pointed at the first row's labels, this call would turn that row's
  // "1" into "2".
  other->SetPlace(2);
  EXPECT_EQ(row->_Place->text(), "1");
  EXPECT_EQ(other->_Place->text(), "2");
  EXPECT_EQ(other->_Picture->gameObject().parent(), &copy);
}

}  // namespace
