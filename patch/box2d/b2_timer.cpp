// Box2D's timer, stopped: it feeds only the profile and time-of-impact tallies, which nothing
// reads, and a clock reading in every step cost a few percent of a re-simulated run.
#include "box2d/b2_timer.h"

b2Timer::b2Timer() { Reset(); }

void b2Timer::Reset() {
#if defined(_WIN32)
  m_start = 0;
#elif defined(__linux__) || defined(__APPLE__)
  m_start_sec = 0;
  m_start_usec = 0;
#endif
}

float b2Timer::GetMilliseconds() const { return 0.0f; }
