// Field tables: a component read from content reads back the same through its table, a copy
// carries the same fields (references pointing into the copy), and the stored content files'
// keys reach their fields.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "effects/EdgeGlow.h"
#include "effects/LightHalo.h"
#include "effects/ObstacleHints.h"
#include "effects/ShaftBackdrop.h"
#include "effects/ShaftEffects.h"
#include "engine/Engine.h"
#include "game/GameManager.h"
#include "level/BouncyObstacle.h"
#include "level/Collectable.h"
#include "level/HoleObstacle.h"
#include "level/ObstacleManager.h"
#include "level/ObstaclePart.h"
#include "level/RectangleObstacle.h"
#include "platform/AppServices.h"
#include "platform/Audio.h"
#include "platform/Drawing2D.h"
#include "platform/GameObject.h"
#include "platform/Physics2D.h"
#include "platform/PostProcessing.h"
#include "platform/Preferences.h"
#include "platform/Scene.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/Ui.h"
#include "player/Player.h"
#include "player/ProjectileGuide.h"
#include "powerups/GravityModPowerUp.h"
#include "powerups/PowerUpIndicatorRow.h"
#include "powerups/PowerUpUI.h"
#include "powerups/ScoreModPowerUp.h"
#include "scene/FieldJson.h"
#include "scene/GameScene.h"
#include "scene/InterfaceTree.h"
#include "scene/ShaftScene.h"
#include "ui/CanvasGroupHelper.h"
#include "ui/HudClearance.h"
#include "ui/SwitchToggle.h"

