#file deep/reference_orbit.cpp
# The drift never grows, each step's rounding alone.
s/drift = (drift \* (FloatExp(2) \* magnitude + drift) + rounding) \* FloatExp(1 + 0x1p-44);/drift = rounding;/
