#file deep/pixel_orbit.cpp
# The slope taken at the computed δ alone, not at the exact one E away.
s/upward(node->lipschitzSlope) \* (s + d.error)/upward(node->lipschitzSlope) * s/