namespace {
using nlohmann::json;

/// `inspected` is the value `content` gives: numbers as floats are read, lists item by item, a
/// colour that leaves out its alpha is opaque.
void ExpectSameValue(const json& content, const json& inspected, const std::string& key) {
  // Content may write a number as 3 or 0.035 while the table holds a float, so both sides are
  // turned into floats and compared with a small tolerance. An exact comparison would fail for
  // 0.035, whose double and float forms differ.
  if (content.is_number()) {
    ASSERT_TRUE(inspected.is_number()) << key;
    EXPECT_FLOAT_EQ(inspected.get<float>(), content.get<float>()) << key;
  } else if (content.is_object() && inspected.is_object()) {
    // Keys that only the inspection has are ignored, but a key the content gives must be there.
    // This is stricter than ExpectReadsBack, which skips absent keys: inside a nested record or
    // curve nothing is shared between components, so a missing key is a failure.
    for (auto& [k, v] : content.items()) {
      ASSERT_TRUE(inspected.contains(k)) << key << "." << k;
      ExpectSameValue(v, inspected[k], key + "." + k);
    }
  } else if (content.is_array() && !content.empty()) {
    ASSERT_TRUE(inspected.is_array()) << key;
    // Lets three numbers stand against four, so content {1, 0, 0} matches an inspected {1, 0, 0,
    // 1}. The loop below runs over the content's length, which keeps it inside both lists, and the
    // fourth number is then checked separately. Any other difference in length fails.
    const bool opaque = content.size() == 3 && inspected.size() == 4 && content[0].is_number();
    ASSERT_TRUE(inspected.size() == content.size() || opaque) << key;
    for (std::size_t i = 0; i < content.size(); ++i)
      ExpectSameValue(content[i], inspected[i], key + "[" + std::to_string(i) + "]");
    if (opaque) {
      EXPECT_FLOAT_EQ(inspected[3].get<float>(), 1) << key;
    }
  } else {
    // Strings, flags, nulls and empty lists must match exactly, so an empty list in the content
    // demands an empty list in the inspection. An object set against something that is not an
    // object also ends here and fails.
    EXPECT_EQ(inspected, content) << key;
  }
}

/// Every field of `inspected` that `content` names has the value the content gives.
void ExpectReadsBack(const json& content, const json& inspected) {
  // Keys the inspection lacks are passed over because one content section often feeds several
  // components, as "light" feeds a body, a collider and a sprite. A key that no table knows
  // therefore goes unnoticed here, and a test that cares has to check for it itself.
  for (auto& [key, value] : content.items())
    if (inspected.contains(key)) ExpectSameValue(value, inspected[key], key);
}

// One case of the parameterised test. The component's type is hidden behind the two functions, so
// a single test body can serve component classes that share no interface for loading or
// inspecting.
struct RoundTrip {
  // Becomes the last part of the test's name, so it must be unique within its suite and made of
  // characters googletest accepts there. That is why the second Image case is called "LinearFill".
  const char* name;
  /// Adds the component to the object, loads it from the content, returns its inspection.
  std::function<json(GameObject&, const json&)> load;
  /// The inspection of the same kind of component on another object.
  std::function<json(GameObject&)> inspect;
  json content;
};

// Builds a case for component class C. The functions capture nothing, since C is fixed when the
// template is instantiated, and the content is stored once in the case and handed to `load` by the
// test. `inspect` dereferences the component it looks up, so the object it is given must already
// hold a C.
template <typename C>
RoundTrip Case(const char* name, json content) {
  return {name,
          [](GameObject& o, const json& j) {
            C& c = o.AddComponent<C>();
            FieldJson::Load(j, c);
            return FieldJson::Inspect(c);
          },
          [](GameObject& o) { return FieldJson::Inspect(*o.GetComponent<C>()); }, std::move(content)};
}

class FieldTableRoundTrip : public ::testing::TestWithParam<RoundTrip> {
 protected:
  Engine engine;
  // Must stay below `engine`: members are initialised in the order they are declared, and this one
  // calls into the engine. Googletest makes a new fixture for each case, so each starts with its
  // own engine and scene.
  Scene& scene = engine.scene();
};

// Runs one case in three steps: load the content and inspect it, compare the inspection with the
// content, then clone the object and compare the clone's inspection with the first one.
TEST_P(FieldTableRoundTrip, ContentReadsBackAndACopyHasTheSameFields) {
  const RoundTrip& c = GetParam();
  GameObject& o = scene.CreateObject("original");
  const json inspected = c.load(o, c.content);
  ExpectReadsBack(c.content, inspected);
  // ExpectReadsBack would quietly skip a misspelt or removed key, so each key of the case is also
  // required to be in the inspection. Unlike the file sections, a case's content belongs to one
  // component alone, which makes this demand fair.
  for (auto& [key, value] : c.content.items())
    EXPECT_TRUE(inspected.contains(key)) << key << " is not a field of the table";
  GameObject& copy = o.Clone();
  // The whole inspection is compared, so fields the content never mentioned must survive the copy
  // too. Exact equality works here because both sides are made from the same floats, with no
  // decimal content involved.
  EXPECT_EQ(c.inspect(copy), inspected);
}

// The lambda at the end supplies each case's name, so a failure reads as ".../Bar" or ".../Bouncy"
// rather than as a number. The same key may have a different form per class: "minSize" is a pair
// for the bar and a single number for the bouncy obstacle.
INSTANTIATE_TEST_SUITE_P(
    Shaft, FieldTableRoundTrip,
    ::testing::Values(Case<RectangleObstacle>("Bar", {{"allowLeft", false},
                                                      {"allowCenter", true},
                                                      {"allowRight", true},
                                                      {"minSize", {0.3, 0.035}},
                                                      {"maxSize", {0.7, 0.06}}}),
                      Case<BouncyObstacle>("Bouncy", {{"minSize", 0.14},
                                                      {"maxSize", 0.24},
                                                      {"bouncingRate", 3},
                                                      {"minPosition", -1.6},
                                                      {"maxPosition", 1.6},
                                                      {"moveSpeed", 0.75},
                                                      {"animate", true}}),
                      Case<ObstacleManager>("Manager", {{"maximumObjects", 9}, {"powerUpDelay", 4.5}}),
                      Case<Collectable>("Coin", {{"clip", "coin"}}),
                      Case<GravityModPowerUp>("Gravity", {{"gravity", {0, 4.5}},
                                                          {"duration", 8},
                                                          {"volume", 0.4},
                                                          {"clip", "powerup"},
                                                          {"endClip", "powerup_end"},
                                                          {"info", "Gravity for {0} s"}}),
                      Case<ScoreModPowerUp>("Score",
                                            {{"upwardsMultiplier", 2}, {"downwardsMultiplier", 0.5}, {"duration", 6}}),
                      Case<PowerUpIndicatorRow>("IndicatorRow", {{"spacing", 32}})),
    [](const auto& info) { return std::string(info.param.name); });

// Setters carry the values into the body and the fixture, so the copy's own (made from its
// fields) must match as well.
INSTANTIATE_TEST_SUITE_P(
    Engine, FieldTableRoundTrip,
    ::testing::Values(
        Case<SpriteRenderer>("Sprite", {{"sprite", "dot"}, {"color", {0.2, 0.4, 0.6, 0.8}}, {"sortingOrder", 3}}),
        Case<TrailRenderer>("Trail", {{"time", 0.45},
                                      {"startWidth", 0.3},
                                      {"endWidth", 0.05},
                                      {"startColor", {1, 0.5, 0.25, 1}},
                                      {"endColor", {1, 1, 1, 0}}}),
        Case<Camera>("Camera", {{"orthographicSize", 6.5}, {"backgroundColor", {0.1, 0.1, 0.2, 1}}}),
        Case<AudioSource>("Sound", {{"clip", "coin"}, {"volume", 0.38}, {"loop", true}, {"playOnStart", true}}),
        Case<Rigidbody2D>("Body",
                          {{"mass", 0.9}, {"linearDamping", 0.2}, {"gravityScale", 0.24}, {"freezeRotation", false}}),
        Case<CircleCollider2D>("Circle", {{"colliderRadius", 0.4},
                                          {"bounciness", 0.3},
                                          {"friction", 0.1},
                                          {"trigger", true},
                                          {"offset", {0.1, -0.2}}}),
        Case<BoxCollider2D>("Box", {{"size", {2, 0.5}}, {"bounciness", 0.5}}),
        Case<RectTransform>("Rectangle", {{"anchorMin", {0, 1}},
                                          {"anchorMax", {1, 1}},
                                          {"pivot", {0.5, 1}},
                                          {"pos", {0, -250}},
                                          {"size", {-120, 150}}}),
        Case<Image>("Image", {{"sprite", "ring"},
                              {"color", {1, 0.8, 0.3, 1}},
                              {"raycast", false},
                              {"fill", "radial"},
                              {"fillOrigin", "left"},
                              {"clockwise", false},
                              {"preserveAspect", true},
                              {"sliced", true},
                              {"sliceBorder", 40},
                              {"fillAmount", 0.25}}),
        Case<Image>("LinearFill", {{"fill", "vertical"}, {"fillOrigin", "top"}}),
        Case<Text>("Label", {{"value", "New High Score!"},
                             {"size", 88},
                             {"bold", true},
                             {"align", "lower-right"},
                             {"overflow", "shrink"},
                             {"color", {0.96, 0.94, 0.91, 1}},
                             {"raycast", true}}),
        Case<CanvasGroup>("Group", {{"alpha", 0.5}, {"interactable", false}, {"blocksRaycasts", false}}),
        Case<CanvasGroupHelper>("Panel", {{"fadeDuration", 0.25}, {"delay", 1}}),
        Case<Toggle>("Toggle", {{"on", false}}),
        Case<SwitchToggle>("Switch", {{"on", "switch_off"}, {"off", "switch_on"}}),
        // A list of records, each through its own table (a stage missing a colour has its default).
        Case<ShaftBackdrop>("Backdrop", {{"stages",
                                          {{{"top", {0.16, 0.13, 0.32, 1}}, {"bottom", {0.06, 0.07, 0.17, 1}}},
                                           {{"top", {0.2, 0.12, 0.3, 1}}, {"bottom", {0.1, 0.05, 0.12, 1}}}}},
                                         {"farFactor", 0.3}}),
        Case<ProjectileGuide>("Guide", {{"pointsCount", 6}, {"magnitudeCurve", {{0, 0.25}, {0.6, 1}}}})),
    [](const auto& info) { return std::string(info.param.name); });

/// The lines logged while it lives.
class LoggedLines {
 public:
  LoggedLines() {
    // The sink holds this object's address, so the object has to stay in place while it is
    // installed. Each line is copied into a string because a string_view does not own the
    // characters it points to.
    AppServices::SetLogSink([this](std::string_view line) { _lines.emplace_back(line); });
  }
  // Replaces the sink with an empty one, so nothing can call back into the destroyed list. An
  // earlier sink is not put back, so use one LoggedLines at a time.
  ~LoggedLines() { AppServices::SetLogSink({}); }
  /// The one line containing every part, or a failure listing what was logged.
  ::testing::AssertionResult Has(std::initializer_list<std::string_view> parts) const {
    for (const std::string& line : _lines) {
      bool all = true;
      // All parts have to occur in the same line, in whatever order. Closing brackets in a part
      // matter: "(Card)" does not match a line about "(Card/Close)", which lets a test tell a
      // parent from its child.
      for (std::string_view part : parts) all = all && line.find(part) != std::string::npos;
      if (all) return ::testing::AssertionSuccess();
    }
    auto failure = ::testing::AssertionFailure() << "no such line among:";
    for (const std::string& line : _lines) failure << "\n  " << line;
    return failure;
  }
  std::size_t size() const { return _lines.size(); }

