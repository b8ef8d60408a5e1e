#file deep/pixel_orbit.cpp
# The escape test decides on the rounded |z| alone.
s/escapeDecision(test.x, test.y, test.r, valueUp(test.error + next.error + test.rounding))/escapeDecision(test.x, test.y, test.r, 0)/
