#file deep/pixel_orbit.cpp
# A step and a skip add nothing for their own rounding.
s/^constexpr double kStepRounding = 0x1p-50;/constexpr double kStepRounding = 0;/
