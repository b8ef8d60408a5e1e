#file deep/pixel_orbit.cpp
# The escape test ignores the reference point's error.
s/escapeDecision(x, y, r, (error + next.error + escapeRounding)/escapeDecision(x, y, r, (error + escapeRounding)/
