#file deep/pixel_orbit.cpp
# Double-double steps add nothing for their rounding.
s/^constexpr double kPreciseStepRounding = 0x1p-98;/constexpr double kPreciseStepRounding = 0;/
