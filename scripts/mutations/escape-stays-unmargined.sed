#file deep/pixel_orbit.cpp
# "Stays" decided on the rounded |z| alone.
s/if (valueUp(r) + valueUp(errorBound) <= circle_.radiusLow)/if (r <= circle_.radiusLow)/
