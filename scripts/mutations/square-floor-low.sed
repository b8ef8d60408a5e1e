#file deep/upper_bound.h
# A modulus in doubles takes squares that vanish as 0, with the floor of a subnormal alone.
s/^inline constexpr double kSquareFloor = 0x1p-500;/inline constexpr double kSquareFloor = 0x1p-1000;/
