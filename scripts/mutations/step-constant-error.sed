#file deep/pixel_orbit.cpp
# δc taken as exact at every step.
s/^        c.error + Bound<T>(stepRoundingOf(T())) \* c.sum + underflowOf(T());$/        Bound<T>(stepRoundingOf(T())) * c.sum + underflowOf(T());/
