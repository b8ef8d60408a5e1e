#file deep/pixel_orbit.cpp
# δc taken as exact at every step.
s/const B constantError = c.error + rounding \* c.sum + underflowOf(T());/const B constantError = rounding * c.sum + underflowOf(T());/
