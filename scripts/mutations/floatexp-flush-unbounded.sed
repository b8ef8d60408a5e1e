#file deep/float_exp.h
# A flush to 0 that the steps do not add.
s/static FloatExp underflowBound() { return raw(0.5, -kMaxExponent + 13); }/static FloatExp underflowBound() { return raw(0, 0); }/
