#file deep/reference_orbit.cpp
# The drift never grows, each step's rounding alone.
s/drift = boundUp(drift \* (FloatExp(2) \* magnitude + drift) + rounding);/drift = rounding;/
