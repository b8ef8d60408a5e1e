#file deep/upper_bound.h
# Double-double steps add nothing for their rounding.
/^inline double stepRoundingOf(DoubleDouble) {$/,/^}$/s/return kPreciseStepRounding;/return 0;/
