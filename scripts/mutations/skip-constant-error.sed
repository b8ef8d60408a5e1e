#file deep/pixel_orbit.cpp
# A skip takes δc as exact.
s/^                bSum \* c.error + rounding + underflowOf(T()));$/                rounding + underflowOf(T()));/
