#file deep/pixel_orbit.cpp
# The pixel's offset taken as exact.
s/return {value, abs(value) \* FloatExp(kNearestRounding), low,/return {value, FloatExp(0), low,/
