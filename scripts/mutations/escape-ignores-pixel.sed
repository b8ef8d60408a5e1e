#file deep/pixel_orbit.cpp
# The escape test ignores the pixel's bound E.
s/valueUp(test.error + next.error + test.rounding)/valueUp(next.error + test.rounding)/
