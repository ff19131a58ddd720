#pragma once
#include <string>

#include "engine/services/LoginDialog.h"

/// The social client of one engine (platform/SocialClient.h is its face): the logged-in session,
/// loaded from the data folder on first use, and the login dialog. Owned by the Engine.
struct SocialSession {
  struct Tokens {
    std::string userId;
    std::string token;
    double expiresAt = 0;  // seconds since the epoch
  };
  bool initialized = false;
  bool loaded = false;
  Tokens session;
  LoginDialog dialog;
};
