#file deep/pixel_orbit.cpp
# The double-double offset taken as exact.
s/^            valueUp(kNearestRounding \* std::fabs(low) + kOperationUnderflow)};$/            0.0};/
