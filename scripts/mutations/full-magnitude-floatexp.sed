#file deep/pixel_orbit.cpp
# |Z + δ| in FloatExp not rounded up.
s/^               Bound<T>(1 + 0x1p-50) +$/               Bound<T>(1) +/
