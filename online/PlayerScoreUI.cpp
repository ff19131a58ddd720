#include "online/PlayerScoreUI.h"

#include <memory>

#include "core/NumberText.h"
#include "core/PercentEncoding.h"
#include "online/FacebookManager.h"
#include "platform/AppServices.h"
#include "platform/BackgroundJob.h"
#include "platform/GameObject.h"
#include "platform/WebRequests.h"
#include "platform/ui/Button.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"

void PlayerScoreUI::SetPlace(int place) {
  if (_Place) _Place->SetText(FormatN0(place));
}

void PlayerScoreUI::SetUserID(const std::string& id) {
  if (_hasUserID && id == _UserID) return;
  _hasUserID = true;
  _UserID = id;
  // The id as one path segment, dots encoded too, so an id from a reply cannot reach another
  // path or query of the graph endpoint.
  _ImageLink = FormatComposite(FacebookManager::ProfilePictureURL(), {PercentEncode(id, "-_~")});
  _TextureAwaiting = true;
}

void PlayerScoreUI::SetName(const std::string& name) {
  if (_Name) _Name->SetText(name);
}

void PlayerScoreUI::SetScore(int score) {
  if (_Score) _Score->SetText(FormatN0(score));
}

void PlayerScoreUI::SetHasRun(bool hasRun) {
  _hasRun = hasRun;
  if (_PlayMark) _PlayMark->gameObject().SetActive(hasRun);
}

SpriteRef PlayerScoreUI::ProfilePicture() const { return _Picture ? _Picture->texture : nullptr; }

void PlayerScoreUI::SetProfilePicture(SpriteRef picture) {
  if (_Picture) _Picture->texture = std::move(picture);
}

void PlayerScoreUI::OnPhysicsStep() {
  // Physics steps run only while the row is shown, so hidden rows fetch nothing.
  if (!_TextureAwaiting) return;
  StartRoutine(GetTexture());
  _TextureAwaiting = false;
}

void PlayerScoreUI::OnEnabled() {
  // Hiding the row (a reload hides the list) ended its downloads unfinished: fetch again.
  if (_downloadsRunning == 0) return;
  _downloadsRunning = 0;
  _TextureAwaiting = true;
}

Routine PlayerScoreUI::GetTexture() {
  std::shared_ptr<WebRequest> request = WebRequest::Get(_ImageLink);
  request->SetMaxReplyBytes(MaxPictureBytes);
  request->Send();
  ++_downloadsRunning;
  co_await WaitUntilDone{*request};
  if (request->isNetworkError() || request->isHttpError()) {
    --_downloadsRunning;
    AppServices::Log(request->error());
    request->Release();
    co_return;
  }
  // Decoding a picture of the largest accepted size takes longer than a frame: it runs on a
  // worker, and a header announcing more than MaxPictureSide is refused before any decoding.
  auto decoding = BackgroundJob<SpriteRef>::Start(
      [bytes = request->TakeText()] { return DecodePicture(bytes.data(), bytes.size(), MaxPictureSide); });
  request->Release();
  co_await WaitUntilDone{*decoding};
  --_downloadsRunning;
  // A reply that is not a picture (or too large a one) leaves the previous one; nothing is
  // logged, since its address carries the player's user id.
  if (decoding->result()) SetProfilePicture(std::move(decoding->result()));
}
