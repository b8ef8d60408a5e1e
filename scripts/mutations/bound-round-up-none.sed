#file deep/pixel_orbit.cpp
# The bound's own arithmetic rounds to nearest, unmargined.
s/^constexpr double kBoundRoundUp = 1 + 0x1p-44;/constexpr double kBoundRoundUp = 1;/
