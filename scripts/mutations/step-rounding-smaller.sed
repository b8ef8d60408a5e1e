#file deep/upper_bound.h
# Five roundings of 2^-53 taken as one.
s/^inline constexpr double kStepRounding = 0x1p-50;/inline constexpr double kStepRounding = 0x1p-53;/
