#include "online/LoginReminder.h"

#include "online/ScoreUpload.h"
#include "platform/GameObject.h"
#include "platform/ui/Text.h"

void LoginReminder::OnCreated() {
  if (_Prompt) _authoredPrompt = _Prompt->text();
  if (_Reminder) _Reminder->SetActive(false);
}

void LoginReminder::OnFrame() {
  const bool needed = ScoreUpload::NeedsLogin();
  if (needed != _shown) Apply(needed);
}

void LoginReminder::Apply(bool needed) {
  _shown = needed;
  if (_Reminder) _Reminder->SetActive(needed);
  if (_Prompt) _Prompt->SetText(needed ? std::string(ScoreUpload::LoginReminderText) : _authoredPrompt);
}
