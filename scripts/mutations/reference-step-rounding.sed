#file deep/reference_orbit.cpp
# The MPFR steps taken as exact.
s/const FloatExp stepRounding = FloatExp::normalized(1, 4 - bits);/const FloatExp stepRounding = 0;/
