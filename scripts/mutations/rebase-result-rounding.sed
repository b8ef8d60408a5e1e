#file deep/pixel_orbit.cpp
# A rebase drops the rounding of its sum.
s/magnitudeUp(d.x, d.y) \* B(resultRoundingOf(T())) + rounding/rounding/
