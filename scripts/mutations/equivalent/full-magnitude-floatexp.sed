#file deep/pixel_orbit.cpp
# |Z + δ| in FloatExp not rounded up.
# Not applied: magnitudeUp already rounds up by 2^-50 for four roundings that lose less than 2^-51,
# which leaves room for the sum's own 2^-53.
s/^               Bound<T>(1 + 0x1p-50) +$/               Bound<T>(1) +/
