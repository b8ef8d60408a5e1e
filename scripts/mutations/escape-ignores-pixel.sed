#file deep/pixel_orbit.cpp
# The escape test ignores the pixel's bound E.
s/escapeDecision(x, y, r, (error + next.error + escapeRounding)/escapeDecision(x, y, r, (next.error + escapeRounding)/
