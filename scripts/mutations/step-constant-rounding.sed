#file deep/pixel_orbit.cpp
# The rounding of the sum with δc dropped.
s/const B constantError = c.error + rounding \* c.sum + underflowOf(T());/const B constantError = c.error + underflowOf(T());/
