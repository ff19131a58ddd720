#pragma once
// What the desktop can open here, decided before SDL probes its drivers: SDL's probes of an
// absent display server or sound card print the libraries' own noise (libwayland's XDG_RUNTIME_DIR
// complaint, eight lines of ALSA errors) before SDL reports anything.
#include <functional>
#include <string>

/// Where the probes look: the environment and the file system's root (tests point both elsewhere).
struct DeviceSurroundings {
  std::function<const char*(const char*)> env;  ///< getenv by default
  std::string root = "/";                       ///< /dev and /proc are read below it
  static DeviceSurroundings Here();
};

/// True when a window can be opened: a video driver was asked for, or an X or Wayland display is named.
bool DisplayNamed(const DeviceSurroundings& at = DeviceSurroundings::Here());

/// True when a sound output is worth opening: an audio driver was asked for, a sound server's
/// socket is there (PulseAudio, PipeWire), or the kernel lists a sound card.
bool SoundDeviceLikely(const DeviceSurroundings& at = DeviceSurroundings::Here());
