#file deep/pixel_orbit.cpp
# The rounding of the sum with δc dropped.
s/^        c.error + Bound<T>(stepRoundingOf(T())) \* c.sum + underflowOf(T());$/        c.error + underflowOf(T());/
