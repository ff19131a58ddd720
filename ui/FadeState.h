#pragma once
#include <cstdint>

/// The state of a fading panel.
enum class FadeState : std::int32_t { FadedIn = 0, FadedOut = 1, FadingIn = 2, FadingOut = 3 };
