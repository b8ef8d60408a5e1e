#file deep/pixel_orbit.cpp
# A step drops 2 w E, the reference's error carried by the pixel's.
s/d.error \* (twice \* d.fullMagnitude + twiceW + d.error)/d.error * (twice * d.fullMagnitude + d.error)/
