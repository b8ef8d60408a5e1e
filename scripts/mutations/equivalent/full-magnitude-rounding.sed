#file deep/pixel_orbit.cpp
# |z| for the next step taken as r, without the rounding of the sums it came from.
# Not applied: in doubles δ̃ is its own double and the sum rounds relative to its result, which the
# factor 1 + 2^-50 covers; in double-double a z far smaller than δ̃ is rebased at once, and rebase makes
# fullMagnitude anew.
s/double magnitude = test.r + test.rounding;/double magnitude = test.r;/
