#file deep/float_exp.h
# The magnitude squares components unscaled.
s/const std::int64_t scale = x.mantissa == 0   ? y.exponent/const std::int64_t scale = true ? 0 : x.mantissa == 0 ? y.exponent/
