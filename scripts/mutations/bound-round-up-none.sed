#file deep/upper_bound.h
# The bound's own arithmetic rounds to nearest, unmargined.
s/^inline constexpr double kBoundUp = 1 + 0x1p-44;/inline constexpr double kBoundUp = 1;/
