#file deep/upper_bound.h
# A rebase with an exponent adds nothing for its sum's rounding.
/^inline FloatExp sumRounding(DoubleDoubleExp a, DoubleDoubleExp b, DoubleDoubleExp c,$/,/^}$/s/return FloatExp(kPreciseStepRounding) \*/return FloatExp(0) */
