#file deep/pixel_orbit.cpp
# Five roundings of 2^-53 taken as one.
s/^constexpr double kStepRounding = 0x1p-50;/constexpr double kStepRounding = 0x1p-53;/
