#file deep/pixel_orbit.cpp
# The double-double offset taken as exact.
s/^            valueUp(abs(low) \* FloatExp(kNearestRounding))};$/            FloatExp()};/
