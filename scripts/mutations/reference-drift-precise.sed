#file deep/reference_orbit.cpp
# The double-double points ignore the drift.
s/(((drift + lowRounding) \* FloatExp(1 + 0x1p-44))/(((lowRounding) * FloatExp(1 + 0x1p-44))/
