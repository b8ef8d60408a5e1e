#file deep/pixel_orbit.cpp
# "Escapes" decided on the rounded |z| alone.
s/if (r \* kValueDown - valueUp(errorBound) > circle_.radiusHigh)/if (r > circle_.radiusHigh)/
