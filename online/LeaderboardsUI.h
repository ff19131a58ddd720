#pragma once
#include <array>
#include <cstddef>
#include <string>

#include "core/Event.h"
#include "platform/Component.h"
#include "platform/NotCopied.h"

class Button;
class CanvasGroupHelper;
class GameObject;
class PlayerScoreUI;
class RectTransform;
class Text;
struct SocialLoginResult;

/// The leaderboard page: a fading panel (a CanvasGroupHelper on the same object) with a login
/// button for players who are not connected, a loading indicator while a login or a reload runs,
/// the local player's own row and the online top ten in a scrolling list.
///
/// A reload asks the service about the player first (its best score and games played win locally
/// when larger; an unknown player gets the local best uploaded), then for the top list. Network
/// and HTTP errors are retried every 5 s of real time until the page has faded out.
class LeaderboardsUI : public ComponentOf<LeaderboardsUI> {
 public:
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<LeaderboardsUI>(FieldOf("loadingIndicator", &LeaderboardsUI::_LoadingIndicator),
                                      FieldOf("facebookLoginButton", &LeaderboardsUI::_FacebookLoginButton),
                                      FieldOf("localPlayerScoreUI", &LeaderboardsUI::_LocalPlayerScoreUI),
                                      FieldOf("playerScoreUITemplate", &LeaderboardsUI::_PlayerScoreUITemplate),
                                      FieldOf("viewportContent", &LeaderboardsUI::_ViewportContent),
                                      FieldOf("offlineNotice", &LeaderboardsUI::_OfflineNotice),
                                      FieldOf("runNotice", &LeaderboardsUI::_RunNotice),
                                      FieldOf("runNoticeText", &LeaderboardsUI::_RunNoticeText));
  }
  /// Rows of the list, and the "count" asked of the service.
  static constexpr int PlayerScoresToDisplay = 10;
  /// Height of one row in the list, reference units.
  static constexpr float RowHeight = 90;
  /// Wait before a failed request is tried again, seconds of real time.
  static constexpr double RetryDelay = 5;
  /// The service's answer when the access token does not prove the user id.
  static constexpr long IdentityRefused = 403;
  /// Time given to the upload of an unknown player before the top list is asked, seconds of
  /// real time.
  static constexpr double InsertGrace = 2;
  /// The largest reply read from the service: ten records take well under a kilobyte.
  static constexpr std::size_t MaxReplyBytes = std::size_t{1} << 20;
  /// The largest run.php reply read: a long run's record as base64url.
  static constexpr std::size_t MaxRunReplyBytes = std::size_t{1} << 20;
  /// The service's answer to a client asking for runs faster than its share.
  static constexpr long TooManyRequests = 429;
  /// What the run notice says when a tapped run cannot be fetched: the service cannot be reached,
  /// it asks the client to wait, it keeps no such run (any more), or anything else.
  static constexpr const char* RunOfflineText = "Offline: the run plays once the network is back";
  static constexpr const char* RunBusyText = "Busy: try the run again in a moment";
  static constexpr const char* RunGoneText = "This run is no longer on the board";
  static constexpr const char* RunFailedText = "The run could not be loaded";
  /// How long the run notice stays, seconds of real time.
  static constexpr double RunNoticeSeconds = 4;

  LeaderboardsUI() = default;
  LeaderboardsUI(const LeaderboardsUI&) = default;
  ~LeaderboardsUI() override;

  /// The page's own fading component, found at creation.
  ::CanvasGroupHelper* CanvasGroupHelper() const { return _CanvasGroupHelper; }
  /// Opens the page: the login button or a reload, then the fade-in.
  void FadeIn();

  /// Row k (0-based) shows place k + 1; null before creation.
  PlayerScoreUI* Row(int k) const { return _OtherPlayerScores.at(static_cast<std::size_t>(k)); }

  void OnCreated() override;
  void OnFirstFrame() override;

  // Configured fields.
  /// Shown while a login or a reload is under way.
  Ref<GameObject> _LoadingIndicator;
  Ref<Button> _FacebookLoginButton;
  Ref<PlayerScoreUI> _LocalPlayerScoreUI;
  /// The rows are copies of this one.
  Ref<PlayerScoreUI> _PlayerScoreUITemplate;
  /// The scrolling content that holds the rows; hidden while loading. Its height is set from
  /// the number of records (RowHeight each), so it should be anchored to the top of its view.
  Ref<RectTransform> _ViewportContent;
  /// Shown while the service cannot be reached at all (no network), until a reload succeeds;
  /// optional. The page keeps trying meanwhile.
  Ref<GameObject> _OfflineNotice;
  /// Shown where the loading indicator was when a tapped run cannot be fetched, for a few
  /// seconds, with its line in _RunNoticeText; optional.
  Ref<GameObject> _RunNotice;
  Ref<Text> _RunNoticeText;

  /// What the run notice shows, or null while it is hidden.
  const char* RunNoticeShown() const { return _runNoticeShown; }

 private:
  void CanvasGroupHelper_OnFadeOut();
  void LoginWithFacebook();
  void FacebookManager_OnLoginResult(const SocialLoginResult& result);
  void FacebookManager_OnNameRecieved(const std::string& name);
  Routine ReloadData(bool skipSelfCheck);
  /// Fetches the run of the row's player and plays it in the game's window; a failure says why in
  /// the run notice and leaves the board as it is.
  Routine WatchRun(int row);
  /// Shows `line` in the run notice (null hides it); the notice hides itself after
  /// RunNoticeSeconds.
  void SetRunNotice(const char* line);
  Routine HideRunNoticeLater(int shown);
  /// Shows the login button in place of the loading indicator.
  void AskForLogin();

  void SetLoadingIndicatorShown(bool shown);
  void SetOfflineShown(bool shown);
  void SetLoginButtonShown(bool shown);
  void SetContentShown(bool shown);

  // A copy makes its own rows and subscriptions at creation, and finds its own fading panel.
  NotCopied<::CanvasGroupHelper*> _CanvasGroupHelper;
  NotCopied<std::array<PlayerScoreUI*, PlayerScoresToDisplay>> _OtherPlayerScores;
  NotCopied<SubscriptionId> _loginSubscription;
  NotCopied<SubscriptionId> _nameSubscription;
  NotCopied<const char*> _runNoticeShown;
  NotCopied<int> _runNoticeCount;  ///< notices shown so far: a later one outlives an earlier's timer
};
