#file deep/pixel_orbit.cpp
# FloatExp differences left to shrink past the range, until their exponents wrap.
s/^    if (!(outside(d.x.exponent) | outside(d.y.exponent) | outside(d.error.exponent) |$/    if (true || !(outside(d.x.exponent) | outside(d.y.exponent) | outside(d.error.exponent) |/
