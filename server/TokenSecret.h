#pragma once

#include <string>

namespace flarewisp::server {

/// Reads the token-signing secret from `path`, or creates the file with a fresh random
/// secret (mode 0600) when it is missing. Throws std::runtime_error when the file cannot be
/// read or made, or holds too short a secret. The secret itself is never put in a message.
std::string LoadOrCreateTokenSecret(const std::string& path);

} // namespace flarewisp::server
