#file deep/radius_points.cpp
# The escape test from a point in MPFR ignores the MPFR orbit's drift.
s/boundUp(error + point.drift + rounding)/boundUp(error + rounding)/
