#file deep/pixel_orbit.cpp
# FloatExp differences left to shrink past the range, until their exponents wrap.
s/^    if (!(outside(d.x) | outside(d.y) | outside(d.error) | outside(d.fullMagnitude))) \[\[likely\]\]$/    if (true)/
