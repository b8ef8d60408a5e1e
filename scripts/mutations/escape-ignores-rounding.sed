#file deep/pixel_orbit.cpp
# The escape test ignores the rounding of Z + δ.
s/escapeDecision(x, y, r, (error + next.error + escapeRounding)/escapeDecision(x, y, r, (error + next.error)/
