#file deep/pixel_orbit.cpp
# A rebase adds no error.
/^    d.error = (d.error + baseErrorOf(reference_, m, julia_, T()) +$/,/^              B(kBoundRoundUp);$/c\
    d.error = d.error + B(0) * rounding;
