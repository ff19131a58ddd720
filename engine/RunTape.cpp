/*
 * Passes each frame's outside input through the tape, storing live values when recording and
 * handing back stored ones when playing. BeginFrame has to open every frame, since it moves the
 * tick clock and selects the frame that the later calls fill or read.
 */
#include "engine/RunTape.h"

#include <cmath>
#include <limits>

void RunTape::Attach(Clock* inner) {
  _inner = inner;
  if (_mode == Mode::Record && _inner)
    _ticks = static_cast<std::uint64_t>(std::llround(std::max(0.0, _inner->Now()) * TapeFrame::kTicksPerSecond));
}

void RunTape::BeginFrame() {
  if (_mode == Mode::Record) {
    std::uint64_t now = _ticks;
    if (_inner) {
      const double seconds = std::max(0.0, _inner->Now());
      // The total is rounded rather than each gap, so rounding errors don't add up; the max keeps
      // the unsigned subtraction below from wrapping if the inner clock steps back.
      now = std::max(_ticks, static_cast<std::uint64_t>(std::llround(seconds * TapeFrame::kTicksPerSecond)));
    }
    TapeFrame frame;
    // A gap longer than the format holds (a machine asleep) is one long frame; the engine caps
    // every frame anyway.
    frame.ticks =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(now - _ticks, std::numeric_limits<std::uint32_t>::max()));
    _ticks += frame.ticks;
    _frames.push_back(std::move(frame));
    return;
  }
  _adsPlayed = 0;
  if (_next < _frames.size()) _ticks += _frames[_next].ticks;
  ++_next;
}

TapeFrame& RunTape::Current() {
  static thread_local TapeFrame past;
  if (_mode == Mode::Record) return _frames.back();
  // Before the first frame or past the last one, playback reads a blank frame, reset on each call.
  if (_next == 0 || _next > _frames.size()) return past = TapeFrame{};
  return _frames[_next - 1];
}

bool RunTape::Paused(bool backendPaused) {
  if (_mode == Mode::Record) return Current().paused = backendPaused;
  return Current().paused;
}

std::int32_t RunTape::Quantise(float pixels) {
  const double units = std::nearbyint(static_cast<double>(pixels) * TapeTouch::kUnitsPerPixel);
  constexpr double kLimit = 1 << 30;
  // Written as a negated comparison so that NaN also lands here and never reaches the integer
  // cast. In range, 10.3 pixels become 164.8 and then 165 units.
  if (!(units > -kLimit)) return static_cast<std::int32_t>(-kLimit);
  if (!(units < kLimit)) return static_cast<std::int32_t>(kLimit);
  return static_cast<std::int32_t>(units);
}

void RunTape::Touches(std::vector<TapeTouch>& events) {
  if (_mode == Mode::Record) {
    Current().touches = events;
    return;
  }
  events = Current().touches;
}

void RunTape::Keys(std::vector<std::string>& commands) {
  if (_mode == Mode::Record) {
    Current().keys = commands;
    return;
  }
  commands = Current().keys;
}

AdResult RunTape::AdOutcome(AdResult result) {
  if (_mode == Mode::Record) {
    Current().ads.push_back(static_cast<std::uint8_t>(result));
    return result;
  }
  const auto& ads = Current().ads;
  if (_adsPlayed < ads.size()) return static_cast<AdResult>(ads[_adsPlayed++]);
  _diverged = true;
  return AdResult::Failed;
}
