#file deep/pixel_orbit.cpp
# A step drops 2 w |δ|, the reference's own error carried by δ.
s/dSum \* (twiceW + B(stepRoundingOf(T())) \* (twice \* zSum + dSum))/dSum * (B(stepRoundingOf(T())) * (twice * zSum + dSum))/
