#file deep/float_exp.h
# Past the range an exponent is kept as it is.
s/^        if (exponent > kMaxExponent)$/        if (false)/
