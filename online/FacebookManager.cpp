#include "online/FacebookManager.h"

namespace {
struct State {
  std::string userId;
  std::string userName = "You";
};
State& S() {
  static State s;
  return s;
}
}  // namespace

void FacebookManager::Initialize() {}

const std::string& FacebookManager::UserID() { return S().userId; }

const std::string& FacebookManager::UserName() { return S().userName; }

std::string FacebookManager::AccessToken() { return {}; }

bool FacebookManager::IsConnected() { return !S().userId.empty() && S().userName != "You"; }

void FacebookManager::ResetStatics() { S() = State{}; }
