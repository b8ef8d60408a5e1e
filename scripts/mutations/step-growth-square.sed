#file deep/pixel_orbit.cpp
# A step drops E², the square of the bound.
s/d.error \* (twice \* d.fullMagnitude + twiceW + d.error)/d.error * (twice * d.fullMagnitude + twiceW)/
