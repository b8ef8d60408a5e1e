#file deep/pixel_orbit.cpp
# A difference flushed to 0 without E taking what the flush loses.
# Not caught, though not covered by a margin: a flush loses less than 2^-2^60, and no test's pixel
# has a bound within that of its exact error (E is at least 2^-2^60 wherever it is in range). Kept
# for the day a trace event shows the flush itself.
s/^    d.error = d.error.exponent < -FloatExp::kMaxExponent ? flush + flush : d.error + flush + flush;$/    d.error = d.error;/
