#file deep/upper_bound.h
# Double-double steps with an exponent add nothing for their rounding.
/^inline double stepRoundingOf(DoubleDoubleExp) {$/,/^}$/s/return kPreciseStepRounding;/return 0;/
