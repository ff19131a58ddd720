#pragma once
#include <string>

#include "platform/Component.h"

class Text;

/// Tells the player, where they can act on it, that a best score waits for a new login: shows
/// `_Reminder` and words `_Prompt` as ScoreUpload::LoginReminderText while one does, and puts
/// both back as authored otherwise. Sits on an object that stays active while its page shows.
class LoginReminder : public ComponentOf<LoginReminder> {
 public:
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<LoginReminder>(FieldOf("reminder", &LoginReminder::_Reminder),
                                     FieldOf("prompt", &LoginReminder::_Prompt));
  }
  LoginReminder() = default;
  LoginReminder(const LoginReminder&) = default;

  /// Shown only while a login is needed (optional).
  Ref<GameObject> _Reminder;
  /// Its text says so while a login is needed (optional).
  Ref<Text> _Prompt;

  void OnCreated() override;
  void OnFrame() override;

 private:
  std::string _authoredPrompt;
  bool _shown = false;
  void Apply(bool needed);
};
