#pragma once
// Thread priorities of the toolkit's thread class, lowest first.

namespace zelvo {

enum class TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

}  // namespace zelvo
