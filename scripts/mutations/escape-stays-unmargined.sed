#file deep/pixel_orbit.cpp
# "Stays" decided on the rounded |z| alone.
s/if (r \* (1 + 0x1p-50) + errorBound \* (1 + 0x1p-50) <= boundLow_)/if (r <= boundLow_)/
