#file deep/pixel_orbit.cpp
# The double-double offset taken as exact.
s/^            (0x1p-52 \* std::fabs(low) + 0x1p-1070) \* (1 + 0x1p-50)};$/            0.0};/
