#file deep/pixel_orbit.cpp
# A step drops 2 w |δ|, the reference's own error carried by δ.
s/dSum \* (twiceW + rounding \* (twice \* zSum + dSum))/dSum * (rounding * (twice * zSum + dSum))/
