#file deep/pixel_orbit.cpp
# |Z + δ| in FloatExp not rounded up.
# Not applied: magnitudeUp already rounds up by 2^-50 for four roundings that lose less than 2^-51,
# which leaves room for the sum's own 2^-53.
s/^    return valueUp(magnitudeUp(T(z.x) + d.x, T(z.y) + d.y) +$/    return (magnitudeUp(T(z.x) + d.x, T(z.y) + d.y) +/
