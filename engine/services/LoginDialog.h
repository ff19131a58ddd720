#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

class GameObject;

/// The social client's own login dialog: a list of sandbox accounts and Cancel, drawn above the
/// game. Built on first use in the running scene.
class LoginDialog {
 public:
  using Answer = std::function<void(std::optional<std::string>)>;
  void Show(const std::vector<std::string>& users, Answer answer);
  bool isShowing() const;

 private:
  void Build(const std::vector<std::string>& users);
  void Close(std::optional<std::string> name);
  GameObject* _root = nullptr;
  Answer _answer;
};
