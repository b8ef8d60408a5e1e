#file deep/pixel_orbit.cpp
# |z| for the next step taken as r, without the rounding of the sums it came from.
s/double magnitude = r + escapeRounding;/double magnitude = r;/
