#file deep/pixel_orbit.cpp
# A skip adds nothing for its own rounding.
s/^                bSum \* c.error + rounding + underflowOf(T()));$/                bSum * c.error + underflowOf(T()));/
