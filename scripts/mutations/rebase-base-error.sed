#file deep/pixel_orbit.cpp
# A rebase takes Z_m as exact.
s/^        boundUp(d.error + baseErrorOf(reference_, m, julia_, T()) +$/        boundUp(d.error +/
