#file deep/pixel_orbit.cpp
# The escape test in double-double takes z's distance R once, not the 4 R of |z|² against 4.
s/^                reach \* (4 + reach));$/                reach);/
