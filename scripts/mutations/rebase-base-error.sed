#file deep/pixel_orbit.cpp
# A rebase takes Z_m as exact.
s/^    d.error = (d.error + baseErrorOf(reference_, m, julia_, T()) +$/    d.error = (d.error +/
