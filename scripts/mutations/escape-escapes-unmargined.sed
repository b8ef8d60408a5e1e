#file deep/pixel_orbit.cpp
# "Escapes" decided on the rounded |z| alone.
s/if (r \* (1 - 0x1p-50) - errorBound \* (1 + 0x1p-50) > boundHigh_)/if (r > boundHigh_)/
