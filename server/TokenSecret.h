#pragma once

#include <string>

namespace flarewisp::server {

/// Reads the token-signing secret from `path`, or creates the file with a fresh random
/// secret (mode 0600) when it is missing. Throws std::runtime_error when the file cannot be
/// read or made, or holds too short or guessable a secret (IsStrongTokenSecret). The secret
/// itself is never put in a message.
std::string LoadOrCreateTokenSecret(const std::string& path);

/// False for secrets an attacker could guess: under 32 characters, one short piece repeated
/// (all zeros, "abab..."), or too little variety to hold 128 bits.
bool IsStrongTokenSecret(const std::string& secret);

}  // namespace flarewisp::server
