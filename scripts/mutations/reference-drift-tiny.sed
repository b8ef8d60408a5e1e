#file deep/reference_orbit.cpp
# The reference's FloatExp points ignore the drift.
s/FloatExp tinyError = drift + floatExpRounding(/FloatExp tinyError = floatExpRounding(/