 private:
  std::vector<std::string> _lines;
};

TEST(FieldTable, ShorthandsSetTheirMembersAndTheFieldsAfterThemRefineThem) {
  Engine engine;
  GameObject& canvas = Ui::CreateCanvas("Interface");
  InterfaceTree tree(json::object());
  // nlohmann::json keeps object keys sorted, so "size" comes before "stretch" however the content
  // is written. The -40 can only survive if the shorthand is applied ahead of the plain fields,
  // which is the rule this element checks.
  const json element = {{"name", "Card"},
                        {"stretch", true},
                        {"size", {-40, -40}},
                        {"children", {{{"name", "Close"}, {"anchor", {1, 1}}, {"anchorMin", {0.9, 1}}}}}};
  GameObject& card = tree.Build(element, canvas);
  const json stretched = FieldJson::Inspect(*card.GetComponent<RectTransform>());
  // The values compared with == in this test are whole numbers, which floats hold exactly. The 0.9
  // further down needs a float comparison, because 0.9 as a float and as a double are different
  // numbers.
  EXPECT_EQ(stretched["anchorMin"], json({0, 0}));
  EXPECT_EQ(stretched["anchorMax"], json({1, 1}));
  EXPECT_EQ(stretched["pos"], json({0, 0}));
  EXPECT_EQ(stretched["size"], json({-40, -40})) << "the size given after the shorthand refines it";
  const json close = FieldJson::Inspect(*tree.Get<RectTransform>("Card/Close"));
  EXPECT_FLOAT_EQ(close["anchorMin"][0].get<float>(), 0.9f);
  EXPECT_EQ(close["anchorMax"], json({1, 1})) << "both anchors at the shorthand's point, then one refined";
  EXPECT_FALSE(close.contains("anchor")) << "a shorthand is inspected through the members it sets";

  // A copy carries what the shorthands set, and the inspection reads back into the same fields.
  GameObject& copy = card.Clone();
  EXPECT_EQ(FieldJson::Inspect(*copy.GetComponent<RectTransform>()), stretched);
  // Loads the inspection into a fresh element. It names no shorthand, only the members, so
  // equality here shows that the members alone are enough to rebuild the rectangle.
  GameObject& again = Ui::CreateElement("Again", &canvas);
  FieldJson::Load(stretched, *again.GetComponent<RectTransform>());
  EXPECT_EQ(FieldJson::Inspect(*again.GetComponent<RectTransform>()), stretched);
}

TEST(FieldTable, AValueWithoutItsFieldsFormIsLoggedWithItsKeyAndWhereItStands) {
  Engine engine;
  GameObject& canvas = Ui::CreateCanvas("Interface");
  InterfaceTree tree(json::object());
  // Created after the canvas and the tree so that it collects lines from this point on, and
  // destroyed before them, so the engine's shutdown no longer reaches it.
  const LoggedLines log;
  // Places one wrong value at each of three depths: in the element itself, in a section nested in
  // it, and in a child. The log has to name a different place for each.
  const json element = {{"name", "Card"},
                        {"anchor", "top"},
                        {"rounded", {{"radius", "large"}}},
                        {"children", {{{"name", "Close"}, {"stretch", "yes"}}}}};
  GameObject& card = tree.Build(element, canvas);
  // Each check asks for four things in one line: where the value stands, its key, the form that
  // was expected, and the value as it was written. The inner quotes belong to the text, so "top"
  // must be logged as a JSON string.
  EXPECT_TRUE(log.Has({"(Card)", "\"anchor\"", "[x, y]", "\"top\""}));
  EXPECT_TRUE(log.Has({"(Card/Close)", "\"stretch\"", "true or false", "\"yes\""}));
  EXPECT_TRUE(log.Has({"(Card, rounded)", "\"radius\"", "a number", "\"large\""}));
  const json rect = FieldJson::Inspect(*card.GetComponent<RectTransform>());
  EXPECT_EQ(rect["anchorMin"], json({0.5, 0.5})) << "a bad shorthand leaves its members as they were";
  EXPECT_EQ(rect["anchorMax"], json({0.5, 0.5}));
  EXPECT_EQ(FieldJson::Inspect(*tree.Get<RectTransform>("Card/Close"))["anchorMax"], json({0.5, 0.5}));

  // A list entry that is no record is left out, and said so with its place in the list.
  GameObject& o = engine.scene().CreateObject("Backdrop");
  auto& backdrop = o.AddComponent<ShaftBackdrop>();
  // The last argument is the place that the log lines below start from. The list mixes a good
  // record, a bare number and a record with a bad colour, so one load covers both ways an entry
  // can go wrong.
  FieldJson::Load(json{{"stages", {{{"top", {1, 0, 0}}}, 7, {{"bottom", "dark"}}}}}, backdrop, nullptr, "backdrop");
  // Three entries go in and two stages come out. Log lines count places in the content while the
  // loaded list closes the gap, so the entry logged as stages[2] is _Stages[1] below.
  ASSERT_EQ(backdrop._Stages.size(), 2u);
  EXPECT_FLOAT_EQ(backdrop._Stages[0].top.r, 1);
  EXPECT_TRUE(log.Has({"(backdrop)", "\"stages[1]\"", "an object", "7"}));
  EXPECT_TRUE(log.Has({"(backdrop, stages[2])", "\"bottom\"", "colour", "\"dark\""}));
  EXPECT_EQ(backdrop._Stages[1].bottom, ShaftBackdrop::Stop{}.bottom) << "the bad colour keeps its default";
}

TEST(FieldTable, AFieldsFormerNameStillLoadsIt) {
  Engine engine;
  GameObject& o = engine.scene().CreateObject("Player");
  auto& guide = o.AddComponent<ProjectileGuide>();
  FieldJson::Load(json{{"OpacityCurve", {{0, 0.5}, {1, 1}}}}, guide);
  EXPECT_FLOAT_EQ(guide.MagnitudeCurve.Evaluate(0), 0.5f);
  // The two curves give 0.5 and 0.75 at 0, so the result tells which key was used. Content holding
  // both names must follow the current one, wherever the old one stands.
  FieldJson::Load(json{{"OpacityCurve", {{0, 0.5}}}, {"magnitudeCurve", {{0, 0.75}}}}, guide);
  EXPECT_FLOAT_EQ(guide.MagnitudeCurve.Evaluate(0), 0.75f) << "the field's own key wins";
}

TEST(FieldTable, ChoicesAreReadByTheirWordsAndAFillOriginByItsMethodsSides) {
  Engine engine;
  GameObject& o = Ui::CreateElement("label", nullptr);
  auto& text = o.AddComponent<Text>();
  FieldJson::Load(json{{"align", "left"}, {"overflow", "ellipsis"}}, text);
  EXPECT_EQ(text.alignment(), TextAnchor::MiddleLeft);
  EXPECT_EQ(text.overflow(), TextOverflow::Ellipsis);
  // Several words may stand for one value: "left" was loaded, but the inspection gives the first
  // word listed for MiddleLeft. Comparing an inspection with content therefore needs the content's
  // words put into that form first, as AsInspected does.
  EXPECT_EQ(FieldJson::Inspect(text)["align"], "middle-left") << "a choice inspects as its first word";
  FieldJson::Load(json{{"align", "sideways"}, {"overflow", 2}}, text);
  EXPECT_EQ(text.alignment(), TextAnchor::MiddleLeft) << "an unknown word keeps the value";
  EXPECT_EQ(text.overflow(), TextOverflow::Ellipsis) << "a number is not a word";

  auto& radial = o.AddComponent<Image>();
  // The words allowed for "fillOrigin" depend on the fill method, so "top" is looked up among the
  // radial sides here and "right" among the horizontal ones below. The fill has to be known before
  // its origin can be read. The member is a plain int, hence the casts.
  FieldJson::Load(json{{"fill", "radial"}, {"fillOrigin", "top"}}, radial);
  EXPECT_EQ(radial.fillOrigin, static_cast<int>(Origin360::Top));
  GameObject& p = Ui::CreateElement("bar", nullptr);
  auto& linear = p.AddComponent<Image>();
  FieldJson::Load(json{{"fill", "horizontal"}, {"fillOrigin", "right"}}, linear);
  EXPECT_EQ(linear.fillOrigin, static_cast<int>(OriginHorizontal::Right));
}

TEST(FieldTable, ASetterFieldReachesTheBodyAndOnlyWhenTheContentNamesIt) {
  Engine engine;
  GameObject& o = engine.scene().CreateObject("light");
  auto& body = o.AddComponent<Rigidbody2D>();
  auto& circle = o.AddComponent<CircleCollider2D>();
  // Body and collider are given the same content, and each takes the keys its own table knows. The
  // stored "light" section is used in the same way.
  FieldJson::Load(json{{"mass", 0.9}, {"gravityScale", 0.24}, {"colliderRadius", 0.4}, {"bounciness", 0.3}}, body);
  FieldJson::Load(json{{"mass", 0.9}, {"gravityScale", 0.24}, {"colliderRadius", 0.4}, {"bounciness", 0.3}}, circle);
  EXPECT_FLOAT_EQ(body.mass(), 0.9f);
  EXPECT_FLOAT_EQ(circle.radius(), 0.4f);
  ColliderShape2D shape;
  ASSERT_TRUE(circle.BuiltShape(shape));
  EXPECT_FLOAT_EQ(shape.radius, 0.4f) << "the fixture follows the loaded radius";
  FieldJson::Load(json{{"mass", -1}}, body);
  EXPECT_FLOAT_EQ(body.mass(), 0.9f) << "the setter's own rule holds: a mass must be positive";
  // Loading an empty object must change nothing. If absent keys were passed to the setters with
  // their defaults, the bounciness of 0.3 set earlier would be lost.
  FieldJson::Load(json::object(), circle);
  EXPECT_FLOAT_EQ(circle.bounciness(), 0.3f);
}

/// `section` with its colours as the tree names them, and its choices in their first words, as
/// an inspection gives them back.
json AsInspected(const InterfaceTree& tree, json section, std::span<const FieldWord> originWords = {}) {
  // Replaces a choice's word by the first word with the same value: "left" finds MiddleLeft, and
  // the second pass gives "middle-left". A word not found leaves `chosen` at -1, so the text stays
  // as it is and the comparison shows it, provided no listed value is negative.
  const auto canonical = [](std::span<const FieldWord> words, json& value) {
    if (!value.is_string()) return;
    int chosen = -1;
    for (const FieldWord& w : words)
      if (chosen < 0 && w.word == value.get<std::string>()) chosen = w.value;
    for (const FieldWord& w : words)
      if (w.value == chosen) {
        value = w.word;  // the first word of the value
        return;
      }
  };
  // Works on its own copy of the section and changes values only, never keys, so the iteration
  // stays valid. Without `originWords` the list is empty and a "fillOrigin" is left untouched.
  for (auto& [key, value] : section.items()) {
    if (key == "color") {
      // The content may name a colour instead of giving numbers, so the tree resolves it, and four
      // numbers replace it to match the form an inspection uses. White is the fallback handed to
      // the tree.
      const Color c = tree.ColorOf(value, Color::White());
      value = {c.r, c.g, c.b, c.a};
    }
    if (key == "align") canonical(Text::AlignWords, value);
    if (key == "overflow") canonical(Text::OverflowWords, value);
    if (key == "fillOrigin") canonical(originWords, value);
  }
  return section;
}

/// Every element of `elements` (under `parent`'s path) has the fields its own sections give.
void ExpectElementsReadBack(const InterfaceTree& tree, const json& elements, const std::string& parent) {
  for (const json& e : elements) {
    // Builds the path by which the tree finds the element, such as "Card/Close" for a child and
    // "Card" at the top. An element without a name is looked up as "Element".
    const std::string path = (parent.empty() ? "" : parent + "/") + e.value("name", "Element");
    SCOPED_TRACE(path);
    GameObject* o = tree.Find(path);
    // An assertion in a helper leaves only the current call. A missing element therefore also
    // skips its children and the siblings after it, while the levels above go on.
    ASSERT_NE(o, nullptr);
    json rect = e;
    // Shorthands are taken out because an inspection shows only the members they set. Those
    // members are checked here when the element also names them itself.
    for (const char* shorthand : {"anchor", "stretch"}) rect.erase(shorthand);
    for (auto& [key, value] : rect.items())
      if (!value.is_array()) value = nullptr;  // only the rectangle's own pairs
    ExpectReadsBack(rect, FieldJson::Inspect(*o->GetComponent<RectTransform>()));
    if (e.contains("image")) {
      auto* image = o->GetComponent<Image>();
      ASSERT_NE(image, nullptr);
      // The origin words are asked of the built image, since they depend on the fill method it
      // ended up with.
      ExpectReadsBack(AsInspected(tree, e["image"], Image::OriginWords(*image)), FieldJson::Inspect(*image));
    }
    if (e.contains("text")) {
      auto* text = o->GetComponent<Text>();
      ASSERT_NE(text, nullptr);
      ExpectReadsBack(AsInspected(tree, e["text"]), FieldJson::Inspect(*text));
    }
    if (e.contains("panel")) {
      // One "panel" section feeds two components. Each comparison covers the keys its component
      // has and skips the other's.
      ExpectReadsBack(e["panel"], FieldJson::Inspect(*o->GetComponent<CanvasGroup>()));
      ExpectReadsBack(e["panel"], FieldJson::Inspect(*o->GetComponent<CanvasGroupHelper>()));
    }
    if (e.contains("toggle")) ExpectReadsBack(e["toggle"], FieldJson::Inspect(*o->GetComponent<Toggle>()));
    if (e.contains("switch")) ExpectReadsBack(e["switch"], FieldJson::Inspect(*o->GetComponent<SwitchToggle>()));
    if (e.contains("children")) ExpectElementsReadBack(tree, e["children"], path);
  }
}

TEST(FieldTable, TheStoredInterfaceFileReachesItsElementsFields) {
  Engine engine;
  std::ifstream file(ShaftContentFolder() + "/interface.json");
  const json doc = json::parse(file);
  InterfaceTree tree(doc);
  GameObject& canvas = Ui::CreateCanvas("Interface");
  // Builds every top-level element before any is checked, so the comparison sees the finished
  // tree.
  for (const json& element : doc["elements"]) tree.Build(element, canvas);
  ExpectElementsReadBack(tree, doc["elements"], "");
}

TEST(FieldTable, MissingMistypedAndOutOfRangeValuesKeepDefaultsOrAreHeld) {
  Engine engine;
  GameObject& o = engine.scene().CreateObject("manager");
  auto& manager = o.AddComponent<ObstacleManager>();
  // Numbers beyond a field's range are moved to its limit rather than refused: 99 becomes 20 and
  // 0.5 becomes 2.
  FieldJson::Load(json{{"maximumObjects", 99}, {"powerUpDelay", 0.5}}, manager);
  EXPECT_EQ(manager.MaximumObjects, 20);
  EXPECT_FLOAT_EQ(manager._PowerUpDelay, 2);
  auto& bouncy = o.AddComponent<BouncyObstacle>();
  const float rate = bouncy._BouncingRate;
  // Two values of the wrong type stand beside a good one. Each key is judged on its own, so
  // "minSize" must still load although "bouncingRate" and "animate" are refused.
  FieldJson::Load(json{{"bouncingRate", "fast"}, {"animate", 1}, {"minSize", 0.2}}, bouncy);
  EXPECT_FLOAT_EQ(bouncy._BouncingRate, rate);
  EXPECT_FALSE(bouncy._Animate) << "a number is not a flag";
  EXPECT_FLOAT_EQ(bouncy._MinSize, 0.2f);
  auto& coin = o.AddComponent<Collectable>();
  FieldJson::Load(json::object(), coin);
  ASSERT_TRUE(coin._FoundClip);
  EXPECT_EQ(coin._FoundClip->name, "coin") << "a sound's default is the name it is loaded by";
}

TEST(FieldTable, ACopiedWallsPiecesAreTheCopysOwnAndInspectByName) {
  Engine engine;
  Scene& scene = engine.scene();
  GameObject& o = scene.CreateObject("Wall");
  auto& wall = o.AddComponent<HoleObstacle>();
  // The order of creation matters: Left is made first and is therefore child 0, which the checks
  // on the copy's children rely on.
  GameObject& left = scene.CreateObject("Left", &o);
  GameObject& right = scene.CreateObject("Right", &o);
  wall.Left = &left.AddComponent<ObstaclePart>();
  wall.Right = &right.AddComponent<ObstaclePart>();
  FieldJson::Load(json{{"minSize", {0.3, 0.03}}}, wall);
  const json inspected = FieldJson::Inspect(wall);
  EXPECT_EQ(inspected["left"], "Left");
  EXPECT_EQ(inspected["right"], "Right");
  GameObject& copy = o.Clone();
  auto* copied = copy.GetComponent<HoleObstacle>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(FieldJson::Inspect(*copied), inspected);
  // Equal inspections cannot prove this, because a reference is inspected by name and the
  // original's pieces are called "Left" and "Right" too. Comparing addresses shows that the copy
  // points at its own children and not at the original's.
  EXPECT_EQ(&copied->Left->gameObject(), copy.children()[0]);
  EXPECT_EQ(&copied->Right->gameObject(), copy.children()[1]);
}

TEST(FieldTable, TheStoredObstacleAndPowerUpFilesReachTheirFields) {
  Engine engine;
  Scene& scene = engine.scene();
  GameObject& camera = scene.CreateObject("Camera");
  GameObject& indicators = scene.CreateObject("Indicators");
  scene.BeginLoading();
  ShaftScene made = BuildShaftScene(camera, 8, indicators, ShaftContentFolder());
  scene.FinishLoading();

  std::ifstream obstaclesFile(ShaftContentFolder() + "/obstacles.json");
  const json obstacles = json::parse(obstaclesFile);
  // The manager's fields stand at the root of the file, next to "coin" and "definitions", which
  // are compared on their own below.
  ExpectReadsBack(obstacles, FieldJson::Inspect(*made.manager));
  ExpectReadsBack(obstacles["coin"], FieldJson::Inspect(*made.coinTemplate));
  const auto& definitions = made.manager->ObstacleDefinitions;
  ASSERT_EQ(definitions.size(), obstacles["definitions"].size());
  for (std::size_t i = 0; i < definitions.size(); ++i) {
    SCOPED_TRACE(obstacles["definitions"][i]["name"].get<std::string>());
    const BaseObstacle* obstacle = definitions[i].Obstacle;
    json inspected;
    // The definition holds a base pointer, so a cast finds the concrete class and, with it, the
    // table to inspect through. A new kind of obstacle needs its own line here.
    if (auto* bar = dynamic_cast<const RectangleObstacle*>(obstacle)) inspected = FieldJson::Inspect(*bar);
    if (auto* wall = dynamic_cast<const HoleObstacle*>(obstacle)) inspected = FieldJson::Inspect(*wall);
    if (auto* body = dynamic_cast<const BouncyObstacle*>(obstacle)) inspected = FieldJson::Inspect(*body);
    // A null inspection contains no keys, so ExpectReadsBack would skip everything and pass. This
    // stops a class that none of the casts recognise from counting as checked.
    ASSERT_FALSE(inspected.is_null());
    ExpectReadsBack(obstacles["definitions"][i], inspected);
  }

  std::ifstream powerUpsFile(ShaftContentFolder() + "/powerups.json");
  const json powerUps = json::parse(powerUpsFile);
  ASSERT_EQ(made.powerUps.size(), powerUps["powerUps"].size());
  for (std::size_t i = 0; i < made.powerUps.size(); ++i) {
    const json& content = powerUps["powerUps"][i];
    SCOPED_TRACE(content.value("name", ""));
    // Starts with the fields of the type the list holds, then replaces them with the full set when
    // the concrete class is one of the two below. Other kinds are compared on the shared fields
    // alone.
    json inspected = FieldJson::Inspect(*made.powerUps[i]);
    if (auto* g = dynamic_cast<const GravityModPowerUp*>(made.powerUps[i])) inspected = FieldJson::Inspect(*g);
    if (auto* s = dynamic_cast<const ScoreModPowerUp*>(made.powerUps[i])) inspected = FieldJson::Inspect(*s);
    ExpectReadsBack(content, inspected);
  }
}

/// The only component of class C in the scene.
template <typename C>
const C& Only(Scene& scene) {
  // Searches the components by dynamic_cast, so objects of a class derived from C count as well. A
  // second match is reported as a failure but the search goes on, and the last match is returned.
  const C* found = nullptr;
  for (Component* c : scene.components())
    if (auto* t = dynamic_cast<const C*>(c)) {
      EXPECT_EQ(found, nullptr) << "more than one";
      found = t;
    }
  // The function returns a reference, so it cannot use a fatal assertion, which needs a void
  // function. Googletest reports the exception as a failure of the running test.
  if (!found) throw std::runtime_error("missing component");
  return *found;
}

TEST(FieldTable, TheStoredGameFileReachesItsFields) {
  // Closes preferences that may still be open from before, and the options below tell the build
  // not to open them, so stored settings stay out of the comparison with the content.
  Preferences::Close();
  Engine engine;
  SceneOptions options;
  options.contentFolder = ShaftContentFolder();
  options.openPreferences = false;
  BuildGameScene(engine, options);
  Scene& scene = engine.scene();
  std::ifstream file(ShaftContentFolder() + "/game.json");
  const json game = json::parse(file);
  ExpectReadsBack(game["gameManager"], FieldJson::Inspect(Only<GameManager>(scene)));
  ExpectReadsBack(game["guide"], FieldJson::Inspect(Only<ProjectileGuide>(scene)));
  // The "effects" section is shared by two components, each compared on the keys it has.
  ExpectReadsBack(game["effects"], FieldJson::Inspect(Only<LightHalo>(scene)));
  ExpectReadsBack(game["effects"], FieldJson::Inspect(Only<ShaftEffects>(scene)));
  ExpectReadsBack(game["backdrop"], FieldJson::Inspect(Only<ShaftBackdrop>(scene)));
  // These sections may be left out of the file. The ones read outside this loop must be present,
  // because operator[] on a const json may not be used with a missing key.
  for (const char* section : {"hints", "edgeGlow", "hud"})
    if (game.contains(section)) {
      SCOPED_TRACE(section);
      if (std::string(section) == "hints")
        ExpectReadsBack(game[section], FieldJson::Inspect(Only<ObstacleHints>(scene)));
      if (std::string(section) == "edgeGlow") ExpectReadsBack(game[section], FieldJson::Inspect(Only<EdgeGlow>(scene)));
      if (std::string(section) == "hud") ExpectReadsBack(game[section], FieldJson::Inspect(Only<HudClearance>(scene)));
    }
  const json inspected = FieldJson::Inspect(Only<GameManager>(scene));
  // A reference to another object is inspected as that object's name, so this shows that the
  // manager was connected to the player.
  EXPECT_EQ(inspected["player"], "Player") << inspected.dump();

  const GameManager& manager = Only<GameManager>(scene);
  // The two quality settings are reached through the manager's own pointers, which also checks
  // that "high" and "low" were not swapped.
  ExpectReadsBack(game["postProcessing"]["high"], FieldJson::Inspect(*manager._HighQuality));
  ExpectReadsBack(game["postProcessing"]["low"], FieldJson::Inspect(*manager._LowQuality));
  ExpectReadsBack(game["camera"], FieldJson::Inspect(Only<Camera>(scene)));
  // The light is the object that carries the Player. Its body, collider and sprite share the flat
  // "light" section, while the trail has a nested one, which keeps its "time" and colours apart
  // from theirs.
  const GameObject& light = Only<Player>(scene).gameObject();
  ExpectReadsBack(game["light"], FieldJson::Inspect(*light.GetComponent<Rigidbody2D>()));
  ExpectReadsBack(game["light"], FieldJson::Inspect(*light.GetComponent<CircleCollider2D>()));
  ExpectReadsBack(game["light"], FieldJson::Inspect(*light.GetComponent<SpriteRenderer>()));
  ExpectReadsBack(game["light"]["trail"], FieldJson::Inspect(*light.GetComponent<TrailRenderer>()));
}

}  // namespace
