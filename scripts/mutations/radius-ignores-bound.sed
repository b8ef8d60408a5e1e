#file deep/radius_points.cpp
# The escape test from a point in MPFR ignores the pixel's bound.
s/boundUp(error + point.drift + rounding)/boundUp(point.drift + rounding)/
