#pragma once
#include "platform/VideoAdService.h"  // AdResult: the outcome the ad service reports for one show

/// The state of an ad placement.
enum class AdState { None = 0, Loading = 1, Ready = 2, Showing = 3 };
/// The kind of a placement.
enum class VideoAdType { Skippable = 0, Rewarded = 1 };
