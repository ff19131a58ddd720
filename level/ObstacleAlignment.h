#pragma once

/// Where a bar sits in its row: hanging from the left edge, floating in the middle, or hanging
/// from the right edge. The values index the bar's three Allow flags.
enum class ObstacleAlignment { Left = 0, Center = 1, Right = 2 };
