#file deep/pixel_orbit.cpp
# The escape test decides on the rounded |z| alone.
s/escapeDecision(x, y, r, (error + next.error + escapeRounding) \* (1 + 0x1p-50))/escapeDecision(x, y, r, 0)/
