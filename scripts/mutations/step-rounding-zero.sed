#file deep/upper_bound.h
# A step and a skip add nothing for their own rounding.
s/^inline constexpr double kStepRounding = 0x1p-50;/inline constexpr double kStepRounding = 0;/
