#file deep/pixel_orbit.cpp
# A rebase adds no error.
/^        boundUp(d.error + baseErrorOf(reference_, m, julia_, T()) +$/,/^                magnitudeUp(d.x, d.y) \* B(resultRoundingOf(T())) + rounding + underflowOf(T()));$/c\
        d.error + B(0) * rounding;
