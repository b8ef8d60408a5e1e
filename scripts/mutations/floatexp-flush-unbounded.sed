#file deep/pixel_orbit.cpp
# A difference flushed to 0 without E taking what the flush loses.
s/^    d.error = d.error.exponent < -FloatExp::kMaxExponent ? flush + flush : d.error + flush + flush;$/    d.error = d.error;/
