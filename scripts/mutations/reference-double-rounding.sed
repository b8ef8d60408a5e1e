#file deep/reference_orbit.cpp
# The rounding to doubles taken as 2^-60.
s/FloatExp bound = FloatExp(kNearestRounding \* (std::fabs(x) + std::fabs(y)));/FloatExp bound = FloatExp(0x1p-60 * (std::fabs(x) + std::fabs(y)));/
