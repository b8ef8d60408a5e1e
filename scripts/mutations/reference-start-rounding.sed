#file deep/reference_orbit.cpp
# Julia: Z_n - Z_0 taken as exact in FloatExp.
s/^        error = error + startRounding;$/        error = error;/
