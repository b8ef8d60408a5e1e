#file deep/pixel_orbit.cpp
# The escape test in double-double takes z's distance R once, not the 2ρR of |z|² against ρ².
s/^        circle.squaredError + reach \* (2 \* circle.radiusHigh + reach));$/        circle.squaredError + reach);/
