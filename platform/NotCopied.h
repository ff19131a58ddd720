#pragma once

/// Runtime state that a copy of its owner must not take over (the original's objects, say): a
/// copy starts as a fresh T, with T's own defaults, so the owner keeps the compiler's copy
/// constructor for everything else and no configured field can be left out of a copy. Used as T.
template <typename T>
struct NotCopied : T {
  NotCopied() = default;
  NotCopied(const NotCopied&) : T() {}
  NotCopied& operator=(const NotCopied&) { return *this; }
};
