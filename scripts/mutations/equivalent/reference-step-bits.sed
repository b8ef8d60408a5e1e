#file deep/reference_orbit.cpp
# The steps' rounding taken at the orbit's full precision, not at the fewer bits they round to.
# Not applied: stepBits keeps each later step's rounding, grown to any later point, 2^-32 below
# what the first steps' at full precision grow to there, so over the orbit's steps (fewer than
# 2^31 before its drift ends it) they add less than the sixteen roundings' margin over the real
# few. Kept for a change of kSpareStepBits.
s/const FloatExp stepRounding = FloatExp::normalized(1, 4 - bits);/const FloatExp stepRounding = FloatExp::normalized(1, 4 - precision);/
