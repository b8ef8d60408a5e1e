#file deep/upper_bound.h
# The tables' bounds round to nearest, unmargined.
s/^inline constexpr double kTableUp = 1 + 0x1p-40;/inline constexpr double kTableUp = 1;/
