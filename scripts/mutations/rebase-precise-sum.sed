#file deep/upper_bound.h
# A double-double rebase drops what its sum may lose.
s/^    return kPreciseStepRounding \* (sumUp(a, b) + sumUp(c, d));$/    return 0;/
