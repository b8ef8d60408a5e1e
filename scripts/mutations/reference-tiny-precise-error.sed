#file deep/reference_orbit.cpp
# The low halves with an exponent leave out their own rounding.
s/^    point.error = boundUp(drift + floatExpRounding(point.xLow, point.yLow) +$/    point.error = boundUp(drift + FloatExp(0) * floatExpRounding(point.xLow, point.yLow) +/
