#file deep/pixel_orbit.cpp
# The escape test ignores the reference point's error.
s/valueUp(test.error + next.error + test.rounding)/valueUp(test.error + test.rounding)/
