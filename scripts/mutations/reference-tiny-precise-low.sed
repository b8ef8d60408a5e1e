#file deep/reference_points.h
# Below the doubles' reach, the steps with an exponent (and their tables) take the reference without its low halves.
s/^        return {DoubleDoubleExp::fromParts(tiny.x, low.xLow),$/        return {DoubleDoubleExp::fromParts(tiny.x, 0 * low.xLow),/
