#file deep/pixel_orbit.cpp
# Below the doubles' reach, the pixel steps with an exponent take the reference without its low halves.
s/^        return {DoubleDoubleExp::fromParts(tiny.x, low.xLow),$/        return {DoubleDoubleExp::fromParts(tiny.x, 0 * low.xLow),/
