#file deep/reference_orbit.cpp
# The points kept in MPFR carry no drift.
s/radiusPoints_.push_back({m, zx, zy, drift});/radiusPoints_.push_back({m, zx, zy, FloatExp()});/
