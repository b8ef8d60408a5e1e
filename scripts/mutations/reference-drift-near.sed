#file deep/reference_orbit.cpp
# The reference's double points ignore the MPFR orbit's drift.
s/FloatExp error = drift + doubleRounding(/FloatExp error = doubleRounding(/
